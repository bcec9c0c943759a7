//===- IntVectorPack.cpp - Narrow data as whole 32-bit words --------------===//
//
// Memory moves whole 32-bit words, and a register holds one element a
// component. Aggregate and narrow-array loads and stores are split into
// element accesses, vectors of narrow elements in global memory are loaded
// and stored as words with explicit shifts (or, when they only feed a
// conversion to float, unpacked by the target's pack instructions, which
// convert a whole word at once), and bit casts between vectors of different
// element widths become shifts and ors.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "passes/PointerCastRewrites.h"
#include "passes/RawWordAccess.h"

#include "ComputeInfo.h"
#include "utility/Lists.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

// Rewrites each basic block in a fixed order, replacing instructions in place and adding no block.
// Aggregate loads and stores are split first, repeatedly, until a round finds nothing more to
// split. The block then goes to the conversion and raw-word helpers, and the bit casts still left
// are lowered last. The split and cast steps both collect their instructions before changing any,
// because the new code goes into the very block being walked.
class IntVectorPack : public FunctionPass {
public:
  static char ID;
  IntVectorPack() : FunctionPass(ID) {}
  StringRef getPassName() const override {
    return "Insert integer vector pack and unpack instructions";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    // Holds only while the rewrites stay inside a block: a change that adds a branch or block must
    // drop this.
    AU.setPreservesCFG();
  }
  bool runOnFunction(Function &F) override;
};

//===----------------------------------------------------------------------===//
// Aggregate and narrow-array splits
//===----------------------------------------------------------------------===//

bool isStructLike(Type *T) {
  // An opaque struct has no body, so there are no fields to index.
  if (auto *ST = dyn_cast<StructType>(T))
    return !ST->isOpaque();
  auto *AT = dyn_cast<ArrayType>(T);
  return AT && AT->getElementType()->isStructTy() &&
         !cast<StructType>(AT->getElementType())->isOpaque();
}

// Arrays whose elements are narrower than a word; LLVM gives pointers,
// structs and arrays a scalar size of 0, so arrays of those count too.
bool isNarrowArray(Type *T) {
  auto *AT = dyn_cast<ArrayType>(T);
  if (!AT)
    return false;
  Type *E = AT->getElementType();
  // A vector element counts with all its lanes: an array of <2 x i8> (16 bits) is taken, one of <4
  // x i8> (32 bits) is not.
  uint64_t Bits =
      E->isVectorTy() ? E->getPrimitiveSizeInBits() : E->getScalarSizeInBits();
  return Bits < 32;
}

// Loads P's aggregate piece by piece in front of L and returns the rebuilt value; L itself stays
// for the caller to replace. In struct form nested structs recurse, so [2 x {i32, float}] becomes
// four scalar loads in one call. In array form an element that is itself an aggregate is loaded
// whole.
Value *explode(IRBuilder<> &B, LoadInst *L, Value *P, bool ArrayForm) {
  Type *T = P->getType()->getPointerElementType();
  unsigned N = isa<StructType>(T)
                   ? cast<StructType>(T)->getNumElements()
                   : unsigned(cast<ArrayType>(T)->getNumElements());
  // With no elements the loop does not run and this undefined value is the result.
  Value *R = UndefValue::get(T);
  for (unsigned I = 0; I < N; ++I) {
    Value *EP =
        B.CreateInBoundsGEP(T, P, {B.getInt32(0), B.getInt32(I)},
                            ArrayForm ? "ExplodeArrayLdPtr" : "ExplodeLdPtr");
    Type *E = EP->getType()->getPointerElementType();
    Value *V;
    if (!ArrayForm && E->isStructTy()) {
      V = explode(B, L, EP, false);
    } else {
      LoadInst *EL = B.CreateLoad(E, EP);
      EL->setVolatile(L->isVolatile());
      Utility::CopyMetaData(L, EL);
      V = EL;
    }
    R = B.CreateInsertValue(R, V, I, ArrayForm ? "InsertArrayLdData" : "");
    Utility::CopyMetaData(L, cast<Instruction>(R));
  }
  return R;
}

void expand(IRBuilder<> &B, StoreInst *S, Value *V, Value *P, bool ArrayForm) {
  Type *T = V->getType();
  unsigned N = isa<StructType>(T)
                   ? cast<StructType>(T)->getNumElements()
                   : unsigned(cast<ArrayType>(T)->getNumElements());
  for (unsigned I = 0; I < N; ++I) {
    Value *EV = B.CreateExtractValue(
        V, I, ArrayForm ? "ExpandArrayStData" : "ExpandStData");
    Value *EP =
        B.CreateInBoundsGEP(T, P, {B.getInt32(0), B.getInt32(I)},
                            ArrayForm ? "ExpandArrayStPtr" : "ExpandStPtr");
    // The builder may fold either one to a constant, as when a zeroinitializer is stored, and
    // constants carry no metadata.
    for (Value *X : {EV, EP})
      if (auto *XI = dyn_cast<Instruction>(X))
        Utility::CopyMetaData(S, XI);
    if (!ArrayForm && EV->getType()->isStructTy()) {
      expand(B, S, EV, EP, false);
      continue;
    }
    // The element's own alignment: the whole value's says nothing of it.
    StoreInst *ES = B.CreateStore(EV, EP);
    ES->setVolatile(S->isVolatile());
    Utility::CopyMetaData(S, ES);
  }
}

// Loads gates the loads only; stores that Takes accepts are split either way. Atomic accesses stay
// whole, since several element accesses would not be one atomic operation.
bool split(BasicBlock &BB, bool Loads, function_ref<bool(Type *)> Takes,
           bool ArrayForm) {
  SmallVector<LoadInst *, 8> Ld;
  SmallVector<StoreInst *, 8> St;
  for (Instruction &I : BB) {
    if (auto *L = dyn_cast<LoadInst>(&I)) {
      if (Loads && !L->isAtomic() && Takes(L->getType()))
        Ld.push_back(L);
    } else if (auto *S = dyn_cast<StoreInst>(&I)) {
      if (!S->isAtomic() && Takes(S->getValueOperand()->getType()))
        St.push_back(S);
    }
  }
  Utility::DeleteList Old;
  for (auto It = Ld.rbegin(); It != Ld.rend(); ++It) {
    IRBuilder<> B(*It);
    (*It)->replaceAllUsesWith(
        explode(B, *It, (*It)->getPointerOperand(), ArrayForm));
    Old.push_back(*It);
  }
  for (auto It = St.rbegin(); It != St.rend(); ++It) {
    IRBuilder<> B(*It);
    // The operand is read after the loads were replaced, so storing a loaded aggregate extracts
    // from the rebuilt value and not from the old load.
    expand(B, *It, (*It)->getValueOperand(), (*It)->getPointerOperand(),
           ArrayForm);
    Old.push_back(*It);
  }
  return Old.doIt() != 0;
}

//===----------------------------------------------------------------------===//
// Bit casts between vectors of different element widths
//===----------------------------------------------------------------------===//

bool lowerBitCasts(BasicBlock &BB) {
  SmallVector<BitCastInst *, 8> Casts;
  for (Instruction &I : BB) {
    auto *C = dyn_cast<BitCastInst>(&I);
    if (!C || C->getType()->isPointerTy())
      continue;
    Type *S = C->getSrcTy(), *D = C->getDestTy();
    if (S == D)
      continue;
    // A 64-bit element on either side, as in <2 x i32> to i64, leaves the cast as it is.
    if (S->getScalarSizeInBits() == 64 || D->getScalarSizeInBits() == 64)
      continue;
    Casts.push_back(C);
  }
  bool Changed = false;
  for (auto It = Casts.rbegin(); It != Casts.rend(); ++It) {
    BitCastInst *C = *It;
    Type *ST = C->getSrcTy(), *DT = C->getDestTy();
    unsigned S = ST->getScalarSizeInBits(), D = DT->getScalarSizeInBits();
    // Equal widths, as in <2 x i32> to <2 x float>, need no bits moved between elements, so the
    // cast stays.
    if (S == D)
      continue;
    IRBuilder<> B(C);
    Value *X = C->getOperand(0);
    auto *SV = dyn_cast<FixedVectorType>(ST);
    auto *DV = dyn_cast<FixedVectorType>(DT);
    Type *DE = DT->getScalarType();
    Value *R;
    if (S > D) {
      // One wide element yields Per narrow ones, lowest bits first. For <2 x i32> to <8 x i8>, Per
      // is 4, and E = 1, J = 2 shifts element 1 right by 16 to give result element 6.
      unsigned Per = S / D, N = SV ? SV->getNumElements() : 1;
      R = UndefValue::get(DT);
      for (unsigned E = 0; E < N; ++E) {
        Value *Src =
            vxpasses::BitsAsInteger(B, SV ? B.CreateExtractElement(X, E) : X);
        for (unsigned J = 0; J < Per; ++J) {
          Value *Piece = J ? B.CreateLShr(Src, J * D) : Src;
          R = B.CreateInsertElement(R, vxpasses::LowBitsAs(B, Piece, DE),
                                    E * Per + J);
        }
      }
    } else {
      // The reverse: Per narrow elements fill one wide one, the first in the lowest bits. For <4 x
      // i16> to <2 x i32>, I = 1, J = 1 takes element 3 and shifts it left by 16.
      unsigned Per = D / S, N = DV ? DV->getNumElements() : 1;
      Type *IT = B.getIntNTy(D);
      R = DV ? UndefValue::get(DT) : nullptr;
      for (unsigned I = 0; I < N; ++I) {
        Value *Acc = ConstantInt::get(IT, 0);
        for (unsigned J = 0; J < Per; ++J) {
          // Zero extension matters: copies of a sign bit would be ored over the pieces above.
          Value *Piece =
              B.CreateZExt(vxpasses::BitsAsInteger(
                               B, B.CreateExtractElement(X, I * Per + J)),
                           IT);
          Acc = B.CreateOr(Acc, J ? B.CreateShl(Piece, J * S) : Piece);
        }
        Value *Elt = DE->isIntegerTy() ? Acc : B.CreateBitCast(Acc, DE);
        // A scalar result has no vector to insert into; N is then 1 and Elt is the whole value.
        R = DV ? B.CreateInsertElement(R, Elt, I) : Elt;
      }
    }
    C->replaceAllUsesWith(R);
    C->eraseFromParent();
    Changed = true;
  }
  return Changed;
}

} // namespace

bool IntVectorPack::runOnFunction(Function &F) {
  ComputeInfo &CI = getAnalysis<ComputeInfo>();
  bool GLSL = CI.mAPI == ComputeInfo::API_GLSL;
  bool Changed = false;
  for (BasicBlock &BB : F) {
    for (bool Again = true; Again;) {
      // Struct loads are split for GLSL only, struct stores for every API.
      Again = split(BB, GLSL, isStructLike, false);
      // An element may itself be an aggregate, such as the inner array of [2 x [4 x i8]]; its new
      // access is picked up in the next round.
      Again |= split(BB, true, isNarrowArray, true);
      Changed |= Again;
    }
    Changed |= vxpasses::LowerConversionBitCasts(BB);
    Changed |= vxpasses::LowerRawWordAccesses(BB, CI);
    // Runs last because it erases every cast it can lower, and the two helpers before it should
    // still see those as casts.
    Changed |= lowerBitCasts(BB);
  }
  return Changed;
}

// LLVM knows the pass by the address of ID; the value means nothing.
char IntVectorPack::ID = 0;

FunctionPass *llvm::createIntVectorPackPass() { return new IntVectorPack(); }
