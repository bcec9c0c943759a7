//===- RelationalWritersTest.cpp - Relational bodies, run on the bench ----===//
//
// test/diff/integer-relational.cl calls every relational built-in on float and
// half at every width; its bodies run on the bench against the OpenCL C
// definitions (tools/vx-clrun/BuiltinReference.h), on every pair of edge
// values and on random encodings, subnormals and NaNs included. The GLSL
// rows, which no OpenCL kernel reaches, run on small modules of their own.
//
//===----------------------------------------------------------------------===//

#include "WrittenKernels.h"

#include "tools/vx-clrun/BuiltinReference.h"

#include "llvm/IR/InstIterator.h"

#include "gtest/gtest.h"

#include <random>

using namespace llvm;

namespace {

using irwtest::Buffer;

// Runs the kernels' written bodies and a reference on the same inputs and compares the results bit
// for bit, then checks the shape of a few bodies in the IR. The fixture builds the kernels once
// for the suite; run() fills the inputs, calls both sides and leaves it to place() to turn a
// failing index into a readable name. The GLSL tests don't use the fixture: glsl() parses a small
// module, writes its rows, verifies it and returns a bench to call it on.
struct RelationalKernels : ::testing::Test {
  // Shared by all tests of the suite, which therefore only read the module and call into the
  // bench.
  static std::unique_ptr<irwtest::WrittenKernels> K;
  // A failed build is not reported here; each test asserts on ok() or M before it uses K.
  static void SetUpTestSuite() {
    K = std::make_unique<irwtest::WrittenKernels>(
        "test/diff/integer-relational.cl",
        std::vector<std::string>{"-DVX_ONLY_float", "-DVX_ONLY_half"});
  }
  static void TearDownTestSuite() { K.reset(); }
};
std::unique_ptr<irwtest::WrittenKernels> RelationalKernels::K;

// The order is that of the result slots: place() divides the slot by 6, one slot for each width,
// to find the name. 14 names at 6 widths make the 84 slots of the Int buffer.
const char *const TestNames[] = {
    "isequal",     "isnotequal",    "isgreater",   "isgreaterequal", "isless",
    "islessequal", "islessgreater", "isfinite",    "isinf",          "isnan",
    "isnormal",    "isordered",     "isunordered", "signbit"};

// Names the lane behind an index into a flat result buffer. With N = 64 a slot has 1024 lanes, so
// test index 7173 is slot 7, offset 5: TestNames[1], "isnotequal", at the second width.
std::string place(size_t E, uint64_t N, bool Tests) {
  uint64_t S = 16 * N, Slot = E / S, At = E % S;
  // Slots 0 to 17 are the three selects at six widths, 18 to 33 the shuffles and 34 to 49 the
  // two-source shuffles, 50 in all. Slot 40 gives (40 - 18) % 16 = 6, so "shuffle2 6".
  if (!Tests && Slot >= 18)
    return std::string(Slot < 34 ? "shuffle " : "shuffle2 ") +
           std::to_string((Slot - 18) % 16) + " at " + std::to_string(At);
  unsigned W = vxref::Widths[Slot % 6];
  static const char *const Selects[] = {"bitselect", "select", "select_u"};
  return std::string(Tests ? TestNames[Slot / 6] : Selects[Slot / 6]) +
         " width " + std::to_string(W) + " element " + std::to_string(At / W) +
         " lane " + std::to_string(At % W);
}

template <typename F>
void run(const char *Kernel, const std::vector<typename F::Bits> &Edges) {
  ASSERT_TRUE(RelationalKernels::K->ok()) << RelationalKernels::K->Problem;
  using Bits = typename F::Bits;
  using Int = typename F::Int;
  // S leaves room for N elements of the widest vector, 16 lanes each. place() works out the same S
  // from N, so the two must change together.
  const uint64_t N = 64, S = 16 * N;
  // A fixed seed, so a failure comes back with the same inputs on the next run.
  std::mt19937 Random(sizeof(Bits));
  // The factors 50 and 84 are the slot counts place() decodes; a new built-in in the kernel has to
  // raise them here and there.
  Buffer<Bits> A(S), B(S), C(S), O(50 * S), WantO(50 * S);
  Buffer<Int> R(84 * S), WantR(84 * S);
  const size_t E = Edges.size();
  for (uint64_t K = 0; K < S; ++K) {
    // The first E * E lanes walk through the pairs of edge values and the rest are random. With 18
    // edges that is 324 pairs and 700 random lanes; a list of more than 32 edges would no longer
    // fit its pairs into the 1024 lanes.
    bool Edge = K < E * E;
    // A steps through the edges fastest and B moves on once per round of A: lane 20 of 18 edges
    // pairs edge 2 with edge 1.
    A[K] = Edge ? Edges[K % E] : Bits(Random());
    B[K] = Edge ? Edges[K / E] : Bits(Random());
    // The third operand is random in the edge lanes too.
    C[K] = Bits(Random());
  }
  RelationalKernels::K->Bench->call<void(
      const Bits *, const Bits *, const Bits *, Bits *, Int *, uint32_t)>(
      Kernel, A.data(), B.data(), C.data(), O.data(), R.data(), uint32_t(N));
  vxref::relationalKernel<F>(A.data(), B.data(), C.data(), WantO.data(),
                             WantR.data(), N);
  irwtest::expectSameElements(WantR, R,
                              [&](size_t I) { return place(I, N, true); });
  irwtest::expectSameElements(WantO, O,
                              [&](size_t I) { return place(I, N, false); });
}

TEST_F(RelationalKernels, Float) {
  // Raw encodings rather than float values, so that NaN payloads and signs arrive unchanged:
  // zeros, ones, smallest normals, subnormals, largest finite values, infinities, quiet and
  // signalling NaNs, then 3.0, 0.5 and a middle subnormal.
  run<vxref::FloatBits>(
      "relational_float",
      {0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x00800000, 0x80800000,
       0x00000001, 0x807FFFFF, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000,
       0x7FC00000, 0xFFC00001, 0x7F800001, 0x40400000, 0x3F000000, 0x00400000});
}

// Half lanes: signbit, isinf and isnormal read the half encoding.
TEST_F(RelationalKernels, Half) {
  // The same 18 values in the same order as for float, in half encoding: 0x3C00 is 1.0 and 0x7C01
  // a signalling NaN.
  run<vxref::HalfBits>("relational_half",
                       {0x0000, 0x8000, 0x3C00, 0xBC00, 0x0400, 0x8400, 0x0001,
                        0x83FF, 0x7BFF, 0xFBFF, 0x7C00, 0xFC00, 0x7E00, 0xFE01,
                        0x7C01, 0x4200, 0x3800, 0x0200});
}

// isless of a float4 is four calls of one helper returning int, isequal one
// vector comparison.
TEST_F(RelationalKernels, OrderingTestsGoLaneByLane) {
  ASSERT_TRUE(RelationalKernels::K->M);
  const Module &M = *RelationalKernels::K->M;
  auto Less = irwtest::callsOf(M, "_Z6islessDv4_fS_");
  EXPECT_EQ(Less["__KVT_GeneratedBuiltinFunction"], 4u);
  // A single entry means the body calls nothing besides the helper.
  EXPECT_EQ(Less.size(), 1u);
  EXPECT_TRUE(irwtest::callsOf(M, "_Z7isequalDv4_fS_").empty());
  const Function *F = M.getFunction("_Z7isequalDv4_fS_");
  // A bare declaration would have no calls either, so the empty list above counts only once a body
  // is known to exist.
  ASSERT_TRUE(F && !F->isDeclaration());
}

// The lanes are gathered in a stack vector whose every lane store reads the
// whole: it holds zeros before the first, so that unoptimised code reads no
// memory nothing wrote.
TEST_F(RelationalKernels, ShuffleLanesStartFromZeros) {
  ASSERT_TRUE(RelationalKernels::K->M);
  const Function *F =
      RelationalKernels::K->M->getFunction("_Z7shuffleDv4_fDv2_j");
  ASSERT_TRUE(F && !F->isDeclaration());
  unsigned Slots = 0;
  for (const Instruction &I : F->getEntryBlock()) {
    const auto *A = dyn_cast<AllocaInst>(&I);
    if (!A)
      continue;
    ++Slots;
    const Instruction *First = nullptr;
    // Walks the whole function in block order and stops at the first instruction that has the slot
    // as an operand, which has to be the store of zeros.
    for (const Instruction &J : instructions(*F))
      if (is_contained(J.operands(), A)) {
        First = &J;
        break;
      }
    ASSERT_TRUE(First);
    const auto *S = dyn_cast<StoreInst>(First);
    ASSERT_TRUE(S) << "the slot is first used by " << First->getOpcodeName();
    EXPECT_TRUE(isa<ConstantAggregateZero>(S->getValueOperand()));
  }
  // Without this count the loop would pass on a body that has no stack slot at all.
  EXPECT_EQ(Slots, 1u);
}

//===----------------------------------------------------------------------===//
// GLSL rows
//===----------------------------------------------------------------------===//

std::unique_ptr<vxbench::ExecutionBench>
glsl(LLVMContext &Ctx, std::unique_ptr<Module> &M, const char *IR) {
  // The module goes into the caller's M. The tests declare context, module and bench in that
  // order, so they are destroyed in reverse and the context goes last.
  M = vxtest::parseIR(Ctx, IR);
  EXPECT_TRUE(M);
  if (!M)
    return nullptr;
  EXPECT_TRUE(irwtest::runWriter(
      *M, {&GLSLRelationalBuiltinTable, &GLSLIntegerBuiltinTable}));
  EXPECT_EQ(vxtest::verify(*M), "");
  auto Bench = std::make_unique<vxbench::ExecutionBench>(*M);
  // A bench that failed is still returned, which is why callers assert on both the pointer and
  // ok() before calling into it.
  EXPECT_TRUE(Bench->ok()) << Bench->error();
  return Bench;
}

// uvec operands compare unsigned, ivec ones signed.
TEST(GLSLRelationalRows, UvecComparesUnsignedIvecSigned) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  // The names are quoted because a colon cannot stand in a bare IR identifier. The i1 lanes are
  // widened to i8 before the store, since a vector of i1 would not give each lane a byte of its
  // own.
  auto Bench = glsl(Ctx, M, R"(
declare <4 x i1> @"lessThan_uvu4:m"(<4 x i32>, <4 x i32>)
declare <4 x i1> @"greaterThanEqual_uvu4:h"(<4 x i32>, <4 x i32>)
declare <4 x i1> @"lessThan_ivi4:h"(<4 x i32>, <4 x i32>)
define void @f(<4 x i32>* %pa, <4 x i32>* %pb, <4 x i8>* %o) {
  %a = load <4 x i32>, <4 x i32>* %pa
  %b = load <4 x i32>, <4 x i32>* %pb
  %u = call <4 x i1> @"lessThan_uvu4:m"(<4 x i32> %a, <4 x i32> %b)
  %g = call <4 x i1> @"greaterThanEqual_uvu4:h"(<4 x i32> %a, <4 x i32> %b)
  %s = call <4 x i1> @"lessThan_ivi4:h"(<4 x i32> %a, <4 x i32> %b)
  %u8 = zext <4 x i1> %u to <4 x i8>
  %g8 = zext <4 x i1> %g to <4 x i8>
  %s8 = zext <4 x i1> %s to <4 x i8>
  %o1 = getelementptr <4 x i8>, <4 x i8>* %o, i32 1
  %o2 = getelementptr <4 x i8>, <4 x i8>* %o, i32 2
  store <4 x i8> %u8, <4 x i8>* %o
  store <4 x i8> %g8, <4 x i8>* %o1
  store <4 x i8> %s8, <4 x i8>* %o2
  ret void
}
)");
  ASSERT_TRUE(Bench && Bench->ok());
  // The loads in the IR state no alignment and so assume the vector's natural 16 bytes, which a
  // plain uint32_t array does not promise.
  alignas(16) uint32_t A[4] = {0xFFFFFFFF, 1, 0x80000000, 5};
  alignas(16) uint32_t B[4] = {1, 0xFFFFFFFF, 0x7FFFFFFF, 5};
  alignas(16) uint8_t O[12] = {};
  Bench->call<void(uint32_t *, uint32_t *, uint8_t *)>("f", A, B, O);
  // Lane 0 compares 0xFFFFFFFF with 1: unsigned it is not less, so 0, and greater or equal, so 1;
  // signed it is -1 and less, so 1. Lane 3 holds equal values, for which only greaterThanEqual is
  // true.
  const uint8_t Want[12] = {0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0};
  for (unsigned I = 0; I < 12; ++I)
    EXPECT_EQ(O[I], Want[I]) << "lane " << I % 4 << " of result " << I / 4;
}

TEST(GLSLRelationalRows, NotAnyAllOfBoolVectors) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  auto Bench = glsl(Ctx, M, R"(
declare <2 x i1> @"not_bvb2:m"(<2 x i1>)
declare i1 @"any_bvb2:h"(<2 x i1>)
declare i1 @"all_bvb2:h"(<2 x i1>)
define i32 @f(i32 %bits) {
  %t = trunc i32 %bits to i2
  %v = bitcast i2 %t to <2 x i1>
  %n = call <2 x i1> @"not_bvb2:m"(<2 x i1> %v)
  %nb = bitcast <2 x i1> %n to i2
  %nz = zext i2 %nb to i32
  %a = call i1 @"any_bvb2:h"(<2 x i1> %v)
  %l = call i1 @"all_bvb2:h"(<2 x i1> %v)
  %az = zext i1 %a to i32
  %lz = zext i1 %l to i32
  %a4 = shl i32 %az, 4
  %l8 = shl i32 %lz, 8
  %r0 = or i32 %nz, %a4
  %r = or i32 %r0, %l8
  ret i32 %r
}
)");
  ASSERT_TRUE(Bench && Bench->ok());
  // not in bits 0-1, any in bit 4, all in bit 8.
  const uint32_t Want[4] = {0x003, 0x012, 0x011, 0x110};
  // Two lanes have four states and all are tried. Bits = 1 has one lane set: not gives 2, any adds
  // 0x10 and all adds nothing, so 0x012.
  for (uint32_t Bits = 0; Bits < 4; ++Bits)
    EXPECT_EQ(Bench->call<uint32_t(uint32_t)>("f", Bits), Want[Bits])
        << "lanes " << Bits;
}

// The borrow of each lane goes to that lane's element.
TEST(GLSLIntegerRows, USubBorrowPerLane) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  auto Bench = glsl(Ctx, M, R"(
declare i32 @"usubBorrow_uuu:m"(i32, i32, i32*)
declare <3 x i32> @"usubBorrow_v3:h"(<3 x i32>, <3 x i32>, <3 x i32>*)
define i32 @scalar(i32 %a, i32 %b, i32* %borrow) {
  %r = call i32 @"usubBorrow_uuu:m"(i32 %a, i32 %b, i32* %borrow)
  ret i32 %r
}
define void @lanes(<3 x i32>* %pa, <3 x i32>* %pb, <3 x i32>* %o,
                   <3 x i32>* %borrow) {
  %a = load <3 x i32>, <3 x i32>* %pa
  %b = load <3 x i32>, <3 x i32>* %pb
  %r = call <3 x i32> @"usubBorrow_v3:h"(<3 x i32> %a, <3 x i32> %b,
                                         <3 x i32>* %borrow)
  store <3 x i32> %r, <3 x i32>* %o
  ret void
}
)");
  ASSERT_TRUE(Bench && Bench->ok());
  // 7 is neither possible borrow, so a missing store would show. The second call starts from the 1
  // left by the first and has to overwrite it with 0.
  uint32_t Borrow = 7;
  EXPECT_EQ(Bench->call<uint32_t(uint32_t, uint32_t, uint32_t *)>("scalar", 0u,
                                                                  1u, &Borrow),
            0xFFFFFFFFu);
  EXPECT_EQ(Borrow, 1u);
  EXPECT_EQ(Bench->call<uint32_t(uint32_t, uint32_t, uint32_t *)>("scalar", 1u,
                                                                  1u, &Borrow),
            0u);
  EXPECT_EQ(Borrow, 0u);
  // Lane 2 takes 0x7FFFFFFF from 0x80000000: unsigned this leaves 1 without a borrow, while a
  // signed comparison would report one.
  alignas(16) uint32_t A[4] = {0, 5, 0x80000000, 0};
  alignas(16) uint32_t B[4] = {1, 5, 0x7FFFFFFF, 0};
  // A vector of three lanes sits in four elements of storage; the 9 in the last borrow element
  // must survive the call.
  alignas(16) uint32_t O[4] = {}, Borrows[4] = {9, 9, 9, 9};
  Bench->call<void(uint32_t *, uint32_t *, uint32_t *, uint32_t *)>(
      "lanes", A, B, O, Borrows);
  EXPECT_EQ(O[0], 0xFFFFFFFFu);
  EXPECT_EQ(O[1], 0u);
  EXPECT_EQ(O[2], 1u);
  EXPECT_EQ(Borrows[0], 1u);
  EXPECT_EQ(Borrows[1], 0u);
  EXPECT_EQ(Borrows[2], 0u);
  EXPECT_EQ(Borrows[3], 9u) << "a fourth element was written";
}

} // namespace
