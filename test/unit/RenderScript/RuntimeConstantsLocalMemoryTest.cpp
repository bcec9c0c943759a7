//===- RuntimeConstantsLocalMemoryTest.cpp - Known shapes, local buffers --===//

#include "RSFixture.h"

#include "platform/android/log.h"
#include "renderscript/Passes.h"
#include "utility/InvalidInput.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace llvm;
using vxtest::parseScript;

namespace {

// Runs two passes over small scripts and checks the IR they leave. One replaces queries about an
// allocation with constants from its runtime row; the other turns each local buffer request of a
// kernel into a global in address space 3. The tests verify the module after a change, then look
// at what a function returns, at the globals, or at how many uses of a runtime function remain. A
// request that cannot be met must leave valid IR and a message on the kernel.
bool verifies(const Module &M) {
  std::string Err;
  raw_string_ostream OS(Err);
  bool Broken = verifyModule(M, &OS);
  EXPECT_FALSE(Broken) << OS.str();
  return !Broken;
}

// The value that function F returns, as the pass left it.
Value *returned(Function *F) {
  // The first return decides, which is enough for the single-block functions here. The result is
  // null for a function that returns void or has no return.
  for (Instruction &I : instructions(*F))
    if (auto *R = dyn_cast<ReturnInst>(&I))
      return R->getReturnValue();
  return nullptr;
}

// Matching by prefix takes in each overload, whatever type suffix its name ends with.
unsigned callsOf(const Module &M, StringRef Prefix) {
  unsigned N = 0;
  for (const Function &F : M)
    if (F.getName().startswith(Prefix))
      N += F.getNumUses();
  return N;
}

// Row index 0 describes @a and 1 describes @b, while @c is exported as variable 2 and has no row.
// The strides agree with the shapes: 640 elements of 16 bytes make 10240 for @a, and 64 of them
// make 1024 for @b, whose three floats also take up 16 bytes. Operand 7 is 0 for @a and 1 for @b,
// which decides how their base pointers are treated.
const char *RuntimeScript = R"(
%struct.rs_allocation = type { i32* }
@a = global %struct.rs_allocation zeroinitializer
@b = global %struct.rs_allocation zeroinitializer
@c = global %struct.rs_allocation zeroinitializer
declare i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation*)
declare i64 @_Z19rsAllocationGetDimY13rs_allocation(%struct.rs_allocation*)
declare i32 @_Z26rsAllocationGetElementSize13rs_allocation(%struct.rs_allocation*)
declare i8* @_Z22rsGetAllocationBasePtr13rs_allocation(%struct.rs_allocation*)
define i32 @dimx() {
  %v = call i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation* @a)
  ret i32 %v
}
define i64 @dimy() {
  %v = call i64 @_Z19rsAllocationGetDimY13rs_allocation(%struct.rs_allocation* @a)
  ret i64 %v
}
define i32 @esize() {
  %v = call i32 @_Z26rsAllocationGetElementSize13rs_allocation(%struct.rs_allocation* @a)
  ret i32 %v
}
define i32 @esize3() {
  %v = call i32 @_Z26rsAllocationGetElementSize13rs_allocation(%struct.rs_allocation* @b)
  ret i32 %v
}
define i32 @norow() {
  %v = call i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation* @c)
  ret i32 %v
}
define i32 @param(%struct.rs_allocation* %p) {
  %v = call i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation* %p)
  ret i32 %v
}
define i8* @baseA() {
  %v = call i8* @_Z22rsGetAllocationBasePtr13rs_allocation(%struct.rs_allocation* @a)
  ret i8* %v
}
define i8* @baseB() {
  %v = call i8* @_Z22rsGetAllocationBasePtr13rs_allocation(%struct.rs_allocation* @b)
  ret i8* %v
}
!#rs_export_foreach_name = !{!6}
!#rs_export_foreach = !{!7}
!#rs_export_var = !{!1, !2, !3}
!#rs_global_runtime_info = !{!4, !5}
!1 = !{!"a"}
!2 = !{!"b"}
!3 = !{!"c"}
!4 = !{i32 0, <4 x float> zeroinitializer, i64 640, i64 480, i64 1, i64 16, i64 10240, i32 0, i32 0, i32 0}
!5 = !{i32 1, <3 x float> zeroinitializer, i64 64, i64 1, i64 1, i64 16, i64 1024, i32 1, i32 0, i32 0}
!6 = !{!"root"}
!7 = !{!"0"}
)";

TEST(ReplaceRuntimeConstants, FoldsDescribedAllocations) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, RuntimeScript);
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createReplaceRuntimeConstantsPass()});
  ASSERT_TRUE(verifies(*S.M));

  struct Case {
    const char *Fn;
    int64_t Value; // -1: the call stays
  } Cases[] = {
      // The row's i64 constants take the call's type.
      {"dimx", 640},  {"dimy", 480}, {"esize", 16},
      {"esize3", 16}, {"norow", -1}, {"param", -1},
  };
  for (const Case &C : Cases) {
    Value *V = returned(S.fn(C.Fn));
    // @c has no row, and the allocation of "param" is an argument and not a global, so nothing is
    // known about either and the query must stay.
    if (C.Value < 0) {
      EXPECT_TRUE(isa<CallInst>(V)) << C.Fn;
      continue;
    }
    auto *K = dyn_cast<ConstantInt>(V);
    ASSERT_TRUE(K) << C.Fn;
    // Checked apart from the value: an i64 640 would compare equal as a number, yet "dimx" must
    // return an i32.
    EXPECT_EQ(K->getType(), S.fn(C.Fn)->getReturnType()) << C.Fn;
    EXPECT_EQ(K->getSExtValue(), C.Value) << C.Fn;
  }

  // flag7 0: the unique base pointer with a noalias result; flag7 1: as is.
  auto *A = dyn_cast<CallInst>(returned(S.fn("baseA")));
  ASSERT_TRUE(A);
  EXPECT_EQ(A->getName(), "allocation_unique_base_ptr");
  Function *U = A->getCalledFunction();
  // The 28 in the mangled name is the length of the function's name. The plain function has 22
  // there, so neither prefix can match the other function.
  EXPECT_TRUE(U->getName().startswith("_Z28rsGetAllocationBasePtrUnique"))
      << U->getName().str();
  EXPECT_TRUE(U->hasRetAttribute(Attribute::NoAlias));
  EXPECT_TRUE(U->doesNotAccessMemory());
  auto *B = cast<CallInst>(returned(S.fn("baseB")));
  EXPECT_TRUE(B->getCalledFunction()->getName().startswith(
      "_Z22rsGetAllocationBasePtr"));
}

TEST(ReplaceRuntimeConstants, NoRowsNoChange) {
  LLVMContext Ctx;
  std::string Text = RuntimeScript;
  // Cuts out the list alone. The nodes !4 and !5 stay defined but no list refers to them, so the
  // text still parses.
  Text.erase(Text.find("!#rs_global_runtime_info"),
             Text.find("!1 = ") - Text.find("!#rs_global_runtime_info"));
  auto S = parseScript(Ctx, Text);
  ASSERT_TRUE(S.M);
  std::string Before;
  // The stream is a temporary that ends with this statement, so the text is complete before the
  // pass runs.
  raw_string_ostream(Before) << *S.M;
  vxtest::runPasses(*S.M, {createReplaceRuntimeConstantsPass()});
  std::string After;
  raw_string_ostream(After) << *S.M;
  EXPECT_EQ(Before, After);
}

TEST(RSCreateLocalMemory, OneGlobalPerCall) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
declare float* @__rsGetLocalBuffer_f(i32)
define void @k(float* %out) {
  %a = call float* @__rsGetLocalBuffer_f(i32 64)
  %b = call float* @__rsGetLocalBuffer_f(i32 64)
  %p = getelementptr float, float* %a, i32 3
  store float 1.0, float* %p
  %v = load float, float* %p
  store float %v, float* %b
  store float %v, float* %out
  ret void
}
define float* @notkernel() {
  %a = call float* @__rsGetLocalBuffer_f(i32 8)
  ret float* %a
}
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!1}
!0 = !{!"k"}
!1 = !{!"35"}
)");
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createRSCreateLocalMemoryPass()});
  ASSERT_TRUE(verifies(*S.M));
  SmallVector<GlobalVariable *, 2> Locals;
  for (GlobalVariable &G : S.M->globals())
    if (G.getAddressSpace() == 3)
      Locals.push_back(&G);
  // Both calls ask for 64 floats, and still each needs memory of its own: sharing one global would
  // let a store through %b overwrite what %a holds.
  ASSERT_EQ(Locals.size(), 2u);
  for (GlobalVariable *G : Locals) {
    // The element type comes from the pointer that the call returns and the length from its
    // argument.
    EXPECT_EQ(G->getValueType(), ArrayType::get(Type::getFloatTy(Ctx), 64));
    EXPECT_TRUE(G->hasPrivateLinkage() && !G->isConstant() && !G->hasName());
    EXPECT_TRUE(G->getInitializer()->isNullValue());
  }
  EXPECT_NE(Locals[0], Locals[1]);
  // Every access in the kernel addresses a local global.
  for (Instruction &I : instructions(*S.fn("k")))
    if (auto *St = dyn_cast<StoreInst>(&I))
      if (St->getPointerOperand() != S.fn("k")->getArg(0))
        EXPECT_EQ(St->getPointerAddressSpace(), 3u);
  // Both calls in "k" are gone. The one left is in "notkernel", which the kernel list does not
  // name.
  EXPECT_EQ(callsOf(*S.M, "__rsGetLocalBuffer"), 1u) << "not a kernel";
}

TEST(RSCreateLocalMemory, UnsizableCountsRefuseTheKernel) {
  // One case for each reason to refuse: a count known only at launch, a count of zero, and a size
  // out of range, since 100000 floats need 400000 bytes.
  struct Case {
    const char *Count;
    const char *Message;
  } Cases[] = {
      {"i32 %n", "__rsGetLocalBuffer needs a constant element count"},
      {"i32 0", "__rsGetLocalBuffer needs an element count above 0"},
      {"i32 100000",
       "__rsGetLocalBuffer asks for more than the device's local memory"},
  };
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    // The first piece of text ends with the call's opening bracket and the second begins with its
    // closing one, so the count lands between them as the argument.
    auto S = parseScript(Ctx, std::string(R"(
declare float* @__rsGetLocalBuffer_f(i32)
define void @k(float* %out, i32 %n) {
  %a = call float* @__rsGetLocalBuffer_f()") +
                                  C.Count + R"()
  %v = load float, float* %a
  store float %v, float* %out
  ret void
}
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!1}
!0 = !{!"k"}
!1 = !{!"35"}
)");
    ASSERT_TRUE(S.M) << C.Count;
    vxlog_clear();
    vxtest::runPasses(*S.M, {createRSCreateLocalMemoryPass()});
    // The call and its user stay: the IR is whole, the kernel refused.
    EXPECT_TRUE(verifies(*S.M)) << C.Count;
    EXPECT_EQ(callsOf(*S.M, "__rsGetLocalBuffer"), 1u) << C.Count;
    // The message has to be on the kernel itself, so that the refusal travels with the module, and
    // also in the log.
    EXPECT_EQ(Utility::GetInvalidInputMessage(*S.fn("k")), C.Message);
    EXPECT_NE(vxtest::logText().find(C.Message), std::string::npos);
  }
}

} // namespace
