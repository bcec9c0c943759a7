//===- ModuleRecordsTest.cpp - The module records, read back --------------===//

#include "RSStreamSupport.h"

#include "handoff/renderscript/RSKernelStream.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;
using namespace rsstest;

namespace {

// Writes the module-level sections of a script without kernels and compares what the reader finds
// with the metadata they came from. Tests fill M through row() and names() and Globals through
// addGlobal(); write() then emits the sections in stream order, and reads() parses them into a
// Stream. SetUp selects a checksum library because the header carries its signature, and one test
// swaps that library to see how the signature changes. The RuntimeInfo argument of write() decides
// whether extra variables and globals are written.
class ModuleRecordsTest : public ::testing::Test {
protected:
  // Must stay ahead of M, which is built in it and has to be destroyed first.
  LLVMContext Context;
  Module M{"script", Context};
  ComputeGlobalMap Globals;

  void SetUp() override {
    zeved::SetChecksumLibrary(VX_ZEVED_20);
    vxlog_clear();
  }
  void TearDown() override {
    ReleaseComputeGlobals(Globals);
    zeved::SetChecksumLibrary(nullptr);
  }

  // The width can be chosen so that a test can pass an i1 flag, or a 64-bit constant of which the
  // stream keeps the low word.
  Metadata *word(uint64_t V, unsigned Bits = 32) {
    return ConstantAsMetadata::get(
        ConstantInt::get(IntegerType::get(Context, Bits), V));
  }
  // Appends, so rows of one list keep the order of the calls. Ops may hold a null, which makes an
  // operand that is present but empty.
  void row(StringRef List, ArrayRef<Metadata *> Ops) {
    M.getOrInsertNamedMetadata(List)->addOperand(MDNode::get(Context, Ops));
  }
  void names(StringRef List, ArrayRef<const char *> Names) {
    for (const char *N : Names)
      row(List, {MDString::get(Context, N)});
  }
  void addGlobal(const char *Name, uint32_t Index, uint32_t Kind, uint32_t Size,
                 bool WithData) {
    auto *G = new ComputeGlobal();
    G->Name = strdup(Name);
    G->Index = Index;
    G->Kind = Kind;
    G->ByteSize = Size;
    G->ElementSize = 4;
    G->StringNumber = Index == 3 ? 1 : 0;
    if (WithData) {
      G->InitialData = static_cast<uint8_t *>(calloc(1, Size));
      for (uint32_t I = 0; I < Size; ++I)
        G->InitialData[I] = static_cast<uint8_t>(I + 1);
    }
    Globals[Index] = G;
  }

  // The whole stream of a script without kernels.
  std::string write(bool RuntimeInfo) {
    std::string Bytes;
    raw_string_ostream OS(Bytes);
    // Zero kernels are announced, so no kernel record may follow the usages.
    EXPECT_TRUE(WriteRSStreamHeader(0, 1, &OS));
    EXPECT_TRUE(WriteGlobalRuntimeInfo(M, &OS));
    EXPECT_TRUE(WriteWorkGroupShapeTable(&OS));
    EXPECT_TRUE(WriteExportCounts(M, &OS, RuntimeInfo));
    EXPECT_TRUE(WriteGlobalUsages(M, &OS, RuntimeInfo));
    EXPECT_TRUE(WriteComputeGlobals(Globals, &OS, RuntimeInfo));
    OS.flush();
    return Bytes;
  }

  // Foreach usage rows and relax rows belong together by position: the null row goes with 0 and
  // the five-operand row with 1. In the latter, 0x100000001 is cut to 1 and the unpaired 9 is
  // dropped, leaving {2, 2} and {1, 4}.
  void exportsAndUsages() {
    names("#rs_export_foreach_name", {"root", "twice"});
    names("#rs_export_var", {"gScale", "gTable"});
    names("#rs_extra_export_var", {"gHidden", "gText"});
    row("#rs_export_func_global_usages", {word(0), word(3), word(1), word(1)});
    row("#rs_export_foreach_func_global_usages", {nullptr});
    row("#rs_export_foreach_func_global_usages",
        {word(2), word(2), word(0x100000001ull, 64), word(4), word(9)});
    row("#rs_export_foreach_func_relax_status", {word(0, 1)});
    row("#rs_export_foreach_func_relax_status", {word(1, 1)});
  }
};

// Globals are added as 3, 0, 1 on purpose, since the stream must list them by index. Two of them
// have no initial data and must read back with an empty Data.
TEST_F(ModuleRecordsTest, WithoutRuntimeInformation) {
  exportsAndUsages();
  addGlobal("gText", 3, 7, 12, /*WithData=*/true);
  addGlobal("gScale", 0, 9, 4, /*WithData=*/false);
  addGlobal("gTable", 1, 2, 24, /*WithData=*/false);
  rsstream::Stream S;
  ASSERT_TRUE(reads(write(false), S));

  uint8_t Expected[20];
  rsstream::testLibrarySignature(20, Expected);
  EXPECT_EQ(memcmp(S.Signature, Expected, 20), 0);
  EXPECT_EQ(S.Build, RSStreamBuildIdentification);
  EXPECT_EQ(S.KernelCount, 0u);
  EXPECT_TRUE(S.RuntimeInfo.empty());
  EXPECT_EQ(S.ShapeTableBytes, 732u);
  EXPECT_EQ(S.ForeachCount, 2u);
  EXPECT_EQ(S.ExportVarCount, 2u);
  ASSERT_EQ(S.ExtraVars.size(), 2u);
  EXPECT_EQ(S.ExtraVars[1], "gText");
  ASSERT_EQ(S.FunctionUsages.size(), 1u);
  EXPECT_EQ(S.FunctionUsages[0].Pairs,
            (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 1}}));
  ASSERT_EQ(S.ForeachUsages.size(), 2u);
  // The single-null row of an export without usages, and an odd operand
  // count rounded down; a 64-bit operand gives its low word.
  EXPECT_EQ(S.ForeachUsages[0].Relaxed, 0u);
  EXPECT_TRUE(S.ForeachUsages[0].Pairs.empty());
  EXPECT_EQ(S.ForeachUsages[1].Relaxed, 1u);
  EXPECT_EQ(S.ForeachUsages[1].Pairs,
            (std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}, {1, 4}}));

  // In ascending index, whatever order they were placed in.
  ASSERT_EQ(S.Globals.size(), 3u);
  EXPECT_EQ(S.Globals[0].Name, "gScale");
  EXPECT_TRUE(S.Globals[0].Data.empty());
  EXPECT_EQ(S.Globals[1].Kind, 2u);
  EXPECT_EQ(S.Globals[2].Name, "gText");
  EXPECT_EQ(S.Globals[2].StringNumber, 1u);
  ASSERT_EQ(S.Globals[2].Data.size(), 12u);
  EXPECT_EQ(S.Globals[2].Data[11], 12u);
}

TEST_F(ModuleRecordsTest, WithRuntimeInformation) {
  exportsAndUsages();
  Type *F4 = FixedVectorType::get(Type::getFloatTy(Context), 4);
  // The operands are the index, a value that only lends its type, three dimensions, two strides
  // and three flags. The undefined <4 x float> gives an element size of 4 * 4 = 16, and the 64-bit
  // stride 0x100002000 keeps its low word, 0x2000.
  row("#rs_global_runtime_info",
      {word(1), ConstantAsMetadata::get(UndefValue::get(F4)), word(64),
       word(32), word(1), word(256), word(0x100002000ull, 64), word(1, 1),
       word(0), word(7)});
  // Added only to show that it is left out: with runtime information the stream carries neither
  // globals nor extra variables.
  addGlobal("gScale", 0, 9, 4, false);
  rsstream::Stream S;
  ASSERT_TRUE(reads(write(true), S));
  ASSERT_EQ(S.RuntimeInfo.size(), 1u);
  const rsstream::RuntimeRow &R = S.RuntimeInfo[0];
  EXPECT_EQ(R.Index, 1u);
  EXPECT_EQ(R.ElementSize, 16u);
  EXPECT_EQ(R.Dims[1], 32u);
  EXPECT_EQ(R.Strides[1], 0x2000u);
  // Packs the three flags into one number. The operands 1, 0 and 7 give 1 + 0 + 4 = 5, so 7 must
  // have been reduced to 1.
  EXPECT_EQ(R.Flags[0] + 2 * R.Flags[1] + 4 * R.Flags[2], 5);
  EXPECT_EQ(S.ForeachCount, 2u);
  EXPECT_TRUE(S.ExtraVars.empty());
  EXPECT_TRUE(S.Globals.empty());
}

// Both writers share one stream, and it must still be empty at the end: a section with a bad row
// fails before it puts out a part of itself.
TEST_F(ModuleRecordsTest, BrokenRowsFailTheirSection) {
  // A usage pair that is not two integers, and a runtime row without its
  // dimensions.
  row("#rs_export_func_global_usages",
      {word(0), MDString::get(Context, "three")});
  row("#rs_global_runtime_info", {word(1)});
  std::string Bytes;
  raw_string_ostream OS(Bytes);
  EXPECT_FALSE(WriteGlobalUsages(M, &OS, false));
  EXPECT_TRUE(logged("Unable to serialise globals info."));
  EXPECT_FALSE(WriteGlobalRuntimeInfo(M, &OS));
  EXPECT_TRUE(logged("Malformed \"#rs_global_runtime_info\" row."));
  OS.flush();
  EXPECT_TRUE(Bytes.empty());
}

// The five forms the checksum library comes in.
TEST_F(ModuleRecordsTest, DriverSignatureVariants) {
  struct Case {
    const char *Library;
    uint32_t Bytes; // of the test library's signature; the rest zeros
    const char *Message;
  } Cases[] = {
      {VX_ZEVED_20, 20, nullptr},
      {VX_ZEVED_16, 16, nullptr},
      {VX_ZEVED_24, 0, "Incompatible checksum library."},
      {VX_ZEVED_NOSIZE, 0, "Incompatible checksum library."},
      {"/nonexistent/libZEVED.sha1.so", 0, "Checksum library load failed."},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Library);
    vxlog_clear();
    zeved::SetChecksumLibrary(C.Library);
    rsstream::Stream S;
    // A library that cannot be used does not fail the stream. The signature field keeps its 20
    // bytes and holds zeros where the library gave none.
    ASSERT_TRUE(reads(write(false), S));
    uint8_t Expected[20];
    rsstream::testLibrarySignature(C.Bytes, Expected);
    EXPECT_EQ(memcmp(S.Signature, Expected, 20), 0);
    // Exactly one message for a library that is refused, and silence for one that works, including
    // the 16-byte form.
    EXPECT_EQ(vxlog_count(), C.Message ? 1u : 0u);
    if (C.Message) {
      EXPECT_TRUE(logged(C.Message));
    }
  }
}

// "ab" gives the length word 2 and two characters, the empty byte run gives nothing, 0x0102 gives
// 02 01, and 1.0f, which is 0x3F800000, gives 00 00 80 3f. That is 4 + 2 + 2 + 4 = 12 bytes; the
// count is passed because the literal contains zeros.
TEST(StreamWriterTest, FieldsAreLittleEndianWithoutTerminators) {
  std::string Bytes;
  raw_string_ostream OS(Bytes);
  zeved::StreamWriter W(&OS);
  W.WriteString("ab");
  W.WriteBytes(nullptr, 0);
  W.WriteU16(0x0102);
  W.WriteF32(1.0f);
  OS.flush();
  EXPECT_EQ(Bytes, std::string("\x02\0\0\0ab\x02\x01\0\0\x80\x3f", 12));
}

} // namespace
