//===- KernelRecordReleaseTest.cpp - Releasing compiled kernel records ----===//
//
// Run under LeakSanitizer (a sanitizer build) these tests prove that a
// record releases what the library allocated for each entry layout.
//
//===----------------------------------------------------------------------===//

#include "HandOffSupport.h"

using namespace handofftest;
using namespace zrctest;

namespace {

// Builds kernel records by hand and passes them to GLSLFreeComputeKernel, so that each kind of
// record goes through the release once. The records and their buffers come from calloc, malloc or
// strdup, because the release frees them one by one. OpenCL, graphics and RenderScript records
// fill different fields, and one OpenCL record is compiled by CodeGenKernel first. Most tests
// assert nothing in their bodies: the fixture's tear-down checks the library's live counters, and
// a sanitizer reports the rest.
VarnexKernelRecord *newRecord() {
  return static_cast<VarnexKernelRecord *>(
      calloc(1, sizeof(VarnexKernelRecord)));
}

// The memory is zeroed and no constructor runs, so a field that a test leaves alone reads as zero
// or null.
template <typename T> T *array(size_t Count) {
  return static_cast<T *>(calloc(Count, sizeof(T)));
}

// Every buffer an OpenCL record can hold.
VarnexKernelRecord *fullOpenCLRecord() {
  VarnexKernelRecord *K = newRecord();
  K->Name = dup("kernel");
  K->ArgumentCount = 3;
  K->Arguments = array<VarnexKernelArgument>(3);
  setArgument(K->Arguments[0], 1, 2, true, VX_ARG_OTHER, "float*", "a");
  setArgument(K->Arguments[1], 2, 1, false, VX_ARG_IMAGE2D, "image2d_t", "i");
  setArgument(K->Arguments[2], 3, 1, false, VX_ARG_SAMPLER, "sampler_t", "s");
  K->Arguments[2].AddressSpace = 2;
  K->StaticConstants.Count = 2;
  K->StaticConstants.UsedComponents = array<uint32_t>(1);
  K->StaticConstants.Values = array<uint32_t>(2);
  K->ImageSources = array<uint32_t>(1);
  K->SamplerSources = array<uint32_t>(1);
  K->SamplerImages = array<uint32_t>(1);
  K->ImageIntCoords = array<uint32_t>(1);
  K->SamplerIntCoords = array<uint32_t>(1);
  K->ImageCount = K->SamplerCount = 1;
  K->SamplerParameters = array<VarnexSamplerParameters>(1);
  K->ImageParameters = array<VarnexImageParameters>(1);
  // Two entries are allocated while the count below says one, so the buffer is longer than the
  // count.
  K->IndexableArrays = array<VarnexIndexableArray>(2);
  K->IndexableArrayCount = 1;
  K->LocalMemory = array<VarnexLocalMemoryEntry>(1);
  K->LocalMemoryCount = 1;
  K->FormatStringCount = 2;
  K->FormatStrings = array<char *>(2);
  K->FormatStrings[0] = dup("%d\n");
  K->FormatStrings[1] = dup("%f\n");
  K->ConstantInitialiserCount = 2;
  K->ConstantInitialisers = array<VarnexConstantInitialiser>(2);
  // Each initialiser owns a block of its own, so the release has to walk both entries before it
  // frees the array that holds them.
  K->ConstantInitialisers[0].Bytes = malloc(16);
  K->ConstantInitialisers[1].Bytes = malloc(4);
  // Range records 0 to 3 empty, 4 and 6 with ranges in one buffer.
  auto *Pairs = array<VarnexRegisterRange>(3);
  // Record 4 takes pairs 0 and 1, record 6 takes pair 2. Only record 4 therefore holds the address
  // that calloc returned, the one pointer free accepts; freeing record 6's pointer too would
  // corrupt the heap.
  K->RegisterRanges[4].Count = 2;
  K->RegisterRanges[4].Ranges = Pairs;
  K->RegisterRanges[6].Count = 1;
  K->RegisterRanges[6].Ranges = Pairs + 2;
  Stream S;
  openKernel(S);
  S.add(158, temp(0), 0x3, {bank(0, 1, XYXY)});
  S.add(124, {});
  // S ends with this function, so the record needs a heap copy with its links pointing inside the
  // copy.
  K->InputInstructions = ownedStream(S);
  return K;
}

class ReleaseTest : public ::testing::Test {
protected:
  void TearDown() override {
    EXPECT_EQ(zrcStandInLiveOutputs(), 0);
    EXPECT_EQ(zrcStandInLiveContexts(), 0);
  }
};

// The test keeps no pointer to the second record, so the release must free the record itself as
// well as cope with null fields.
TEST_F(ReleaseTest, NullAndEmptyRecords) {
  GLSLFreeComputeKernel(nullptr, nullptr);
  GLSLFreeComputeKernel(nullptr, newRecord());
}

TEST_F(ReleaseTest, UncompiledOpenCLRecord) {
  GLSLFreeComputeKernel(nullptr, fullOpenCLRecord());
}

// A record compiled by CodeGenKernel, released as a caller does: the
// constant table and the debug chain first, by the caller.
TEST_F(ReleaseTest, CompiledRecord) {
  ComputeProgram P = {};
  P.KernelCount = 1;
  P.Kernels = fullOpenCLRecord();
  ASSERT_EQ(CodeGenKernel(&P, 0), 0u);
  ASSERT_NE(P.Kernels->HwOutput.LibraryMemory, nullptr);
  ASSERT_NE(P.Kernels->ConstantTable, nullptr);
  // One live output here gives the zero in TearDown its meaning: the release has handed it back.
  EXPECT_EQ(zrcStandInLiveOutputs(), 1);
  // This has to come before the release, which frees the record and with it the only pointer to
  // the table.
  free(P.Kernels->ConstantTable);
  GLSLFreeComputeKernel(nullptr, P.Kernels);
}

TEST_F(ReleaseTest, GraphicsEntryRecord) {
  VarnexKernelRecord *K = newRecord();
  K->Name = dup("main");
  K->ArgumentCount = 2;
  // ArgumentCount is the length of this array here, so both names are reached by walking two
  // entries.
  K->GLGlobals = array<VarnexGLGlobalEntry>(2);
  K->GLGlobals[0].Name = dup("u_color");
  K->GLGlobals[0].Qualifier = K->GLGlobals[0].Qualifier2 = 3;
  K->GLGlobals[0].ComponentsPerElement = 4;
  K->GLGlobals[1].Name = dup("s_tex");
  K->GLGlobals[1].RegisterType = 4;
  K->GLEntryReturnIndex = 7;
  K->GLInputLayout = array<VarnexInputLayoutEntry>(1);
  K->GLInputLayoutCount = 1;
  GLSLFreeComputeKernel(nullptr, K);
}

TEST_F(ReleaseTest, RenderScriptRecord) {
  VarnexKernelRecord *K = newRecord();
  K->Name = dup("root");
  K->ArgumentCount = 1;
  K->Arguments = array<VarnexKernelArgument>(1);
  K->Arguments[0].Components = 1;
  K->Arguments[0].ElementSize = 4;
  K->Arguments[0].ElementCount = 1;
  K->Arguments[0].RSName = dup("in");
  K->Arguments[0].RSKind = 1;
  K->Arguments[0].RSRole = 1;
  // Flags and ranges where OpenCL keeps its format strings.
  K->RSUsesRsDebug = 1;
  // These are plain numbers, not pointers. A release that read them as format strings would pass a
  // bogus address to free.
  K->RSAllocationRanges[0] = {3, 4};
  K->RSCompileLog = dup("log");
  GLSLFreeComputeKernel(nullptr, K);
}

// The type name stays null while Name is on the heap, so a missing type name must not make the
// release skip the entry.
TEST_F(ReleaseTest, OpenCLEntryWithoutTypeName) {
  VarnexKernelRecord *K = newRecord();
  K->ArgumentCount = 1;
  K->Arguments = array<VarnexKernelArgument>(1);
  K->Arguments[0].ElementSize = 4;
  K->Arguments[0].ElementCount = 1;
  K->Arguments[0].Kind = VX_ARG_OTHER;
  K->Arguments[0].Name = dup("x");
  GLSLFreeComputeKernel(nullptr, K);
}

} // namespace
