//===- HalfSupportTest.cpp - Half kernels compute the same after the pass -===//

#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"

#include "ComputeInfo.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Verifier.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/InstCombine/InstCombine.h"
#include "llvm/Transforms/Scalar.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace llvm;

namespace {

// IEEE half bits from a float (inputs here are exact halves).
uint16_t halfBits(float F) {
  // The input must be zero or a value whose half is normal, because nothing below rounds,
  // denormalises or saturates. An exponent outside 1 to 30 would give a wrong encoding.
  uint32_t B;
  std::memcpy(&B, &F, 4);
  uint32_t Sign = (B >> 16) & 0x8000u;
  // Moves the exponent from the float bias of 127 to the half bias of 15. For 0.25f the field is
  // 125, which becomes 13, and 13 << 10 is 0x3400, the half 0.25.
  int Exp = int((B >> 23) & 0xFF) - 127 + 15;
  uint32_t Mant = B & 0x7FFFFFu;
  // A zero has an exponent field of 0, which would rebias to -112, so both zeros leave early with
  // only their sign bit.
  if ((B & 0x7FFFFFFFu) == 0)
    return uint16_t(Sign);
  return uint16_t(Sign | (uint32_t(Exp) << 10) | (Mant >> 13));
}

// Fills N halves with multiples of 0.25 from -2.75 to 2.75, all exact in half precision. The
// sequence is fixed by Seed: halves(N, 1) starts at (13 % 23) - 11 = 2, hence 0.5.
std::vector<uint16_t> halves(unsigned N, unsigned Seed) {
  std::vector<uint16_t> V(N);
  for (unsigned K = 0; K < N; ++K) {
    int I = int((K * 7 + Seed * 13) % 23) - 11;
    V[K] = halfBits(float(I) * 0.25f);
  }
  return V;
}

struct Outputs {
  std::vector<uint16_t> O, O2;
  std::vector<float> F;
  std::vector<int> N;
  std::vector<uint32_t> Structs; // { half, int } pairs
  // Halves are compared as bit patterns but F as floats, so a NaN in F makes two runs unequal even
  // when their bits agree.
  bool operator==(const Outputs &B) const {
    return O == B.O && O2 == B.O2 && F == B.F && N == B.N &&
           Structs == B.Structs;
  }
};

constexpr unsigned Items = 16;

// Runs every kernel on the same fixed inputs, so two calls differ only through the code in M.
Outputs runAll(Module &M) {
  vxbench::ExecutionBench Bench(M);
  EXPECT_TRUE(Bench.ok()) << Bench.error();
  Outputs R;
  // Two empty results compare equal, so it is the failed expectation above that makes the test
  // fail.
  if (!Bench.ok())
    return R;
  std::vector<uint16_t> A = halves(Items * 4, 1), S = halves(1, 5);
  std::vector<float> B(Items);
  for (unsigned K = 0; K < Items; ++K)
    B[K] = float(K) * 0.375f - 2.0f;
  R.O.assign(Items * 4 * 3, 0);
  R.O2.assign(Items * 2, 0);
  R.F.assign(Items, 0);
  R.N.assign(Items, 0);
  vxbench::NDRange Range({Items});
  Bench.launch("scalars", Range, R.O.data(), A.data(), S.data());
  // The first four kernels share the 192 elements of O, with outputs starting at 0, 16, 80 and 96.
  Bench.launch("vectors", Range, R.O.data() + Items, R.O2.data(), A.data());
  Bench.launch("loop", Range, R.O.data() + Items * 5, A.data(), int(Items));
  Bench.launch("convert", Range, R.O.data() + Items * 6, R.F.data(), R.N.data(),
               A.data(), B.data());
  R.Structs.resize(Items * 2);
  for (unsigned K = 0; K < Items; ++K) {
    // The half sits in the low 16 bits of the first word with the padding above it zero; the
    // second word is the int. The kernel gets only this buffer, so it is both input and output.
    R.Structs[2 * K] = A[K];
    R.Structs[2 * K + 1] = K % 5;
  }
  Bench.launch("structs", Range, R.Structs.data());
  return R;
}

bool runHalfSupport(Module &M) {
  initializeAnalysis(*PassRegistry::getPassRegistry());
  legacy::PassManager PM;
  PM.add(createHalfSupportPass());
  return PM.run(M);
}

// Counts direct calls only: getCalledFunction returns null for an indirect one.
unsigned countConversions(Module &M) {
  unsigned N = 0;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (auto *CI = dyn_cast<CallInst>(&I))
        if (Function *C = CI->getCalledFunction())
          N += C->getName().startswith("__GetTrueHalf") ||
               C->getName().startswith("__GetFakeHalf");
  return N;
}

TEST(HalfSupport, ClangKernelsComputeTheSame) {
  LLVMContext Ctx;
  auto M =
      vxtest::compileKernel(Ctx, "test/unit/IRPasses/Inputs/HalfKernels.cl");
  ASSERT_TRUE(M);
  {
    // The optimiser's shapes: selects, shuffles, extractions.
    legacy::PassManager PM;
    PM.add(createSROAPass());
    PM.add(createInstructionCombiningPass());
    PM.add(createCFGSimplificationPass());
    PM.run(*M);
  }
  // The pass rewrites the module in place, so the reference results have to be taken first.
  Outputs Before = runAll(*M);
  ASSERT_TRUE(runHalfSupport(*M));
  std::string Error;
  raw_string_ostream OS(Error);
  EXPECT_FALSE(verifyModule(*M, &OS)) << OS.str();
  EXPECT_GT(countConversions(*M), 10u);
  for (Function &F : *M)
    EXPECT_FALSE(F.hasFnAttribute("vx-invalid")) << F.getName().str();
  Outputs After = runAll(*M);
  EXPECT_TRUE(Before == After);
  // The kernels really computed something.
  unsigned NonZero = 0;
  for (uint16_t H : Before.O)
    NonZero += H != 0;
  // Without this, kernels that wrote only zeros would pass the comparison.
  EXPECT_GT(NonZero, Items * 3);
}

TEST(HalfSupport, ModuleWithoutHalvesIsUnchanged) {
  LLVMContext Ctx;
  auto M = vxtest::compileKernelSource(Ctx, R"(
    kernel void k(global float *o, global const float *a) {
      o[get_global_id(0)] = a[get_global_id(0)] * 2.0f;
    }
  )");
  ASSERT_TRUE(M);
  EXPECT_FALSE(runHalfSupport(*M));
  EXPECT_EQ(countConversions(*M), 0u);
}

} // namespace
