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
  // The size of a dimension's last group, which the group-edge test of
  // coefficient update takes instead of the enqueued size.
  CL_WGCONST_LAST_LSIZE0 = 7,
  CL_WGCONST_LAST_LSIZE1 = 8,
  CL_WGCONST_LAST_LSIZE2 = 9,
  CL_WGCONST_NUM_GROUPS0 = 10,
  CL_WGCONST_NUM_GROUPS1 = 11,
  CL_WGCONST_NUM_GROUPS2 = 12,
  // Group-id offsets of coefficient update; 0 without it.
  CL_WGCONST_GROUP_ID_OFFSET0 = 13,
  CL_WGCONST_GROUP_ID_OFFSET1 = 14,
  CL_WGCONST_GROUP_ID_OFFSET2 = 15,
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
  // The device-side lock word's address.
  CL_WGCONST_DEVICE_LOCK_ADDR_HI = 33,
  CL_WGCONST_DEVICE_LOCK_ADDR_LO = 34,
  // Device-side enqueue: where the parent's launch buffers lie and how far
  // each is filled; a 64-bit address is a pair, high word first.
  CL_WGCONST_MAX_NUM_CHILD_KERNELS = 35,
  CL_WGCONST_EVENT_UPDATE_ADDR_HI = 36,
  CL_WGCONST_EVENT_UPDATE_ADDR_LO = 37,
  CL_WGCONST_CTRL_STREAM_BASE_HI = 38,
  CL_WGCONST_CTRL_STREAM_BASE_LO = 39,
  CL_WGCONST_CTRL_STREAM_READ_OFFSET_HI = 40,
  CL_WGCONST_CTRL_STREAM_READ_OFFSET_LO = 41,
  CL_WGCONST_CTRL_STREAM_WRITE_OFFSET_HI = 42,
  CL_WGCONST_CTRL_STREAM_WRITE_OFFSET_LO = 43,
  CL_WGCONST_LMX_DATA_SEGMENT_BASE_HI = 44,
  CL_WGCONST_LMX_DATA_SEGMENT_BASE_LO = 45,
  CL_WGCONST_LMX_DATA_WRITE_OFFSET_HI = 46,
  CL_WGCONST_LMX_DATA_WRITE_OFFSET_LO = 47,
  CL_WGCONST_LMX_DATA_OFFSET = 48,
  CL_WGCONST_SHAREDS_BASE_HI = 49,
  CL_WGCONST_SHAREDS_BASE_LO = 50,
  CL_WGCONST_SHAREDS_WRITE_OFFSET_HI = 51,
  CL_WGCONST_SHAREDS_WRITE_OFFSET_LO = 52,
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

// Fields of a child kernel's row in a parent's enqueue table; 0 to 2 are
// 64-bit addresses.
enum VarnexChildField VX_ABI_U32 {
  VX_CHILD_PREGENERATED_STREAM = 0,
  VX_CHILD_ORIGINAL_LMX_DATA = 1,
  VX_CHILD_ORIGINAL_SHAREDS = 2,
  VX_CHILD_LMX_DATA_SIZE = 3,
  VX_CHILD_SHARED_SIZE = 4,
  VX_CHILD_CTRL_STREAM_SIZE = 5,
  VX_CHILD_LMX_SHARED_OFFSET = 6,
  VX_CHILD_FIELD_COUNT = 7,
};

// Register numbers of the special registers and function operands.
enum VarnexRegisterNumber VX_ABI_U32 {
  VX_INSTANCE_NUMBER_REGISTER = 10, // of register type VRT_InstanceNumber
  VX_COEFF_TASK_FUNCTION_REGISTER = 0xFFFFFFFDu,
  VX_KERNEL_FUNCTION_REGISTER = 0xFFFFFFFFu,
};

// Mutex numbers (the only source of the mutex opcodes); one work-item holds
// a mutex at a time.
enum VarnexLock VX_ABI_U32 {
  VX_LOCK_LOCAL_ATOMICS = 0, // the local-atomic bracket and control buffers
  VX_LOCK_PLATFORM = 4,
  VX_LOCK_PIPE = 5,
};

// Fields of the pipe object "opencl.pipe", 28 packed bytes: the packets'
// address (64 bits), then 32-bit words.
enum VarnexPipeField VX_ABI_U32 {
  VX_PIPE_PACKETS = 0,
  VX_PIPE_READ_INDEX = 1,
  VX_PIPE_WRITE_INDEX = 2,
  VX_PIPE_FREE_SLOTS = 3,
  VX_PIPE_CAPACITY = 4,
  VX_PIPE_COMMITTED = 5,
  VX_PIPE_FIELD_COUNT = 6,
};
#define VX_PIPE_OBJECT_BYTES 28u
// Byte offset of a 32-bit field (after the 64-bit packets address).
#define VX_PIPE_FIELD_OFFSET(Field) (8u + 4u * ((Field)-1u))

// The device's local (work-group) memory in bytes, as a runtime reports it.
#define VX_DEVICE_LOCAL_MEMORY_BYTES 32768u

#ifdef __cplusplus
// Dimension D's member of a run of three (an x, y, z triple of constants or
// inputs), of the same type.
inline CL_WGCONST VxWorkGroupConstant(CL_WGCONST X, unsigned D) {
  return static_cast<CL_WGCONST>(static_cast<unsigned>(X) + D);
}
inline VarnexSpecialRegister VxWorkItemInput(VarnexSpecialRegister X,
                                             unsigned D) {
  return static_cast<VarnexSpecialRegister>(static_cast<unsigned>(X) + D);
}
#endif

#undef VX_ABI_U32

#endif
