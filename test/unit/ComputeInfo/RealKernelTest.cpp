//===- RealKernelTest.cpp - The analysis on clang-14 output ---------------===//
//
// The kernels next to this file are compiled by clang-14 during the test run,
// adapted to the driver's layout and promoted to registers, so the analysis
// sees what a real front end hands over.
//
//===----------------------------------------------------------------------===//

#include "ComputeInfo.h"
#include "test/common/ClangKernel.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

struct Compiled {
  std::unique_ptr<Module> M;
  ComputeInfo CI;
};

std::unique_ptr<Compiled> compile(LLVMContext &Ctx, StringRef File) {
  auto C = std::make_unique<Compiled>();
  C->M = vxtest::compileKernel(
      Ctx, (std::string("test/unit/ComputeInfo/Inputs/") + File.str()));
  if (C->M)
    C->CI.runOnModule(*C->M);
  return C;
}

std::string kernelNames(const ComputeInfo &CI) {
  std::string Out;
  for (const Function *F : CI.mKernels)
    Out += (Out.empty() ? "" : ",") + F->getName().str();
  return Out;
}

// The call of the built-in whose name begins with Prefix.
const CallInst *findCall(const Function &F, StringRef Prefix) {
  for (const Instruction &I : instructions(F))
    if (const auto *CI = dyn_cast<CallInst>(&I))
      if (const Function *Callee = CI->getCalledFunction())
        if (Callee->getName().contains(Prefix))
          return CI;
  return nullptr;
}

TEST(ComputeInfoRealKernels, VectorAdd) {
  LLVMContext Ctx;
  auto C = compile(Ctx, "vadd.cl");
  ASSERT_TRUE(C->M);
  ComputeInfo &CI = C->CI;
  EXPECT_EQ(CI.mAPI, ComputeInfo::API_OpenCL);
  EXPECT_EQ(kernelNames(CI), "vadd");
  Function *K = C->M->getFunction("vadd");
  for (Argument &A : K->args()) {
    EXPECT_EQ(CI.getPossibleAS(&A).bits(), ComputeInfo::PossibleAS::Global);
    EXPECT_EQ(CI.GetAlignment(&A), 64u);
    EXPECT_EQ(CI.GetOriginalPointer(&A), &A);
    EXPECT_FALSE(CI.isImage(&A));
    EXPECT_FALSE(CI.isSampler(&A));
    EXPECT_TRUE(CI.isPointerIndependent(&A));
    EXPECT_EQ(CI.getArgOrGlobalIndex(K, &A), A.getArgNo());
  }
  // The element addresses are based on the arguments.
  for (Instruction &I : instructions(*K))
    if (auto *LI = dyn_cast<LoadInst>(&I)) {
      const Value *Base = CI.GetOriginalPointer(LI->getPointerOperand());
      ASSERT_TRUE(Base && isa<Argument>(Base));
      EXPECT_EQ(CI.GetAlignment(LI->getPointerOperand()), 4u);
    }
  EXPECT_FALSE(CI.FunctionRequiresBarrierCoefficients(*K));
  EXPECT_EQ(CI.getStackSizeRequirements(K), 0u);
}

TEST(ComputeInfoRealKernels, LocalArrayAndBarrier) {
  LLVMContext Ctx;
  auto C = compile(Ctx, "local_barrier.cl");
  ASSERT_TRUE(C->M);
  ComputeInfo &CI = C->CI;
  EXPECT_EQ(kernelNames(CI), "hinted,reverse");
  Function *Reverse = C->M->getFunction("reverse");
  Function *Hinted = C->M->getFunction("hinted");
  unsigned X, Y, Z;
  CI.GetRequiredWGSize(Reverse, X, Y, Z);
  EXPECT_EQ(X, 64u);
  EXPECT_EQ(Y, 1u);
  EXPECT_EQ(Z, 1u);
  // A size hint requires nothing.
  EXPECT_EQ(CI.GetFlatRequiredWGSize(Hinted), 0u);
  EXPECT_TRUE(CI.FunctionRequiresBarrierCoefficients(*Reverse));
  EXPECT_FALSE(CI.FunctionRequiresBarrierCoefficients(*Hinted));

  EXPECT_EQ(CI.getPossibleAS(Reverse->getArg(0)).bits(),
            ComputeInfo::PossibleAS::Global);
  EXPECT_EQ(CI.getPossibleAS(Reverse->getArg(1)).bits(),
            ComputeInfo::PossibleAS::Local);
  // The kernel's local array is a module global in local memory.
  const GlobalVariable *Tile = nullptr;
  for (const GlobalVariable &G : C->M->globals())
    if (G.getName().contains("tile"))
      Tile = &G;
  ASSERT_NE(Tile, nullptr);
  EXPECT_EQ(Tile->getType()->getAddressSpace(), 3u);
  EXPECT_EQ(CI.getPossibleAS(Tile).bits(), ComputeInfo::PossibleAS::Local);
  EXPECT_TRUE(CI.IsGlobalUsedBy(Tile, Reverse));
  EXPECT_FALSE(CI.IsGlobalUsedBy(Tile, Hinted));
  EXPECT_TRUE(CI.IsAllocaRestrict(Tile));
  // Only global-memory globals are numbered.
  EXPECT_EQ(CI.mGlobalIndices.count(Tile), 0u);
}

TEST(ComputeInfoRealKernels, ImageAndConstantSampler) {
  LLVMContext Ctx;
  auto C = compile(Ctx, "image_sampler.cl");
  ASSERT_TRUE(C->M);
  ComputeInfo &CI = C->CI;
  EXPECT_EQ(kernelNames(CI), "blur,sharpen");

  Function *Sharpen = C->M->getFunction("sharpen");
  for (Argument &A : Sharpen->args()) {
    EXPECT_TRUE(CI.isImage(&A));
    EXPECT_FALSE(CI.isImageArray(&A));
    EXPECT_FALSE(CI.isImageBuffer(&A));
    EXPECT_EQ(CI.getImageDimension(&A), 2u);
    EXPECT_FALSE(CI.isSampler(&A));
  }
  const CallInst *Read = findCall(*Sharpen, "read_image");
  ASSERT_NE(Read, nullptr);
  const Value *Nearest = Read->getArgOperand(1);
  // The constant sampler reaches the read as its SPIR value.
  ASSERT_TRUE(isa<ConstantInt>(Nearest));
  EXPECT_EQ(cast<ConstantInt>(Nearest)->getZExtValue(), 0x12u);
  EXPECT_TRUE(CI.isSampler(Nearest));
  EXPECT_TRUE(CI.SamplerUsesIntCoords(Nearest, false));
  EXPECT_TRUE(CI.ImageUsesIntCoords(Sharpen->getArg(0), false));
  // The written image is read by nobody: nothing forbids integers.
  EXPECT_TRUE(CI.ImageUsesIntCoords(Sharpen->getArg(1), false));

  Function *Blur = C->M->getFunction("blur");
  EXPECT_TRUE(CI.isImage(Blur->getArg(0)));
  EXPECT_TRUE(CI.isSampler(Blur->getArg(1)));
  EXPECT_TRUE(Blur->getArg(1)->getType()->isIntegerTy(32));
  EXPECT_FALSE(CI.isSampler(Blur->getArg(2)));
  EXPECT_FALSE(CI.isSampler(Blur->getArg(3)));
  EXPECT_FALSE(CI.isImage(Blur->getArg(2)));
  EXPECT_EQ(CI.getPossibleAS(Blur->getArg(2)).bits(),
            ComputeInfo::PossibleAS::Global);
  EXPECT_FALSE(CI.SamplerUsesIntCoords(Blur->getArg(1), true));
  EXPECT_FALSE(CI.ImageUsesIntCoords(Blur->getArg(0), true));
}

} // namespace
