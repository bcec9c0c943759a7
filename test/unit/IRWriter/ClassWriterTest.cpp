//===- ClassWriterTest.cpp - Class writers written, swept and run ---------===//

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"
#include "utility/Names.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"

#include "gtest/gtest.h"

#include <functional>
#include <map>
#include <string>

using namespace llvm;

namespace {

using Body = std::function<void(BuiltinClassWriter &)>;

// Adapts a std::function to the virtual Build(), so a test can write a body as a lambda next to
// its checks instead of deriving a class for it.
class LambdaWriter : public BuiltinClassWriter {
public:
  // Without Call the writer fills the whole function. With a call instruction it writes in front
  // of that call inside an existing body, as the inline test does.
  LambdaWriter(const BuiltinClassWriterArgs &Args, Body B,
               CallInst *Call = nullptr)
      : BuiltinClassWriter(Args, Call), B(std::move(B)) {}
  void Build() override { B(*this); }

private:
  // Held by value, so the writer doesn't depend on the map entry it was copied from.
  Body B;
};

// The bodies of the test rows, by bare name.
std::map<std::string, Body> &bodies() {
  // A table row holds a plain function pointer, which can't carry captures, so lambdaEntry finds
  // its body through this shared map. runClassWriters replaces the contents on each run.
  static std::map<std::string, Body> Bodies;
  return Bodies;
}

// Recovers the row's body from the function being written: _Z5mysumij demangles to mysum, which
// has to be a key of bodies(). Build() emits the body and Finish() then tidies the blocks, so the
// order of the two calls matters.
void lambdaEntry(BuiltinClassWriterArgs *Args) {
  LambdaWriter W(*Args,
                 bodies()[Utility::DemangleFunctionName(
                              Args->function->getName())
                              .str()]);
  W.Build();
  W.Finish();
}

// Describes the scalar case alone. For a vector overload the base class emits one call to the
// scalar form per lane, and a later sweep writes that scalar form with this body.
class MaxWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override {
    WriterRegister A = GetArg(0, "a"), B = GetArg(1, "b");
    // The comparison is strict, so equal operands yield b: max(-0.0, 0.0) returns the second
    // argument.
    Return(Select(A.CmpGT(B), A, B));
  }
};

// fract-like: a result and a value written through a pointer.
class SplitWriter : public ScalarisingClassWriter {
public:
  using ScalarisingClassWriter::ScalarisingClassWriter;
  void WriteBody() override {
    WriterRegister X = GetArg(0, "x"), P = GetArg(1, "p");
    // The store and the returned value differ on purpose, so a test can tell the two outputs
    // apart: x = 3 stores 6 through p and returns 4.
    WriterElementRef(P, 0u).Store(X.Mul(2.0f));
    Return(X.Add(1.0f));
  }
};

// Table entry for the "split" row. It names its writer class directly and so needs no lookup in
// bodies().
void splitEntry(BuiltinClassWriterArgs *Args) {
  SplitWriter W(*Args);
  W.Build();
  W.Finish();
}

void maxEntry(BuiltinClassWriterArgs *Args) {
  MaxWriter W(*Args);
  W.Build();
  W.Finish();
}

// Runs the class-writer pass with rows for the named bodies (and mymax).
bool runClassWriters(Module &M, std::map<std::string, Body> Rows) {
  // Has to come before the entries are built, because they keep c_str() pointers into this map's
  // keys. The pointers hold while the map is left alone, and that covers the whole pass run.
  bodies() = std::move(Rows);
  std::vector<BuiltinClassWriterEntry> Entries;
  for (auto &R : bodies())
    Entries.push_back({R.first.c_str(), lambdaEntry});
  // These two rows are present in each run, so tests of the scalarising writers can pass an empty
  // map.
  Entries.push_back({"mymax", maxEntry});
  Entries.push_back({"split", splitEntry});
  // Keeps a raw pointer into Entries, so no row may be added to the vector from here on.
  BuiltinClassWriterTable Table{Entries.data(), Entries.size()};
  const BuiltinClassWriterTable *Tables[] = {&Table};
  // The override is global state that refers to locals of this function. It is cleared again
  // below, before Table and Tables go out of scope.
  SetClassWriterTableOverride(Tables);
  bool Changed;
  {
    // The inner scope destroys the pass manager, and the pass it owns, while the override is still
    // in place.
    legacy::PassManager PM;
    PM.add(createBuiltinClassWritersPass());
    Changed = PM.run(M);
  }
  SetClassWriterTableOverride({});
  return Changed;
}

// Takes the type from the context of the function being written, since LLVM types from different
// contexts don't mix.
Type *i32(BuiltinClassWriter &W) {
  return Type::getInt32Ty(W.GetFunction()->getContext());
}

// Counts direct calls by callee name. For an indirect call getCalledFunction() is null, so the &&
// adds 0 before the name is read.
unsigned countCallsTo(const Function &F, StringRef Callee) {
  unsigned N = 0;
  for (const BasicBlock &BB : F)
    for (const Instruction &I : BB)
      if (auto *CB = dyn_cast<CallBase>(&I))
        N += CB->getCalledFunction() &&
             CB->getCalledFunction()->getName() == Callee;
  return N;
}

// Stack variables, a loop, a switch with a fall-through and a call of
// another class-written built-in, against the same computation on the host.
TEST(ClassWriters, WholeBodyMatchesTheHost) {
  LLVMContext Ctx;
  // The mangled name carries the signedness that the IR type i32 lacks: i makes n signed and j
  // makes sel unsigned, which the body checks first.
  auto M = vxtest::parseIR(Ctx, R"(
declare spir_func i32 @_Z5mysumij(i32, i32)
define i32 @run(i32 %n, i32 %s) {
  %r = call spir_func i32 @_Z5mysumij(i32 %n, i32 %s)
  ret i32 %r
}
)");
  ASSERT_TRUE(M);
  Body Mysum = [](BuiltinClassWriter &W) {
    WriterRegister N = W.GetArg(0, "n"), Sel = W.GetArg(1, "sel");
    EXPECT_TRUE(N.IsSigned());
    EXPECT_FALSE(Sel.IsSigned());
    WriterStackVar Acc(&W, "acc", i32(W), true);
    Acc.Store(0u);
    WriterStackVar I(&W, "i", i32(W), true);
    I.Store(0u);
    // Runs the body while i < n, stepping i by one. For n = -3 the body isn't entered and acc
    // stays 0.
    W.ForUnitStep(I, N, "For");
    Acc.Store(Acc.Add(I.Mul(I)));
    W.EndLoop();
    W.Switch(Sel);
    W.SwitchCase(0);
    Acc.Store(Acc.Add(1));
    W.Break();
    W.SwitchCase(1);
    Acc.Store(Acc.Mul(2));
    W.Break();
    W.SwitchCase(2);
    {
      // The operand captures acc before the call. CallBuiltin leaves a declaration of _Z6triplei
      // in the module, which the next sweep finds and writes; the braces give the result type and
      // its signedness.
      WriterOperand Op(Acc);
      Acc.Store(W.CallBuiltin("triple", &Op, 1, {i32(W), true}));
    }
    W.Break();
    W.SwitchCase(3);
    Acc.Store(Acc.Sub(5)); // falls through into the default
    // Opening the default without a Break() before it is what links case 3 to it, so selector 3
    // gives -(acc - 5).
    W.Default();
    Acc.Store(Acc.Neg());
    W.EndSwitch();
    W.Return(Acc);
  };
  Body Triple = [](BuiltinClassWriter &W) {
    W.Return(W.GetArg(0, "x").Mul(3));
  };
  EXPECT_TRUE(runClassWriters(*M, {{"mysum", Mysum}, {"triple", Triple}}));
  ASSERT_EQ(vxtest::verify(*M), "");
  EXPECT_EQ(GetLastClassWriterSweeps(), 3u); // mysum, triple, nothing
  Function *Sum = M->getFunction("_Z5mysumij");
  EXPECT_FALSE(Sum->isDeclaration());
  EXPECT_EQ(Sum->getLinkage(), GlobalValue::PrivateLinkage);
  EXPECT_FALSE(M->getFunction("_Z6triplei")->isDeclaration());

  // The same computation in plain C++. For N = 5 the squares 0 + 1 + 4 + 9 + 16 give 30, so
  // selectors 0, 1, 2, 3 and 7 give 31, 60, 90, -25 and -30.
  auto Host = [](int N, unsigned Sel) {
    int Acc = 0;
    for (int I = 0; I < N; ++I)
      Acc += I * I;
    switch (Sel) {
    case 0:
      return Acc + 1;
    case 1:
      return Acc * 2;
    case 2:
      return Acc * 3;
    case 3:
      return -(Acc - 5);
    default:
      return -Acc;
    }
  };
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // Covers loops that run zero times (0 and -3) and selectors without a case, among them one with
  // the top bit set.
  for (int N : {0, 1, 5, 12, -3})
    for (unsigned Sel : {0u, 1u, 2u, 3u, 7u, 0x80000000u})
      EXPECT_EQ((Bench.call<int(int, unsigned)>("run", N, Sel)), Host(N, Sel))
          << N << " " << Sel;
}

// Only c0 is declared at the start. Writing c0 introduces c1, and so on to c3, so each sweep finds
// one new declaration: four sweeps write the links and a fifth finds nothing left.
TEST(ClassWriters, ChainedRowsNeedOneSweepPerLinkAndOne) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i32 @_Z2c0i(i32)
define i32 @run(i32 %x) {
  %r = call i32 @_Z2c0i(i32 %x)
  ret i32 %r
}
)");
  std::map<std::string, Body> Rows;
  // Link is captured by value because the bodies run inside the pass, long after this loop
  // variable is gone.
  for (int Link = 0; Link < 4; ++Link)
    Rows["c" + std::to_string(Link)] = [Link](BuiltinClassWriter &W) {
      WriterRegister X = W.GetArg(0, "x").Add(Link + 1);
      // The last link returns without a call, which ends the chain.
      if (Link == 3) {
        W.Return(X);
        return;
      }
      WriterOperand Op(X);
      W.Return(W.CallBuiltin("c" + std::to_string(Link + 1), &Op, 1,
                             {i32(W), true}));
    };
  EXPECT_TRUE(runClassWriters(*M, Rows));
  ASSERT_EQ(vxtest::verify(*M), "");
  EXPECT_EQ(GetLastClassWriterSweeps(), 5u);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The links add 1, 2, 3 and 4 to the argument: 100 + 10 = 110.
  EXPECT_EQ(Bench.call<int(int)>("run", 100), 110);
}

// A vector a with a scalar b: each lane's call gets its own element of a and the same b. The
// scalar form _Z5mymaxff isn't declared in the input; the element-wise body brings it in.
TEST(ClassWriters, ElementWiseWriterCallsTheScalarFormPerLane) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare spir_func <4 x float> @_Z5mymaxDv4_ff(<4 x float>, float)
define void @run(<4 x float>* %a, float %b, <4 x float>* %out) {
  %v = load <4 x float>, <4 x float>* %a
  %r = call spir_func <4 x float> @_Z5mymaxDv4_ff(<4 x float> %v, float %b)
  store <4 x float> %r, <4 x float>* %out
  ret void
}
)");
  EXPECT_TRUE(runClassWriters(*M, {}));
  ASSERT_EQ(vxtest::verify(*M), "");
  Function *Vec = M->getFunction("_Z5mymaxDv4_ff");
  Function *Scalar = M->getFunction("_Z5mymaxff");
  ASSERT_TRUE(Scalar);
  EXPECT_FALSE(Scalar->isDeclaration()); // written by the next sweep
  EXPECT_EQ(countCallsTo(*Vec, "_Z5mymaxff"), 4u);
  // The scalar form has to take over the vector form's calling convention, since in LLVM a call
  // whose convention differs from its callee's is undefined behaviour.
  EXPECT_EQ(Scalar->getCallingConv(), CallingConv::SPIR_FUNC);
  // The first sweep writes the vector form, the second the scalar form it called, and the third
  // finds nothing to write.
  EXPECT_EQ(GetLastClassWriterSweeps(), 3u);

  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The IR loads and stores of <4 x float> state no alignment and so assume the type's natural
  // one, hence the 16 bytes for the host arrays.
  alignas(16) float A[4] = {-1.0f, 2.5f, 7.0f, -0.0f};
  for (float B : {0.0f, 3.0f, -5.0f}) {
    alignas(16) float Out[4];
    Bench.call<void(float *, float, float *)>("run", A, B, Out);
    // With B = 3 the lanes come out as 3, 3, 7, 3. The -0.0 lane meets 0.0 in the first round,
    // where EXPECT_EQ treats the two zeros as equal.
    for (int I = 0; I < 4; ++I)
      EXPECT_EQ(Out[I], A[I] > B ? A[I] : B) << I << " " << B;
  }
}

// A literal reading hands every lane the vector's address: all lanes
// write element 0.
TEST(ClassWriters, ElementWisePointerArgumentsReachEachLanesElement) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare <4 x float> @_Z5splitDv4_fPU3AS1S_(<4 x float>, <4 x float> addrspace(1)*)
define void @run(<4 x float>* %a, <4 x float> addrspace(1)* %p, <4 x float>* %out) {
  %v = load <4 x float>, <4 x float>* %a
  %r = call <4 x float> @_Z5splitDv4_fPU3AS1S_(<4 x float> %v, <4 x float> addrspace(1)* %p)
  store <4 x float> %r, <4 x float>* %out
  ret void
}
)");
  EXPECT_TRUE(runClassWriters(*M, {}));
  ASSERT_EQ(vxtest::verify(*M), "");
  // The scalar name spells the pointee out as f. In the vector name S_ stands for the earlier
  // Dv4_f, so cutting the vector prefix off the text wouldn't give a valid scalar name.
  ASSERT_TRUE(M->getFunction("_Z5splitfPU3AS1f"));
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  alignas(16) float A[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  // P starts at zero, so a lane whose store went to another element stays visibly unwritten.
  alignas(16) float P[4] = {0, 0, 0, 0}, Out[4];
  Bench.call<void(float *, float *, float *)>("run", A, P, Out);
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(Out[I], A[I] + 1.0f) << I;
    // Lane 2 holds 3.0, so its result is 4.0 and the value written to P[2] is 6.0.
    EXPECT_EQ(P[I], A[I] * 2.0f) << I;
  }
}

// Writes code in front of an existing call instead of filling a declaration. The body has no
// Return(), so after EndIf() control has to run on into the rest of f, beginning with the call.
TEST(ClassWriters, InlineWriterFallsThroughIntoTheContinuation) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
define i32 @marker(i32 %x) {
  ret i32 %x
}
define i32 @f(i32 %x, i32* %p) {
  %y = add i32 %x, 1
  %c = call i32 @marker(i32 %y)
  %z = add i32 %c, 1
  ret i32 %z
}
)");
  Function *F = M->getFunction("f");
  // The add is the first instruction of the entry block, so the next one is the call to marker.
  auto *Call = cast<CallInst>(&*std::next(F->getEntryBlock().begin()));
  BuiltinClassWriterArgs Args;
  // The function is f itself, so GetArg reads f's own parameters and not the operands of the call:
  // x is the incoming value, not x + 1.
  Args.function = F;
  {
    LambdaWriter W(
        Args,
        [](BuiltinClassWriter &W) {
          WriterRegister X = W.GetArg(0, "x"), P = W.GetArg(1, "p");
          W.If(X.CmpGT(10));
          WriterElementRef(P, 0u).Store(X.Mul(3));
          W.Else();
          WriterElementRef(P, 0u).Store(X.Neg());
          W.EndIf();
        },
        Call);
    W.Build();
    W.Finish();
  }
  ASSERT_EQ(vxtest::verify(*M), "");
  // The original entry block keeps what preceded the call and now ends in a plain branch to the
  // written code, which is laid out right behind it.
  BasicBlock &Head = F->getEntryBlock();
  auto *Br = dyn_cast<BranchInst>(Head.getTerminator());
  ASSERT_TRUE(Br && Br->isUnconditional());
  EXPECT_EQ(Br->getSuccessor(0)->getName(), "inlineBuiltinEntry");
  EXPECT_EQ(Head.getNextNode(), Br->getSuccessor(0));
  EXPECT_EQ(&Call->getParent()->front(), Call); // the continuation's head
  EXPECT_EQ(Call->getParent(), &F->back());

  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  for (int X : {3, 20}) {
    int V = 0;
    // The call to marker is still there and returns its argument, so f gives x + 1 + 1. For x = 20
    // that is 22 with 60 stored through p; for x = 3 it is 5 with -3 stored.
    EXPECT_EQ((Bench.call<int(int, int *)>("f", X, &V)), X + 2);
    EXPECT_EQ(V, X > 10 ? X * 3 : -X);
  }
}

// A literal reading of the element store writes lane 0 for any run-time
// index.
TEST(ClassWriters, RunTimeIndexStoreWritesItsLane) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare <4 x i32> @_Z4lanei(i32)
define void @run(i32 %i, <4 x i32>* %out) {
  %r = call <4 x i32> @_Z4lanei(i32 %i)
  store <4 x i32> %r, <4 x i32>* %out
  ret void
}
)");
  Body Lane = [](BuiltinClassWriter &W) {
    WriterStackVar V(&W, "v", FixedVectorType::get(i32(W), 4), true);
    // The literal 0 takes the variable's type here, so all four lanes are cleared.
    V.Store(0u);
    WriterElementRef(V, W.GetArg(0, "i")).Store(7u);
    // Reads and rewrites lane 3 after the store at the run-time index, so that store must neither
    // be lost nor disturb its neighbours.
    WriterElementRef(V, 3u).Store(WriterElementRef(V, 3u).Add(100));
    W.Return(V);
  };
  runClassWriters(*M, {{"lane", Lane}});
  ASSERT_EQ(vxtest::verify(*M), "");
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  for (int I = 0; I < 4; ++I) {
    alignas(16) int Out[4];
    Bench.call<void(int, int *)>("run", I, Out);
    // For i = 1 the lanes are 0, 7, 0, 100. For i = 3 both writes meet in the last lane, which
    // gives 107.
    for (int L = 0; L < 4; ++L)
      EXPECT_EQ(Out[L], (L == I ? 7 : 0) + (L == 3 ? 100 : 0)) << I << L;
  }
}

// A literal Finish removes an entry block holding only the branch into a
// loop, and the loop header becomes an entry block with predecessors.
TEST(ClassWriters, WriterOpeningWithALoopKeepsItsEntryBlock) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare void @_Z4spinPU3AS1i(i32 addrspace(1)*)
define void @run(i32 addrspace(1)* %p) {
  call void @_Z4spinPU3AS1i(i32 addrspace(1)* %p)
  ret void
}
)");
  Body Spin = [](BuiltinClassWriter &W) {
    WriterRegister P = W.GetArg(0, "p");
    // The condition is passed as a callable so that While can emit its load inside the loop. A
    // value computed beforehand would be read once and not see the stores of the body.
    W.While([&] { return WriterRegister(WriterElementRef(P, 0u).CmpLT(10)); },
            "While");
    WriterElementRef(P, 0u).Store(WriterElementRef(P, 0u).Add(3));
    W.EndLoop();
    W.Return();
  };
  runClassWriters(*M, {{"spin", Spin}});
  ASSERT_EQ(vxtest::verify(*M), "");
  Function *F = M->getFunction("_Z4spinPU3AS1i");
  EXPECT_EQ(F->getEntryBlock().getName(), "entry");
  // LLVM requires an entry block without predecessors, so the loop's back edge has to lead to a
  // separate header block.
  EXPECT_TRUE(pred_empty(&F->getEntryBlock()));
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // Starting at 1 the value goes 4, 7, 10 and stops; from -4 it ends at 11. The starts 10 and 11
  // fail the first test and leave memory as it was.
  for (int Start : {1, 10, 11, -4}) {
    int V = Start;
    Bench.call<void(int *)>("run", &V);
    int Want = Start;
    while (Want < 10)
      Want += 3;
    EXPECT_EQ(V, Want) << Start;
  }
}

TEST(ClassWriters, PrintfPassesItsFormatByAddress) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare void @_Z4showi(i32)
define void @run(i32 %x) {
  call void @_Z4showi(i32 %x)
  ret void
}
)");
  Body Show = [](BuiltinClassWriter &W) {
    // One operand more than the format consumes: the register belongs to %d and the literal 3 has
    // no conversion of its own.
    WriterOperand Ops[] = {W.GetArg(0, "x"), 3u};
    W.Printf("x=%d\n", Ops, 2);
    W.Return();
  };
  runClassWriters(*M, {{"show", Show}});
  ASSERT_EQ(vxtest::verify(*M), "");
  CallBase *Printf = nullptr;
  // The body makes a single call, so the last one seen in the entry block is the printf.
  for (Instruction &I : M->getFunction("_Z4showi")->getEntryBlock())
    if (auto *CB = dyn_cast<CallBase>(&I))
      Printf = CB;
  ASSERT_TRUE(Printf);
  EXPECT_EQ(Printf->getCalledFunction()->getName(),
            "_Z6printfPU10CLconstantcz");
  // The format may reach the call through a pointer cast, which is removed to get at the global
  // behind it.
  Value *Format = Printf->getArgOperand(0)->stripPointerCasts();
  auto *G = dyn_cast<GlobalVariable>(Format);
  ASSERT_TRUE(G);
  // Address space 2 matches the CLconstant qualifier in the mangled name of printf.
  EXPECT_EQ(G->getAddressSpace(), 2u);
  EXPECT_TRUE(G->isConstant());
  // A literal past the format is its 32-bit pattern.
  EXPECT_EQ(cast<ConstantInt>(Printf->getArgOperand(2))->getZExtValue(), 3u);
  // Five characters and the terminating zero make 6 bytes. The explicit length keeps the zero in
  // the comparison, which a StringRef built from a C string would drop.
  EXPECT_EQ(cast<ConstantDataArray>(G->getInitializer())->getAsString(),
            StringRef("x=%d\n\0", 6));
}

// Mad and Abs declare through the platform layer with the intrinsics' own
// overload slots: llvm.fma.f32, not llvm.fma.f32.f32.f32.
TEST(ClassWriters, IntrinsicsTakeOnlyTheirOverloadSlots) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare float @_Z3madfff(float, float, float)
declare i32 @_Z4iabsi(i32)
declare float @_Z4fabsf(float)
define float @run(float %a, float %b, float %c, i32 %i, i32* %out) {
  %m = call float @_Z3madfff(float %a, float %b, float %c)
  %x = call i32 @_Z4iabsi(i32 %i)
  store i32 %x, i32* %out
  %f = call float @_Z4fabsf(float %m)
  ret float %f
}
)");
  Body Mad = [](BuiltinClassWriter &W) {
    W.Return(W.Mad(W.GetArg(0, "a"), W.GetArg(1, "b"), W.GetArg(2, "c")));
  };
  // One body serves both the integer and the float row; W.Abs picks the intrinsic from the
  // operand's type, zrc_abs for i32 and llvm.fabs for float.
  Body Abs = [](BuiltinClassWriter &W) { W.Return(W.Abs(W.GetArg(0, "x"))); };
  runClassWriters(*M, {{"mad", Mad}, {"iabs", Abs}, {"fabs", Abs}});
  ASSERT_EQ(vxtest::verify(*M), "");
  EXPECT_TRUE(M->getFunction("llvm.fma.f32"));
  EXPECT_TRUE(M->getFunction("llvm.fabs.f32"));
  // Searched by intrinsic id and not by name, so that the name itself can be checked afterwards:
  // it must be the one formed with a single i32 overload type.
  Function *ZAbs = nullptr;
  for (Function &F : *M)
    if (kvt::getVxIntrinsic(&F) == kvt::zrc_abs)
      ZAbs = &F;
  ASSERT_TRUE(ZAbs);
  EXPECT_EQ(ZAbs->getName(), kvt::getVxIntrinsicName(
                                 kvt::zrc_abs, {Type::getInt32Ty(Ctx)}));
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  int Out = 0;
  // 2 * -3 + 1 is -5, and the float abs turns it into 5. The integer abs of -9 arrives through the
  // out pointer.
  EXPECT_EQ((Bench.call<float(float, float, float, int, int *)>(
                "run", 2.0f, -3.0f, 1.0f, -9, &Out)),
            5.0f);
  EXPECT_EQ(Out, 9);
}

TEST(ClassWriters, DeclarationOfferedAgainFailsInsteadOfSweeping) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i32 @_Z4lazyi(i32)
define i32 @run(i32 %x) {
  %r = call i32 @_Z4lazyi(i32 %x)
  ret i32 %r
}
)");
  // This test installs its own table and doesn't go through runClassWriters, whose lambda rows
  // call Build() and Finish() on a writer and so don't leave the function untouched.
  bodies().clear();
  // An entry that writes nothing leaves the declaration as it was.
  BuiltinClassWriterEntry Row{"lazy", [](BuiltinClassWriterArgs *) {}};
  BuiltinClassWriterTable Table{&Row, 1};
  const BuiltinClassWriterTable *Tables[] = {&Table};
  SetClassWriterTableOverride(Tables);
  {
    legacy::PassManager PM;
    PM.add(createBuiltinClassWritersPass());
    PM.run(*M);
  }
  SetClassWriterTableOverride({});
  // The first sweep runs the entry, and the second meets the same declaration again. The pass has
  // to stop there and mark the function, or it would offer it forever.
  EXPECT_EQ(GetLastClassWriterSweeps(), 2u);
  EXPECT_TRUE(M->getFunction("_Z4lazyi")->hasFnAttribute("vx-invalid"));
}

TEST(ClassWriters, ExactBareNamesOnlyAndUsedDeclarationsOnly) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare float @_Z4fminff(float, float)
declare float @_Z11fmin_customff(float, float)
declare float @_Z4fminDv2_f(<2 x float>)
define float @run(float %a, float %b) {
  %x = call float @_Z4fminff(float %a, float %b)
  %y = call float @_Z11fmin_customff(float %x, float %b)
  ret float %y
}
)");
  // fmin_custom begins with the row's name but demangles to a different one, so a prefix match
  // would wrongly write it.
  Body Fmin = [](BuiltinClassWriter &W) { W.Return(W.GetArg(0, "a")); };
  EXPECT_TRUE(runClassWriters(*M, {{"fmin", Fmin}}));
  EXPECT_FALSE(M->getFunction("_Z4fminff")->isDeclaration());
  EXPECT_TRUE(M->getFunction("_Z11fmin_customff")->isDeclaration());
  EXPECT_TRUE(M->getFunction("_Z4fminDv2_f")->isDeclaration()); // unused
  EXPECT_EQ(vxtest::verify(*M), "");
}

// A writer on a fresh function, for the value tests.
struct Scratch {
  // The order of the members matters: they are destroyed in reverse, so the writer goes before the
  // module that owns its function, and the module before its context.
  LLVMContext Ctx;
  Module M{"m", Ctx};
  Function *F;
  std::unique_ptr<LambdaWriter> W;
  // Args is a copy, so a test can preset option bytes while the function field is filled in here.
  // The writer's body is empty because the tests call its operations directly.
  explicit Scratch(BuiltinClassWriterArgs Args = {}) {
    F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                         GlobalValue::ExternalLinkage, "scratch", M);
    Args.function = F;
    W = std::make_unique<LambdaWriter>(Args, [](BuiltinClassWriter &) {});
  }
};

TEST(ClassWriterValues, FastMathWordFromTheOptionBytes) {
  struct Case {
    uint8_t Fast, Finite, Mode;
    unsigned Word;
  };
  // The options combine by OR. Fast gives 31, which already contains the 6 of finite-only; mode 2
  // adds 32, so finite-only with mode 2 is 38 and fast with mode 2 is 63. Mode 1 adds nothing.
  const Case Cases[] = {{0, 0, 0, 0},  {1, 0, 0, 31}, {0, 1, 0, 6},
                        {1, 1, 0, 31}, {0, 0, 2, 32}, {1, 0, 2, 63},
                        {0, 1, 2, 38}, {1, 1, 2, 63}, {0, 0, 1, 0}};
  for (const Case &C : Cases) {
    BuiltinClassWriterArgs Args;
    Args.fastMath = C.Fast;
    Args.finiteMathOnly = C.Finite;
    Args.precisionMode = C.Mode;
    Scratch S(Args);
    EXPECT_EQ(S.W->GetFastMathWord(), C.Word);
  }
}

TEST(ClassWriterValues, LiteralsTakeTheTypeTheyMeet) {
  Scratch S;
  BuiltinClassWriter *W = S.W.get();
  LLVMContext &Ctx = S.Ctx;
  // Converts a 32-bit literal to the type of a neighbouring operand. The undef register serves
  // just to supply a type and a signedness.
  auto Like = [&](unsigned Pattern, Type *T, bool Signed) {
    WriterRegister R(W, Signed, UndefValue::get(T));
    return WriterOperand(Pattern).AsValueLike(R);
  };
  Type *F32 = Type::getFloatTy(Ctx), *F16 = Type::getHalfTy(Ctx);
  Type *F64 = Type::getDoubleTy(Ctx), *I32 = Type::getInt32Ty(Ctx);
  Type *I64 = Type::getInt64Ty(Ctx), *I16 = Type::getInt16Ty(Ctx);
  auto FP = [](const WriterRegister &R) {
    return cast<ConstantFP>(R.GetValue())->getValueAPF();
  };
  auto Int = [](const WriterRegister &R) {
    return cast<ConstantInt>(R.GetValue())->getValue();
  };
  // For a floating-point neighbour the literal is read as a 32-bit float pattern and then
  // converted to the target width, so the infinity pattern remains infinity in half and double.
  EXPECT_TRUE(FP(Like(0x7F800000u, F32, true)).isInfinity());
  EXPECT_TRUE(FP(Like(0x7F800000u, F16, true)).isInfinity());
  EXPECT_TRUE(FP(Like(0x7F800000u, F64, true)).isInfinity());
  // Next to an integer the same bits are simply a number.
  EXPECT_EQ(Int(Like(0x7F800000u, I32, true)).getSExtValue(), 2139095040);
  // Widening follows the neighbour's signedness: all ones become -1 beside a signed i64 and
  // 4294967295 beside an unsigned one. Narrowing to i16 keeps the low bits either way.
  EXPECT_EQ(Int(Like(0xFFFFFFFFu, I64, true)).getSExtValue(), -1);
  EXPECT_EQ(Int(Like(0xFFFFFFFFu, I64, false)).getZExtValue(), 4294967295u);
  EXPECT_EQ(Int(Like(0xFFFFFFFFu, I16, false)).getZExtValue(), 0xFFFFu);
  EXPECT_EQ(Int(Like(0xFFFFFFFFu, I16, true)).getZExtValue(), 0xFFFFu);
  EXPECT_TRUE(FP(Like(0xFFFFFFFFu, F32, true)).isNaN());
  // The converted literal is marked signed even though its neighbour is unsigned; the neighbour's
  // sign decides just the extension.
  EXPECT_TRUE(Like(0xFFFFFFFFu, I64, false).IsSigned());
  // A bare type carries no signedness, and in that case the literal is zero-extended.
  EXPECT_EQ(cast<ConstantInt>(WriterOperand(0xFFFFFFFFu).GetValue(I64))
                ->getZExtValue(),
            4294967295u);
  // 0.1f widened, not the double nearest 0.1.
  WriterRegister D(W, 1, UndefValue::get(F64));
  EXPECT_EQ(FP(WriterOperand(0.1f).AsValueLike(D)).convertToDouble(),
            double(0.1f));

  // Splats and extensions.
  Type *I4 = FixedVectorType::get(I32, 4);
  WriterRegister C(W, 1, ConstantInt::get(I32, 5));
  // Widening a constant scalar to a vector has to fold into a constant splat and emit no
  // instructions.
  EXPECT_TRUE(isa<Constant>(C.AdaptToType(I4).GetValue()));
  // The same byte 0xF0 extends by the register's own flag: 240 when unsigned, -16 when signed.
  WriterRegister Byte(W, 0, ConstantInt::get(Type::getInt8Ty(Ctx), 0xF0));
  EXPECT_EQ(Int(Byte.AdaptToType(I32)).getZExtValue(), 0xF0u);
  WriterRegister SByte(W, 1, ConstantInt::get(Type::getInt8Ty(Ctx), 0xF0));
  EXPECT_EQ(Int(SByte.AdaptToType(I32)).getSExtValue(), -16);
  // Folding of And/Or with neutral operands, and comparisons of constants.
  EXPECT_EQ(C.And(0xFFFFFFFFu).GetValue(), C.GetValue());
  EXPECT_EQ(C.Or(0u).GetValue(), C.GetValue());
  EXPECT_TRUE(isa<ConstantInt>(C.CmpLT(7).GetValue()));
  // NaN differs from itself, so != has to fold to true and == to false.
  WriterRegister NaN(W, 1, ConstantFP::getNaN(F32));
  EXPECT_TRUE(cast<ConstantInt>(NaN.CmpNE(NaN).GetValue())->isOne());
  EXPECT_TRUE(cast<ConstantInt>(NaN.CmpEQ(NaN).GetValue())->isZero());
  // The result is the biased exponent moved down to bit 0. For 1.0 that is the format's bias: 127
  // for float and 15 for half.
  EXPECT_EQ(cast<ConstantInt>(
                W->ExponentBits(WriterRegister(W, 1, ConstantFP::get(F32, 1.0)))
                    .GetValue())
                ->getZExtValue(),
            127u);
  EXPECT_EQ(cast<ConstantInt>(
                W->ExponentBits(WriterRegister(W, 1, ConstantFP::get(F16, 1.0)))
                    .GetValue())
                ->getZExtValue(),
            15u);
  W->Return();
}

} // namespace

namespace {

// Counts the instructions of F with the given LLVM opcode.
unsigned countOf(const Function &F, unsigned Opcode) {
  unsigned N = 0;
  for (const BasicBlock &BB : F)
    for (const Instruction &I : BB)
      N += I.getOpcode() == Opcode;
  return N;
}

TEST(ClassWriterBlocks, ShapesOfBlocksAndVariables) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i32 @_Z5shapei(i32)
define i32 @run(i32 %x) {
  %r = call i32 @_Z5shapei(i32 %x)
  ret i32 %r
}
)");
  Body Shape = [](BuiltinClassWriter &W) {
    LLVMContext &C = W.GetFunction()->getContext();
    WriterRegister X = W.GetArg(0, "x");
    WriterStackVar V(&W, "v", i32(W), true);
    V.Store(X);
    // A stored value is read back without a load, twice.
    EXPECT_EQ(V.GetValue(), X.GetValue());
    EXPECT_EQ(V.GetValue(), V.GetValue());
    // An empty then-part: both edges reach the exit.
    W.If(X.CmpGT(0));
    // With nothing emitted in between, the then-block holds only its branch to the exit.
    W.EndIf();
    // In a new block the variable is loaded once for two reads.
    Value *A = V.GetValue(), *B = V.GetValue();
    EXPECT_EQ(A, B);
    // The value remembered from the store counts within its own block only, so the first read
    // after the if has to go to memory.
    EXPECT_TRUE(isa<LoadInst>(A));
    // Declared here, allocated among the entry block's leading allocas.
    StructType *ST = StructType::get(C, {i32(W), i32(W)});
    WriterStackVar S(&W, "s", ST, true);
    EXPECT_EQ(S.GetAlloca()->getParent(), &W.GetFunction()->getEntryBlock());
    WriterElementRef(S, 1u).Store(X);
    // Field 1 of the struct holds x, so v is now x + x, the value the host loop below starts from.
    V.Store(V.Add(WriterElementRef(S, 1u)));
    // A then-part ending in a return: writing goes on at the exit.
    W.If(X.CmpEQ(7));
    W.Return(WriterConstant(&W, 70));
    W.EndIf();
    // Cases in creation order between the default and the exit.
    W.Switch(X);
    // Case 3 is created before 2 and 1, so the layout check can tell creation order from numeric
    // order.
    W.SwitchCase(3);
    V.Store(V.Add(3));
    W.Break();
    W.SwitchCase(2);
    V.Store(V.Add(2)); // falls through into case 1
    W.SwitchCase(1);
    V.Store(V.Add(1));
    W.Break();
    W.Default();
    W.EndSwitch();
    WriterStackVar K = WriterStackVar::CreateInt32(&W, "k");
    K.Store(5u);
    // Returns the value from before the increment, here the constant 5, while k itself moves on to
    // 6.
    WriterRegister Old = K.PostIncrement();
    EXPECT_TRUE(isa<Constant>(Old.GetValue()));
    EXPECT_TRUE(isa<Constant>(K.GetValue())); // 6, folded, still stored
    V.Store(V.Add(K));
    W.Return(V);
  };
  runClassWriters(*M, {{"shape", Shape}});
  ASSERT_EQ(vxtest::verify(*M), "");
  Function *F = M->getFunction("_Z5shapei");
  // The empty if's conditional branch became an unconditional one; the
  // other if and the switch keep theirs.
  unsigned Conditional = 0;
  for (BasicBlock &BB : *F)
    if (auto *Br = dyn_cast<BranchInst>(BB.getTerminator()))
      Conditional += Br->isConditional();
  // The one left is the test for x == 7.
  EXPECT_EQ(Conditional, 1u);
  std::vector<std::string> Order;
  for (BasicBlock &BB : *F)
    if (BB.getName().startswith("Switch"))
      Order.push_back(BB.getName().str());
  // The default only branched on, so Finish removed it.
  ASSERT_EQ(Order.size(), 4u);
  // Three cases and the exit remain, with the cases in front of the exit.
  for (unsigned I = 0; I < 3; ++I)
    EXPECT_TRUE(StringRef(Order[I]).startswith("SwitchCase")) << Order[I];
  EXPECT_EQ(Order[3], "SwitchExit");
  EXPECT_EQ(countOf(*F, Instruction::Switch), 1u);
  // Every alloca leads the entry block.
  bool SeenOther = false;
  // An alloca that follows another kind of instruction would fail here, wherever in the body its
  // variable was declared.
  for (Instruction &I : F->getEntryBlock()) {
    if (isa<AllocaInst>(I))
      EXPECT_FALSE(SeenOther);
    else
      SeenOther = true;
  }
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  for (int X : {-4, 1, 2, 3, 7, 9}) {
    // Mirrors the body: x doubled, then the switch, then 6 from k. For 2 the fall-through adds 2 +
    // 1, giving 4 + 3 + 6 = 13; for 3 it is 6 + 3 + 6 = 15. 7 leaves early with 70.
    int V = X + X;
    if (X == 7) {
      EXPECT_EQ(Bench.call<int(int)>("run", X), 70);
      continue;
    }
    if (X == 3)
      V += 3;
    if (X == 2)
      V += 3;
    if (X == 1)
      V += 1;
    EXPECT_EQ(Bench.call<int(int)>("run", X), V + 6) << X;
  }
}

} // namespace

namespace {

// A writer whose variable lives as long as the writer.
class AccumulatingWriter : public BuiltinClassWriter {
public:
  // The variables are built with this once the base class is ready, and so before Build() runs.
  // Their type comes from Args because both are initialised ahead of any body code.
  explicit AccumulatingWriter(const BuiltinClassWriterArgs &Args)
      : BuiltinClassWriter(Args),
        Acc(this, "acc", Type::getInt32Ty(Args.function->getContext()), true),
        I(this, "i", Type::getInt32Ty(Args.function->getContext()), true) {}
  void Build() override {
    WriterRegister N = GetArg(0, "n");
    Acc.Store(0u);
    I.Store(0u);
    ForUnitStep(I, N, "For");
    If(I.CmpGT(100)); // empty: Finish folds its branch inside the loop
    EndIf();
    Acc.Store(Acc.Add(I));
    EndLoop();
    Return(Acc);
  }

private:
  // These are destroyed with the writer, which the test does after Finish(). Their lifetime ends
  // therefore can't rely on the block being written at that moment.
  WriterStackVar Acc, I;
};

TEST(ClassWriterBlocks, WriterLongVariablesEndWhereTheBodyEnds) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i32 @_Z3acci(i32)
define i32 @run(i32 %n) {
  %r = call i32 @_Z3acci(i32 %n)
  ret i32 %r
}
)");
  BuiltinClassWriterArgs Args;
  Args.function = M->getFunction("_Z3acci");
  {
    // Drives the writer directly without the pass. The scope ends before the checks, so the
    // destructors of the member variables have already run when the module is verified.
    AccumulatingWriter W(Args);
    W.Build();
    W.Finish();
  }
  ASSERT_EQ(vxtest::verify(*M), "");
  unsigned Ends = 0;
  for (BasicBlock &BB : *Args.function)
    for (Instruction &Inst : BB)
      if (auto *CB = dyn_cast<CallBase>(&Inst))
        if (kvt::getVxIntrinsic(*CB) == kvt::lifetime_end) {
          ++Ends;
          // An end marker inside the loop would finish the variable's lifetime while later
          // iterations still use it, so each has to sit in the block that returns.
          EXPECT_TRUE(isa<ReturnInst>(BB.getTerminator())) << BB.getName().str();
        }
  // Two variables and a single return give one end marker each.
  EXPECT_EQ(Ends, 2u);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The loop adds i from 0 to 9, which is 45.
  EXPECT_EQ(Bench.call<int(int)>("run", 10), 45);
}

} // namespace

namespace {

// What each operation emits on values that do not fold.
TEST(ClassWriterValues, OperationsFollowSignednessAndType) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx), *F32 = Type::getFloatTy(Ctx);
  Type *F4 = FixedVectorType::get(F32, 4);
  // The name is mangled on purpose: j makes the first argument unsigned, and GetArg reads the
  // signedness from there.
  Function *F = Function::Create(
      FunctionType::get(Type::getVoidTy(Ctx), {I32, F32, F4}, false),
      GlobalValue::ExternalLinkage, "_Z3opsjfDv4_f", M);
  BuiltinClassWriterArgs Args;
  Args.function = F;
  LambdaWriter W(Args, [](BuiltinClassWriter &) {});
  WriterRegister U = W.GetArg(0, "u"), X = W.GetArg(1, "x");
  WriterRegister V = W.GetArg(2, "v");
  EXPECT_FALSE(U.IsSigned());
  EXPECT_TRUE(X.IsSigned());
  // The same LLVM value as U but marked signed, so the pairs below differ in nothing but the flag.
  WriterRegister S(&W, 1, U.GetValue());
  // The cast fails on a constant, so this also checks that the operation emitted an instruction.
  // The inputs are function arguments and can't fold.
  auto Op = [](const WriterValue &R) {
    return cast<Instruction>(R.GetValue())->getOpcode();
  };
  auto Pred = [](const WriterValue &R) {
    return cast<CmpInst>(R.GetValue())->getPredicate();
  };
  // Where the two operands disagree, the left one decides: U / S is unsigned and S / U is signed.
  // The remainder and the integer comparisons below follow the same rule.
  EXPECT_EQ(Op(U.Div(S)), Instruction::UDiv);
  EXPECT_EQ(Op(S.Div(U)), Instruction::SDiv);
  EXPECT_EQ(Op(U.Rem(S)), Instruction::URem);
  // LShr shifts in zeros even for a signed value.
  EXPECT_EQ(Op(S.LShr(1u)), Instruction::LShr);
  EXPECT_EQ(Op(X.Rem(X)), Instruction::FRem);
  EXPECT_EQ(Op(X.Neg()), Instruction::FNeg);
  EXPECT_EQ(Op(S.Neg()), Instruction::Sub);
  EXPECT_EQ(Pred(U.CmpLT(S)), CmpInst::ICMP_ULT);
  EXPECT_EQ(Pred(S.CmpGE(U)), CmpInst::ICMP_SGE);
  // As in C, != is true when an operand is NaN and == is false, hence the unordered and the
  // ordered predicate.
  EXPECT_EQ(Pred(X.CmpNE(X)), CmpInst::FCMP_UNE);
  EXPECT_EQ(Pred(X.CmpEQ(X)), CmpInst::FCMP_OEQ);
  EXPECT_EQ(Pred(X.IsNonZero()), CmpInst::FCMP_UNE);
  // A literal meets a float4: the splat 1.0.
  auto *Add = cast<BinaryOperator>(V.Add(0x3F800000u).GetValue());
  EXPECT_EQ(Add->getOpcode(), Instruction::FAdd);
  EXPECT_EQ(Add->getOperand(1),
            ConstantVector::getSplat(ElementCount::getFixed(4),
                                     ConstantFP::get(F32, 1.0)));
  // The scalar x is widened to the vector's four lanes, and the comparison yields one bit per
  // lane.
  WriterCondition C = V.CmpGT(X);
  EXPECT_EQ(C.GetType(), FixedVectorType::get(Type::getInt1Ty(Ctx), 4));
  // Conversions: integer to float by the value's signedness, float to
  // integer by the target's; the results are marked signed.
  WriterRegister UF = U.ConvertToType(F32, true);
  EXPECT_EQ(Op(UF), Instruction::UIToFP);
  WriterRegister FU = X.ConvertToType(I32, false);
  EXPECT_EQ(Op(FU), Instruction::FPToUI);
  EXPECT_TRUE(FU.IsSigned());
  // Abs of an unsigned value is the value, marked signed.
  WriterRegister A = W.Abs(U);
  EXPECT_EQ(A.GetValue(), U.GetValue());
  EXPECT_TRUE(A.IsSigned());
  // The infinity tests in full, or folded under the fast-math word.
  EXPECT_TRUE(isa<Instruction>(W.IsInf(X).GetValue()));
  EXPECT_TRUE(isa<Instruction>(W.IsFinite(X).GetValue()));
  // A literal operand of a fixed intrinsic is an i32.
  WriterRegister R = W.CallIntrinsic(kvt::zrc_bitrev, {5u});
  EXPECT_FALSE(W.Failed());
  EXPECT_EQ(cast<ConstantInt>(cast<CallBase>(R.GetValue())->getArgOperand(0))
                ->getZExtValue(),
            5u);
  // The function needs a terminator before the module can pass the verifier.
  W.Return();
  EXPECT_EQ(vxtest::verify(M), "");

  BuiltinClassWriterArgs Finite = Args;
  Finite.finiteMathOnly = 1;
  // A second function of the same type, so the finite-only writer starts on an empty body and not
  // behind the return of the first.
  Function *G = Function::Create(F->getFunctionType(),
                                 GlobalValue::ExternalLinkage, "g", M);
  Finite.function = G;
  LambdaWriter FW(Finite, [](BuiltinClassWriter &) {});
  // The name "g" carries no mangled parameter types, so the register is built straight from the
  // argument.
  WriterRegister GX(&FW, 1, G->getArg(1));
  // When the options promise finite values the answers are constants, false and true. Force asks
  // for the real test in spite of that.
  EXPECT_TRUE(cast<ConstantInt>(FW.IsInf(GX).GetValue())->isZero());
  EXPECT_TRUE(cast<ConstantInt>(FW.IsFinite(GX).GetValue())->isOne());
  EXPECT_TRUE(isa<Instruction>(FW.IsInf(GX, /*Force=*/true).GetValue()));
  FW.Return();
}

} // namespace

namespace {

// The name lists two parameters, j and h, both unsigned, while the function has three. The third
// has no type code to consult and falls back to signed.
TEST(ClassWriterValues, ArgumentsPastTheMangledOnesAreSigned) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  Function *F = Function::Create(
      FunctionType::get(Type::getVoidTy(Ctx), {I32, I32, I32}, false),
      GlobalValue::ExternalLinkage, "_Z1fjh", M);
  BuiltinClassWriterArgs Args;
  Args.function = F;
  LambdaWriter W(Args, [](BuiltinClassWriter &) {});
  EXPECT_FALSE(W.GetArg(0, "a").IsSigned());
  EXPECT_FALSE(W.GetArg(1, "b").IsSigned());
  EXPECT_TRUE(W.GetArg(2, "c").IsSigned());
  // GetArg also gives the IR argument the name it was asked for.
  EXPECT_EQ(F->getArg(2)->getName(), "c");
  W.Return();
}

} // namespace
