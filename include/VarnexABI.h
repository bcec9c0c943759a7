//===- VarnexABI.h - The numbers the Varnex input records carry -----------===//
//
// Every number that the library, the shader compiler library, the emulator
// and the tools agree on is named here once: opcodes (generated from
// platform/zrc/VarnexOpcodes.def), register types, data formats,
// constant-table entry kinds, the library's constant-layout record types,
// work-group constant ids and work-item input slots. Plain C so that the
// library side can include it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_VARNEXABI_H
#define VX_INCLUDE_VARNEXABI_H

#include <stdint.h>

// In C++ the enums below are 32-bit unsigned, as the record fields are.
#ifdef __cplusplus
#define VX_ABI_U32 : uint32_t
#else
#define VX_ABI_U32
#endif

// Descriptor flags of an opcode.
#define VXOPF_DEST_OPTIONAL 0x1u // emitted with and without destination
#define VXOPF_SECOND_DEST 0x2u   // may carry a second destination
#define VXOPF_TYPED 0x4u         // operand entries carry a data format

enum VarnexOpcode VX_ABI_U32 {
#define VX_OPCODE(Number, Name, Printed, Dests, Sources, Flags, Emulation)     \
  VXOP_##Name = Number,
#include "VarnexOpcodes.def"
#undef VX_OPCODE
};

// Register types. The generator assigns the temporaries, labels, banks and
// arrays itself; the others are fixed special registers.
enum VarnexRegisterType VX_ABI_U32 {
  VRT_Temporary = 0,
  VRT_Output15 = 2,
  VRT_Banked = 3, // told apart by the bank, the qualifier
  VRT_Sampler = 4,
  VRT_IndexRegister = 6, // as an index register type: relative addressing
  VRT_Output16 = 8,
  VRT_InstanceNumber = 11, // the work-item's instance within its slot
  VRT_Label = 13,
  VRT_Input13 = 17, // the work-item inputs among them
  VRT_Output14 = 18,
  VRT_RegisterArray = 20,
  VRT_Immediate = 22,
  VRT_Image = 27,
  VRT_Memory = 28, // memory, local memory and shared registers
  VRT_Uniform12 = 33,
};

// Data format of a Varnex register component.
enum agVX_REGFORMAT VX_ABI_U32 {
  VXFMT_F32 = 0,
  VXFMT_F16 = 1,
  VXFMT_U8_GLSL = 3, // unsigned 8-bit graphics interface variables only
  VXFMT_S32 = 4,
  VXFMT_U32 = 5,
  VXFMT_S16 = 6,
  VXFMT_U16 = 7,
  VXFMT_UNTYPED = 8, // as a request: the format of the value's own type
  VXFMT_S8 = 9,
  VXFMT_U8 = 10,
};

// What one entry of a kernel's constant table asks the driver to load.
enum VarnexConstantKind VX_ABI_U32 {
  VX_CONST_LIBRARY_VALUE = 0,
  VX_CONST_ARGUMENT = 1,
  VX_CONST_STATIC_OR_OTHER_KERNEL = 2,
  VX_CONST_IMAGE_SAMPLER_ARGUMENT = 3,
  VX_CONST_IMAGE_STATE_PAIR = 4,
  VX_CONST_LIBRARY_VALUE9 = 5,
  VX_CONST_INITIALISER_ADDRESS = 7,
  VX_CONST_SAMPLER_STATE = 8,
  VX_CONST_IMAGE_STATE = 9,
  VX_CONST_FLAG8 = 10,
  VX_CONST_FLAG17 = 11,
  VX_CONST_MEMORY_OFFSET = 12,
  VX_CONST_WORK_GROUP_CONSTANT = 13,
  VX_CONST_CHILD_RANGE = 14,
  VX_CONST_GLOBAL_DATA_ADDRESS = 15,
  VX_CONST_AGENT_BUFFER_ADDRESS = 16,
};

// Record types of the constant layout the shader compiler library hands
// back, the ones the constant table turns into entries of their own.
enum VarnexLayoutRecordType VX_ABI_U32 {
  VX_LAYOUT_LIBRARY_VALUE = 4,
  VX_LAYOUT_MEMORY_OFFSET = 5,
  VX_LAYOUT_FLAG8 = 8,
  VX_LAYOUT_LIBRARY_VALUE9 = 9,
  VX_LAYOUT_WORK_GROUP_CONSTANT24 = 15,
  VX_LAYOUT_WORK_GROUP_CONSTANT25 = 16,
  VX_LAYOUT_FLAG17 = 17,
};

// Work-group constants that the driver fills at dispatch; the a field of a
// constant-table entry of kind 13.
enum CL_WGCONST {
  CL_WGCONST_WORKDIM = 0,
  CL_WGCONST_GSIZE0 = 1,
  CL_WGCONST_GSIZE1 = 2,
  CL_WGCONST_GSIZE2 = 3,
  CL_WGCONST_ENQUEUED_LSIZE0 = 4,
  CL_WGCONST_ENQUEUED_LSIZE1 = 5,
  CL_WGCONST_ENQUEUED_LSIZE2 = 6,
  CL_WGCONST_NUM_GROUPS0 = 10,
  CL_WGCONST_NUM_GROUPS1 = 11,
  CL_WGCONST_NUM_GROUPS2 = 12,
  CL_WGCONST_GOFFSET0 = 16,
  CL_WGCONST_GOFFSET1 = 17,
  CL_WGCONST_GOFFSET2 = 18,
  CL_WGCONST_ENQUEUED_SLOTS_PER_WG = 19,
  CL_WGCONST_BARRIER_EN = 20,
  CL_WGCONST_PRINTF_BASE_ADDR_HI = 21,
  CL_WGCONST_PRINTF_BASE_ADDR_LO = 22,
  CL_WGCONST_PRINTF_SIZE = 23,
  RSC_SHARED_COMMAND_COUNTER = 26,
  RSC_SHARED_RAND = 27,
  RSC_RSDEBUG_ADDR_HI = 28,
  RSC_RSDEBUG_ADDR_LO = 29,
  RSC_RSDEBUG_SIZE = 30,
  CL_WGCONST_SVM_ADDRESS_OFFSET_HI = 31,
  CL_WGCONST_SVM_ADDRESS_OFFSET_LO = 32,
  CL_WGCONST_MAX = 53
};

// Work-item input slots: the special-register slots of a kernel record.
enum VarnexSpecialRegister {
  VX_SPECIAL_LOCAL_ID_X = 0,
  VX_SPECIAL_LOCAL_ID_Y,
  VX_SPECIAL_LOCAL_ID_Z,
  VX_SPECIAL_GROUP_ID_X,
  VX_SPECIAL_GROUP_ID_Y,
  VX_SPECIAL_GROUP_ID_Z,
  VX_SPECIAL_GLOBAL_ID_X,
  VX_SPECIAL_GLOBAL_ID_Y,
  VX_SPECIAL_GLOBAL_ID_Z,
  VX_SPECIAL_REGISTER_COUNT
};
#define VX_SPECIAL_REGISTER_ABSENT 0xFFFFu

#undef VX_ABI_U32

#endif
