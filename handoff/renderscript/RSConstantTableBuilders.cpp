//===- RSConstantTableBuilders.cpp - What each constant slot holds --------===//
//
// The shader compiler library says, per constant buffer, which table entry
// each of its records fills; these builders turn every record into what the
// driver loads there at launch. The records are the library's and the slot
// tables the generator's: every index either hands over is checked against
// its table, and a record outside it fails the kernel with the builder's
// message instead of writing past an array.
//
//===----------------------------------------------------------------------===//

#include "handoff/renderscript/RSKernelStream.h"

#include "ComputeProgram.h"
#include "LogMessage.h"
#include "platform/zrc/zrc.h"

#include <iterator>
#include <map>

using namespace llvm;

namespace {

// Returns false so that a builder can log and leave in one statement. The message goes through
// "%s", so a percent sign in it is printed as it stands.
bool fail(const char *Message) {
  LogMessage(VX_LOG_ERROR, "%s", Message);
  return false;
}

// The entry the record fills, or null (with Message logged) when its shared
// index lies outside the table.
StreamConstantEntry *entryOf(StreamConstantTable &T,
                             const VarnexConstantRecord &R,
                             const char *Message) {
  // An empty table (N of 0) refuses every index. The message is already logged here, so callers
  // just return false on null.
  if (R.Index >= T.N) {
    fail(Message);
    return nullptr;
  }
  return &T.Entries[R.Index];
}

// Resets all four payload words to the filler, so it must run before a builder stores its own
// words; a later call would wipe them. Words a kind does not set therefore go out as filler. If
// two records name the same index, the later one replaces the whole entry.
void setKind(StreamConstantEntry &E, uint32_t Kind) {
  E.Words[0] = Kind;
  for (unsigned I = 1; I < 5; ++I)
    E.Words[I] = StreamWordFiller;
}

// Ids past it are the library's own, not the driver's to fill.
constexpr uint32_t LastWorkGroupConstant = 52;

// The ids up to 52 have gaps: 7 to 9, 13 to 15, 24, 25 and everything from 33 on are refused here.
// Id 8, for example, passes the upper limit but fails this test.
bool hasWorkGroupConstantName(uint32_t Id) {
  return Id <= 6 || (Id >= 10 && Id <= 12) || (Id >= 16 && Id <= 23) ||
         (Id >= 26 && Id <= 32);
}

} // namespace

const char *RSAFieldName(uint32_t Field) {
  // The strings are static, so the caller must not free the result.
  static const char *const Names[] = {"RSA_Pointer",     "RSA_Width",
                                      "RSA_Height",      "RSA_Depth",
                                      "RSA_ElementSize", "RSA_Stride"};
  return Field < std::size(Names) ? Names[Field] : nullptr;
}

// Each record is checked in full before its entry is touched. A failure part way leaves the
// entries and shared indices of the earlier records in the table, so a table is usable only after
// true.
bool DumpWorkGroupConstants(StreamConstantTable &T,
                            const VarnexConstantRecord *Records,
                            uint32_t Count) {
  for (uint32_t I = 0; I < Count; ++I) {
    const VarnexConstantRecord &R = Records[I];
    if (R.Type != 0)
      return fail("Unsupported constant type");
    // Only the low 16 bits carry the id; the upper half is ignored.
    uint32_t Id = R.Value & 0xFFFF;
    if (Id > LastWorkGroupConstant)
      return fail("Only WG constants are expected in this tag");
    if (!hasWorkGroupConstantName(Id))
      return fail("Unsupported constant");
    StreamConstantEntry *E = entryOf(T, R, "Unsupported constant");
    if (!E)
      return false;
    setKind(*E, SCK_WorkGroupConstant);
    // Word 1 is an explicit zero here, not the filler; words 3 and 4 stay filler.
    E->Words[1] = 0;
    E->Words[2] = Id;
    T.SharedIndices.push_back(R.Index);
  }
  return true;
}

// The number itself goes to T.Values, and the entry holds nothing but its kind. Unlike the other
// builders, this one adds nothing to SharedIndices.
bool DumpStaticConstants(StreamConstantTable &T,
                         const VarnexConstantRecord *Records, uint32_t Count,
                         uint32_t Buffer) {
  const VarnexStaticConstants &Data = T.Kernel->StaticConstants;
  for (uint32_t I = 0; I < Count; ++I) {
    const VarnexConstantRecord &R = Records[I];
    uint32_t Value;
    // Type 0 is an index into the kernel's static constants, type 4 is the value itself. With
    // R.Value 0x00010003, type 0 loads Data.Values[3] while type 4 stores 0x00010003 with all 32
    // bits.
    if (R.Type == 0) {
      uint32_t Component = R.Value & 0xFFFF;
      if (!Data.Values || Component >= Data.Count)
        return fail("Unsupported constant type");
      Value = Data.Values[Component];
    } else if (R.Type == 4) {
      Value = R.Value;
    } else {
      return fail("Unsupported constant type");
    }
    StreamConstantEntry *E = entryOf(T, R, "Unsupported constant type");
    if (!E)
      return false;
    setKind(*E, SCK_Static);
    T.Values[R.Index] = Value;
  }
  return true;
}

namespace {
using UnpackFn = void (*)(uint32_t, uint16_t, uint32_t *, uint32_t *,
                          uint32_t *);

// Image and sampler state: the record's offset names a word of a slot.
bool dumpStateConstants(StreamConstantTable &T,
                        const VarnexConstantRecord *Records, uint32_t Count,
                        bool Images) {
  const VarnexKernelRecord &K = *T.Kernel;
  uint32_t StateWord =
      Images ? K.HwOutput.ImageStateWord : K.HwOutput.SamplerStateWord;
  // The library packs image and sampler offsets differently, so the state word and the unpack
  // function must be chosen for the same kind.
  UnpackFn Unpack = Images ? DXMVarnexUnpackImageStateConstantOffset
                           : DXMVarnexUnpackSampleStateConstantOffset;
  const uint32_t *SlotValues = Images ? K.ImageSources : K.SamplerSources;
  uint32_t Slots = Images ? K.ImageCount : K.SamplerCount;
  const char *Message = "Unhandled Image State Type";
  for (uint32_t I = 0; I < Count; ++I) {
    const VarnexConstantRecord &R = Records[I];
    // Starting from all ones makes the check below refuse the record if the unpack call leaves
    // Type or Slot unset.
    uint32_t Type = ~0u, Slot = ~0u, Word = ~0u;
    Unpack(StateWord, static_cast<uint16_t>(R.Value & 0xFFFF), &Type, &Slot,
           &Word);
    if (Type != 0 || !SlotValues || Slot >= Slots)
      return fail(Message);
    StreamConstantEntry *E = entryOf(T, R, Message);
    if (!E)
      return false;
    setKind(*E, Images ? SCK_ImageState : SCK_SamplerState);
    // Word 2 is the source value looked up for the slot, word 3 the slot itself and word 4 the
    // word within its state.
    E->Words[2] = SlotValues[Slot];
    E->Words[3] = Slot;
    E->Words[4] = Word;
    // A sampler value with bit 31 set is an implicit sampler, whose
    // constant the driver must have ready.
    if (!Images && (SlotValues[Slot] & 0x80000000u)) {
      if (!K.SamplerImages)
        return fail(Message);
      // SamplerImages is indexed by the same slot as the sampler sources. Several records may name
      // different words of one sampler; the set keeps its image once.
      T.ImplicitSamplers.insert(K.SamplerImages[Slot]);
    }
    T.SharedIndices.push_back(R.Index);
  }
  return true;
}
} // namespace

bool DumpImageStateConstants(StreamConstantTable &T,
                             const VarnexConstantRecord *Records,
                             uint32_t Count) {
  return dumpStateConstants(T, Records, Count, /*Images=*/true);
}

bool DumpSamplerStateConstants(StreamConstantTable &T,
                               const VarnexConstantRecord *Records,
                               uint32_t Count) {
  return dumpStateConstants(T, Records, Count, /*Images=*/false);
}

bool DumpZRCConstants(StreamConstantTable &T,
                      const VarnexConstantRecord *Records, uint32_t Count,
                      const VarnexConstantBufferDesc *Layout) {
  const char *Message = "Unsupported constant type";
  for (uint32_t I = 0; I < Count; ++I) {
    const VarnexConstantRecord &R = Records[I];
    // The index is checked before the type, but the entry stays untouched until a case accepts the
    // record.
    StreamConstantEntry *E = entryOf(T, R, Message);
    if (!E)
      return false;
    switch (R.Type) {
    case 8:
      setKind(*E, SCK_TemporaryBufferBase);
      E->Words[2] = 0;
      E->Words[3] = R.Flag;
      break;
    case 9:
      setKind(*E, SCK_ProgramOffset);
      E->Words[2] = R.Value;
      break;
    case 5: {
      // B counts descriptors: at most all of them.
      uint32_t B = R.Value;
      // B equal to the number of buffers is valid, since the loop below stops before descriptor B.
      // A null layout is refused even when B is 0.
      if (B > VX_CONSTANT_LAYOUT_BUFFERS || !Layout)
        return fail(Message);
      // The base is the total size of the descriptors before B that count towards offsets. With B
      // = 2 and memory counts of 64 (flag set) and 16 (flag clear), the offset is 64.
      uint32_t Offset = 0;
      for (uint32_t D = 0; D < B; ++D)
        if (Layout[D].InMemoryOffsetSums)
          Offset += Layout[D].MemoryCount;
      setKind(*E, SCK_ConstantBufferBase);
      E->Words[2] = Offset;
      E->Words[3] = R.Flag;
      break;
    }
    default:
      return fail(Message);
    }
    T.SharedIndices.push_back(R.Index);
  }
  return true;
}

bool DumpDynamicConstants(StreamConstantTable &T,
                          const VarnexConstantRecord *Records, uint32_t Count) {
  const VarnexKernelRecord &K = *T.Kernel;
  // Selects this kernel's element in each global's per-kernel arrays.
  uint32_t Kernel = K.RSForEachIndex;
  // The globals by allocation slot, and the register ranges of the
  // pointer globals and of the other globals held in registers, each
  // keyed by its first register.
  std::map<uint32_t, const ComputeGlobal *> BySlot;
  using RangeMap =
      std::map<uint32_t, std::pair<uint32_t, const ComputeGlobal *>>;
  RangeMap PointerRanges, ValueRanges;
  for (const auto &Entry : *T.Globals) {
    const ComputeGlobal &G = *Entry.second;
    // SlotCount bounds those arrays, so a global without an element for this kernel is skipped
    // before they are read.
    if (Kernel >= G.SlotCount)
      continue;
    // emplace keeps the first global met for a slot; a later one with the same slot is ignored.
    if (G.AllocationSlot && G.AllocationSlot[Kernel] != ComputeGlobalNone)
      BySlot.emplace(G.AllocationSlot[Kernel], &G);
    uint32_t First =
        G.FirstRegister ? G.FirstRegister[Kernel] : ComputeGlobalNone;
    if (First == ComputeGlobalNone || !G.LastRegister)
      continue;
    // Globals of kind 2 go into neither range map, so they can only be reached through their
    // allocation slot.
    if (G.Kind == 4)
      PointerRanges.emplace(First, std::make_pair(G.LastRegister[Kernel], &G));
    else if (G.Kind != 2)
      ValueRanges.emplace(First, std::make_pair(G.LastRegister[Kernel], &G));
  }
  auto findRange = [](const RangeMap &Ranges,
                      uint32_t Register) -> const ComputeGlobal * {
    // Finds the first range that starts after the register and steps back to the nearest one
    // starting at or before it. With ranges 4 to 6 and 10 to 10, register 5 finds the first, and
    // register 8 steps back to it but lies past 6, so the result is null. Only that one range is
    // tested, so the ranges must not overlap.
    auto It = Ranges.upper_bound(Register);
    if (It == Ranges.begin())
      return nullptr;
    --It;
    // The last register is inclusive, unlike the End of the allocation ranges below.
    return Register <= It->second.first ? It->second.second : nullptr;
  };

  for (uint32_t I = 0; I < Count; ++I) {
    const VarnexConstantRecord &R = Records[I];
    if (R.Type != 0)
      return fail("Wrong constant buffer");
    StreamConstantEntry *E = entryOf(T, R, "Unable to find global variable");
    if (!E)
      return false;
    uint32_t Offset = R.Value & 0xFFFF;
    // A register has four components: offset 22 is component 2 of register 5.
    uint32_t Register = Offset / 4, Component = Offset % 4;
    bool Done = false;
    // Allocation fields are tried first, and the first range that holds the register wins; the
    // global ranges are searched only when none does.
    for (uint32_t Field = 0; Field < 6 && !Done; ++Field) {
      const VarnexRegisterRange &Range = K.RSAllocationRanges[Field];
      if (Register < Range.First || Register >= Range.End)
        continue;
      // Fields 0 and 5 take two components per allocation, so a register holds two slots; the
      // others take one, so it holds four. With First = 4, register 5 and component 3, field 0
      // gives slot 1 * 2 + 1 = 3 and field 1 gives slot 1 * 4 + 3 = 7.
      bool TwoWords = Field == 0 || Field == 5;
      uint32_t Slot = TwoWords ? (Register - Range.First) * 2 + Component / 2
                               : (Register - Range.First) * 4 + Component;
      auto It = BySlot.find(Slot);
      setKind(*E, SCK_AllocationField);
      E->Words[1] = Component % 2;
      // A slot that no global owns is not an error: the entry is written with ComputeGlobalNone as
      // its global.
      E->Words[2] = It == BySlot.end() ? ComputeGlobalNone : It->second->Index;
      E->Words[3] = Field;
      Done = true;
    }
    if (!Done) {
      if (const ComputeGlobal *G = findRange(PointerRanges, Register)) {
        setKind(*E, SCK_PointerGlobal);
        E->Words[1] = Component;
        E->Words[2] = G->Index;
        E->Words[3] = 0;
      } else if (const ComputeGlobal *G = findRange(ValueRanges, Register)) {
        setKind(*E, SCK_RuntimeConstant);
        E->Words[1] = Component;
        E->Words[2] = G->Index;
        // The register's distance from the global's first one. FirstRegister cannot be null here,
        // because only globals that have it were put into the ranges.
        E->Words[3] = Register - G->FirstRegister[Kernel];
        // Marks the value slot as one whose content is not known at compile time.
        T.Values[R.Index] = StreamRuntimeValue;
      } else {
        return fail("Unable to find global variable");
      }
    }
    // Reached only once one of the three lookups has filled the entry.
    T.SharedIndices.push_back(R.Index);
  }
  return true;
}
