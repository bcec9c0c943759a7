//===- OpaqueTypeInfoMapGen.cpp - The GLSL sampler and image table -------===//
//
// One row per suffix that a sampler or image struct name ends in. The table
// is filled by a static initialiser and only read afterwards, so compiles on
// any number of threads may query it.
//
//===----------------------------------------------------------------------===//

#include "GLCommonTypes.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace {

// Turns the name of a sampler or image struct type into a record of its properties. A constant
// array is copied into the map asSamplerInfo while static objects are being built, through the
// constructor of a helper object. One lookup takes a ready suffix, the other cuts the suffix out
// of a type's struct name; both search the same map. A hit is a pointer into the map itself, so
// callers own nothing, and a miss is null.
struct SamplerInfoRow {
  // The map's keys are StringRefs to this text, not copies, so it must outlive the map, as string
  // literals do.
  const char *Suffix;
  OpaqueTypeInfoMapGen::OpaqueTypeInfo Info;
};

// kind, array, multisample, shadow, buffer, dimension code, dimension
const SamplerInfoRow SamplerInfoRows[] = {
    {"_s1d", {2, 0, 0, 0, 0, 0, 1}},
    {"_s2d", {2, 0, 0, 0, 0, 1, 2}},
    {"_s3d", {2, 0, 0, 0, 0, 2, 3}},
    {"_sc", {2, 0, 0, 0, 0, 3, 2}},
    {"_s1dS", {2, 0, 0, 1, 0, 0, 1}},
    {"_s2dS", {2, 0, 0, 1, 0, 1, 2}},
    {"_scS", {2, 0, 0, 1, 0, 3, 2}},
    {"_s2dRS", {2, 0, 0, 1, 0, 1, 3}},
    {"_s1dAS", {2, 1, 0, 1, 0, 0, 2}},
    {"_s2dAS", {2, 1, 0, 1, 0, 1, 3}},
    {"_scAS", {2, 1, 0, 1, 0, 3, 3}},
    {"_s1dA", {2, 1, 0, 0, 0, 0, 2}},
    {"_s2dA", {2, 1, 0, 0, 0, 1, 3}},
    {"_is1dA", {1, 1, 0, 0, 0, 0, 2}},
    {"_is2dA", {1, 1, 0, 0, 0, 1, 3}},
    {"_us1dA", {0, 1, 0, 0, 0, 0, 2}},
    {"_us2dA", {0, 1, 0, 0, 0, 1, 3}},
    {"_s2dMSA", {2, 1, 1, 0, 0, 1, 3}},
    {"_is2dMSA", {1, 1, 1, 0, 0, 1, 3}},
    {"_us2dMSA", {0, 1, 1, 0, 0, 1, 3}},
    {"_s2dMSA0es", {2, 1, 1, 0, 0, 1, 3}},
    {"_is2dMSA0es", {1, 1, 1, 0, 0, 1, 3}},
    {"_us2dMSA0es", {0, 1, 1, 0, 0, 1, 3}},
    {"_scA", {2, 1, 0, 0, 0, 3, 3}},
    {"_iscA", {1, 1, 0, 0, 0, 3, 3}},
    {"_uscA", {0, 1, 0, 0, 0, 3, 3}},
    {"_is1d", {1, 0, 0, 0, 0, 0, 1}},
    {"_is2d", {1, 0, 0, 0, 0, 1, 2}},
    {"_is3d", {1, 0, 0, 0, 0, 2, 3}},
    {"_isc", {1, 0, 0, 0, 0, 3, 2}},
    {"_us1d", {0, 0, 0, 0, 0, 0, 1}},
    {"_us2d", {0, 0, 0, 0, 0, 1, 2}},
    {"_us3d", {0, 0, 0, 0, 0, 2, 3}},
    {"_usc", {0, 0, 0, 0, 0, 3, 2}},
    {"_s2dR", {2, 0, 0, 0, 0, 1, 2}},
    {"_is2dR", {1, 0, 0, 0, 0, 1, 2}},
    {"_us2dR", {0, 0, 0, 0, 0, 1, 2}},
    {"_sb", {2, 0, 0, 0, 1, 1, 1}},
    {"_isb", {1, 0, 0, 0, 1, 1, 1}},
    {"_usb", {0, 0, 0, 0, 1, 1, 1}},
    {"_s2dMS", {2, 0, 1, 0, 0, 1, 2}},
    {"_is2dMS", {1, 0, 1, 0, 0, 1, 2}},
    {"_us2dMS", {0, 0, 1, 0, 0, 1, 2}},
    {"_sE", {2, 0, 0, 0, 0, 1, 2}},
    {"_I2d", {2, 0, 0, 0, 0, 1, 2}},
    {"_iI2d", {1, 0, 0, 0, 0, 1, 2}},
    {"_uI2d", {0, 0, 0, 0, 0, 1, 2}},
    {"_I3d", {2, 0, 0, 0, 0, 2, 3}},
    {"_iI3d", {1, 0, 0, 0, 0, 2, 3}},
    {"_uI3d", {0, 0, 0, 0, 0, 2, 3}},
    {"_I1d", {2, 0, 0, 0, 0, 0, 1}},
    {"_iI1d", {1, 0, 0, 0, 0, 0, 1}},
    {"_uI1d", {0, 0, 0, 0, 0, 0, 1}},
    {"_I2dR", {2, 0, 0, 0, 0, 1, 2}},
    {"_iI2dR", {1, 0, 0, 0, 0, 1, 2}},
    {"_uI2dR", {0, 0, 0, 0, 0, 1, 2}},
    {"_Ib", {2, 0, 0, 0, 0, 1, 1}},
    {"_iIb", {1, 0, 0, 0, 0, 1, 1}},
    {"_uIb", {0, 0, 0, 0, 0, 1, 1}},
    {"_Ic", {2, 1, 0, 0, 0, 1, 2}},
    {"_iIc", {1, 1, 0, 0, 0, 1, 2}},
    {"_uIc", {0, 1, 0, 0, 0, 1, 2}},
    {"_I1dA", {2, 1, 0, 0, 0, 0, 2}},
    {"_iI1dA", {1, 1, 0, 0, 0, 0, 2}},
    {"_uI1dA", {0, 1, 0, 0, 0, 0, 2}},
    {"_IcA", {2, 1, 0, 0, 0, 1, 3}},
    {"_iIcA", {1, 1, 0, 0, 0, 1, 3}},
    {"_uIcA", {0, 1, 0, 0, 0, 1, 3}},
    {"_I2dA", {2, 1, 0, 0, 0, 1, 3}},
    {"_iI2dA", {1, 1, 0, 0, 0, 1, 3}},
    {"_uI2dA", {0, 1, 0, 0, 0, 1, 3}},
    {"_I2dMSA", {2, 1, 1, 0, 0, 1, 3}},
    {"_iI2dMSA", {1, 1, 1, 0, 0, 1, 3}},
    {"_uI2dMSA", {0, 1, 1, 0, 0, 1, 3}},
    {"_I2dMS", {2, 0, 1, 0, 0, 1, 2}},
    {"_iI2dMS", {1, 0, 1, 0, 0, 1, 2}},
    {"_uI2dMS", {0, 0, 1, 0, 0, 1, 2}},
};

// Adding or dropping a row stops the build until this count is changed too. It would not notice a
// suffix entered twice.
static_assert(sizeof(SamplerInfoRows) / sizeof(SamplerInfoRows[0]) == 77,
              "one row per sampler and image suffix");

struct SamplerInfoInitialiser {
  SamplerInfoInitialiser() { OpaqueTypeInfoMapGen::CreateSamplerInfo(); }
};

} // namespace

// Defined before the initialiser below, so constructed before it fills it.
std::map<StringRef, OpaqueTypeInfoMapGen::OpaqueTypeInfo>
    OpaqueTypeInfoMapGen::asSamplerInfo;

// Constructing this object fills the map. Static objects in other source files may be built
// earlier, so a lookup from one of their constructors cannot rely on the map.
static SamplerInfoInitialiser sSamplerInfoInitialiser;

// emplace leaves an existing key alone, so of two rows with the same suffix the first would win,
// and a repeated call changes nothing.
void OpaqueTypeInfoMapGen::CreateSamplerInfo() {
  for (const SamplerInfoRow &Row : SamplerInfoRows)
    asSamplerInfo.emplace(Row.Suffix, Row.Info);
}

// The suffix must equal a whole key, leading underscore included: "_s2d" is found, "s2d" is not.
const OpaqueTypeInfoMapGen::OpaqueTypeInfo *
OpaqueTypeInfoMapGen::FindSamplerInfo(const char *Suffix) {
  if (!Suffix)
    return nullptr;
  auto It = asSamplerInfo.find(Suffix);
  return It == asSamplerInfo.end() ? nullptr : &It->second;
}

// Works on the text of the struct name: drops a numeric tail, cuts at the first underscore and
// looks up the rest. "struct._s2dA.12" becomes "_s2dA", whose row has array set and dimension 3.
const OpaqueTypeInfoMapGen::OpaqueTypeInfo *
OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(const Type *T) {
  StringRef Name = GLCommonTypes::GetStructNameAfterTypeUnwind(T);
  // Another module's type of the same name comes back as "name.1".
  size_t Dot = Name.rfind('.');
  // Only an all-digit tail goes. In "struct._s2d" the last dot is followed by the suffix itself,
  // which must stay.
  if (Dot != StringRef::npos && Dot + 1 < Name.size() &&
      Name.substr(Dot + 1).find_first_not_of("0123456789") == StringRef::npos)
    Name = Name.take_front(Dot);
  // Everything from the first underscore on has to be a key, so "my_tex_s2d" searches for
  // "_tex_s2d" and finds nothing.
  size_t Underscore = Name.find('_');
  if (Underscore == StringRef::npos)
    return nullptr;
  auto It = asSamplerInfo.find(Name.substr(Underscore));
  return It == asSamplerInfo.end() ? nullptr : &It->second;
}
