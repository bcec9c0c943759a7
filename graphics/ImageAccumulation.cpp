//===- ImageAccumulation.cpp - Adding into an image through a record ------===//
//
// "::KVT::ImageAdd"(image, coordinate, value) becomes one "::KVT::FBAccum"
// call with a packed record: the pixel word with the image state's field
// as addend, the lane count in the top two bits of a word, and the value's
// lanes as 32-bit words. The record holds 32-bit lanes only and its count
// word two bits, so other values are refused.
//
//===----------------------------------------------------------------------===//

#include "graphics/RayTracing.h"

#include "platform/kvt/VxIntrinsics.h"
#include "utility/Calls.h"
#include "utility/Names.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace vxray {

namespace {

bool lanesOf32Bits(Type *T) {
  Type *E = T->getScalarType();
  return E->isIntegerTy(32) || E->isFloatTy();
}

} // namespace

void RayLowering::lowerImageAdd(CallInst *Call) {
  lower(Call, [&]() -> Value * {
    if (Call->arg_size() < 3) {
      fail("an image addition takes an image, a coordinate and a value");
      return nullptr;
    }
    Value *Image = Call->getArgOperand(0);
    Value *Coord = Call->getArgOperand(1);
    Value *V = Call->getArgOperand(2);
    auto *CT = dyn_cast<FixedVectorType>(Coord->getType());
    if (!CT || CT->getNumElements() != 2 || !lanesOf32Bits(CT)) {
      fail("the coordinate is no pair of 32-bit integer or float lanes");
      return nullptr;
    }
    auto *VT = dyn_cast<FixedVectorType>(V->getType());
    unsigned N = VT ? VT->getNumElements() : 1;
    if ((!VT && !V->getType()->isSingleValueType()) ||
        V->getType()->isPointerTy() || !lanesOf32Bits(V->getType()) || N > 4) {
      fail("the value is no scalar or vector of one to four 32-bit lanes");
      return nullptr;
    }

    auto *StateTy = FixedVectorType::get(B.getInt32Ty(), 4);
    auto *StateFT = FunctionType::get(StateTy, {Image->getType()}, false);
    CallInst *State =
        callNamed(Utility::GetMangledName("__KVT_GetImageState", StateFT),
                  StateTy, {Image});
    if (!State)
      return nullptr;
    Value *E = B.CreateExtractElement(State, B.getInt64(0));
    std::string FieldName =
        kvt::getVxIntrinsicName(kvt::zrc_vxop81, {E->getType()});
    bool Existed = M.getFunction(FieldName) != nullptr;
    Function *Field =
        kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_vxop81, {E->getType()});
    if (Field && !Existed)
      Declared.push_back(Field);
    if (!Field) {
      fail("the target's field extract cannot be declared");
      return nullptr;
    }
    Value *S = Utility::CreateCall(B, Field, {E, i32(0), i32(32)});
    Value *Address = PackPixelWord(Coord, S);

    auto *Element = StructType::get(M.getContext(), {B.getInt32Ty()}, true);
    auto *RecordTy = ArrayType::get(Element, N + 2);
    Value *Record = UndefValue::get(RecordTy);
    Record = B.CreateInsertValue(Record, Address, {0, 0});
    Record = B.CreateInsertValue(Record, i32(((N - 1) & 3) << 30), {1, 0});
    for (unsigned I = 0; I < N; ++I) {
      Value *Lane = VT ? B.CreateExtractElement(V, B.getInt64(I)) : V;
      if (Lane->getType()->isFloatingPointTy())
        Lane = B.CreateBitCast(Lane, B.getInt32Ty());
      Record = B.CreateInsertValue(Record, Lane, {I + 2, 0});
    }
    return callNamed("::KVT::FBAccum", B.getVoidTy(), {Record, i32(N + 2)});
  });
}

} // namespace vxray
