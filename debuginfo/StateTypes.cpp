//===- StateTypes.cpp - Samplers and images as their hardware state -------===//
//
// A sampler or image variable is a 128-bit block of hardware state in
// registers, not the opaque type the front end describes: such variables are
// given a structure whose members are the bit fields of that block, so that a
// debugger shows each state field. Other variable types only lose their
// typedef and qualifier layers here.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "llvm/BinaryFormat/Dwarf.h"

using namespace llvm;

namespace {
const uint32_t StateWidth = 128;
const char *const SamplerStateName = "opencl_sampler_t";

const DebugStateField SamplerFields[] = {
    {"DADJUST", 13, 13},          {"MINLOD", 10, 23},
    {"MAXLOD", 10, 33},           {"ANISOCTL", 3, 36},
    {"MAGFILTER", 2, 38},         {"MINFILTER", 2, 40},
    {"MIPFILTER", 1, 41},         {"ADDRMODE", 3, 44},
    {"ADDRMODE_V", 3, 47},        {"LUMAKEY", 1, 48},
    {"LUMAKEY_ALPHAMULT", 1, 49}, {"NON_NORMALIZED_COORDS", 1, 50},
    {"BORDERCOLOR_INDEX", 6, 56}, {"ADDRMODE_W", 3, 59},
};

const DebugStateField ImageFields[] = {
    {"TEXTYPE", 3, 3},      {"TWOCOMP_GAMMA", 2, 5},
    {"SWIZ3", 3, 8},        {"SWIZ2", 3, 11},
    {"SWIZ1", 3, 14},       {"SWIZ0", 3, 17},
    {"MINLOD", 10, 27},     {"TEXFORMAT", 7, 34},
    {"WIDTH", 14, 48},      {"HEIGHT", 14, 62},
    {"SMPCNT", 2, 64},      {"NUM_MIP_LEVELS", 4, 68},
    {"NUM_LAYERS", 11, 79}, {"MIPMAPS_PRESENT", 1, 80},
    {"TEXADDR", 38, 118},   {"COMPRESSION_MODE", 3, 121},
    {"BORDER", 1, 123},     {"ALPHA_MSB", 1, 124},
    {"BASELEVEL", 4, 128},
};

// clang-14 makes sampler_t a pointer to a declared "opencl_sampler_t"; the
// older form is a type of that name.
bool isSamplerType(DebugTypeEntry *S) {
  if (S->name == SamplerStateName)
    return true;
  auto *D = dyn_entry_cast<DebugDerivedTypeEntry>(S);
  return D && D->tag == dwarf::DW_TAG_pointer_type && D->baseType &&
         D->baseType->name == SamplerStateName;
}
} // namespace

DebugTypeEntry *VarnexDebugInfoBuilder::ResolvePseudoType(DebugTypeEntry *T) {
  if (!T)
    return nullptr;
  DebugTypeEntry *S = T->isDerived() ? StripTypeQualifiers(T) : T;
  if (isSamplerType(S))
    return GetSamplerStateType();
  auto *D = dyn_entry_cast<DebugDerivedTypeEntry>(S);
  if (!D)
    return S;
  if (D->baseType && IsOpenCLImageTypeName(D->baseType->name))
    return GetImageStateType(D->baseType->name);
  return S;
}

DebugTypeEntry *VarnexDebugInfoBuilder::GetSamplerStateType() {
  if (DebugTypeEntry *Known = getNamedType(SamplerStateName))
    return Known;
  return CreateStateType(SamplerStateName, SamplerFields);
}

DebugTypeEntry *
VarnexDebugInfoBuilder::GetImageStateType(const std::string &Name) {
  if (DebugTypeEntry *Known = getNamedType(Name))
    return Known;
  return CreateStateType(Name, ImageFields);
}

DebugTypeEntry *
VarnexDebugInfoBuilder::CreateStateType(const std::string &Name,
                                        ArrayRef<DebugStateField> Fields) {
  auto *T = Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
  T->name = Name;
  T->tag = dwarf::DW_TAG_structure_type;
  T->sizeInBits = T->sizeInMemory = T->sizeInRegisters = StateWidth;
  for (const DebugStateField &Field : Fields)
    T->adopt(
        CreateStateFieldEntry(Field.Name, StateWidth, Field.Width, Field.End));
  adoptIntoUnit(T);
  namedTypes[Name] = T;
  return T;
}

DebugDerivedTypeEntry *VarnexDebugInfoBuilder::CreateStateFieldEntry(
    const char *Name, uint32_t Width, uint32_t FieldWidth, uint32_t FieldEnd) {
  auto *M = Create<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  M->name = Name;
  M->tag = dwarf::DW_TAG_member;
  M->baseType = GetUnsignedType();
  M->sizeInBits = Width;
  M->declaredSize = M->sizeInMemory = M->sizeInRegisters = 32;
  M->bitfieldSize = FieldWidth;
  M->bitfieldOffset = Width - FieldEnd;
  M->memberOffset = 0;
  return M;
}
