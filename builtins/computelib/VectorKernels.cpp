//===- VectorKernels.cpp - Vector, reduction and matrix-vector blocks -----===//
//
// One element per work item for the element-wise blocks, sigmoid and
// softmax (no barriers: they may sit under divergent control flow); a tree
// sum in a work-group local array of 32 elements for the reductions and the
// matrix-vector product, which every work item of a group must call, with a
// local size that is a power of two up to 32.
//
// The local arrays are shared by name across the module, one per element
// type, so a half and a float kernel of one module never address one array
// with two types. A reduction's first store waits at a barrier: a second
// call must not overwrite an element that the first call's last round is
// still reading in another slot (both fences, as a barrier of the local
// fence alone at a kernel's start is where coefficient tasks split off).
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelHelpers.h"
#include "builtins/computelib/KernelWriters.h"

#include "BuiltinsWriterPass.h"
#include "utility/Calls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;

namespace computelib {

namespace {

constexpr const char *PartialSumName = "::KVT::PartialSumArray";
constexpr const char *PartialDotName = "::KVT::PartialDotProductArray";

Type *elementType(const Register &Ptr) {
  return Ptr.GetType()->getPointerElementType();
}

// The block's parameters fit Codes and its element type is float or, unless
// it calls exp, half.
bool acceptVectorBlock(const char *Codes, bool NeedsFloat,
                       std::initializer_list<unsigned> SamePointee) {
  if (!AcceptBlock(Codes, SamePointee))
    return false;
  Function &F = CurrentFunction();
  Type *T = F.getArg(0)->getType()->getPointerElementType();
  if (T->isFloatTy() || (!NeedsFloat && T->isHalfTy()))
    return true;
  RefuseBlock(F, NeedsFloat ? "the building block needs float elements"
                            : "the building block needs float or half "
                              "elements");
  return false;
}

Register barrierFlags() { return UInt32(3); }

Register linearIndex() {
  Register Dim = Int32(0);
  return To<Int>(Inst::GetGroupID(Dim) * Inst::GetLocalSize(Dim) +
                 Inst::GetLocalID(Dim));
}

// "_Z20get_global_linear_idj" as the compute library declares it: no
// parameters; the work-item writers give it its body.
Register globalLinearIndex() {
  Module &M = *CurrentFunction().getParent();
  auto *FT = FunctionType::get(PointerSizedIntType(M), false);
  FunctionCallee Callee =
      M.getOrInsertFunction("_Z20get_global_linear_idj", FT);
  auto *F = dyn_cast<Function>(Callee.getCallee());
  if (F)
    F->addFnAttr(Attribute::ReadNone);
  IRBuilder<> &B = Internal::Builder();
  if (F && F->getFunctionType() == FT)
    return To<Int>(Register(Utility::CreateCall(B, F, {})));
  return To<Int>(Register(B.CreateCall(Callee, {})));
}

Register callExp(const Register &X) {
  Module &M = *CurrentFunction().getParent();
  IRBuilder<> &B = Internal::Builder();
  Type *F32 = B.getFloatTy();
  FunctionCallee Exp =
      M.getOrInsertFunction("_Z3expf", FunctionType::get(F32, {F32}, false));
  return Register(B.CreateCall(Exp, {X.GetValue()}));
}

Register extendHalf(const Register &X) {
  return X.GetType()->isHalfTy() ? To<Float>(X) : X;
}

enum class ElementOp { Add, Sub, Mul };

void elementWise(Args &A, ElementOp Op) {
  if (!acceptVectorBlock("pppi", false, {0, 1, 2}))
    return;
  Register I = linearIndex();
  Inst::If(I < A[3]);
  Register X = extendHalf(Inst::Load(A[0] + I));
  Register Y = Inst::Load(A[1] + I);
  if (Op != ElementOp::Add)
    Y = extendHalf(Y);
  Register R = Op == ElementOp::Add   ? X + Y
               : Op == ElementOp::Sub ? X - Y
                                      : X * Y;
  Inst::Store(R, A[2] + I);
  Inst::EndIf();
  Inst::Return();
}

// The rounds of a tree sum over the local array at P0: element lid gets
// element lid + half after a barrier, halving down to 1.
void treeRounds(const Register &P0, const Register &Lid, const Register &Lsz) {
  var Half = Lsz / Int32(2);
  Inst::While(Half > Int32(0));
  {
    Inst::Barrier(barrierFlags());
    Inst::If(Lid < Half);
    Inst::Store(Inst::Load(P0 + Lid) + Inst::Load(P0 + (Lid + Half)), P0 + Lid);
    Inst::EndIf();
    Half = Half / Int32(2);
  }
  Inst::EndWhile();
}

// Steps 1-6 of the tree sum shared by the two reductions: element lid of
// the local array gets Value (or zero for global ids at or beyond n), the
// group's sum goes to partial[group].
void treeSum(Args &A, bool Exponent) {
  if (!acceptVectorBlock("ppi", Exponent, {0, 1}))
    return;
  Module &M = *CurrentFunction().getParent();
  Type *T = elementType(A[0]);
  Register Dim = Int32(0);
  Register Lid = To<Int>(Inst::GetLocalID(Dim));
  Register Lsz = To<Int>(Inst::GetLocalSize(Dim));
  Register Grp = To<Int>(Inst::GetGroupID(Dim));
  Register G = To<Int>(Inst::GetGlobalID(Dim));
  var P =
      Register(GetOrCreateLocalCache(M, PartialSumName, ArrayType::get(T, 32)));
  Register P0 = P[0u];
  Inst::Barrier(barrierFlags());
  Inst::If(G < A[2]);
  {
    Register V = Inst::Load(A[0] + G);
    Inst::Store(Exponent ? callExp(V) : V, P0 + Lid);
  }
  Inst::Else();
  Inst::Store(Register(Constant::getNullValue(T)), P0 + Lid);
  Inst::EndIf();
  treeRounds(P0, Lid, Lsz);
  Inst::If(Lid == Int32(0));
  Inst::Store(Inst::Load(P0), A[1] + Grp);
  Inst::EndIf();
  Inst::Return();
}

} // namespace

void VecAddWriter(Args &A) { elementWise(A, ElementOp::Add); }
void VecSubWriter(Args &A) { elementWise(A, ElementOp::Sub); }
void VecDotProductWriter(Args &A) { elementWise(A, ElementOp::Mul); }

void SigmoidFunWriter(Args &A) {
  if (!acceptVectorBlock("ppi", true, {0, 1}))
    return;
  Register I = globalLinearIndex();
  Inst::If(I < A[2]);
  Register E = callExp(-Inst::Load(A[0] + I));
  Register One = As<Float>(Register(0x3F800000));
  Inst::Store(One / (One + E), A[1] + I);
  Inst::EndIf();
  Inst::Return();
}

void SoftmaxFunWriter(Args &A) {
  if (!acceptVectorBlock("ppip", true, {0, 1, 3}))
    return;
  Register I = globalLinearIndex();
  Inst::If(I < A[2]);
  Register E = callExp(Inst::Load(A[0] + I));
  Inst::Store(E / Inst::Load(A[3]), A[1] + I);
  Inst::EndIf();
  Inst::Return();
}

void ParallelExponentAndPartSumWriter(Args &A) { treeSum(A, true); }
void ParallelSumReductionWriter(Args &A) { treeSum(A, false); }

// One row per group at a time, its columns strided over the work items;
// x is read directly (a private staging array indexed by the column would
// leave its 32 elements on wider rows).
void MatrixVectorProductWriter(Args &A) {
  if (!acceptVectorBlock("pppii", false, {0, 1, 2}))
    return;
  Module &M = *CurrentFunction().getParent();
  Type *T = elementType(A[0]);
  Register Dim = Int32(0);
  Register Groups = To<Int>(WorkItemQuery("_Z14get_num_groupsj", 0));
  Register Lsz = To<Int>(Inst::GetLocalSize(Dim));
  var D =
      Register(GetOrCreateLocalCache(M, PartialDotName, ArrayType::get(T, 32)));
  Register D0 = D[0u];
  Register Rows = A[3], Cols = A[4];
  var Row = To<Int>(Inst::GetGroupID(Dim));
  Inst::While(Row < Rows);
  {
    var Acc = Register(Constant::getNullValue(T));
    Register Lid = To<Int>(Inst::GetLocalID(Dim));
    Register R = A[0] + Row * Cols;
    var Col = Lid;
    Inst::While(Col < Cols);
    {
      Acc = Acc + Inst::Load(R + Col) * Inst::Load(A[1] + Col);
      Col = Col + Lsz;
    }
    Inst::EndWhile();
    Inst::Store(Acc, D0 + Lid);
    Inst::Barrier(barrierFlags());
    treeRounds(D0, Lid, Lsz);
    Inst::If(Lid == Int32(0));
    Inst::Store(Inst::Load(D0), A[2] + Row);
    Inst::EndIf();
    Inst::Barrier(barrierFlags());
    Row = Row + Groups;
  }
  Inst::EndWhile();
  Inst::Return();
}

} // namespace computelib
