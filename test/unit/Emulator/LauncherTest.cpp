//===- LauncherTest.cpp - Constant banks, inputs and refusals -------------===//
//
// A hand-built compiled kernel: out[group id] = scalar + group id, its
// pointer and scalar words taken from the constant table through the
// constant layout, the group id from its input. Real kernels go through
// vxc --run in the lit tests.
//
//===----------------------------------------------------------------------===//

#include "platform/vxeval/Launcher.h"

#include "gtest/gtest.h"

#include <cstring>
#include <memory>

using namespace vxeval;

namespace {

// Runs small hand-built kernels through the launcher and checks either the words they leave in a
// buffer or the error that stops them. LauncherTest feeds launchKernel constants through a table
// and a register layout; PresetImageTest feeds launchKernelWithSlots ready-made slots, images and
// samplers. SetUp prepares the kernel, and a test or sample() changes or fills in a part before
// launching. The records hold plain pointers into fixture members or test locals, so those arrays
// must stay alive and unmoved until the launch returns. Results come back in the bytes of Args,
// refusals in Error.
constexpr uint16_t XXXX = 0, YYYY = 0x249, ZZZZ = 0x492;

// Type picks the register space: here 0 is r, 3 is the constants c, 28 the group id and 22 an
// immediate. A swizzle holds three bits for each of four lanes, so 0x249 is component 1 four times
// and 0x492 component 2 four times.
VarnexInputOperand reg(uint32_t Type, uint32_t Register, uint16_t Swizzle,
                       uint32_t Format, uint32_t Qualifier = 0) {
  VarnexInputOperand E = {};
  E.Register = Register;
  E.RegisterType = Type;
  E.Format = Format;
  E.Swizzle = Swizzle;
  E.Qualifier = Qualifier;
  E.ElementWidth = 1;
  return E;
}

// Mask has one bit per component: 1 writes x, 2 writes y and 0xF all four. The register is in the
// r space.
VarnexInputOperand dest(uint32_t Register, uint8_t Mask, uint32_t Format) {
  VarnexInputOperand E = reg(0, Register, 0, Format);
  E.WriteMask = Mask;
  return E;
}

// An immediate has no register: the Register field carries the 32 bits themselves.
VarnexInputOperand imm(uint32_t Bits) { return reg(22, Bits, XXXX, 5); }

// Members are public so that the plain functions in the refusal table can change them. K points
// into Code, Arguments, Table and Layout without owning them, so an edit to one of these arrays is
// seen by the next launch.
class LauncherTest : public ::testing::Test {
public:
  // Also called by hand inside loops to undo the previous case, so whatever a looping test changes
  // must be set again here.
  void SetUp() override {
    K.reset(new VarnexKernelRecord());
    Code.assign(5, VarnexInputInst());
    Code[0].Opcode = 133;
    Code[0].Src[0] = reg(13, 0, XXXX, 0);
    // r0.x = c0.z + group id X
    Code[1].Opcode = 0;
    Code[1].Dest = dest(0, 1, 5);
    Code[1].Src[0] = reg(3, 0, ZZZZ, 5);
    Code[1].Src[1] = reg(28, 0, XXXX, 5);
    // (r1.x, r1.y) = (c0.x, c0.y) + group id * 4
    Code[2].Opcode = 6;
    Code[2].Dest = dest(1, 1, 4);
    Code[2].Dest2 = dest(1, 2, 4);
    Code[2].Src[0] = reg(28, 0, XXXX, 4);
    Code[2].Src[1] = imm(4);
    Code[2].Src[2] = reg(3, 0, XXXX, 4);
    Code[2].Src[3] = reg(3, 0, YYYY, 4);
    Code[3].Opcode = 187;
    // The high half of the address comes first, then the low half: r1.y before r1.x. The loads and
    // stores of the other kernels keep this order.
    Code[3].Src[0] = reg(0, 1, YYYY, 4);
    Code[3].Src[1] = reg(0, 1, XXXX, 4);
    Code[3].Src[2] = imm(1);
    Code[3].Src[3] = imm(3);
    Code[3].Src[4] = reg(0, 0, XXXX, 5);
    Code[4].Opcode = 124;
    // Linked only once the vector has its final size: growing it later could move the instructions
    // and leave Next, Prev and InputInstructions dangling.
    for (size_t I = 0; I < Code.size(); ++I) {
      Code[I].Next = I + 1 < Code.size() ? &Code[I + 1] : nullptr;
      Code[I].Prev = I ? &Code[I - 1] : nullptr;
    }
    K->InputInstructions = &Code[0];
    K->Name = const_cast<char *>("hand");

    // The pointer takes two components and the scalar one, which makes the three entries of the
    // constant table.
    Arguments[0].FirstRegister = 0;
    Arguments[0].Components = 2;
    Arguments[0].IsPointer = 1;
    Arguments[0].Used = 1;
    Arguments[0].Kind = VX_ARG_OTHER;
    Arguments[1].Components = 1;
    Arguments[1].Used = 1;
    Arguments[1].Kind = VX_ARG_OTHER;
    K->Arguments = Arguments;
    K->ArgumentCount = 2;

    // Components 0 and 1 hold the pointer (the driver's word 1 is the low
    // one), component 2 the scalar.
    Table[0] = {1, 0, 1, 0};
    Table[1] = {1, 0, 0, 0};
    Table[2] = {1, 1, 0, 0};
    for (uint32_t I = 0; I < 3; ++I)
      Records[I] = {0, I, 0, static_cast<uint16_t>(I), {}};
    Layout.Buffers[0].RegisterCount = 3;
    Layout.Buffers[0].RegisterRecords = Records;
    K->HwOutput.ConstantLayout = &Layout;
    K->ConstantTable = Table;
    K->ConstantRegisterEntries = 3;

    // 0 is itself a register number, the one group id X takes below, so the special registers a
    // kernel lacks need a different mark from the record's zeros.
    for (uint16_t &S : K->SpecialRegisters)
      S = 0xFFFF;
    K->SpecialRegisters[VX_SPECIAL_GROUP_ID_X] = 0;
    K->DispatchMode = 1;
    K->BarrierCoefficientRegister = 0xFFFFFFFFu;

    Range = NDRange();
    Args.assign(2, LaunchArgument());
    Args[0].Kind = LaunchArgument::Buffer;
    // Four words of a pattern no expected result equals, so a word that was not written is
    // recognised as 0xEEEEEEEE.
    Args[0].Bytes.assign(16, 0xEE);
    Args[1].Kind = LaunchArgument::Scalar;
    Args[1].Bytes = {100, 0, 0, 0};
    Range.Global[0] = 3;
  }

  // Reads the launch's result: the launcher writes buffers back into the argument's bytes. The
  // copy avoids reading a byte array through a word pointer.
  uint32_t word(unsigned I) const {
    uint32_t W;
    std::memcpy(&W, &Args[0].Bytes[4 * I], 4);
    return W;
  }

  std::unique_ptr<VarnexKernelRecord> K;
  std::vector<VarnexInputInst> Code;
  VarnexKernelArgument Arguments[2] = {};
  KernelConstantEntry Table[3] = {};
  VarnexConstantRecord Records[3] = {};
  VarnexConstantBufferLayout Layout = {};
  std::vector<LaunchArgument> Args;
  NDRange Range;
  std::string Error;
};

TEST_F(LauncherTest, FillsArgumentsAndGroupIds) {
  ASSERT_TRUE(launchKernel(*K, Range, Args, Error)) << Error;
  EXPECT_EQ(word(0), 100u);
  EXPECT_EQ(word(1), 101u);
  EXPECT_EQ(word(2), 102u);
  // Past the range the buffer keeps its bytes.
  EXPECT_EQ(word(3), 0xEEEEEEEEu);
}

// A parent that enqueues reads the queue's constants and the per-child
// tables; the scalar slot stands for one such word at a time.
TEST_F(LauncherTest, FillsEnqueueConstantsAndChildTables) {
  ComputeProgram Program = {};
  // The kernel is its own only child: child 0 is this record, so the sizes expected below follow
  // from its own three-entry table.
  Program.Kernels = K.get();
  Program.KernelCount = 1;
  // The range runs from register 0 up to but not including 1. One register holds four words, so a
  // table has places for children 0 to 3.
  VarnexRegisterRange Ranges[1] = {{0, 1}};
  K->RegisterRanges[VX_CONSTBUFFERID_DYNAMIC_CONSTS_3].Count = 1;
  K->RegisterRanges[VX_CONSTBUFFERID_DYNAMIC_CONSTS_3].Ranges = Ranges;
  struct Case {
    KernelConstantEntry Entry;
    uint32_t Value;
  } Cases[] = {
      {{13, 35, 0, 0}, 64}, // children a launch may enqueue
      {{13, 48, 0, 0}, 3},  // the entry's data-address word
      {{14, 0, 3, 0}, 4},   // the child's data words
      {{14, 0, 4, 0}, 5},   // its shareds: three entries, two words more
      {{14, 0, 5, 0}, 16},  // its control-stream entry
      {{14, 0, 6, 0}, 0},   // the data word of the shareds' address
      {{13, 38, 0, 0}, 1},  // buffers lie above 4 GiB
      {{14, 0, 0, 1}, 1},
  };
  for (const Case &C : Cases) {
    Table[2] = C.Entry;
    // Refilled so that the word a previous case stored cannot pass for this one's.
    Args[0].Bytes.assign(16, 0xEE);
    ASSERT_TRUE(launchKernel(*K, Range, Args, Error, &Program)) << Error;
    // Group 1 stores the constant plus its id: the bound of 64 reads back as 65.
    EXPECT_EQ(word(1), C.Value + 1) << C.Entry.Kind << " " << C.Entry.A;
  }
  // Words of a table's last register past the kernels are padding.
  Table[2] = {14, 3, 5, 0};
  // Child 3 still has a word in the register, which reads as 0, so group 1 stores 0 + 1. Child 4
  // would need a second register and is refused.
  ASSERT_TRUE(launchKernel(*K, Range, Args, Error, &Program)) << Error;
  EXPECT_EQ(word(1), 1u);
  Table[2] = {14, 4, 5, 0};
  EXPECT_FALSE(launchKernel(*K, Range, Args, Error, &Program));
  EXPECT_NE(Error.find("names child 4, which is not among the program's 1 "
                       "kernels"),
            std::string::npos)
      << Error;
}

// The kernel's pointer made the launch counter's address: work-item G
// writes the scalar plus G into word G of the queue record, which the
// launcher reads back as what the parent enqueued.
TEST_F(LauncherTest, RefusesAQueueItCannotRead) {
  // The low word goes to c0.x and the high word to c0.y, as for an ordinary pointer, so the
  // kernel's code needs no change.
  Table[0] = {13, 37, 0, 0};
  Table[1] = {13, 36, 0, 0};
  // A single work-item writes only word 0, the counter. The write offsets stay 0, which is why two
  // launches find 0 bytes in the control stream.
  Range.Global[0] = 1;
  struct Case {
    uint8_t Launches;
    const char *Message;
  } Cases[] = {
      {65, "launch counter 65 exceeds the bound of 64 child launches"},
      {2, "control stream holds 0 bytes for 2 launches"},
  };
  for (const Case &C : Cases) {
    Args[1].Bytes = {C.Launches, 0, 0, 0};
    EXPECT_FALSE(launchKernel(*K, Range, Args, Error));
    EXPECT_NE(Error.find(C.Message), std::string::npos) << Error;
  }
  // With a counter of 0 there is no entry to read, so the same kernel runs to success even without
  // a program.
  Args[1].Bytes = {0, 0, 0, 0};
  EXPECT_TRUE(launchKernel(*K, Range, Args, Error)) << Error;
}

// A hand-built parent that copies a buffer into the queue: work-item G
// writes word G of the buffer into word G of the queue record and word
// 8 + G into word G of the first control-stream entry. Every entry the
// launcher cannot run stops the run, naming the entry.
TEST_F(LauncherTest, RefusesControlStreamEntriesItCannotRun) {
  auto Address = [](uint32_t Low) { return reg(0, Low, XXXX, 4); };
  auto High = [](uint32_t R) { return reg(0, R, YYYY, 4); };
  std::vector<VarnexInputInst> Copy(10, VarnexInputInst());
  Copy[0].Opcode = 133;
  Copy[0].Src[0] = reg(13, 0, XXXX, 0);
  // Low and HighWord number constant components across registers, four to each. Component 6 is
  // register 6 / 4 = 1, component 6 % 4 = 2, and 2 * 0x249 = 0x492 repeats that component in all
  // lanes.
  auto Step = [&](VarnexInputInst &I, uint32_t R, uint16_t Low,
                  uint16_t HighWord) {
    // (rR.x, rR.y) = constant address + group id * 4
    I.Opcode = 6;
    I.Dest = dest(R, 1, 4);
    I.Dest2 = dest(R, 2, 4);
    I.Src[0] = reg(28, 0, XXXX, 4);
    I.Src[1] = imm(4);
    I.Src[2] = reg(3, Low / 4, Low % 4 * 0x249, 4);
    I.Src[3] = reg(3, HighWord / 4, HighWord % 4 * 0x249, 4);
  };
  // Load and Store pass the word through r0.x, so a Store has to follow its own Load before the
  // next one overwrites it.
  auto Load = [&](VarnexInputInst &I, uint32_t R) {
    I.Opcode = 186;
    I.Dest = dest(0, 1, 4);
    I.Src[0] = High(R);
    I.Src[1] = Address(R);
    I.Src[2] = imm(0);
    I.Src[3] = imm(3);
    I.Src[4] = imm(1);
  };
  auto Store = [&](VarnexInputInst &I, uint32_t R) {
    I.Opcode = 187;
    I.Src[0] = High(R);
    I.Src[1] = Address(R);
    I.Src[2] = imm(1);
    I.Src[3] = imm(3);
    I.Src[4] = reg(0, 0, XXXX, 4);
  };
  Step(Copy[1], 1, 2, 3);
  Load(Copy[2], 1);
  Step(Copy[3], 2, 4, 5);
  Store(Copy[4], 2);
  // Eight words further into the buffer.
  Copy[5].Opcode = 1;
  Copy[5].Dest = dest(1, 1, 4);
  Copy[5].Dest2 = dest(1, 2, 4);
  // r1 still holds the buffer's address plus group id * 4, since the stores go through r2. Adding
  // 32 bytes moves it by 8 words of 4; both halves are written so that a carry reaches the high
  // word.
  Copy[5].Src[0] = Address(1);
  Copy[5].Src[1] = High(1);
  Copy[5].Src[2] = imm(32);
  Load(Copy[6], 1);
  // r2 is free again after the first store and now takes the control stream's address.
  Step(Copy[7], 2, 6, 7);
  Store(Copy[8], 2);
  Copy[9].Opcode = 124;
  for (size_t I = 0; I < Copy.size(); ++I) {
    Copy[I].Next = I + 1 < Copy.size() ? &Copy[I + 1] : nullptr;
    Copy[I].Prev = I ? &Copy[I - 1] : nullptr;
  }
  // From here the record points at locals of this test, so it must not be launched once the test
  // has returned.
  K->InputInstructions = &Copy[0];
  // Components 2 and 3 the buffer, 4 and 5 the queue record, 6 and 7 the
  // control stream (low words first); 8 makes the kernel a parent.
  KernelConstantEntry Entries[9] = {
      {1, 1, 0, 0},   {1, 1, 0, 0},   {1, 0, 1, 0},
      {1, 0, 0, 0},   {13, 37, 0, 0}, {13, 36, 0, 0},
      {13, 39, 0, 0}, {13, 38, 0, 0}, {14, 0, 0, 0}};
  VarnexConstantRecord Slots[9] = {};
  for (uint32_t I = 0; I < 9; ++I)
    Slots[I] = {0, I, 0, static_cast<uint16_t>(I), {}};
  Layout.Buffers[0].RegisterCount = 9;
  Layout.Buffers[0].RegisterRecords = Slots;
  K->ConstantTable = Entries;
  K->ConstantRegisterEntries = 9;
  // Register 2 holds components 8 to 11, and component 8 is where the per-child entry sits. The
  // range has to cover it for the launcher to find the child tables.
  VarnexRegisterRange Ranges[1] = {{2, 3}};
  K->RegisterRanges[VX_CONSTBUFFERID_DYNAMIC_CONSTS_3].Count = 1;
  K->RegisterRanges[VX_CONSTBUFFERID_DYNAMIC_CONSTS_3].Ranges = Ranges;
  ComputeProgram Program = {};
  Program.Kernels = K.get();
  Program.KernelCount = 1;
  // Eight work-items copy words 0 to 7 to the record and words 8 to 15 to the entry, the whole of
  // Words.
  Range.Global[0] = 8;

  const uint32_t Tag = 0x56584551; // the launcher's mark of its entries
  struct Case {
    // A row spoils one thing and keeps the rest consistent. With 65 launches come 65 * 64 bytes,
    // so the byte count agrees with the counter and the bound has to be what refuses them.
    uint32_t Launched, CtrlBytes, Mark, Kid, DataWord;
    const char *Message;
  } Cases[] = {
      {65, 65 * 64, Tag, 0, 0,
       "launch counter 65 exceeds the bound of 64 child launches"},
      {2, 64, Tag, 0, 0, "control stream holds 64 bytes for 2 launches"},
      {1, 64, 0x1234, 0, 0, "control-stream record 0: no child launch"},
      {1, 64, Tag, 3, 0,
       "control-stream record 0: names child 3, which is not among the "
       "program's 1 kernels"},
      {1, 64, Tag, 0, 0x12,
       "control-stream record 0: its data address lies outside the data "
       "buffer"},
  };
  for (const Case &C : Cases) {
    // Counter, read offset, then each buffer's write offset and size.
    const uint32_t Words[16] = {C.Launched, 0,     C.CtrlBytes, 4096,
                                0,          65536, 0,           65536,
                                0,          C.Kid, C.Mark,      C.DataWord};
    // In the entry, word 1 is the child's ID, word 2 the mark and word 3 the data-address word:
    // Words[9], Words[10] and Words[11]. The four words the initialiser leaves out are 0.
    Args[0].Bytes.assign(64, 0);
    std::memcpy(Args[0].Bytes.data(), Words, sizeof(Words));
    // Cleared so that a message left by the previous case cannot satisfy the search below.
    Error.clear();
    EXPECT_FALSE(launchKernel(*K, Range, Args, Error, &Program)) << C.Message;
    EXPECT_NE(Error.find(C.Message), std::string::npos) << Error;
  }
}

TEST_F(LauncherTest, UnknownOpcodeStopsWithItsNumber) {
  // The instruction replaced comes before the store, so the run stops at the first work-item with
  // the buffer untouched.
  Code[1].Opcode = 999;
  EXPECT_FALSE(launchKernel(*K, Range, Args, Error));
  EXPECT_NE(Error.find("opcode 999"), std::string::npos) << Error;
  EXPECT_NE(Error.find("work-item (0, 0, 0)"), std::string::npos) << Error;
  EXPECT_EQ(word(0), 0xEEEEEEEEu);
}

TEST_F(LauncherTest, RefusesLaunchesItCannotMake) {
  struct Case {
    const char *Name;
    // A plain function pointer is enough because the lambdas capture nothing; the fixture is
    // handed to them instead.
    void (*Change)(LauncherTest &);
    // A part of the expected error. For the store past the buffer, work-item 4 writes at byte 4 *
    // 4 = 16 of a 16-byte buffer placed at 0x100000000, which gives the address 0x100000010.
    const char *Message;
  } Cases[] = {
      {"group beyond the emulator",
       [](LauncherTest &T) {
         T.Range.Global[0] = 2048;
         T.Range.Local[0] = 2048;
       },
       "at most 1024"},
      {"store past the buffer", [](LauncherTest &T) { T.Range.Global[0] = 5; },
       "work-item (4, 0, 0): 4-byte access at 0x100000010 outside every "
       "buffer"},
      {"dispatch mode 1 above one task",
       [](LauncherTest &T) {
         // One more than a task's 32 work-items, the smallest group that needs a second task. The
         // same size is accepted under dispatch mode 2 in the work-group constant test.
         T.Range.Global[0] = 33;
         T.Range.Local[0] = 33;
       },
       "dispatch mode 1 runs a work-group in one task of 32 work-items; this "
       "one has 33"},
      {"zero global size", [](LauncherTest &T) { T.Range.Global[0] = 0; },
       "must not be 0"},
      {"four dimensions", [](LauncherTest &T) { T.Range.Dimensions = 4; },
       "work dimension"},
      {"too few arguments", [](LauncherTest &T) { T.Args.resize(1); },
       "2 arguments, 1 given"},
      {"scalar for a pointer",
       [](LauncherTest &T) { T.Args[0].Kind = LaunchArgument::Scalar; },
       "is a pointer"},
      {"buffer for a scalar",
       [](LauncherTest &T) { T.Args[1].Kind = LaunchArgument::Buffer; },
       "is not a pointer"},
      {"unknown work-group constant",
       [](LauncherTest &T) {
         T.Table[2] = {13, 53, 0, 0};
       },
       "work-group constant 53"},
      {"unknown entry kind",
       [](LauncherTest &T) {
         T.Table[2] = {6, 0, 0, 0};
       },
       "kind 6"},
      {"per-child table without its register ranges",
       [](LauncherTest &T) {
         // The entry is one that the enqueue test accepts; here the fresh record has no register
         // ranges for its tables.
         T.Table[2] = {14, 0, 5, 0};
       },
       "gives no register ranges of the enqueue tables"},
      {"image state of no image",
       [](LauncherTest &T) {
         T.Table[2] = {9, 0, 1, 0};
       },
       "image state names slot 0 that the kernel does not have"},
      {"image word of no argument",
       [](LauncherTest &T) {
         T.Table[2] = {3, 0xFFFFFFFFu, 0, 0};
       },
       "image or sampler constant names argument none"},
      {"image write format of a buffer",
       [](LauncherTest &T) {
         // Argument 0 exists but is a buffer, so the refusal is about its kind and not its index.
         T.Table[2] = {4, 0, 0, 0};
       },
       "image write constant names argument 0, which the launch gives no "
       "image"},
      {"no layout",
       [](LauncherTest &T) { T.K->HwOutput.ConstantLayout = nullptr; },
       "no constant layout"},
      {"no code", [](LauncherTest &T) { T.K->InputInstructions = nullptr; },
       "no instructions"},
  };
  for (const Case &C : Cases) {
    // The changes would add up otherwise, and a later case could fail for an earlier one's reason.
    SetUp();
    C.Change(*this);
    Error.clear();
    EXPECT_FALSE(launchKernel(*K, Range, Args, Error)) << C.Name;
    EXPECT_NE(Error.find(C.Message), std::string::npos)
        << C.Name << ": " << Error;
  }
}

// The launch's image must have the shape the kernel's image parameters
// give it: the code addresses it with that many coordinates.
TEST_F(LauncherTest, ImagesTakeTheKernelsShape) {
  // The first two arguments are copied so that the kernel still finds its pointer and scalar; the
  // image comes third.
  VarnexKernelArgument WithImage[3] = {Arguments[0], Arguments[1], {}};
  WithImage[2].Kind = VX_ARG_IMAGE3D;
  K->Arguments = WithImage;
  K->ArgumentCount = 3;
  // Image 0 of the kernel is taken from argument 2, the one added above.
  uint32_t Sources[1] = {2};
  VarnexImageParameters Parameters[1] = {};
  // A code and not a number of axes: 2 is what the error below calls 3-D.
  Parameters[0].Dimensionality = 2;
  K->ImageCount = 1;
  K->ImageSources = Sources;
  K->ImageParameters = Parameters;
  LaunchArgument Image;
  Image.Kind = LaunchArgument::Image;
  Image.Shape = LaunchArgument::Image2DArray;
  Image.Width = Image.Height = Image.Layers = 1;
  Image.Bytes.assign(16, 0);
  Args.push_back(Image);
  // The code has no instruction that touches the image, so the mismatch is found from the
  // descriptions alone.
  EXPECT_FALSE(launchKernel(*K, Range, Args, Error));
  EXPECT_EQ(Error, "image 0 of the kernel is 3-D, argument 2 of the launch "
                   "an image of 2-D array");
  // Only the shape changes, which shows that it alone was refused.
  Args[2].Shape = LaunchArgument::Image3D;
  Error.clear();
  EXPECT_TRUE(launchKernel(*K, Range, Args, Error)) << Error;
}

TEST_F(LauncherTest, PresetSlotsLeadTheTable) {
  // Six leading kind-13 entries that no register record names.
  KernelConstantEntry Preset[9] = {{13, 4, 0, 0},  {13, 5, 0, 0},
                                   {13, 6, 0, 0},  {13, 16, 0, 0},
                                   {13, 17, 0, 0}, {13, 18, 0, 0}};
  for (unsigned I = 0; I < 3; ++I)
    Preset[6 + I] = Table[I];
  K->ConstantTable = Preset;
  // The register records still count from 0, so the launcher has to skip the six preset entries:
  // component 2 means entry 6 + 2 = 8, the scalar. Without this count it would read the presets as
  // the pointer.
  K->PresetConstantSlots = 6;
  K->ConstantRegisterEntries = 9;
  ASSERT_TRUE(launchKernel(*K, Range, Args, Error)) << Error;
  EXPECT_EQ(word(2), 102u);
}

TEST_F(LauncherTest, WorkGroupConstants) {
  // The scalar slot takes a work-group constant instead: every work-item
  // stores it plus its group id.
  struct Case {
    uint32_t Id;
    uint32_t Expected;
  } Cases[] = {
      {CL_WGCONST_WORKDIM, 2},         {CL_WGCONST_GSIZE0, 3},
      {CL_WGCONST_GSIZE1, 1},          {CL_WGCONST_GSIZE2, 1},
      {CL_WGCONST_ENQUEUED_LSIZE0, 2}, {CL_WGCONST_NUM_GROUPS0, 2},
      {CL_WGCONST_GOFFSET0, 7},        {CL_WGCONST_GOFFSET1, 9},
      {CL_WGCONST_GOFFSET2, 0},        {CL_WGCONST_ENQUEUED_SLOTS_PER_WG, 1},
      {CL_WGCONST_BARRIER_EN, 0},
  };
  for (const Case &C : Cases) {
    SetUp();
    // Three work-items in groups of 2 make two groups, the last with one work-item, yet the
    // enqueued local size stays 2. The offsets move global ids but not group ids, so the results
    // still land in words 0 and 1.
    Range.Dimensions = 2;
    Range.Local[0] = 2;
    Range.Offset[0] = 7;
    Range.Offset[1] = 9;
    Table[2] = {13, C.Id, 0, 0};
    ASSERT_TRUE(launchKernel(*K, Range, Args, Error)) << Error;
    // Group 1 (one work-item, the short last group) writes word 1.
    EXPECT_EQ(word(1), C.Expected + 1) << "constant " << C.Id;
  }
  SetUp();
  // A group of 33 takes two tasks of up to 32 work-items, so two slots are expected where the
  // groups of 2 above have one, and the barrier constant is 1 in place of 0. Group 0 adds nothing,
  // so word 0 is the constant itself.
  K->DispatchMode = 2;
  Range.Global[0] = 66;
  Range.Local[0] = 33;
  Args[0].Bytes.assign(16, 0);
  for (uint32_t Id : {uint32_t(CL_WGCONST_ENQUEUED_SLOTS_PER_WG),
                      uint32_t(CL_WGCONST_BARRIER_EN)}) {
    Table[2] = {13, Id, 0, 0};
    ASSERT_TRUE(launchKernel(*K, Range, Args, Error)) << Error;
    EXPECT_EQ(word(0), Id == CL_WGCONST_BARRIER_EN ? 1u : 2u) << Id;
  }
}

} // namespace

// A driver that sees buffers as images (the RenderScript driver's sampled
// allocations): one sample at (U, V) of image register 0 with sampler
// register 0, its four lanes stored to the first buffer. The texels are
// the second buffer's bytes where the launch placed them.
class PresetImageTest : public ::testing::Test {
public:
  // Leaves out what differs between samples: the coordinates, the destination of the sampled lanes
  // and the image. sample() fills these in and must be the one to launch.
  void SetUp() override {
    Code.assign(6, VarnexInputInst());
    Code[0].Opcode = 133;
    Code[0].Src[0] = reg(13, 0, XXXX, 0);
    Code[1].Opcode = 158;
    // The two coordinates go to r3.x and r3.y, from where the sampling instruction reads them.
    Code[1].Dest = dest(3, 1, 0);
    Code[2].Opcode = 158;
    Code[2].Dest = dest(3, 2, 0);
    Code[3].Opcode = 85;
    // 1672 is 3210 in octal: with three bits a lane it selects x, y, z and w in order.
    Code[3].Src[0] = reg(0, 3, 1672, 0);
    Code[3].Src[1] = reg(4, 0, XXXX, 0);
    Code[3].Src[2] = reg(27, 0, XXXX, 0);
    Code[3].Src[3] = Code[3].Src[4] = Code[3].Src[5] = imm(0);
    Code[4].Opcode = 187;
    // Here c0.x is the high word and c0.y the low one, the reverse of LauncherTest. This has to
    // agree with the order of the two preset slots below.
    Code[4].Src[0] = reg(3, 0, XXXX, 4);
    Code[4].Src[1] = reg(3, 0, YYYY, 4);
    // Four words are stored, where the kernels above pass 1 to store one.
    Code[4].Src[2] = imm(4);
    Code[4].Src[3] = imm(3);
    Code[4].Src[4] = reg(0, 2, XXXX, 5);
    Code[5].Opcode = 124;
    for (size_t I = 0; I < Code.size(); ++I) {
      Code[I].Next = I + 1 < Code.size() ? &Code[I + 1] : nullptr;
      Code[I].Prev = I ? &Code[I - 1] : nullptr;
    }
    K.InputInstructions = &Code[0];
    for (uint16_t &S : K.SpecialRegisters)
      S = 0xFFFF;
    K.DispatchMode = 1;
    K.BarrierCoefficientRegister = 0xFFFFFFFFu;
    for (VarnexKernelArgument &A : Pointers) {
      A.IsPointer = 1;
      A.Components = 2;
    }
    K.Arguments = Pointers;
    K.ArgumentCount = 2;
    Preset.Slots.resize(2);
    Preset.Slots[0].Kind = PresetSlot::AddressHigh;
    Preset.Slots[1].Kind = PresetSlot::AddressLow;
    // The second slot fills component 1; the first keeps the default component and so supplies
    // c0.x.
    Preset.Slots[1].Component = 1;
    Preset.Samplers.push_back({0, 0x12}); // unnormalised, clamp to edge
  }

  // Runs one sample and returns the launcher's answer. The lanes mean something only if that is
  // true, so callers check it before lane().
  bool sample(const PresetImage &Image, const std::vector<uint8_t> &Texels,
              float U, float V, uint32_t Format) {
    uint32_t Bits[2];
    std::memcpy(&Bits[0], &U, 4);
    std::memcpy(&Bits[1], &V, 4);
    // The coordinates are float bit patterns in format 0, so imm(), which fixes format 5, does not
    // serve.
    Code[1].Src[0] = reg(22, Bits[0], XXXX, 0);
    Code[2].Src[0] = reg(22, Bits[1], XXXX, 0);
    Code[3].Dest = dest(2, 0xF, Format);
    Args.assign(2, LaunchArgument());
    Args[0].Kind = Args[1].Kind = LaunchArgument::Buffer;
    // Exactly the four lanes, one word each.
    Args[0].Bytes.assign(16, 0xEE);
    Args[1].Bytes = Texels;
    // Assigned and not appended, so the view is image register 0 however often a test samples.
    Preset.Images = {Image};
    return launchKernelWithSlots(K, NDRange(), Args, Preset, Error);
  }
  uint32_t lane(unsigned L) const {
    uint32_t W;
    std::memcpy(&W, &Args[0].Bytes[4 * L], 4);
    return W;
  }

  VarnexKernelRecord K = {};
  std::vector<VarnexInputInst> Code;
  VarnexKernelArgument Pointers[2] = {};
  PresetState Preset;
  std::vector<LaunchArgument> Args;
  std::string Error;
};

// Gives the values' bytes in host order. Callers name T because a braced list alone does not let
// the compiler deduce it.
template <typename T> std::vector<uint8_t> bytesOf(std::vector<T> Values) {
  std::vector<uint8_t> B(Values.size() * sizeof(T));
  std::memcpy(B.data(), Values.data(), B.size());
  return B;
}

// Stored lanes are compared as raw words, so expected floats are given by their bits and have to
// match exactly.
uint32_t bitsOf(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

TEST_F(PresetImageTest, ElementsReadAsTexelsOfTheirFormat) {
  using A = LaunchArgument;
  // Channels a texel lacks read as 0 in y and z and as one in w: 1.0 for float lanes, the integer
  // 1 for formats 4 and 5.
  const uint32_t One = bitsOf(1.0f);
  // Texel N is N * 1.5 in rows of three. Coordinates (1.5, 1.25) drop to (1, 1), texel 1 * 3 + 1 =
  // 4, value 6. Coordinates (7, -3) clamp to (2, 0), texel 2, value 3.
  const std::vector<uint8_t> Sixes =
      bytesOf<float>({0, 1.5f, 3, 4.5f, 6, 7.5f});
  struct Case {
    const char *What;
    A::ImageShape Shape;
    uint32_t Width, Height;
    A::ChannelType Channels;
    unsigned Count;
    std::vector<uint8_t> Texels;
    float U, V;
    // Says what the lanes hold: 0 floats, 4 signed and 5 unsigned integers. The signed byte 0xF0
    // arrives as 0xFFFFFFF0, the unsigned short 0xFFFF as 0x0000FFFF.
    uint32_t Format;
    uint32_t Lanes[4];
  } Cases[] = {
      {"one float",
       A::Image2D,
       3,
       2,
       A::Float,
       1,
       Sixes,
       1.5f,
       1.25f,
       0,
       {bitsOf(6), 0, 0, One}},
      {"clamped to the edge",
       A::Image2D,
       3,
       2,
       A::Float,
       1,
       Sixes,
       7,
       -3,
       0,
       {bitsOf(3), 0, 0, One}},
      {"two floats",
       A::Image2D,
       2,
       2,
       A::Float,
       2,
       bytesOf<float>({0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f}),
       0.5f,
       1.5f,
       0,
       {bitsOf(4.5f), bitsOf(5.5f), 0, One}},
      {"four bytes",
       A::Image2D,
       2,
       1,
       A::UInt8,
       4,
       {1, 2, 3, 4, 250, 251, 252, 253},
       1,
       0,
       5,
       {250, 251, 252, 253}},
      {"a signed byte",
       A::Image1D,
       4,
       1,
       A::Int8,
       1,
       {0x7F, 0x80, 0xF0, 1},
       2.5f,
       0,
       4,
       {0xFFFFFFF0u, 0, 0, 1}},
      {"two shorts",
       A::Image1D,
       2,
       1,
       A::Int16,
       2,
       bytesOf<int16_t>({-2, 3, 0x7FFF, -32768}),
       1,
       0,
       4,
       {0x7FFF, 0xFFFF8000u, 0, 1}},
      {"an unsigned short",
       A::Image1D,
       2,
       1,
       A::UInt16,
       1,
       bytesOf<uint16_t>({7, 0xFFFF}),
       1,
       0,
       5,
       {0xFFFF, 0, 0, 1}},
      {"a half",
       A::Image1D,
       2,
       1,
       A::Half,
       1,
       bytesOf<uint16_t>({0x3C00, 0xC000}),
       1,
       0,
       0,
       {bitsOf(-2.0f), 0, 0, One}},
      {"a last row that ends early",
       A::Image2D,
       3,
       2,
       A::Float,
       1,
       bytesOf<float>({0, 1.5f, 3, 4.5f, 6}),
       0.5f,
       1.5f,
       0,
       {bitsOf(4.5f), 0, 0, One}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    PresetImage I;
    I.Arg = 1;
    I.Shape = C.Shape;
    I.Width = C.Width;
    I.Height = C.Height;
    I.Channels = C.Channels;
    I.ChannelCount = C.Count;
    ASSERT_TRUE(sample(I, C.Texels, C.U, C.V, C.Format)) << Error;
    for (unsigned L = 0; L < 4; ++L)
      EXPECT_EQ(lane(L), C.Lanes[L]) << "lane " << L;
  }
}

TEST_F(PresetImageTest, RefusesImagesItCannotSee) {
  PresetImage I;
  I.Arg = 1;
  I.Width = 3;
  I.Height = 2;
  I.ChannelCount = 1;
  // A 3x2 image needs six texels. Five are accepted because the last row has at least its first
  // one, texel 3.
  const std::vector<uint8_t> Five = bytesOf<float>({0, 1, 2, 3, 4});
  // Past the buffer's last texel, inside the rectangle.
  EXPECT_FALSE(sample(I, Five, 2.5f, 1.5f, 0));
  // Coordinates (2.5, 1.5) are texel 1 * 3 + 2 = 5, one past the last index, 4. The error comes
  // from the sample itself, as the image was accepted.
  EXPECT_NE(Error.find("texel 5 of image register 0 lies past its 5 texels"),
            std::string::npos)
      << Error;
  struct Case {
    const char *What;
    unsigned Arg;
    LaunchArgument::ImageShape Shape;
    // With three rows the last begins at texel 2 * 3 = 6, beyond the five there are, so nothing of
    // that row exists.
    uint32_t Height;
    const char *Message;
  } Cases[] = {
      {"no buffer", 2, LaunchArgument::Image2D, 2,
       "image register 0 is a view of argument 2, which the launch gives no "
       "buffer"},
      {"3-D", 1, LaunchArgument::Image3D, 2,
       "image register 0 is given a shape of no 1-D or 2-D image"},
      {"an empty last row", 1, LaunchArgument::Image2D, 3,
       "image register 0 of 3x3 texels has no texel of its last row in "
       "argument 1"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    I.Arg = C.Arg;
    I.Shape = C.Shape;
    I.Height = C.Height;
    // Texel 0 exists in the buffer, so the refusal has to come from the image's description and
    // not from the place sampled.
    EXPECT_FALSE(sample(I, Five, 0, 0, 0));
    EXPECT_NE(Error.find(C.Message), std::string::npos) << Error;
  }
}
