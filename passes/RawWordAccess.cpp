//===- RawWordAccess.cpp - Vectors of narrow elements as whole words ------===//
//
// Global memory is read and written in 32-bit words. A vector of 8- or
// 16-bit elements is loaded as the words that hold it and taken apart with
// shifts, or built from shifted elements and stored as words. A load that
// only feeds conversions to float is unpacked with the target's unpack
// instruction instead, which converts every field of a word at once; a
// store of a rounded conversion from float packs with the pack instruction.
//
// Only accesses aligned to a word are rewritten, so no load or store gets
// an alignment it did not have, and only stores of whole words: a word of
// global memory is never read, masked and written back, since another
// work-item may own its other bytes.
//
//===----------------------------------------------------------------------===//

#include "passes/RawWordAccess.h"

#include "ComputeInfo.h"
#include "platform/kvt/VxIntrinsics.h"
#include "utility/Calls.h"
#include "utility/Lists.h"
#include "utility/Names.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace {

// Rewrites one basic block at a time through two entry points that share the unpack helpers here.
// LowerConversionBitCasts handles words already in registers; LowerRawWordAccesses hands the block
// to a RawWords object, which lowers the loads and stores themselves. Both first collect the
// instructions they accept and only then rewrite them, because rewriting erases instructions that
// a walk over the block would still stand on. Sign carries what a conversion's name says about its
// integers from the matching helpers to the choice of the signed or unsigned intrinsic, with None
// meaning no match.
enum class Sign { None, Signed, Unsigned };

// Whether a callee converts small integers to float, and their sign.
Sign convertsToFloat(const Function *F) {
  // Only a declaration can be judged by its name; a function with a body may do something else
  // under the same name.
  if (!F || !F->isDeclaration())
    return Sign::None;
  StringRef Name =
      Utility::DemangleFunctionName(F->getName(), /*KeepParameterCodes=*/true);
  // A half parameter ends in the code Dh, whose last letter would otherwise be read below as h,
  // unsigned char.
  if (Name.size() <= 12 || !Name.startswith("convert_float") ||
      Name.endswith("Dh"))
    return Sign::None;
  // The search starts at 13, just past the 13 letters of convert_float.
  bool Rte = Name.find("_rte", 13) != StringRef::npos;
  // The last letter is the code of the parameter's element type: c and s are signed, h and t
  // unsigned. Floats hold all 8- and 16-bit integers exactly, so their rounding mode does not
  // matter. A 32-bit integer (i or j) may have to be rounded, so it counts only when the name asks
  // for _rte.
  switch (Name.back()) {
  case 'c':
  case 's':
    return Sign::Signed;
  case 'h':
  case 't':
    return Sign::Unsigned;
  case 'i':
    return Rte ? Sign::Signed : Sign::None;
  case 'j':
    return Rte ? Sign::Unsigned : Sign::None;
  default:
    return Sign::None;
  }
}

// Returns U as a call when it converts all of Arg, and nothing else, to a float vector of Lanes
// lanes; null otherwise. Scalar conversions do not match.
CallInst *conversionCall(User *U, Value *Arg, unsigned Lanes) {
  auto *C = dyn_cast<CallInst>(U);
  if (!C || C->arg_size() != 1 || C->getArgOperand(0) != Arg)
    return nullptr;
  auto *RT = dyn_cast<FixedVectorType>(C->getType());
  if (!RT || !RT->getElementType()->isFloatTy() ||
      RT->getNumElements() != Lanes)
    return nullptr;
  return convertsToFloat(C->getCalledFunction()) != Sign::None ? C : nullptr;
}

// Tys names the overloaded types, the result first and then the operand, as both callers below
// pass them.
Function *packFunction(Module &M, bool Unpack, bool Signed,
                       ArrayRef<Type *> Tys) {
  kvt::VxIntrinsic V = Unpack ? (Signed ? kvt::zrc_unpacksi : kvt::zrc_unpackui)
                              : (Signed ? kvt::zrc_packsi : kvt::zrc_packui);
  return kvt::getOrDeclareVxIntrinsic(M, V, Tys);
}

// unpack(word, width): the word's fields as floats.
Value *unpackWord(IRBuilder<> &B, Value *Word, unsigned Width, bool Signed) {
  // Width 8 gives four floats, 16 gives two and 32 a vector of one.
  Module &M = *B.GetInsertBlock()->getModule();
  Type *FT = FixedVectorType::get(B.getFloatTy(), 32 / Width);
  Function *F = packFunction(M, true, Signed, {FT, B.getInt32Ty()});
  return Utility::CreateCall(B, F, {Word, B.getInt32(Width)}, "VectorUnpck");
}

// The builder may fold an operation to a constant, which carries no metadata, so values that are
// not instructions are passed over.
void copyMetadataTo(Instruction *From, ArrayRef<Value *> Values) {
  for (Value *V : Values)
    if (auto *I = dyn_cast<Instruction>(V))
      Utility::CopyMetaData(From, I);
}

} // namespace

// Matches a cast from i32 words whose single user is a conversion to float, and puts unpacks of
// the source words in place of both. The single use matters because the cast is erased along with
// the call.
bool vxpasses::LowerConversionBitCasts(BasicBlock &BB) {
  SmallVector<std::pair<BitCastInst *, CallInst *>, 4> Pairs;
  for (Instruction &I : BB) {
    auto *B = dyn_cast<BitCastInst>(&I);
    auto *DT = B ? dyn_cast<FixedVectorType>(B->getDestTy()) : nullptr;
    if (!DT || !B->getSrcTy()->isIntOrIntVectorTy(32) ||
        !DT->getElementType()->isIntegerTy() || !B->hasOneUse())
      continue;
    unsigned W = DT->getScalarSizeInBits();
    if (W != 8 && W != 16)
      continue;
    if (CallInst *C = conversionCall(B->user_back(), B, DT->getNumElements()))
      Pairs.push_back({B, C});
  }
  for (auto It = Pairs.rbegin(); It != Pairs.rend(); ++It) {
    BitCastInst *B = It->first;
    CallInst *C = It->second;
    bool Signed = convertsToFloat(C->getCalledFunction()) == Sign::Signed;
    unsigned Width = B->getDestTy()->getScalarSizeInBits(), K = 32 / Width;
    // Building at the call is valid even if it sits in another block: the cast's source dominates
    // the cast, which dominates the call.
    IRBuilder<> Bld(C);
    Value *Src = B->getOperand(0);
    Value *R;
    // A lone i32 holds exactly the lanes of the result, so one unpack already has the call's type.
    if (!Src->getType()->isVectorTy()) {
      R = unpackWord(Bld, Src, Width, Signed);
      Utility::CopyMetaData(C, cast<Instruction>(R));
    } else {
      unsigned Words = cast<FixedVectorType>(Src->getType())->getNumElements();
      R = UndefValue::get(C->getType());
      for (unsigned W = 0; W < Words; ++W) {
        Value *Word = Bld.CreateExtractElement(Src, W);
        Value *U = unpackWord(Bld, Word, Width, Signed);
        copyMetadataTo(C, {Word, U});
        // Field J of word W is lane W * K + J. For <2 x i32> seen as <8 x i8>, K is 4, so field 2
        // of word 1 becomes lane 6.
        for (unsigned J = 0; J < K; ++J) {
          R = Bld.CreateInsertElement(R, Bld.CreateExtractElement(U, J),
                                      W * K + J);
          copyMetadataTo(C, {R});
        }
      }
    }
    C->replaceAllUsesWith(R);
    // The call goes first, since it is the cast's only use.
    C->eraseFromParent();
    B->eraseFromParent();
  }
  return !Pairs.empty();
}

namespace {

// Lowers the accepted vector accesses of a block. Words holds the base pointer of the access being
// lowered, so accesses must be lowered one after another, each starting at its word 0.
class RawWords {
public:
  RawWords(const ComputeInfo &CI)
      : CI(CI), RS(CI.mAPI == ComputeInfo::API_RenderScript) {}
  bool run(BasicBlock &BB);

private:
  const ComputeInfo &CI;
  bool RS;

  static Type *elementOf(Type *T, bool AllowArray);
  bool takesLoad(LoadInst *L) const;
  bool takesStore(StoreInst *S) const;
  Value *wordPointer(IRBuilder<> &B, Instruction *I, Value *Ptr, unsigned W);
  void lowerLoad(LoadInst *L);
  void lowerStore(StoreInst *S);
  Value *Words = nullptr; // the access's i32 pointer
};

// The element of a vector (or, for stores, an array) of 8-, 16- or 32-bit
// integers or floats; null otherwise.
Type *RawWords::elementOf(Type *T, bool AllowArray) {
  Type *E = nullptr;
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    E = VT->getElementType();
  else if (AllowArray && T->isArrayTy())
    E = T->getArrayElementType();
  // Pointers and nested aggregates are turned away here; doubles and odd widths fail the size test
  // below.
  if (!E || !(E->isIntegerTy() || E->isFloatingPointTy()))
    return nullptr;
  unsigned Bits = unsigned(E->getPrimitiveSizeInBits());
  return Bits == 8 || Bits == 16 || Bits == 32 ? E : nullptr;
}

// Unlike a store, a load need not fill its last word: <3 x i8> is read as one word and the top
// byte is ignored.
bool RawWords::takesLoad(LoadInst *L) const {
  if (L->isAtomic() || !elementOf(L->getType(), false))
    return false;
  // The access's own alignment: a byte-aligned vector is no word.
  if (L->getAlign().value() < 4)
    return false;
  const Value *P = L->getPointerOperand();
  unsigned AS = P->getType()->getPointerAddressSpace();
  const Value *Base = CI.GetOriginalPointer(P);
  // A pointer whose base cannot be traced passes this test, as only a known stack object is
  // refused.
  if (RS)
    return AS != 2 && AS != 3 && !(Base && isa<AllocaInst>(Base));
  // Space 2 needs a traced base for which RangeNeedsSpilling holds; without a base the load is
  // left alone.
  return AS == 1 || (AS == 2 && Base && CI.RangeNeedsSpilling(Base));
}

bool RawWords::takesStore(StoreInst *S) const {
  Type *T = S->getValueOperand()->getType();
  Type *E = elementOf(T, true);
  // The null test on E must precede the count below, whose cast relies on T being a vector or an
  // array.
  if (S->isAtomic() || !E || S->getAlign().value() < 4)
    return false;
  // Whole words only: the bytes after the value may be someone else's.
  uint64_t N = T->isArrayTy() ? T->getArrayNumElements()
                              : cast<FixedVectorType>(T)->getNumElements();
  // <3 x i16> is 6 bytes and is refused; <6 x i16> is 12 bytes and passes.
  if ((N * E->getPrimitiveSizeInBits() / 8) % 4)
    return false;
  const Value *P = S->getPointerOperand();
  if (RS) {
    const Value *Base = CI.GetOriginalPointer(P);
    return !(Base && isa<AllocaInst>(Base));
  }
  return P->getType()->getPointerAddressSpace() == 1;
}

// Gives the pointer to word W of access I. The call for word 0 must come first and its result must
// dominate the later ones: it sets Words, from which they step, and Ptr is not looked at again.
Value *RawWords::wordPointer(IRBuilder<> &B, Instruction *I, Value *Ptr,
                             unsigned W) {
  if (!W) {
    Type *I32P =
        B.getInt32Ty()->getPointerTo(Ptr->getType()->getPointerAddressSpace());
    Words = Ptr->getType() == I32P ? Ptr
                                   : B.CreatePointerCast(Ptr, I32P, "UnPckPtr");
    copyMetadataTo(I, {Words});
    return Words;
  }
  Value *G = B.CreateGEP(B.getInt32Ty(), Words, B.getInt32(W), "Offset");
  copyMetadataTo(I, {G});
  return G;
}

void RawWords::lowerLoad(LoadInst *L) {
  auto *VT = cast<FixedVectorType>(L->getType());
  Type *E = VT->getElementType();
  unsigned Bits = unsigned(E->getPrimitiveSizeInBits());
  unsigned K = 32 / Bits, N = VT->getNumElements();
  // Rounds up to whole words: <3 x i16> gives (6 + 3) / 4 = 2, with one lane in the second word.
  unsigned W = (N * Bits / 8 + 3) / 4;
  Value *Ptr = L->getPointerOperand();
  // Looking through bit casts may reach a pointer that is already i32*, and then no new cast is
  // needed. Address space casts are left in place.
  while (auto *C = dyn_cast<BitCastOperator>(Ptr))
    Ptr = C->getOperand(0);

  // Conversions of the whole vector to float, all of one sign.
  SmallVector<CallInst *, 2> Conversions;
  Sign Common = Sign::None;
  bool Agree = true;
  for (User *U : L->users())
    if (CallInst *C = conversionCall(U, L, N)) {
      Sign S = convertsToFloat(C->getCalledFunction());
      // One unpack yields one sign. If a signed and an unsigned conversion both use the load, the
      // list is emptied below, the lanes are taken apart with shifts and the calls stay.
      Agree &= Common == Sign::None || Common == S;
      Common = S;
      Conversions.push_back(C);
    }
  if (!Agree)
    Conversions.clear();
  bool Signed = Common == Sign::Signed;

  IRBuilder<> B(L);
  // RI rebuilds the loaded vector for the remaining users; RF is its float form and is filled only
  // when there are conversions to replace.
  Value *RI = UndefValue::get(VT);
  Value *RF = UndefValue::get(FixedVectorType::get(B.getFloatTy(), N));
  for (unsigned Wd = 0; Wd < W; ++Wd) {
    Value *P = wordPointer(B, L, Ptr, Wd);
    LoadInst *Word =
        B.CreateAlignedLoad(B.getInt32Ty(), P, Align(4), "RawLoad");
    // A volatile access stays volatile in each of its words.
    Word->setVolatile(L->isVolatile());
    Utility::CopyMetaData(L, Word);
    if (!Conversions.empty()) {
      Value *U = unpackWord(B, Word, Bits, Signed);
      Module &M = *L->getModule();
      Type *IT = FixedVectorType::get(B.getInt32Ty(), K);
      Function *Pack = packFunction(M, false, Signed, {IT, U->getType()});
      // Users other than the conversions still need integers, so the floats are packed back into
      // 32-bit lanes, which are then cut down to the element type.
      Value *P32 =
          Utility::CreateCall(B, Pack, {U, B.getInt32(32)}, "VectorPck");
      copyMetadataTo(L, {U, P32});
      // The second bound stops at the last lane: with three 16-bit lanes, word 1 gives lane 2 and
      // its upper half is skipped.
      for (unsigned J = 0; J < K && Wd * K + J < N; ++J) {
        RF =
            B.CreateInsertElement(RF, B.CreateExtractElement(U, J), Wd * K + J);
        Value *X = B.CreateExtractElement(P32, J);
        if (Bits < 32)
          X = B.CreateTrunc(X, E);
        else if (!E->isIntegerTy())
          X = B.CreateBitCast(X, E);
        RI = B.CreateInsertElement(RI, X, Wd * K + J);
      }
      continue;
    }
    for (unsigned J = 0; J < K && Wd * K + J < N; ++J) {
      // Not an exact shift: the low bits are the lanes before this one.
      Value *Piece = J ? B.CreateLShr(Word, J * Bits, "RawUnpack") : Word;
      // A truncation cannot produce a half, so the 16 bits are cut out as an integer first and
      // then reinterpreted.
      if (E->isHalfTy())
        Piece = B.CreateTrunc(Piece, B.getInt16Ty(), "VecUnpackI16ToHalf");
      // Lane 2 of <4 x i8> is the word shifted right by 16 and cut to 8 bits. A 32-bit element
      // keeps its width and is at most reinterpreted.
      Piece = B.CreateTruncOrBitCast(Piece, E, "VecUnpackData");
      RI = B.CreateInsertElement(RI, Piece, Wd * K + J, "UnpackedResult");
      copyMetadataTo(L, {Piece, RI});
    }
  }
  for (CallInst *C : Conversions) {
    C->replaceAllUsesWith(RF);
    C->eraseFromParent();
  }
  L->replaceAllUsesWith(RI);
  L->eraseFromParent();
}

// The call of a rounded conversion from float whose result only this store
// takes; its name then says the sign.
CallInst *packedConversion(Value *V, bool &Unsigned) {
  auto *C = dyn_cast<CallInst>(V);
  if (!C || !C->hasOneUse() || C->arg_size() != 1)
    return nullptr;
  Function *F = C->getCalledFunction();
  Type *A = C->getArgOperand(0)->getType();
  if (!F || !F->isDeclaration() || !A->getScalarType()->isFloatTy() ||
      C->getType()->getScalarType()->isFloatTy() ||
      !C->getType()->getScalarType()->isIntegerTy() ||
      A->isVectorTy() != C->getType()->isVectorTy())
    return nullptr;
  StringRef Name = Utility::DemangleFunctionName(F->getName());
  if (Name.size() <= 7 || !Name.startswith("convert_") ||
      Name.find("_rte", 8) == StringRef::npos)
    return nullptr;
  // Index 8 follows convert_, so convert_uchar4_rte reads u and convert_char4_rte reads c. The
  // search above guarantees that this letter exists.
  Unsigned = Name[8] == 'u';
  return C;
}

void RawWords::lowerStore(StoreInst *S) {
  Value *V = S->getValueOperand();
  Type *T = V->getType();
  Type *E = elementOf(T, true);
  unsigned Bits = unsigned(E->getPrimitiveSizeInBits());
  unsigned K = 32 / Bits;
  unsigned N =
      unsigned(T->isArrayTy() ? T->getArrayNumElements()
                              : cast<FixedVectorType>(T)->getNumElements());
  unsigned W = (N * Bits / 8 + 3) / 4;
  IRBuilder<> B(S);
  // Must be called with word 0 first, as wordPointer requires. The N inside is the new store and
  // hides the lane count of the same name.
  auto Store = [&](Value *Word, unsigned Wd) {
    StoreInst *N = B.CreateAlignedStore(
        Word, wordPointer(B, S, S->getPointerOperand(), Wd), Align(4));
    N->setVolatile(S->isVolatile());
    Utility::CopyMetaData(S, N);
  };

  bool Unsigned = false;
  if (CallInst *C = packedConversion(V, Unsigned)) {
    // The pack returns all words at once: <8 x i8> packs into <2 x i32>, <4 x i8> into a plain
    // i32.
    Type *RT =
        W == 1 ? B.getInt32Ty()
               : static_cast<Type *>(FixedVectorType::get(B.getInt32Ty(), W));
    Function *Pack = packFunction(*S->getModule(), false, !Unsigned,
                                  {RT, C->getArgOperand(0)->getType()});
    IRBuilder<> AtCall(C);
    Value *P = Utility::CreateCall(AtCall, Pack,
                                   {C->getArgOperand(0), AtCall.getInt32(Bits)},
                                   "VectorPck");
    copyMetadataTo(C, {P});
    for (unsigned Wd = 0; Wd < W; ++Wd) {
      Value *Word = W == 1 ? P : B.CreateExtractElement(P, Wd, "PackExtract");
      copyMetadataTo(S, {Word});
      Store(Word, Wd);
    }
    // The store is the call's only user, so it has to go first.
    S->eraseFromParent();
    C->eraseFromParent();
    return;
  }

  auto *BC = dyn_cast<BitCastInst>(V);
  Value *Src = BC ? BC->getOperand(0) : nullptr;
  // The value is already words under a cast, so they are stored as they are. The cast keeps the
  // total size, so the source has exactly W words.
  bool FromWords = Src && Src->getType()->isIntOrIntVectorTy(32);
  for (unsigned Wd = 0; Wd < W; ++Wd) {
    Value *Word;
    if (FromWords) {
      Word = Src->getType()->isVectorTy()
                 ? B.CreateExtractElement(Src, Wd, "PackExtract")
                 : Src;
    } else {
      // Lanes are merged into zero from the low end: bytes 0x11, 0x22, 0x33, 0x44 become
      // 0x44332211.
      Word = B.getInt32(0);
      for (unsigned J = 0; J < K && Wd * K + J < N; ++J) {
        unsigned Idx = Wd * K + J;
        Value *X = T->isArrayTy()
                       ? B.CreateExtractValue(V, Idx, "PackExtract")
                       : B.CreateExtractElement(V, Idx, "PackExtract");
        if (E->isHalfTy())
          X = B.CreateBitCast(X, B.getInt16Ty(), "ftoi");
        // The extension must fill with zeros, since copies of a sign bit would be ORed over the
        // higher lanes. A 32-bit float is only reinterpreted.
        X = X->getType()->isIntegerTy()
                ? B.CreateZExtOrBitCast(X, B.getInt32Ty(), "PackZExt")
                : B.CreateBitCast(X, B.getInt32Ty(), "PackZExt");
        X = B.CreateShl(X, J * Bits, "PackShr");
        Word = B.CreateOr(Word, X, "Pack");
        copyMetadataTo(S, {X, Word});
      }
    }
    Store(Word, Wd);
  }
  S->eraseFromParent();
}

bool RawWords::run(BasicBlock &BB) {
  SmallVector<LoadInst *, 8> Loads;
  SmallVector<StoreInst *, 8> Stores;
  for (Instruction &I : BB) {
    if (auto *L = dyn_cast<LoadInst>(&I)) {
      if (takesLoad(L))
        Loads.push_back(L);
    } else if (auto *S = dyn_cast<StoreInst>(&I)) {
      if (takesStore(S))
        Stores.push_back(S);
    }
  }
  // Loads go first. Replacing a load updates the operands of the collected stores, so lowerStore
  // sees the rebuilt vector and not an erased load.
  for (auto It = Loads.rbegin(); It != Loads.rend(); ++It)
    lowerLoad(*It);
  for (auto It = Stores.rbegin(); It != Stores.rend(); ++It)
    lowerStore(*It);
  // Each collected access is rewritten without a further test, so a non-empty list means a change.
  // The new accesses are scalar i32, which elementOf rejects, so another run would not take them
  // again.
  return !Loads.empty() || !Stores.empty();
}

} // namespace

bool vxpasses::LowerRawWordAccesses(BasicBlock &BB, const ComputeInfo &CI) {
  return RawWords(CI).run(BB);
}
