//===- RSTransformationPass.cpp - Element writes as addresses -------------===//
//
// The element-address lowering has one access form to handle: every
// rsSetElementAt becomes an rsGetElementAt address plus a store. In the same
// walk lifetime markers go (the GPU keeps no stack to shrink), and struct
// copies through byte pointers copy through the typed pointers instead.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "Utility.h"
#include "utility/InvalidInput.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Pass.h"
#include "llvm/Support/MathExtras.h"

#include <string>

using namespace llvm;

namespace {

// Walks a function once to sort its direct calls into lifetime markers, memcpys and element
// writes, and edits only after the walk, so no instruction vanishes under the iterator. Element
// writes come first and erase their own calls; replaced copies and the markers wait in one
// deletion list that is emptied last. Both rewrites ask ComputeInfo about the module, so it has to
// be fetched before either runs. A refused write ends the work on writes, yet copies and deletions
// still follow.
const char *NoBaseMessage =
    "Unable to determine original pointer for rsSetElementAt(x).";

class RSTransformationPass : public FunctionPass {
public:
  static char ID;
  RSTransformationPass() : FunctionPass(ID) {}

  StringRef getPassName() const override { return "RS Transformation Pass"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    // Only instructions inside a block are added or removed, never a branch or a block, so
    // analyses of the control flow stay valid.
    AU.setPreservesCFG();
  }
  bool runOnFunction(Function &F) override;

private:
  const ComputeInfo *CI = nullptr;
  // False, with F refused, when the write cannot be rewritten.
  bool rewriteWrite(Function &F, CallInst &C);
  bool rewriteCopy(MemCpyInst &Copy);
};

char RSTransformationPass::ID = 0;

// The element type E's own address names: for &v[2] of a float v[4], float
// and not the array.
Type *writtenType(Value *E, const ComputeInfo &CI, const char *&Problem) {
  const Value *Base = CI.GetOriginalPointer(E);
  if (!Base || !Base->getType()->isPointerTy()) {
    Problem = NoBaseMessage;
    return nullptr;
  }
  Type *T = E->stripPointerCasts()->getType()->getPointerElementType();
  Type *BaseT = Base->getType()->getPointerElementType();
  // A byte pointer says nothing of the element when the base has another
  // type.
  if (T->isIntegerTy(8) && !BaseT->isIntegerTy(8)) {
    Problem = NoBaseMessage;
    return nullptr;
  }
  if (!T->isSized()) {
    Problem = NoBaseMessage;
    return nullptr;
  }
  return T;
}

Align alignmentOf(Type *T) {
  // Align takes only powers of two, and MinAlign of a number with itself is its lowest set bit: 16
  // stays 16, 12 gives 4. Zero would not be a valid Align, so it becomes 1.
  uint64_t A = Utility::GetAlignmentOfType(T);
  return Align(A ? MinAlign(A, A) : 1);
}

bool RSTransformationPass::rewriteWrite(Function &F, CallInst &C) {
  Module &M = *F.getParent();
  LLVMContext &Ctx = M.getContext();
  if (C.arg_size() < 3 || C.arg_size() > 5) {
    Utility::MarkInvalidInputWithCallers(F, "rsSetElementAt needs one to "
                                            "three indices");
    return false;
  }
  Value *A = C.getArgOperand(0), *E = C.getArgOperand(1);
  // The address query takes the same operands without the value: (a, e, x, y) becomes (a, x, y).
  SmallVector<Value *, 4> Args = {A};
  for (unsigned I = 2; I < C.arg_size(); ++I)
    Args.push_back(C.getArgOperand(I));

  Type *T = E->getType();
  const char *Problem = nullptr;
  // A value passed directly is stored as it is, and its own type is the element type; a pointer
  // means that the element has to be loaded from it first.
  if (E->getType()->isPointerTy()) {
    T = writtenType(E, *CI, Problem);
    if (!T) {
      Utility::MarkInvalidInputWithCallers(F, Problem);
      return false;
    }
  }
  SmallVector<Type *, 4> Params;
  for (Value *V : Args)
    Params.push_back(V->getType());
  // The query returns a plain byte pointer whatever the element is, so the parameter types alone
  // tell its overloads apart and the result needs the cast below.
  auto *FT = FunctionType::get(Type::getInt8PtrTy(Ctx), Params, false);
  std::string Name = Utility::GetMangledName("rsGetElementAt", FT);
  Function *Get = declareReadNone(M, Name, FT);
  if (!Get) {
    Utility::MarkInvalidInputWithCallers(F, "The module declares " + Name +
                                                " with another type");
    return false;
  }

  // The checks that can refuse the write are all behind this point, so a refusal leaves the call
  // with no half-built code around it.
  Value *V = E;
  PointerType *TPtr = PointerType::get(T, 0);
  if (E->getType()->isPointerTy()) {
    // E may lie in another address space than TPtr, where a bitcast would be invalid; this picks
    // the cast that fits.
    auto *Cast = CastInst::CreatePointerBitCastOrAddrSpaceCast(
        E, TPtr, "bitcast_to_gea_data_type", &C);
    V = new LoadInst(T, Cast, "ld_sea", /*isVolatile=*/false, alignmentOf(T),
                     &C);
  }
  auto *Gea = CallInst::Create(Get, Args, "gea", &C);
  auto *Addr =
      CastInst::CreatePointerCast(Gea, TPtr, "bitcast_to_gea_data_type", &C);
  new StoreInst(V, Addr, /*isVolatile=*/false, alignmentOf(T), &C);
  C.eraseFromParent();
  return true;
}

// The operand of a cast instruction or of a bitcast constant expression.
Value *uncast(Value *V) {
  if (auto *Cast = dyn_cast<CastInst>(V))
    return Cast->getOperand(0);
  if (auto *CE = dyn_cast<ConstantExpr>(V))
    if (CE->getOpcode() == Instruction::BitCast)
      return CE->getOperand(0);
  return nullptr;
}

bool RSTransformationPass::rewriteCopy(MemCpyInst &Copy) {
  // The raw operands are needed, since getDest and getSource would already have stripped the casts
  // looked for here. One cast is peeled from each side.
  Value *D0 = uncast(Copy.getRawDest()), *S0 = uncast(Copy.getRawSource());
  if (!D0 || !S0 || !D0->getType()->isPointerTy() ||
      !S0->getType()->isPointerTy())
    return false;
  auto *ST = dyn_cast<StructType>(S0->getType()->getPointerElementType());
  if (!ST || D0->getType()->getPointerElementType() != ST)
    return false;
  unsigned DAS, SAS;
  // For RenderScript the space comes from ComputeInfo's rules and may be undecided; elsewhere the
  // pointer type states it.
  if (CI->mAPI == ComputeInfo::API_RenderScript) {
    Optional<unsigned> DD = CI->RSTryDecideAddressSpace(D0);
    Optional<unsigned> SD = CI->RSTryDecideAddressSpace(S0);
    // A copy whose bases the rules do not place stays as it is.
    if (!DD || !SD)
      return false;
    DAS = *DD;
    SAS = *SD;
  } else {
    DAS = D0->getType()->getPointerAddressSpace();
    SAS = S0->getType()->getPointerAddressSpace();
  }
  // A copy with both ends in address space 1 is left as it is; one end elsewhere is enough to go
  // on.
  if (DAS == 1 && SAS == 1)
    return false;
  Module &M = *Copy.getModule();
  Value *Len = Copy.getLength();
  Function *Decl = Intrinsic::getDeclaration(
      &M, Intrinsic::memcpy, {D0->getType(), S0->getType(), Len->getType()});
  auto *New =
      CallInst::Create(Decl, {D0, S0, Len, Copy.getArgOperand(3)}, "", &Copy);
  // Alignment sits in attributes of the old call, not in its operands, so the new call would lose
  // it without these two steps.
  if (MaybeAlign DA = Copy.getDestAlign())
    New->addParamAttr(0, Attribute::getWithAlignment(M.getContext(), *DA));
  if (MaybeAlign SA = Copy.getSourceAlign())
    New->addParamAttr(1, Attribute::getWithAlignment(M.getContext(), *SA));
  return true;
}

bool RSTransformationPass::runOnFunction(Function &F) {
  Utility::DeleteList Deleted;
  SmallVector<MemCpyInst *, 4> Copies;
  SmallVector<CallInst *, 8> Writes;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      auto *C = dyn_cast<CallInst>(&I);
      Function *Callee = C ? C->getCalledFunction() : nullptr;
      if (!Callee)
        continue;
      Intrinsic::ID IID = Callee->getIntrinsicID();
      if (IID == Intrinsic::lifetime_start || IID == Intrinsic::lifetime_end)
        Deleted.push_back(C);
      else if (IID == Intrinsic::memcpy)
        Copies.push_back(cast<MemCpyInst>(C));
      else if (Utility::DemangleFunctionName(Callee->getName()) ==
               "rsSetElementAt")
        Writes.push_back(C);
    }
  if (Deleted.empty() && Copies.empty() && Writes.empty())
    return false;

  CI = &getAnalysis<ComputeInfo>();
  for (CallInst *C : Writes)
    if (!rewriteWrite(F, *C))
      break;
  for (MemCpyInst *Copy : Copies)
    if (rewriteCopy(*Copy))
      Deleted.push_back(Copy);
  Deleted.doIt();
  return true;
}

} // namespace

FunctionPass *llvm::createRSTransformationPass() {
  return new RSTransformationPass();
}
