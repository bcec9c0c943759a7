//===- DuplicateKernelsTest.cpp - Called kernels hand their uses on -------===//

#include "passes/Passes.h"
#include "test/unit/IRPasses/CallGraphFixture.h"

#include "ComputeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// Checks a pass that gives a kernel with uses a twin whose name ends in _duplicate and moves those
// uses to the twin, leaving the original without users. The tests hand IR text plus an
// opencl.kernels list to the fixture's run, then inspect the module M it leaves behind. They cover
// a direct call, two kernels that call each other, a kernel nobody uses, and uses buried in
// constant expressions.
class DuplicateKernels : public vxtest::PassTest<createDuplicateKernelsPass> {
protected:
  // Looks in the entry block alone and stops at the first call. The result is null when there is
  // no call, and also when the callee is wrapped in a cast, because getCalledFunction does not
  // look through casts.
  Function *callee(StringRef Caller) {
    for (Instruction &I : M->getFunction(Caller)->getEntryBlock())
      if (auto *C = dyn_cast<CallInst>(&I))
        return C->getCalledFunction();
    return nullptr;
  }
};

TEST_F(DuplicateKernels, CalledKernelKeepsItsEntry) {
  EXPECT_TRUE(run(R"(
define spir_kernel void @k(i32 addrspace(1)* %p) !kernel_arg_addr_space !1 {
  store i32 1, i32 addrspace(1)* %p
  ret void
}
define spir_kernel void @m(i32 addrspace(1)* %p) !kernel_arg_addr_space !1 {
  call spir_kernel void @k(i32 addrspace(1)* %p)
  ret void
}
!1 = !{i32 1}
)" + vxtest::openCLKernels({"k", "m"}, "void (i32 addrspace(1)*)*")));
  Function *K = M->getFunction("k");
  Function *Copy = M->getFunction("k_duplicate");
  ASSERT_TRUE(Copy);
  EXPECT_TRUE(K->use_empty());
  EXPECT_EQ(callee("m"), Copy);
  EXPECT_EQ(Copy->getCallingConv(), CallingConv::SPIR_KERNEL);
  EXPECT_TRUE(Copy->getMetadata("kernel_arg_addr_space"));
  // The kernel list still names k and m, not the copy.
  NamedMDNode *List = M->getNamedMetadata("opencl.kernels");
  ASSERT_EQ(List->getNumOperands(), 2u);
  // The list entry holds the function wrapped as metadata, so it is unwrapped before being
  // compared with K.
  EXPECT_EQ(mdconst::extract<Function>(List->getOperand(0)->getOperand(0)), K);
}

TEST_F(DuplicateKernels, KernelsCallingEachOther) {
  EXPECT_TRUE(run(R"(
define void @a(i32 %n) {
  call void @b(i32 %n)
  ret void
}
define void @b(i32 %n) {
  call void @a(i32 %n)
  ret void
}
)" + vxtest::openCLKernels({"a", "b"}, "void (i32)*")));
  Function *A = M->getFunction("a"), *B = M->getFunction("b");
  Function *ACopy = M->getFunction("a_duplicate");
  Function *BCopy = M->getFunction("b_duplicate");
  ASSERT_TRUE(ACopy && BCopy);
  EXPECT_TRUE(A->use_empty());
  EXPECT_TRUE(B->use_empty());
  EXPECT_EQ(callee("a"), BCopy);
  EXPECT_EQ(callee("b"), ACopy);
  // The bodies of the copies must be redirected too. If a_duplicate still called b, b would keep a
  // use and the second run below would find work to do.
  EXPECT_EQ(callee("a_duplicate"), BCopy);
  EXPECT_EQ(callee("b_duplicate"), ACopy);

  // A second run finds no kernel with a use.
  EXPECT_FALSE(vxtest::runPasses(*M, {createDuplicateKernelsPass()}));
}

TEST_F(DuplicateKernels, UnusedKernelsGiveNoCopy) {
  EXPECT_FALSE(
      run("define void @k() {\n ret void\n}\n" + vxtest::openCLKernels({"k"})));
  // size() counts functions, so 1 means that k is alone.
  EXPECT_EQ(M->size(), 1u);
}

TEST_F(DuplicateKernels, ConstantUsersStayUniqued) {
  // The only uses are casts of the kernel. Setting the cast's operand in
  // place would leave it filed under the kernel: asking for the same cast of
  // the kernel would then return a cast of the copy.
  EXPECT_TRUE(run(R"(
@table = global [2 x i8*] [i8* bitcast (void ()* @k to i8*), i8* bitcast (void ()* @k to i8*)]
define void @k() {
  ret void
}
define void @m() {
  call void bitcast (void ()* @k to void (i32)*)(i32 1)
  ret void
}
)" + vxtest::openCLKernels({"k", "m"})));
  Function *K = M->getFunction("k");
  Function *Copy = M->getFunction("k_duplicate");
  ASSERT_TRUE(Copy);
  EXPECT_TRUE(K->use_empty());
  Type *I8Ptr = Type::getInt8PtrTy(Ctx);
  // getBitCast returns the existing uniqued expression for K and this type if there is one, so its
  // operand shows whether that entry still belongs to K.
  auto *OfKernel = cast<ConstantExpr>(ConstantExpr::getBitCast(K, I8Ptr));
  EXPECT_EQ(OfKernel->getOperand(0), K);
  Constant *OfCopy = ConstantExpr::getBitCast(Copy, I8Ptr);
  auto *Table =
      cast<ConstantArray>(M->getNamedGlobal("table")->getInitializer());
  EXPECT_EQ(Table->getOperand(0), OfCopy);
  EXPECT_EQ(Table->getOperand(1), OfCopy);
  // The callee is still behind a cast, for which callee() would give null, so the casts are
  // stripped by hand.
  auto *Call = cast<CallInst>(&M->getFunction("m")->getEntryBlock().front());
  EXPECT_EQ(Call->getCalledOperand()->stripPointerCasts(), Copy);
}

} // namespace
