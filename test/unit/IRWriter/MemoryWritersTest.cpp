//===- MemoryWritersTest.cpp - Vector data, copies, fences and the lock ---===//

#include "WriterHarness.h"

#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <vector>

using namespace llvm;

namespace {

// Parses the text, fills in the built-ins with the memory table alone and checks that the result
// still verifies. A parse failure is recorded and gives back null. A failure of the writer or the
// verifier is only recorded, and the module is still returned.
std::unique_ptr<Module> written(LLVMContext &Ctx, const char *IR) {
  auto M = vxtest::parseIR(Ctx, IR);
  EXPECT_TRUE(M);
  if (!M)
    return M;
  EXPECT_TRUE(irwtest::runWriter(*M, {&MemoryBuiltinTable}));
  EXPECT_EQ(vxtest::verify(*M), "");
  return M;
}

// Two lock and unlock pairs, so a record added per call instead of per module would be counted
// twice.
const char *LockModule = R"(
declare void @__KVT_PLATFORM_LOCK()
declare void @__KVT_PLATFORM_UNLOCK()
define void @twice() {
  call void @__KVT_PLATFORM_LOCK()
  call void @__KVT_PLATFORM_UNLOCK()
  call void @__KVT_PLATFORM_LOCK()
  call void @__KVT_PLATFORM_UNLOCK()
  ret void
}
)";

TEST(MemoryWriters, TheLockAddsOneExternallyInitialisedRecord) {
  LLVMContext Ctx;
  auto M = written(Ctx, LockModule);
  // Counting by prefix matters: LLVM renames a global whose name is taken by adding a suffix, so a
  // second record would still start with this name and raise the count.
  unsigned Records = 0;
  for (GlobalVariable &G : M->globals())
    Records += G.getName().startswith("::KVT::DEVICE::LOCK::STATUS");
  EXPECT_EQ(Records, 1u);
  // The second argument admits internal linkage. Without it the lookup returns null for this
  // record.
  GlobalVariable *G = M->getGlobalVariable("::KVT::DEVICE::LOCK::STATUS", true);
  ASSERT_TRUE(G);
  // Externally initialised means the optimiser may not assume the initialiser's value is what the
  // code finds at run time.
  EXPECT_TRUE(G->isExternallyInitialized());
  EXPECT_FALSE(G->isConstant());
  EXPECT_TRUE(G->hasInternalLinkage());
  EXPECT_EQ(G->getAddressSpace(), 1u);
  // The flag and turn are ordered before the other party's words are read.
  Function *Lock = M->getFunction("__KVT_PLATFORM_LOCK");
  // Counted over the whole written body of the lock. With weaker orderings a store could be passed
  // by a later load from another address, and both parties could then see the lock as free.
  unsigned SeqCstStores = 0, SeqCstLoads = 0;
  for (Instruction &I : instructions(*Lock)) {
    if (auto *S = dyn_cast<StoreInst>(&I))
      SeqCstStores +=
          S->getOrdering() == AtomicOrdering::SequentiallyConsistent;
    if (auto *L = dyn_cast<LoadInst>(&I))
      SeqCstLoads += L->getOrdering() == AtomicOrdering::SequentiallyConsistent;
  }
  // The stores are counted exactly, one for the flag and one for the turn, while the loads have
  // only a lower bound.
  EXPECT_EQ(SeqCstStores, 2u);
  EXPECT_GE(SeqCstLoads, 2u);
}

TEST(MemoryWriters, UnlockingAloneAddsNoRecord) {
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare void @__KVT_PLATFORM_UNLOCK()
define void @f() {
  call void @__KVT_PLATFORM_UNLOCK()
  ret void
}
)");
  // Internal globals must be included here too, or the check would pass even with the record
  // present.
  EXPECT_FALSE(M->getGlobalVariable("::KVT::DEVICE::LOCK::STATUS", true));
  EXPECT_TRUE(M->getFunction("__KVT_MutexRelease"));
}

// get_fence by each mangling clang-14 and the named forms use, answered
// from the pointer: local 1, global 2, others 0.
TEST(MemoryWriters, FencesOfEachMangling) {
  // Generic pointers are checked by looking at the written body, and pointers with a named address
  // space by running the functions.
  LLVMContext Ctx;
  auto M = written(Ctx, R"(
declare i32 @_Z9get_fencePU3AS4v(i8 addrspace(4)*)
declare i32 @_Z9get_fencePU3AS4Kv(i8 addrspace(4)*)
define void @f(i32* %o, i8 addrspace(4)* %p) {
  %a = call i32 @_Z9get_fencePU3AS4v(i8 addrspace(4)* %p)
  %b = call i32 @_Z9get_fencePU3AS4Kv(i8 addrspace(4)* %p)
  ret void
}
)");
  for (const char *N : {"_Z9get_fencePU3AS4v", "_Z9get_fencePU3AS4Kv"}) {
    Function *F = M->getFunction(N);
    // A function left as a declaration has no instructions, so this stops the test before the scan
    // below.
    ASSERT_FALSE(F->isDeclaration()) << N;
    bool AsksTheTag = false;
    for (Instruction &I : instructions(*F))
      if (auto *C = dyn_cast<CallInst>(&I))
        AsksTheTag |=
            C->getCalledFunction() &&
            C->getCalledFunction()->getName() == "__KVT_GetGenericPointerTag";
    EXPECT_TRUE(AsksTheTag) << N;
  }
  const struct {
    const char *Name;
    uint64_t Flags;
  } Constant[] = {{"_Z9get_fencePU8CLglobalv", 2},
                  {"_Z9get_fencePU7CLlocalv", 1},
                  {"_Z9get_fencePU10CLconstantKv", 0}};
  auto Named = written(Ctx, R"(
declare i32 @_Z9get_fencePU8CLglobalv(i8 addrspace(1)*)
declare i32 @_Z9get_fencePU7CLlocalv(i8 addrspace(3)*)
declare i32 @_Z9get_fencePU10CLconstantKv(i8 addrspace(2)*)
define void @f() {
  %c = call i32 @_Z9get_fencePU8CLglobalv(i8 addrspace(1)* null)
  %d = call i32 @_Z9get_fencePU7CLlocalv(i8 addrspace(3)* null)
  %e = call i32 @_Z9get_fencePU10CLconstantKv(i8 addrspace(2)* null)
  ret void
}
)");
  vxbench::ExecutionBench Bench(*Named);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // Each function gets the same null pointer, so the differing answers 2, 1 and 0 cannot come from
  // the pointer's value.
  for (const auto &C : Constant)
    EXPECT_EQ(Bench.call<uint32_t(void *)>(C.Name, nullptr), C.Flags) << C.Name;
}

// vload and vstore of every width at an offset, the aligned half-3 forms
// 4 apart, run on the host.
const char *DataModule = R"(
declare <3 x float> @_Z6vload3mPKf(i64, float*)
declare <16 x i32> @_Z7vload16mPKi(i64, i32*)
declare void @_Z7vstore3Dv3_fmPf(<3 x float>, i64, float*)
declare void @_Z8vstore16Dv16_imPi(<16 x i32>, i64, i32*)
declare <3 x float> @_Z12vloada_half3mPKDh(i64, half*)
declare <3 x float> @_Z11vload_half3mPKDh(i64, half*)
declare void @_Z17vstorea_half3_rtzDv3_fmPDh(<3 x float>, i64, half*)
declare void @_Z12vstore_half3Dv3_fmPDh(<3 x float>, i64, half*)
define void @copy3(float* %in, float* %out, i64 %k) {
  %v = call <3 x float> @_Z6vload3mPKf(i64 %k, float* %in)
  call void @_Z7vstore3Dv3_fmPf(<3 x float> %v, i64 %k, float* %out)
  ret void
}
define void @copy16(i32* %in, i32* %out, i64 %k) {
  %v = call <16 x i32> @_Z7vload16mPKi(i64 %k, i32* %in)
  call void @_Z8vstore16Dv16_imPi(<16 x i32> %v, i64 %k, i32* %out)
  ret void
}
define void @halves3(half* %in, half* %out, half* %outa, i64 %k) {
  %a = call <3 x float> @_Z12vloada_half3mPKDh(i64 %k, half* %in)
  %b = call <3 x float> @_Z11vload_half3mPKDh(i64 %k, half* %in)
  call void @_Z17vstorea_half3_rtzDv3_fmPDh(<3 x float> %a, i64 %k, half* %outa)
  call void @_Z12vstore_half3Dv3_fmPDh(<3 x float> %b, i64 %k, half* %out)
  ret void
}
)";

// Each copy goes into a larger buffer prefilled with a value that no input element has, so both a
// wrong offset and a write past the last lane show up.
TEST(MemoryWriters, WidthsAndOffsetsRunOnTheHost) {
  LLVMContext Ctx;
  auto M = written(Ctx, DataModule);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  std::vector<float> FIn(12), FOut(12, -1.0f);
  for (int I = 0; I < 12; ++I)
    FIn[I] = float(I) + 0.5f;
  // The offset counts whole vectors of three, so 2 selects elements 6 to 8. Element 9 must keep
  // -1.0, which catches a three-wide store that writes a fourth lane.
  Bench.call<void(float *, float *, int64_t)>("copy3", FIn.data(), FOut.data(),
                                              int64_t(2));
  for (int I = 0; I < 12; ++I)
    EXPECT_EQ(FOut[I], I >= 6 && I < 9 ? FIn[I] : -1.0f) << I;

  std::vector<int32_t> IIn(48), IOut(48, 0);
  // No input is 0, since 100 is not a multiple of 7, so a 0 in the output means untouched.
  for (int I = 0; I < 48; ++I)
    IIn[I] = I * 7 - 100;
  // Offset 1 at width 16 selects elements 16 to 31, with values from 12 to 117.
  Bench.call<void(int32_t *, int32_t *, int64_t)>("copy16", IIn.data(),
                                                  IOut.data(), int64_t(1));
  for (int I = 0; I < 48; ++I)
    EXPECT_EQ(IOut[I], I >= 16 && I < 32 ? IIn[I] : 0) << I;

  // Halves 1.0 + I/1024 (exact), patterns 0x3C00 + I.
  std::vector<uint16_t> HIn(12), HOut(12, 0), HOutA(12, 0);
  // Exact halves survive the trip through float unchanged under either rounding, so the patterns
  // can be compared bit for bit.
  for (int I = 0; I < 12; ++I)
    HIn[I] = uint16_t(0x3C00 + I);
  // The same offset of 1 starts at element 4 for the aligned pair and at element 3 for the plain
  // pair. Separate outputs keep the two overlapping ranges apart.
  Bench.call<void(uint16_t *, uint16_t *, uint16_t *, int64_t)>(
      "halves3", HIn.data(), HOut.data(), HOutA.data(), int64_t(1));
  for (int I = 0; I < 12; ++I) {
    // The aligned form reads and writes 4..6, the plain one 3..5.
    EXPECT_EQ(HOutA[I], I >= 4 && I < 7 ? HIn[I] : 0) << I;
    EXPECT_EQ(HOut[I], I >= 3 && I < 6 ? HIn[I] : 0) << I;
  }
}

} // namespace
