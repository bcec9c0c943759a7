//===- TypeLayoutTest.cpp - Sizes, alignments, formats, constant bytes ----===//

#include "Utility.h"
#include "ZRCTargetMachine.h"
#include "test/common/ParseIR.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/AsmParser/SlotMapping.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <memory>
#include <vector>

using namespace llvm;

namespace {

// Makes a target machine the thread's current one for the test's life.
class CurrentMachine {
public:
  // Picks the target name and the pointer option from the same flag so that they agree. No call
  // here names the machine as current; the last check expects that to have happened by the time
  // the options are set.
  explicit CurrentMachine(bool Pointers32) {
    InitialiseVXWriter();
    const Target *T = FindTargetByName(Pointers32 ? "zrc" : "zrc64");
    EXPECT_NE(T, nullptr);
    TM.reset(T->createTargetMachine(Pointers32 ? "zrc" : "zrc64", "", "CL",
                                    TargetOptions(), None, None));
    ZRCTargetMachine::ZRCTMOptions Options{};
    Options.Pointers32 = Pointers32;
    static_cast<ZRCTargetMachine &>(*TM).setOptions(Options);
    EXPECT_EQ(ZRCTargetMachine::getCurrent(), TM.get());
  }

private:
  std::unique_ptr<TargetMachine> TM;
};

// Named types the rows refer to.
const char *TypeModule = R"(
%packed3 = type <{ <3 x float>, <3 x float> }>
%opaque = type opaque
%struct.S = type { i32 }
%image2D_I2d = type opaque
%sampler2DMS_s2dMS = type opaque
%sampler2D_s2d = type opaque
%wrap = type { %image2D_I2d* }
)";

class TypeLayout : public ::testing::Test {
protected:
  LLVMContext Ctx;
  SlotMapping Slots; // lets the rows name the module's types
  // parseModule() uses Ctx and Slots, so both must be declared before this member, and Ctx must
  // also outlive the module.
  std::unique_ptr<Module> M = parseModule();

  std::unique_ptr<Module> parseModule() {
    SMDiagnostic Err;
    auto Parsed = parseAssemblyString(TypeModule, Err, Ctx, &Slots);
    EXPECT_TRUE(Parsed);
    return Parsed;
  }

  // Types are unique within a context, so parsing the same text twice gives the same pointer and
  // tests can compare types by address.
  Type *type(StringRef Text) {
    SMDiagnostic Err;
    Type *T = parseType(Text, Err, *M, &Slots);
    EXPECT_NE(T, nullptr) << Text.str();
    return T;
  }
};

// Any puts a row in all three passes; the others limit it to the pass with a 32-bit machine, a
// 64-bit one or none.
enum PtrMode { Any, Ptr32, Ptr64, NoMachine };

struct SizeRow {
  const char *Type;
  // Passed on as the second argument, which takes the fourth lane off a bare 3-vector: 12 bytes
  // instead of 16 for floats. Inside an array the lane stays, so [2 x <3 x float>] is 32 bytes
  // either way.
  bool NoPad3;
  PtrMode Mode;
  // Components leave out padding and count one for a narrow scalar, two for a 64-bit one: { i32,
  // i64 } takes 16 bytes because the i64 starts at 8, yet has 1 + 2 = 3 components.
  unsigned Bytes, Components;
};

// { <3 x float>, i32 } puts the i32 at 16 and rounds 20 up to 32 bytes, with 4 + 1 = 5 components.
// The packed struct counts each vector as 3 components, giving 6, but still takes 32 bytes.
// Pointers in address spaces 6, 7, 11 and 16 are measured by what they point to, so <3 x float>
// addrspace(6)* is 12 bytes.
const SizeRow SizeRows[] = {
    {"i1", false, Any, 1, 1},
    {"i8", false, Any, 1, 1},
    {"i16", false, Any, 2, 1},
    {"i24", false, Any, 3, 1},
    {"i32", false, Any, 4, 1},
    {"i64", false, Any, 8, 2},
    {"half", false, Any, 2, 1},
    {"float", false, Any, 4, 1},
    {"double", false, Any, 8, 2},
    {"<3 x float>", false, Any, 16, 4},
    {"<3 x float>", true, Any, 12, 3},
    {"<3 x i8>", false, Any, 4, 4},
    {"<3 x i64>", false, Any, 32, 8},
    {"<3 x i64>", true, Any, 24, 6},
    {"<4 x i16>", false, Any, 8, 4},
    {"<2 x i64>", false, Any, 16, 4},
    {"[2 x <3 x float>]", false, Any, 32, 8},
    {"[2 x <3 x float>]", true, Any, 32, 8},
    {"[3 x i32]", false, Any, 12, 3},
    {"[2 x [3 x i16]]", false, Any, 12, 6},
    {"%packed3", false, Any, 32, 6},
    {"{ i32, i64 }", false, Any, 16, 3},
    {"{ i8, i32 }", false, Any, 8, 2},
    {"{ i8, i16, i8 }", false, Any, 6, 3},
    {"{ <3 x float>, i32 }", false, Any, 32, 5},
    {"{ i32 addrspace(4)*, i64 }", false, Any, 24, 5},
    {"{}", false, Any, 0, 0},
    {"i32 addrspace(4)*", false, Any, 12, 3},
    {"i32 addrspace(5)*", false, Any, 8, 2},
    {"<3 x float> addrspace(6)*", false, Any, 12, 3},
    {"float addrspace(7)*", false, Any, 4, 1},
    {"[4 x i32] addrspace(11)*", false, Any, 16, 4},
    {"<3 x i32> addrspace(16)*", false, Any, 12, 3},
    {"i32*", false, Ptr32, 4, 1},
    {"i32*", false, Ptr64, 8, 2},
    {"i32*", false, NoMachine, 8, 2},
    {"i32 addrspace(1)*", false, Ptr32, 4, 1},
    {"i32 addrspace(1)*", false, Ptr64, 8, 2},
    {"i32 addrspace(1)*", false, NoMachine, 8, 2},
    {"i32 addrspace(2)*", false, Ptr32, 4, 1},
    {"i32 addrspace(3)*", false, Ptr64, 8, 2},
    {"{ i8, i32* }", false, Ptr32, 8, 2},
    {"{ i8, i32* }", false, Ptr64, 16, 3},
    // A pointer to a function takes the components of what it returns.
    {"i64 (i32)*", false, Ptr32, 4, 2},
};

TEST_F(TypeLayout, SizesAndComponents) {
  for (PtrMode Mode : {Ptr32, Ptr64, NoMachine}) {
    // Declared inside the loop so that each machine is gone before the next pass; the last pass
    // asserts that none is left current.
    std::unique_ptr<CurrentMachine> Machine;
    if (Mode != NoMachine)
      Machine = std::make_unique<CurrentMachine>(Mode == Ptr32);
    else
      ASSERT_EQ(ZRCTargetMachine::getCurrent(), nullptr);
    for (const SizeRow &Row : SizeRows) {
      if (Row.Mode != Any && Row.Mode != Mode)
        continue;
      SCOPED_TRACE(std::string(Row.Type) + (Row.NoPad3 ? " unpadded" : "") +
                   " mode " + std::to_string(Mode));
      Type *T = type(Row.Type);
      EXPECT_EQ(Utility::GetByteSizeOfType(T, Row.NoPad3), Row.Bytes);
      EXPECT_EQ(Utility::GetNumElements(T, Row.NoPad3), Row.Components);
    }
  }
}

// The layout keeps the width it is given, machine or not: a machine gives
// its own when it becomes current or changes its options, and the 64-bit
// width comes back when it goes.
TEST_F(TypeLayout, PointerWidthIsTheOneGiven) {
  Type *Generic = type("i32*");
  Utility::SetTargetPointerRegs(1);
  EXPECT_EQ(Utility::GetByteSizeOfType(Generic), 4u);
  Utility::SetTargetPointerRegs(2);
  EXPECT_EQ(Utility::GetByteSizeOfType(Generic), 8u);
  {
    CurrentMachine Narrow(/*Pointers32=*/true);
    EXPECT_EQ(Utility::PointerSizeInRegsForAS(0), 1u);
    {
      CurrentMachine Wide(/*Pointers32=*/false);
      EXPECT_EQ(Utility::PointerSizeInRegsForAS(1), 2u);
    }
    // Narrow still exists here, but the end of Wide does not make it current again, so the width
    // is back at two registers.
    EXPECT_EQ(Utility::PointerSizeInRegsForAS(3), 2u)
        << "no machine is current";
  }
  EXPECT_EQ(Utility::GetByteSizeOfType(Generic), 8u);
  // Address spaces 4 and 5 have their own widths.
  Utility::SetTargetPointerRegs(1);
  EXPECT_EQ(Utility::PointerSizeInRegsForAS(4), 3u);
  EXPECT_EQ(Utility::PointerSizeInRegsForAS(5), 2u);
  // The width outlives the test, so it goes back to two registers, which the checks without a
  // machine count on.
  Utility::SetTargetPointerRegs(2);
}

// Graphics images take one component; samplers one only when multisampled.
TEST_F(TypeLayout, GraphicsOpaqueComponents) {
  // With no machine current an ordinary pointer has two components, yet a pointer to an image has
  // one, so the image type decides. [3 x %wrap] holds three such pointers and gives 3.
  struct Row {
    const char *Type;
    unsigned Components;
  } Rows[] = {
      {"%image2D_I2d", 1},
      {"%image2D_I2d*", 1},
      {"%sampler2DMS_s2dMS", 1},
      {"%sampler2DMS_s2dMS addrspace(1)*", 1},
      {"%sampler2D_s2d", 0},
      {"[3 x %wrap]", 3},
      {"%opaque", 0},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::GetNumElements(type(R.Type)), R.Components) << R.Type;
}

TEST_F(TypeLayout, PointerRegistersByAddressSpace) {
  struct Row {
    unsigned AS;
    unsigned Regs32, Regs64;
  } Rows[] = {{0, 1, 2}, {1, 1, 2}, {2, 1, 2}, {3, 1, 2}, {4, 3, 3}, {5, 2, 2}};
  for (bool P32 : {true, false}) {
    CurrentMachine Machine(P32);
    for (const Row &R : Rows)
      EXPECT_EQ(Utility::PointerSizeInRegsForAS(R.AS),
                P32 ? R.Regs32 : R.Regs64)
          << "address space " << R.AS;
  }
  // The loop's machines are gone, so the 64-bit column applies again.
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::PointerSizeInRegsForAS(R.AS), R.Regs64);
}

TEST_F(TypeLayout, UnknownAddressSpaceIsFatal) {
  for (const char *Text : {"i32 addrspace(8)*", "i32 addrspace(9)*",
                           "i32 addrspace(10)*", "i32 addrspace(17)*"}) {
    // Parsed outside the death check, so that only the size query can account for the expected
    // exit.
    Type *T = type(Text);
    EXPECT_DEATH(Utility::GetByteSizeOfType(T), "Unknown address space.")
        << Text;
  }
  // Address space 6 has no register width, although GetByteSizeOfType accepts it in SizeRows by
  // measuring the pointee.
  EXPECT_DEATH(Utility::PointerSizeInRegsForAS(6), "Unknown address space.");
}

// An array aligns as its element and a struct as its strictest member, even when packed. The
// address space 4 pointer aligns to 12, which is no power of two, so rounding with bit masks would
// go wrong for it.
TEST_F(TypeLayout, Alignments) {
  CurrentMachine Machine(false);
  struct Row {
    const char *Type;
    unsigned Align;
  } Rows[] = {
      {"i1", 1},
      {"i64", 8},
      {"<3 x float>", 16},
      {"[5 x <3 x float>]", 16},
      {"[3 x i16]", 2},
      {"i32 addrspace(4)*", 12},
      {"{ i32 addrspace(4)*, i64 }", 12},
      {"{ i8, <3 x float> }", 16},
      {"{}", 1},
      {"%packed3", 16},
      {"i32*", 8},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::GetAlignmentOfType(type(R.Type)), R.Align) << R.Type;
}

// An offset is the end of the previous member rounded up to the next one's alignment: the address
// space 4 pointer ends at 12, so the i64 after it goes to 16. A 3-vector fills 16 bytes, which
// puts the last i8 of the final row at 32.
TEST_F(TypeLayout, StructElementOffsets) {
  CurrentMachine Machine(false);
  struct Row {
    const char *Type;
    std::vector<unsigned> Offsets;
  } Rows[] = {
      {"%packed3", {0, 16}},
      {"{ i32, i64 }", {0, 8}},
      {"{ i8, i16, i32 }", {0, 2, 4}},
      {"{ i32 addrspace(4)*, i64 }", {0, 16}},
      {"{ i8, <3 x float>, i8 }", {0, 16, 32}},
  };
  for (const Row &R : Rows) {
    auto *ST = cast<StructType>(type(R.Type));
    for (unsigned I = 0; I < R.Offsets.size(); ++I)
      EXPECT_EQ(Utility::GetStructElementOffset(ST, I), R.Offsets[I])
          << R.Type << " element " << I;
  }
}

// Register offsets count components and ignore padding: in { i32, i64, float } index 2 is 1 + 2 =
// 3. For a pointer the index steps over whole pointees, so index 2 of { i64 }* is 2 * 2 = 4.
TEST_F(TypeLayout, RegisterOffsetsAndElementBytes) {
  CurrentMachine Machine(false);
  struct OffsetRow {
    const char *Type;
    unsigned Index, Offset;
  } Offsets[] = {
      {"{ i32, i64, float }", 0, 0},
      {"{ i32, i64, float }", 2, 3},
      {"[4 x <3 x float>]", 2, 8},
      {"float*", 3, 3},
      {"{ i64 }*", 2, 4},
      {"<2 x i64>", 1, 2},
  };
  for (const OffsetRow &R : Offsets)
    EXPECT_EQ(Utility::GetRegisterOffset(type(R.Type), R.Index), R.Offset)
        << R.Type << " index " << R.Index;

  // These figures equal byte size over components: <4 x i16> is 8 / 4 = 2 and i64 is 8 / 2 = 4.
  // The empty struct has no components and must give 0.
  struct BytesRow {
    const char *Type;
    unsigned Bytes;
  } Elements[] = {
      {"i64", 4}, {"<3 x float>", 4}, {"{ i8, i32 }", 4},      {"half", 2},
      {"{}", 0},  {"<4 x i16>", 2},   {"i32 addrspace(4)*", 4}};
  for (const BytesRow &R : Elements)
    EXPECT_EQ(Utility::GetByteSizeOfElement(type(R.Type)), R.Bytes) << R.Type;
}

// Zero means that no single scalar size fits the whole type, as with { float, half }; empty and
// opaque types give it too. Unlike the element size above, an i64 keeps its full 8 bytes. The i32*
// row expects 4 and so needs the 32-bit machine.
TEST_F(TypeLayout, ConsistentSizes) {
  CurrentMachine Machine(true);
  struct Row {
    const char *Type;
    unsigned Size;
  } Rows[] = {
      {"{ float, float, i32 }", 4},
      {"{ float, half }", 0},
      {"[4 x <4 x float>]", 4},
      {"[3 x { float, float }]", 4},
      {"{ i16, i16 }", 2},
      {"{ i8, i32 }", 0},
      {"{ <4 x i32>, [2 x i32] }", 4},
      {"{ [2 x i32], <4 x i32> }", 0}, // the vector would need padding
      {"%opaque", 0},
      {"{}", 0},
      {"i64", 8},
      {"<2 x half>", 2},
      {"i32*", 4},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::GetTypeSizeIfConsistent(type(R.Type)), R.Size) << R.Type;
}

// GetPrimitiveType goes down through arrays, pointers and vectors, while GetArrayElementType stops
// at the vector: [2 x <4 x float>*] gives float and <4 x float>. Neither opens a struct.
TEST_F(TypeLayout, StrippingLayers) {
  struct Row {
    const char *Type, *Primitive, *ArrayElement;
  } Rows[] = {
      {"[2 x <4 x float>*]", "float", "<4 x float>"},
      {"[2 x <4 x float>]*", "float", "<4 x float>"},
      {"%struct.S*", "%struct.S", "%struct.S"},
      {"i32", "i32", "i32"},
      {"<2 x i16>", "i16", "<2 x i16>"},
  };
  for (const Row &R : Rows) {
    Type *T = type(R.Type);
    EXPECT_EQ(Utility::GetPrimitiveType(T), type(R.Primitive)) << R.Type;
    EXPECT_EQ(Utility::GetArrayElementType(T), type(R.ArrayElement)) << R.Type;
    const Type *CT = T;
    EXPECT_EQ(Utility::GetPrimitiveType(CT), type(R.Primitive));
  }
}

// Arrays and vectors take the format of their scalar, data pointers take signed 32-bit whatever
// the flag, and a function or a pointer to one takes its return type's format. An i24 goes up to
// 32 bits, but i33 is unsigned in both columns.
TEST_F(TypeLayout, TypeFormats) {
  struct Row {
    const char *Type;
    agVX_REGFORMAT Signed, Unsigned;
  } Rows[] = {
      {"i1", VXFMT_S32, VXFMT_U32},
      {"i8", VXFMT_S8, VXFMT_U8},
      {"i16", VXFMT_S16, VXFMT_U16},
      {"i24", VXFMT_S32, VXFMT_U32},
      {"i32", VXFMT_S32, VXFMT_U32},
      {"i33", VXFMT_U32, VXFMT_U32},
      {"i64", VXFMT_S32, VXFMT_U32},
      {"half", VXFMT_F16, VXFMT_F16},
      {"float", VXFMT_F32, VXFMT_F32},
      {"double", VXFMT_F32, VXFMT_F32},
      {"{ i32 }", VXFMT_F32, VXFMT_F32},
      {"void ()", VXFMT_UNTYPED, VXFMT_UNTYPED},
      {"<4 x i16>", VXFMT_S16, VXFMT_U16},
      {"[2 x <2 x half>]", VXFMT_F16, VXFMT_F16},
      {"float*", VXFMT_S32, VXFMT_S32},
      {"i8 addrspace(3)*", VXFMT_S32, VXFMT_S32},
      {"half (i32)*", VXFMT_F16, VXFMT_F16},
      {"i8 ()", VXFMT_S8, VXFMT_U8},
  };
  for (const Row &R : Rows) {
    Type *T = type(R.Type);
    EXPECT_EQ(Utility::GetZRCFormat(T, true), R.Signed) << R.Type;
    EXPECT_EQ(Utility::GetZRCFormat(T, false), R.Unsigned) << R.Type;
  }
  EXPECT_EQ(Utility::GetZRCFormat(Type::getMetadataTy(Ctx), true),
            VXFMT_UNTYPED);
}

TEST(RegisterFormats, IntegerFormatsAndByteSizes) {
  struct IRow {
    unsigned Bytes;
    agVX_REGFORMAT Signed, Unsigned;
  } IRows[] = {{1, VXFMT_S8, VXFMT_U8},
               {2, VXFMT_S16, VXFMT_U16},
               {3, VXFMT_S32, VXFMT_U32},
               {4, VXFMT_S32, VXFMT_U32},
               {8, VXFMT_S32, VXFMT_U32}};
  for (const IRow &R : IRows) {
    EXPECT_EQ(Utility::GetZRCIFormat(R.Bytes, true), R.Signed) << R.Bytes;
    EXPECT_EQ(Utility::GetZRCIFormat(R.Bytes, false), R.Unsigned) << R.Bytes;
  }

  // Three formats give 0, so a caller has to check the result before dividing by it.
  struct SRow {
    agVX_REGFORMAT Format;
    unsigned Bytes;
  } SRows[] = {{VXFMT_F32, 4},     {VXFMT_F16, 2}, {agVX_REGFORMAT(2), 0},
               {VXFMT_U8_GLSL, 0}, {VXFMT_S32, 4}, {VXFMT_U32, 4},
               {VXFMT_S16, 2},     {VXFMT_U16, 2}, {VXFMT_UNTYPED, 0},
               {VXFMT_S8, 1},      {VXFMT_U8, 1}};
  for (const SRow &R : SRows)
    EXPECT_EQ(Utility::GetByteSizeOfRegFormat(R.Format), R.Bytes)
        << unsigned(R.Format);
  // The codes are the shader compiler library's.
  EXPECT_EQ(unsigned(VXFMT_U8_GLSL), 3u);
  EXPECT_EQ(unsigned(VXFMT_UNTYPED), 8u);
  EXPECT_EQ(unsigned(VXFMT_U8), 10u);
}

// Each global's initialiser is copied; the expected bytes are what lands in
// the buffer up to the returned position.
TEST(TrimmedCopy, ConstantBytes) {
  // Sets 8-byte pointers, which the rows for @c9 to @c11 count on.
  CurrentMachine Machine(false);
  LLVMContext Ctx;
  // @cN pairs with entry N of Expected, so both lists must change together; @g only serves as an
  // address.
  auto M = vxtest::parseIR(Ctx, R"(
@g = global i32 0
@c0 = global { i8, i32 } { i8 1, i32 2 }
@c1 = global <3 x float> <float 1.0, float 2.0, float -2.0>
@c2 = global half 0xH3C00
@c3 = global [2 x i16] [i16 1, i16 -1]
@c4 = global i1 true
@c5 = global i64 u0x0102030405060708
@c6 = global { i8, { i8, i32 }, i8 } { i8 1, { i8, i32 } zeroinitializer, i8 9 }
@c7 = global <3 x half> <half 0xH3C00, half 0xH4000, half 0xHC000>
@c8 = global [2 x i32] undef
@c9 = global { i32*, i8 } { i32* null, i8 5 }
@c10 = global { i32*, i8 } { i32* @g, i8 6 }
@c11 = global { i32*, i8 } { i32* getelementptr (i32, i32* @g, i64 1), i8 7 }
@c12 = global double 1.0
@c13 = global { <3 x float>, float } { <3 x float> zeroinitializer, float 1.0 }
@c14 = global [2 x i8] c"ab"
@c15 = global i16 -2
)");
  ASSERT_TRUE(M);
  // The copy leaves out alignment gaps and a 3-vector's fourth lane: @c0 is 1 + 4 = 5 bytes, where
  // the type's size is 8, and @c13 is 12 + 4 = 16. Values come low byte first. A pointer takes 8
  // zero bytes even when it holds the address of @g.
  const std::vector<std::vector<uint8_t>> Expected = {
      {0x01, 0x02, 0, 0, 0},
      {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0xC0},
      {0x00, 0x3C},
      {0x01, 0x00, 0xFF, 0xFF},
      {0x01},
      {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
      {0x01, 0, 0, 0, 0, 0, 0x09},
      {0x00, 0x3C, 0x00, 0x40, 0x00, 0xC0},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0x05},
      {0, 0, 0, 0, 0, 0, 0, 0, 0x06},
      {0, 0, 0, 0, 0, 0, 0, 0, 0x07},
      {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F},
      {'a', 'b'},
      {0xFE, 0xFF},
  };
  for (unsigned I = 0; I < Expected.size(); ++I) {
    GlobalVariable *GV = M->getGlobalVariable("c" + std::to_string(I));
    ASSERT_NE(GV, nullptr);
    // Zero-filled, so bytes that the copy only steps over compare as zero; 64 leaves room beyond
    // the longest row's 16.
    std::vector<uint8_t> Buffer(64, 0);
    uint8_t *End =
        Utility::TrimmedCopyConstant(GV->getInitializer(), Buffer.data());
    // Cutting the buffer at the returned position makes the comparison cover the length as well as
    // the bytes.
    Buffer.resize(End - Buffer.data());
    EXPECT_EQ(Buffer, Expected[I]) << "@c" << I;
  }
}

// In these rows a comparison needs a scalar result when it is zero-extended, stored or chosen as a
// select's value. Logic operations are followed: andz counts because a1, an xor of it, is
// zero-extended, while ored reaches only a branch through o and o2 and does not. Sign extension
// and insertion into a vector do not count either.
TEST(BooleanResults, ScalarNeededByUse) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
define void @f(i32 %x, i32 %y, i1* %out, <2 x i1> %v) {
entry:
  %unused = icmp eq i32 %x, 0
  %branch = icmp eq i32 %x, 1
  %selcond = icmp eq i32 %x, 2
  %s0 = select i1 %selcond, i32 %x, i32 %y
  %selval = icmp eq i32 %x, 3
  %s1 = select i1 %selcond, i1 %selval, i1 false
  %zext = icmp eq i32 %x, 4
  %z = zext i1 %zext to i32
  %sext = icmp eq i32 %x, 5
  %sx = sext i1 %sext to i32
  %andbr = icmp eq i32 %x, 6
  %a0 = and i1 %andbr, %branch
  %andz = icmp eq i32 %x, 7
  %a1 = xor i1 %andz, true
  %a1z = zext i1 %a1 to i32
  %stored = icmp eq i32 %x, 8
  store i1 %stored, i1* %out
  %lane = icmp eq i32 %x, 9
  %vi = insertelement <2 x i1> %v, i1 %lane, i32 0
  %ored = icmp eq i32 %x, 10
  %o = or i1 %ored, %branch
  %o2 = or i1 %o, %a0
  br i1 %o2, label %a, label %b
a:
  br i1 %branch, label %b, label %b
b:
  ret void
dead:
  %loop1 = and i1 %loop2, %branch
  %loop2 = and i1 %loop1, %branch
  br label %dead
}
)");
  ASSERT_TRUE(M);
  // loop1 and loop2 use each other, which is valid IR only because their block is unreachable; the
  // query still has to end on that cycle.
  ASSERT_EQ(vxtest::verify(*M), "");
  struct Row {
    const char *Name;
    bool Needed;
  } Rows[] = {{"unused", false}, {"branch", false}, {"selcond", false},
              {"selval", true},  {"zext", true},    {"sext", false},
              {"andbr", false},  {"andz", true},    {"stored", true},
              {"lane", false},   {"ored", false},   {"loop1", false}};
  Function *F = M->getFunction("f");
  for (const Row &R : Rows) {
    const Instruction *I = nullptr;
    for (const Instruction &Inst : instructions(*F))
      if (Inst.getName() == R.Name)
        I = &Inst;
    ASSERT_NE(I, nullptr) << R.Name;
    EXPECT_EQ(Utility::NeedsScalarBooleanResult(I), R.Needed) << R.Name;
  }
}

} // namespace
