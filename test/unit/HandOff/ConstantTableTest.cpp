//===- ConstantTableTest.cpp - Constant layouts turned into tables --------===//

#include "HandOffSupport.h"

#include <vector>

using namespace handofftest;

namespace {

// Feeds hand-made constant layouts to BuildKernelConstantTable and checks the kind and operands of
// the resulting entries. A test lists records with registers() and memory(), build() lends the
// layout to a kernel record for one call, and expectEntry() reads the finished table. A record's
// Index picks its slot within its section; the table holds the preset slots, then the register
// section, then the memory section. The layout stays in the fixture between builds, so a second
// build in one test sees the earlier lists unless they are replaced.
struct Rec {
  uint32_t Type, Value, Flag;
  uint16_t Index;
};

class ConstantTableTest : public ProgramFixture {
protected:
  VarnexConstantBufferLayout Layout = {};
  // Owns the record lists. The layout holds bare pointers into them, so the lists must stay in
  // place for as long as the layout is used.
  std::vector<std::vector<VarnexConstantRecord>> Storage;

  // Keeps the outer vector from reallocating for the first 128 lists.
  void SetUp() override { Storage.reserve(128); }

  // The returned pointer stays valid because a list is not changed once it has been filled.
  VarnexConstantRecord *store(std::initializer_list<Rec> Recs) {
    Storage.emplace_back();
    for (const Rec &R : Recs) {
      VarnexConstantRecord C = {};
      C.Type = R.Type;
      C.Value = R.Value;
      C.Flag = R.Flag;
      C.Index = R.Index;
      Storage.back().push_back(C);
    }
    return Storage.back().data();
  }
  // Replaces the buffer's earlier register list, pointer and count together; the old list stays in
  // Storage.
  void registers(uint32_t Buffer, std::initializer_list<Rec> Recs) {
    Layout.Buffers[Buffer].RegisterRecords = store(Recs);
    Layout.Buffers[Buffer].RegisterCount = Recs.size();
  }
  void memory(uint32_t Buffer, std::initializer_list<Rec> Recs) {
    Layout.Buffers[Buffer].MemoryRecords = store(Recs);
    Layout.Buffers[Buffer].MemoryCount = Recs.size();
  }
  // Builds kernel I's table from the layout, with Registers slots reported
  // in registers.
  void build(uint32_t Registers, uint32_t I = 0) {
    kernel(I).HwOutput.ConstantLayout = &Layout;
    kernel(I).HwOutput.ConstantRegisterCount = Registers;
    llvm::BuildKernelConstantTable(P, I);
    // The layout belongs to the fixture, so the record must not keep a pointer to it for its
    // release.
    kernel(I).HwOutput.ConstantLayout = nullptr;
  }
  // At counts from the start of the whole table, so the first memory entry lies at the number of
  // register entries.
  void expectEntry(uint32_t At, uint32_t Kind, uint32_t A, uint32_t B = 0,
                   uint32_t C = 0, uint32_t I = 0) {
    // Returns from this helper only; the calling test goes on.
    ASSERT_NE(kernel(I).ConstantTable, nullptr);
    const KernelConstantEntry &E = kernel(I).ConstantTable[At];
    EXPECT_EQ(E.Kind, Kind) << "entry " << At;
    EXPECT_EQ(E.A, A) << "entry " << At;
    EXPECT_EQ(E.B, B) << "entry " << At;
    EXPECT_EQ(E.C, C) << "entry " << At;
  }
  void arguments(uint32_t I, uint32_t Count) {
    kernel(I).ArgumentCount = Count;
    kernel(I).Arguments = static_cast<VarnexKernelArgument *>(
        calloc(Count, sizeof(VarnexKernelArgument)));
  }
};

TEST_F(ConstantTableTest, NothingToLoadAllocatesNothing) {
  makeKernels(1);
  build(0);
  EXPECT_EQ(kernel().ConstantTable, nullptr);
  EXPECT_EQ(kernel().ConstantRegisterEntries, 0u);
  EXPECT_EQ(kernel().ConstantMemoryEntries, 0u);
}

TEST_F(ConstantTableTest, PresetSlotsAlone) {
  makeKernels(1);
  kernel().PresetConstantSlots = 6;
  // The library reports no register slots, yet the presets alone are enough to need a table.
  build(0);
  EXPECT_EQ(kernel().ConstantRegisterEntries, 6u);
  EXPECT_EQ(kernel().ConstantMemoryEntries, 0u);
  const uint32_t Ids[] = {4, 5, 6, 16, 17, 18};
  for (uint32_t I = 0; I < 6; ++I)
    expectEntry(I, 13, Ids[I]);
}

TEST_F(ConstantTableTest, ArgumentsAndWorkGroupConstants) {
  makeKernels(1);
  arguments(0, 2);
  setArgument(kernel().Arguments[0], 5, 2, /*Pointer=*/true);
  setArgument(kernel().Arguments[1], 6, 4, /*Pointer=*/false);
  // Values count components, four to a register. Register 5 covers 20 and 21, the two pointer
  // words, which come out swapped as words 1 and 0. Register 6 covers 24 to 27, which keep their
  // order as words 0 to 3.
  registers(0, {{0, 20, 0, 0},
                {0, 21, 0, 1},
                {0, 24, 0, 2},
                {0, 25, 0, 3},
                {0, 26, 0, 4},
                {0, 27, 0, 5}});
  registers(1, {{0, 3, 0, 6}});
  build(7);
  expectEntry(0, 1, 0, 1);
  expectEntry(1, 1, 0, 0);
  for (uint32_t C = 0; C < 4; ++C)
    expectEntry(2 + C, 1, 1, C);
  expectEntry(6, 13, CL_WGCONST_GSIZE2);
}

TEST_F(ConstantTableTest, ArgumentSearchSkipsUnusedAndImageArguments) {
  makeKernels(1);
  arguments(0, 3);
  // The three arguments share register 5, so component 20 shows which of them the search accepts:
  // not the unused one, not the image, but the event argument at index 2.
  setArgument(kernel().Arguments[0], 5, 1, false);
  kernel().Arguments[0].Used = 0;
  setArgument(kernel().Arguments[1], 5, 1, false, VX_ARG_IMAGE2D);
  setArgument(kernel().Arguments[2], 5, 1, false, VX_ARG_EVENT);
  registers(0, {{0, 20, 0, 0}, {0, 40, 0, 1}});
  build(2);
  expectEntry(0, 1, 2, 0);
  // An offset in no argument.
  expectEntry(1, 1, 0xFFFFFFFFu, 0);
}

TEST_F(ConstantTableTest, StaticConstantsAndBuffer32) {
  makeKernels(1);
  uint32_t Values[4] = {7, 8, 9, 10};
  kernel().StaticConstants.Count = 4;
  kernel().StaticConstants.Values = static_cast<uint32_t *>(malloc(16));
  memcpy(kernel().StaticConstants.Values, Values, 16);
  // Type 0 looks the value up in the static constants, so 2 gives 9 and 400, past the four words,
  // gives 0. Type 4 carries the constant itself, here 77, and type 9 becomes an entry of kind 5.
  registers(18, {{0, 2, 0, 0}, {4, 77, 0, 1}, {9, 78, 0, 2}, {0, 400, 0, 3}});
  registers(32, {{0, 3, 0, 4}});
  memory(18, {{0, 1, 0, 0}});
  build(5);
  EXPECT_EQ(kernel().ConstantRegisterEntries, 5u);
  EXPECT_EQ(kernel().ConstantMemoryEntries, 1u);
  expectEntry(0, 2, 9);
  expectEntry(1, 2, 77);
  expectEntry(2, 5, 78);
  expectEntry(3, 2, 0); // beyond the static constants
  expectEntry(4, 2, 10);
  expectEntry(5, 2, 8); // memory section follows the register section
}

TEST_F(ConstantTableTest, Buffer2Addresses) {
  makeKernels(1);
  P.GlobalDataSize = 64;
  P.AgentBufferSize = 16;
  VarnexKernelRecord &K = kernel();
  K.ConstantInitialiserCount = 2;
  K.ConstantInitialisers = static_cast<VarnexConstantInitialiser *>(
      calloc(2, sizeof(VarnexConstantInitialiser)));
  // The addresses are two words long and come out swapped: components 8 and 9 are words 1 and 0 of
  // initialiser 0, and 13 is the second word of the one at 12.
  K.ConstantInitialisers[0].AddressComponent = 8;
  K.ConstantInitialisers[1].AddressComponent = 12;
  // Both base registers are compared with component numbers here. The global data address at 16 is
  // swapped, the agent buffer's at 20 is not.
  K.GlobalDataBaseRegister = 16;
  K.AgentBufferBaseRegister = 20;
  arguments(0, 2);
  setArgument(K.Arguments[0], 7, 1, false, VX_ARG_SAMPLER);
  setArgument(K.Arguments[1], 6, 4, false, VX_ARG_IMAGE2D);
  K.ImageCount = 1;
  K.ImageSources = static_cast<uint32_t *>(calloc(1, 4));
  // Entry 0 of the image list is argument 1, so component 26, which is 6 * 4 + 2, reports argument
  // 1, image 0 and word 2.
  K.ImageSources[0] = 1;
  registers(2, {{0, 8, 0, 0},
                {0, 9, 0, 1},
                {0, 13, 0, 2},
                {0, 16, 0, 3},
                {0, 17, 0, 4},
                {0, 20, 0, 5},
                {0, 21, 0, 6},
                {0, 26, 0, 7},
                {0, 28, 0, 8}});
  build(9);
  expectEntry(0, 7, 0, 1);
  expectEntry(1, 7, 0, 0);
  expectEntry(2, 7, 1, 0);
  expectEntry(3, 15, 1);
  expectEntry(4, 15, 0);
  expectEntry(5, 16, 0);
  expectEntry(6, 16, 1);
  expectEntry(7, 3, 1, 0, 2);           // image argument 1, image list 0
  expectEntry(8, 3, 0, 0xFFFFFFFFu, 0); // sampler: not in the image list
}

TEST_F(ConstantTableTest, Buffer2WithoutGlobalDataFallsBackToArguments) {
  makeKernels(1);
  // A base of 0 would claim component 1 if it were looked at alone. With no global data or agent
  // buffer, the search goes on to the argument in register 0 and finds its word 1.
  kernel().GlobalDataBaseRegister = 0;
  kernel().AgentBufferBaseRegister = 0;
  arguments(0, 1);
  setArgument(kernel().Arguments[0], 0, 2, false, VX_ARG_SAMPLER);
  registers(2, {{0, 1, 0, 0}});
  build(1);
  expectEntry(0, 3, 0, 0xFFFFFFFFu, 1);
}

TEST_F(ConstantTableTest, ImageStatePairsOnlyWhenPresent) {
  makeKernels(1);
  VarnexKernelRecord &K = kernel();
  K.ImageCount = 2;
  K.ImageSources = static_cast<uint32_t *>(calloc(2, 4));
  K.ImageSources[1] = 5;
  // A count without a table names no pair.
  K.ImageStatePairCount = 3;
  registers(2, {{0, 0, 0, 0}, {0, 30, 0, 1}});
  build(2);
  expectEntry(0, 3, 0xFFFFFFFFu);
  // The test frees the first table itself, so that the second build starts from a record without
  // one.
  free(K.ConstantTable);
  K.ConstantTable = nullptr;

  K.ImageStatePairCount = 1;
  K.ImageStatePairs = static_cast<VarnexImageStatePair *>(calloc(1, 8));
  // Component 30 now matches the pair. The entry names 1, the place where ImageSources holds 5,
  // and then 5 itself.
  K.ImageStatePairs[0] = {5, 30};
  build(2);
  expectEntry(1, 4, 1, 5);
}

TEST_F(ConstantTableTest, ImageAndSamplerState) {
  makeKernels(1);
  // The low byte is the number of words per state and the next byte is passed on. Image component
  // 9 is 2 * 4 + 1, so state 2, word 1; sampler component 3 is 1 * 2 + 1, so state 1, word 1, with
  // 2 passed on.
  kernel().HwOutput.ImageStateWord = 4 | (1 << 8);
  kernel().HwOutput.SamplerStateWord = 2 | (2 << 8);
  registers(17, {{0, 9, 0, 0}});
  registers(16, {{0, 3, 0, 1}});
  build(2);
  expectEntry(0, 9, 2, 1, 1);
  expectEntry(1, 8, 1, 2, 1);
}

TEST_F(ConstantTableTest, ChildRanges) {
  makeKernels(3);
  // Kernel 2 has the work-group constant 4 at entry 1; kernel 1 argument 0
  // at entry 2.
  kernel(0).ArgumentCount = 2;
  kernel(1).ArgumentCount = 1;
  // The child kernels' tables must exist before the parent's is built, because its entries give
  // positions in them: constant 4 sits at index 1 here, so the parent's entry holds 1.
  auto *Table2 = static_cast<KernelConstantEntry *>(calloc(3, 16));
  Table2[0] = {13, 5, 0, 0};
  Table2[1] = {13, 4, 0, 0};
  kernel(2).ConstantTable = Table2;
  kernel(2).ConstantRegisterEntries = 3;
  auto *Table1 = static_cast<KernelConstantEntry *>(calloc(3, 16));
  Table1[2] = {1, 0, 0, 0};
  kernel(1).ConstantTable = Table1;
  kernel(1).ConstantRegisterEntries = 3;

  // Ranges 0 to 9 of buffer 3: range i covers registers 1000i .. 1000i + 998.
  auto *Ranges = static_cast<VarnexRegisterRange *>(calloc(10, 8));
  for (uint32_t I = 0; I < 10; ++I)
    Ranges[I] = {1000 * I, 1000 * I + 999};
  kernel(0).RegisterRanges[3].Count = 10;
  kernel(0).RegisterRanges[3].Ranges = Ranges;

  // Turns a component within a range into a buffer component: a range starts every 1000 registers,
  // and a register has four components.
  auto Off = [](uint32_t Range, uint32_t R) { return 4000 * Range + R; };
  // Range 7 counts 18 constants per kernel, so 40 is 2 * 18 + 4: kernel 2, constant 4. Range 8
  // numbers the arguments of all kernels in a row: kernel 0 has 0 and 1, so 2 is kernel 1's first.
  // Component 39999 is register 9999, the excluded end of range 9.
  registers(3, {{0, Off(7, 40), 0, 0},
                {0, Off(7, 41), 0, 1},
                {0, Off(7, 54 * 18), 0, 2},
                {0, Off(8, 2), 0, 3},
                {0, Off(8, 1), 0, 4},
                {0, Off(8, 9), 0, 5},
                {0, Off(1, 5), 0, 6},
                {0, Off(4, 6), 0, 7},
                {0, 39999, 0, 8}});
  build(9);
  expectEntry(0, 2, 1, 7);           // kernel 2, id 4
  expectEntry(1, 2, 0, 7);           // kernel 2, id 5
  expectEntry(2, 2, 0xFFFFFFFFu, 7); // kernel 54 does not exist
  expectEntry(3, 2, 2, 8);           // kernel 1's argument 0
  expectEntry(4, 2, 0xFFFFFFFFu, 8); // kernel 0's argument 1 has no entry
  expectEntry(5, 2, 0, 8);           // beyond the last kernel
  expectEntry(6, 14, 2, 1, 1);
  expectEntry(7, 14, 6, 4);
  expectEntry(8, 14, 0, 0); // in no range
}

TEST_F(ConstantTableTest, LibraryConstants) {
  makeKernels(1);
  Layout.Buffers[0].InMemoryOffsetSums = 1;
  Layout.Buffers[2].InMemoryOffsetSums = 1;
  Layout.Buffers[5].InMemoryOffsetSums = 1;
  memory(0, {{0, 0, 0, 0}, {0, 1, 0, 1}});
  memory(2, {{0, 0, 0, 2}});
  // Value 3 of type 5 adds up buffers 0 and 2, 2 + 1 = 3. Value 9 also reaches buffer 5 and gives
  // 2 + 1 + 4 = 7.
  Layout.Buffers[5].MemoryCount = 4; // not a table buffer, still summed
  registers(31, {{4, 11, 0, 0},
                 {5, 3, 0, 1},
                 {5, 9, 1, 2},
                 {8, 0, 0, 3},
                 {8, 0, 1, 4},
                 {9, 12, 0, 5},
                 {15, 0, 0, 6},
                 {16, 0, 0, 7},
                 {17, 0, 0, 8},
                 {23, 13, 0, 9}});
  build(10);
  EXPECT_EQ(kernel().ConstantMemoryEntries, 3u);
  expectEntry(0, 0, 11);
  expectEntry(1, 12, 3, 1);
  expectEntry(2, 12, 7, 0);
  expectEntry(3, 10, 0, 1);
  expectEntry(4, 10, 0, 0);
  expectEntry(5, 5, 12);
  expectEntry(6, 13, 24);
  expectEntry(7, 13, 25);
  expectEntry(8, 11, 0, 1);
  expectEntry(9, 0, 13);
}

TEST_F(ConstantTableTest, IndicesOutsideTheTableAreDropped) {
  makeKernels(1);
  kernel().PresetConstantSlots = 6;
  // Index 0xFFFF must be dropped against the two slots reported by the library, not against the
  // three records in the list.
  registers(1, {{0, 1, 0, 0}, {0, 2, 0, 1}, {0, 3, 0, 0xFFFF}});
  memory(1, {{0, 10, 0, 0}, {0, 11, 0, 1}});
  // The library claims two register slots; the third record lies beyond.
  build(2);
  ASSERT_EQ(kernel().ConstantRegisterEntries, 8u);
  ASSERT_EQ(kernel().ConstantMemoryEntries, 2u);
  expectEntry(6, 13, 1);
  expectEntry(7, 13, 2);
  expectEntry(8, 13, 10);
  expectEntry(9, 13, 11);

  free(kernel().ConstantTable);
  kernel().ConstantTable = nullptr;
  // One record means one memory slot, so index 2 is out of range. Entry 8 must stay zero, and
  // nothing may be written at 8 + 2 = 10, past the nine entries.
  memory(1, {{0, 10, 0, 2}});
  build(2);
  ASSERT_EQ(kernel().ConstantMemoryEntries, 1u);
  expectEntry(8, 0, 0);
}

} // namespace
