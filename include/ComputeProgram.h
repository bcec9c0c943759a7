//===- ComputeProgram.h - The caller's program and kernel records ---------===//
//
// These records cross the library boundary: the caller owns them, reads the
// results and frees every pointer stored in them with free() (the hardware
// output goes back to the shader compiler library). They are wire formats
// (little-endian, 64-bit pointers, fixed offsets); bytes that carry no named
// field are reserved and stay zero, since every record is calloc'd.
//
// Where RenderScript or graphics entry records reuse bytes of the OpenCL
// layout, the overlays are anonymous unions: the RS and GL prefixes name the
// fields of those records.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_COMPUTEPROGRAM_H
#define VX_INCLUDE_COMPUTEPROGRAM_H

#include "VarnexCompile.h"
#include "VarnexInputInst.h"

#include <stddef.h>
#include <stdint.h>

struct _VARNEX_DIE_;

// Argument kinds of an OpenCL kernel argument entry.
enum VarnexKernelArgumentKind {
  VX_ARG_IMAGE1D = 0,
  VX_ARG_IMAGE1D_BUFFER = 1,
  VX_ARG_IMAGE1D_ARRAY = 2,
  VX_ARG_IMAGE2D = 3,
  VX_ARG_IMAGE2D_ARRAY = 4,
  VX_ARG_IMAGE3D = 5,
  VX_ARG_SAMPLER = 6,
  VX_ARG_EVENT = 7,
  VX_ARG_OTHER = 8
};

// Type-qualifier bits of an argument entry.
#define VX_ARG_TYPE_CONST 1u
#define VX_ARG_TYPE_RESTRICT 2u
#define VX_ARG_TYPE_VOLATILE 4u
#define VX_ARG_TYPE_PIPE 8u

// Uses bits of a kernel record.
#define VX_USES_LOCAL_ID 0x1u
#define VX_USES_GLOBAL_ID 0x2u
#define VX_USES_GROUP_ID 0x4u
#define VX_USES_LOCAL_SIZE 0x8u
#define VX_USES_GLOBAL_SIZE 0x10u
#define VX_USES_GLOBAL_OFFSET 0x20u
#define VX_USES_WORK_DIM 0x40u
#define VX_USES_IMAGE_HEIGHT 0x80u
#define VX_USES_IMAGE_WIDTH 0x100u

// A sampler source with this bit is a constant sampler value, not an index.
#define VX_SAMPLER_SOURCE_CONSTANT 0x80000000u

// One argument of an OpenCL or HSA kernel. RenderScript's argument
// classification overlays bytes 32 to 55 with its own fields.
typedef struct VarnexKernelArgument {
  uint32_t FirstRegister; // 0: 0 when the argument has no uses
  uint32_t Components;    // 4
  uint32_t ElementSize;   // 8: bytes (pointee size for pointers)
  uint32_t ElementCount;  // 12
  uint32_t IsPointer;     // 16: also RenderScript's pointer flag
  uint32_t IsByVal;       // 20: also RenderScript's second flag
  uint32_t Used;          // 24
  uint32_t Reserved28;    // 28
  union {
    struct {
      uint32_t Kind;            // 32: VarnexKernelArgumentKind
      uint32_t AddressSpace;    // 36
      uint32_t AccessQualifier; // 40: 0 read_only .. 3 none
      uint32_t TypeQualifiers;  // 44: VX_ARG_TYPE_* bits
      char *TypeName;           // 48
      char *Name;               // 56
    };
    struct {
      char *RSName;            // 32
      uint32_t RSLastRegister; // 40
      uint32_t RSKind;         // 44: 1 allocation, 2048 other
      uint32_t RSRole;         // 48: 1 to 6
      uint32_t RSReserved52;   // 52
    };
  };
  uint8_t Reserved64[24]; // 64
} VarnexKernelArgument;

// One module global that a graphics entry point uses; the element of a GL
// entry record's argument array.
typedef struct VarnexGLGlobalEntry {
  uint8_t Reserved0[32];          // 0
  char *Name;                     // 32
  uint32_t Qualifier;             // 40
  uint32_t RegisterType;          // 44
  uint32_t Register;              // 48
  uint32_t ArraySize;             // 52: 0 when not an array
  uint32_t ComponentsPerElement;  // 56
  uint32_t ComponentsPerElement2; // 60: the same value
  uint32_t StartComponent;        // 64
  uint8_t Reserved68[8];          // 68
  uint32_t SamplerUseFlags;       // 76: 4 texelFetch with a level, 2 gathered
  uint32_t Qualifier2;            // 80: the same value as Qualifier
  uint32_t Reserved84;            // 84
} VarnexGLGlobalEntry;

// The kind of a graphics entry record's first input-layout entry, which
// every entry point has: (0, VX_INPUT_LAYOUT_ENTRY, 0). An OpenCL record's
// first local-memory entry in the same bytes holds a size that is a
// multiple of 4 there.
#define VX_INPUT_LAYOUT_ENTRY 3u

// An input-layout entry of a graphics entry record.
typedef struct VarnexInputLayoutEntry {
  uint32_t Index;
  uint32_t Second;
  uint32_t Third;
  uint32_t Reserved;
} VarnexInputLayoutEntry;

// (argument or global index, component offset) of one image state pair.
typedef struct VarnexImageStatePair {
  uint32_t Source;
  uint32_t Offset;
} VarnexImageStatePair;

// The initial bytes of an address-space-2 global that lives in a buffer.
typedef struct VarnexConstantInitialiser {
  uint32_t AddressComponent; // register x 4 of the buffer-address operand
  uint32_t ByteSize;
  void *Bytes;
} VarnexConstantInitialiser;

// One compiled entry point of a program.
typedef struct VarnexKernelRecord {
  char *Name;             // 0: demangled kernel name
  uint32_t ArgumentCount; // 8: also a GL entry record's global count
  uint32_t Reserved12;    // 12
  union {
    VarnexKernelArgument *Arguments; // 16: or null
    VarnexGLGlobalEntry *GLGlobals;  // 16: graphics entry records
  };
  uint16_t SpecialRegisters[VX_SPECIAL_REGISTER_COUNT]; // 24: reg x 4 + chan
  uint16_t Reserved42;                                  // 42
  uint32_t UsesAtomics;                                 // 44
  VarnexStaticConstants StaticConstants; // 48: handed to the library as is
  VarnexHwOutput HwOutput;               // 72
  uint32_t *ImageSources;     // 3552: argument or global index per image
  uint32_t *SamplerSources;   // 3560: index, or constant | bit 31
  uint32_t *SamplerImages;    // 3568: paired image register, or ~0
  uint32_t ImageCount;        // 3576
  uint32_t SamplerCount;      // 3580
  uint32_t *ImageIntCoords;   // 3584
  uint32_t *SamplerIntCoords; // 3592
  uint32_t CoefficientUpdate; // 3600
  uint32_t DispatchMode;      // 3604: 1 or 2
  KernelConstantEntry *ConstantTable; // 3608
  uint32_t ConstantRegisterEntries;   // 3616: preset slots included
  uint32_t ConstantMemoryEntries;     // 3620
  uint32_t DynamicLocalMemorySize;    // 3624
  uint32_t PresetConstantSlots;       // 3628: 6 or 0
  union {
    uint32_t ReqdWorkGroupSize[3]; // 3632: OpenCL
    struct {
      uint32_t RSForEachSignature; // 3632
      uint32_t RSForEachIndex;     // 3636
      uint32_t RSDebugWord;        // 3640: 2 when a debug chain went along
    };
    uint32_t GLAddressSpace11End; // 3632: end component of those variables
  };
  uint32_t RSUsesPrintf; // 3644
  union {
    struct {
      char **FormatStrings;                  // 3648: string id k at k - 1
      uint32_t FormatStringCount;            // 3656
      uint32_t BarrierCoefficientRegister;   // 3660: ~0 when none
      VarnexImageStatePair *ImageStatePairs; // 3664
      uint32_t ImageStatePairCount;          // 3672
      uint32_t Reserved3676;                 // 3676
      VarnexConstantInitialiser *ConstantInitialisers; // 3680
      uint32_t ConstantInitialiserCount;               // 3688
      char VecTypeHint[16];                            // 3692: zero-terminated
      uint32_t WorkGroupSizeHint[3];                   // 3708
    };
    struct {
      uint32_t RSUsesRsDebug;                    // 3648
      VarnexRegisterRange RSAllocationRanges[6]; // 3652: pointer, width,
                                                 // height, depth, element
                                                 // size, stride
      uint32_t RSReserved3700;                   // 3700
      char *RSCompileLog;                        // 3704
    };
    struct {
      uint32_t GLReserved3648[2];  // 3648
      uint32_t GLEntryReturnIndex; // 3656
    };
  };
  uint32_t IsEnqueued;                // 3720
  uint32_t UsesBits;                  // 3724: VX_USES_* bits
  VarnexInputInst *InputInstructions; // 3728: null when the kernel has none
  // One record per buffer id; the pairs of all records share one calloc'd
  // buffer in id order, so the first non-null pointer is its start.
  VarnexRegisterRangeRecord RegisterRanges[VX_REGISTER_RANGE_BUFFERS]; // 3736
  VarnexSamplerParameters *SamplerParameters;                          // 5272
  VarnexImageParameters *ImageParameters;                              // 5280
  VarnexIndexableArray *IndexableArrays; // 5288: one spare entry
  uint32_t IndexableArrayCount;          // 5296: private arrays + 1
  union {
    uint32_t LocalMemoryCount;   // 5300
    uint32_t GLInputLayoutCount; // 5300
  };
  union {
    VarnexLocalMemoryEntry *LocalMemory;   // 5304
    VarnexInputLayoutEntry *GLInputLayout; // 5304
  };
  uint32_t SharedRegisterTotal;     // 5312
  uint32_t GlobalDataBaseRegister;  // 5316: register x 4
  uint32_t AgentBufferBaseRegister; // 5320: register x 4
  uint32_t Reserved5324;            // 5324
  struct _VARNEX_DIE_ **DebugInfo;  // 5328: holder of the chain head
} VarnexKernelRecord;

// One program-scope global.
typedef struct ComputeGlobalRecord {
  char *Name;             // 0
  uint8_t Reserved8[44];  // 8
  uint32_t Size;          // 52: bytes
  uint8_t Reserved56[12]; // 56
  uint32_t Alignment;     // 68
  uint32_t InAgentBuffer; // 72
  uint32_t Offset;        // 76: byte offset in its buffer
} ComputeGlobalRecord;

// Bits of the driver's ComputeProgram::DriverFlags.
#define VX_DRIVER_KEEP_OPTIONS_320 0x1u // keep options 0x320/0x324 at 0
#define VX_DRIVER_DEBUG_INFO 0x2u       // hand the debug chain over

// The program a compile fills.
typedef struct ComputeProgram {
  uint32_t Reserved0;           // 0
  uint32_t KernelCount;         // 4: expected 0 on entry
  VarnexKernelRecord *Kernels;  // 8: calloc'd array of KernelCount
  uint8_t Reserved16[24];       // 16
  uint32_t GlobalCount;         // 40
  uint32_t Reserved44;          // 44
  ComputeGlobalRecord *Globals; // 48
  uint32_t GlobalDataSize;      // 56
  uint32_t RelocationCount;     // 60
  uint8_t *GlobalData;          // 64
  uint32_t *Relocations;        // 72: byte offsets of address slots
  uint32_t AgentBufferSize;     // 80
  uint32_t Reserved84;          // 84
  uint8_t *AgentBuffer;         // 88
  uint8_t Reserved96[36];       // 96
  // Filled by the caller before CodeGenKernel; never written here.
  uint32_t DriverCompileFlags;   // 132
  uint32_t DriverCompileFlags2;  // 136
  uint32_t DriverWorkGroupLimit; // 140: outside 1..248 means 248
  uint32_t DriverOption;         // 144
  uint32_t Reserved148;          // 148
  uint32_t DriverFlags;          // 152: VX_DRIVER_* bits
  uint32_t Reserved156;          // 156
} ComputeProgram;

VX_STATIC_ASSERT(sizeof(VarnexKernelArgument) == 88, "argument entry");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, Components) == 4, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, ElementSize) == 8, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, ElementCount) == 12, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, IsPointer) == 16, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, IsByVal) == 20, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, Used) == 24, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, Kind) == 32, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, AddressSpace) == 36, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, AccessQualifier) == 40, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, TypeQualifiers) == 44, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, TypeName) == 48, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, Name) == 56, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, RSName) == 32, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, RSKind) == 44, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelArgument, RSRole) == 48, "");

VX_STATIC_ASSERT(sizeof(VarnexGLGlobalEntry) == 88, "GL global entry");
VX_STATIC_ASSERT(offsetof(VarnexGLGlobalEntry, Name) == 32, "");
VX_STATIC_ASSERT(offsetof(VarnexGLGlobalEntry, StartComponent) == 64, "");
VX_STATIC_ASSERT(offsetof(VarnexGLGlobalEntry, SamplerUseFlags) == 76, "");
VX_STATIC_ASSERT(offsetof(VarnexGLGlobalEntry, Qualifier2) == 80, "");
VX_STATIC_ASSERT(sizeof(VarnexInputLayoutEntry) == 16, "input layout entry");
VX_STATIC_ASSERT(sizeof(VarnexImageStatePair) == 8, "image state pair");
VX_STATIC_ASSERT(sizeof(VarnexConstantInitialiser) == 16, "initialiser");

VX_STATIC_ASSERT(sizeof(VarnexKernelRecord) == 5336, "kernel record size");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, Name) == 0, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ArgumentCount) == 8, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, Arguments) == 16, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, SpecialRegisters) == 24, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, UsesAtomics) == 44, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, StaticConstants) == 48, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, StaticConstants) +
                         offsetof(VarnexStaticConstants, UsedComponents) ==
                     56,
                 "used-component bitmap");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, StaticConstants) +
                         offsetof(VarnexStaticConstants, Values) ==
                     64,
                 "static-constant values");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, HwOutput) == 72, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, HwOutput) +
                         offsetof(VarnexHwOutput, LibraryMemory) ==
                     72 + 3424,
                 "library memory");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ImageSources) == 3552, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, SamplerSources) == 3560, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, SamplerImages) == 3568, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ImageCount) == 3576, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, SamplerCount) == 3580, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ImageIntCoords) == 3584, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, SamplerIntCoords) == 3592, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, CoefficientUpdate) == 3600, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, DispatchMode) == 3604, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ConstantTable) == 3608, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ConstantRegisterEntries) == 3616,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ConstantMemoryEntries) == 3620,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, DynamicLocalMemorySize) == 3624,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, PresetConstantSlots) == 3628, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ReqdWorkGroupSize) == 3632, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RSForEachSignature) == 3632, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RSForEachIndex) == 3636, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RSDebugWord) == 3640, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, GLAddressSpace11End) == 3632, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RSUsesPrintf) == 3644, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, FormatStrings) == 3648, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RSUsesRsDebug) == 3648, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RSAllocationRanges) == 3652, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, FormatStringCount) == 3656, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, GLEntryReturnIndex) == 3656, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, BarrierCoefficientRegister) ==
                     3660,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ImageStatePairs) == 3664, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ImageStatePairCount) == 3672, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ConstantInitialisers) == 3680,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ConstantInitialiserCount) == 3688,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, VecTypeHint) == 3692, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RSCompileLog) == 3704, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, WorkGroupSizeHint) == 3708, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, IsEnqueued) == 3720, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, UsesBits) == 3724, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, InputInstructions) == 3728, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RegisterRanges) == 3736, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RegisterRanges) +
                         offsetof(VarnexRegisterRangeRecord, Count) ==
                     3744,
                 "range count of buffer 0");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RegisterRanges) + 3 * 48 +
                         offsetof(VarnexRegisterRangeRecord, Count) ==
                     3888,
                 "range count of buffer 3");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, RegisterRanges) + 3 * 48 +
                         offsetof(VarnexRegisterRangeRecord, Ranges) ==
                     3896,
                 "range pairs of buffer 3");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, SamplerParameters) == 5272, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, ImageParameters) == 5280, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, IndexableArrays) == 5288, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, IndexableArrayCount) == 5296, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, LocalMemoryCount) == 5300, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, LocalMemory) == 5304, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, GLInputLayout) == 5304, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, SharedRegisterTotal) == 5312, "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, GlobalDataBaseRegister) == 5316,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, AgentBufferBaseRegister) == 5320,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexKernelRecord, DebugInfo) == 5328, "");

VX_STATIC_ASSERT(sizeof(ComputeGlobalRecord) == 80, "global record");
VX_STATIC_ASSERT(offsetof(ComputeGlobalRecord, Size) == 52, "");
VX_STATIC_ASSERT(offsetof(ComputeGlobalRecord, Alignment) == 68, "");
VX_STATIC_ASSERT(offsetof(ComputeGlobalRecord, InAgentBuffer) == 72, "");
VX_STATIC_ASSERT(offsetof(ComputeGlobalRecord, Offset) == 76, "");

VX_STATIC_ASSERT(offsetof(ComputeProgram, KernelCount) == 4, "kernel count");
VX_STATIC_ASSERT(offsetof(ComputeProgram, Kernels) == 8, "kernel array");
VX_STATIC_ASSERT(offsetof(ComputeProgram, GlobalCount) == 40, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, Globals) == 48, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, GlobalDataSize) == 56, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, RelocationCount) == 60, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, GlobalData) == 64, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, Relocations) == 72, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, AgentBufferSize) == 80, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, AgentBuffer) == 88, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, DriverCompileFlags) == 132, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, DriverCompileFlags2) == 136, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, DriverWorkGroupLimit) == 140, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, DriverOption) == 144, "");
VX_STATIC_ASSERT(offsetof(ComputeProgram, DriverFlags) == 152, "");
VX_STATIC_ASSERT(sizeof(ComputeProgram) == 160, "program record");

#endif
