//===- Evaluator.h - Runs a Varnex input-instruction stream ---------------===//
//
// The executor of the input records the generator writes. A work-group's
// work-items are instances of slots of 32 that run in lockstep: each
// instance has its own registers, register arrays, program counter and
// call stack, and a slot executes the record of its lowest instance
// (by call stack, then program counter) for every instance that stands
// there, so divergent paths meet again. The slots of a group share local
// memory and meet at the coefficient barrier. README.md beside this file
// gives the semantics of every opcode; an opcode it does not know stops
// the run with its number.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_EVALUATOR_H
#define VX_PLATFORM_VXEVAL_EVALUATOR_H

#include "VarnexInputInst.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vxeval {

// The family of an opcode's row in include/VarnexOpcodes.def: the handler
// of the machine that runs its records.
enum class OpcodeFamily : uint8_t {
  ARITHMETIC,
  MEMORY,
  IMAGES,
  SYNCHRONISATION,
  CONTROL
};
constexpr unsigned OpcodeFamilyCount = 5;
// False for an opcode without a row.
bool opcodeFamily(uint32_t Opcode, OpcodeFamily &Family);

// A record list prepared for execution: its records in order, the partners
// of the structural records, the labels and the function entries.
class Program {
public:
  // False with a message for a list whose blocks do not nest.
  bool build(const VarnexInputInst *First, std::string &Error);

  size_t size() const { return Records.size(); }
  const VarnexInputInst &operator[](size_t K) const { return *Records[K]; }
  // Where execution starts: behind the kernel's function record, or at the
  // first record of a list without one.
  size_t entry() const { return Entry; }
  // Behind the coefficient update task's function record, or NoTask.
  static constexpr size_t NoTask = ~size_t(0);
  size_t taskEntry() const { return TaskEntry; }

private:
  friend class Machine;
  std::vector<const VarnexInputInst *> Records;
  // For 148: its 120 (or none) and 121; for 120: its 121.
  std::vector<size_t> Else, End;
  // For 150, 151, 130 and 152: their 149; for 149: its 152.
  std::vector<size_t> Switch, SwitchEnd;
  std::unordered_map<uint32_t, size_t> Labels, Functions;
  size_t Entry = 0;
  size_t TaskEntry = NoTask;
};

class Machine {
public:
  Machine();
  ~Machine();

  // One 32-bit component of a register of the selected work-item; banked
  // registers (type 3) are told apart by their bank, the qualifier.
  uint32_t get(uint32_t RegisterType, uint32_t Register, unsigned Channel,
               uint32_t Qualifier = 0) const;
  void set(uint32_t RegisterType, uint32_t Register, unsigned Channel,
           uint32_t Bits, uint32_t Qualifier = 0);

  // One component of a component store: local memory and shared registers
  // (28) belong to the work-group, register arrays (20) to the selected
  // work-item.
  uint32_t getComponent(uint32_t RegisterType, uint32_t Qualifier,
                        uint64_t Component) const;
  void setComponent(uint32_t RegisterType, uint32_t Qualifier,
                    uint64_t Component, uint32_t Bits);

  // A new work-item keeps memory and local memory but none of the previous
  // one's registers or register arrays; a new work-group of WorkItems
  // work-items also loses local memory. Work-item 0 is selected.
  void startWorkItem();
  void startWorkGroup(unsigned WorkItems = 1);
  // A launch after the one before has ended: nothing of the earlier one
  // races with it, and its groups are numbered from 0 again.
  void startLaunch() {
    GlobalShadow.clear();
    GroupsStarted = 0;
  }
  // Names work-item Item (its flat local index) of the group started Serial
  // groups after the first, in messages that name two work-items.
  using WorkItemNamer = std::function<std::string(uint32_t Serial, unsigned)>;
  void setWorkItemNamer(WorkItemNamer Namer) { this->Namer = std::move(Namer); }
  std::string workItemName(uint32_t Serial, unsigned Item) const;
  unsigned workItems() const { return unsigned(Items.size()); }
  // Work-item K (the flat local index) is instance K % 32 of slot K / 32.
  void selectWorkItem(unsigned K);

  uint8_t loadByte(uint64_t Address) const;
  void storeByte(uint64_t Address, uint8_t Value);
  uint32_t loadWord(uint64_t Address) const;
  void storeWord(uint64_t Address, uint32_t Value);

  // Once a region is added, a memory access outside every region stops the
  // run: kernels that write past their buffers are caught.
  void addRegion(uint64_t Base, uint64_t Size);

  // Runs work-item 0 alone from First to its return (or the end of the
  // list). False, with a message, for an opcode without semantics, a broken
  // structure or a stray access.
  bool run(const VarnexInputInst *First, std::string *Error = nullptr);

  // Runs every work-item of the group from the program's entry, slot after
  // slot, until all have ended.
  bool runWorkGroup(const Program &P, std::string *Error = nullptr);
  // Runs the program's coefficient update task once, as work-item 0, before
  // the group's work-items start; it leaves its results in local memory.
  bool runTask(const Program &P, std::string *Error = nullptr);
  // The work-item (flat local index) that stopped the last run.
  unsigned failedWorkItem() const { return FailedItem; }

  // Records executed by work-item 0 in the last run.
  unsigned executed() const;

  // Whether the machine has a handler for the records of the family.
  static bool handlesFamily(OpcodeFamily Family);

  struct Instance;
  // One access of a memory location, by whom and under what order.
  struct Access {
    uint32_t Group = 0, Item = 0, Epoch = 0, Record = 0;
    uint32_t Opcode = 0;
    // Bit (lock % 64) for each mutex the work-item held.
    uint64_t Locks = 0;
    bool Atomic = false;
  };

  // Reading a register component, register-array or local-memory component
  // that nothing wrote stops the run (a device would read garbage), unless
  // told to warn: then the run goes on reading 0 and the first reads are
  // kept as warnings.
  void setWarnUnwritten(bool Warn) { WarnUnwritten = Warn; }

  // Two work-items that touch one byte of global memory or one component of
  // local memory, one of them writing, with nothing that orders them (the
  // same slot's lockstep, a barrier of their group, both accesses atomic,
  // a mutex both hold) stop the run: a device would race. Told to warn,
  // the run goes on and the first races are kept as warnings.
  void setWarnRaces(bool Warn) { WarnRaces = Warn; }

  // Slots run in lockstep, each until it ends or waits, by default; the
  // random schedule interleaves them record by record in an order drawn
  // from Seed, so that races between slots show.
  void setRandomSchedule(uint32_t Seed) {
    RandomSchedule = true;
    ScheduleState = (Seed ^ 0x5DEECE66u) * 0x9E3779B9u;
    if (!ScheduleState)
      ScheduleState = 1;
  }
  // Each warning with the work-item (flat local index) that read.
  const std::vector<std::pair<unsigned, std::string>> &warnings() const {
    return Warnings;
  }
  std::vector<std::pair<unsigned, std::string>> takeWarnings() {
    std::vector<std::pair<unsigned, std::string>> Taken;
    Taken.swap(Warnings);
    return Taken;
  }

  // An image that the sampling, size and store records reach through its
  // image register: one to four channels a texel, texels row after row,
  // slice after slice, layer after layer. The shape says how many
  // coordinates address it (numbered as the kernel argument kinds are);
  // Height is 1 for 1-D images, Depth 1 but for 3-D ones, Layers 1 but for
  // arrays. A texel's missing channels read 0, alpha 1. The texels are the
  // host's (Texels), or lie in the machine's memory from Address on: a
  // buffer seen as an image, whose TexelCount texels end before its
  // rectangle may.
  struct Image {
    // The first four are the run files' channel types; 8- and 16-bit
    // integers read as integers, halves as floats.
    enum ChannelKind {
      Float,
      UNorm8,
      Int32,
      UInt32,
      Half,
      Int8,
      UInt8,
      Int16,
      UInt16
    };
    ChannelKind Channels = Float;
    unsigned ChannelCount = 4;
    enum ShapeKind { D1, D1Buffer, D1Array, D2, D2Array, D3 };
    ShapeKind Shape = D2;
    uint32_t Width = 0, Height = 0, Depth = 1, Layers = 1;
    std::vector<uint8_t> *Texels = nullptr;
    uint64_t Address = 0, TexelCount = 0;
    static unsigned channelBytes(ChannelKind K);
  };
  void bindImage(uint32_t Register, const Image &I) { Images[Register] = I; }
  // The bits of an OpenCL C sampler_t in sampler register Register, or
  // NoSampler: the sampler of reads without one and of stores (integer
  // coordinates, no addressing).
  static constexpr uint32_t NoSampler = 0xFFFFFFFFu;
  void bindSampler(uint32_t Register, uint32_t Bits) {
    SamplerBits[Register] = Bits;
  }

private:
  struct Register4;
  struct Operands;

  // One handler per opcode family, each in the file of its family
  // (ArithmeticRecords.cpp, ...). A control handler moves the program
  // counter; the others leave that to the caller.
  using FamilyHandler = bool (Machine::*)(const Program &P, Instance &In,
                                          const VarnexInputInst &I,
                                          std::string &Error);
  static const FamilyHandler FamilyHandlers[OpcodeFamilyCount];
  bool executeArithmetic(const Program &P, Instance &In,
                         const VarnexInputInst &I, std::string &Error);
  bool executeMemory(const Program &P, Instance &In, const VarnexInputInst &I,
                     std::string &Error);
  bool executeImages(const Program &P, Instance &In, const VarnexInputInst &I,
                     std::string &Error);
  bool executeSynchronisation(const Program &P, Instance &In,
                              const VarnexInputInst &I, std::string &Error);
  bool executeControl(const Program &P, Instance &In, const VarnexInputInst &I,
                      std::string &Error);
  // The image records the machine runs.
  bool imageRecord(const VarnexInputInst &I, std::string &Error);
  bool packColourRecord(const VarnexInputInst &I);
  // A float lane of a source in its format (a half colour is a half), and a
  // float result written in the destination's.
  float floatLane(const VarnexInputOperand &Op, unsigned Lane) const;
  void writeFloatLane(const VarnexInputOperand &Dest, unsigned Lane,
                      uint32_t Bits);
  // The image an image record names, checked to hold its texels; null with
  // Error set otherwise.
  const Image *recordImage(const VarnexInputInst &I, std::string &Error) const;
  // Channel C of texel T: its stored bits, in the host's texels or in
  // memory, and their store.
  uint32_t loadImageChannel(const Image &Img, uint64_t T, unsigned C);
  void storeImageChannel(const Image &Img, uint64_t T, unsigned C,
                         uint32_t Bits);
  // The parts of the arithmetic family, tried in this order.
  bool arithmeticElementary(const Operands &O, std::string &Error);
  bool arithmeticPairs(const Operands &O, std::string &Error);
  bool arithmeticFunctions(const Operands &O, std::string &Error);
  bool arithmeticMovesAndVectors(const Operands &O, std::string &Error);
  // Takes or lets go of the mutex of a mutex record for the instances that
  // stand at it.
  bool stepMutex(const Program &P, size_t PC, std::string &Error);
  std::unordered_map<uint32_t, Image> Images;
  std::unordered_map<uint32_t, uint32_t> SamplerBits;
  using ComponentKey = std::pair<uint64_t, uint64_t>;
  struct KeyHash {
    size_t operator()(const ComponentKey &K) const {
      return std::hash<uint64_t>()(K.first * 0x9E3779B97F4A7C15ull ^ K.second);
    }
  };
  using ComponentStore = std::unordered_map<ComponentKey, uint32_t, KeyHash>;
  struct Page;

  enum class SlotState { Running, AtBarrier, AtMutex, Ended };

  // The last write of a location and reads since, one a slot and barrier
  // interval, the latest few.
  struct Shadow {
    static constexpr unsigned MaxReads = 4;
    Access Write, Reads[MaxReads];
    bool HasWrite = false;
    uint8_t ReadCount = 0, NextRead = 0;
  };
  Access currentAccess() const;
  void noteAccess(Shadow &S, bool Write, const std::string &Where) const;
  void noteGlobal(uint64_t Address, unsigned Bytes, bool Write,
                  const uint8_t *Values = nullptr) const;
  void noteLocal(uint32_t Qualifier, uint64_t Component, bool Write,
                 const uint32_t *Value = nullptr) const;
  bool checkRace(std::string &Error);
  bool report(std::string Message, bool Warn, std::string &Error);

  const Register4 *findRegister(uint32_t RegisterType, uint32_t Register,
                                uint32_t Qualifier) const;
  bool written(uint32_t RegisterType, uint32_t Register, unsigned Channel,
               uint32_t Qualifier = 0) const;
  void noteUnwritten(uint32_t RegisterType, uint32_t Qualifier,
                     uint64_t Component) const;
  bool checkUnwritten(size_t PC, const VarnexInputInst &I, std::string &Error);
  bool stepRecord(const Program &P, Instance &In, std::string &Error);
  uint32_t readSource(const VarnexInputOperand &E, unsigned Lane) const;
  void writeDest(const VarnexInputOperand &E, unsigned Lane, uint32_t Bits);
  uint64_t componentKey(const VarnexInputOperand &E, unsigned Selector) const;
  uint32_t readAt(const VarnexInputOperand &E, uint64_t Component) const;
  void writeAt(const VarnexInputOperand &E, uint64_t Component, uint32_t Bits);
  bool writtenAt(const VarnexInputOperand &E, uint64_t Component) const;
  void forgetAt(const VarnexInputOperand &E, uint64_t Component);
  const ComponentStore &storeOf(uint32_t RegisterType) const;
  ComponentStore &storeOf(uint32_t RegisterType);
  uint32_t readComponent(const VarnexInputOperand &E, unsigned Start,
                         uint32_t K) const;
  void writeComponent(const VarnexInputOperand &E, unsigned Start, uint32_t K,
                      uint32_t Bits);
  bool checkAccess(uint64_t Address, unsigned Bytes) const;
  bool step(const Program &P, Instance &In, std::string &Error);
  bool blockedAtMutex(const Program &P, unsigned K) const;
  void gatherLowest(const Program &P, unsigned Slot, unsigned Count,
                    std::vector<unsigned> &Here) const;
  bool stepSlot(const Program &P, unsigned Slot, unsigned Count,
                SlotState &State, std::string &Error);
  uint32_t nextRandom();
  bool meetAtBarrier(const Program &P, unsigned Slots, unsigned Count,
                     std::vector<SlotState> &States, std::string &Error);
  bool runItems(const Program &P, unsigned Count, std::string *Error,
                size_t Start);

  std::vector<std::unique_ptr<Instance>> Items;
  Instance *Current = nullptr;
  // Local memory and shared registers of the work-group.
  ComponentStore Shared;
  std::unordered_map<uint64_t, std::unique_ptr<Page>> Pages;
  mutable const Page *LastPage = nullptr;
  mutable uint64_t LastPageNumber = ~0ull;
  std::vector<std::pair<uint64_t, uint64_t>> Regions;
  // The first stray access of the current record.
  mutable std::string Fault;
  // The first component the current record read that nothing wrote.
  mutable std::string Unwritten;
  bool WarnUnwritten = false;
  bool WarnRaces = false;
  // Accesses are tracked while work-items of a group run (not the
  // coefficient update task).
  bool Tracking = false;
  // The access being executed is atomic.
  bool AtomicAccess = false;
  // The record being executed, for the accesses it makes.
  size_t CurrentRecord = 0;
  uint32_t CurrentOpcode = 0;
  // The running group's number in start order, groups started, and
  // barriers the group has passed.
  uint32_t GroupSerial = 0, GroupsStarted = 0, Epoch = 0;
  WorkItemNamer Namer;
  mutable std::unordered_map<uint64_t, Shadow> GlobalShadow;
  mutable std::unordered_map<ComponentKey, Shadow, KeyHash> LocalShadow;
  // The first race the current record found.
  mutable std::string Race;
  std::vector<std::pair<unsigned, std::string>> Warnings;
  unsigned CurrentItem = 0;
  // The work-item (flat local index) that holds each mutex.
  std::map<uint32_t, unsigned> MutexHolders;
  // The instances a slot steps next.
  std::vector<unsigned> Here;
  bool RandomSchedule = false;
  uint32_t ScheduleState = 1;
  unsigned FailedItem = 0;
};

} // namespace vxeval

#endif
