//===- IncomingRays.cpp - The incoming ray and vertex reads through it ----===//
//
// Unpacking rebuilds the payload from the incoming words, each field from
// where an emission puts it. Field 3 is the whole of word 13, as emission
// writes it. Fields 8 and 9 may be i1 and field 6 float lanes, which are
// converted rather than bit-cast. A vertex read takes byte a of word 9 as
// the vertex index; only bytes 0 to 3 exist.
//
//===----------------------------------------------------------------------===//

#include "graphics/RayTracing.h"

#include "ComputeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace vxray {

// The helpers called here record an error and hand back a zero word or null instead of stopping,
// so the body runs on and lower() then discards what it built. Field 1 is not filled and stays
// undef.
void RayLowering::lowerUnpacking(CallInst *Call) {
  lower(Call, [&]() -> Value * {
    Type *S = Call->getType();
    // The casts and field numbers below rely on this check: at least 11 fields, a two-lane vector
    // in field 6, and user fields made of 32-bit leaves.
    if (!checkPayload(S))
      return nullptr;
    auto *ST = cast<StructType>(S);
    Value *Agg = UndefValue::get(ST);

    // The pixel word has x in bits 4 to 17 and y in bits 18 to 31, as PackPixelWord lays it out.
    // The word 786512 gives x = 80 >> 4 = 5 and y = 786432 >> 18 = 3.
    Value *W14 = LoadInRayWord(14);
    Value *X = ExtractBitField(W14, 0x3FFF0, 4);
    Value *Y = ExtractBitField(W14, 0xFFFC0000, 18);
    auto *T6 = cast<FixedVectorType>(ST->getElementType(6));
    if (T6->getElementType()->isFloatTy()) {
      X = B.CreateUIToFP(X, T6->getElementType());
      Y = B.CreateUIToFP(Y, T6->getElementType());
    }
    Value *Pixel = B.CreateInsertElement(UndefValue::get(T6), X, B.getInt64(0));
    Pixel = B.CreateInsertElement(Pixel, Y, B.getInt64(1));
    Agg = B.CreateInsertValue(Agg, Pixel, 6);

    Agg = UnpackRayField(7, Agg, 9, 24, 0xFF000000);
    Agg = UnpackRayField(5, Agg, 12, 0, 0xFFFFFFFF);
    // The top seven bits of word 8 hold field 4 offset by the frame context times the scene limit:
    // with context 2, limit 8 and stored value 19, field 4 is 19 - 16 = 3. Without a context
    // global the product folds to a constant zero and no subtraction is made, yet the limit must
    // still be present.
    Value *Scenes = i32(uint32_t(ReadIntegerModuleFlag("SPV.MaxScenes")));
    Value *Scene = B.CreateMul(LoadFrameContext(), Scenes);
    Value *F4 = ExtractBitField(LoadInRayWord(8), 0xFE000000, 25);
    if (!isa<ConstantInt>(Scene) || !cast<ConstantInt>(Scene)->isZero())
      F4 = B.CreateSub(F4, Scene);
    Agg = B.CreateInsertValue(Agg, F4, 4);
    Agg = UnpackRayField(0, Agg, 0, 0, 0xFFFFFFFF);
    Agg = UnpackRayField(2, Agg, 3, 0, 0xFFFFFFFF);
    Agg = UnpackRayField(3, Agg, 13, 0, 0xFFFFFFFF);
    Agg = UnpackRayField(9, Agg, 7, 28, 0x10000000);
    Agg = UnpackRayField(8, Agg, 7, 29, 0x20000000);
    // A missing global is an error recorded by global(), not an optional case; the test just
    // avoids using the null pointer.
    if (GlobalVariable *Prefix = global(".TQLPrefixEnable", true)) {
      Value *V = B.CreateLoad(Prefix->getValueType(), Prefix);
      Agg = B.CreateInsertValue(
          Agg, B.CreateZExtOrTrunc(V, ST->getElementType(10)), 10);
    }

    // Without the metadata the map is empty, so the fields from 11 on stay undef.
    BitVector Map =
        MarkPayloadWords(Call->getMetadata(LLVMContext::MD_tbaa_struct), ST);
    const StructLayout *SL = DL.getStructLayout(ST);
    // User words follow the fixed ones, which end at word 14. The counter is shared by all user
    // fields and moves on for marked leaves alone: if fields 11 to 13 are i32 and 12 is unmarked,
    // 11 comes from word 15 and 13 from word 16.
    unsigned Counter = 15;
    for (unsigned I = 11; I < ST->getNumElements(); ++I)
      if (Value *R = ReadPayloadWords(Map, SL->getElementOffset(I),
                                      ST->getElementType(I), Counter))
        Agg = B.CreateInsertValue(Agg, R, I);
    return Agg;
  });
}

Value *RayLowering::UnpackRayField(unsigned Field, Value *Agg, unsigned N,
                                   unsigned Shift, uint32_t Mask) {
  Type *T = cast<StructType>(Agg->getType())->getElementType(Field);
  Value *V;
  // A vector field takes one whole word per lane from word N on, so Mask and Shift apply to scalar
  // fields alone.
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    V = UndefValue::get(VT);
    for (unsigned I = 0; I < VT->getNumElements(); ++I) {
      Value *Word = LoadInRayWord(N + I);
      if (Word->getType() != VT->getElementType())
        Word = B.CreateBitCast(Word, VT->getElementType());
      V = B.CreateInsertElement(V, Word, B.getInt64(I));
    }
  } else {
    V = ExtractBitField(LoadInRayWord(N), Mask, Shift);
    // A flag field may be i1: its bit, not a bit-cast.
    if (T != V->getType())
      V = T->isIntegerTy() ? B.CreateTrunc(V, T) : B.CreateBitCast(V, T);
  }
  return B.CreateInsertValue(Agg, V, Field);
}

// Rebuilds a value of type T at byte Offset of the payload, depth first. Null comes back for an
// unmarked scalar leaf, and the caller then leaves that member undef; aggregates come back even
// when no leaf in them is marked.
Value *RayLowering::ReadPayloadWords(const BitVector &Map, uint64_t Offset,
                                     Type *T, unsigned &Counter) {
  if (auto *ST = dyn_cast<StructType>(T)) {
    const StructLayout *SL = DL.getStructLayout(ST);
    Value *Agg = UndefValue::get(ST);
    for (unsigned I = 0; I < ST->getNumElements(); ++I)
      if (Value *R = ReadPayloadWords(Map, Offset + SL->getElementOffset(I),
                                      ST->getElementType(I), Counter))
        Agg = B.CreateInsertValue(Agg, R, I);
    return Agg;
  }
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    uint64_t Size = AT->getNumElements()
                        ? DL.getTypeAllocSize(AT) / AT->getNumElements()
                        : 0;
    Value *Agg = UndefValue::get(AT);
    for (unsigned I = 0; I < AT->getNumElements(); ++I)
      if (Value *R = ReadPayloadWords(Map, Offset + I * Size,
                                      AT->getElementType(), Counter))
        Agg = B.CreateInsertValue(Agg, R, I);
    return Agg;
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    uint64_t Size = DL.getTypeAllocSize(VT) / VT->getNumElements();
    Value *Vec = UndefValue::get(VT);
    for (unsigned I = 0; I < VT->getNumElements(); ++I)
      if (Value *R = ReadPayloadWords(Map, Offset + I * Size,
                                      VT->getElementType(), Counter))
        Vec = B.CreateInsertElement(Vec, R, B.getInt64(I));
    return Vec;
  }
  if (!wordMarked(Map, Offset))
    return nullptr;
  // The bit-cast is valid because checkPayload has admitted 32-bit integer and float leaves only.
  Value *Word = LoadInRayWord(Counter++);
  return Word->getType() == T ? Word : B.CreateBitCast(Word, T);
}

void RayLowering::lowerVertexRead(CallInst *Call) {
  lower(Call, [&]() -> Value * {
    Type *Result = Call->getType();
    if (Call->arg_size() < 2 ||
        !Call->getArgOperand(0)->getType()->isIntegerTy() ||
        !Call->getArgOperand(1)->getType()->isIntegerTy() ||
        Result->isVoidTy()) {
      fail("a vertex read takes two integers and returns a value");
      return nullptr;
    }
    GlobalVariable *Vertices =
        CI.getBuiltinVariableByID(Call->getFunction(), 173);
    if (!Vertices || !Vertices->getValueType()->isArrayTy()) {
      fail("the shader has no vertex data (built-in variable 173) array");
      return nullptr;
    }
    Value *A = B.CreateZExtOrTrunc(Call->getArgOperand(0), B.getInt32Ty());
    // A constant byte number above 3 is refused, while a run-time one is cut to its low two bits,
    // which keeps the shift at 24 or less.
    if (auto *C = dyn_cast<ConstantInt>(A)) {
      if (C->getZExtValue() > 3) {
        fail("the ray has no vertex byte " + Twine(C->getZExtValue()));
        return nullptr;
      }
    } else {
      A = B.CreateAnd(A, i32(3));
    }
    // For byte 2 the shift is 16 and the mask 0xFF0000, so a word 9 of 0x00070000 yields vertex
    // index 7.
    Value *Shift = B.CreateMul(A, i32(8));
    Value *Byte = B.CreateLShr(
        B.CreateAnd(LoadInRayWord(9), B.CreateShl(i32(0xFF), Shift)), Shift);
    // The stride flag divided by four is the step between vertices in array elements. A flag of 32
    // gives 8, so vertex 7 with second argument 2 reads element 7 * 8 + 2 = 58.
    Value *Stride =
        i32(uint32_t(ReadIntegerModuleFlag("SPV.VertexStride") / 4));
    Value *Index = B.CreateAdd(
        B.CreateMul(Byte, Stride),
        B.CreateZExtOrTrunc(Call->getArgOperand(1), B.getInt32Ty()));
    Value *P = B.CreateGEP(Vertices->getValueType(), Vertices, {i32(0), Index});
    Type *Want = Result->getPointerTo(Vertices->getAddressSpace());
    if (P->getType() != Want)
      P = B.CreateBitCast(P, Want);
    return B.CreateLoad(Result, P);
  });
}

} // namespace vxray
