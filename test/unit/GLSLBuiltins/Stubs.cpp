//===- Stubs.cpp ----------------------------------------------------------===//

#include "Stubs.h"

#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace llvm;

namespace glsltest {
namespace {

// The host callbacks receive no context argument, so they find their recorder here. There is one
// slot per thread: a second recorder replaces the first, and destroying either leaves none active.
thread_local Recorder *Active = nullptr;
// A stub carries its index into this list as a constant in its code. Entries are only appended, so
// the indices stay valid when further modules are stubbed.
std::vector<std::string> StubNames;

// The entries differ from lane to lane and between the two tables, so swapped lanes or a mix-up of
// the x and y derivatives changes the result.
const float DsXTable[4] = {0.75f, -1.5f, 2.25f, 0.125f};
const float DsYTable[4] = {-0.5f, 1.25f, 3.0f, -2.0f};

// Answers for a recorder that has no model of its own. An absent operand or lane reads as 0, as
// does a pointer operand, which has no lanes.
double defaultModel(const Call &C, unsigned Lane) {
  auto arg = [&](unsigned K) {
    return K < C.Args.size() && Lane < C.Args[K].size() ? C.Args[K][Lane] : 0.0;
  };
  // rfind with position 0 is a test for a prefix, so the type suffixes of the overloaded
  // intrinsics do not matter.
  if (C.Name.rfind("llvm.zrc.dsx", 0) == 0)
    return modelDsX(float(arg(0)), Lane);
  if (C.Name.rfind("llvm.zrc.dsy", 0) == 0)
    return modelDsY(float(arg(0)), Lane);
  if (C.Name.rfind("llvm.zrc.addsat", 0) == 0)
    return std::min(1.0f, std::max(0.0f, float(arg(0)) + float(arg(1))));
  return 0.0;
}

// Opens the record of a call. A stub must call this first, since the other callbacks work on the
// last entry of Calls.
extern "C" void glsltestBegin(int32_t Id) {
  if (Active)
    Active->Calls.push_back({StubNames[Id], {}});
}
extern "C" void glsltestArg(int32_t K, double V) {
  if (!Active)
    return;
  // Slots only grow, so an operand without lanes before this one stays as an empty vector. Lanes
  // are appended, and must therefore arrive in ascending order.
  auto &A = Active->Calls.back().Args;
  if (A.size() <= unsigned(K))
    A.resize(K + 1);
  A[K].push_back(V);
}
// Reserves an empty slot, so that Args has one entry per parameter even when the last one is a
// pointer.
extern "C" void glsltestPointer(int32_t K) {
  if (Active && Active->Calls.back().Args.size() <= unsigned(K))
    Active->Calls.back().Args.resize(K + 1);
}
// Called after the operands are recorded, so a model sees the whole call whichever lane it is
// asked for.
extern "C" double glsltestResult(int32_t Lane) {
  if (!Active)
    return 0.0;
  const Call &C = Active->Calls.back();
  return Active->Result ? Active->Result(C, Lane) : defaultModel(C, Lane);
}

// The host address becomes an integer constant in the IR, which ties the compiled module to this
// process.
Value *hostFunction(IRBuilder<> &B, void *Fn, FunctionType *T) {
  return ConstantExpr::getIntToPtr(B.getInt64(reinterpret_cast<uint64_t>(Fn)),
                                   T->getPointerTo());
}

// Writes a body that reports the call, then its operands in parameter order, and last asks for
// each lane of the result.
void buildStub(Function &F, const std::string &Name) {
  LLVMContext &C = F.getContext();
  IRBuilder<> B(BasicBlock::Create(C, "entry", &F));
  Type *I32 = B.getInt32Ty(), *F64 = B.getDoubleTy();
  auto *BeginT = FunctionType::get(B.getVoidTy(), {I32}, false);
  auto *ArgT = FunctionType::get(B.getVoidTy(), {I32, F64}, false);
  auto *PtrT = FunctionType::get(B.getVoidTy(), {I32}, false);
  auto *ResT = FunctionType::get(F64, {I32}, false);
  StubNames.push_back(Name);
  B.CreateCall(BeginT, hostFunction(B, (void *)&glsltestBegin, BeginT),
               {B.getInt32(StubNames.size() - 1)});
  for (Argument &A : F.args()) {
    Type *T = A.getType();
    Value *K = B.getInt32(A.getArgNo());
    if (!T->isIntOrIntVectorTy() && !T->isFPOrFPVectorTy()) {
      B.CreateCall(PtrT, hostFunction(B, (void *)&glsltestPointer, PtrT), {K});
      continue;
    }
    auto *VT = dyn_cast<FixedVectorType>(T);
    unsigned N = VT ? VT->getNumElements() : 1;
    for (unsigned L = 0; L < N; ++L) {
      Value *E = VT ? B.CreateExtractElement(&A, L) : &A;
      // Integers are converted as signed: an i1 of true is recorded as -1, and an i32 with its top
      // bit set as a negative number.
      Value *D = E->getType()->isIntegerTy() ? B.CreateSIToFP(E, F64)
                                             : B.CreateFPExt(E, F64);
      B.CreateCall(ArgT, hostFunction(B, (void *)&glsltestArg, ArgT), {K, D});
    }
  }
  Type *RT = F.getReturnType();
  if (RT->isVoidTy()) {
    B.CreateRetVoid();
    return;
  }
  auto *VT = dyn_cast<FixedVectorType>(RT);
  unsigned N = VT ? VT->getNumElements() : 1;
  // The vector starts undefined, and the loop fills each of its lanes before it is returned.
  Value *R = VT ? UndefValue::get(VT) : nullptr;
  for (unsigned L = 0; L < N; ++L) {
    Value *D = B.CreateCall(
        ResT, hostFunction(B, (void *)&glsltestResult, ResT), {B.getInt32(L)});
    Type *E = RT->getScalarType();
    // An integer result is the model's double cut toward zero, so 2.75 gives 2.
    Value *V = E->isIntegerTy() ? B.CreateFPToSI(D, E) : B.CreateFPTrunc(D, E);
    R = VT ? B.CreateInsertElement(R, V, L) : V;
  }
  B.CreateRet(R);
}

} // namespace

Recorder::Recorder() { Active = this; }
Recorder::~Recorder() { Active = nullptr; }

std::vector<Call> Recorder::named(const std::string &Prefix) const {
  std::vector<Call> R;
  for (const Call &C : Calls)
    if (C.Name.rfind(Prefix, 0) == 0)
      R.push_back(C);
  return R;
}

// With V = 2 and lane 1 this gives 1 - 1.5 = -0.5, and modelDsY() gives 0.5 - 1.25 = -0.75.
float modelDsX(float V, unsigned Lane) { return V * 0.5f + DsXTable[Lane % 4]; }
float modelDsY(float V, unsigned Lane) {
  return V * 0.25f - DsYTable[Lane % 4];
}

void stubGeneratedCalls(Module &M) {
  // Collected first, because the loop below adds functions to the module and erases others from
  // it. The integer forms of addsat are left out and keep their own meaning.
  std::vector<Function *> Work;
  for (Function &F : M)
    if (F.isDeclaration() && (F.getName().startswith("__KVT_") ||
                              F.getName().startswith("llvm.zrc.dsx") ||
                              F.getName().startswith("llvm.zrc.dsy") ||
                              (F.getName().startswith("llvm.zrc.addsat") &&
                               F.getReturnType()->isFPOrFPVectorTy())))
      Work.push_back(&F);
  for (Function *F : Work) {
    std::string Name = F->getName().str();
    // A "__KVT_" function can take its body in place. An "llvm." name is reserved for intrinsics,
    // which may not be defined, so its calls are redirected to an internal function instead.
    if (!F->getName().startswith("llvm.")) {
      buildStub(*F, Name);
      continue;
    }
    Function *S = Function::Create(
        F->getFunctionType(), GlobalValue::InternalLinkage, "stub." + Name, M);
    // The stub records the intrinsic's own name, without "stub.", so tests and models can match on
    // "llvm.zrc.".
    buildStub(*S, Name);
    F->replaceAllUsesWith(S);
    F->eraseFromParent();
  }
}

// Returns null when the text does not parse. A verifier complaint is reported as a test failure,
// but the module is still returned.
std::unique_ptr<Module> writeModule(LLVMContext &Ctx, const std::string &Text) {
  std::unique_ptr<Module> M = vxtest::parseIR(Ctx, Text);
  if (!M)
    return nullptr;
  vxtest::writeBuiltins(*M, {});
  EXPECT_EQ(vxtest::verify(*M), "");
  return M;
}

// A constructor cannot use the ASSERT macros, which return from the function. The failure noted
// here does not stop the test, which is why callers go on to check ok().
WrittenBench::WrittenBench(const std::string &Text)
    : WrittenModule(Text, {}, stubGeneratedCalls) {
  EXPECT_EQ(Error, "");
}

// Comparing bits tells -0 from 0 and lets NaNs be compared, which float equality does not.
uint32_t bitsOf(float X) {
  uint32_t B;
  std::memcpy(&B, &X, 4);
  return B;
}

// One lane is a scalar, not a vector of one: 1 gives "float" and "f", while 3 gives "<3 x float>"
// and, from floatCode(), "v3".
std::string floatType(unsigned N) {
  return N == 1 ? "float" : "<" + std::to_string(N) + " x float>";
}
std::string floatCode(unsigned N) {
  return N == 1 ? "f" : "v" + std::to_string(N);
}

} // namespace glsltest
