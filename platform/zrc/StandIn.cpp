//===- StandIn.cpp - Our shader compiler library --------------------------===//
//
// Validates a kernel's input-instruction stream and produces "hardware code":
// a self-delimiting serialised copy of the validated program with the map of
// the constant slots it reads (README.md gives the format). Every rejection
// names the record and the rule through the context's print callback, so a
// generator fault shows up as a readable line, not as a crash later on.
//
//===----------------------------------------------------------------------===//

#include "platform/zrc/InputOperand.h"
#include "platform/zrc/zrc.h"

#include "VarnexDebugRecord.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

// Checks a program of input records and serialises it into a block that the caller holds through
// VarnexHwOutput. DXMVarnexCompileToHw looks at its arguments, the forced failure mode and the
// debug chain; then a Compiler made for that one call checks options, records and structure,
// collects constants, and writes the code. Each step builds on what earlier ones stored, and the
// first failure returns its code with the output untouched. DXMVarnexWriteHWBinary copies the code
// out and DXMCleanupVarnexHw releases the block. The failure mode, live counters and last options
// are shared by all contexts.
struct VarnexContext {
  // When null, allocate falls back to calloc. Free has its own fallback to free, so the two must
  // be given or left out together.
  VarnexAllocFn Alloc;
  VarnexFreeFn Free;
  // Goes to Print only; the allocation callbacks get null as their first argument.
  void *UserData;
  VarnexPrintFn Print;
};

namespace {

constexpr uint32_t OutputBlockMagic = 0x4F43525Au; // "ZRCO"
constexpr uint32_t MaxRecords = 1u << 22;
constexpr uint32_t MaxConstantSlots = 0x10000; // table indices are 16 bits

// Process-wide: a mode set through zrcStandInSetFailure holds for every context until it is set
// again.
std::atomic<int> FailureMode{ZRC_STANDIN_NONE};
std::atomic<int> LiveContexts{0};
// Raised by emit and lowered by DXMCleanupVarnexHw, so it counts the output blocks not yet
// released.
std::atomic<int> LiveOutputs{0};
// Guards LastOptions and HaveLastOptions together, so that no reader sees a half-copied structure.
std::mutex LastOptionsLock;
VarnexCompileOptions LastOptions;
bool HaveLastOptions = false;

// What the library keeps behind VarnexHwOutput::LibraryMemory: one block
// holding this header, the constant records and the hardware code.
struct OutputBlock {
  // Set by emit and zeroed on release; cleanup and the binary writer ignore a block that does not
  // carry it.
  uint32_t Magic;
  uint32_t CodeSize;
  // Kept in the block because cleanup does not use its context argument, and emit passes null for
  // it.
  VarnexFreeFn Free;
  // Points into this same block, as Records does, so neither may be freed on its own.
  uint8_t *Code;
  VarnexConstantRecord *Records;
  uint32_t RecordCount;
  uint32_t Reserved;
  VarnexConstantBufferLayout Layout;
};

void *allocate(const VarnexContext &Ctx, size_t Size) {
  // The callback takes a 32-bit size; a larger one would be cut down and yield a block that is too
  // small.
  if (Size > UINT32_MAX)
    return nullptr;
  void *P = Ctx.Alloc ? Ctx.Alloc(nullptr, static_cast<uint32_t>(Size))
                      : calloc(1, Size);
  // A callback need not return zeroed memory, but emit counts on null pointers and zero counts in
  // the layout.
  if (P)
    memset(P, 0, Size);
  return P;
}

void release(VarnexFreeFn Free, void *P) {
  if (Free)
    Free(nullptr, P);
  else
    free(P);
}

// One line through the print callback; the caller adds the line feed.
void report(const VarnexContext &Ctx, const char *Fmt, ...) {
  if (!Ctx.Print)
    return;
  // Longer messages are cut at 511 characters; vsnprintf still terminates them.
  char Buffer[512];
  va_list Args;
  va_start(Args, Fmt);
  vsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
  va_end(Args);
  // The finished text is passed as an argument to %s, so a percent sign in it is not taken for a
  // format again.
  Ctx.Print(Ctx.UserData, "zrc: %s", Buffer);
}

// What checkRecord found out about one input record. Inst points into the caller's list, which
// must stay unchanged until serialise has read it.
struct Record {
  const VarnexInputInst *Inst;
  const VarnexInputInstDesc *Desc;
  bool HasDest;
  bool HasDest2;
  // The number of leading sources that are not empty; once checkRecord passes, it equals the
  // descriptor's count and no source lies beyond it.
  uint32_t Sources;
};

// One component of a constant bank, numbered across the registers of the bank. Ordering by bank
// and then component lets collectConstants sort the slots and drop duplicates.
struct Slot {
  uint32_t Bank;
  uint32_t Component;
  bool operator<(const Slot &O) const {
    return Bank != O.Bank ? Bank < O.Bank : Component < O.Component;
  }
  bool operator==(const Slot &O) const {
    return Bank == O.Bank && Component == O.Component;
  }
};

// Holds the state of one compile. Call run once per object: its steps append to Records, Slots and
// Code and raise Functions without clearing them first. The context and the options are held by
// reference and must outlive the object.
class Compiler {
public:
  Compiler(const VarnexContext &Ctx, const VarnexStaticConstants *Statics,
           const VarnexCompileOptions &Options)
      : Ctx(Ctx), Statics(Statics), Options(Options) {}

  uint32_t run(const VarnexInputInst *First, VarnexHwOutput &Output);

private:
  uint32_t checkOptions();
  uint32_t collect(const VarnexInputInst *First);
  uint32_t checkRecord(uint32_t Index, Record &R);
  uint32_t checkStructure();
  uint32_t checkFunction(uint32_t Begin, uint32_t End);
  uint32_t collectConstants();
  void serialise();
  uint32_t emit(VarnexHwOutput &Output);

  const char *name(const Record &R) const { return R.Desc->Name; }

  const VarnexContext &Ctx;
  const VarnexStaticConstants *Statics;
  const VarnexCompileOptions &Options;
  std::vector<Record> Records;
  uint32_t Functions = 0;
  std::vector<Slot> Slots; // in table-index order
  std::vector<uint8_t> Code;
};

// Refuses a count that has no table behind it; a table with a count of 0 passes. This is what lets
// collectConstants follow Ranges without a null test.
uint32_t Compiler::checkOptions() {
  struct Table {
    uint32_t Count;
    const void *Entries;
    const char *What;
  } Tables[] = {
      {Options.IndexableArrayCount, Options.IndexableArrays,
       "indexable arrays"},
      {Options.LocalMemoryCount, Options.LocalMemory, "local-memory entries"},
      {Options.SamplerCount, Options.SamplerParameters, "sampler parameters"},
      {Options.ImageCount, Options.ImageParameters, "image parameters"},
  };
  for (const Table &T : Tables)
    if (T.Count && !T.Entries) {
      report(Ctx, "options list %u %s but no table", T.Count, T.What);
      return ZRC_RESULT_INVALID_ARGUMENT;
    }
  for (uint32_t B = 0; B < VX_REGISTER_RANGE_BUFFERS; ++B)
    if (Options.RegisterRanges[B].Count && !Options.RegisterRanges[B].Ranges) {
      report(Ctx, "options list %u register ranges of buffer %u but no pairs",
             Options.RegisterRanges[B].Count, B);
      return ZRC_RESULT_INVALID_ARGUMENT;
    }
  return ZRC_RESULT_OK;
}

// Walks the list; the back links prove that it ends and has no cycle: the
// first record revisited would have to point back to two predecessors.
uint32_t Compiler::collect(const VarnexInputInst *First) {
  const VarnexInputInst *Prev = nullptr;
  for (const VarnexInputInst *I = First; I; Prev = I, I = I->Next) {
    uint32_t Index = static_cast<uint32_t>(Records.size());
    // Prev is null for the first record, so a list entered in the middle is refused too, with a
    // message that names record -1.
    if (I->Prev != Prev) {
      report(Ctx,
             "record %u: its previous link does not point back to record %d "
             "(list not terminated)",
             Index, static_cast<int>(Index) - 1);
      return ZRC_RESULT_BROKEN_LIST;
    }
    // Index is the number of records already stored, so 4194304 records are accepted and the next
    // one is refused.
    if (Index == MaxRecords) {
      report(Ctx, "program has more than %u records", MaxRecords);
      return ZRC_RESULT_OUT_OF_RESOURCES;
    }
    Record R = {I, nullptr, false, false, 0};
    // A record is stored only after it has passed, so the later steps can use Desc without a null
    // test.
    if (uint32_t Result = checkRecord(Index, R))
      return Result;
    Records.push_back(R);
  }
  return ZRC_RESULT_OK;
}

// Fills R from the raw record and holds it against the descriptor. The opcode lookup comes first,
// as the later tests and the name in their messages need Desc.
uint32_t Compiler::checkRecord(uint32_t Index, Record &R) {
  const VarnexInputInst &I = *R.Inst;
  R.Desc = DXMVarnexGetInputInstDesc(I.Opcode);
  if (!R.Desc) {
    report(Ctx, "record %u: unknown opcode %u", Index, I.Opcode);
    return ZRC_RESULT_UNKNOWN_OPCODE;
  }
  R.HasDest = vxzrc::hasOperand(I.Dest, true);
  R.HasDest2 = vxzrc::hasOperand(I.Dest2, false);
  while (R.Sources < VX_INPUT_MAX_SOURCES &&
         vxzrc::hasOperand(I.Src[R.Sources], false))
    ++R.Sources;
  // Counting stopped at the first empty slot, and a source behind it would be lost without notice.
  // With sources 0 and 2 set, Sources is 1 and source 2 is reported.
  for (uint32_t S = R.Sources; S < VX_INPUT_MAX_SOURCES; ++S)
    if (vxzrc::hasOperand(I.Src[S], false)) {
      report(Ctx, "record %u (%s): source %u follows an empty source", Index,
             name(R), S);
      return ZRC_RESULT_BAD_SOURCES;
    }

  uint32_t Flags = R.Desc->Flags;
  // An optional destination may be absent, but an opcode that writes none may not have one, and a
  // second needs both the first and its own flag.
  if (R.Desc->HasDest && !R.HasDest && !(Flags & ZRC_DESC_DEST_OPTIONAL)) {
    report(Ctx, "record %u (%s, opcode %u): destination missing", Index,
           name(R), I.Opcode);
    return ZRC_RESULT_BAD_DESTINATION;
  }
  if (!R.Desc->HasDest && R.HasDest) {
    report(Ctx, "record %u (%s, opcode %u): has a destination it cannot write",
           Index, name(R), I.Opcode);
    return ZRC_RESULT_BAD_DESTINATION;
  }
  if (R.HasDest2 && (!R.HasDest || !(Flags & ZRC_DESC_SECOND_DEST))) {
    report(Ctx, "record %u (%s, opcode %u): unexpected second destination",
           Index, name(R), I.Opcode);
    return ZRC_RESULT_BAD_DESTINATION;
  }
  if (R.Sources != R.Desc->SourceCount) {
    report(Ctx, "record %u (%s, opcode %u): %u sources, expected %u", Index,
           name(R), I.Opcode, R.Sources, R.Desc->SourceCount);
    return ZRC_RESULT_BAD_SOURCES;
  }
  if (!(Flags & ZRC_DESC_TYPED)) {
    // Only operands that exist are looked at. Format 0 passes, since it cannot be told from a
    // field that was never set.
    bool Formatted =
        (R.HasDest && I.Dest.Format) || (R.HasDest2 && I.Dest2.Format);
    for (uint32_t S = 0; S < R.Sources; ++S)
      Formatted |= I.Src[S].Format != 0;
    if (Formatted) {
      report(Ctx, "record %u (%s, opcode %u): data format on an untyped opcode",
             Index, name(R), I.Opcode);
      return ZRC_RESULT_BAD_FORMAT;
    }
  }
  // A load's start is a signed element count: an unsigned format would say
  // that 0xFFFFFFFF steps forward, not back one element.
  if (I.Opcode == VXOP_LOAD && I.Src[2].Format != VXFMT_S32) {
    report(Ctx,
           "record %u (%s, opcode %u): the start offset (source 2) has format "
           "%u, not the signed 32-bit %u",
           Index, name(R), I.Opcode, I.Src[2].Format, VXFMT_S32);
    return ZRC_RESULT_BAD_FORMAT;
  }
  return ZRC_RESULT_OK;
}

uint32_t Compiler::checkStructure() {
  // Needs at least one record; run sees to that by refusing a null list before collect.
  if (Records.front().Inst->Opcode != VXOP_FUNC) {
    report(Ctx, "record 0 (%s): the program does not open a function (%u)",
           name(Records.front()), VXOP_FUNC);
    return ZRC_RESULT_BAD_STRUCTURE;
  }
  uint32_t Begin = 0;
  for (uint32_t I = 1, E = static_cast<uint32_t>(Records.size()); I <= E; ++I) {
    if (I < E && Records[I].Inst->Opcode != VXOP_FUNC)
      continue;
    if (Records[I - 1].Inst->Opcode != VXOP_RET) {
      report(Ctx,
             "record %u (%s): function opened at record %u is not closed "
             "by a return (%u)",
             I - 1, name(Records[I - 1]), Begin, VXOP_RET);
      return ZRC_RESULT_BAD_STRUCTURE;
    }
    if (uint32_t Result = checkFunction(Begin, I))
      return Result;
    ++Functions;
    Begin = I;
  }

  // Calls name a function of this program by its function operand.
  std::vector<std::pair<uint32_t, uint32_t>> Callees;
  for (const Record &R : Records)
    if (R.Inst->Opcode == VXOP_FUNC)
      Callees.emplace_back(R.Inst->Src[0].RegisterType,
                           R.Inst->Src[0].Register);
  // Sorted for the binary search below. The calls are checked only after every function has been
  // gathered, so a call may name one that is defined later.
  std::sort(Callees.begin(), Callees.end());
  for (uint32_t I = 0; I < Records.size(); ++I) {
    const VarnexInputInst &Inst = *Records[I].Inst;
    if (Inst.Opcode != VXOP_CALL)
      continue;
    // Register type and number are compared as a pair, so equal numbers of different types do not
    // match.
    if (!std::binary_search(
            Callees.begin(), Callees.end(),
            std::make_pair(Inst.Src[0].RegisterType, Inst.Src[0].Register))) {
      report(Ctx,
             "record %u (call): no function has operand %u of register "
             "type %u",
             I, Inst.Src[0].Register, Inst.Src[0].RegisterType);
      return ZRC_RESULT_UNDEFINED_TARGET;
    }
  }
  return ZRC_RESULT_OK;
}

// Conditional and switch blocks nest inside one function, and branches stay
// inside the function that defines their label.
uint32_t Compiler::checkFunction(uint32_t Begin, uint32_t End) {
  // IfElse marks a conditional whose else has been seen; a second else then finds no If on top and
  // is refused.
  enum Kind { If, IfElse, Switch };
  std::vector<Kind> Open;
  std::vector<std::pair<uint32_t, uint32_t>> Labels;
  for (uint32_t I = Begin; I < End; ++I) {
    const VarnexInputInst &Inst = *Records[I].Inst;
    bool Ok = true;
    switch (Inst.Opcode) {
    case VXOP_IF:
    case VXOP_IF_PRED:
      Open.push_back(If);
      break;
    case VXOP_ELSE:
      Ok = !Open.empty() && Open.back() == If;
      if (Ok)
        Open.back() = IfElse;
      break;
    case VXOP_ENDIF:
      // A conditional may close with or without an else, so only Switch is ruled out.
      Ok = !Open.empty() && Open.back() != Switch;
      if (Ok)
        Open.pop_back();
      break;
    case VXOP_SWITCH:
      Open.push_back(Switch);
      break;
    case VXOP_CASE:
    case VXOP_DEFAULT:
    case VXOP_BREAK:
      // The innermost open block has to be the switch itself; an if opened inside it must be
      // closed first.
      Ok = !Open.empty() && Open.back() == Switch;
      break;
    case VXOP_ENDSWITCH:
      Ok = !Open.empty() && Open.back() == Switch;
      if (Ok)
        Open.pop_back();
      break;
    case VXOP_LABEL:
      // Gathered in this pass and looked up in the next, so a branch may go forward as well as
      // back.
      Labels.emplace_back(Inst.Src[0].RegisterType, Inst.Src[0].Register);
      break;
    default:
      break;
    }
    if (!Ok) {
      report(Ctx, "record %u (%s): no matching open block", I,
             name(Records[I]));
      return ZRC_RESULT_BAD_STRUCTURE;
    }
  }
  // Open is local to this call, so a block cannot be opened in one function and closed in the
  // next.
  if (!Open.empty()) {
    report(Ctx, "function opened at record %u leaves %u blocks open", Begin,
           static_cast<uint32_t>(Open.size()));
    return ZRC_RESULT_BAD_STRUCTURE;
  }
  std::sort(Labels.begin(), Labels.end());
  for (uint32_t I = Begin; I < End; ++I) {
    const VarnexInputInst &Inst = *Records[I].Inst;
    if (Inst.Opcode != VXOP_BR)
      continue;
    if (!std::binary_search(
            Labels.begin(), Labels.end(),
            std::make_pair(Inst.Src[0].RegisterType, Inst.Src[0].Register))) {
      report(Ctx,
             "record %u (br): label %u is not in the function opened at "
             "record %u",
             I, Inst.Src[0].Register, Begin);
      return ZRC_RESULT_UNDEFINED_TARGET;
    }
  }
  return ZRC_RESULT_OK;
}

// The bitmap holds 32 components a word: component 37 is bit 5 of word 1. A component at or past
// Count is turned down before the bitmap is read, and a null S supplies no constants at all.
bool isStaticConstant(const VarnexStaticConstants *S, uint32_t Component) {
  return S && Component < S->Count && S->UsedComponents &&
         (S->UsedComponents[Component / 32] >> (Component % 32)) & 1;
}

// The constants the code reads: every component of a banked register that a
// source selects in a lane the record writes, every component of a bank
// that is read through an index register (as the register ranges of the
// options give it), and the state words of each image and sampler.
uint32_t Compiler::collectConstants() {
  std::vector<Slot> Found;
  std::vector<bool> Indexed(VX_CONSTANT_LAYOUT_BUFFERS, false);
  for (uint32_t I = 0; I < Records.size(); ++I) {
    const Record &R = Records[I];
    // Without a first destination, or with an empty write mask, all four lanes count as read, so
    // that no constant is missing from the map.
    uint32_t Lanes = R.HasDest ? (R.Inst->Dest.WriteMask & 0xF) : 0xF;
    if (!Lanes)
      Lanes = 0xF;
    for (uint32_t S = 0; S < R.Sources; ++S) {
      const VarnexInputOperand &E = R.Inst->Src[S];
      if (E.RegisterType == VRT_Image) {
        // An image brings in its whole state, whatever the swizzle. The numbering is the one that
        // unpackState divides back into slot and word.
        for (uint32_t W = 0; W < ZRC_IMAGE_STATE_WORDS; ++W)
          Found.push_back({VX_CONSTBUFFERID_IMG_STATE,
                           E.Register * ZRC_IMAGE_STATE_WORDS + W});
        continue;
      }
      if (E.RegisterType == VRT_Sampler) {
        for (uint32_t W = 0; W < ZRC_SAMPLER_STATE_WORDS; ++W)
          Found.push_back({VX_CONSTBUFFERID_TEX_STATE,
                           E.Register * ZRC_SAMPLER_STATE_WORDS + W});
        continue;
      }
      // The qualifier is the bank here. It indexes Indexed below and the layout's Buffers in emit,
      // so a larger value must not get past this test.
      if (E.RegisterType != VRT_Banked ||
          E.Qualifier >= VX_CONSTANT_LAYOUT_BUFFERS)
        continue;
      if (E.IndexRegisterType == VX_INPUT_INDEX_REGISTER_TYPE) {
        // The register is not known until the program runs, so the whole bank is expanded from its
        // ranges after this loop.
        Indexed[E.Qualifier] = true;
        continue;
      }
      for (uint32_t Lane = 0; Lane < 4; ++Lane) {
        uint32_t Select = (E.Swizzle >> (3 * Lane)) & 7;
        // What a source selects in a lane that is not written is never used, and selectors 4 to 7
        // name no component.
        if (!(Lanes & (1u << Lane)) || Select > 3)
          continue;
        // With register 5, swizzle 0x688 and write mask 0x3, lanes 0 and 1 give components 20 and
        // 21.
        uint32_t Component = E.Register * 4 + Select;
        // Only a warning: the slot is recorded all the same and the compile goes on.
        if (E.Qualifier == VX_CONSTBUFFERID_STATIC_CONSTS &&
            !isStaticConstant(Statics, Component))
          report(Ctx,
                 "warning: record %u (%s) reads static constant %u that "
                 "the kernel does not supply",
                 I, name(R), Component);
        Found.push_back({E.Qualifier, Component});
      }
    }
  }
  // A bank read through an index may be read anywhere in its ranges; the
  // count is bounded before anything is expanded.
  uint64_t RangeComponents = 0;
  for (uint32_t B = 0; B < VX_REGISTER_RANGE_BUFFERS; ++B) {
    const VarnexRegisterRangeRecord &Ranges = Options.RegisterRanges[B];
    // The pairs are half open: First 2 and End 5 add 4 * 3 = 12 components. A pair whose End is
    // not above First is skipped, because the unsigned subtraction would wrap.
    for (uint32_t K = 0; Indexed[B] && K < Ranges.Count; ++K)
      if (Ranges.Ranges[K].End > Ranges.Ranges[K].First)
        RangeComponents +=
            4ull * (Ranges.Ranges[K].End - Ranges.Ranges[K].First);
  }
  // Over the limit nothing is expanded; the test after the sort then reports the failure.
  if (RangeComponents <= MaxConstantSlots)
    for (uint32_t B = 0; B < VX_REGISTER_RANGE_BUFFERS; ++B) {
      const VarnexRegisterRangeRecord &Ranges = Options.RegisterRanges[B];
      for (uint32_t K = 0; Indexed[B] && K < Ranges.Count; ++K)
        for (uint32_t Reg = Ranges.Ranges[K].First; Reg < Ranges.Ranges[K].End;
             ++Reg)
          for (uint32_t C = 0; C < 4; ++C)
            Found.push_back({B, Reg * 4 + C});
    }
  std::sort(Found.begin(), Found.end());
  // unique drops equal neighbours only, so it depends on the sort just before.
  Found.erase(std::unique(Found.begin(), Found.end()), Found.end());
  // Found is measured without duplicates, but RangeComponents is a plain sum, so registers in
  // overlapping ranges count more than once towards the limit.
  if (Found.size() > MaxConstantSlots || RangeComponents > MaxConstantSlots) {
    report(Ctx, "program reads more than %u constant components",
           MaxConstantSlots);
    return ZRC_RESULT_OUT_OF_RESOURCES;
  }

  // Table order: the buffers in the order the driver's table builder walks
  // them, then the rest by id.
  static const uint32_t Order[] = {18, 0, 1, 2, 17, 16, 3, 32, 31};
  std::vector<uint32_t> Banks(std::begin(Order), std::end(Order));
  for (uint32_t B = 0; B < VX_CONSTANT_LAYOUT_BUFFERS; ++B)
    if (std::find(std::begin(Order), std::end(Order), B) == std::end(Order))
      Banks.push_back(B);
  // Each pass picks one bank out of Found, which is ascending, so the slots of a bank end up side
  // by side. emit needs this, as it describes a bank by its first record and a count.
  for (uint32_t B : Banks)
    for (const Slot &S : Found)
      if (S.Bank == B)
        Slots.push_back(S);
  return ZRC_RESULT_OK;
}

// Appends values low byte first whatever the byte order of the host: 0x12345678 is stored as 78 56
// 34 12.
class Writer {
public:
  explicit Writer(std::vector<uint8_t> &Out) : Out(Out) {}
  void u8(uint8_t V) { Out.push_back(V); }
  void u16(uint16_t V) {
    u8(V & 0xFF);
    u8(V >> 8);
  }
  void u32(uint32_t V) {
    u16(V & 0xFFFF);
    u16(V >> 16);
  }
  // Overwrites four bytes that were already written; At + 4 must not lie beyond the end of the
  // buffer.
  void put32(size_t At, uint32_t V) {
    for (int I = 0; I < 4; ++I)
      Out[At + I] = (V >> (8 * I)) & 0xFF;
  }

private:
  std::vector<uint8_t> &Out;
};

// The 32-bit FNV-1a hash: each byte is xored in before the multiplication, which is meant to wrap
// modulo 2^32.
uint32_t fnv1a(const uint8_t *P, size_t Size) {
  uint32_t H = 2166136261u;
  for (size_t I = 0; I < Size; ++I)
    H = (H ^ P[I]) * 16777619u;
  return H;
}

// Writes 28 bytes for every operand: six words, the 16-bit swizzle and two single bytes. Fields
// that an operand does not use are written too, which keeps the size fixed.
void writeOperand(Writer &W, const VarnexInputOperand &E) {
  W.u32(E.Register);
  W.u32(E.RegisterType);
  W.u32(E.Format);
  W.u16(E.Swizzle);
  W.u8(E.Modifiers);
  W.u8(E.IndexRegisterType == VX_INPUT_INDEX_REGISTER_TYPE ? 1 : 0);
  W.u32(E.IndexRegister);
  W.u32(E.Qualifier);
  W.u32(E.ElementWidth);
}

// Writes a 32-byte header, the records, the constant map and a checksum. A record takes 16 bytes
// and 28 more for each operand present, so one with a destination and two sources takes 100.
void Compiler::serialise() {
  Writer W(Code);
  W.u32(ZRC_HW_MAGIC);
  W.u16(ZRC_HW_VERSION);
  W.u16(32); // header size
  W.u32(0);  // total size, patched below
  W.u32(static_cast<uint32_t>(Records.size()));
  W.u32(Functions);
  W.u32(static_cast<uint32_t>(Slots.size()));
  W.u32(Options.CompileFlags);
  W.u32(Options.CompileFlags2);
  for (const Record &R : Records) {
    const VarnexInputInst &I = *R.Inst;
    W.u32(I.Opcode);
    // Bit 0 stands for the first destination and bit 1 for the second; together with the source
    // count they tell a reader how many operands follow.
    W.u8((R.HasDest ? 1 : 0) | (R.HasDest2 ? 2 : 0));
    W.u8(static_cast<uint8_t>(R.Sources));
    W.u8(static_cast<uint8_t>(I.Dest.ExtraFlag));
    W.u8(0);
    W.u32(I.TypeBits);
    W.u32(I.Line);
    if (R.HasDest)
      writeOperand(W, I.Dest);
    if (R.HasDest2)
      writeOperand(W, I.Dest2);
    for (uint32_t S = 0; S < R.Sources; ++S)
      writeOperand(W, I.Src[S]);
  }
  for (uint32_t K = 0; K < Slots.size(); ++K) {
    W.u32(Slots[K].Bank);
    W.u32(Slots[K].Component);
    W.u32(0); // in registers
    // The slot's place in Slots, the same number that emit stores as the record's Index.
    W.u32(K);
  }
  // The size sits at offset 8, behind the magic, version and header size, and includes the four
  // checksum bytes still to come. It has to be patched first because the checksum covers it.
  W.put32(8, static_cast<uint32_t>(Code.size() + 4));
  W.u32(fnv1a(Code.data(), Code.size()));
}

uint32_t Compiler::emit(VarnexHwOutput &Output) {
  // One allocation holds the header, the constant records and the code, so a single release frees
  // them all. The code comes last because plain bytes need no alignment.
  size_t RecordsAt = sizeof(OutputBlock);
  size_t CodeAt = RecordsAt + Slots.size() * sizeof(VarnexConstantRecord);
  auto *Block = static_cast<OutputBlock *>(allocate(Ctx, CodeAt + Code.size()));
  if (!Block) {
    report(Ctx, "out of memory for %zu bytes of output", CodeAt + Code.size());
    return ZRC_RESULT_OUT_OF_MEMORY;
  }
  auto *Base = reinterpret_cast<uint8_t *>(Block);
  Block->Magic = OutputBlockMagic;
  Block->CodeSize = static_cast<uint32_t>(Code.size());
  Block->Free = Ctx.Free;
  Block->Code = Base + CodeAt;
  Block->Records = reinterpret_cast<VarnexConstantRecord *>(Base + RecordsAt);
  Block->RecordCount = static_cast<uint32_t>(Slots.size());
  memcpy(Block->Code, Code.data(), Code.size());

  for (uint32_t K = 0; K < Slots.size(); ++K) {
    VarnexConstantRecord &C = Block->Records[K];
    C.Type = 0;
    C.Value = Slots[K].Component & 0xFFFF;
    C.Flag = 0;
    // Fits in 16 bits because collectConstants lets at most 0x10000 slots through, which makes
    // 0xFFFF the highest index.
    C.Index = static_cast<uint16_t>(K);
    VarnexConstantBufferDesc &D = Block->Layout.Buffers[Slots[K].Bank];
    // The first slot of a bank fixes where its records start; later ones only raise the count.
    if (!D.RegisterRecords)
      D.RegisterRecords = &C;
    ++D.RegisterCount;
  }

  // Releases the block of an earlier compile when an output is used again, and only once the new
  // block is ready. It reads LibraryMemory, so the caller must pass an output that is zeroed or
  // was filled here.
  DXMCleanupVarnexHw(nullptr, &Output);
  memset(&Output, 0, sizeof(Output));
  Output.Library000[0] = Block->CodeSize;
  Output.Library000[1] = static_cast<uint32_t>(Records.size());
  Output.ConstantRegisterCount = Block->RecordCount;
  // The low byte holds the words per slot and the next byte the state type, as unpackState
  // expects.
  Output.SamplerStateWord =
      ZRC_SAMPLER_STATE_WORDS | (ZRC_STATE_TYPE_SAMPLER << 8);
  Output.ImageStateWord = ZRC_IMAGE_STATE_WORDS | (ZRC_STATE_TYPE_IMAGE << 8);
  Output.LibraryMemory = Block;
  Output.ConstantLayout = &Block->Layout;
  ++LiveOutputs;
  return ZRC_RESULT_OK;
}

// The order matters: checkStructure and collectConstants read the records that collect stored,
// serialise writes the finished Slots, and emit sizes the block from Slots and Code.
uint32_t Compiler::run(const VarnexInputInst *First, VarnexHwOutput &Output) {
  if (uint32_t Result = checkOptions())
    return Result;
  if (!First) {
    report(Ctx, "the kernel has no instructions");
    return ZRC_RESULT_EMPTY_PROGRAM;
  }
  if (uint32_t Result = collect(First))
    return Result;
  if (uint32_t Result = checkStructure())
    return Result;
  if (uint32_t Result = collectConstants())
    return Result;
  serialise();
  if (uint32_t Result = emit(Output))
    return Result;
  report(Ctx, "%u records, %u functions, %u constant slots, %u bytes of code",
         static_cast<uint32_t>(Records.size()), Functions,
         static_cast<uint32_t>(Slots.size()),
         static_cast<uint32_t>(Code.size()));
  return ZRC_RESULT_OK;
}

// The low byte of StateWord is the number of words per slot: with 8 words, offset 26 is word 2 of
// slot 3. When it is 0 there is nothing to divide by, so the offset itself becomes the slot and
// the word is 0. Null result pointers are skipped.
void unpackState(uint32_t StateWord, uint16_t Offset, uint32_t *Type,
                 uint32_t *Slot, uint32_t *WordIndex) {
  uint32_t Words = StateWord & 0xFF;
  if (Type)
    *Type = (StateWord >> 8) & 0xFF;
  if (Slot)
    *Slot = Words ? Offset / Words : Offset;
  if (WordIndex)
    *WordIndex = Words ? Offset % Words : 0;
}

} // namespace

extern "C" {

VarnexContext *DXMVarnexCreateContext(void *, VarnexAllocFn Alloc,
                                      VarnexFreeFn Free, void *UserData,
                                      VarnexPrintFn Print, void *, void *,
                                      void *, void *, void *) {
  if (FailureMode == ZRC_STANDIN_NO_CONTEXT)
    return nullptr;
  // A temporary context carries the callbacks, so that the lasting one can come from the caller's
  // own allocator.
  VarnexContext Proto = {Alloc, Free, UserData, Print};
  auto *Ctx = static_cast<VarnexContext *>(allocate(Proto, sizeof(Proto)));
  if (!Ctx)
    return nullptr;
  *Ctx = Proto;
  ++LiveContexts;
  return Ctx;
}

void DXMVarnexDestroyContext(VarnexContext *Context) {
  if (!Context)
    return;
  --LiveContexts;
  // Free is read from the context before the memory holding it goes away. Outputs are not touched;
  // each block keeps its own Free and can be cleaned up later.
  release(Context->Free, Context);
}

namespace {
// A chain the library can read: identifiers ascending and unique (which also
// ends the list), known value kinds, strings present, and every reference
// naming 0 or a record of the chain. A parent may lie outside the chain.
bool checkDebugChain(const VarnexContext &Ctx, const VARNEX_DIE *First) {
  std::vector<uint32_t> Ids;
  for (const VARNEX_DIE *R = First; R; R = R->Next) {
    // An identifier of 0 is refused because a reference of 0 is accepted below without a lookup.
    if (!R->Id || (!Ids.empty() && R->Id <= Ids.back())) {
      report(Ctx, "debug record %u follows %u: identifiers must ascend", R->Id,
             Ids.empty() ? 0 : Ids.back());
      return false;
    }
    Ids.push_back(R->Id);
    for (const VARNEX_DIE_ATTRIBUTE *A = R->Attributes; A; A = A->Next) {
      // Kinds are compared by number, so VX_DIE_REGISTER_AND_MEMORY has to remain the highest one.
      if (A->ValueKind > VX_DIE_REGISTER_AND_MEMORY) {
        report(Ctx, "debug record %u: attribute 0x%x of unknown kind %u", R->Id,
               A->Code, A->ValueKind);
        return false;
      }
      if (A->ValueKind == VX_DIE_STRING && !A->Value.String) {
        report(Ctx, "debug record %u: attribute 0x%x has no text", R->Id,
               A->Code);
        return false;
      }
    }
  }
  // A second pass, since a reference may point forward. Ids is already ascending, so the binary
  // search needs no sort.
  for (const VARNEX_DIE *R = First; R; R = R->Next)
    for (const VARNEX_DIE_ATTRIBUTE *A = R->Attributes; A; A = A->Next)
      if (A->ValueKind == VX_DIE_REFERENCE && A->Value.Reference &&
          !std::binary_search(Ids.begin(), Ids.end(), A->Value.Reference)) {
        report(Ctx, "debug record %u: attribute 0x%x names no record %u", R->Id,
               A->Code, A->Value.Reference);
        return false;
      }
  return true;
}
} // namespace

uint32_t DXMVarnexCompileToHw(VarnexContext *Context,
                              const VarnexInputInst *First,
                              const VarnexStaticConstants *StaticConstants,
                              const VarnexCompileOptions *Options,
                              VarnexHwOutput *Output) {
  if (!Context)
    return ZRC_RESULT_INVALID_ARGUMENT;
  if (!Options || !Output) {
    report(*Context, "compile called without %s",
           Options ? "an output" : "options");
    return ZRC_RESULT_INVALID_ARGUMENT;
  }
  {
    // The lock covers only this copy, not the compile, so threads do not wait for each other's
    // compiles.
    std::lock_guard<std::mutex> Guard(LastOptionsLock);
    // Stored ahead of the forced failures and the checks, so the options of a refused compile can
    // be read back too. The copy is shallow: its pointers still refer to the caller's tables.
    LastOptions = *Options;
    HaveLastOptions = true;
  }
  switch (FailureMode.load()) {
  case ZRC_STANDIN_FAIL_RESOURCES:
    report(*Context, "forced failure: out of hardware resources");
    return ZRC_RESULT_OUT_OF_RESOURCES;
  case ZRC_STANDIN_FAIL_OTHER:
    report(*Context, "forced failure");
    return ZRC_RESULT_FORCED_FAILURE;
  default:
    break;
  }
  if (Options->DebugInfo && !checkDebugChain(*Context, *Options->DebugInfo))
    return ZRC_RESULT_BAD_DEBUG_INFO;
  return Compiler(*Context, StaticConstants, *Options).run(First, *Output);
}

// A second call on the same output does nothing, because LibraryMemory is null by then.
void DXMCleanupVarnexHw(VarnexContext *, VarnexHwOutput *Output) {
  if (!Output || !Output->LibraryMemory)
    return;
  auto *Block = static_cast<OutputBlock *>(Output->LibraryMemory);
  Output->LibraryMemory = nullptr;
  Output->ConstantLayout = nullptr;
  Output->ConstantRegisterCount = 0;
  if (Block->Magic != OutputBlockMagic)
    return; // not ours: leave it alone rather than free a stranger
  Block->Magic = 0;
  --LiveOutputs;
  release(Block->Free, Block);
}

// A null Buffer asks for the size alone; otherwise Buffer must have room for that many bytes. A
// return of 0 means that there is no output to write.
uint32_t DXMVarnexWriteHWBinary(void *Buffer, const VarnexHwOutput *Output) {
  if (!Output || !Output->LibraryMemory)
    return 0;
  const auto *Block = static_cast<const OutputBlock *>(Output->LibraryMemory);
  if (Block->Magic != OutputBlockMagic)
    return 0;
  if (Buffer)
    memcpy(Buffer, Block->Code, Block->CodeSize);
  return Block->CodeSize;
}

void DXMVarnexUnpackImageStateConstantOffset(uint32_t StateWord,
                                             uint16_t Offset, uint32_t *Type,
                                             uint32_t *Slot,
                                             uint32_t *WordIndex) {
  unpackState(StateWord, Offset, Type, Slot, WordIndex);
}

void DXMVarnexUnpackSampleStateConstantOffset(uint32_t StateWord,
                                              uint16_t Offset, uint32_t *Type,
                                              uint32_t *Slot,
                                              uint32_t *WordIndex) {
  unpackState(StateWord, Offset, Type, Slot, WordIndex);
}

void DXMVarnexInitImageParameters(VarnexImageParameters *Params) {
  if (!Params)
    return;
  // Has to come before the assignments, which replace three of the zeros with 1.
  memset(Params, 0, sizeof(*Params));
  Params->Dimensionality = 1;
  Params->SampleCount = 1;
  Params->LevelCount = 1;
}

void DXMVarnexInitSamplerParameters(VarnexSamplerParameters *Params) {
  if (!Params)
    return;
  memset(Params, 0, sizeof(*Params));
  Params->MaxAnisotropy = 1;
}

void zrcStandInSetFailure(int Mode) { FailureMode = Mode; }

int zrcStandInLiveContexts(void) { return LiveContexts; }

int zrcStandInLiveOutputs(void) { return LiveOutputs; }

// Returns 0 until a compile has got past its argument checks. Out may be null to ask only whether
// there are options to read.
int zrcStandInLastOptions(VarnexCompileOptions *Out) {
  std::lock_guard<std::mutex> Guard(LastOptionsLock);
  if (!HaveLastOptions)
    return 0;
  if (Out)
    *Out = LastOptions;
  return 1;
}

} // extern "C"
