//===- Launcher.cpp - Runs a compiled kernel over an NDRange --------------===//

#include "platform/vxeval/Launcher.h"
#include "platform/devqueue/DeviceQueue.h"
#include "platform/vxeval/Evaluator.h"

#include <algorithm>
#include <unordered_map>

using namespace vxeval;

// Run files and drivers name channel types by the emulator's own numbers.
static_assert(unsigned(LaunchArgument::Float) == Machine::Image::Float &&
                  unsigned(LaunchArgument::UNorm8) == Machine::Image::UNorm8 &&
                  unsigned(LaunchArgument::Half) == Machine::Image::Half &&
                  unsigned(LaunchArgument::UInt16) == Machine::Image::UInt16,
              "channel types number as the emulator's channel kinds");

namespace {
// Buffers of 64-bit kernels live above 4 GiB so that a lost high address
// word shows; 32-bit kernels get addresses that fit.
constexpr uint64_t HighBase = 0x100000000ull, LowBase = 0x10000000ull;
constexpr uint64_t BufferAlignment = 4096;
constexpr uint64_t MaxWorkGroupItems = 1024;
// Work-items of one task (a slot).
constexpr uint64_t SlotItems = 32;
// The printf buffer: a fill offset, a second header word, then records.
constexpr uint32_t PrintfBytes = 1u << 20, PrintfHeaderBytes = 8;
// The device lock's record of four words.
constexpr uint64_t LockRecordBytes = 16;
// The launch buffers of device-side enqueue: control-stream entries of 16
// words, data-sequencer data and shared registers, for this many children.
constexpr uint32_t MaxChildLaunches = 64, ChildEntryBytes = 64,
                   ChildDataBytes = 1024, ChildSharedBytes = 1024;
// Where the data-sequencer address word lies in a control-stream entry.
constexpr uint32_t LMXDataWord = 3;
// A child's pre-built entry: words the launch code copies and never
// overwrites name the child (word 1) and mark the entry (word 2), so that
// the launcher can tell what a parent wrote.
constexpr uint32_t EntryWords = 16, EntryKernelWord = 1, EntryTagWord = 2,
                   EntryTag = 0x56584551, ChildDataWords = 4;
// The queue record: launch counter, control-stream read offset, then the
// write offset and size (bytes) of the control stream, data and shareds.
enum QueueRecordWord : uint32_t {
  LaunchCounterWord,
  CtrlReadWord,
  CtrlWriteWord,
  DataWriteWord = CtrlWriteWord + 2,
  SharedWriteWord = DataWriteWord + 2,
  QueueRecordWords = SharedWriteWord + 2
};
// The pipe object's bytes, and the alignment of its packets: the
// reservation words before them take a multiple of it.
constexpr uint64_t PipeObjectBytes = VX_PIPE_OBJECT_BYTES,
                   PacketAlignment = 128;
// Warnings a launch hands back at most.
constexpr size_t MaxWarnings = 16;

struct Slot {
  uint32_t Bank, Component, Value;
};

class Launch {
public:
  Launch(const VarnexKernelRecord &K, const NDRange &R,
         std::vector<LaunchArgument> &Args, std::string &Error,
         const ComputeProgram *Owner, std::vector<uint8_t> *Printf,
         const LaunchOptions &Options)
      : K(&K), R(&R), Args(Args), Error(Error), Owner(Owner), Printf(Printf),
        Options(Options) {
    M.setWarnUnwritten(Options.WarnUnwritten);
    M.setWarnRaces(Options.WarnRaces);
    if (Options.RandomSchedule)
      M.setRandomSchedule(Options.ScheduleSeed);
  }
  bool run();
  const PresetState *Preset = nullptr;

private:
  bool fail(const std::string &Message) {
    Error = Message;
    return false;
  }
  // A by-value argument reaches the kernel as the address of its bytes.
  bool passedByAddress(size_t Index) const {
    return Args[Index].Kind == LaunchArgument::Scalar && K->Arguments &&
           Index < K->ArgumentCount && K->Arguments[Index].IsPointer &&
           K->Arguments[Index].IsByVal;
  }
  bool checkRange();
  bool placeBuffers();
  void placeQueue(uint64_t &Next);
  bool childTableWord(const KernelConstantEntry &E, uint32_t &Value);
  void placePipe(size_t Index, uint64_t &Next);
  void readPipe(size_t Index);
  uint64_t placeBytes(uint64_t &Next, const uint8_t *Bytes, size_t Size);
  // A driver buffer of records, up to its fill offset, into Out.
  void readRecords(uint64_t Address, uint32_t Size, std::vector<uint8_t> *Out);
  bool argumentWord(uint32_t Index, uint32_t Word, uint32_t &Value);
  bool workGroupConstant(uint32_t Id, uint32_t &Value);
  bool entryValue(const KernelConstantEntry &E, uint32_t At, uint32_t &Value);
  bool childWord(const KernelConstantEntry &E, uint32_t At, uint32_t &Value);
  bool collectSlots();
  bool bindImages();
  bool bindPresetImages();
  bool imageWord(const KernelConstantEntry &E, uint32_t &Value);
  void setInputs(const uint64_t Group[3], const uint64_t Local[3]);
  void groupOf(uint64_t Flat, uint64_t G[3], uint64_t Size[3]) const;
  bool runGroup(uint64_t Flat);
  bool runGroups();
  bool runChildren();
  bool runChild(uint32_t Record);
  bool childFail(uint32_t Record, const std::string &Message);
  std::string workItemName(const uint64_t Group[3], const uint64_t Size[3],
                           uint64_t Flat) const;

  // The kernel being launched and its range: the parent's, then each
  // child's in turn.
  const VarnexKernelRecord *K;
  const NDRange *R;
  std::vector<LaunchArgument> &Args;
  std::string &Error;
  const ComputeProgram *Owner;
  std::vector<uint8_t> *Printf;
  const LaunchOptions &Options;
  Machine M;
  std::vector<uint64_t> Addresses;
  // Per pipe argument: the address of its first packet.
  std::vector<uint64_t> PacketAddresses;
  std::vector<Slot> Slots;
  uint64_t Groups[3] = {1, 1, 1};
  uint64_t LocalSize[3] = {1, 1, 1};
  uint64_t EnqueuedItems = 1;
  uint64_t PrintfAddress = 0;
  uint64_t RSDebugAddress = 0;
  uint64_t LockAddress = 0;
  // Device-side enqueue: the three launch buffers and the queue record.
  uint64_t CtrlAddress = 0, DataAddress = 0, SharedAddress = 0,
           QueueAddress = 0;
  // Per program kernel as a child: its pre-built entry, data and shareds.
  struct ChildImage {
    uint64_t Entry = 0, Data = 0, Shareds = 0;
    uint32_t SharedWords = 0;
  };
  std::vector<ChildImage> Children;
  // Where the next placed buffer goes.
  uint64_t NextAddress = 0;
  // While a child runs: the shared words its launch code wrote (its
  // arguments and work-group constants 1 to 18 at the positions of its
  // constant table) and the range its control-stream entry gives.
  bool InChild = false;
  std::vector<uint32_t> ChildShareds;
  // Per argument of the child, its first constant-table entry.
  std::unordered_map<uint32_t, uint32_t> ChildArgumentEntries;
  NDRange ChildRange;
  uint64_t GlobalDataAddress = 0;
  std::vector<uint64_t> InitialiserAddresses;
  // The flat group ids in the order the groups run.
  std::vector<uint64_t> Order;
  Program P;
};

bool Launch::checkRange() {
  if (R->Dimensions < 1 || R->Dimensions > 3)
    return fail("work dimension must be 1, 2 or 3");
  uint64_t Items = 1;
  for (unsigned D = 0; D < 3; ++D) {
    uint64_t G = D < R->Dimensions ? R->Global[D] : 1;
    uint64_t L = D < R->Dimensions ? R->Local[D] : 1;
    if (G == 0 || L == 0)
      return fail("global and local sizes must not be 0");
    if (G > UINT32_MAX || L > UINT32_MAX || R->Offset[D] > UINT32_MAX)
      return fail("NDRange sizes must fit 32 bits");
    Groups[D] = (G + L - 1) / L;
    LocalSize[D] = L;
    Items *= G;
  }
  if (Items > (uint64_t(1) << 24))
    return fail("NDRange too large for the emulator");
  EnqueuedItems = LocalSize[0] * LocalSize[1] * LocalSize[2];
  if (EnqueuedItems > MaxWorkGroupItems)
    return fail("work-group of " + std::to_string(EnqueuedItems) +
                " work-items; the emulator takes at most " +
                std::to_string(MaxWorkGroupItems));
  // Dispatch mode 1 runs a work-group as one task.
  if (K->DispatchMode == 1 && EnqueuedItems > SlotItems)
    return fail("dispatch mode 1 runs a work-group in one task of " +
                std::to_string(SlotItems) + " work-items; this one has " +
                std::to_string(EnqueuedItems));
  if (K->DispatchMode == 1 &&
      (R->Local[1] > 0xFFFF || (R->Dimensions > 2 && R->Local[2] > 0xFFFF)))
    return fail("local sizes Y and Z must fit 16 bits in dispatch mode 1");
  return true;
}

uint64_t Launch::placeBytes(uint64_t &Next, const uint8_t *Bytes, size_t Size) {
  uint64_t At = Next;
  M.addRegion(At, Size);
  // Memory nobody wrote reads as zeros.
  for (size_t B = 0; Bytes && B < Size; ++B)
    M.storeByte(At + B, Bytes[B]);
  Next += (Size + BufferAlignment) & ~(BufferAlignment - 1);
  return At;
}

bool Launch::placeBuffers() {
  if (Args.size() < K->ArgumentCount)
    return fail("kernel takes " + std::to_string(K->ArgumentCount) +
                " arguments, " + std::to_string(Args.size()) + " given");
  bool Narrow = false;
  for (uint32_t I = 0; K->Arguments && I < K->ArgumentCount; ++I)
    Narrow |= K->Arguments[I].IsPointer && K->Arguments[I].Components == 1;
  uint64_t Next = Narrow ? LowBase : HighBase;
  Addresses.assign(Args.size(), 0);
  PacketAddresses.assign(Args.size(), 0);
  for (size_t I = 0; I < Args.size(); ++I) {
    if (Args[I].Kind == LaunchArgument::Pipe && Args[I].SamePipeAs >= 0) {
      size_t Other = size_t(Args[I].SamePipeAs);
      if (Other >= I || Args[Other].Kind != LaunchArgument::Pipe ||
          Args[Other].SamePipeAs >= 0)
        return fail("pipe argument " + std::to_string(I) +
                    " passes the pipe of argument " + std::to_string(Other) +
                    ", which is no earlier pipe of its own");
      Addresses[I] = Addresses[Other];
    } else if (Args[I].Kind == LaunchArgument::Pipe) {
      const PipeState &S = Args[I].Ring;
      if (S.Capacity < 0 ||
          Args[I].Bytes.size() != uint64_t(S.Capacity) * S.PacketBytes ||
          S.Reservations.size() != uint64_t(S.Capacity))
        return fail("pipe argument " + std::to_string(I) +
                    " does not hold its capacity of packets");
      placePipe(I, Next);
    } else if (Args[I].Kind == LaunchArgument::Buffer || passedByAddress(I))
      Addresses[I] =
          placeBytes(Next, Args[I].Bytes.data(), Args[I].Bytes.size());
  }

  // The program's global data, its address slots patched as a loader would.
  if (Owner && Owner->GlobalDataSize) {
    GlobalDataAddress =
        placeBytes(Next, Owner->GlobalData, Owner->GlobalDataSize);
    unsigned PointerBytes = Narrow ? 4 : 8;
    for (uint32_t I = 0; Owner->Relocations && I < Owner->RelocationCount;
         ++I) {
      uint32_t At = Owner->Relocations[I];
      if (uint64_t(At) + PointerBytes > Owner->GlobalDataSize)
        return fail("relocation at " + std::to_string(At) +
                    " lies outside the global data");
      uint64_t Value = 0;
      for (unsigned B = 0; B < PointerBytes; ++B)
        Value |= uint64_t(M.loadByte(GlobalDataAddress + At + B)) << (8 * B);
      Value += GlobalDataAddress;
      for (unsigned B = 0; B < PointerBytes; ++B)
        M.storeByte(GlobalDataAddress + At + B, uint8_t(Value >> (8 * B)));
    }
  }
  // Constant globals that stay in memory get a buffer of their initialiser.
  for (uint32_t I = 0;
       K->ConstantInitialisers && I < K->ConstantInitialiserCount; ++I)
    InitialiserAddresses.push_back(placeBytes(
        Next, static_cast<const uint8_t *>(K->ConstantInitialisers[I].Bytes),
        K->ConstantInitialisers[I].ByteSize));

  PrintfAddress = placeBytes(Next, nullptr, PrintfBytes);
  // The device lock's record: flag, wait, turn and a counter, all zero.
  LockAddress = placeBytes(Next, nullptr, LockRecordBytes);
  M.storeWord(PrintfAddress, PrintfHeaderBytes);
  placeQueue(Next);
  // Behind the queue, so that no OpenCL kernel's addresses move for it.
  if (Options.RSDebugBytes < PrintfHeaderBytes)
    return fail("an rsDebug buffer needs its " +
                std::to_string(PrintfHeaderBytes) + " header bytes");
  RSDebugAddress = placeBytes(Next, nullptr, Options.RSDebugBytes);
  M.storeWord(RSDebugAddress, PrintfHeaderBytes);
  NextAddress = Next;
  return true;
}

// Placed for every launch, behind everything else, so that the addresses
// of a kernel's own buffers do not depend on whether it enqueues.
void Launch::placeQueue(uint64_t &Next) {
  CtrlAddress = placeBytes(Next, nullptr, MaxChildLaunches * ChildEntryBytes);
  DataAddress = placeBytes(Next, nullptr, MaxChildLaunches * ChildDataBytes);
  SharedAddress =
      placeBytes(Next, nullptr, MaxChildLaunches * ChildSharedBytes);
  QueueAddress = placeBytes(Next, nullptr, QueueRecordWords * 4);
  M.storeWord(QueueAddress + 4 * (CtrlWriteWord + 1),
              MaxChildLaunches * ChildEntryBytes);
  M.storeWord(QueueAddress + 4 * (DataWriteWord + 1),
              MaxChildLaunches * ChildDataBytes);
  M.storeWord(QueueAddress + 4 * (SharedWriteWord + 1),
              MaxChildLaunches * ChildSharedBytes);
  bool Enqueues = false;
  for (uint32_t E = 0; K->ConstantTable && E < K->ConstantRegisterEntries; ++E)
    Enqueues |= K->ConstantTable[E].Kind == VX_CONST_CHILD_RANGE;
  if (!Enqueues || !Owner || !Owner->Kernels)
    return;
  Children.resize(Owner->KernelCount);
  for (uint32_t I = 0; I < Owner->KernelCount; ++I) {
    ChildImage &C = Children[I];
    C.Entry = placeBytes(Next, nullptr, EntryWords * 4);
    M.storeWord(C.Entry + 4 * EntryKernelWord, I);
    M.storeWord(C.Entry + 4 * EntryTagWord, EntryTag);
    C.Data = placeBytes(Next, nullptr, ChildDataWords * 4);
    // Its constant-table entries, and room behind them for the widest
    // argument: the launch code stores a value the child's compile left
    // without an entry at the end of the table.
    const VarnexKernelRecord &Child = Owner->Kernels[I];
    uint32_t Widest = 2;
    for (uint32_t A = 0; Child.Arguments && A < Child.ArgumentCount; ++A)
      Widest = std::max(Widest, Child.Arguments[A].Components);
    C.SharedWords = Child.ConstantRegisterEntries + Widest;
    C.Shareds = placeBytes(Next, nullptr, C.SharedWords * 4);
  }
}

// The per-child tables: three address tables, then the sizes of the data
// and of the shareds, the entry's size and the data word of the shareds'
// address.
bool Launch::childTableWord(const KernelConstantEntry &E, uint32_t &Value) {
  // Without the tables' register ranges every entry reads as child 0's
  // first word: refuse rather than answer the wrong field.
  if (!K->RegisterRanges[VX_CONSTBUFFERID_DYNAMIC_CONSTS_3].Count)
    return fail("constant-table entry of a per-child table, but the kernel "
                "record gives no register ranges of the enqueue tables");
  // Each table fills whole registers (the fourth one a pointer's width
  // per kernel, read by component): words past the kernels are padding,
  // loaded with the rest when the child is chosen at run time.
  if (E.A >= Children.size() && E.A < (2 * Children.size() + 3) / 4 * 4) {
    Value = 0;
    return true;
  }
  if (E.A >= Children.size())
    return fail("constant-table entry names child " + std::to_string(E.A) +
                ", which is not among the program's " +
                std::to_string(Children.size()) + " kernels");
  const ChildImage &C = Children[E.A];
  uint64_t Address = 0;
  switch (E.B) {
  case vxdevqueue::PreGeneratedStream:
    Address = C.Entry;
    break;
  case vxdevqueue::OriginalLMXData:
    Address = C.Data;
    break;
  case vxdevqueue::OriginalShareds:
    Address = C.Shareds;
    break;
  case vxdevqueue::LMXDataSize:
    Value = ChildDataWords;
    return true;
  case vxdevqueue::ChildSharedSize:
    Value = C.SharedWords;
    return true;
  case vxdevqueue::CtrlStreamSize:
    Value = EntryWords;
    return true;
  case vxdevqueue::ChildLMXSharedOffset:
    Value = 0;
    return true;
  default:
    return fail("constant-table entry names child table " +
                std::to_string(E.B) + ", which the emulator does not have");
  }
  // Component 0 of an address is its low word.
  Value = uint32_t(E.C ? Address >> 32 : Address);
  return true;
}

bool Launch::childFail(uint32_t Record, const std::string &Message) {
  return fail("control-stream record " + std::to_string(Record) + ": " +
              Message);
}

// What the work-items enqueued, read back from the queue and run in the
// order the entries were reserved. Every flag waits at most for the end of
// the launch that enqueued, which has ended when its entries are read, so
// the order of the stream keeps every flag. Children enqueue behind the
// entries still pending; each entry runs once.
bool Launch::runChildren() {
  if (!QueueAddress)
    return true;
  for (uint32_t Done = 0;;) {
    uint32_t Launched = M.loadWord(QueueAddress + 4 * LaunchCounterWord);
    uint32_t Used = M.loadWord(QueueAddress + 4 * CtrlWriteWord);
    if (Launched > MaxChildLaunches)
      return fail("launch counter " + std::to_string(Launched) +
                  " exceeds the bound of " + std::to_string(MaxChildLaunches) +
                  " child launches");
    if (uint64_t(Used) != uint64_t(Launched) * EntryWords * 4 ||
        Launched < Done)
      return fail("control stream holds " + std::to_string(Used) +
                  " bytes for " + std::to_string(Launched) + " launches");
    if (Done == Launched)
      return true;
    for (; Done < Launched; ++Done)
      if (!runChild(Done))
        return false;
  }
}

// One entry: its kernel, the data-sequencer data its address word names,
// the shareds that data points at, and its groups.
bool Launch::runChild(uint32_t Record) {
  uint64_t At = CtrlAddress + uint64_t(Record) * EntryWords * 4;
  uint32_t Words[EntryWords];
  for (uint32_t W = 0; W < EntryWords; ++W)
    Words[W] = M.loadWord(At + 4 * W);
  if (Words[EntryTagWord] != EntryTag)
    return childFail(Record, "no child launch");
  uint32_t Kid = Words[EntryKernelWord];
  if (Kid >= Children.size())
    return childFail(Record, "names child " + std::to_string(Kid) +
                                 ", which is not among the program's " +
                                 std::to_string(Children.size()) + " kernels");
  const VarnexKernelRecord &C = Owner->Kernels[Kid];
  std::string Name = C.Name ? C.Name : "?";
  // The address word keeps the low word of the data, its tag in bits 0-3.
  uint64_t Data = (DataAddress & ~uint64_t(0xFFFFFFFF)) |
                  (Words[LMXDataWord] & ~uint32_t(0xF));
  uint64_t DataEnd = DataAddress + MaxChildLaunches * ChildDataBytes;
  if ((Words[LMXDataWord] & 0xF) != 2 || Data < DataAddress ||
      Data + ChildDataWords * 4 > DataEnd)
    return childFail(Record, "its data address lies outside the data buffer");
  uint64_t Shareds =
      uint64_t(M.loadWord(Data)) | (uint64_t(M.loadWord(Data + 4)) << 32);
  uint32_t SharedWords = Children[Kid].SharedWords;
  uint64_t SharedEnd = SharedAddress + MaxChildLaunches * ChildSharedBytes;
  if (Shareds < SharedAddress || Shareds + SharedWords * 4 > SharedEnd)
    return childFail(Record, "the shareds of child '" + Name +
                                 "' lie outside the shareds buffer");
  ChildShareds.resize(SharedWords);
  for (uint32_t W = 0; W < SharedWords; ++W)
    ChildShareds[W] = M.loadWord(Shareds + 4 * W);

  // Groups per dimension less one in words 11 to 13; the flattened group
  // size in 9-bit fields of word 15, each less one.
  ChildRange = NDRange();
  ChildRange.Dimensions = 3;
  const uint32_t Size[3] = {(Words[15] >> 18) + 1,
                            ((Words[15] >> 9) & 0x1FF) + 1,
                            (Words[15] & 0x1FF) + 1};
  for (unsigned D = 0; D < 3; ++D) {
    ChildRange.Local[D] = Size[D];
    ChildRange.Global[D] = (uint64_t(Words[11 + D]) + 1) * Size[D];
  }
  if (!C.HwOutput.LibraryMemory)
    return childFail(Record, "child '" + Name + "' has no hardware code");
  if (!C.IsEnqueued || C.DispatchMode != 2)
    return childFail(Record, "child '" + Name +
                                 "' was not compiled as an enqueued kernel");
  if (C.ImageCount || C.SamplerCount)
    return childFail(Record, "child '" + Name +
                                 "' takes images, which the emulator does not "
                                 "pass to children");

  K = &C;
  R = &ChildRange;
  InChild = true;
  ChildArgumentEntries.clear();
  for (uint32_t E = 0; K->ConstantTable && E < K->ConstantRegisterEntries; ++E)
    if (K->ConstantTable[E].Kind == VX_CONST_ARGUMENT)
      ChildArgumentEntries.insert({K->ConstantTable[E].A, E});
  Slots.clear();
  InitialiserAddresses.clear();
  P = Program();
  std::string Message;
  if (!K->InputInstructions)
    return childFail(Record, "child '" + Name + "' has no instructions");
  if (!P.build(K->InputInstructions, Message))
    return childFail(Record, Message);
  for (uint32_t I = 0;
       K->ConstantInitialisers && I < K->ConstantInitialiserCount; ++I)
    InitialiserAddresses.push_back(placeBytes(
        NextAddress,
        static_cast<const uint8_t *>(K->ConstantInitialisers[I].Bytes),
        K->ConstantInitialisers[I].ByteSize));
  if (!checkRange() || !collectSlots() || !runGroups()) {
    Error = "control-stream record " + std::to_string(Record) + " (child '" +
            Name + "'): " + Error;
    return false;
  }
  return true;
}

// The 64-bit value of a pair of enqueue work-group constants, by its high id.
static bool queuePair(uint32_t HighId, uint64_t Ctrl, uint64_t Data,
                      uint64_t Shared, uint64_t Queue, uint64_t &Value) {
  using namespace vxdevqueue;
  switch (HighId) {
  case EventUpdateAddressHigh:
    Value = Queue + 4 * LaunchCounterWord;
    return true;
  case CtrlStreamBaseHigh:
    Value = Ctrl;
    return true;
  case CtrlStreamReadOffsetHigh:
    Value = Queue + 4 * CtrlReadWord;
    return true;
  case CtrlStreamWriteOffsetHigh:
    Value = Queue + 4 * CtrlWriteWord;
    return true;
  case LMXDataSegmentBaseHigh:
    Value = Data;
    return true;
  case LMXDataWriteOffsetHigh:
    Value = Queue + 4 * DataWriteWord;
    return true;
  case SharedsBaseHigh:
    Value = Shared;
    return true;
  case SharedsWriteOffsetHigh:
    Value = Queue + 4 * SharedWriteWord;
    return true;
  default:
    return false;
  }
}

// The reservation words, then the packets, then the pipe object that points
// at them; the argument's value is the object's address.
void Launch::placePipe(size_t Index, uint64_t &Next) {
  const LaunchArgument &A = Args[Index];
  const PipeState &S = A.Ring;
  uint64_t Words = uint64_t(S.Capacity) * 4;
  uint64_t Lead =
      (Words + PacketAlignment - 1) / PacketAlignment * PacketAlignment;
  uint64_t Ring = placeBytes(Next, nullptr, Lead + A.Bytes.size());
  uint64_t Packets = Ring + Lead;
  for (int32_t I = 0; I < S.Capacity; ++I)
    M.storeWord(Packets - 4 * uint64_t(S.Capacity - I), S.Reservations[I]);
  for (size_t B = 0; B < A.Bytes.size(); ++B)
    M.storeByte(Packets + B, A.Bytes[B]);
  uint64_t Object = placeBytes(Next, nullptr, PipeObjectBytes);
  M.storeWord(Object, uint32_t(Packets));
  M.storeWord(Object + 4, uint32_t(Packets >> 32));
  const int32_t Fields[] = {S.ReadIndex, S.WriteIndex, S.FreeSlots, S.Capacity,
                            S.Committed};
  for (unsigned F = VX_PIPE_READ_INDEX; F < VX_PIPE_FIELD_COUNT; ++F)
    M.storeWord(Object + VX_PIPE_FIELD_OFFSET(F), uint32_t(Fields[F - 1]));
  Addresses[Index] = Object;
  PacketAddresses[Index] = Packets;
}

void Launch::readPipe(size_t Index) {
  LaunchArgument &A = Args[Index];
  PipeState &S = A.Ring;
  uint64_t Object = Addresses[Index], Packets = PacketAddresses[Index];
  int32_t *Fields[] = {&S.ReadIndex, &S.WriteIndex, &S.FreeSlots, &S.Capacity,
                       &S.Committed};
  for (unsigned F = VX_PIPE_READ_INDEX; F < VX_PIPE_FIELD_COUNT; ++F)
    *Fields[F - 1] = int32_t(M.loadWord(Object + VX_PIPE_FIELD_OFFSET(F)));
  for (size_t I = 0; I < S.Reservations.size(); ++I)
    S.Reservations[I] =
        M.loadWord(Packets - 4 * uint64_t(S.Reservations.size() - I));
  for (size_t B = 0; B < A.Bytes.size(); ++B)
    A.Bytes[B] = M.loadByte(Packets + B);
}

// Word Word of argument Index as the driver numbers it: a pointer's high
// word first, anything else in little-endian order.
bool Launch::argumentWord(uint32_t Index, uint32_t Word, uint32_t &Value) {
  if (Index >= Args.size() || !K->Arguments || Index >= K->ArgumentCount)
    return fail("constant table names argument " + std::to_string(Index) +
                " that the launch does not have");
  const LaunchArgument &A = Args[Index];
  const VarnexKernelArgument &KA = K->Arguments[Index];
  uint64_t Wide = 0;
  switch (A.Kind) {
  case LaunchArgument::Buffer:
  case LaunchArgument::Pipe:
    Wide = Addresses[Index];
    break;
  case LaunchArgument::Image:
  case LaunchArgument::Sampler:
    // Their words come from entries of their own kinds.
    return fail("argument " + std::to_string(Index) +
                " is an image or a sampler, which the constant table names "
                "as a plain argument");
  case LaunchArgument::Local: {
    // __local sizes travel in components of local memory: each element of
    // ElementSize bytes takes ElementCount components (one per lane).
    uint64_t Size = KA.ElementSize ? KA.ElementSize : 4;
    uint64_t Count = KA.ElementCount ? KA.ElementCount : 1;
    Wide = (A.LocalBytes + Size - 1) / Size * Count;
    break;
  }
  case LaunchArgument::Scalar: {
    if (passedByAddress(Index)) {
      Wide = Addresses[Index];
      break;
    }
    if (KA.IsPointer)
      return fail("argument " + std::to_string(Index) +
                  " is a pointer but the launch gives a scalar");
    Value = 0;
    for (unsigned B = 0; B < 4; ++B)
      if (size_t(Word) * 4 + B < A.Bytes.size())
        Value |= uint32_t(A.Bytes[size_t(Word) * 4 + B]) << (8 * B);
    return true;
  }
  }
  if (!KA.IsPointer)
    return fail("argument " + std::to_string(Index) +
                " is not a pointer but the launch gives a buffer");
  if (Word > 1)
    return fail("pointer argument " + std::to_string(Index) + " has no word " +
                std::to_string(Word));
  Value = Word == 0 ? uint32_t(Wide >> 32) : uint32_t(Wide);
  return true;
}

bool Launch::workGroupConstant(uint32_t Id, uint32_t &Value) {
  unsigned Dims = R->Dimensions;
  auto Dim = [&](const uint64_t *V, unsigned D, uint64_t Unused) {
    return uint32_t(D < Dims ? V[D] : Unused);
  };
  uint64_t Flat =
      uint64_t(Dim(R->Local, 0, 1)) * Dim(R->Local, 1, 1) * Dim(R->Local, 2, 1);
  switch (Id) {
  case CL_WGCONST_WORKDIM:
    Value = Dims;
    return true;
  case CL_WGCONST_GSIZE0:
  case CL_WGCONST_GSIZE1:
  case CL_WGCONST_GSIZE2:
    Value = Dim(R->Global, Id - CL_WGCONST_GSIZE0, 1);
    return true;
  case CL_WGCONST_ENQUEUED_LSIZE0:
  case CL_WGCONST_ENQUEUED_LSIZE1:
  case CL_WGCONST_ENQUEUED_LSIZE2:
    Value = Dim(R->Local, Id - CL_WGCONST_ENQUEUED_LSIZE0, 1);
    return true;
  case CL_WGCONST_LAST_LSIZE0:
  case CL_WGCONST_LAST_LSIZE1:
  case CL_WGCONST_LAST_LSIZE2: {
    // The size of the last group of a dimension, which the group-edge test
    // of coefficient update takes instead of the enqueued size.
    unsigned D = Id - CL_WGCONST_LAST_LSIZE0;
    uint64_t Global = Dim(R->Global, D, 1);
    Value = uint32_t(Global - (Groups[D] - 1) * LocalSize[D]);
    return true;
  }
  case CL_WGCONST_GROUP_ID_OFFSET0:
  case CL_WGCONST_GROUP_ID_OFFSET1:
  case CL_WGCONST_GROUP_ID_OFFSET2:
    // Group-id offsets of coefficient update: every group is dispatched
    // with its own id.
    Value = 0;
    return true;
  case CL_WGCONST_NUM_GROUPS0:
  case CL_WGCONST_NUM_GROUPS1:
  case CL_WGCONST_NUM_GROUPS2:
    Value = uint32_t(Groups[Id - CL_WGCONST_NUM_GROUPS0]);
    return true;
  case CL_WGCONST_GOFFSET0:
  case CL_WGCONST_GOFFSET1:
  case CL_WGCONST_GOFFSET2:
    Value = Dim(R->Offset, Id - CL_WGCONST_GOFFSET0, 0);
    return true;
  case CL_WGCONST_ENQUEUED_SLOTS_PER_WG:
    Value = uint32_t((Flat + 31) / 32);
    return true;
  case CL_WGCONST_BARRIER_EN:
    Value = Flat > 32 ? 1 : 0;
    return true;
  case CL_WGCONST_PRINTF_BASE_ADDR_HI:
    Value = uint32_t(PrintfAddress >> 32);
    return true;
  case CL_WGCONST_PRINTF_BASE_ADDR_LO:
    Value = uint32_t(PrintfAddress);
    return true;
  case CL_WGCONST_PRINTF_SIZE:
    Value = PrintfBytes;
    return true;
  case RSC_RSDEBUG_ADDR_HI:
    Value = uint32_t(RSDebugAddress >> 32);
    return true;
  case RSC_RSDEBUG_ADDR_LO:
    Value = uint32_t(RSDebugAddress);
    return true;
  case RSC_RSDEBUG_SIZE:
    Value = Options.RSDebugBytes;
    return true;
  case CL_WGCONST_DEVICE_LOCK_ADDR_HI:
    Value = uint32_t(LockAddress >> 32);
    return true;
  case CL_WGCONST_DEVICE_LOCK_ADDR_LO:
    Value = uint32_t(LockAddress);
    return true;
  case RSC_SHARED_COMMAND_COUNTER:
    // One launch: its command counter.
    Value = 1;
    return true;
  case RSC_SHARED_RAND:
    // The launch's random seed, fixed so that runs repeat.
    Value = 0x2545F491u;
    return true;
  case CL_WGCONST_SVM_ADDRESS_OFFSET_HI:
  case CL_WGCONST_SVM_ADDRESS_OFFSET_LO:
    // Buffers are addressed directly: no shared virtual memory offset.
    Value = 0;
    return true;
  case vxdevqueue::MaxNumChildKernels:
    Value = MaxChildLaunches;
    return true;
  case vxdevqueue::LMXDataOffset:
    Value = LMXDataWord;
    return true;
  default: {
    uint64_t Pair;
    if (queuePair(Id, CtrlAddress, DataAddress, SharedAddress, QueueAddress,
                  Pair)) {
      Value = uint32_t(Pair >> 32);
      return true;
    }
    if (queuePair(Id - 1, CtrlAddress, DataAddress, SharedAddress, QueueAddress,
                  Pair)) {
      Value = uint32_t(Pair);
      return true;
    }
    return fail("work-group constant " + std::to_string(Id) +
                " has no value in the emulator");
  }
  }
}

// A child's argument and range words, where its launch code stored them:
// an argument's value whole from the first entry of that argument on, a
// work-group constant at its own entry.
bool Launch::childWord(const KernelConstantEntry &E, uint32_t At,
                       uint32_t &Value) {
  uint32_t From = At;
  if (E.Kind == VX_CONST_ARGUMENT) {
    auto First = ChildArgumentEntries.find(E.A);
    From = First == ChildArgumentEntries.end() ? At : First->second;
    const VarnexKernelArgument *A =
        K->Arguments && E.A < K->ArgumentCount ? &K->Arguments[E.A] : nullptr;
    // A pointer's word 0 is its high word, word 1 its low one (a local
    // pointer has only that: its size); the value lies in memory order.
    uint32_t Word = A && A->IsPointer && E.B < 2 ? E.B ^ 1 : E.B;
    uint32_t W = From + Word;
    if (W >= K->ConstantRegisterEntries ||
        K->ConstantTable[W].Kind != VX_CONST_ARGUMENT ||
        K->ConstantTable[W].A != E.A)
      return fail("word " + std::to_string(E.B) + " of argument " +
                  std::to_string(E.A) + " of the child lies at entry " +
                  std::to_string(W) +
                  " of its constant table, which is another value's");
    From = W;
  }
  if (From >= ChildShareds.size())
    return fail("constant-table entry " + std::to_string(At) +
                " lies beyond the child's shareds");
  Value = ChildShareds[From];
  return true;
}

bool Launch::entryValue(const KernelConstantEntry &E, uint32_t At,
                        uint32_t &Value) {
  if (InChild && (E.Kind == VX_CONST_ARGUMENT ||
                  (E.Kind == VX_CONST_WORK_GROUP_CONSTANT &&
                   E.A >= CL_WGCONST_GSIZE0 && E.A <= CL_WGCONST_GOFFSET2)))
    return childWord(E, At, Value);
  if (InChild && E.Kind == VX_CONST_WORK_GROUP_CONSTANT &&
      E.A == CL_WGCONST_WORKDIM)
    return fail("the child reads its work dimension, which its launch does "
                "not carry");
  switch (E.Kind) {
  case VX_CONST_ARGUMENT:
    return argumentWord(E.A, E.B, Value);
  case VX_CONST_WORK_GROUP_CONSTANT:
    return workGroupConstant(E.A, Value);
  case VX_CONST_INITIALISER_ADDRESS:
    if (E.A >= InitialiserAddresses.size())
      return fail("constant-table entry names initialiser " +
                  std::to_string(E.A) + " that the kernel does not have");
    // Word 1 is the low one.
    Value = uint32_t(InitialiserAddresses[E.A] >> (E.B ? 0 : 32));
    return true;
  case VX_CONST_GLOBAL_DATA_ADDRESS:
    if (!GlobalDataAddress)
      return fail("constant-table entry names the global data of a launch "
                  "without a program");
    Value = uint32_t(GlobalDataAddress >> (E.A ? 0 : 32));
    return true;
  case VX_CONST_IMAGE_SAMPLER_ARGUMENT:
  case VX_CONST_IMAGE_STATE_PAIR:
  case VX_CONST_IMAGE_STATE:
  case VX_CONST_SAMPLER_STATE:
    return imageWord(E, Value);
  case VX_CONST_CHILD_RANGE:
    return childTableWord(E, Value);
  case VX_CONST_LIBRARY_VALUE:
  case VX_CONST_STATIC_OR_OTHER_KERNEL:
  case VX_CONST_LIBRARY_VALUE9:
    Value = E.A;
    return true;
  default:
    return fail("constant-table entry of kind " + std::to_string(E.Kind) +
                " has no value in the emulator");
  }
}

// Image register I is the kernel's I-th image, sampler register I its I-th
// sampler: the generator numbers both in register order.
bool Launch::bindImages() {
  if (Preset)
    return bindPresetImages();
  for (uint32_t I = 0; K->ImageSources && I < K->ImageCount; ++I) {
    uint32_t Source = K->ImageSources[I];
    if (Source >= Args.size() || Args[Source].Kind != LaunchArgument::Image)
      return fail("image " + std::to_string(I) + " of the kernel is argument " +
                  std::to_string(Source) + ", which the launch gives no image");
    LaunchArgument &A = Args[Source];
    if (K->ImageParameters) {
      // The compiled code addresses the image as the kernel describes it:
      // one of another shape would be read with other coordinates.
      const VarnexImageParameters &P = K->ImageParameters[I];
      bool Array = A.Shape == LaunchArgument::Image1DArray ||
                   A.Shape == LaunchArgument::Image2DArray;
      uint32_t Dim = A.Shape == LaunchArgument::Image3D ? 2
                     : A.Shape == LaunchArgument::Image2D ||
                             A.Shape == LaunchArgument::Image2DArray
                         ? 1
                         : 0;
      if (P.Dimensionality != Dim || bool(P.IsArray) != Array)
        return fail("image " + std::to_string(I) + " of the kernel is " +
                    std::to_string(P.Dimensionality + 1) + "-D" +
                    (P.IsArray ? " array" : "") + ", argument " +
                    std::to_string(Source) + " of the launch an image of " +
                    std::to_string(Dim + 1) + "-D" + (Array ? " array" : ""));
    }
    Machine::Image Img;
    Img.Channels = Machine::Image::ChannelKind(A.Channels);
    Img.Shape = Machine::Image::ShapeKind(A.Shape);
    Img.Width = uint32_t(A.Width);
    Img.Height = uint32_t(A.Height);
    Img.Depth = uint32_t(A.Depth);
    Img.Layers = uint32_t(A.Layers);
    Img.Texels = &A.Bytes;
    M.bindImage(I, Img);
  }
  for (uint32_t I = 0; K->SamplerSources && I < K->SamplerCount; ++I) {
    uint32_t Source = K->SamplerSources[I];
    if (Source == Machine::NoSampler) {
      M.bindSampler(I, Machine::NoSampler);
    } else if (Source & VX_SAMPLER_SOURCE_CONSTANT) {
      M.bindSampler(I, Source & ~VX_SAMPLER_SOURCE_CONSTANT);
    } else if (Source < Args.size() &&
               Args[Source].Kind == LaunchArgument::Sampler) {
      M.bindSampler(I, Args[Source].SamplerBits);
    } else {
      return fail("sampler " + std::to_string(I) +
                  " of the kernel is argument " + std::to_string(Source) +
                  ", which the launch gives no sampler");
    }
  }
  return true;
}

// A buffer the caller's driver sees as an image: its texels are the
// buffer's bytes where the launch placed them.
bool Launch::bindPresetImages() {
  for (const PresetImage &I : Preset->Images) {
    if (I.Arg >= Args.size() || Args[I.Arg].Kind != LaunchArgument::Buffer)
      return fail("image register " + std::to_string(I.Register) +
                  " is a view of argument " + std::to_string(I.Arg) +
                  ", which the launch gives no buffer");
    uint64_t TexelBytes =
        uint64_t(I.ChannelCount) *
        Machine::Image::channelBytes(Machine::Image::ChannelKind(I.Channels));
    if (I.ChannelCount < 1 || I.ChannelCount > 4 || !I.Width || !I.Height ||
        (I.Shape != LaunchArgument::Image1D &&
         I.Shape != LaunchArgument::Image2D) ||
        (I.Shape == LaunchArgument::Image1D && I.Height != 1))
      return fail("image register " + std::to_string(I.Register) +
                  " is given a shape of no 1-D or 2-D image");
    uint64_t Texels = Args[I.Arg].Bytes.size() / TexelBytes;
    if (Texels == 0 || Texels <= uint64_t(I.Height - 1) * I.Width)
      return fail("image register " + std::to_string(I.Register) + " of " +
                  std::to_string(I.Width) + "x" + std::to_string(I.Height) +
                  " texels has no texel of its last row in argument " +
                  std::to_string(I.Arg));
    Machine::Image Img;
    Img.Channels = Machine::Image::ChannelKind(I.Channels);
    Img.ChannelCount = I.ChannelCount;
    Img.Shape = Machine::Image::ShapeKind(I.Shape);
    Img.Width = I.Width;
    Img.Height = I.Height;
    Img.Address = Addresses[I.Arg];
    Img.TexelCount = std::min(Texels, uint64_t(I.Width) * I.Height);
    M.bindImage(I.Register, Img);
  }
  for (const PresetSampler &S : Preset->Samplers)
    M.bindSampler(S.Register, S.Bits);
  return true;
}

// The words the driver supplies for images and samplers. An image
// argument's words are its width, height, depth, channel data type and
// order (OpenCL's codes), array size and mip levels; a sampler's its bits.
// The state words repeat the image's size or the sampler's bits.
bool Launch::imageWord(const KernelConstantEntry &E, uint32_t &Value) {
  const LaunchArgument *A = nullptr;
  if (E.Kind == VX_CONST_IMAGE_STATE_PAIR) {
    // The write format: its low five bits are 6 for unsigned and 7 for
    // signed integer channels, which the write's code tests.
    if (E.B >= Args.size() || Args[E.B].Kind != LaunchArgument::Image)
      return fail("image write constant names argument " + std::to_string(E.B) +
                  ", which the launch gives no image");
    static const uint32_t Formats[] = {0, 1, 7, 6};
    Value = Formats[Args[E.B].Channels];
    return true;
  }
  if (E.Kind == VX_CONST_IMAGE_SAMPLER_ARGUMENT) {
    if (E.A >= Args.size() || (Args[E.A].Kind != LaunchArgument::Image &&
                               Args[E.A].Kind != LaunchArgument::Sampler))
      return fail(
          "image or sampler constant names argument " +
          (E.A == 0xFFFFFFFFu ? std::string("none") : std::to_string(E.A)) +
          ", which the launch gives no image or sampler");
    A = &Args[E.A];
  } else {
    bool Image = E.Kind == VX_CONST_IMAGE_STATE;
    uint32_t Count = Image ? K->ImageCount : K->SamplerCount;
    const uint32_t *Sources = Image ? K->ImageSources : K->SamplerSources;
    if (!Sources || E.A >= Count)
      return fail(std::string(Image ? "image" : "sampler") +
                  " state names slot " + std::to_string(E.A) +
                  " that the kernel does not have");
    uint32_t Source = Sources[E.A];
    if (!Image && Source != Machine::NoSampler &&
        (Source & VX_SAMPLER_SOURCE_CONSTANT)) {
      Value = E.C == 0 ? Source & ~VX_SAMPLER_SOURCE_CONSTANT : 0;
      return true;
    }
    if (Source >= Args.size()) {
      Value = 0;
      return true;
    }
    A = &Args[Source];
  }
  if (A->Kind == LaunchArgument::Sampler) {
    Value = E.C == 0 ? A->SamplerBits : 0;
    return true;
  }
  Value = imageStateWord(A->Shape, A->Width, A->Height, A->Depth, A->Layers,
                         A->Channels, 4, E.C);
  return true;
}

bool Launch::collectSlots() {
  if (Preset) {
    for (const PresetSlot &P : Preset->Slots) {
      uint32_t Value = P.Value;
      if (P.Kind == PresetSlot::WorkGroupConstant) {
        if (!workGroupConstant(P.Value, Value))
          return false;
      } else if (P.Kind != PresetSlot::Literal) {
        if (P.Value >= Addresses.size())
          return fail("constant slot names argument " +
                      std::to_string(P.Value) + " the launch does not have");
        Value = uint32_t(Addresses[P.Value] >>
                         (P.Kind == PresetSlot::AddressHigh ? 32 : 0));
      }
      Slots.push_back({P.Bank, P.Component, Value});
    }
    return true;
  }
  // Preset slots lead the table; no register record names them.
  uint32_t Entries = K->ConstantRegisterEntries;
  if (!Entries)
    return true;
  const VarnexConstantBufferLayout *Layout = K->HwOutput.ConstantLayout;
  if (!Layout || !K->ConstantTable)
    return fail("kernel has a constant table but no constant layout");
  for (uint32_t B = 0; B < VX_CONSTANT_LAYOUT_BUFFERS; ++B) {
    const VarnexConstantBufferDesc &D = Layout->Buffers[B];
    for (uint32_t I = 0; D.RegisterRecords && I < D.RegisterCount; ++I) {
      const VarnexConstantRecord &Rec = D.RegisterRecords[I];
      uint32_t At = K->PresetConstantSlots + Rec.Index;
      if (At >= Entries)
        return fail("constant record names slot " + std::to_string(At) +
                    " beyond the table");
      uint32_t Value;
      if (!entryValue(K->ConstantTable[At], At, Value))
        return false;
      Slots.push_back({B, Rec.Value & 0xFFFFu, Value});
    }
  }
  return true;
}

void Launch::setInputs(const uint64_t Group[3], const uint64_t Local[3]) {
  const uint16_t *S = K->SpecialRegisters;
  auto SetInput = [&](unsigned Which, uint32_t Value) {
    if (S[Which] != VX_SPECIAL_REGISTER_ABSENT)
      M.set(VRT_Input13, S[Which] / 4, S[Which] % 4, Value);
  };
  if (K->DispatchMode == 2) {
    // The local id X input holds the flat local index; the code decodes it.
    SetInput(VX_SPECIAL_LOCAL_ID_X,
             uint32_t((Local[2] * LocalSize[1] + Local[1]) * LocalSize[0] +
                      Local[0]));
  } else {
    SetInput(VX_SPECIAL_LOCAL_ID_X, uint32_t(Local[0]));
    // One input holds Y in its low and Z in its high 16 bits.
    SetInput(VX_SPECIAL_LOCAL_ID_Y, uint32_t(Local[1] | (Local[2] << 16)));
    if (S[VX_SPECIAL_LOCAL_ID_Z] != S[VX_SPECIAL_LOCAL_ID_Y])
      SetInput(VX_SPECIAL_LOCAL_ID_Z, uint32_t(Local[2]));
  }
  // Group ids are shared by the whole group; setting them again for each
  // work-item is harmless.
  for (unsigned D = 0; D < 3; ++D)
    if (S[VX_SPECIAL_GROUP_ID_X + D] != VX_SPECIAL_REGISTER_ABSENT)
      M.setComponent(VRT_Memory, 0, S[VX_SPECIAL_GROUP_ID_X + D],
                     uint32_t(Group[D]));
}

// The group id of a flat group id (X fastest) and the group's sizes: the
// last group of a dimension may be smaller.
void Launch::groupOf(uint64_t Flat, uint64_t G[3], uint64_t Size[3]) const {
  G[0] = Flat % Groups[0];
  G[1] = Flat / Groups[0] % Groups[1];
  G[2] = Flat / Groups[0] / Groups[1];
  for (unsigned D = 0; D < 3; ++D) {
    uint64_t Global = D < R->Dimensions ? R->Global[D] : 1;
    Size[D] = std::min(LocalSize[D], Global - G[D] * LocalSize[D]);
  }
}

bool Launch::runGroup(uint64_t Flat) {
  uint64_t G[3], Size[3];
  groupOf(Flat, G, Size);
  M.startWorkGroup(unsigned(Size[0] * Size[1] * Size[2]));
  // Work-items take slots in the order of their flat local index.
  uint64_t L[3];
  unsigned Item = 0;
  for (L[2] = 0; L[2] < Size[2]; ++L[2])
    for (L[1] = 0; L[1] < Size[1]; ++L[1])
      for (L[0] = 0; L[0] < Size[0]; ++L[0]) {
        M.selectWorkItem(Item++);
        for (const Slot &S : Slots)
          M.set(VRT_Banked, S.Component / 4, S.Component % 4, S.Value, S.Bank);
        setInputs(G, L);
      }
  std::string Message;
  if (!M.runTask(P, &Message))
    return fail("coefficient update task: " + Message);
  bool Ran = M.runWorkGroup(P, &Message);
  if (Options.Warnings)
    for (const auto &W : M.takeWarnings())
      if (Options.Warnings->size() < MaxWarnings)
        Options.Warnings->push_back(workItemName(G, Size, W.first) + ": " +
                                    W.second);
  if (Ran)
    return true;
  return fail(workItemName(G, Size, M.failedWorkItem()) + ": " + Message);
}

// A work-item of the group, given by its flat local index, by global id.
std::string Launch::workItemName(const uint64_t G[3], const uint64_t Size[3],
                                 uint64_t Flat) const {
  uint64_t Id[3];
  for (unsigned D = 0; D < 3; ++D) {
    Id[D] = G[D] * LocalSize[D] + Flat % Size[D];
    Flat /= Size[D];
  }
  return "work-item (" + std::to_string(Id[0]) + ", " + std::to_string(Id[1]) +
         ", " + std::to_string(Id[2]) + ")";
}

bool Launch::runGroups() {
  M.startLaunch();
  // Groups run X fastest, or in a shuffled order under the random
  // schedule.
  uint64_t Total = Groups[0] * Groups[1] * Groups[2];
  Order.resize(Total);
  for (uint64_t I = 0; I < Total; ++I)
    Order[I] = I;
  if (Options.RandomSchedule) {
    uint32_t X = Options.ScheduleSeed ? Options.ScheduleSeed : 1;
    for (uint64_t I = Total; I > 1; --I) {
      X ^= X << 13;
      X ^= X >> 17;
      X ^= X << 5;
      std::swap(Order[I - 1], Order[X % I]);
    }
  }
  // The machine numbers groups in the order they start.
  M.setWorkItemNamer([this](uint32_t Serial, unsigned Item) {
    uint64_t G[3], Size[3];
    groupOf(Serial < Order.size() ? Order[Serial] : 0, G, Size);
    return workItemName(G, Size, Item);
  });
  for (uint64_t Flat : Order)
    if (!runGroup(Flat))
      return false;
  if (Options.PrintfLaunches)
    Options.PrintfLaunches->push_back(
        {K->FormatStrings, K->FormatStringCount,
         std::min(M.loadWord(PrintfAddress), PrintfBytes)});
  return true;
}

bool Launch::run() {
  if (!K->InputInstructions)
    return fail("kernel has no instructions");
  std::string Message;
  if (!P.build(K->InputInstructions, Message))
    return fail(Message);
  if (!checkRange() || !placeBuffers() || !bindImages() || !collectSlots())
    return false;
  if (!runGroups() || !runChildren())
    return false;
  for (size_t I = 0; I < Args.size(); ++I)
    if (Args[I].Kind == LaunchArgument::Buffer)
      for (size_t B = 0; B < Args[I].Bytes.size(); ++B)
        Args[I].Bytes[B] = M.loadByte(Addresses[I] + B);
    else if (Args[I].Kind == LaunchArgument::Pipe && Args[I].SamePipeAs < 0)
      readPipe(I);
  readRecords(PrintfAddress, PrintfBytes, Printf);
  readRecords(RSDebugAddress, Options.RSDebugBytes, Options.RSDebug);
  return true;
}

void Launch::readRecords(uint64_t Address, uint32_t Size,
                         std::vector<uint8_t> *Out) {
  if (!Out)
    return;
  uint32_t Fill = std::min(M.loadWord(Address), Size);
  Out->resize(Fill);
  for (uint32_t B = 0; B < Fill; ++B)
    (*Out)[B] = M.loadByte(Address + B);
}
} // namespace

bool vxeval::launchKernel(const VarnexKernelRecord &K, const NDRange &Range,
                          std::vector<LaunchArgument> &Args, std::string &Error,
                          const ComputeProgram *Program,
                          std::vector<uint8_t> *Printf,
                          const LaunchOptions &Options) {
  return Launch(K, Range, Args, Error, Program, Printf, Options).run();
}

bool vxeval::launchKernelWithSlots(const VarnexKernelRecord &K,
                                   const NDRange &Range,
                                   std::vector<LaunchArgument> &Args,
                                   const PresetState &Preset,
                                   std::string &Error,
                                   std::vector<uint8_t> *Printf,
                                   const LaunchOptions &Options) {
  Launch L(K, Range, Args, Error, nullptr, Printf, Options);
  L.Preset = &Preset;
  return L.run();
}

uint32_t vxeval::imageStateWord(LaunchArgument::ImageShape Shape,
                                uint64_t Width, uint64_t Height, uint64_t Depth,
                                uint64_t Layers,
                                LaunchArgument::ChannelType Channels,
                                unsigned ChannelCount, uint32_t Word) {
  // CL_FLOAT, CL_UNORM_INT8, CL_SIGNED_INT32, CL_UNSIGNED_INT32,
  // CL_HALF_FLOAT, CL_SIGNED_INT8, CL_UNSIGNED_INT8, CL_SIGNED_INT16,
  // CL_UNSIGNED_INT16; CL_R, CL_RG, CL_RGB, CL_RGBA.
  static const uint32_t DataTypes[] = {0x10DE, 0x10D2, 0x10D9, 0x10DC, 0x10DD,
                                       0x10D7, 0x10DA, 0x10D8, 0x10DB};
  static const uint32_t Orders[] = {0x10B0, 0x10B2, 0x10B4, 0x10B5};
  bool Array = Shape == LaunchArgument::Image1DArray ||
               Shape == LaunchArgument::Image2DArray;
  const uint32_t Words[] = {uint32_t(Width),
                            uint32_t(Height),
                            uint32_t(Depth),
                            DataTypes[Channels],
                            Orders[(ChannelCount - 1) & 3],
                            Array ? uint32_t(Layers) : 0,
                            0};
  return Word < 7 ? Words[Word] : 0;
}

LaunchArgument vxeval::makePipeArgument(uint32_t PacketBytes,
                                        uint32_t Capacity) {
  LaunchArgument A;
  A.Kind = LaunchArgument::Pipe;
  A.Bytes.assign(uint64_t(PacketBytes) * Capacity, 0);
  A.Ring.PacketBytes = PacketBytes;
  A.Ring.Capacity = A.Ring.FreeSlots = int32_t(Capacity);
  A.Ring.Reservations.assign(Capacity, 0);
  return A;
}

bool vxeval::pushPacket(LaunchArgument &Pipe, const uint8_t *Packet) {
  PipeState &S = Pipe.Ring;
  if (S.Capacity <= 0 || S.FreeSlots <= 0 ||
      S.WriteIndex != (S.ReadIndex + S.Committed) % S.Capacity)
    return false;
  std::copy(Packet, Packet + S.PacketBytes,
            Pipe.Bytes.begin() + uint64_t(S.WriteIndex) * S.PacketBytes);
  S.WriteIndex = (S.WriteIndex + 1) % S.Capacity;
  --S.FreeSlots;
  ++S.Committed;
  return true;
}

std::vector<uint8_t> vxeval::readablePackets(const LaunchArgument &Pipe) {
  const PipeState &S = Pipe.Ring;
  std::vector<uint8_t> Out;
  if (S.Capacity <= 0 || S.ReadIndex < 0 || S.Committed < 0 ||
      S.Committed > S.Capacity ||
      Pipe.Bytes.size() != uint64_t(S.Capacity) * S.PacketBytes)
    return Out;
  for (int32_t K = 0; K < S.Committed; ++K) {
    uint64_t Slot = (uint64_t(S.ReadIndex) + K) % uint64_t(S.Capacity);
    auto First = Pipe.Bytes.begin() + Slot * S.PacketBytes;
    Out.insert(Out.end(), First, First + S.PacketBytes);
  }
  return Out;
}
