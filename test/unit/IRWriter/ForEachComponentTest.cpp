//===- ForEachComponentTest.cpp - Scalar writers lane by lane, declining --===//

#include "WriterHarness.h"

#include "BuiltinClassWriter.h"
#include "builtins/math/ForEachComponent.h"
#include "platform/kvt/VxFastMath.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"

#include "gtest/gtest.h"

#include <vector>

using namespace llvm;
using namespace LLVMIRWriter;
using Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

// x * x + y: with If and an early return, as the scalar writers are.
void SquarePlus(Args &A) {
  // A negative lane leaves early with -1, a choice that differs between lanes and so needs control
  // flow per lane. With x = 3 and y = 10 the result is 19.
  var X = A[0];
  Inst::If(X < Register(0.0f));
  Inst::Return(Register(-1.0f));
  Inst::EndIf();
  Inst::Return(X * X + To<Float>(A[1]));
}

// Stores the lane's value, truncated, through the lane's pointer.
void StoreTrunc(Args &A) {
  // The default conversion drops the fraction, so -2.5 stores -2. The return value is a different
  // number, which lets the test check both outputs separately.
  Inst::Store(CastFPToSI(A[0]), A[1]);
  Inst::Return(A[0] + Register(1.0f));
}

// It writes no return at all; the request to decline is what tells the caller to drop the body.
void Declines(Args &) { DeclineBuiltinBody(); }
void LaneMin(Args &A) { Inst::Return(Inst::Min(A[0], A[1])); }
// Returning the first operand is enough here: the test asks whether a body was written, not what
// it computes.
void Writes(Args &A) { Inst::Return(A[0]); }

std::vector<CallInst *> helperCalls(Function &F) {
  std::vector<CallInst *> Calls;
  for (Instruction &I : instructions(F))
    if (auto *C = dyn_cast<CallInst>(&I))
      if (C->getCalledFunction() &&
          C->getCalledFunction()->getName().startswith(
              "__KVT_GeneratedBuiltinFunction"))
        Calls.push_back(C);
  return Calls;
}

// Counts by name prefix over the whole module, so a helper that was left behind without callers is
// still noticed.
unsigned helperCount(Module &M) {
  unsigned N = 0;
  for (Function &F : M)
    N += F.getName().startswith("__KVT_GeneratedBuiltinFunction");
  return N;
}

// "relaxed" and "precise" share a body and differ in the last field alone. "lanedecl" declines
// inside the lane helper, "wholedecl" in the built-in itself. The star in "min*:m" covers the type
// part of names such as min_uv2:m.
const BuiltinWriterEntry Rows[] = {
    {"sq", ForEachComponent<SquarePlus>, 0, 0},
    {"st", ForEachComponent<StoreTrunc>, 0, 0},
    {"relaxed", ForEachComponent<SquarePlus>, 0, 1},
    {"precise", ForEachComponent<SquarePlus>, 0, 0},
    {"lanedecl", ForEachComponent<Declines>, 0, 0},
    {"wholedecl", Declines, 0, 0},
    {"fma", Writes, 0, 0},
    {"min*:m", ForEachComponent<LaneMin>, 0, 1},
};
const BuiltinWriterTable Table = {Rows, std::size(Rows)};

TEST(ForEachComponent, LanesCallOneHelperAndScalarsReachEveryLane) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare float @sq1(float, i32)
declare <3 x float> @sq3(<3 x float>, i32)
declare <16 x float> @sq16(<16 x float>, i32)
define void @k(float %a, <3 x float>* %pb, <16 x float>* %pc, i32 %n,
               float* %o1, <3 x float>* %o3, <16 x float>* %o16) {
  %b = load <3 x float>, <3 x float>* %pb
  %c = load <16 x float>, <16 x float>* %pc
  %r1 = call float @sq1(float %a, i32 %n)
  store float %r1, float* %o1
  %r3 = call <3 x float> @sq3(<3 x float> %b, i32 %n)
  store <3 x float> %r3, <3 x float>* %o3
  %r16 = call <16 x float> @sq16(<16 x float> %c, i32 %n)
  store <16 x float> %r16, <16 x float>* %o16
  ret void
}
)");
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table}));
  ASSERT_EQ(vxtest::verify(*M), "");
  // One (float, i32) -> float helper serves all three.
  EXPECT_EQ(helperCount(*M), 1u);
  // The scalar form is held to the same rule as the vectors: it too calls the helper, once,
  // instead of holding the body itself.
  for (auto [Name, Lanes] : {std::pair<const char *, unsigned>{"sq1", 1},
                             {"sq3", 3},
                             {"sq16", 16}}) {
    Function *F = M->getFunction(Name);
    std::vector<CallInst *> Calls = helperCalls(*F);
    ASSERT_EQ(Calls.size(), Lanes) << Name;
    for (unsigned I = 0; I < Lanes; ++I) {
      // The i32 is not a vector, so the very same argument value must reach every lane's call,
      // with no extract in between.
      EXPECT_EQ(Calls[I]->getArgOperand(1), F->getArg(1)) << Name << " " << I;
      if (Lanes == 1) {
        EXPECT_EQ(Calls[I]->getArgOperand(0), F->getArg(0));
        continue;
      }
      auto *E = dyn_cast<ExtractElementInst>(Calls[I]->getArgOperand(0));
      ASSERT_NE(E, nullptr) << Name << " " << I;
      EXPECT_EQ(cast<ConstantInt>(E->getIndexOperand())->getZExtValue(), I);
    }
    EXPECT_EQ(F->getReturnType(), F->getArg(0)->getType());
  }

  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // A <3 x float> occupies 16 bytes in memory, hence four elements for three lanes. The 64-byte
  // alignment is what the IR's <16 x float> accesses assume.
  alignas(64) float In3[4] = {2.0f, -3.0f, 0.5f, 0}, In16[16], O3[4] = {},
                    O16[16] = {};
  float O1 = 0;
  // Lanes 4, 9 and 14 are negative and the others are not, so neighbouring lanes of one vector
  // take different paths through the helper.
  for (int I = 0; I < 16; ++I)
    In16[I] = I % 5 == 4 ? -1.0f * I : 0.25f * I;
  Bench.call<void(float, float *, float *, int, float *, float *, float *)>(
      "k", 3.0f, In3, In16, 10, &O1, O3, O16);
  // The inputs are multiples of a quarter, so squares and sums are exact and can be compared with
  // ==. Lane 5 holds 1.25 and gives 1.5625 + 10 = 11.5625.
  auto Ref = [](float X) { return X < 0 ? -1.0f : X * X + 10.0f; };
  EXPECT_EQ(O1, Ref(3.0f));
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(O3[I], Ref(In3[I])) << I;
  for (int I = 0; I < 16; ++I)
    EXPECT_EQ(O16[I], Ref(In16[I])) << I;
}

TEST(ForEachComponent, OutputPointersGoLaneByLane) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare <4 x float> @st4(<4 x float>, <4 x i32>*)
define void @k(<4 x float>* %x, <4 x i32>* %n) {
  %v = load <4 x float>, <4 x float>* %x
  %r = call <4 x float> @st4(<4 x float> %v, <4 x i32>* %n)
  store <4 x float> %r, <4 x float>* %x
  ret void
}
)");
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table}));
  ASSERT_EQ(vxtest::verify(*M), "");
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  alignas(16) float X[4] = {1.5f, -2.5f, 7.0f, 100.25f};
  alignas(16) int N[4] = {};
  // The call overwrites X with the returned vector, while the truncated values go to N through the
  // pointer operand, one element for each lane.
  Bench.call<void(float *, int *)>("k", X, N);
  EXPECT_EQ(N[0], 1);
  EXPECT_EQ(N[1], -2);
  EXPECT_EQ(N[2], 7);
  EXPECT_EQ(N[3], 100);
  // The returned lanes must be put back together as well as the stored ones; 100.25 + 1 is exact
  // in float.
  EXPECT_EQ(X[3], 101.25f);
}

// One marked instruction is enough to tell the bodies apart, since the precise helper is expected
// to have none.
bool carriesRelaxed(Function &F) {
  for (Instruction &I : instructions(F))
    if (I.getMetadata(kvt::RelaxedPrecisionMDName))
      return true;
  return false;
}

// A relaxed body written first must not serve a precise call later, nor
// the reverse: each precision gets a helper of its own.
TEST(ForEachComponent, HelpersAreKeyedByPrecision) {
  // The writer may reuse a helper it has already made, so a mix-up could depend on which precision
  // came first; both orders are tried.
  for (bool RelaxedFirst : {true, false}) {
    LLVMContext Ctx;
    std::string First = RelaxedFirst ? "relaxed" : "precise";
    std::string Second = RelaxedFirst ? "precise" : "relaxed";
    auto M = vxtest::parseIR(Ctx, "declare float @" + First +
                                      "(float, i32)\n"
                                      "declare float @" +
                                      Second +
                                      "(float, i32)\n"
                                      "define float @k(float %a, i32 %n) {\n"
                                      "  %x = call float @" +
                                      First +
                                      "(float %a, i32 %n)\n"
                                      "  %y = call float @" +
                                      Second +
                                      "(float %x, i32 %n)\n"
                                      "  ret float %y\n}\n");
    ASSERT_TRUE(irwtest::runWriter(*M, {&Table}));
    ASSERT_EQ(vxtest::verify(*M), "");
    // Both built-ins have the signature (float, i32) -> float and the same scalar writer, so
    // precision is the one thing left to separate their helpers.
    EXPECT_EQ(helperCount(*M), 2u);
    for (const char *Name : {"relaxed", "precise"}) {
      std::vector<CallInst *> Calls = helperCalls(*M->getFunction(Name));
      ASSERT_EQ(Calls.size(), 1u);
      EXPECT_EQ(carriesRelaxed(*Calls[0]->getCalledFunction()),
                StringRef(Name) == "relaxed")
          << Name << (RelaxedFirst ? ", relaxed first" : ", precise first");
    }
  }
}

// A declining writer leaves the built-in as it was, and a body that asked
// for it as a helper goes with it: the generator lowers or reports the
// declaration as if no row named it.
TEST(DeclinedWriters, LeaveTheDeclarationAndNoHelper) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare <4 x float> @lanedecl4(<4 x float>)
declare float @wholedecl(float)
declare float @sq(float, i32)
define float @k(<4 x float> %v, float %a) {
  %r = call <4 x float> @lanedecl4(<4 x float> %v)
  %e = extractelement <4 x float> %r, i32 0
  %w = call float @wholedecl(float %e)
  %s = call float @sq(float %w, i32 1)
  ret float %s
}
)");
  // Declining is not a failure: the run still reports success, and the module must verify with
  // calls to the two unwritten declarations in place.
  EXPECT_TRUE(irwtest::runWriter(*M, {&Table}));
  ASSERT_EQ(vxtest::verify(*M), "");
  for (const char *Name : {"lanedecl4", "wholedecl"}) {
    Function *F = M->getFunction(Name);
    EXPECT_TRUE(F->isDeclaration()) << Name;
    // Looking at linkage and attributes as well as the missing body catches a declaration that was
    // changed before its writer declined.
    EXPECT_EQ(F->getLinkage(), GlobalValue::ExternalLinkage) << Name;
    EXPECT_FALSE(F->hasFnAttribute("vx-invalid")) << Name;
  }
  // The declined helper is gone; the written one is number 0.
  EXPECT_EQ(helperCount(*M), 1u);
  EXPECT_NE(M->getFunction("__KVT_GeneratedBuiltinFunction0"), nullptr);
  // "sq" is written in the same run as the two declines, which shows that they do not stop other
  // rows from working.
  EXPECT_FALSE(M->getFunction("sq")->isDeclaration());
  // The decline request must have been consumed by the run; one left pending could be taken for
  // the next writer's.
  EXPECT_FALSE(TakeBuiltinDecline());
}

// "fmax" is a class row of the library: when a class writer declines it,
// the name still never reaches the "fma" row of a name table.
TEST(DeclinedWriters, ClassRowNamesNeverReachTheNameTables) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare float @_Z4fmaxff(float, float)
declare float @_Z3fmafff(float, float, float)
define float @k(float %a, float %b) {
  %m = call float @_Z4fmaxff(float %a, float %b)
  %f = call float @_Z3fmafff(float %m, float %a, float %b)
  ret float %f
}
!opencl.ocl.version = !{!0}
!0 = !{i32 1, i32 2}
)");
  // The row, its table and the list are locals that the pass reads through the override, so they
  // have to stay alive until it has run.
  BuiltinClassWriterEntry Row{
      "fmax", [](BuiltinClassWriterArgs *) { DeclineBuiltinBody(); }};
  BuiltinClassWriterTable Classes{&Row, 1};
  const BuiltinClassWriterTable *ClassList[] = {&Classes};
  SetClassWriterTableOverride(ClassList);
  {
    legacy::PassManager PM;
    PM.add(createBuiltinClassWritersPass());
    PM.run(*M);
  }
  // The empty list ends the override before those locals go out of scope and keeps it from
  // reaching later tests.
  SetClassWriterTableOverride({});
  // Declined, it is not offered again: one sweep found nothing to write.
  EXPECT_EQ(GetLastClassWriterSweeps(), 1u);
  // The name tables run after the class writers, so at this point fmax is still an unwritten
  // declaration that the shorter "fma" stem could match.
  EXPECT_TRUE(irwtest::runWriter(*M, {&Table}));
  ASSERT_EQ(vxtest::verify(*M), "");
  Function *Fmax = M->getFunction("_Z4fmaxff");
  EXPECT_TRUE(Fmax->isDeclaration());
  EXPECT_FALSE(Fmax->hasFnAttribute("vx-invalid"));
  // The "fma" row does write the function it is meant for, so the missing fmax body is not due to
  // a row that never matches.
  EXPECT_FALSE(M->getFunction("_Z3fmafff")->isDeclaration());
}

} // namespace

namespace {
// A GLSL name of unsigned lanes ("min_uv2:m") marks the lanes unsigned, and
// the helper it calls sees them so: the unsigned minimum, and a helper of
// its own beside the signed one.
TEST(ForEachComponent, GLSLUnsignedLanesReachTheHelperUnsigned) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare <2 x i32> @"min_uv2:m"(<2 x i32>, <2 x i32>)
declare <2 x i32> @"min_iv2:m"(<2 x i32>, <2 x i32>)
define void @k(<2 x i32>* %a, <2 x i32>* %b, <2 x i32>* %u, <2 x i32>* %s) {
  %x = load <2 x i32>, <2 x i32>* %a
  %y = load <2 x i32>, <2 x i32>* %b
  %r = call <2 x i32> @"min_uv2:m"(<2 x i32> %x, <2 x i32> %y)
  store <2 x i32> %r, <2 x i32>* %u
  %q = call <2 x i32> @"min_iv2:m"(<2 x i32> %x, <2 x i32> %y)
  store <2 x i32> %q, <2 x i32>* %s
  ret void
}
)");
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table}));
  ASSERT_EQ(vxtest::verify(*M), "");
  // Both declarations have identical IR types, because i32 carries no sign. The difference can
  // come from the names alone, and sharing one helper would make one of the results wrong.
  EXPECT_EQ(helperCount(*M), 2u);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // Each lane has a value with the top bit set, so the two orders disagree. In lane 0, 0x80000000
  // is larger than 1 unsigned but the smallest int signed; in lane 1, 0xFFFFFFFF is the largest
  // unsigned value but -1 signed.
  alignas(8) uint32_t A[2] = {0x80000000u, 3}, B[2] = {1, 0xFFFFFFFFu},
                      U[2] = {}, S[2] = {};
  Bench.call<void(uint32_t *, uint32_t *, uint32_t *, uint32_t *)>("k", A, B, U,
                                                                   S);
  EXPECT_EQ(U[0], 1u);
  EXPECT_EQ(U[1], 3u);
  EXPECT_EQ(S[0], 0x80000000u);
  EXPECT_EQ(S[1], 0xFFFFFFFFu);
}
} // namespace
