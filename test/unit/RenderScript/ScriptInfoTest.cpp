//===- ScriptInfoTest.cpp - Global usages and relax status ----------------===//

#include "RSFixture.h"

#include "renderscript/Passes.h"
#include "utility/InvalidInput.h"

#include "llvm/IR/Function.h"

#include "gtest/gtest.h"

using namespace llvm;
using vxtest::mdOperand;
using vxtest::parseScript;

namespace {

// Globals: 0 @ptr (pointer to pointer), 1 @a, 2 @b (allocations).
constexpr const char *Script = R"(
%struct.rs_allocation = type { i32* }
@ptr = global float* null
@a = global %struct.rs_allocation zeroinitializer
@b = global %struct.rs_allocation zeroinitializer
declare i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation*, i32)
declare i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation*)
declare void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation*, i8*, i32)
declare void @unknown(float*)

; row 0: reads a through rsGetElementAt (1), writes b (2)
define void @k_read(i32* %in, i32* %out) {
  %p = call i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation* @a, i32 0)
  %q = bitcast i8* %p to i32*
  %v = load i32, i32* %q
  %tmp = alloca i32
  %t = bitcast i32* %tmp to i8*
  call void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation* @b, i8* %t, i32 0)
  ret void
}
; row 1: reads and writes a (3), asks b's dimensions (4), float add
define void @k_rw(float* %in, float* %out) {
  %p = call i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation* @a, i32 1)
  %q = bitcast i8* %p to float*
  %v = load float, float* %q
  %w = fadd float %v, 1.0
  store float %w, float* %q
  %d = call i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation* @b)
  ret void
}
; row 2: dimensions and a read of b (5); only moves integers
define void @k_dims(i32* %in, i32* %out) {
  %d = call i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation* @b)
  %p = call i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation* @b, i32 %d)
  %q = bitcast i8* %p to i32*
  %v = load i32, i32* %q
  ret void
}
; row 3: the global pointer goes to an unknown function (0xFFFFFFFF)
define void @k_unknown(i32* %in, i32* %out) {
  %p = load float*, float** @ptr
  call void @unknown(float* %p)
  %q = load float*, float** @ptr
  %v = load float, float* %q
  ret void
}
; row 4: no globals; only computes a pointer to a float element
define void @k_none(float* %in, float* %out) {
  %g = getelementptr float, float* %in, i32 1
  ret void
}
; invokable 0 and row 5 call the plain reader; its first call is in k_helper
define void @inv() {
  call void @reader()
  ret void
}
define void @k_helper(i32* %in, i32* %out) {
  call void @reader()
  ret void
}
define void @reader() {
  %p = load float*, float** @ptr
  %v = load float, float* %p
  ret void
}
uselistorder void ()* @reader, { 1, 0 }

!#rs_export_func = !{!20}
!#rs_export_var = !{!30, !31, !32}
!#rs_export_foreach_name = !{!0, !1, !2, !3, !4, !5}
!#rs_export_foreach = !{!10, !10, !10, !10, !10, !10}
!0 = !{!"k_read"}
!1 = !{!"k_rw"}
!2 = !{!"k_dims"}
!3 = !{!"k_unknown"}
!4 = !{!"k_none"}
!5 = !{!"k_helper"}
!10 = !{!"3"}
!20 = !{!"inv"}
!30 = !{!"ptr"}
!31 = !{!"a"}
!32 = !{!"b"}
)";

// The usage row as "index=usage ..." in row order.
std::string usages(const Module &M, StringRef List, unsigned Row) {
  const NamedMDNode *N = M.getNamedMetadata(List);
  // A missing list or row gives "?", which keeps it apart from a row that is there but records no
  // global.
  if (!N || Row >= N->getNumOperands())
    return "?";
  std::string Text;
  unsigned Ops = N->getOperand(Row)->getNumOperands();
  // A function that uses no global still has a row, with a single null operand, so the rows keep
  // the numbers of the export lists.
  if (Ops == 1 && !N->getOperand(Row)->getOperand(0))
    return "none";
  // Operands come in pairs of global index and usage: 1, 1, 2, 2 reads "1=1 2=2". The bound I + 1
  // stops before half a pair.
  for (unsigned I = 0; I + 1 < Ops; I += 2)
    Text += (I ? " " : "") + mdOperand(M, List, Row, I) + "=" +
            mdOperand(M, List, Row, I + 1);
  return Text;
}

TEST(StoreGlobalInfo, UsagesAndRelaxStatus) {
  for (bool Relaxed : {false, true}) {
    SCOPED_TRACE(Relaxed ? "rs_fp_relaxed" : "no pragma");
    LLVMContext Ctx;
    std::string IR = Script;
    if (Relaxed)
      IR += "!#pragma = !{!40}\n!40 = !{!\"rs_fp_relaxed\", !\"\"}\n";
    auto S = parseScript(Ctx, IR);
    ASSERT_TRUE(S.M);
    vxtest::runPasses(*S.M, {createStoreGlobalInfoPass()});
    EXPECT_EQ(vxtest::verify(*S.M), "");
    const char *Foreach = "#rs_export_foreach_func_global_usages";
    // Usages are bits that add up for each global: 1 for a read, 2 for a write, 4 for a question
    // about dimensions. "k_rw" reads and writes @a, 1 + 2 = 3, and "k_dims" asks for the size of
    // @b and reads it, 4 + 1 = 5. A pointer handed to an unknown function sets all 32 bits,
    // printed as 4294967295, and the later read of @ptr adds nothing to that.
    EXPECT_EQ(usages(*S.M, Foreach, 0), "1=1 2=2");
    EXPECT_EQ(usages(*S.M, Foreach, 1), "1=3 2=4");
    EXPECT_EQ(usages(*S.M, Foreach, 2), "2=5");
    EXPECT_EQ(usages(*S.M, Foreach, 3), "0=4294967295");
    EXPECT_EQ(usages(*S.M, Foreach, 4), "none");
    EXPECT_EQ(usages(*S.M, Foreach, 5), "0=1");
    // The plain reader is charged to its first caller only.
    EXPECT_EQ(usages(*S.M, "#rs_export_func_global_usages", 0), "none");
    const char *Relax = "#rs_export_foreach_func_relax_status";
    const char *Expected = Relaxed ? "111111" : "101001";
    for (unsigned R = 0; R < 6; ++R)
      EXPECT_EQ(mdOperand(*S.M, Relax, R, 0), std::string(1, Expected[R]))
          << "row " << R;
  }
}

// Without the use-list order the first call of the plain reader is the
// invokable's.
TEST(StoreGlobalInfo, ChargedToTheFirstCaller) {
  LLVMContext Ctx;
  std::string IR = Script;
  // Erases the directive up to its line break and leaves the rest of the script as it was.
  IR.erase(IR.find("uselistorder"),
           IR.find("\n", IR.find("uselistorder")) - IR.find("uselistorder"));
  auto S = parseScript(Ctx, IR);
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createStoreGlobalInfoPass()});
  // The charge moves as a whole: the invokable now has the read of @ptr, and "k_helper", which
  // makes the same call, has nothing.
  EXPECT_EQ(usages(*S.M, "#rs_export_func_global_usages", 0), "0=1");
  EXPECT_EQ(usages(*S.M, "#rs_export_foreach_func_global_usages", 5), "none");
}

TEST(StoreGlobalInfo, NothingUnderRuntimeInformation) {
  LLVMContext Ctx;
  auto S = parseScript(
      Ctx, std::string(Script) +
               "!#rs_global_runtime_info = !{!50}\n!50 = !{i32 1, i32 0, i32 "
               "4, i32 1, i32 1, i32 16, i32 16, i32 0, i32 0, i32 0}\n");
  ASSERT_TRUE(S.M);
  // Uses its own pass manager because runPasses drops the result of the run. The manager owns the
  // pass, so nothing is deleted here.
  legacy::PassManager PM;
  PM.add(createStoreGlobalInfoPass());
  // False means that no pass changed the module. The script's kernels do use globals, so the
  // missing lists below come from the runtime row and not from a lack of usages.
  EXPECT_FALSE(PM.run(*S.M));
  EXPECT_EQ(S.M->getNamedMetadata("#rs_export_foreach_func_global_usages"),
            nullptr);
  EXPECT_EQ(S.M->getNamedMetadata("#rs_export_func_global_usages"), nullptr);
}

// A constant expression that uses an allocation fails the kernels that
// reach it instead of stopping the compile.
TEST(StoreGlobalInfo, ConstantExpressionUserFailsTheKernels) {
  LLVMContext Ctx;
  // The load's address is a constant expression, so the direct user of @a is that expression and
  // not an instruction in a function. The kernel is reached only through the expression's own
  // user, the load.
  auto S = parseScript(Ctx, R"(
%struct.rs_allocation = type { i32* }
@a = global %struct.rs_allocation zeroinitializer
define void @k(i32* %in, i32* %out) {
  %v = load i32*, i32** getelementptr (%struct.rs_allocation, %struct.rs_allocation* @a, i32 0, i32 0)
  ret void
}
define void @other(i32* %in, i32* %out) { ret void }
!#rs_export_foreach_name = !{!0, !1}
!#rs_export_foreach = !{!2, !2}
!0 = !{!"k"}
!1 = !{!"other"}
!2 = !{!"3"}
)");
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createStoreGlobalInfoPass()});
  // The message belongs to the kernel that contains the load. "other" is a kernel of the same
  // module but does not reach @a, so it must stay usable.
  EXPECT_EQ(Utility::GetInvalidInputMessage(*S.fn("k")),
            "Found unexpected global allocation user");
  EXPECT_EQ(Utility::GetInvalidInputMessage(*S.fn("other")), "");
  // Marking a kernel as refused must still leave a module that verifies.
  EXPECT_EQ(vxtest::verify(*S.M), "");
}

} // namespace
