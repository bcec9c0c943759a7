//===- LLVMIRWriterImage.cpp - Image, sampling and interpolation calls ----===//
//
// Image and sampling built-ins are not expanded here: their writers call
// body-less "__KVT_" functions named after the image type and options,
// which the graphics built-in lowering turns into GPU instructions. Only the
// coordinate adjustment and the per-sampler and per-image table lookups are
// written out.
//
// A shared body serves every caller, so the sampler's position among the
// module's sampler globals is computed in the body from the sampler
// argument, never taken from one caller.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "GLCommonTypes.h"
#include "LLVMIRWriter.h"
#include "utility/Calls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace LLVMIRWriter {
using Internal::Builder;
using Internal::Register;

namespace {

// The function that holds the insertion point. Failures are reported against it, and the sampling
// calls put its name into theirs.
Function *writtenFunction() { return Builder().GetInsertBlock()->getParent(); }

Module &module() { return *Builder().GetInsertBlock()->getModule(); }

// Control comes back after the failure is recorded, so each caller must still go on with a value
// of the right type, usually undef or zero.
void failWriting(const Twine &Message) {
  FailBuiltinBody(*writtenFunction(), Message);
}

StringRef typeName(const Register &R) {
  return GLCommonTypes::GetStructNameAfterTypeUnwind(R.GetType());
}

// From the first "_" of the image's type name to its end.
std::string imageSuffix(const Register &Image) {
  StringRef Name = typeName(Image);
  // The underscore stays part of the suffix. A name without one gives an empty suffix, and the
  // generated call is then named by its prefix alone.
  size_t Pos = Name.find('_');
  return Pos == StringRef::npos ? std::string() : Name.substr(Pos).str();
}

// A call of the body-less function Name(operands) returning Result.
Register callGenerated(const Twine &Name, Type *Result,
                       ArrayRef<Value *> Operands, bool WithFastMath) {
  // The signature is built from the operands as passed, so all uses of one name in a module must
  // agree in operand and result types.
  SmallVector<Type *, 8> Params;
  for (Value *V : Operands)
    Params.push_back(V->getType());
  FunctionType *FT = FunctionType::get(Result, Params, false);
  std::string N = Name.str();
  Function *F = module().getFunction(N);
  // LLVM keeps one object for each distinct function type, so comparing the pointers compares the
  // types.
  if (F && F->getFunctionType() != FT) {
    failWriting("\"" + N + "\" is declared with another type");
    // There is no undef of type void, hence the null value for calls without a result.
    return Register(Result->isVoidTy() ? nullptr : UndefValue::get(Result));
  }
  if (!F)
    F = Function::Create(FT, GlobalValue::ExternalLinkage, N, module());
  CallInst *C = Utility::CreateCall(Builder(), F, Operands);
  // Fast-math flags belong on floating results only, so a caller may pass WithFastMath without
  // knowing whether its result is an integer.
  if (WithFastMath && Result->isFPOrFPVectorTy())
    Internal::ApplyFastMath(C);
  return Register(C);
}

// V must be an integer of at most 32 bits, as a sign extension cannot narrow.
Value *sextTo32(Value *V) {
  IRBuilder<> &B = Builder();
  return V->getType()->isIntegerTy(32) ? V : B.CreateSExt(V, B.getInt32Ty());
}

// Entry Index of built-in variable G: element 0 of element Index.
Value *builtinEntry(GlobalVariable *G, Value *Index) {
  IRBuilder<> &B = Builder();
  // The first zero steps through the pointer to the global itself, Index selects the entry, and
  // the last zero takes the first element inside that entry.
  Value *Idx[] = {B.getInt32(0), Index, B.getInt32(0)};
  Value *Addr = B.CreateInBoundsGEP(G->getValueType(), G, Idx);
  return B.CreateLoad(Addr->getType()->getPointerElementType(), Addr);
}

// Null if no ComputeInfo is set. Both callers test for null: CallKVTSampleBaseLevelIndex fails the
// body, while AdjustImageCoord falls back to layer 0.
GlobalVariable *builtinVariable(unsigned Id) {
  ComputeInfo *CI = llvm::BuiltinsWriterPass::psCI.get();
  return CI ? CI->getBuiltinVariableByID(writtenFunction(), Id) : nullptr;
}

// Puts the image in front of the other operands and fixes the result to i32. The atomic operations
// below all go through here.
Register imageCall(const char *Prefix, const Register &Image,
                   ArrayRef<Value *> Rest) {
  SmallVector<Value *, 4> Ops = {Image.GetValue()};
  Ops.append(Rest.begin(), Rest.end());
  return callGenerated(Prefix + imageSuffix(Image), Builder().getInt32Ty(), Ops,
                       false);
}

} // namespace

namespace Inst {

Value *SamplerIndex(Value *Sampler) {
  IRBuilder<> &B = Builder();
  SmallVector<GlobalVariable *, 8> Samplers;
  // A sampler's number is its place in this walk over the module's globals. Adding, removing or
  // reordering sampler globals after a body is written would make the numbers in that body stale.
  for (GlobalVariable &G : module().globals())
    if (GLCommonTypes::IsSamplerType(G.getType()))
      Samplers.push_back(&G);
  // Casts are stripped first, so a global passed through a pointer cast is still recognised. The
  // answer is -1 for anything else.
  auto position = [&](Value *V) -> int {
    V = V->stripPointerCasts();
    for (unsigned I = 0; I < Samplers.size(); ++I)
      if (Samplers[I] == V)
        return int(I);
    return -1;
  };

  // A sampler the writer names directly.
  if (!isa<Argument>(Sampler)) {
    // The position is known while writing, so a plain constant is enough. After a failure 0 stands
    // in to keep the code well typed.
    int P = position(Sampler);
    if (P < 0)
      failWriting("a sampler that is none of the module's sampler globals");
    return B.getInt32(P < 0 ? 0 : unsigned(P));
  }
  // Every caller must pass one of the sampler globals.
  auto *A = cast<Argument>(Sampler);
  // Looks at the calls of this function that exist now and checks the operand in the same position
  // as the argument. This only validates the callers; the index itself is computed at run time
  // below.
  for (User *U : A->getParent()->users())
    if (auto *CB = dyn_cast<CallBase>(U))
      if (A->getArgNo() < CB->arg_size() &&
          position(CB->getArgOperand(A->getArgNo())) < 0)
        failWriting("a caller passes a sampler that is none of the module's "
                    "sampler globals");
  // The comparisons below cast each global to the argument's type, which works only for a pointer.
  if (!A->getType()->isPointerTy()) {
    failWriting("a sampler argument that is no pointer");
    return B.getInt32(0);
  }
  // Compared with each global in module order: one body, every caller's
  // own sampler.
  Value *Index = B.getInt32(0);
  // Runs from the last sampler down to 1; sampler 0 needs no comparison because it is the starting
  // value. With three samplers it compares 2 and then 1, giving "1 if equal to the second, else 2
  // if equal to the third, else 0". With one sampler or none the loop does not run and the index
  // is constant 0.
  for (unsigned I = Samplers.size(); I-- > 1;) {
    // A global and the argument may differ in pointee type or address space, while a comparison
    // needs two operands of one type.
    Constant *G = ConstantExpr::getPointerBitCastOrAddrSpaceCast(Samplers[I],
                                                                 A->getType());
    Index = B.CreateSelect(B.CreateICmpEQ(A, G), B.getInt32(I), Index);
  }
  return Index;
}

// Loads the entry that built-in variable Id holds for this sampler, using the index from
// SamplerIndex. A missing variable fails the body and returns an undef i32.
Register CallKVTSampleBaseLevelIndex(const Register &Sampler, unsigned Id) {
  GlobalVariable *G = builtinVariable(Id);
  if (!G) {
    failWriting("the module has no built-in variable " + Twine(Id));
    return Register(UndefValue::get(Builder().getInt32Ty()));
  }
  return Register(builtinEntry(G, SamplerIndex(Sampler.GetValue())));
}

// The ending of the image's type name picks one of three treatments: "I2d" builds a three-lane
// coordinate, "b" leaves the coordinate alone, and other names widen narrow vectors. Index is read
// only in the first case and is ignored otherwise.
Value *AdjustImageCoord(const Register &Image, const Register &Coord,
                        const Register &Index) {
  IRBuilder<> &B = Builder();
  StringRef Name = typeName(Image);
  Value *C = Coord.GetValue();
  if (Name.endswith("I2d")) {
    // Lanes 0 and 1 take the two coordinates as 32-bit values; lane 2 takes the layer read from
    // the built-in variable at Index, or 0 if the module has no such variable.
    Value *V = UndefValue::get(FixedVectorType::get(B.getInt32Ty(), 3));
    for (unsigned L = 0; L < 2; ++L)
      V = B.CreateInsertElement(
          V, sextTo32(B.CreateExtractElement(C, B.getInt32(L))), B.getInt32(L));
    GlobalVariable *G = builtinVariable(165);
    Value *Layer =
        G ? sextTo32(builtinEntry(G, Index.GetValue())) : B.getInt32(0);
    return B.CreateInsertElement(V, Layer, B.getInt32(2));
  }
  if (Name.endswith("b"))
    return C;
  Type *T = C->getType();
  unsigned W = T->getScalarSizeInBits();
  // Scalars pass at any width; only vectors whose elements are not 32 bits wide go on to the
  // extension.
  if (W == 32 || !T->isVectorTy())
    return C;
  // Elements double in width and keep their sign: a vector of two i16 becomes one of two i32.
  return B.CreateSExt(
      C, FixedVectorType::get(B.getIntNTy(2 * W),
                              cast<FixedVectorType>(T)->getNumElements()));
}

void Imagestore(const Register &Image, const Register &Coord,
                const Register &Data, const Register &Index) {
  IRBuilder<> &B = Builder();
  std::string Suffix = imageSuffix(Image);
  // Packing comes first because its result, always four floats, is the operand that the write call
  // takes. Both functions share the image's suffix.
  Register Packed = callGenerated("__KVT_ProgPack" + Suffix,
                                  FixedVectorType::get(B.getFloatTy(), 4),
                                  {Image.GetValue(), Data.GetValue()}, true);
  Value *C = AdjustImageCoord(Image, Coord, Index);
  callGenerated("__KVT_TexWrite" + Suffix, B.getVoidTy(),
                {Image.GetValue(), C, Packed.GetValue(), B.getInt32(0)}, false);
}

// The operations differ only in the prefix. The type of Data becomes part of the declared
// signature but not of the name, so two data types used with one image type and operation make
// callGenerated fail the body.
#define VX_IMAGE_ATOMIC(Op, Prefix)                                            \
  Register Imageatomic##Op(const Register &Image, const Register &Coord,       \
                           const Register &Data, const Register &Index) {      \
    return imageCall(                                                          \
        Prefix, Image,                                                         \
        {AdjustImageCoord(Image, Coord, Index), Data.GetValue()});             \
  }
VX_IMAGE_ATOMIC(add, "__KVT_AtomicAdd")
VX_IMAGE_ATOMIC(min, "__KVT_AtomicMin")
VX_IMAGE_ATOMIC(max, "__KVT_AtomicMax")
VX_IMAGE_ATOMIC(and, "__KVT_AtomicAnd")
VX_IMAGE_ATOMIC(or, "__KVT_AtomicOr")
VX_IMAGE_ATOMIC(xor, "__KVT_AtomicXor")
VX_IMAGE_ATOMIC(exchange, "__KVT_AtomicExchange")
#undef VX_IMAGE_ATOMIC

Register Imageatomiccompswap(const Register &Image, const Register &Coord,
                             const Register &Compare, const Register &Data,
                             const Register &Index) {
  // The data before the compare value: the generated function's order.
  return imageCall("__KVT_AtomicCompSwap", Image,
                   {AdjustImageCoord(Image, Coord, Index), Data.GetValue(),
                    Compare.GetValue()});
}

Register Imageload(const Register &Image, const Register &Coord,
                   const Register &Index) {
  IRBuilder<> &B = Builder();
  std::string Suffix = imageSuffix(Image);
  // Position 0 of the suffix is the underscore, so position 1 is the first letter after it; "i" or
  // "u" there selects integer lanes. The size test covers an image type without a suffix.
  bool Integer = Suffix.size() > 1 && (Suffix[1] == 'i' || Suffix[1] == 'u');
  Type *Result =
      FixedVectorType::get(Integer ? B.getInt32Ty() : B.getFloatTy(), 4);
  Constant *I0 = B.getInt32(0);
  Constant *F0 = ConstantFP::get(B.getFloatTy(), 0.0);
  // Fast math is requested in both cases, but callGenerated applies it only when the lanes are
  // floats.
  return callGenerated("__KVT_Sample.LOD." + Suffix, Result,
                       {Image.GetValue(), AdjustImageCoord(Image, Coord, Index),
                        I0, F0, I0, I0, I0, F0},
                       true);
}

Register Imagesize(const Register &Image, bool Elements32) {
  IRBuilder<> &B = Builder();
  Type *E = Elements32 ? B.getInt32Ty() : B.getInt16Ty();
  ComputeInfo *CI = llvm::BuiltinsWriterPass::psCI.get();
  // Without a ComputeInfo the image counts as one-dimensional. One dimension yields a plain
  // integer, not a one-lane vector.
  unsigned N = CI ? CI->getImageDimension(Image.GetValue()) : 1;
  Type *Result = N > 1 ? FixedVectorType::get(E, N) : E;
  // The 16-bit form has a name of its own: both may size one image type.
  return callGenerated("__KVT_ImageDim" + imageSuffix(Image) +
                           (Elements32 ? "" : ".i16"),
                       Result, {Image.GetValue()}, false);
}

Register CallKVTSampleFunc(StringRef Options, ArrayRef<Register> Operands,
                           bool FourComponents) {
  SmallVector<Value *, 8> Ops;
  for (const Register &R : Operands)
    Ops.push_back(R.GetValue());
  // The first operand must be the sampler, as its type alone decides the result type. An empty
  // list or a type without a table entry fails the body and returns four undef floats.
  Type *Result = Operands.empty() ? nullptr
                                  : GLCommonTypes::TextureLookupType(
                                        Operands[0].GetType(), FourComponents,
                                        Internal::FastMathWord());
  if (!Result) {
    failWriting("a sampling call without a sampler the tables describe");
    return Register(
        UndefValue::get(FixedVectorType::get(Builder().getFloatTy(), 4)));
  }
  // The name of the function being written is part of the call's name, so bodies do not share
  // declarations. Within one body, two calls with equal Options must have equal operand types.
  return callGenerated("__KVT_Sample." + Options + writtenFunction()->getName(),
                       Result, Ops, true);
}

Register CallKVTSampleDimFunc(ArrayRef<Register> Operands) {
  IRBuilder<> &B = Builder();
  SmallVector<Value *, 8> Ops;
  for (const Register &R : Operands)
    Ops.push_back(R.GetValue());
  // The first operand's type gives the number of dimensions; an empty list counts as one and
  // returns a single i32.
  unsigned N =
      Operands.empty()
          ? 1
          : GLCommonTypes::GetImageSamplerDimension(Operands[0].GetType());
  Type *Result =
      N > 1 ? (Type *)FixedVectorType::get(B.getInt32Ty(), N) : B.getInt32Ty();
  std::string First = Operands.empty() ? "" : typeName(Operands[0]).str();
  return callGenerated("__KVT_SampleDim." + First +
                           writtenFunction()->getName(),
                       Result, Ops, false);
}

Register CallKVTInterPolateFunc(StringRef Suffix, ArrayRef<Register> Operands) {
  IRBuilder<> &B = Builder();
  SmallVector<Value *, 8> Ops;
  for (const Register &R : Operands)
    Ops.push_back(R.GetValue());
  Type *Result = B.getFloatTy();
  // The result takes its lane count from what the first operand points to: a pointer to a two-lane
  // vector gives two floats. A pointer to a scalar, a non-pointer or an empty list gives one
  // float.
  if (!Operands.empty())
    if (auto *PT = dyn_cast<PointerType>(Operands[0].GetType()))
      if (auto *VT = dyn_cast<FixedVectorType>(PT->getPointerElementType()))
        Result = FixedVectorType::get(B.getFloatTy(), VT->getNumElements());
  return callGenerated("__KVT_InterPolateAt" + Suffix, Result, Ops, true);
}

// The name is fixed, so one declaration serves the module and X must have the same type at every
// use.
Register CallKVTQuantizeToF16Func(const Register &X) {
  return callGenerated("__KVT_QuantizeToF16", Builder().getFloatTy(),
                       {X.GetValue()}, false);
}

} // namespace Inst
} // namespace LLVMIRWriter
