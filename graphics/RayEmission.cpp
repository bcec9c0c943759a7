//===- RayEmission.cpp - Writing an emitted ray's words -------------------===//
//
// An emission writes the header words of the fields the shader wrote and
// the user words its tbaa.struct covers, then emits. A payload stored whole
// from the incoming ray is forwarded: the incoming ray is recycled and only
// the fields written since are written again. Fields are known written
// only through stores at constant field indices of the payload's memory;
// memory written any other way counts as fully written, so that no word
// the shader set is lost.
//
//===----------------------------------------------------------------------===//

#include "graphics/RayTracing.h"

#include "utility/Names.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <algorithm>

using namespace llvm;

namespace vxray {

namespace {

// A call through a function pointer has no called function and yields false, so a whole-payload
// store of its result counts as a full write. The match is a prefix of the demangled name, so
// differing suffixes are all accepted.
bool isUnpackingCall(const Value *V) {
  const auto *Call = dyn_cast<CallInst>(V);
  const Function *F = Call ? Call->getCalledFunction() : nullptr;
  return F && Utility::DemangleFunctionName(F->getName())
                  .startswith("::KVT::UnpackIncomingRay");
}

// A value without users passes too, since nothing then writes through it.
bool onlyLifetimeMarkers(const Value *V) {
  for (const User *U : V->users())
    if (!isa<IntrinsicInst>(U) ||
        !cast<IntrinsicInst>(U)->isLifetimeStartOrEnd())
      return false;
  return true;
}

} // namespace

// The argument checks run before the first word write is inserted. Errors recorded later, such as
// a missing input found while the header is written, are undone by lower(), which removes what the
// body inserted and leaves the call.
void RayLowering::lowerEmission(CallInst *Call, bool Shade) {
  lower(Call, [&]() -> Value * {
    if (Call->arg_size() < 3) {
      fail("an emission takes two integer constants and the payload");
      return nullptr;
    }
    if (!isa<ConstantInt>(Call->getArgOperand(0)) ||
        !isa<ConstantInt>(Call->getArgOperand(1))) {
      fail("the first two arguments are no integer constants");
      return nullptr;
    }
    if (Call->arg_size() >= 4 &&
        !Call->getArgOperand(3)->getType()->isIntegerTy(32)) {
      fail("the fourth argument is no i32");
      return nullptr;
    }
    Value *P = Call->getArgOperand(2);
    if (!checkPayload(P->getType()))
      return nullptr;
    // The reference points into the Usages map. A std::map does not move its elements, so it stays
    // valid for the whole body.
    const PayloadUsage &Usage = GetPayloadUsage(P);
    EmitRayHeader(Call, Shade, Usage);

    // Adds -1 to the counter each time the emission executes. The constant is built as signed, so
    // it is all ones at any integer width.
    if (GlobalVariable *Count = global(".TQLUnusedRayCount", true)) {
      Value *N = B.CreateLoad(Count->getValueType(), Count);
      B.CreateStore(B.CreateAdd(N, ConstantInt::get(N->getType(), -1, true)),
                    Count);
    }

    auto *ST = cast<StructType>(P->getType());
    BitVector Map =
        MarkPayloadWords(Call->getMetadata(LLVMContext::MD_tbaa_struct), ST);
    const StructLayout *SL = DL.getStructLayout(ST);
    // Fields 0 to 10 belong to EmitRayHeader. User fields start at field 11 and fill the ray from
    // word 15 on.
    unsigned Counter = 15;
    for (unsigned I = 11; I < ST->getNumElements(); ++I) {
      uint64_t Offset = SL->getElementOffset(I);
      // An unmarked field takes no word and leaves Counter alone, so the user words are packed
      // without gaps.
      if (!wordMarked(Map, Offset))
        continue;
      // The recycled ray already holds these words, so nothing is written, but Counter must still
      // step over them or later fields would land in the wrong words. An untouched array of three
      // floats with every word marked moves Counter from 15 to 18.
      if (Usage.Forwarded && !Usage.written(I)) {
        uint64_t End = Offset + DL.getTypeAllocSize(ST->getElementType(I));
        for (uint64_t Byte = Offset; Byte < End; Byte += 4)
          Counter += wordMarked(Map, Byte);
        continue;
      }
      WritePayloadWords(Map, Offset, B.CreateExtractValue(P, I), Counter);
    }
    return callNamed("::KVT::VXRayEmit", B.getVoidTy(), {});
  });
}

// Loads are peeled off until the memory behind the payload is reached, and the result is kept per
// pointer. Emissions of the same memory share one walk, so stores added or removed after the first
// one are not noticed.
PayloadUsage &RayLowering::GetPayloadUsage(Value *P) {
  Value *Pointer = P;
  while (auto *L = dyn_cast<LoadInst>(Pointer))
    Pointer = L->getPointerOperand();
  auto Found = Usages.find(Pointer);
  if (Found != Usages.end())
    return Found->second;
  PayloadUsage Usage;
  auto *ST = cast<StructType>(P->getType());
  Usage.Written.resize(ST->getNumElements());
  // A payload that is no load of the shader's own memory was built, or
  // written, where the walk cannot see.
  if (Pointer == P ||
      !(isa<AllocaInst>(Pointer) || isa<GlobalVariable>(Pointer))) {
    Usage.All = true;
  } else {
    SmallVector<uint64_t, 8> Path;
    // The walk ignores control flow: a store on any branch, or after the emission, still marks its
    // field.
    for (User *U : Pointer->users())
      CollectPayloadStores(U, Pointer, Path, Usage);
  }
  return Usages.emplace(Pointer, std::move(Usage)).first->second;
}

// Path holds the indices that lead from the payload to Base, so Path[0] is the payload's field
// number and an empty Path means the payload as a whole. A user that matches none of the known
// forms sets All, which is the fallback a new case must keep.
void RayLowering::CollectPayloadStores(User *U, Value *Base,
                                       SmallVectorImpl<uint64_t> &Path,
                                       PayloadUsage &Usage) {
  if (auto *GEP = dyn_cast<GEPOperator>(U)) {
    if (GEP->getPointerOperand() != Base) {
      Usage.All = true;
      return;
    }
    size_t Depth = Path.size();
    // Operand 0 is the pointer and operand 1 steps over whole objects, so the field indices begin
    // at operand 2. Indices 0, 11, 2 add 11 and 2 to the path.
    for (unsigned I = 2; I < GEP->getNumOperands(); ++I) {
      auto *C = dyn_cast<ConstantInt>(GEP->getOperand(I));
      if (!C && Path.empty()) {
        // A field chosen at run time may be any field.
        Usage.All = true;
        return;
      }
      // Only Path[0] is ever read, so a run-time index below the field level needs no exact value;
      // the placeholder just keeps the path non-empty.
      Path.push_back(C ? std::min<uint64_t>(C->getLimitedValue(), 0xFFFFFFFF)
                       : 0xFFFFFFFF);
    }
    for (User *Inner : GEP->users())
      CollectPayloadStores(Inner, GEP, Path, Usage);
    // Drops this GEP's indices again, so that the next user of Base starts from Base's own path.
    Path.resize(Depth);
    return;
  }
  if (auto *S = dyn_cast<StoreInst>(U)) {
    if (S->getPointerOperand() != Base) {
      // The payload's address itself is stored away.
      Usage.All = true;
      return;
    }
    // Writing one element marks the whole field. The emission then writes all of the field's
    // words, including those the store did not touch.
    if (!Path.empty()) {
      if (Path[0] < Usage.Written.size())
        Usage.Written.set(Path[0]);
      return;
    }
    // Both marks can be set for one payload. The ray is then still recycled, but every field
    // counts as written.
    if (isUnpackingCall(S->getValueOperand()))
      Usage.Forwarded = true;
    else
      Usage.All = true;
    return;
  }
  if (auto *L = dyn_cast<LoadInst>(U))
    if (L->getPointerOperand() == Base)
      return;
  if (auto *II = dyn_cast<IntrinsicInst>(U))
    if (II->isLifetimeStartOrEnd())
      return;
  if (isa<BitCastInst>(U) && onlyLifetimeMarkers(U))
    return;
  // memcpy, casts, calls, ptrtoint: written in a way not followed here.
  Usage.All = true;
}

// A fresh ray gets its header words built from the fields. A forwarded one is recycled first, and
// the writes after that change only what differs from the incoming ray.
void RayLowering::EmitRayHeader(CallInst *Call, bool Shade,
                                const PayloadUsage &Usage) {
  Value *P = Call->getArgOperand(2);
  // The value saturates at 15 instead of being masked, so it fits bits 20 to 23: 20 becomes 15,
  // not 4.
  uint64_t A = cast<ConstantInt>(Call->getArgOperand(0))->getLimitedValue(15);
  bool BNonZero = !cast<ConstantInt>(Call->getArgOperand(1))->isZero();
  Value *X = Call->arg_size() >= 4 ? Call->getArgOperand(3) : nullptr;
  bool F = Usage.Forwarded;
  auto W = [&](unsigned Field) { return Usage.written(Field); };
  auto Field = [&](unsigned I) { return B.CreateExtractValue(P, I); };
  Value *FC = LoadFrameContext();

  if (F) {
    // The division turns the flag's value into a word index: 64 selects word 16.
    unsigned Index = ReadIntegerModuleFlag("SPV.MaxRaySize") / 4;
    Value *R = orWith(B.CreateOr(LoadInRayWord(Index), i32(0x10000)),
                      B.CreateShl(FC, i32(23)));
    callNamed("::KVT::RayRecycle", B.getVoidTy(), {R});
    if (GlobalVariable *Retire = global(".TQLInRayRetire", true))
      B.CreateStore(ConstantInt::get(Retire->getValueType(), 0), Retire);
  }
  if (W(0))
    EmitRayWrite(Field(0), 0);
  if (W(2))
    EmitRayWrite(Field(2), 3);
  if (!F) {
    if (W(5)) {
      Value *P5 = Field(5);
      EmitRayWrite(P5, 6);
      EmitRayWrite(P5, 12);
    }
  } else {
    // Word 6 is rewritten here even when field 5 was not touched, while word 12 follows the
    // field's own mark. A shading emission without a fourth argument leaves word 6 as recycled.
    if (X || !Shade)
      EmitRayWrite(Field(5), 6);
    if (W(5))
      EmitRayWrite(Field(5), 12);
  }

  // Word 7: the fourth argument or kept incoming bits, A, B, flags, FC.
  if (!F) {
    Value *Word = X       ? X
                  : Shade ? B.CreateAnd(LoadInRayWord(7), i32(0xFFF00000))
                          : i32(0);
    // With A = 3, B nonzero and a zero starting word, the word is 0x80300000 before the field
    // flags and the frame context are added.
    Word = orWith(Word, i32(uint32_t(A) << 20));
    if (BNonZero)
      Word = orWith(Word, i32(0x80000000));
    Word = orWith(Word, flagSelect(Field(9), 0x10000000));
    Word = orWith(Word, flagSelect(Field(8), 0x20000000));
    Word = orWith(Word, flagSelect(Field(10), 0x04000000));
    Word = orWith(Word, B.CreateShl(FC, i32(24)));
    EmitRayWrite(Word, 7);
  } else {
    uint32_t Keep = Shade && !X ? 0 : 0x000FFFFF;
    Keep |= W(10) ? 0x04000000 : 0;
    Keep |= W(9) ? 0x10000000 : 0;
    Keep |= W(8) ? 0x20000000 : 0;
    // A zero mask means a shading emission without a fourth argument in which fields 8, 9 and 10
    // were not written. Word 7 is then left as the recycled ray has it.
    if (Keep) {
      Value *Word = B.CreateAnd(LoadInRayWord(7), i32(Keep));
      if (X)
        Word = orWith(Word, X);
      if (!W(2))
        Word = orWith(Word, i32(0x1B));
      if (W(9))
        Word = orWith(Word, flagSelect(Field(9), 0x10000000));
      if (W(8))
        Word = orWith(Word, flagSelect(Field(8), 0x20000000));
      if (W(10))
        Word = orWith(Word, flagSelect(Field(10), 0x04000000));
      EmitRayWrite(Word, 7);
    }
  }

  // Word 8: field 4 plus the frame's scenes, and the shading mark.
  Value *Word8;
  if (!F || W(4)) {
    Value *Scenes = i32(uint32_t(ReadIntegerModuleFlag("SPV.MaxScenes")));
    // The sum goes to bits 25 to 31. Field 4 = 3, frame context 2 and 8 scenes give 19, stored as
    // 0x26000000. The shift drops higher bits by itself, so the mask does not change the result.
    Value *V = addWith(Field(4), B.CreateMul(FC, Scenes));
    if (Masked)
      V = B.CreateAnd(V, i32(0x7F));
    Word8 = B.CreateShl(V, i32(25));
  } else {
    Word8 = B.CreateAnd(LoadInRayWord(8), i32(0x01FFFFFF));
  }
  if (Shade)
    Word8 = orWith(Word8, i32(0x01000000));
  EmitRayWrite(Word8, 8);

  if (W(7)) {
    Value *V = Field(7);
    if (Masked)
      V = B.CreateAnd(V, i32(0xFF));
    EmitRayWrite(B.CreateShl(V, i32(24)), 9);
  }
  if (W(3))
    EmitRayWrite(Field(3), 13);
  if (W(6))
    EmitRayWrite(PackPixelWord(Field(6), nullptr), 14);
}

// A vector is spread over consecutive words, so a three-element field 2 written at word 3 fills
// words 3 to 5. Everything that is not a float goes to RayWriteI with its type unchanged.
void RayLowering::EmitRayWrite(Value *V, unsigned N) {
  if (auto *VT = dyn_cast<FixedVectorType>(V->getType())) {
    for (unsigned I = 0; I < VT->getNumElements(); ++I)
      EmitRayWrite(B.CreateExtractElement(V, B.getInt32(I)), N + I);
    return;
  }
  callNamed(V->getType()->isFloatTy() ? "::KVT::RayWriteF" : "::KVT::RayWriteI",
            B.getVoidTy(), {V, i32(N)});
}

// Offset is the byte position in the payload and serves the map; Counter is the next ray word and
// moves only when a scalar is written. Struct members are checked against the map one by one,
// while array and vector elements follow the check already made on their container.
void RayLowering::WritePayloadWords(const BitVector &Map, uint64_t Offset,
                                    Value *V, unsigned &Counter) {
  Type *T = V->getType();
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    // An array without elements would otherwise divide by zero.
    uint64_t Size = AT->getNumElements()
                        ? DL.getTypeAllocSize(AT) / AT->getNumElements()
                        : 0;
    for (unsigned I = 0; I < AT->getNumElements(); ++I)
      WritePayloadWords(Map, Offset + I * Size, B.CreateExtractValue(V, I),
                        Counter);
    return;
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    uint64_t Size = DL.getTypeAllocSize(VT) / VT->getNumElements();
    for (unsigned I = 0; I < VT->getNumElements(); ++I)
      WritePayloadWords(Map, Offset + I * Size,
                        B.CreateExtractElement(V, B.getInt64(I)), Counter);
    return;
  }
  if (auto *ST = dyn_cast<StructType>(T)) {
    const StructLayout *SL = DL.getStructLayout(ST);
    for (unsigned I = 0; I < ST->getNumElements(); ++I) {
      uint64_t At = Offset + SL->getElementOffset(I);
      if (wordMarked(Map, At))
        WritePayloadWords(Map, At, B.CreateExtractValue(V, I), Counter);
    }
    return;
  }
  // Leaves Counter at the next free word for the following scalar.
  EmitRayWrite(V, Counter++);
}

} // namespace vxray
