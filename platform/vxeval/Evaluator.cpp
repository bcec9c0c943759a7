//===- Evaluator.cpp - Runs a Varnex input-instruction stream -------------===//

#include "platform/vxeval/Evaluator.h"
#include "platform/vxeval/MachineState.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vxeval;
using namespace vxeval::values;

//===----------------------------------------------------------------------===//
// Programs
//===----------------------------------------------------------------------===//

bool Program::build(const VarnexInputInst *First, std::string &Error) {
  // All earlier state goes first, so one Program can be built again from another list. After a
  // false return the tables are only partly filled and must not be run.
  Records.clear();
  Labels.clear();
  Functions.clear();
  for (const VarnexInputInst *I = First; I; I = I->Next)
    Records.push_back(I);
  size_t N = Records.size();
  // N, one past the last index, means "no partner" in these four tables. The ENDIF branch below
  // relies on it to tell an IF with an ELSE from one without.
  Else.assign(N, N);
  End.assign(N, N);
  Switch.assign(N, N);
  SwitchEnd.assign(N, N);
  Entry = 0;
  std::vector<size_t> Open;
  // One pass pairs the records, with Open holding the indices of the blocks not yet closed,
  // innermost last. With IF at 2, ELSE at 5 and ENDIF at 9 it leaves Else[2] = 5, End[2] = 9 and
  // End[5] = 9.
  for (size_t K = 0; K < N; ++K) {
    uint32_t Op = Records[K]->Opcode;
    if (Op == VXOP_LABEL)
      Labels[Records[K]->Src[0].Register] = K;
    if (Op == VXOP_FUNC)
      Functions[Records[K]->Src[0].Register] = K;
    if (Op == VXOP_IF || Op == VXOP_SWITCH) {
      Open.push_back(K);
    } else if (Op == VXOP_ELSE || Op == VXOP_ENDIF) {
      if (Open.empty() || Records[Open.back()]->Opcode != VXOP_IF) {
        Error = "unbalanced conditional block";
        return false;
      }
      if (Op == VXOP_ELSE) {
        Else[Open.back()] = K;
      } else {
        End[Open.back()] = K;
        if (Else[Open.back()] != N)
          End[Else[Open.back()]] = K;
        Open.pop_back();
      }
    } else if (Op == VXOP_CASE || Op == VXOP_DEFAULT || Op == VXOP_BREAK ||
               Op == VXOP_ENDSWITCH) {
      // The innermost open block has to be the switch itself, so one of these records directly
      // inside an IF that is still open is refused. The empty test comes first because back() on
      // an empty vector is undefined.
      if (Open.empty() || Records[Open.back()]->Opcode != VXOP_SWITCH) {
        Error = "unbalanced switch block";
        return false;
      }
      Switch[K] = Open.back();
      if (Op == VXOP_ENDSWITCH) {
        SwitchEnd[Open.back()] = K;
        Open.pop_back();
      }
    }
  }
  // An open block has no closing record, so its End or SwitchEnd would still be N.
  if (!Open.empty()) {
    Error = "open block at the end";
    return false;
  }
  // Entry is the record behind the function record, so that record itself is not run. If the
  // function record is the last one, Entry equals size(), which stepRecord takes as the end of the
  // run. Without a kernel Entry stays 0.
  auto Kernel = Functions.find(KernelFunctionRegister);
  if (Kernel != Functions.end())
    Entry = Kernel->second + 1;
  auto Task = Functions.find(TaskFunctionRegister);
  TaskEntry = Task != Functions.end() ? Task->second + 1 : NoTask;
  return true;
}

//===----------------------------------------------------------------------===//
// Storage
//===----------------------------------------------------------------------===//

Machine::Machine() {
  // One instance exists from the start, so Current and Items.front() can be used before any
  // work-group is started.
  Items.push_back(std::make_unique<Instance>());
  Current = Items.front().get();
}

// Instance and Page are only declared in the header. Destroying the unique_ptr members needs their
// full definitions, so the destructor is defined here and not inline.
Machine::~Machine() = default;

// The dense file of a register, or -1 when it lives in the overflow map.
static int denseFile(uint32_t RegisterType, uint32_t Qualifier,
                     uint32_t Register) {
  if (Register >= DenseRegisters)
    return -1;
  // Banks 0 to 31 take files 32 to 63, behind the files of the plain types: bank 2 lands in file
  // 34. For a plain type the qualifier plays no part in the choice.
  if (RegisterType == VRT_Banked)
    return Qualifier < 32 ? int(32 + Qualifier) : -1;
  return RegisterType < 32 ? int(RegisterType) : -1;
}

// Drops the qualifier of unbanked types, so that the overflow map tells registers apart by the
// same rule as the dense files.
static uint32_t bankOf(uint32_t RegisterType, uint32_t Qualifier) {
  return RegisterType == VRT_Banked ? Qualifier : 0;
}

uint32_t Machine::get(uint32_t RegisterType, uint32_t Register,
                      unsigned Channel, uint32_t Qualifier) const {
  // A register nobody wrote reads as 0 here and is not noted as unwritten; that check belongs to
  // readAt. The channel wraps modulo 4.
  const Register4 *R = findRegister(RegisterType, Register, Qualifier);
  return R ? R->Bits[Channel & 3] : 0;
}

const Machine::Register4 *Machine::findRegister(uint32_t RegisterType,
                                                uint32_t Register,
                                                uint32_t Qualifier) const {
  int F = denseFile(RegisterType, Qualifier, Register);
  if (F >= 0) {
    // Dense files grow on writes alone, so an index past the end means the register was not
    // written. The pointer returned goes into the vector and does not survive a later set that
    // resizes it.
    const auto &File = Current->Files[F];
    return Register < File.size() ? &File[Register] : nullptr;
  }
  auto It = Current->Other.find(
      {(uint64_t(RegisterType) << 32) | bankOf(RegisterType, Qualifier),
       Register});
  return It == Current->Other.end() ? nullptr : &It->second;
}

bool Machine::written(uint32_t RegisterType, uint32_t Register,
                      unsigned Channel, uint32_t Qualifier) const {
  const Register4 *R = findRegister(RegisterType, Register, Qualifier);
  return R && (R->Written >> (Channel & 3) & 1);
}

void Machine::set(uint32_t RegisterType, uint32_t Register, unsigned Channel,
                  uint32_t Bits, uint32_t Qualifier) {
  int F = denseFile(RegisterType, Qualifier, Register);
  if (F >= 0) {
    auto &File = Current->Files[F];
    if (Register >= File.size())
      File.resize(size_t(Register) + 1);
    File[Register].Bits[Channel & 3] = Bits;
    // The value and its Written bit have to change together: readAt and written judge by the bit,
    // not by the value, so a stored 0 still counts as written.
    File[Register].Written |= uint8_t(1u << (Channel & 3));
    return;
  }
  Register4 &R = Current->Other[{(uint64_t(RegisterType) << 32) |
                                     bankOf(RegisterType, Qualifier),
                                 Register}];
  R.Bits[Channel & 3] = Bits;
  R.Written |= uint8_t(1u << (Channel & 3));
}

const Machine::ComponentStore &Machine::storeOf(uint32_t RegisterType) const {
  // Local memory is one store for the whole group; any other component store belongs to the
  // selected instance, so Current must be right before the call.
  return RegisterType == VRT_Memory ? Shared : Current->Private;
}

Machine::ComponentStore &Machine::storeOf(uint32_t RegisterType) {
  return RegisterType == VRT_Memory ? Shared : Current->Private;
}

uint32_t Machine::getComponent(uint32_t RegisterType, uint32_t Qualifier,
                               uint64_t Component) const {
  const ComponentStore &S = storeOf(RegisterType);
  // The type fills the high half of the first key word and the whole qualifier the low half, so
  // equal component numbers under different qualifiers stay apart. find leaves the store
  // unchanged, which matters because presence in it is what marks a component as written.
  auto It = S.find({(uint64_t(RegisterType) << 32) | Qualifier, Component});
  return It == S.end() ? 0 : It->second;
}

void Machine::setComponent(uint32_t RegisterType, uint32_t Qualifier,
                           uint64_t Component, uint32_t Bits) {
  storeOf(
      RegisterType)[{(uint64_t(RegisterType) << 32) | Qualifier, Component}] =
      Bits;
}

// Assigns into the existing object, so the entry in Items and the Current pointer stay valid.
void Machine::startWorkItem() { *Current = Instance(); }

void Machine::startWorkGroup(unsigned WorkItems) {
  // This destroys the instance Current points at, so Current has to be set again below. A count of
  // 0 still gives one work-item, which keeps Items.front() valid.
  Items.clear();
  for (unsigned K = 0; K < std::max(WorkItems, 1u); ++K)
    Items.push_back(std::make_unique<Instance>());
  Current = Items.front().get();
  Shared.clear();
  // Local memory starts afresh, so its access history goes too. GlobalShadow is kept, which lets
  // accesses of different groups in one launch be checked against each other; GroupSerial tells
  // those groups apart.
  LocalShadow.clear();
  GroupSerial = GroupsStarted++;
  Epoch = 0;
}

std::string Machine::workItemName(uint32_t Serial, unsigned Item) const {
  if (Namer)
    return Namer(Serial, Item);
  // Without a namer, item 5 of group 2 is called "work-item 5 of group 2" while group 3 runs, and
  // plain "work-item 5" while group 2 itself runs.
  std::string Name = "work-item " + std::to_string(Item);
  if (Serial != GroupSerial)
    Name += " of group " + std::to_string(Serial);
  return Name;
}

void Machine::selectWorkItem(unsigned K) {
  // An index out of range leaves the selection as it was.
  if (K < Items.size())
    Current = Items[K].get();
}

unsigned Machine::executed() const { return Items.front()->Executed; }

void Machine::addRegion(uint64_t Base, uint64_t Size) {
  Regions.emplace_back(Base, Size);
}

bool Machine::checkAccess(uint64_t Address, unsigned Bytes) const {
  // With no region added, any address is allowed.
  if (Regions.empty())
    return true;
  // The test subtracts instead of adding, so an address near the top of the range cannot wrap
  // round. For base 0x1000 and size 16, a 4-byte access at 0x100D has offset 13 and 3 bytes left,
  // so it is refused. The access must fit in a single region, even where two adjoin.
  for (const auto &R : Regions)
    if (Address >= R.first && Address - R.first <= R.second &&
        R.second - (Address - R.first) >= Bytes)
      return true;
  // The first stray access of a record is the one reported. The access itself just yields 0 or is
  // dropped, and stepRecord turns Fault into an error once the handler returns.
  if (Fault.empty()) {
    char Text[96];
    snprintf(Text, sizeof(Text),
             "%u-byte access at 0x%llx outside every buffer", Bytes,
             static_cast<unsigned long long>(Address));
    Fault = Text;
  }
  return false;
}

uint8_t Machine::loadByte(uint64_t Address) const {
  if (!checkAccess(Address, 1))
    return 0;
  uint64_t Number = Address / PageBytes;
  // The page used last is remembered, which spares a map lookup for neighbouring bytes. A page
  // that was never stored to reads as 0 and is not created.
  if (Number != LastPageNumber) {
    auto It = Pages.find(Number);
    if (It == Pages.end())
      return 0;
    LastPage = It->second.get();
    LastPageNumber = Number;
  }
  return LastPage->Bytes[Address % PageBytes];
}

void Machine::storeByte(uint64_t Address, uint8_t Value) {
  if (!checkAccess(Address, 1))
    return;
  uint64_t Number = Address / PageBytes;
  // Creates the page on its first store. Pages holds it by unique_ptr, so LastPage still points at
  // it after the map rehashes.
  std::unique_ptr<Page> &P = Pages[Number];
  if (!P)
    P = std::make_unique<Page>();
  P->Bytes[Address % PageBytes] = Value;
  LastPage = P.get();
  LastPageNumber = Number;
}

uint32_t Machine::loadWord(uint64_t Address) const {
  // The whole word is checked before any byte is read, so a word across the end of a region reads
  // as 0 rather than in part. Bytes are little-endian: 78 56 34 12 in memory gives 0x12345678.
  if (!checkAccess(Address, 4))
    return 0;
  uint32_t W = 0;
  for (unsigned K = 0; K < 4; ++K)
    W |= uint32_t(loadByte(Address + K)) << (8 * K);
  return W;
}

void Machine::storeWord(uint64_t Address, uint32_t Value) {
  // Checking all four bytes first keeps a word that straddles the end of a region from being
  // stored in part.
  if (!checkAccess(Address, 4))
    return;
  for (unsigned K = 0; K < 4; ++K)
    storeByte(Address + K, static_cast<uint8_t>(Value >> (8 * K)));
}

uint64_t Machine::componentKey(const VarnexInputOperand &E,
                               unsigned Selector) const {
  // Numbers components through the file, four to a register. Register 2 with selector 1 is 9; an
  // index of 3 with element width 4 adds 12 and gives 21, which is component y of register 5.
  uint64_t C = uint64_t(E.Register) * 4 + Selector;
  if (E.IndexRegisterType == VRT_IndexRegister) {
    // The index comes from component x of a temporary. It is noted before the operand itself is
    // read, so an unwritten index is the component the message names.
    if (!written(VRT_Temporary, E.IndexRegister, 0))
      noteUnwritten(VRT_Temporary, 0, uint64_t(E.IndexRegister) * 4);
    // The index is signed and may step back: -1 with width 4 takes 4 off C. An element width of 0
    // counts as 1.
    int64_t Index =
        static_cast<int32_t>(get(VRT_Temporary, E.IndexRegister, 0));
    C += static_cast<uint64_t>(Index *
                               int64_t(E.ElementWidth ? E.ElementWidth : 1));
  }
  return C;
}

static bool isComponentStore(const VarnexInputOperand &E) {
  return E.RegisterType == VRT_Memory || E.RegisterType == VRT_RegisterArray;
}

// An operand's component C, counted from component x of register 0 of its
// file: an index moves it through the following registers.
uint32_t Machine::readAt(const VarnexInputOperand &E, uint64_t C) const {
  if (isComponentStore(E)) {
    const ComponentStore &S = storeOf(E.RegisterType);
    // The read is noted for the race check whether or not the component was ever written.
    if (E.RegisterType == VRT_Memory)
      noteLocal(E.Qualifier, C, false);
    auto It = S.find({(uint64_t(E.RegisterType) << 32) | E.Qualifier, C});
    if (It != S.end())
      return It->second;
    noteUnwritten(E.RegisterType, E.Qualifier, C);
    return 0;
  }
  // C splits back into register and channel, so an index that passes w carries on in the next
  // register: component 21 is register 5, channel 1.
  const Register4 *R =
      findRegister(E.RegisterType, uint32_t(C / 4), E.Qualifier);
  if (!R || !(R->Written >> (C % 4) & 1))
    noteUnwritten(E.RegisterType, E.Qualifier, C);
  return R ? R->Bits[C % 4] : 0;
}

// Component C of a register file or component store, as the program text
// names it.
static std::string componentName(uint32_t RegisterType, uint32_t Qualifier,
                                 uint64_t C) {
  static const struct {
    uint32_t Type;
    const char *Text;
  } Prefixes[] = {{0, "r"},   {3, "c"},    {4, "smp"}, {11, "sr"},
                  {17, "in"}, {20, "arr"}, {28, "mem"}};
  std::string Name = "rt" + std::to_string(RegisterType) + "_";
  for (const auto &P : Prefixes)
    if (P.Type == RegisterType)
      Name = P.Text;
  Name += std::to_string(C / 4);
  if (Qualifier)
    Name += "@q" + std::to_string(Qualifier);
  Name += '.';
  Name += "xyzw"[C % 4];
  return Name;
}

void Machine::noteUnwritten(uint32_t RegisterType, uint32_t Qualifier,
                            uint64_t C) const {
  // Keeps the first such component of a record. Nothing stops here: step looks at Unwritten once
  // the record has run.
  if (Unwritten.empty())
    Unwritten = componentName(RegisterType, Qualifier, C);
}

void Machine::writeAt(const VarnexInputOperand &E, uint64_t C, uint32_t Bits) {
  if (isComponentStore(E)) {
    // The access has to be noted before the store, because noteLocal compares the new bits with
    // those still in Shared.
    if (E.RegisterType == VRT_Memory)
      noteLocal(E.Qualifier, C, true, &Bits);
    setComponent(E.RegisterType, E.Qualifier, C, Bits);
    return;
  }
  set(E.RegisterType, uint32_t(C / 4), unsigned(C % 4), Bits, E.Qualifier);
}

bool Machine::writtenAt(const VarnexInputOperand &E, uint64_t C) const {
  if (isComponentStore(E))
    return storeOf(E.RegisterType)
        .count({(uint64_t(E.RegisterType) << 32) | E.Qualifier, C});
  return written(E.RegisterType, uint32_t(C / 4), unsigned(C % 4), E.Qualifier);
}

// The component becomes unwritten again, as if nothing had written it.
void Machine::forgetAt(const VarnexInputOperand &E, uint64_t C) {
  // In a component store an entry's presence is its written mark, so it is erased; setting it to 0
  // would leave it written.
  if (isComponentStore(E)) {
    storeOf(E.RegisterType)
        .erase({(uint64_t(E.RegisterType) << 32) | E.Qualifier, C});
    return;
  }
  // Looks the register up without creating it: one that is missing already counts as unwritten.
  int F = denseFile(E.RegisterType, E.Qualifier, uint32_t(C / 4));
  Register4 *R = nullptr;
  if (F >= 0) {
    auto &File = Current->Files[F];
    if (C / 4 < File.size())
      R = &File[C / 4];
  } else {
    auto It = Current->Other.find(
        {(uint64_t(E.RegisterType) << 32) | bankOf(E.RegisterType, E.Qualifier),
         uint32_t(C / 4)});
    if (It != Current->Other.end())
      R = &It->second;
  }
  // The bits are cleared along with the mark because get returns them without looking at Written.
  if (R) {
    R->Bits[C % 4] = 0;
    R->Written &= uint8_t(~(1u << (C % 4)));
  }
}

//===----------------------------------------------------------------------===//
// Races
//===----------------------------------------------------------------------===//

Machine::Access Machine::currentAccess() const {
  // Gathers who is accessing from members that step and stepSlot set before a handler runs. Locks
  // has one bit for each mutex number modulo 64, so mutex 67 sets bit 3.
  Access A;
  A.Group = GroupSerial;
  A.Item = CurrentItem;
  A.Epoch = Epoch;
  A.Record = uint32_t(CurrentRecord);
  A.Opcode = CurrentOpcode;
  A.Atomic = AtomicAccess;
  for (const auto &H : MutexHolders)
    if (H.second == CurrentItem)
      A.Locks |= uint64_t(1) << (H.first % 64);
  return A;
}

namespace {
bool sameWorkItem(const Machine::Access &A, const Machine::Access &B) {
  // Item is a local index that repeats in every group, so the group has to match as well.
  return A.Group == B.Group && A.Item == B.Item;
}

// Whether nothing orders two accesses of one location: a slot's instances
// run record after record in lockstep, a group's barrier separates what
// comes before it from what comes after, and a mutex both held orders them.
// Only a plain write races: a plain read of a word that atomics update sees
// the word before or after one of them (the load that starts a
// compare-exchange loop), and atomics do not race with each other.
bool unordered(const Machine::Access &A, bool AWrites, const Machine::Access &B,
               bool BWrites) {
  bool PlainWrite = (AWrites && !A.Atomic) || (BWrites && !B.Atomic);
  if (!PlainWrite || sameWorkItem(A, B) || (A.Locks & B.Locks))
    return false;
  // Barriers and lockstep order accesses within one group only. In the same barrier interval,
  // items 3 and 20 share slot 0 and are ordered, while items 3 and 40 are in slots 0 and 1 and are
  // not.
  if (A.Group == B.Group &&
      (A.Epoch != B.Epoch || A.Item / SlotSize == B.Item / SlotSize))
    return false;
  return true;
}

std::string accessText(const Machine::Access &A, bool Write) {
  return std::string(A.Atomic ? "atomically " : "") +
         (Write ? "writes" : "reads") + " it in record " +
         std::to_string(A.Record) + " (opcode " + std::to_string(A.Opcode) +
         ")";
}
} // namespace

void Machine::noteAccess(Shadow &S, bool Write,
                         const std::string &Where) const {
  Access A = currentAccess();
  auto Check = [&](const Access &B, bool BWrites) {
    // The first race of a record is kept. Later checks return early, but the caller still updates
    // the shadow, so the history stays complete when races are mere warnings.
    if (!Race.empty() || !unordered(A, Write, B, BWrites))
      return;
    Race = "data race on " + Where + " with " + workItemName(B.Group, B.Item) +
           ", which " + accessText(B, BWrites) + "; this one " +
           accessText(A, Write) +
           ", and no barrier, atomic or mutex orders the two";
  };
  if (S.HasWrite)
    Check(S.Write, true);
  if (Write) {
    for (unsigned K = 0; K < S.ReadCount; ++K)
      Check(S.Reads[K], false);
    // The write takes the place of the reads before it, which have just been checked against it.
    // Later accesses are compared with this write and the reads that follow it.
    S.Write = A;
    S.HasWrite = true;
    S.ReadCount = 0;
    return;
  }
  // A read races with a write exactly when another read of its slot,
  // group, barrier interval and mutexes does: the slot's lockstep orders
  // those two with each other and with any write of that slot alike.
  for (unsigned K = 0; K < S.ReadCount; ++K) {
    const Access &R = S.Reads[K];
    if (R.Group == A.Group && R.Item / SlotSize == A.Item / SlotSize &&
        R.Epoch == A.Epoch && R.Locks == A.Locks)
      return;
  }
  if (S.ReadCount < Shadow::MaxReads) {
    S.Reads[S.ReadCount++] = A;
    return;
  }
  // With all four places taken, new reads replace the stored ones in turn.
  S.Reads[S.NextRead] = A;
  S.NextRead = uint8_t((S.NextRead + 1) % Shadow::MaxReads);
}

// A write of the bits a location already holds changes nothing any order
// could show (work-items that all store one identity value, say): it takes
// no part.
void Machine::noteGlobal(uint64_t Address, unsigned Bytes, bool Write,
                         const uint8_t *Values) const {
  if (!Tracking)
    return;
  for (unsigned B = 0; B < Bytes; ++B) {
    // Compares with what memory holds now, so the caller must note a write before it stores. The
    // test is made byte by byte: a word that changes one byte is noted for that byte alone.
    if (Write && Values && loadByte(Address + B) == Values[B])
      continue;
    auto It = GlobalShadow.find(Address + B);
    if (It == GlobalShadow.end()) {
      // A launch that touches more bytes goes on unchecked beyond them
      // rather than run out of memory: each takes a few hundred bytes.
      if (GlobalShadow.size() >= MaxShadowBytes)
        continue;
      It = GlobalShadow.emplace(Address + B, Shadow()).first;
    }
    Shadow &S = It->second;
    // With a race already found the text would go unused, so it is not built, but the access still
    // enters the shadow.
    if (!Race.empty()) {
      noteAccess(S, Write, std::string());
      continue;
    }
    char Text[48];
    snprintf(Text, sizeof(Text), "global address 0x%llx",
             static_cast<unsigned long long>(Address + B));
    noteAccess(S, Write, Text);
  }
}

void Machine::noteLocal(uint32_t Qualifier, uint64_t Component, bool Write,
                        const uint32_t *Value) const {
  if (!Tracking)
    return;
  // A component missing from Shared is not treated as holding 0, so a first write of 0 is still
  // noted as a write.
  if (Write && Value) {
    auto It =
        Shared.find({(uint64_t(VRT_Memory) << 32) | Qualifier, Component});
    if (It != Shared.end() && It->second == *Value)
      return;
  }
  noteAccess(LocalShadow[{Qualifier, Component}], Write,
             "local component " +
                 componentName(VRT_Memory, Qualifier, Component));
}

uint32_t Machine::readSource(const VarnexInputOperand &E, unsigned Lane) const {
  // An immediate carries its bits in the Register field and gives them to any lane; swizzle and
  // index are not looked at.
  if (E.RegisterType == VRT_Immediate)
    return E.Register;
  // The swizzle holds three bits a lane. In 0x688 the lanes select 0, 1, 2 and 3: for lane 2,
  // 0x688 >> 6 is 26, and 26 & 7 is 2.
  return readAt(E, componentKey(E, (E.Swizzle >> (3 * Lane)) & 7));
}

void Machine::writeDest(const VarnexInputOperand &E, unsigned Lane,
                        uint32_t Bits) {
  // A destination ignores the swizzle: the lane is itself the channel written.
  writeAt(E, componentKey(E, Lane), Bits);
}

// Component K of the run that starts at the operand's component Start; a
// register operand runs on through the following registers.
uint32_t Machine::readComponent(const VarnexInputOperand &E, unsigned Start,
                                uint32_t K) const {
  // K is added after the index has been applied. Without an index, register 5 with Start 2 and K 3
  // gives 20 + 2 + 3 = 25, component y of register 6.
  return readAt(E, componentKey(E, Start) + K);
}

void Machine::writeComponent(const VarnexInputOperand &E, unsigned Start,
                             uint32_t K, uint32_t Bits) {
  writeAt(E, componentKey(E, Start) + K, Bits);
}

//===----------------------------------------------------------------------===//
// Opcode families
//===----------------------------------------------------------------------===//

bool vxeval::opcodeFamily(uint32_t Opcode, OpcodeFamily &Family) {
  // Each row of the .def file becomes one case, so two rows with the same number do not compile.
  // Family is left untouched when no row matches.
  switch (Opcode) {
#define VX_OPCODE_IN_FAMILY(Number, Name, Printed, Dests, Sources, Flags,      \
                            Emulation, InFamily)                               \
  case Number:                                                                 \
    Family = OpcodeFamily::InFamily;                                           \
    return true;
#include "VarnexOpcodes.def"
  }
  return false;
}

// In the order of OpcodeFamily; each defined in the file of its family.
const Machine::FamilyHandler Machine::FamilyHandlers[OpcodeFamilyCount] = {
    &Machine::executeArithmetic, &Machine::executeMemory,
    &Machine::executeImages, &Machine::executeSynchronisation,
    &Machine::executeControl};

bool Machine::handlesFamily(OpcodeFamily Family) {
  // The range is tested before the table is read, so a value cast from outside the enum gives
  // false.
  return unsigned(Family) < OpcodeFamilyCount &&
         FamilyHandlers[unsigned(Family)] != nullptr;
}

//===----------------------------------------------------------------------===//
// Control flow and scheduling
//===----------------------------------------------------------------------===//

namespace {
using Instance = Machine::Instance;

// Which of two instances runs first: the one whose call stack and program
// counter come first, and of one at a call and one inside that call, the
// one still at the call, so that it catches up.
bool runsBefore(const Instance &A, const Instance &B) {
  // Compares the shared part of the call stacks first; after it, the deeper instance is placed by
  // its next call entry instead of its program counter. With A at PC 50 under call entry 10 and B
  // at PC 10 with no calls, both places are 10, so B with the shorter stack goes first.
  size_t N = std::min(A.Calls.size(), B.Calls.size());
  for (size_t K = 0; K < N; ++K)
    if (A.Calls[K] != B.Calls[K])
      return A.Calls[K] < B.Calls[K];
  size_t PA = A.Calls.size() > N ? A.Calls[N] : A.PC;
  size_t PB = B.Calls.size() > N ? B.Calls[N] : B.PC;
  if (PA != PB)
    return PA < PB;
  return A.Calls.size() < B.Calls.size();
}

bool standsWith(const Instance &A, const Instance &B) {
  // The program counter alone is not enough: two instances may be in one function through
  // different calls and must not be stepped as one.
  return A.PC == B.PC && A.Calls == B.Calls;
}

} // namespace

// Warnings kept of a run that reads unwritten components on purpose.
constexpr size_t MaxWarnings = 16;

// A finding stops the run, or is kept as a warning when the run is told to
// warn of its kind.
bool Machine::report(std::string Message, bool Warn, std::string &Error) {
  if (!Warn) {
    Error = std::move(Message);
    return false;
  }
  // Warnings past the limit are dropped, yet the run still goes on.
  if (Warnings.size() < MaxWarnings)
    Warnings.emplace_back(CurrentItem, std::move(Message));
  return true;
}

bool Machine::checkUnwritten(size_t PC, const VarnexInputInst &I,
                             std::string &Error) {
  if (Unwritten.empty())
    return true;
  std::string Message = "record " + std::to_string(PC) + " (opcode " +
                        std::to_string(I.Opcode) + ") reads " + Unwritten +
                        ", which nothing wrote";
  Unwritten.clear();
  return report(std::move(Message), WarnUnwritten, Error);
}

bool Machine::checkRace(std::string &Error) {
  if (Race.empty())
    return true;
  std::string Message = std::move(Race);
  // A moved-from string has an unspecified value, so it is cleared explicitly; a leftover would
  // count as another race.
  Race.clear();
  return report(std::move(Message), WarnRaces, Error);
}

bool Machine::step(const Program &P, Instance &In, std::string &Error) {
  // Copied, because the record may move In.PC while the checks below must name the record that
  // ran.
  size_t PC = In.PC;
  Unwritten.clear();
  Race.clear();
  CurrentRecord = PC;
  CurrentOpcode = PC < P.size() ? P[PC].Opcode : 0;
  if (!stepRecord(P, In, Error))
    return false;
  // An instance that was already past the end has run no record, so P[PC] must not be touched.
  return PC >= P.size() ||
         (checkUnwritten(PC, P[PC], Error) && checkRace(Error));
}

bool Machine::stepRecord(const Program &P, Instance &In, std::string &Error) {
  size_t &PC = In.PC;
  // Running off the end of the list ends the instance normally and is not an error.
  if (PC >= P.size()) {
    In.Ended = true;
    return true;
  }
  const VarnexInputInst &I = P[PC];
  // Counted per instance and before the record runs, so an endless loop stops with an error
  // instead of hanging the caller.
  if (++In.Executed > RecordLimit) {
    Error = "too many records executed";
    return false;
  }
  OpcodeFamily Family;
  if (!opcodeFamily(I.Opcode, Family))
    return noSemantics(I.Opcode, Error);
  FamilyHandler Handler = FamilyHandlers[unsigned(Family)];
  // A control record moves the program counter itself.
  if (Family == OpcodeFamily::CONTROL)
    return (this->*Handler)(P, In, I, Error);
  // Cleared first so that a stray access of an earlier record is not blamed on this one. A
  // handler's own error comes before Fault, and PC moves on only when both are clear, so a failed
  // run leaves PC at the culprit.
  Fault.clear();
  if (!(this->*Handler)(P, In, I, Error))
    return false;
  if (!Fault.empty()) {
    Error = Fault;
    return false;
  }
  ++PC;
  return true;
}

// The instances of the slot that stand at its lowest place among those that
// can go on, or none when all have ended or wait at a mutex.
void Machine::gatherLowest(const Program &P, unsigned Slot, unsigned Count,
                           std::vector<unsigned> &Here) const {
  // The last slot may be part full: with 40 work-items, slot 1 covers items 32 to 39.
  unsigned Begin = Slot * SlotSize,
           End = std::min(Count, Begin + unsigned(SlotSize));
  const Instance *Lowest = nullptr;
  for (unsigned K = Begin; K < End; ++K)
    if (!Items[K]->Ended && !blockedAtMutex(P, K) &&
        (!Lowest || runsBefore(*Items[K], *Lowest)))
      Lowest = Items[K].get();
  Here.clear();
  for (unsigned K = Begin; Lowest && K < End; ++K)
    if (!Items[K]->Ended && standsWith(*Items[K], *Lowest))
      Here.push_back(K);
}

// One step of the slot: the record its lowest instances stand at, for each
// of them; a mutex is taken by the first of them alone, the others wait.
bool Machine::stepSlot(const Program &P, unsigned Slot, unsigned Count,
                       SlotState &State, std::string &Error) {
  gatherLowest(P, Slot, Count, Here);
  if (Here.empty()) {
    unsigned Begin = Slot * SlotSize,
             End = std::min(Count, Begin + unsigned(SlotSize));
    bool Waits = false;
    for (unsigned K = Begin; K < End; ++K)
      Waits |= !Items[K]->Ended;
    // Nobody can be stepped: either all have ended, or the ones left are blocked and the slot must
    // be tried again later. No record runs in this call.
    State = Waits ? SlotState::AtMutex : SlotState::Ended;
    return true;
  }
  State = SlotState::Running;
  // All instances in Here stand at the same place, so the first one's PC holds for them all.
  size_t PC = Items[Here.front()]->PC;
  uint32_t Op = PC < P.size() ? P[PC].Opcode : 0;
  if (PC < P.size() && Op == VXOP_BARRIER_COEFF) {
    // Instances still waiting at a mutex have not come to the barrier.
    unsigned Begin = Slot * SlotSize,
             End = std::min(Count, Begin + unsigned(SlotSize));
    unsigned Arrived = 0, Left = 0;
    for (unsigned K = Begin; K < End; ++K)
      Left += !Items[K]->Ended;
    Arrived = unsigned(Here.size());
    // The slot is at the barrier once all its live instances are. With 32 live and 30 here, it
    // stays AtMutex so that runItems keeps trying it. The barrier record is not run here; runItems
    // hands it to meetAtBarrier.
    State = Arrived == Left ? SlotState::AtBarrier : SlotState::AtMutex;
    return true;
  }
  if (PC < P.size() && !stepMutex(P, PC, Error))
    return false;
  for (unsigned K : Here) {
    // Both must be set before step: register accesses go through Current, while race records,
    // mutex checks and warnings use CurrentItem.
    Current = Items[K].get();
    CurrentItem = K;
    if (!step(P, *Current, Error)) {
      FailedItem = K;
      return false;
    }
    // An ended work-item runs no more records and so could not let the mutex go itself.
    if (Current->Ended)
      for (const auto &H : MutexHolders)
        if (H.second == K) {
          Error = "work-item ends holding mutex " + std::to_string(H.first);
          FailedItem = K;
          return false;
        }
  }
  return true;
}

uint32_t Machine::nextRandom() {
  // A 32-bit xorshift step: state 1 becomes 270369. Zero would map to itself for good, which is
  // why setRandomSchedule replaces a zero state with 1.
  ScheduleState ^= ScheduleState << 13;
  ScheduleState ^= ScheduleState >> 17;
  ScheduleState ^= ScheduleState << 5;
  return ScheduleState;
}

bool Machine::runItems(const Program &P, unsigned Count, std::string *ErrorOut,
                       size_t Start) {
  auto Fail = [&](const std::string &Message) {
    if (ErrorOut)
      *ErrorOut = Message;
    return false;
  };
  FailedItem = 0;
  MutexHolders.clear();
  Here.reserve(SlotSize);
  for (unsigned K = 0; K < Count; ++K) {
    // Resets only the control state. Registers set before the run, such as arguments, are kept,
    // apart from the instance number, which is the index within the slot: item 37 gets 5.
    Instance &In = *Items[K];
    In.PC = Start;
    In.Calls.clear();
    In.Ended = false;
    In.Waiting = false;
    In.Executed = 0;
    Current = &In;
    set(VRT_InstanceNumber, InstanceNumberRegister, 0, K % SlotSize);
  }
  // Rounds up, so 40 work-items make 2 slots.
  unsigned Slots = (Count + SlotSize - 1) / SlotSize;
  std::vector<SlotState> States(Slots, SlotState::Running);
  std::vector<unsigned> Runnable;
  std::string Error;
  // Each turn covers one stretch between barriers: run the slots until none can go on, then report
  // a deadlock, finish, or take the waiting slots through the barrier.
  for (;;) {
    // Lockstep runs each slot until it waits or ends; the random schedule
    // takes one step of a slot chosen at random among those that can go.
    bool Moved = false;
    for (;;) {
      Runnable.clear();
      // Slots at a mutex stay in the list because another slot may have let it go since; ended
      // slots and those at the barrier are left out.
      for (unsigned S = 0; S < Slots; ++S)
        if (States[S] == SlotState::Running || States[S] == SlotState::AtMutex)
          Runnable.push_back(S);
      if (Runnable.empty())
        break;
      bool Progress = false;
      if (RandomSchedule) {
        // A slot at a held mutex may find it free; try them in random order.
        for (size_t Tries = Runnable.size(); Tries && !Progress; --Tries) {
          // The high bits: the low ones of a small seed change slowly.
          size_t Pick =
              size_t((uint64_t(nextRandom()) * Runnable.size()) >> 32);
          // Scaling by the list size and keeping the high word puts Pick below that size:
          // 0x80000000 with three slots gives 1.
          unsigned S = Runnable[Pick];
          if (!stepSlot(P, S, Count, States[S], Error))
            return Fail(Error);
          // Any state but Running means that no record ran in this step, so another slot is tried.
          // The slot just tried leaves the list, which ends the loop after one try each at most.
          Progress = States[S] == SlotState::Running;
          Runnable.erase(Runnable.begin() + Pick);
        }
      } else {
        for (unsigned S : Runnable) {
          // A slot runs on until it blocks or ends before the next one starts, so in lockstep mode
          // the result does not depend on any seed.
          do {
            if (!stepSlot(P, S, Count, States[S], Error))
              return Fail(Error);
            Progress |= States[S] == SlotState::Running;
          } while (States[S] == SlotState::Running);
        }
      }
      Moved |= Progress;
      if (!Progress) {
        // In lockstep mode a round without progress may still have moved slots to Ended or
        // AtBarrier, so the list is rebuilt until those left all wait at a mutex. The random
        // schedule has tried each slot once by now and can stop at once.
        bool AllAtMutex = true;
        for (unsigned S : Runnable)
          AllAtMutex &= States[S] == SlotState::AtMutex;
        if (AllAtMutex || RandomSchedule)
          break;
      }
    }
    bool Waiting = false, AtMutex = false;
    for (unsigned S = 0; S < Slots; ++S) {
      Waiting |= States[S] == SlotState::AtBarrier;
      AtMutex |= States[S] == SlotState::AtMutex;
    }
    if (AtMutex) {
      // Nobody who could let the mutex go can run: a device hangs.
      for (unsigned K = 0; K < Count; ++K)
        if (!Items[K]->Ended && blockedAtMutex(P, K))
          FailedItem = K;
      // Work-items waiting for a signal are looked for first because their message can name the
      // mutex; FailedItem then names the waiter instead of the blocked item found above.
      for (unsigned K = 0; K < Count; ++K)
        if (!Items[K]->Ended && Items[K]->Waiting) {
          FailedItem = K;
          return Fail("deadlock: work-items wait on mutex " +
                      std::to_string(Items[K]->WaitLock) +
                      " for a signal that no work-item able to run gives");
        }
      return Fail("deadlock: work-items wait for a mutex that another holds" +
                  std::string(Waiting ? " at a barrier" : ""));
    }
    // With no slot at a mutex or the barrier, all have ended.
    if (!Waiting)
      break;
    // States is passed by reference, and the next turn goes on from the states the barrier leaves.
    if (!meetAtBarrier(P, Slots, Count, States, Error))
      return Fail(Error);
    (void)Moved;
  }
  // After success work-item 0 is selected, so get reads its registers. After a failure Current
  // stays where the run stopped.
  Current = Items.front().get();
  return true;
}

bool Machine::run(const VarnexInputInst *First, std::string *ErrorOut) {
  Program P;
  std::string Error;
  if (!P.build(First, Error)) {
    if (ErrorOut)
      *ErrorOut = Error;
    return false;
  }
  // The caller's selection is put back whether the run succeeds or fails, since runItems moves
  // Current.
  Instance *Selected = Current;
  Current = Items.front().get();
  Tracking = true;
  bool Ok = runItems(P, 1, ErrorOut, P.entry());
  Current = Selected;
  return Ok;
}

bool Machine::runWorkGroup(const Program &P, std::string *ErrorOut) {
  Tracking = true;
  // The group must have been set up by startWorkGroup: the number of instances is taken from
  // Items.
  return runItems(P, unsigned(Items.size()), ErrorOut, P.entry());
}

bool Machine::runTask(const Program &P, std::string *ErrorOut) {
  // A program without a task counts as success, so callers need not ask first.
  if (P.taskEntry() == Program::NoTask)
    return true;
  // The task runs before every work-item of the group: nothing it does
  // races with them.
  Tracking = false;
  // The result is held until Tracking is on again, so a failing task does not leave race checks
  // off.
  bool Ok = runItems(P, 1, ErrorOut, P.taskEntry());
  Tracking = true;
  return Ok;
}
