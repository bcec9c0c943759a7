//===- ZRCIntrinsicsLowering.cpp - Expand and fold intrinsics early -------===//
//
// The generator has no translation for the memory intrinsics, and a handful
// of target intrinsics are cheaper as constants when their operands are
// known. Constant-length copies and fills become plain loads and stores,
// foldable target calls become their constant result, and lifetime markers
// go away. Copies and fills of a run-time length, and moves within one
// address space, become loops. Everything else is left for the generator.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "platform/kvt/VxIntrinsics.h"
#include "utility/Lists.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Transforms/Utils/LowerMemIntrinsics.h"

#include <cmath>

using namespace llvm;
using namespace llvm::kvt;

namespace {

// Copies up to this size move as one value; larger arrays go element-wise.
constexpr unsigned MaxWholeCopyBytes = 64;

class ZRCIntrinsicsLoweringPass : public ModulePass {
public:
  static char ID;
  ZRCIntrinsicsLoweringPass() : ModulePass(ID) {}
  ~ZRCIntrinsicsLoweringPass() override { Deleted.doIt(); }

  StringRef getPassName() const override {
    return "ZRC LLVM intrinsics lowering pass";
  }
  bool runOnModule(Module &M) override;
  bool runOnFunction(Function &F);

private:
  Utility::DeleteList Deleted;

  bool lowerMemCpy(CallInst *CI);
  bool lowerMemSet(CallInst *CI);
};

// LLVM alignments are powers of two; the target's layout can give 12.
Align toAlign(uint64_t Bytes) {
  if (Bytes == 0)
    return Align(1);
  return Align(uint64_t(1) << countTrailingZeros(Bytes));
}

GetElementPtrInst *CreateOffset(Value *Ptr, unsigned Index,
                                Instruction *InsertBefore) {
  Type *Elt = Ptr->getType()->getScalarType()->getPointerElementType();
  Value *Idx = ConstantInt::get(Type::getInt32Ty(Ptr->getContext()), Index);
  GetElementPtrInst *GEP =
      GetElementPtrInst::Create(Elt, Ptr, Idx, "Offset", InsertBefore);
  Utility::CopyMetaData(InsertBefore, GEP);
  return GEP;
}

// The pointer under a pointer-to-pointer cast, or null.
Value *castSource(Value *V) {
  Value *Op = nullptr;
  if (auto *C = dyn_cast<CastInst>(V))
    Op = C->getOperand(0);
  else if (auto *CE = dyn_cast<ConstantExpr>(V))
    if (CE->isCast())
      Op = CE->getOperand(0);
  return Op && Op->getType()->isPointerTy() ? Op : nullptr;
}

Value *castToPointee(Value *Ptr, Type *Elt, const Twine &Name,
                     Instruction *InsertBefore) {
  auto *PT = cast<PointerType>(Ptr->getType());
  Type *Want = PointerType::get(Elt, PT->getAddressSpace());
  if (PT == Want)
    return Ptr;
  if (auto *C = dyn_cast<Constant>(Ptr))
    return ConstantExpr::getBitCast(C, Want);
  return new BitCastInst(Ptr, Want, Name, InsertBefore);
}

// Arrays too large to move as one value are copied by their elements.
Type *copyElementType(Type *T) {
  while (T->isArrayTy() && Utility::GetByteSizeOfType(T) > MaxWholeCopyBytes &&
         Utility::GetByteSizeOfType(T->getArrayElementType()) != 0)
    T = T->getArrayElementType();
  return T;
}

// The bytes past the last whole element, one at a time, so that no length
// loses or gains bytes.
void copyTailBytes(Value *Dst, Value *Src, unsigned From, unsigned Length,
                   bool Volatile, CallInst *CI) {
  if (From >= Length)
    return;
  Type *I8 = Type::getInt8Ty(CI->getContext());
  Value *S = castToPointee(Src, I8, "", CI);
  Value *D = castToPointee(Dst, I8, "", CI);
  for (unsigned K = From; K < Length; ++K) {
    Value *SK = CreateOffset(S, K, CI);
    Value *DK = CreateOffset(D, K, CI);
    LoadInst *L = new LoadInst(I8, SK, "CpyLoad", Volatile, Align(1), CI);
    StoreInst *St = new StoreInst(L, DK, Volatile, Align(1), CI);
    Utility::CopyMetaData(CI, L, {St});
  }
}

bool ZRCIntrinsicsLoweringPass::lowerMemCpy(CallInst *CI) {
  auto *Len = dyn_cast<ConstantInt>(CI->getArgOperand(2));
  auto *Vol = dyn_cast<ConstantInt>(CI->getArgOperand(3));
  // A length only known at run time becomes a loop of byte copies.
  if (!Len && isa<MemCpyInst>(CI)) {
    TargetTransformInfo TTI(CI->getModule()->getDataLayout());
    expandMemCpyAsLoop(cast<MemCpyInst>(CI), TTI);
    return true;
  }
  if (!Len || !Vol)
    return false;
  unsigned L = unsigned(Len->getZExtValue());
  bool V = !Vol->isZero();
  Align A = toAlign(getMemIntrinsicAlignment(*CI).valueOrOne().value());

  Value *S = CI->getArgOperand(1);
  Value *D = CI->getArgOperand(0);
  Value *SO = castSource(S), *DO = castSource(D);
  if (SO && DO) {
    Type *PS = SO->getType()->getPointerElementType();
    Type *PD = DO->getType()->getPointerElementType();
    Type *Elt = nullptr;
    if (PS == PD) {
      // A large structure goes byte by byte, not as one huge value.
      Elt = copyElementType(PS);
      if (Utility::GetByteSizeOfType(Elt) > MaxWholeCopyBytes)
        Elt = nullptr;
    } else if (!PS->isStructTy() && !PD->isStructTy() &&
               Utility::GetPrimitiveType(PS) == Utility::GetPrimitiveType(PD)) {
      Elt = copyElementType(PS);
    }
    if (Elt && Utility::GetByteSizeOfType(Elt) != 0) {
      S = castToPointee(SO, Elt, "", CI);
      D = DO;
    }
  }

  Type *E = S->getType()->getPointerElementType();
  unsigned Z = Utility::GetByteSizeOfType(E);
  if (Z == 0) {
    // Nothing to step by (an empty structure): copy the bytes.
    E = Type::getInt8Ty(CI->getContext());
    Z = 1;
    S = castToPointee(CI->getArgOperand(1), E, "", CI);
    D = CI->getArgOperand(0);
  }
  D = castToPointee(D, E, "", CI);

  Align EltAlign = toAlign(Utility::GetAlignmentOfType(E));
  unsigned Whole = L / Z;
  for (unsigned K = 0; K < Whole; ++K) {
    Value *SK = K ? CreateOffset(S, K, CI) : S;
    Value *DK = K ? CreateOffset(D, K, CI) : D;
    Align EA = K ? commonAlignment(A, uint64_t(K) * Z) : A;
    if (K && EltAlign < EA)
      EA = EltAlign;
    LoadInst *Ld = new LoadInst(E, SK, "CpyLoad", V, EA, CI);
    StoreInst *St = new StoreInst(Ld, DK, V, EA, CI);
    Utility::CopyMetaData(CI, Ld, {St});
  }
  copyTailBytes(D, S, Whole * Z, L, V, CI);
  return true;
}

// The byte repeated over an integer of the given width, or null when the
// width is not a whole power-of-two number of bytes.
Value *repeatByte(IRBuilder<> &B, Value *Byte, unsigned Bits, CallInst *CI) {
  if (Bits < 8 || !isPowerOf2_32(Bits))
    return nullptr;
  Type *IntTy = B.getIntNTy(Bits);
  Value *F = Bits == 8 ? Byte : B.CreateZExt(Byte, IntTy);
  for (unsigned Shift = 8; Shift < Bits; Shift *= 2) {
    Value *Shl = B.CreateShl(F, Shift);
    Value *Or = B.CreateOr(Shl, F);
    if (auto *I = dyn_cast<Instruction>(Shl))
      Utility::CopyMetaData(CI, I);
    if (auto *I = dyn_cast<Instruction>(Or))
      Utility::CopyMetaData(CI, I);
    F = Or;
  }
  return F;
}

void storeSequence(Value *F, Value *P, unsigned N, Align A, bool V,
                   CallInst *CI) {
  Align EltAlign = toAlign(Utility::GetAlignmentOfType(F->getType()));
  unsigned Z = Utility::GetByteSizeOfType(F->getType());
  for (unsigned K = 0; K < N; ++K) {
    Value *PK = K ? CreateOffset(P, K, CI) : P;
    Align EA = A;
    if (K) {
      EA = commonAlignment(A, uint64_t(K) * Z);
      if (EltAlign < EA)
        EA = EltAlign;
    }
    StoreInst *St = new StoreInst(F, PK, V, EA, CI);
    Utility::CopyMetaData(CI, St);
    if (auto *I = dyn_cast<Instruction>(PK))
      Utility::CopyMetaData(CI, I);
  }
}

bool ZRCIntrinsicsLoweringPass::lowerMemSet(CallInst *CI) {
  auto *Len = dyn_cast<ConstantInt>(CI->getArgOperand(2));
  auto *Vol = dyn_cast<ConstantInt>(CI->getArgOperand(3));
  if (!Len && isa<MemSetInst>(CI)) {
    expandMemSetAsLoop(cast<MemSetInst>(CI));
    return true;
  }
  if (!Len || !Vol)
    return false;
  unsigned L = unsigned(Len->getZExtValue());
  bool V = !Vol->isZero();
  Align A = toAlign(getMemIntrinsicAlignment(*CI).valueOrOne().value());
  Value *Dst = CI->getArgOperand(0);
  Value *Byte = CI->getArgOperand(1);
  LLVMContext &Ctx = CI->getContext();
  Type *I8 = Type::getInt8Ty(Ctx);
  IRBuilder<> B(CI);

  unsigned Done = 0;
  auto *Cast = dyn_cast<CastInst>(Dst);
  Value *O = Cast ? Cast->getOperand(0) : nullptr;
  if (O && O->getType()->isPointerTy()) {
    Type *E = Utility::GetPrimitiveType(O->getType());
    unsigned Z = Utility::GetByteSizeOfType(E);
    unsigned N = Z ? L / Z : 0;
    unsigned AS = O->getType()->getPointerAddressSpace();
    auto *Zero = dyn_cast<ConstantInt>(Byte);
    if (Z && Zero && Zero->isZero()) {
      Constant *C = Constant::getNullValue(E);
      Value *P = B.CreatePointerCast(O, PointerType::get(E, AS));
      for (unsigned K = 0; K < N; ++K) {
        Value *PK = B.CreateGEP(E, P, B.getInt32(K));
        B.CreateAlignedStore(C, PK, toAlign(Utility::GetAlignmentOfType(E)), V);
      }
      Done = N * Z;
    } else if (Z && (E->isIntegerTy() || E->isFloatingPointTy()) &&
               E->getPrimitiveSizeInBits() == Z * 8) {
      unsigned Bits = unsigned(E->getPrimitiveSizeInBits());
      if (Value *F = repeatByte(B, Byte, Bits, CI)) {
        // Floating elements take the same bytes, reinterpreted.
        if (F->getType() != E)
          F = B.CreateBitCast(F, E);
        unsigned DstAS = Dst->getType()->getPointerAddressSpace();
        Value *P = O;
        Type *Want = PointerType::get(E, DstAS);
        if (P->getType() != Want) {
          P = B.CreatePointerBitCastOrAddrSpaceCast(P, Want, "MemSetPtrCast");
          if (auto *I = dyn_cast<Instruction>(P))
            Utility::CopyMetaData(CI, I);
        }
        storeSequence(F, P, N, A, V, CI);
        Done = N * Z;
      }
    }
  }

  // Byte fill: the whole length when no typed fill applied, else the bytes
  // past the last whole element.
  if (Done < L) {
    Value *P = Dst;
    Type *Want = PointerType::get(I8, Dst->getType()->getPointerAddressSpace());
    if (P->getType() != Want) {
      P = B.CreatePointerCast(P, Want, "MemSetPtrCast");
      if (auto *I = dyn_cast<Instruction>(P))
        Utility::CopyMetaData(CI, I);
    }
    if (Done) {
      P = CreateOffset(P, Done, CI);
      A = commonAlignment(A, Done);
    }
    storeSequence(Byte, P, L - Done, A, V, CI);
  }
  return true;
}

// Per-lane constants of a scalar or vector constant; empty when some lane is
// not of the wanted kind (undef and the like leave the call alone).
template <typename ConstTy> SmallVector<ConstTy *, 4> constantLanes(Value *V) {
  SmallVector<ConstTy *, 4> Lanes;
  auto *C = dyn_cast<Constant>(V);
  if (!C)
    return Lanes;
  if (auto *VT = dyn_cast<FixedVectorType>(C->getType())) {
    for (unsigned I = 0, E = VT->getNumElements(); I != E; ++I) {
      auto *Lane = dyn_cast_or_null<ConstTy>(C->getAggregateElement(I));
      if (!Lane)
        return {};
      Lanes.push_back(Lane);
    }
  } else if (auto *Scalar = dyn_cast<ConstTy>(C)) {
    Lanes.push_back(Scalar);
  }
  return Lanes;
}

Constant *foldUnaryFP(CallInst *CI, VxIntrinsic V) {
  auto *C = dyn_cast<ConstantFP>(CI->getArgOperand(0));
  if (!C)
    return nullptr;
  APFloat D = C->getValueAPF();
  bool LosesInfo;
  D.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven, &LosesInfo);
  double X = D.convertToDouble();
  double R;
  if (D.isInfinity() || D.isNaN())
    R = X;
  else if (D.isDenormal())
    R = std::copysign(0.0, X);
  else if (V == zrc_atan)
    R = std::atan(X);
  else
    R = X - std::floor(X);
  return ConstantFP::get(C->getType(), R);
}

Constant *foldDot(CallInst *CI) {
  auto A = constantLanes<ConstantFP>(CI->getArgOperand(0));
  auto B = constantLanes<ConstantFP>(CI->getArgOperand(1));
  if (A.empty() || A.size() != B.size() || CI->getType() != A[0]->getType())
    return nullptr;
  const APFloat::roundingMode RM = APFloat::rmNearestTiesToEven;
  auto Product = [&](unsigned I) {
    APFloat P = A[I]->getValueAPF();
    P.multiply(B[I]->getValueAPF(), RM);
    return P;
  };
  APFloat Sum = Product(0);
  for (unsigned I = A.size() - 1; I >= 1; --I)
    Sum.add(Product(I), RM);
  return ConstantFP::get(CI->getContext(), Sum);
}

Constant *foldMinMax(CallInst *CI, VxIntrinsic V) {
  auto A = constantLanes<ConstantInt>(CI->getArgOperand(0));
  auto B = constantLanes<ConstantInt>(CI->getArgOperand(1));
  if (A.empty() || A.size() != B.size())
    return nullptr;
  SmallVector<Constant *, 4> R;
  for (unsigned I = 0, E = A.size(); I != E; ++I) {
    const APInt &X = A[I]->getValue(), &Y = B[I]->getValue();
    bool Less = (V == zrc_max || V == zrc_min) ? X.slt(Y) : X.ult(Y);
    bool TakeA = (V == zrc_max || V == zrc_umax) ? !Less : Less;
    R.push_back(TakeA ? A[I] : B[I]);
  }
  if (!CI->getType()->isVectorTy())
    return R[0];
  return ConstantVector::get(R);
}

} // namespace

char ZRCIntrinsicsLoweringPass::ID = 0;

bool ZRCIntrinsicsLoweringPass::runOnModule(Module &M) {
  bool Changed = false;
  for (Function &F : M)
    if (!F.isDeclaration())
      Changed |= runOnFunction(F);
  return Changed;
}

bool ZRCIntrinsicsLoweringPass::runOnFunction(Function &F) {
  SmallVector<CallInst *, 16> Calls;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      if (auto *CI = dyn_cast<CallInst>(&I))
        if (Function *Callee = dyn_cast<Function>(CI->getCalledOperand()))
          if (Callee->getName().startswith("llvm."))
            Calls.push_back(CI);
  if (Calls.empty())
    return false;

  for (CallInst *CI : reverse(Calls)) {
    Function *Callee = cast<Function>(CI->getCalledOperand());
    // The inline copy has no number of its own; it is a copy all the same.
    if (Callee->getIntrinsicID() == Intrinsic::memcpy_inline) {
      if (lowerMemCpy(CI))
        Deleted.push_back(CI);
      continue;
    }
    VxIntrinsic V = getVxIntrinsic(*CI);
    Constant *Folded = nullptr;
    switch (V) {
    case kvt::memcpy:
      if (lowerMemCpy(CI))
        Deleted.push_back(CI);
      continue;
    case kvt::memset:
      if (lowerMemSet(CI))
        Deleted.push_back(CI);
      continue;
    case kvt::memmove:
      // The loop chooses its direction by comparing the two pointers, which
      // needs them in one address space.
      if (auto *MM = dyn_cast<MemMoveInst>(CI))
        if (MM->getRawSource()->getType() == MM->getRawDest()->getType()) {
          expandMemMoveAsLoop(MM);
          Deleted.push_back(CI);
        }
      continue;
    case kvt::lifetime_end:
    case kvt::lifetime_start:
    case kvt::unnamed3483:
    case kvt::unnamed3484:
    case kvt::unnamed3485:
      Deleted.push_back(CI);
      continue;
    case kvt::zrc_atan:
    case kvt::zrc_frac:
      Folded = foldUnaryFP(CI, V);
      break;
    case kvt::zrc_dot:
    case kvt::zrc_dot16:
      Folded = foldDot(CI);
      break;
    case kvt::zrc_max:
    case kvt::zrc_min:
    case kvt::zrc_umax:
    case kvt::zrc_umin:
      Folded = foldMinMax(CI, V);
      break;
    default:
      continue;
    }
    if (Folded) {
      CI->replaceAllUsesWith(Folded);
      Deleted.push_back(CI);
    }
  }
  Deleted.doIt();
  return true;
}

ModulePass *llvm::createZRCIntrinsicsLoweringPass() {
  return new ZRCIntrinsicsLoweringPass();
}
