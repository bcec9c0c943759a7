//===- GLCommonTypes.cpp - Queries on GLSL opaque and matrix types --------===//

#include "GLCommonTypes.h"

#include "platform/kvt/VxFastMath.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace {

// Classifies GLSL types by the LLVM struct that represents them. Sampler and image queries peel
// pointers and arrays off first and then test the struct's name, while matrix queries take the
// type as it is given. Finer properties such as dimension, arrayness and element kind come from
// the record that OpaqueTypeInfoMapGen finds for the type; without a record the answer is 0, false
// or null. The table below stands apart from this and maps type specifiers to their mangle
// strings.
const char *const TypeSpecifierMangles[] = {
#define VX_GL_TYPE_SPECIFIER_STRING(Name, Mangle) Mangle,
    VX_GL_TYPE_SPECIFIERS(VX_GL_TYPE_SPECIFIER_STRING)
#undef VX_GL_TYPE_SPECIFIER_STRING
};

// GetTypeSpecifierMangle() indexes the table with the specifier's value, so the table and the
// enumeration must grow together.
static_assert(sizeof(TypeSpecifierMangles) / sizeof(TypeSpecifierMangles[0]) ==
                  124,
              "one mangle string per type specifier");
static_assert(VXGEN_TYPE_COUNT == 124, "type specifiers 0 to 123");

// The first member of an array's element struct, looking through a pointer.
Type *firstMemberOfArrayElement(const Type *Array) {
  auto *ST = dyn_cast<StructType>(Array->getArrayElementType());
  if (!ST || ST->getNumElements() == 0)
    return nullptr;
  Type *Member = ST->getElementType(0);
  if (auto *PT = dyn_cast<PointerType>(Member))
    return PT->getPointerElementType();
  return Member;
}

// The opaque struct behind the type, when it is a struct at all.
StructType *opaqueStruct(const Type *T) {
  // Unwinding takes off two pointer levels at most and leaves an array found behind them in place,
  // so that array is opened here.
  Type *U = GLCommonTypes::UnwindOpaqueType(T);
  if (U && U->isArrayTy())
    U = firstMemberOfArrayElement(U);
  return dyn_cast_or_null<StructType>(U);
}

using Info = OpaqueTypeInfoMapGen::OpaqueTypeInfo;

const Info *infoIf(bool Holds, const Type *T) {
  return Holds ? OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T) : nullptr;
}

} // namespace

// For a struct S, both S* and S** give S. An array, or a pointer to one, gives the first member of
// its element struct, or null when the element is no struct or has no members. A type that is
// neither pointer nor array comes back unchanged.
Type *GLCommonTypes::UnwindOpaqueType(const Type *T) {
  if (!T)
    return nullptr;
  if (auto *PT = dyn_cast<PointerType>(T)) {
    Type *E = PT->getPointerElementType();
    if (E->isArrayTy())
      return firstMemberOfArrayElement(E);
    if (auto *EP = dyn_cast<PointerType>(E))
      return EP->getPointerElementType();
    return E;
  }
  if (T->isArrayTy())
    return firstMemberOfArrayElement(T);
  return const_cast<Type *>(T);
}

bool GLCommonTypes::IsOpaqueTypeWithPrefix(StringRef Prefix, const Type *T) {
  // Literal structs carry no name and getName() asserts on them, so they are ruled out before the
  // name is read. A struct with members is no opaque type, whatever its name.
  StructType *ST = opaqueStruct(T);
  return ST && !ST->isLiteral() && ST->getNumElements() == 0 &&
         ST->getName().startswith(Prefix);
}

bool GLCommonTypes::IsSamplerType(const Type *T) {
  return IsOpaqueTypeWithPrefix("sampler", T);
}

bool GLCommonTypes::IsImageType(const Type *T) {
  return IsOpaqueTypeWithPrefix("image", T);
}

bool GLCommonTypes::IsMatrixType(const Type *T) {
  auto *ST = dyn_cast_or_null<StructType>(T);
  return ST && !ST->isLiteral() && ST->getNumElements() > 0 &&
         ST->getName().startswith("matrix");
}

unsigned GLCommonTypes::GetColumnMajorMatrixDimension(const Type *T,
                                                      unsigned &Columns,
                                                      unsigned &Rows) {
  // A matrix struct holding [3 x { <4 x float> }] sets Columns to 3 and Rows to 4 and returns 4. A
  // type that is no matrix leaves both at 0; a column that is neither vector nor array leaves only
  // Rows at 0.
  Columns = Rows = 0;
  if (!IsMatrixType(T))
    return 0;
  auto *ColumnArray = dyn_cast<ArrayType>(T->getStructElementType(0));
  if (!ColumnArray)
    return 0;
  Columns = ColumnArray->getNumElements();
  Type *Column = ColumnArray->getElementType();
  // Columns come wrapped in a struct; a bare vector column is read as is.
  if (auto *Wrapper = dyn_cast<StructType>(Column))
    Column = Wrapper->getNumElements() ? Wrapper->getElementType(0) : nullptr;
  if (auto *VT = dyn_cast_or_null<FixedVectorType>(Column))
    Rows = VT->getNumElements();
  else if (auto *AT = dyn_cast_or_null<ArrayType>(Column))
    Rows = AT->getNumElements();
  return Rows;
}

StringRef GLCommonTypes::GetStructNameAfterTypeUnwind(const Type *T) {
  StructType *ST = opaqueStruct(T);
  return ST && ST->hasName() ? ST->getName() : StringRef();
}

const char *GLCommonTypes::GetTypeSpecifierMangle(VXGENTypeSpecifierTAG S) {
  return S < VXGEN_TYPE_COUNT ? TypeSpecifierMangles[S]
                              : TypeSpecifierMangles[VXGEN_TYPE_invalid];
}

bool GLCommonTypes::IsFloatSamplerType(const Type *T) {
  const Info *I = OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T);
  // Kinds are compared by their order: everything up to KindSigned counts as integer, here and in
  // TextureLookupType().
  return I && I->uKind > OpaqueTypeInfoMapGen::KindSigned;
}

bool GLCommonTypes::IsUsedAsImage(const Type *T, unsigned &Dimension,
                                  bool &SignedInteger, bool &Array) {
  const Info *I = infoIf(IsImageType(T), T);
  // On a false return the output parameters have not been written.
  if (!I)
    return false;
  Dimension = I->uDimension;
  SignedInteger = I->uKind == OpaqueTypeInfoMapGen::KindSigned;
  Array = I->bArray;
  return true;
}

bool GLCommonTypes::IsUsedAsSampler(const Type *T, bool &MultiSample,
                                    bool &Array, bool &SignedInteger,
                                    bool &Integer, bool &Shadow, bool &Buffer) {
  const Info *I = infoIf(IsSamplerType(T), T);
  if (!I)
    return false;
  MultiSample = I->bMultiSample;
  Array = I->bArray;
  SignedInteger = I->uKind == OpaqueTypeInfoMapGen::KindSigned;
  Integer = I->uKind < OpaqueTypeInfoMapGen::KindFloat;
  Shadow = I->bShadow;
  Buffer = I->bBuffer;
  return true;
}

unsigned GLCommonTypes::GetImageSamplerDimension(const Type *T) {
  const Info *I = OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T);
  return I ? I->uDimension : 0;
}

unsigned GLCommonTypes::GetImageSamplerCoordCount(const Type *T) {
  const Info *I = OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T);
  if (!I)
    return 0;
  // The dimension of an arrayed type includes the layer, so 3 gives 2 coordinates. Testing for 0
  // first keeps the unsigned subtraction from wrapping.
  return I->bArray && I->uDimension ? I->uDimension - 1 : I->uDimension;
}

bool GLCommonTypes::IsMultiSamplerImageType(const Type *T) {
  const Info *I = OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T);
  return I && I->bMultiSample;
}

unsigned GLCommonTypes::GetZRCDimByType(const Type *T) {
  const Info *I = OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T);
  return I ? I->uDimCode : 0;
}

Type *GLCommonTypes::TextureLookupType(const Type *T, bool VectorResult,
                                       unsigned FastMathWord) {
  const Info *I = OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T);
  if (!I)
    return nullptr;
  LLVMContext &C = T->getContext();
  Type *Elem;
  if (I->uKind > OpaqueTypeInfoMapGen::KindSigned)
    Elem = Type::getFloatTy(C);
  else if (FastMathWord & kvt::VXFM_RelaxedPrecision)
    Elem = Type::getInt16Ty(C);
  else
    Elem = Type::getInt32Ty(C);
  // A shadow lookup yields one scalar unless the caller asks for a vector; other lookups yield
  // four components either way.
  if (I->bShadow && !VectorResult)
    return Elem;
  return FixedVectorType::get(Elem, 4);
}
