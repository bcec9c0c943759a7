//===- GLCommonTypesTest.cpp - GLSL opaque and matrix type queries --------===//

#include "GLCommonTypes.h"

#include "platform/kvt/VxFastMath.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"

#include "gtest/gtest.h"

#include <set>
#include <string>

using namespace llvm;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty context and
// named structs from one test cannot clash with those of another.
class GLTypes : public ::testing::Test {
protected:
  // Looks the name up before creating it, because LLVM renames a second struct of the same name by
  // adding a suffix such as ".0". Asking twice for a name therefore gives the same type, and
  // pointer comparisons hold.
  StructType *opaque(StringRef Name) {
    if (StructType *ST = StructType::getTypeByName(C, Name))
      return ST;
    return StructType::create(C, Name);
  }
  PointerType *ptr(Type *T, unsigned AS = 0) { return PointerType::get(T, AS); }
  // [N x { T }]: how arrays of samplers and images reach the library.
  ArrayType *wrappedArray(Type *Member, unsigned N) {
    return ArrayType::get(wrap(Member), N);
  }
  // Makes a literal struct, which has no name and is unique by its layout, so equal wrappers are
  // the same type.
  StructType *wrap(Type *Member) {
    return StructType::get(C, ArrayRef<Type *>(Member));
  }

  LLVMContext C;
};

// Sampler or image struct name of a suffix: images carry an 'I' after the
// optional texel letter.
std::string structNameFor(StringRef Suffix) {
  // Drops the underscore, then an optional lower-case texel letter. "_uI2d" leaves "I2d" and
  // becomes "image_uI2d"; "_is2d" leaves "s2d" and becomes "sampler_is2d". The match is case
  // sensitive, so the 'I' of "_I2d" is not taken for a texel letter.
  StringRef Body = Suffix.drop_front(1);
  if (Body.startswith("i") || Body.startswith("u"))
    Body = Body.drop_front(1);
  return (Body.startswith("I") ? "image" : "sampler") + Suffix.str();
}

TEST_F(GLTypes, EveryTableRowIsFoundThroughItsType) {
  // Pins the size of the table, so a row that is added or lost fails here even if all the
  // remaining rows are consistent.
  ASSERT_EQ(OpaqueTypeInfoMapGen::asSamplerInfo.size(), 77u);
  for (auto &Row : OpaqueTypeInfoMapGen::asSamplerInfo) {
    StringRef Suffix = Row.first;
    const auto &Info = Row.second;
    Type *T = ptr(opaque(structNameFor(Suffix)), 1);
    // Compares addresses: both lookups must return the table's own row, not an equal copy or
    // another row with the same contents.
    EXPECT_EQ(OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T), &Info)
        << Suffix.str();
    EXPECT_EQ(OpaqueTypeInfoMapGen::FindSamplerInfo(Suffix.str().c_str()),
              &Info);
    bool Image = structNameFor(Suffix).front() == 'i';
    EXPECT_EQ(GLCommonTypes::IsImageType(T), Image) << Suffix.str();
    EXPECT_EQ(GLCommonTypes::IsSamplerType(T), !Image) << Suffix.str();
    // The table's dimension includes the array layer, so one is taken off to get the coordinates
    // within a layer.
    EXPECT_EQ(GLCommonTypes::GetImageSamplerCoordCount(T),
              Info.uDimension - (Info.bArray ? 1 : 0))
        << Suffix.str();
    // The texel letter decides the kind.
    unsigned Kind = Suffix[1] == 'u' ? 0 : Suffix[1] == 'i' ? 1 : 2;
    EXPECT_EQ(Info.uKind, Kind) << Suffix.str();
    EXPECT_EQ(GLCommonTypes::IsFloatSamplerType(T), Kind == 2);
  }
}

TEST_F(GLTypes, MangleStringsOfSamplersAndImagesAreTheTableKeys) {
  // Specifiers 40 to 118 are the sampler and image strings; two of them
  // (the external YUV samplers) have no row.
  std::set<std::string> FromMangles;
  // Walks the enumerators as numbers, both ends included: 40 to 118 are 79 strings, which is the
  // 77 rows plus the two added below.
  for (unsigned S = VXGEN_TYPE_s1d; S <= VXGEN_TYPE_uI2dMS; ++S)
    FromMangles.insert(GLCommonTypes::GetTypeSpecifierMangle(
        static_cast<VXGENTypeSpecifierTAG>(S)));
  std::set<std::string> FromTable;
  for (auto &Row : OpaqueTypeInfoMapGen::asSamplerInfo)
    FromTable.insert(Row.first.str());
  FromTable.insert("_sE2dYDE");
  FromTable.insert("_sYUVcscSTE");
  EXPECT_EQ(FromMangles, FromTable);
}

// Samples the ends of the ranges as well as the middle. Values past the last specifier, 124 and
// 1000, must give "invalid" like 0, rather than read beyond the table.
TEST_F(GLTypes, TypeSpecifierMangles) {
  struct Case {
    unsigned Value;
    const char *Mangle;
  } Cases[] = {{0, "invalid"},   {1, "void"},      {6, "_f"},
               {22, "_dm2x2"},   {39, "_m4x4"},    {40, "_s1d"},
               {83, "_sE"},      {84, "_sE2dYDE"}, {119, "_Aui"},
               {123, "_rayprg"}, {124, "invalid"}, {1000, "invalid"}};
  for (const Case &K : Cases)
    EXPECT_STREQ(GLCommonTypes::GetTypeSpecifierMangle(
                     static_cast<VXGENTypeSpecifierTAG>(K.Value)),
                 K.Mangle)
        << K.Value;
}

TEST_F(GLTypes, ShadowArraySampler) {
  Type *T = ptr(opaque("sampler_s2dAS"));
  // Each flag starts as the opposite of what is expected, so one that the query fails to write is
  // caught.
  bool MS = true, Array = false, Signed = true, Int = true, Shadow = false,
       Buffer = true;
  ASSERT_TRUE(GLCommonTypes::IsUsedAsSampler(T, MS, Array, Signed, Int, Shadow,
                                             Buffer));
  EXPECT_FALSE(MS);
  EXPECT_TRUE(Array);
  EXPECT_FALSE(Signed);
  EXPECT_FALSE(Int);
  EXPECT_TRUE(Shadow);
  EXPECT_FALSE(Buffer);
  // The layer counts as a dimension here, 2 + 1, but not among the coordinates on the next line.
  EXPECT_EQ(GLCommonTypes::GetImageSamplerDimension(T), 3u);
  EXPECT_EQ(GLCommonTypes::GetImageSamplerCoordCount(T), 2u);
  EXPECT_EQ(GLCommonTypes::GetZRCDimByType(T), 1u);
  // For a shadow sampler the second argument chooses between a single float and a vector of four.
  // The samplers without shadow in the next test give four components even with false.
  EXPECT_EQ(GLCommonTypes::TextureLookupType(T, false, 0), Type::getFloatTy(C));
  EXPECT_EQ(GLCommonTypes::TextureLookupType(T, true, 0),
            FixedVectorType::get(Type::getFloatTy(C), 4));
}

TEST_F(GLTypes, TextureLookupTypeReadsTheLibrarysFastMathWord) {
  Type *I16x4 = FixedVectorType::get(Type::getInt16Ty(C), 4);
  Type *I32x4 = FixedVectorType::get(Type::getInt32Ty(C), 4);
  Type *F32x4 = FixedVectorType::get(Type::getFloatTy(C), 4);
  struct Case {
    const char *Name;
    // Fast-math bits in the library's own numbering. Relaxed precision narrows integer results
    // from 32 to 16 bits but leaves float results alone; the other bits, set without it, change
    // nothing.
    unsigned Word;
    Type *Expected;
  } Cases[] = {
      {"sampler_usc", 0, I32x4},
      {"sampler_usc", kvt::VXFM_RelaxedPrecision, I16x4},
      // The other bits, LLVM's contract and afn among their numbers, are no
      // relaxed precision.
      {"sampler_usc", kvt::VXFM_Fast | kvt::VXFM_Precise, I32x4},
      {"sampler_is2d", kvt::VXFM_RelaxedPrecision | kvt::VXFM_NoNaNs, I16x4},
      {"sampler_s2d", kvt::VXFM_RelaxedPrecision, F32x4},
      {"image_uI2d", kvt::VXFM_RelaxedPrecision, I16x4},
  };
  for (const Case &K : Cases)
    EXPECT_EQ(
        GLCommonTypes::TextureLookupType(ptr(opaque(K.Name)), false, K.Word),
        K.Expected)
        << K.Name << " " << K.Word;
}

TEST_F(GLTypes, UnsignedCubeSampler) {
  // Passes the struct itself, without a pointer around it, which the queries must accept too.
  Type *T = opaque("sampler_usc");
  EXPECT_FALSE(GLCommonTypes::IsFloatSamplerType(T));
  bool MS, Array, Signed, Int, Shadow, Buffer;
  ASSERT_TRUE(GLCommonTypes::IsUsedAsSampler(T, MS, Array, Signed, Int, Shadow,
                                             Buffer));
  EXPECT_FALSE(Signed);
  EXPECT_TRUE(Int);
  EXPECT_EQ(GLCommonTypes::GetZRCDimByType(T), 3u);
  // An unlikely value that shows whether the refused query wrote to its output.
  unsigned Dim = 7;
  bool SI = false, A = false;
  EXPECT_FALSE(GLCommonTypes::IsUsedAsImage(T, Dim, SI, A));
  EXPECT_EQ(Dim, 7u); // nothing written
}

TEST_F(GLTypes, WrappedArraysUnwindToTheOpaqueType) {
  StructType *Img = opaque("image_I2dA");
  // All five forms lead to the same struct, so the answers in the loop must not depend on how
  // pointers, arrays and wrappers are nested.
  struct Case {
    const char *What;
    Type *T;
  } Cases[] = {
      {"pointer", ptr(Img)},
      {"array of wrapped pointers", wrappedArray(ptr(Img), 4)},
      {"pointer to array of wrapped pointers", ptr(wrappedArray(ptr(Img), 4))},
      {"array of wrapped structs", wrappedArray(Img, 2)},
      {"pointer to pointer", ptr(ptr(Img))},
  };
  for (const Case &K : Cases) {
    EXPECT_EQ(GLCommonTypes::UnwindOpaqueType(K.T), Img) << K.What;
    EXPECT_TRUE(GLCommonTypes::IsImageType(K.T)) << K.What;
    unsigned Dim = 0;
    bool Signed = true, Array = false;
    ASSERT_TRUE(GLCommonTypes::IsUsedAsImage(K.T, Dim, Signed, Array))
        << K.What;
    EXPECT_TRUE(Array);
    EXPECT_FALSE(Signed);
    // Two coordinates and the array layer.
    EXPECT_EQ(Dim, 3u);
    EXPECT_EQ(GLCommonTypes::GetStructNameAfterTypeUnwind(K.T), "image_I2dA");
  }
  // An array of non-structs unwinds to nothing.
  Type *Ints = ArrayType::get(Type::getInt32Ty(C), 4);
  EXPECT_EQ(GLCommonTypes::UnwindOpaqueType(Ints), nullptr);
  EXPECT_FALSE(GLCommonTypes::IsImageType(Ints));
  EXPECT_FALSE(GLCommonTypes::IsSamplerType(ptr(Ints)));
}

TEST_F(GLTypes, OnlyMemberlessNamedStructsAreOpaque) {
  // The name has the right prefix, but the struct has a member, and that alone must rule it out.
  StructType *WithBody =
      StructType::create(C, {Type::getInt32Ty(C)}, "sampler_s2d_body");
  EXPECT_FALSE(GLCommonTypes::IsSamplerType(ptr(WithBody)));
  // The reverse case: no members, but a literal struct has no name to match.
  EXPECT_FALSE(GLCommonTypes::IsSamplerType(StructType::get(C)));
  EXPECT_FALSE(GLCommonTypes::IsImageType(ptr(opaque("sampler_s2d"))));
  EXPECT_TRUE(
      GLCommonTypes::IsOpaqueTypeWithPrefix("samp", opaque("sampler_s2d")));
}

TEST_F(GLTypes, MissingRowsAnswerNo) {
  // Three ways to have no row: no suffix at all, an unknown suffix, and one of the two external
  // YUV strings that the table leaves out. Every query must then answer null, 0 or false.
  for (const char *Name : {"sampler", "sampler_nothing", "image_sE2dYDE"}) {
    Type *T = ptr(opaque(Name));
    EXPECT_EQ(OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T), nullptr) << Name;
    EXPECT_EQ(GLCommonTypes::TextureLookupType(T, true, 0), nullptr) << Name;
    EXPECT_EQ(GLCommonTypes::GetImageSamplerDimension(T), 0u) << Name;
    EXPECT_FALSE(GLCommonTypes::IsMultiSamplerImageType(T)) << Name;
  }
  EXPECT_EQ(OpaqueTypeInfoMapGen::FindSamplerInfo("_nothing"), nullptr);
  EXPECT_EQ(OpaqueTypeInfoMapGen::FindSamplerInfo(nullptr), nullptr);
  // Another module's type of the same name.
  EXPECT_NE(OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(opaque("sampler_s3d.2")),
            nullptr);
}

TEST_F(GLTypes, MultisampleKinds) {
  struct Case {
    const char *Name;
    unsigned Kind;
    bool Array;
  } Cases[] = {{"image_uI2dMSA", 0, true},
               {"image_uI2dMS", 0, false},
               {"sampler_us2dMSA", 0, true},
               {"sampler_is2dMSA0es", 1, true},
               {"image_I2dMS", 2, false}};
  for (const Case &K : Cases) {
    Type *T = ptr(opaque(K.Name));
    const auto *I = OpaqueTypeInfoMapGen::GetOpaqueTypeInfo(T);
    // Has to be an ASSERT, since the next lines read through the pointer.
    ASSERT_TRUE(I) << K.Name;
    EXPECT_EQ(I->uKind, K.Kind) << K.Name;
    EXPECT_EQ(bool(I->bArray), K.Array) << K.Name;
    EXPECT_TRUE(GLCommonTypes::IsMultiSamplerImageType(T)) << K.Name;
  }
}

TEST_F(GLTypes, Matrices) {
  Type *F = Type::getFloatTy(C);
  // A column is a vector wrapped in a struct, so Mat3x4 below is { [3 x { <4 x float> }] }: the
  // array length gives 3 columns, the vector length 4 rows.
  Type *Column = wrap(FixedVectorType::get(F, 4));
  StructType *Mat3x4 =
      StructType::create(C, {ArrayType::get(Column, 3)}, "matrix_m3x4");
  StructType *Empty = StructType::create(C, "matrix_empty");
  // Has the same layout as Mat3x4 but no name, so it is not taken for a matrix.
  StructType *Literal = wrap(ArrayType::get(Column, 3));
  // Here the columns are plain vectors without the wrapper, a form the dimension query must read
  // as well.
  StructType *Bare = StructType::create(
      C, {ArrayType::get(FixedVectorType::get(F, 2), 2)}, "matrix_bare");

  unsigned Columns = 9, Rows = 9;
  ASSERT_TRUE(GLCommonTypes::IsMatrixType(Mat3x4));
  // Returns the row count, 4, besides writing both outputs; for the struct without a body below it
  // returns 0.
  EXPECT_EQ(GLCommonTypes::GetColumnMajorMatrixDimension(Mat3x4, Columns, Rows),
            4u);
  EXPECT_EQ(Columns, 3u);
  EXPECT_EQ(Rows, 4u);
  EXPECT_FALSE(GLCommonTypes::IsMatrixType(Empty));
  EXPECT_FALSE(GLCommonTypes::IsMatrixType(Literal));
  EXPECT_EQ(GLCommonTypes::GetColumnMajorMatrixDimension(Empty, Columns, Rows),
            0u);
  EXPECT_EQ(GLCommonTypes::GetColumnMajorMatrixDimension(Bare, Columns, Rows),
            2u);
  // Columns held 3 after the Mat3x4 call, so a 2 here shows that it was written anew.
  EXPECT_EQ(Columns, 2u);
}

} // namespace
