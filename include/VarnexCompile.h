//===- VarnexCompile.h - Records of one shader compiler library compile ---===//
//
// What the hand-off passes to the shader compiler library and what the
// library hands back: the compile options, the hardware output that lives
// inside each kernel record, the constant-buffer layout of a compiled kernel,
// the image and sampler parameter records and the small tables the kernel
// record points to. Wire formats: little-endian, 64-bit pointers, fixed
// offsets; every byte without a named field is zero or the library's own.
// Plain C so that the library side can include it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_VARNEXCOMPILE_H
#define VX_INCLUDE_VARNEXCOMPILE_H

#include "VarnexInputInst.h"

#include <stddef.h>
#include <stdint.h>

struct _VARNEX_DIE_;

//===----------------------------------------------------------------------===//
// Ids
//===----------------------------------------------------------------------===//

// Constant buffers: the descriptor index in the library's constant layout and
// the buffer id of a kernel record's register-range records (0 to 31).
enum VX_CONSTBUFFERID {
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_0 = 0,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_1 = 1,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_2 = 2,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_3 = 3,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_4 = 4,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_5 = 5,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_6 = 6,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_7 = 7,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_8 = 8,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_9 = 9,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_10 = 10,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_11 = 11,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_12 = 12,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_13 = 13,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_14 = 14,
  VX_CONSTBUFFERID_DYNAMIC_CONSTS_15 = 15,
  VX_CONSTBUFFERID_TEX_STATE = 16,
  VX_CONSTBUFFERID_IMG_STATE = 17,
  VX_CONSTBUFFERID_STATIC_CONSTS = 18,
  VX_CONSTBUFFERID_RESOURCE_INFO_IMG = 19,
  VX_CONSTBUFFERID_RESOURCE_INFO_UAV = 20,
  VX_CONSTBUFFERID_DRIVER_CONSTS = 21,
  VX_CONSTBUFFERID_MRT_STATE = 22,
  VX_CONSTBUFFERID_TESS_STATE = 23,
  VX_CONSTBUFFERID_MSAA_SAMPLE_POSITIONS = 24,
  VX_CONSTBUFFERID_SHADER_STORAGE_BASE_ADDRESSES = 25,
  VX_CONSTBUFFERID_UAV_STATE = 26,
  VX_CONSTBUFFERID_CONSTCALC = 30,
  VX_CONSTBUFFERID_ZRC_CONSTS = 31,
  VX_CONSTBUFFERID_COUNT = 32 // also a descriptor that carries records
};

// Number of register-range records in a kernel record and in the options.
#define VX_REGISTER_RANGE_BUFFERS 32
// Number of descriptors in the library's constant layout (ids 0 to 32).
#define VX_CONSTANT_LAYOUT_BUFFERS 33

//===----------------------------------------------------------------------===//
// Tables a kernel record points to and hands to the library
//===----------------------------------------------------------------------===//

// (first register, register after the last) of one constant-buffer range.
typedef struct VarnexRegisterRange {
  uint32_t First;
  uint32_t End;
} VarnexRegisterRange;

// The register ranges that one constant buffer occupies. A kernel record has
// 32 of them (one per buffer id), copied unchanged into the options.
typedef struct VarnexRegisterRangeRecord {
  uint32_t Reserved0[2];       // 0
  uint32_t Count;              // 8
  uint32_t Reserved12;         // 12
  VarnexRegisterRange *Ranges; // 16: Count pairs, or null
  uint32_t Reserved24[6];      // 24
} VarnexRegisterRangeRecord;

// One register array of the kernel: number 0 is the stack.
typedef struct VarnexIndexableArray {
  uint32_t Number;
  uint32_t Size; // in registers
} VarnexIndexableArray;

typedef struct VarnexLocalMemoryEntry {
  uint32_t Index;
  uint32_t Size;         // components, rounded up to 4
  uint32_t SharedOffset; // shared-register offset, or 0xFFFFFFFF
  uint32_t Flag;
} VarnexLocalMemoryEntry;

// The static constants of a kernel, as the kernel record holds them and as
// the library receives them.
typedef struct VarnexStaticConstants {
  uint32_t Count;           // 0: components
  uint32_t Reserved4;       // 4
  uint32_t *UsedComponents; // 8: bitmap, bit k of word k / 32 for component k
  uint32_t *Values;         // 16: one u32 per component
} VarnexStaticConstants;

// Image parameters: the library fills defaults, the generator then sets the
// first two fields.
typedef struct VarnexImageParameters {
  uint32_t Dimensionality; // 0: 1 2D, 2 3D, 0 otherwise
  uint32_t IsArray;        // 4
  uint32_t SampleCount;    // 8: library default 1
  uint32_t LevelCount;     // 12: library default 1
  uint32_t Reserved16[5];  // 16
} VarnexImageParameters;

// Sampler parameters: the library fills defaults, the generator then sets the
// words at 4 and 8 to 1.
typedef struct VarnexSamplerParameters {
  uint32_t Reserved0;     // 0
  uint32_t Flag4;         // 4
  uint32_t Flag8;         // 8
  uint32_t MaxAnisotropy; // 12: library default 1
  uint32_t Reserved16[5]; // 16
} VarnexSamplerParameters;

//===----------------------------------------------------------------------===//
// Compile options
//===----------------------------------------------------------------------===//

// Bits the hand-off adds to the driver's flag words.
#define VX_COMPILE_FLAGS_READ_WRITE_ARGUMENT 0x20000000u // CompileFlags
#define VX_COMPILE_FLAGS2_DEBUG_INFO 0x10000u            // CompileFlags2

// Fields named FieldNNN carry fixed values of the hand-off (NNN is the hex
// offset); what they select is the library's own.
typedef struct VarnexCompileOptions {
  uint32_t CompileFlags;                            // 0x000
  uint32_t CompileFlags2;                           // 0x004
  uint32_t Reserved008;                             // 0x008
  uint32_t Field00C;                                // 0x00C: 3
  uint32_t Reserved010[4];                          // 0x010
  uint32_t PresetConstantSlots;                     // 0x020: 6 or 0
  uint32_t DriverOption;                            // 0x024
  uint32_t IndexableArrayCount;                     // 0x028
  uint32_t Reserved02C;                             // 0x02C
  const VarnexIndexableArray *IndexableArrays;      // 0x030
  uint32_t LocalMemoryCount;                        // 0x038
  uint32_t Reserved03C;                             // 0x03C
  const VarnexLocalMemoryEntry *LocalMemory;        // 0x040
  uint32_t Field048;                                // 0x048: 0
  uint32_t Field04C;                                // 0x04C: 1
  uint32_t Field050;                                // 0x050: 4
  uint32_t Field054;                                // 0x054: 1
  uint32_t WorkGroupLimit;                          // 0x058
  uint32_t Reserved05C[(0x320 - 0x05C) / 4];        // 0x05C
  uint32_t Field320;                                // 0x320
  uint32_t Field324;                                // 0x324
  uint32_t Field328;                                // 0x328: 8
  uint32_t Reserved32C[(0x3BC - 0x32C) / 4];        // 0x32C
  uint32_t SamplerCount;                            // 0x3BC
  const VarnexSamplerParameters *SamplerParameters; // 0x3C0
  uint32_t ImageCount;                              // 0x3C8
  uint32_t Reserved3CC;                             // 0x3CC
  const VarnexImageParameters *ImageParameters;     // 0x3D0
  uint32_t Reserved3D8[(0x3E8 - 0x3D8) / 4];        // 0x3D8
  VarnexRegisterRangeRecord RegisterRanges[VX_REGISTER_RANGE_BUFFERS]; // 0x3E8
  uint32_t Reserved9E8[(0xA18 - 0x9E8) / 4];                           // 0x9E8
  struct _VARNEX_DIE_ **DebugInfo;          // 0xA18: chain holder
  uint32_t ReservedA20[(2624 - 0xA20) / 4]; // 0xA20
} VarnexCompileOptions;

//===----------------------------------------------------------------------===//
// What the library hands back
//===----------------------------------------------------------------------===//

// One constant that the hardware code expects, in registers or in memory.
typedef struct VarnexConstantRecord {
  uint32_t Type;       // 0x00
  uint32_t Value;      // 0x04: low 16 bits the component offset, where the
                       //       type refers to a component
  uint32_t Flag;       // 0x08
  uint16_t Index;      // 0x0C: constant-table entry the record fills
  uint8_t Reserved[6]; // 0x0E
} VarnexConstantRecord;

// The constants of one constant buffer.
typedef struct VarnexConstantBufferDesc {
  uint32_t RegisterCount;                // 0x00
  uint32_t Reserved04;                   // 0x04
  VarnexConstantRecord *RegisterRecords; // 0x08
  uint32_t MemoryCount;                  // 0x10
  uint32_t Reserved14;                   // 0x14
  VarnexConstantRecord *MemoryRecords;   // 0x18
  uint32_t Reserved20;                   // 0x20
  uint32_t InMemoryOffsetSums;           // 0x24: takes part in kind-12 sums
} VarnexConstantBufferDesc;

typedef struct VarnexConstantBufferLayout {
  uint32_t Reserved[2]; // 8-byte head
  VarnexConstantBufferDesc Buffers[VX_CONSTANT_LAYOUT_BUFFERS];
} VarnexConstantBufferLayout;

// The hardware output; lives inside each kernel record. Only the named
// fields are read outside the library.
typedef struct VarnexHwOutput {
  uint32_t Library000[0x05C / 4];             // 0x000
  uint32_t ConstantRegisterCount;             // 0x05C
  uint32_t Library060[(0x65C - 0x060) / 4];   // 0x060
  uint32_t SamplerStateWord;                  // 0x65C
  uint32_t Library660[(0xD00 - 0x660) / 4];   // 0x660
  uint32_t ImageStateWord;                    // 0xD00
  uint32_t LibraryD04[(0xD60 - 0xD04) / 4];   // 0xD04
  void *LibraryMemory;                        // 0xD60: non-null when the
                                              //   output must be cleaned up
  VarnexConstantBufferLayout *ConstantLayout; // 0xD68
  uint32_t LibraryD70[(3480 - 0xD70) / 4];    // 0xD70
} VarnexHwOutput;

//===----------------------------------------------------------------------===//
// The kernel's constant table
//===----------------------------------------------------------------------===//

// What one constant-table slot holds; the driver loads the value at launch.
typedef struct KernelConstantEntry {
  uint32_t Kind; // 0x0
  uint32_t A;    // 0x4
  uint32_t B;    // 0x8
  uint32_t C;    // 0xC
} KernelConstantEntry;

VX_STATIC_ASSERT(sizeof(VarnexRegisterRange) == 8, "register range");
VX_STATIC_ASSERT(sizeof(VarnexRegisterRangeRecord) == 48, "range record");
VX_STATIC_ASSERT(offsetof(VarnexRegisterRangeRecord, Count) == 8,
                 "range count at entry offset 8");
VX_STATIC_ASSERT(offsetof(VarnexRegisterRangeRecord, Ranges) == 16,
                 "range pairs at entry offset 16");
VX_STATIC_ASSERT(sizeof(VarnexIndexableArray) == 8, "indexable array entry");
VX_STATIC_ASSERT(sizeof(VarnexLocalMemoryEntry) == 16, "local-memory entry");
VX_STATIC_ASSERT(sizeof(VarnexStaticConstants) == 24, "static constants");
VX_STATIC_ASSERT(offsetof(VarnexStaticConstants, UsedComponents) == 8,
                 "presence bits");
VX_STATIC_ASSERT(offsetof(VarnexStaticConstants, Values) == 16, "values");
VX_STATIC_ASSERT(sizeof(VarnexImageParameters) == 36, "image parameters");
VX_STATIC_ASSERT(offsetof(VarnexImageParameters, IsArray) == 4, "is-array");
VX_STATIC_ASSERT(sizeof(VarnexSamplerParameters) == 36, "sampler parameters");
VX_STATIC_ASSERT(offsetof(VarnexSamplerParameters, Flag4) == 4, "flag 4");
VX_STATIC_ASSERT(offsetof(VarnexSamplerParameters, Flag8) == 8, "flag 8");

VX_STATIC_ASSERT(sizeof(VarnexCompileOptions) == 2624, "options size");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, CompileFlags2) == 0x004, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Field00C) == 0x00C, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, PresetConstantSlots) == 0x020,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, DriverOption) == 0x024, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, IndexableArrayCount) == 0x028,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, IndexableArrays) == 0x030, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, LocalMemoryCount) == 0x038, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, LocalMemory) == 0x040, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Field048) == 0x048, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Field04C) == 0x04C, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Field050) == 0x050, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Field054) == 0x054, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, WorkGroupLimit) == 0x058, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Field320) == 0x320, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Field324) == 0x324, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Field328) == 0x328, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, SamplerCount) == 0x3BC, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, SamplerParameters) == 0x3C0,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, ImageCount) == 0x3C8, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, ImageParameters) == 0x3D0, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, RegisterRanges) == 0x3E8, "");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, Reserved9E8) == 0x3E8 + 32 * 48,
                 "32 range records");
VX_STATIC_ASSERT(offsetof(VarnexCompileOptions, DebugInfo) == 0xA18, "");

VX_STATIC_ASSERT(sizeof(VarnexConstantRecord) == 20, "constant record size");
VX_STATIC_ASSERT(offsetof(VarnexConstantRecord, Value) == 0x04, "");
VX_STATIC_ASSERT(offsetof(VarnexConstantRecord, Flag) == 0x08, "");
VX_STATIC_ASSERT(offsetof(VarnexConstantRecord, Index) == 0x0C, "");
VX_STATIC_ASSERT(sizeof(VarnexConstantBufferDesc) == 40, "descriptor size");
VX_STATIC_ASSERT(offsetof(VarnexConstantBufferDesc, RegisterRecords) == 0x08,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexConstantBufferDesc, MemoryCount) == 0x10, "");
VX_STATIC_ASSERT(offsetof(VarnexConstantBufferDesc, MemoryRecords) == 0x18, "");
VX_STATIC_ASSERT(offsetof(VarnexConstantBufferDesc, InMemoryOffsetSums) == 0x24,
                 "");
VX_STATIC_ASSERT(offsetof(VarnexConstantBufferLayout, Buffers) == 8,
                 "8-byte head");
VX_STATIC_ASSERT(sizeof(VarnexConstantBufferLayout) == 8 + 33 * 40,
                 "layout size");

VX_STATIC_ASSERT(sizeof(VarnexHwOutput) == 3480, "hardware output size");
VX_STATIC_ASSERT(offsetof(VarnexHwOutput, ConstantRegisterCount) == 0x05C, "");
VX_STATIC_ASSERT(offsetof(VarnexHwOutput, SamplerStateWord) == 0x65C, "");
VX_STATIC_ASSERT(offsetof(VarnexHwOutput, ImageStateWord) == 0xD00, "");
VX_STATIC_ASSERT(offsetof(VarnexHwOutput, LibraryMemory) == 0xD60, "");
VX_STATIC_ASSERT(offsetof(VarnexHwOutput, ConstantLayout) == 0xD68, "");

VX_STATIC_ASSERT(sizeof(KernelConstantEntry) == 16, "constant-table entry");

#endif
