//===- ElementAddressTest.cpp - Element addresses and sample placeholders -===//

#include "RSFixture.h"

#include "renderscript/Passes.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace llvm;
using vxtest::parseScript;

namespace {

// Runs the pass that replaces rsGetElementAt calls over small IR modules and checks what it
// leaves. Each test joins Header with a kernel @k, parses the text, runs the pass and verifies the
// module. The first test compares the whole kernel body with the expected address arithmetic, and
// the second varies one access under runtime metadata and counts the rsSamplePlaceholder calls. A
// module without that metadata must get none.
unsigned placeholders(Function *F) {
  unsigned N = 0;
  // An indirect call has no called function, so getCalledFunction() is tested for null before the
  // name is read.
  for (Instruction &I : instructions(*F))
    if (auto *C = dyn_cast<CallInst>(&I))
      if (C->getCalledFunction() &&
          C->getCalledFunction()->getName().contains("rsSamplePlaceholder"))
        ++N;
  return N;
}

// The suffixes j, jj and jjj are the Itanium mangling of one, two and three unsigned indices. The
// tests append their own numbered metadata, so none may appear here.
const char *Header = R"(
%struct.rs_allocation = type { i32* }
@a = global %struct.rs_allocation zeroinitializer
declare i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation*, i32)
declare i8* @_Z14rsGetElementAt13rs_allocationjj(%struct.rs_allocation*, i32, i32)
declare i8* @_Z14rsGetElementAt13rs_allocationjjj(%struct.rs_allocation*, i32, i32, i32)
declare i32 @_Z13get_global_idj(i32)
)";

TEST(RSReplaceRsGetElementAt, AddressesOverOneToThreeIndices) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, std::string(Header) + R"(
define float @k(i32 %x, i32 %y, i32 %z) {
  %p1 = call i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation* @a, i32 %x)
  %f1 = bitcast i8* %p1 to float*
  %v1 = load float, float* %f1
  %p3 = call i8* @_Z14rsGetElementAt13rs_allocationjjj(%struct.rs_allocation* @a, i32 %x, i32 %y, i32 %z)
  %f3 = bitcast i8* %p3 to float*
  %v3 = load float, float* %f3
  %s = fadd float %v1, %v3
  ret float %s
}
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!1}
!#rs_export_var = !{!2}
!0 = !{!"k"}
!1 = !{!"0"}
!2 = !{!"a"}
)");
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createRSReplaceRsGetElementAtPass()});
  EXPECT_FALSE(verifyModule(*S.M, &errs()));
  // With x = 3, y = 2, z = 1, element size 4, x stride 256 and y stride 2048, %2 is 12, %3 is 512,
  // %4 is 524 and %6 is 2572, the byte offset of %p3. The x stride scales y and the y stride
  // scales z.
  std::string Body = vxtest::bodyText(*S.fn("k"));
  // base + x * size; base + z * strideY + y * strideX + x * size.
  const char *Expected =
      R"(  %element_size = call i32 @_Z26rsAllocationGetElementSizeiP0struct.rs_allocation(%struct.rs_allocation* @a)
  %1 = mul i32 %x, %element_size
  %allocation_base_ptr = call i8* @_Z22rsGetAllocationBasePtrP0cP0struct.rs_allocation(%struct.rs_allocation* @a)
  %p1 = getelementptr i8, i8* %allocation_base_ptr, i32 %1
  %f1 = bitcast i8* %p1 to float*
  %v1 = load float, float* %f1, align 4
  %element_size1 = call i32 @_Z26rsAllocationGetElementSizeiP0struct.rs_allocation(%struct.rs_allocation* @a)
  %2 = mul i32 %x, %element_size1
  %stride_x = call i32 @_Z22rsAllocationGetStrideXiP0struct.rs_allocation(%struct.rs_allocation* @a)
  %3 = mul i32 %y, %stride_x
  %4 = add i32 %3, %2
  %stride_y = call i32 @_Z22rsAllocationGetStrideYiP0struct.rs_allocation(%struct.rs_allocation* @a)
  %5 = mul i32 %z, %stride_y
  %6 = add i32 %5, %4
  %allocation_base_ptr2 = call i8* @_Z22rsGetAllocationBasePtrP0cP0struct.rs_allocation(%struct.rs_allocation* @a)
  %p3 = getelementptr i8, i8* %allocation_base_ptr2, i32 %6
  %f3 = bitcast i8* %p3 to float*
  %v3 = load float, float* %f3, align 4
  %s = fadd float %v1, %v3
  ret float %s
)";
  // Matching the full text also fixes instruction order and value names. The second address
  // queries element size and base pointer again, hence %element_size1 and %allocation_base_ptr2.
  EXPECT_EQ(Body, Expected);
  EXPECT_EQ(placeholders(S.fn("k")), 0u) << "no runtime information";
}

TEST(RSReplaceRsGetElementAt, PlaceholderRules) {
  // flag7 0, flag8 set, flag9 0; the launch's x size equals dimX.
  const char *Rows = R"(
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!1}
!#rs_export_var = !{!2}
!#rs_global_runtime_info = !{!3}
!#rs_recompile_execution_parameters = !{!4}
!0 = !{!"k"}
!1 = !{!"0"}
!2 = !{!"a"}
!3 = !{i32 0, float 0.0, i32 64, i32 8, i32 1, i32 4, i32 256, i32 0, i32 1, i32 0}
!4 = !{i32 64, i32 8, i32 1}
)";
  struct Case {
    // Body must define %v as a float, because the text added after it returns %v.
    const char *Name, *Body;
    // Only the neighbour row gets a placeholder. The others each change one thing from it: reading
    // at the work item's own ids, loading 16 bits, or casting the pointer twice.
    unsigned Placeholders;
  } Cases[] = {
      {"own element", R"(
  %p = call i8* @_Z14rsGetElementAt13rs_allocationjj(%struct.rs_allocation* @a, i32 %id_0, i32 %id_1)
  %f = bitcast i8* %p to float*
  %v = load float, float* %f
)",
       0},
      {"neighbour x + 1", R"(
  %x1 = add i32 %id_0, 1
  %p = call i8* @_Z14rsGetElementAt13rs_allocationjj(%struct.rs_allocation* @a, i32 %x1, i32 %id_1)
  %f = bitcast i8* %p to float*
  %v = load float, float* %f
)",
       1},
      {"smaller load", R"(
  %x1 = add i32 %id_0, 1
  %p = call i8* @_Z14rsGetElementAt13rs_allocationjj(%struct.rs_allocation* @a, i32 %x1, i32 %id_1)
  %f = bitcast i8* %p to i16*
  %w = load i16, i16* %f
  %v = uitofp i16 %w to float
)",
       0},
      {"two uses", R"(
  %x1 = add i32 %id_0, 1
  %p = call i8* @_Z14rsGetElementAt13rs_allocationjj(%struct.rs_allocation* @a, i32 %x1, i32 %id_1)
  %f = bitcast i8* %p to float*
  %g = bitcast i8* %p to float*
  %v = load float, float* %f
  store float 0.0, float* %g
)",
       0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A context keeps struct names unique, so parsing Header twice in one would rename the second
    // %struct.rs_allocation. Ctx comes before S because a module must be destroyed before its
    // context.
    LLVMContext Ctx;
    auto S =
        parseScript(Ctx, std::string(Header) +
                             "define float @k() {\n"
                             "  %id_0 = call i32 @_Z13get_global_idj(i32 0)\n"
                             "  %id_1 = call i32 @_Z13get_global_idj(i32 1)\n" +
                             C.Body + "  ret float %v\n}\n" + Rows);
    ASSERT_TRUE(S.M);
    vxtest::runPasses(*S.M, {createRSReplaceRsGetElementAtPass()});
    EXPECT_FALSE(verifyModule(*S.M, &errs()));
    EXPECT_EQ(placeholders(S.fn("k")), C.Placeholders);
    if (C.Placeholders) {
      // The placeholder stands for the load: the return reads it.
      auto *R = cast<ReturnInst>(S.fn("k")->back().getTerminator());
      // The return read the loaded %v before the pass, so a call here shows that the load's uses
      // were redirected, not that a call was merely added.
      EXPECT_TRUE(isa<CallInst>(R->getReturnValue()));
    }
  }
}

} // namespace
