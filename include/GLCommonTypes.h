//===- GLCommonTypes.h - GLSL opaque sampler, image and matrix types ------===//
//
// Graphics shaders reach the library with samplers and images as opaque
// structs whose names end in a short suffix telling the GLSL type ("_s2d" a
// 2D float sampler, "_uI2dA" an unsigned 2D image array), and with matrices
// as named structs. One table, filled when the library is loaded, describes
// every suffix; these functions answer from it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_GLCOMMONTYPES_H
#define VX_INCLUDE_GLCOMMONTYPES_H

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <map>

namespace llvm {
class Type;
} // namespace llvm

// The generator's type specifiers, in the order of their mangle strings.
#define VX_GL_TYPE_SPECIFIERS(X)                                                                                            \
  X(invalid, "invalid")                                                                                                     \
  X(void, "void") X(d, "_d") X(d2, "_d2") X(d3, "_d3") X(d4, "_d4") X(                                                      \
      f, "_f") X(v2, "_v2") X(v3, "_v3") X(v4, "_v4") X(i, "_i") X(iv2,                                                     \
                                                                   "_iv2")                                                  \
      X(iv3, "_iv3") X(iv4, "_iv4") X(ui, "_ui") X(uv2, "_uv2") X(                                                          \
          uv3, "_uv3") X(uv4, "_uv4") X(b, "_b") X(bv2, "_bv2") X(bv3, "_bv3")                                              \
          X(bv4, "_bv4") X(dm2x2, "_dm2x2") X(dm2x3, "_dm2x3") X(dm2x4, "_dm2"                                              \
                                                                        "x4") X(dm3x2, "_dm3x2") X(                         \
              dm3x3, "_dm3x3") X(dm3x4, "_dm3x4")                                                                           \
              X(dm4x2, "_dm4x2") X(dm4x3, "_dm4x3") X(dm4x4, "_dm4x4") X(m2x2, "_m2x2") X(                                  \
                  m2x3,                                                                                                     \
                  "_m2x3") X(m2x4,                                                                                          \
                             "_m2x4") X(m3x2, "_m3x2")                                                                      \
                  X(m3x3, "_m3x3") X(m3x4, "_m3x4") X(m4x2, "_m4x2") X(m4x3, "_m4x3") X(m4x4, "_m4x4") X(                   \
                      s1d, "_s1d") X(s2d,                                                                                   \
                                     "_s2d") X(s3d, "_s3d")                                                                 \
                      X(sc, "_sc") X(s1dS, "_s1dS") X(s2dS, "_s2dS") X(                                                     \
                          scS, "_scS") X(s2dRS, "_s2dRS")                                                                   \
                          X(s1dAS, "_s1dAS") X(s2dAS, "_s2dAS") X(scAS, "_scA"                                              \
                                                                        "S") X(                                             \
                              s1dA,                                                                                         \
                              "_s1dA") X(s2dA,                                                                              \
                                         "_s2dA") X(is1dA, "_is1dA")                                                        \
                              X(is2dA, "_is2dA") X(us1dA, "_us1dA") X(us2dA, "_us2dA") X(s2dMSA, "_s2dMSA") X(              \
                                  is2dMSA, "_is2dMSA") X(us2dMSA,                                                           \
                                                         "_us2dMSA") X(s2dMSA0es, "_s2dMSA0es")                             \
                                  X(is2dMSA0es, "_is2dMSA0es") X(us2dMSA0es, "_us2dMSA0es") X(scA, "_scA") X(               \
                                      iscA,                                                                                 \
                                      "_iscA") X(uscA,                                                                      \
                                                 "_uscA") X(is1d, "_is1d")                                                  \
                                      X(is2d, "_is2d") X(is3d, "_is3d") X(isc, "_isc") X(us1d, "_us1d") X(us2d, "_us2d") X( \
                                          us3d,                                                                             \
                                          "_us3d") X(usc,                                                                   \
                                                     "_usc") X(s2dR, "_s2dR")                                               \
                                          X(is2dR, "_is2dR") X(us2dR, "_us2d"                                               \
                                                                      "R") X(sb, "_sb") X(                                  \
                                              isb, "_isb") X(usb,                                                           \
                                                             "_usb") X(s2dMS, "_s2dMS")                                     \
                                              X(is2dMS, "_is2dMS") X(us2dMS, "_us2dMS") X(                                  \
                                                  sE,                                                                       \
                                                  "_sE") X(sE2dYDE,                                                         \
                                                           "_sE2dYDE") X(sYUVcscSTE, "_sYUVcscSTE") X(I2d, "_I2d")          \
                                                  X(iI2d, "_iI2d") X(uI2d, "_"                                              \
                                                                           "u"                                              \
                                                                           "I"                                              \
                                                                           "2"                                              \
                                                                           "d") X(I3d, "_I3d") X(iI3d, "_iI3d") X(          \
                                                      uI3d,                                                                 \
                                                      "_uI3d") X(I1d,                                                       \
                                                                 "_I1d") X(iI1d, "_iI1d")                                   \
                                                      X(uI1d, "_uI1d") X(I2dR, "_I2dR") X(iI2dR, "_iI2dR") X(               \
                                                          uI2dR,                                                            \
                                                          "_uI2dR") X(Ib, "_I"                                              \
                                                                          "b")                                              \
                                                          X(iIb, "_iIb") X(uIb, "_uIb") X(Ic, "_Ic") X(                     \
                                                              iIc,                                                          \
                                                              "_iIc") X(uIc, "_uIc") X(I1dA, "_I1dA")                       \
                                                              X(iI1dA, "_iI1d"                                              \
                                                                       "A") X(uI1dA, "_uI1dA") X(                           \
                                                                  IcA,                                                      \
                                                                  "_IcA") X(iIcA, "_iIcA")                                  \
                                                                  X(uIcA, "_u"                                              \
                                                                          "Ic"                                              \
                                                                          "A") X(I2dA, "_I2dA") X(                          \
                                                                      iI2dA,                                                \
                                                                      "_iI2d"                                               \
                                                                      "A") X(uI2dA,                                         \
                                                                             "_uI2dA")                                      \
                                                                      X(I2dMSA, "_I2dMSA") X(                               \
                                                                          iI2dMSA,                                          \
                                                                          "_i"                                              \
                                                                          "I2"                                              \
                                                                          "dM"                                              \
                                                                          "S"                                               \
                                                                          "A") X(uI2dMSA,                                   \
                                                                                 "_uI2dMSA")                                \
                                                                          X(I2dMS, "_I2dMS") X(                             \
                                                                              iI2dMS,                                       \
                                                                              "_iI2dMS") X(uI2dMS,                          \
                                                                                           "_uI2dMS")                       \
                                                                              X(Aui, "_Aui") X(                             \
                                                                                  Tptr,                                     \
                                                                                  "_Tptr")                                  \
                                                                                  X(str, "_str") X(                         \
                                                                                      sub,                                  \
                                                                                      "_sub")                               \
                                                                                      X(rayprg,                             \
                                                                                        "_rayprg")

enum VXGENTypeSpecifierTAG : uint32_t {
#define VX_GL_TYPE_SPECIFIER_ENUM(Name, Mangle) VXGEN_TYPE_##Name,
  VX_GL_TYPE_SPECIFIERS(VX_GL_TYPE_SPECIFIER_ENUM)
#undef VX_GL_TYPE_SPECIFIER_ENUM
      VXGEN_TYPE_COUNT
};

class OpaqueTypeInfoMapGen {
public:
  // Texel kinds.
  enum : uint32_t { KindUnsigned = 0, KindSigned = 1, KindFloat = 2 };
  // Dimension codes of the shader core.
  enum : uint32_t { Dim1D = 0, Dim2D = 1, Dim3D = 2, DimCube = 3 };

  struct OpaqueTypeInfo {
    uint32_t uKind;
    uint8_t bArray; // for images also every cube image
    uint8_t bMultiSample;
    uint8_t bShadow;
    uint8_t bBuffer;
    uint32_t uDimCode;
    uint32_t uDimension; // coordinate lanes, an array layer included
  };

  // Suffix -> description; filled once at load time, read-only afterwards.
  static std::map<llvm::StringRef, OpaqueTypeInfo> asSamplerInfo;

  static void CreateSamplerInfo();
  // The row of a suffix ("_s2d"); null when the table has none.
  static const OpaqueTypeInfo *FindSamplerInfo(const char *Suffix);
  // The row of the type's suffix; null without a '_' or without a row.
  static const OpaqueTypeInfo *GetOpaqueTypeInfo(const llvm::Type *T);
};

namespace GLCommonTypes {

// Pointers to opaque types, arrays of single-member structs wrapping them
// and such arrays behind a pointer all unwind to the opaque type; null for
// an array whose element is not a struct.
llvm::Type *UnwindOpaqueType(const llvm::Type *T);

bool IsOpaqueTypeWithPrefix(llvm::StringRef Prefix, const llvm::Type *T);
bool IsSamplerType(const llvm::Type *T);
bool IsImageType(const llvm::Type *T);

bool IsMatrixType(const llvm::Type *T);
// Writes the column and row counts of a matrix type; returns the rows.
unsigned GetColumnMajorMatrixDimension(const llvm::Type *T, unsigned &Columns,
                                       unsigned &Rows);

// Empty when the unwound type is no named struct.
llvm::StringRef GetStructNameAfterTypeUnwind(const llvm::Type *T);

// "invalid" for values past the table.
const char *GetTypeSpecifierMangle(VXGENTypeSpecifierTAG Specifier);

// The queries below describe a type whose suffix the table knows; for any
// other type they answer false or 0.
bool IsFloatSamplerType(const llvm::Type *T);
// True for image types; then writes the dimension, whether texels are
// signed integers and the array flag.
bool IsUsedAsImage(const llvm::Type *T, unsigned &Dimension,
                   bool &SignedInteger, bool &Array);
// True for sampler types; then writes, in order, the multisample and array
// flags, whether texels are signed integers, whether they are integers at
// all, and the shadow and buffer flags.
bool IsUsedAsSampler(const llvm::Type *T, bool &MultiSample, bool &Array,
                     bool &SignedInteger, bool &Integer, bool &Shadow,
                     bool &Buffer);
unsigned GetImageSamplerDimension(const llvm::Type *T);
// The spatial coordinates: the dimension without the array layer.
unsigned GetImageSamplerCoordCount(const llvm::Type *T);
bool IsMultiSamplerImageType(const llvm::Type *T);
unsigned GetZRCDimByType(const llvm::Type *T);

// The value type of a texture lookup: float texels as float, integer texels
// as i32, or i16 under the relaxed-precision bit of the library's fast-math
// word; one value for a shadow sampler unless a vector is asked for, else
// four. Null for a type the table does not describe.
llvm::Type *TextureLookupType(const llvm::Type *T, bool VectorResult,
                              unsigned FastMathWord);

} // namespace GLCommonTypes

#endif
