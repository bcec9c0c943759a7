//===- KernelConstantTable.cpp - What the driver loads before a launch ----===//
//
// Translates the constant layout that the shader compiler library reports
// for a compiled kernel into the kernel's constant table: one entry per
// constant the hardware code expects, saying where the value comes from
// (an argument component, a static constant, a work-group constant, image
// or sampler state, a value of another kernel) rather than the value.
//
//===----------------------------------------------------------------------===//

#include "CodeGenKernel.h"
#include "LogMessage.h"

#include "platform/zrc/zrc.h"

#include "llvm/Support/ErrorHandling.h"

#include <cstdlib>
#include <iterator>

using namespace llvm;

namespace {

constexpr uint32_t NotFound = 0xFFFFFFFFu;
constexpr uint32_t ArgKindSampler = VX_ARG_SAMPLER;
constexpr uint32_t WorkGroupConstantsPerKernel = 18;
constexpr uint32_t ChildWorkGroupConstantRange = 7;
constexpr uint32_t ChildArgumentRange = 8;

// Library record types.
// Entry kinds.
const uint32_t RegisterOrder[] = {
    VX_CONSTBUFFERID_STATIC_CONSTS,    VX_CONSTBUFFERID_DYNAMIC_CONSTS_0,
    VX_CONSTBUFFERID_DYNAMIC_CONSTS_1, VX_CONSTBUFFERID_DYNAMIC_CONSTS_2,
    VX_CONSTBUFFERID_IMG_STATE,        VX_CONSTBUFFERID_TEX_STATE,
    VX_CONSTBUFFERID_DYNAMIC_CONSTS_3, VX_CONSTBUFFERID_COUNT,
    VX_CONSTBUFFERID_ZRC_CONSTS};
const uint32_t MemoryOrder[] = {VX_CONSTBUFFERID_STATIC_CONSTS,
                                VX_CONSTBUFFERID_DYNAMIC_CONSTS_0,
                                VX_CONSTBUFFERID_DYNAMIC_CONSTS_1,
                                VX_CONSTBUFFERID_DYNAMIC_CONSTS_2,
                                VX_CONSTBUFFERID_COUNT,
                                VX_CONSTBUFFERID_ZRC_CONSTS};
const uint32_t PresetIds[] = {
    CL_WGCONST_ENQUEUED_LSIZE0, CL_WGCONST_ENQUEUED_LSIZE1,
    CL_WGCONST_ENQUEUED_LSIZE2, CL_WGCONST_GOFFSET0,
    CL_WGCONST_GOFFSET1,        CL_WGCONST_GOFFSET2};

class TableBuilder {
public:
  TableBuilder(ComputeProgram &P, VarnexKernelRecord &K,
               const VarnexConstantBufferLayout &Layout)
      : P(P), K(K), Layout(Layout) {}

  void build();

private:
  void fill(uint32_t Buffer, const VarnexConstantRecord &R,
            KernelConstantEntry &E);
  void fillStatic(const VarnexConstantRecord &R, KernelConstantEntry &E);
  void fillArgument(uint32_t Offset, bool Images, KernelConstantEntry &E);
  bool fillGLGlobal(uint32_t Buffer, uint32_t Offset, KernelConstantEntry &E);
  void fillBuffer2(uint32_t Offset, KernelConstantEntry &E);
  void fillChildRange(uint32_t Offset, KernelConstantEntry &E);
  void fillLibrary(const VarnexConstantRecord &R, KernelConstantEntry &E);
  uint32_t imageListPosition(uint32_t Source) const;
  const VarnexKernelRecord &compiledKernel(uint32_t Index);

  ComputeProgram &P;
  VarnexKernelRecord &K;
  const VarnexConstantBufferLayout &Layout;
  const bool Graphics = isGraphicsEntry(K);

  static bool isGraphicsEntry(const VarnexKernelRecord &R) {
    return R.GLInputLayout && R.GLInputLayoutCount &&
           R.GLInputLayout[0].Second == VX_INPUT_LAYOUT_ENTRY;
  }
};

uint32_t offsetOf(const VarnexConstantRecord &R) { return R.Value & 0xFFFF; }

// True when Offset is one of the two words of the address at First.
bool inAddressPair(uint32_t Offset, uint32_t First) {
  return Offset == First || Offset == First + 1;
}

// The first entry of the register section of kernel Other's table with the
// kind and a field asked for.
uint32_t findEntry(const VarnexKernelRecord &Other, uint32_t Kind, uint32_t A) {
  if (!Other.ConstantTable)
    return NotFound;
  for (uint32_t I = 0; I < Other.ConstantRegisterEntries; ++I)
    if (Other.ConstantTable[I].Kind == Kind && Other.ConstantTable[I].A == A)
      return I;
  return NotFound;
}

// Another kernel of the program, compiled first when it is not yet: a
// child chosen at run time may be generated after its parent, and without
// its table the parent would place none of its arguments. Its code exists
// before its table is built, so a cycle of kernels ends.
const VarnexKernelRecord &TableBuilder::compiledKernel(uint32_t Index) {
  VarnexKernelRecord &Other = P.Kernels[Index];
  if (&Other != &K && !Other.HwOutput.LibraryMemory && Other.InputInstructions)
    CodeGenKernel(&P, Index);
  return Other;
}

uint32_t TableBuilder::imageListPosition(uint32_t Source) const {
  for (uint32_t I = 0; K.ImageSources && I < K.ImageCount; ++I)
    if (K.ImageSources[I] == Source)
      return I;
  return NotFound;
}

void TableBuilder::fillStatic(const VarnexConstantRecord &R,
                              KernelConstantEntry &E) {
  E.Kind = VX_CONST_STATIC_OR_OTHER_KERNEL;
  if (R.Type == VX_LAYOUT_LIBRARY_VALUE) {
    E.A = R.Value;
  } else if (R.Type == VX_LAYOUT_LIBRARY_VALUE9) {
    E.Kind = VX_CONST_LIBRARY_VALUE9;
    E.A = R.Value;
  } else {
    uint32_t Offset = offsetOf(R);
    const VarnexStaticConstants &S = K.StaticConstants;
    E.A = S.Values && Offset < S.Count ? S.Values[Offset] : 0;
  }
}

// Arguments of kind 7 and 8 live in buffer 0, images and samplers (kinds 0
// to 6) in buffer 2. An offset in no argument keeps a = 0xFFFFFFFF.
void TableBuilder::fillArgument(uint32_t Offset, bool Images,
                                KernelConstantEntry &E) {
  E.Kind = Images ? VX_CONST_IMAGE_SAMPLER_ARGUMENT : VX_CONST_ARGUMENT;
  E.A = NotFound;
  for (uint32_t I = 0; K.Arguments && I < K.ArgumentCount; ++I) {
    const VarnexKernelArgument &Arg = K.Arguments[I];
    bool KindMatches =
        Images ? Arg.Kind <= ArgKindSampler : Arg.Kind > ArgKindSampler;
    uint32_t First = Arg.FirstRegister * 4;
    if (!Arg.Used || !KindMatches || Offset < First ||
        Offset >= First + Arg.Components)
      continue;
    uint32_t Component = Offset - First;
    // The driver numbers the two words of a pointer the other way round.
    if (Arg.IsPointer && Component < 2)
      Component ^= 1;
    E.A = I;
    if (Images) {
      E.B = imageListPosition(I);
      E.C = Component;
    } else {
      E.B = Component;
    }
    return;
  }
}

// A graphics entry lists module globals where a kernel lists arguments: a
// component of a banked global (a uniform, a buffer's address) is kind 1
// with the global entry's index and the component counted from its start
// component in register order (a pointer's low word first).
bool TableBuilder::fillGLGlobal(uint32_t Buffer, uint32_t Offset,
                                KernelConstantEntry &E) {
  for (uint32_t I = 0; K.GLGlobals && I < K.ArgumentCount; ++I) {
    const VarnexGLGlobalEntry &G = K.GLGlobals[I];
    uint64_t Size =
        uint64_t(G.ArraySize ? G.ArraySize : 1) * G.ComponentsPerElement;
    if (G.RegisterType != VRT_Banked || G.Qualifier != Buffer ||
        Offset < G.StartComponent || Offset >= G.StartComponent + Size)
      continue;
    E.Kind = VX_CONST_ARGUMENT;
    E.A = I;
    E.B = Offset - G.StartComponent;
    return true;
  }
  return false;
}

void TableBuilder::fillBuffer2(uint32_t Offset, KernelConstantEntry &E) {
  // The generator pairs each written image with its write operand.
  if (K.ImageStatePairs)
    for (uint32_t I = 0; I < K.ImageStatePairCount; ++I)
      if (K.ImageStatePairs[I].Offset == Offset) {
        E.Kind = VX_CONST_IMAGE_STATE_PAIR;
        E.A = imageListPosition(K.ImageStatePairs[I].Source);
        E.B = K.ImageStatePairs[I].Source;
        return;
      }
  for (uint32_t I = 0; K.ConstantInitialisers && I < K.ConstantInitialiserCount;
       ++I) {
    uint32_t First = K.ConstantInitialisers[I].AddressComponent;
    if (inAddressPair(Offset, First)) {
      E.Kind = VX_CONST_INITIALISER_ADDRESS;
      E.A = I;
      E.B = Offset == First ? 1 : 0;
      return;
    }
  }
  if (P.GlobalDataSize && inAddressPair(Offset, K.GlobalDataBaseRegister)) {
    E.Kind = VX_CONST_GLOBAL_DATA_ADDRESS;
    E.A = Offset == K.GlobalDataBaseRegister ? 1 : 0;
    return;
  }
  if (P.AgentBufferSize && inAddressPair(Offset, K.AgentBufferBaseRegister)) {
    E.Kind = VX_CONST_AGENT_BUFFER_ADDRESS;
    E.A = Offset == K.AgentBufferBaseRegister ? 0 : 1;
    return;
  }
  fillArgument(Offset, /*Images=*/true, E);
}

void TableBuilder::fillChildRange(uint32_t Offset, KernelConstantEntry &E) {
  E.Kind = VX_CONST_CHILD_RANGE;
  const VarnexRegisterRangeRecord &Ranges =
      K.RegisterRanges[VX_CONSTBUFFERID_DYNAMIC_CONSTS_3];
  for (uint32_t I = 0; Ranges.Ranges && I < Ranges.Count; ++I) {
    uint32_t First = Ranges.Ranges[I].First * 4;
    if (Offset < First || Offset >= Ranges.Ranges[I].End * 4)
      continue;
    uint32_t R = Offset - First;
    E.B = I;
    if (I == ChildWorkGroupConstantRange) {
      E.Kind = VX_CONST_STATIC_OR_OTHER_KERNEL;
      uint32_t Kernel = R / WorkGroupConstantsPerKernel;
      E.A =
          Kernel < P.KernelCount && P.Kernels
              ? findEntry(compiledKernel(Kernel), VX_CONST_WORK_GROUP_CONSTANT,
                          R % WorkGroupConstantsPerKernel)
              : NotFound;
    } else if (I == ChildArgumentRange) {
      E.Kind = VX_CONST_STATIC_OR_OTHER_KERNEL;
      uint32_t Before = 0;
      for (uint32_t KI = 0; P.Kernels && KI < P.KernelCount; ++KI) {
        uint32_t Count = P.Kernels[KI].ArgumentCount;
        if (R < Before + Count) {
          E.A = findEntry(compiledKernel(KI), VX_CONST_ARGUMENT, R - Before);
          break;
        }
        Before += Count;
      }
    } else if (I >= 3) {
      E.A = R;
    } else {
      E.A = R / 2;
      E.C = R % 2;
    }
    return;
  }
}

void TableBuilder::fillLibrary(const VarnexConstantRecord &R,
                               KernelConstantEntry &E) {
  uint32_t FlagClear = R.Flag == 0 ? 1 : 0;
  switch (R.Type) {
  case VX_LAYOUT_MEMORY_OFFSET: {
    E.Kind = VX_CONST_MEMORY_OFFSET;
    uint32_t Sum = 0;
    for (uint32_t B = 0; B < R.Value && B < VX_CONSTANT_LAYOUT_BUFFERS; ++B)
      if (Layout.Buffers[B].InMemoryOffsetSums)
        Sum += Layout.Buffers[B].MemoryCount;
    E.A = Sum;
    E.B = FlagClear;
    break;
  }
  case VX_LAYOUT_FLAG8:
    E.Kind = VX_CONST_FLAG8;
    E.B = FlagClear;
    break;
  case VX_LAYOUT_FLAG17:
    E.Kind = VX_CONST_FLAG17;
    E.B = FlagClear;
    break;
  case VX_LAYOUT_LIBRARY_VALUE9:
    E.Kind = VX_CONST_LIBRARY_VALUE9;
    E.A = R.Value;
    break;
  case VX_LAYOUT_WORK_GROUP_CONSTANT24:
    E.Kind = VX_CONST_WORK_GROUP_CONSTANT;
    E.A = 24;
    break;
  case VX_LAYOUT_WORK_GROUP_CONSTANT25:
    E.Kind = VX_CONST_WORK_GROUP_CONSTANT;
    E.A = 25;
    break;
  default:
    // Type 4, and the types the library does not produce, carry the value.
    E.Kind = VX_CONST_LIBRARY_VALUE;
    E.A = R.Value;
    break;
  }
}

void TableBuilder::fill(uint32_t Buffer, const VarnexConstantRecord &R,
                        KernelConstantEntry &E) {
  uint32_t Offset = offsetOf(R);
  uint32_t Type, Slot, Word;
  if (Graphics && Buffer < VX_CONSTBUFFERID_TEX_STATE &&
      Buffer != VX_CONSTBUFFERID_DYNAMIC_CONSTS_1 &&
      fillGLGlobal(Buffer, Offset, E))
    return;
  switch (Buffer) {
  case VX_CONSTBUFFERID_STATIC_CONSTS:
  case VX_CONSTBUFFERID_COUNT:
    fillStatic(R, E);
    break;
  case VX_CONSTBUFFERID_DYNAMIC_CONSTS_0:
    fillArgument(Offset, /*Images=*/false, E);
    break;
  case VX_CONSTBUFFERID_DYNAMIC_CONSTS_1:
    E.Kind = VX_CONST_WORK_GROUP_CONSTANT;
    E.A = Offset;
    break;
  case VX_CONSTBUFFERID_DYNAMIC_CONSTS_2:
    fillBuffer2(Offset, E);
    break;
  case VX_CONSTBUFFERID_IMG_STATE:
    DXMVarnexUnpackImageStateConstantOffset(K.HwOutput.ImageStateWord,
                                            static_cast<uint16_t>(Offset),
                                            &Type, &Slot, &Word);
    E.Kind = VX_CONST_IMAGE_STATE;
    E.A = Slot;
    E.B = Type;
    E.C = Word;
    break;
  case VX_CONSTBUFFERID_TEX_STATE:
    DXMVarnexUnpackSampleStateConstantOffset(K.HwOutput.SamplerStateWord,
                                             static_cast<uint16_t>(Offset),
                                             &Type, &Slot, &Word);
    E.Kind = VX_CONST_SAMPLER_STATE;
    E.A = Slot;
    E.B = Type;
    E.C = Word;
    break;
  case VX_CONSTBUFFERID_DYNAMIC_CONSTS_3:
    fillChildRange(Offset, E);
    break;
  case VX_CONSTBUFFERID_ZRC_CONSTS:
    fillLibrary(R, E);
    break;
  default:
    break;
  }
}

void TableBuilder::build() {
  uint32_t Preset = K.PresetConstantSlots;
  uint64_t Registers = uint64_t(Preset) + K.HwOutput.ConstantRegisterCount;
  uint64_t Memory = 0;
  for (uint32_t B : MemoryOrder)
    Memory += Layout.Buffers[B].MemoryCount;
  if (Registers + Memory == 0)
    return;
  if (Registers + Memory > UINT32_MAX)
    report_fatal_error("Out of memory!");
  auto *Table = static_cast<KernelConstantEntry *>(
      calloc(Registers + Memory, sizeof(KernelConstantEntry)));
  if (!Table)
    report_fatal_error("Out of memory!");
  K.ConstantTable = Table;
  K.ConstantRegisterEntries = static_cast<uint32_t>(Registers);
  K.ConstantMemoryEntries = static_cast<uint32_t>(Memory);

  if (Preset == std::size(PresetIds))
    for (uint32_t I = 0; I < Preset; ++I) {
      Table[I].Kind = VX_CONST_WORK_GROUP_CONSTANT;
      Table[I].A = PresetIds[I];
    }

  // The library's indices are checked before anything is written: a record
  // that names a slot outside its section is dropped with an error.
  auto Walk = [&](uint32_t Buffer, const VarnexConstantRecord *Records,
                  uint32_t Count, uint64_t Base, uint64_t Limit,
                  const char *Section) {
    for (uint32_t I = 0; Records && I < Count; ++I) {
      uint64_t At = Base + Records[I].Index;
      if (At >= Limit) {
        LogMessage(VX_LOG_ERROR,
                   "Constant record %u of buffer %u names %s slot %u beyond "
                   "the table",
                   I, Buffer, Section, Records[I].Index);
        continue;
      }
      fill(Buffer, Records[I], Table[At]);
    }
  };
  for (uint32_t B : RegisterOrder)
    Walk(B, Layout.Buffers[B].RegisterRecords, Layout.Buffers[B].RegisterCount,
         Preset, Registers, "register");
  for (uint32_t B : MemoryOrder)
    Walk(B, Layout.Buffers[B].MemoryRecords, Layout.Buffers[B].MemoryCount,
         Registers, Registers + Memory, "memory");
}

} // namespace

void llvm::BuildKernelConstantTable(ComputeProgram &P, uint32_t Index) {
  if (!P.Kernels || Index >= P.KernelCount)
    return;
  VarnexKernelRecord &K = P.Kernels[Index];
  // A record compiled again replaces the table of its earlier compile.
  free(K.ConstantTable);
  K.ConstantTable = nullptr;
  K.ConstantRegisterEntries = 0;
  K.ConstantMemoryEntries = 0;
  if (!K.HwOutput.ConstantLayout) {
    // Without a layout only the preset slots are known.
    static const VarnexConstantBufferLayout Empty = {};
    TableBuilder(P, K, Empty).build();
    return;
  }
  TableBuilder(P, K, *K.HwOutput.ConstantLayout).build();
}
