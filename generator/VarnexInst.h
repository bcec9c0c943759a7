//===- VarnexInst.h - Varnex instruction, operand and function records ----===//
//
// While a kernel is translated its Varnex program lives as heap records: one
// VarnexFunction per translated LLVM function, holding the VarnexInsts
// appended to it in program order, each pointing at the VarnexOperands it
// reads and writes. Operands belong to the generator's allocation services;
// an instruction never owns them. When the kernel is finished the generator
// flattens these records into the shader compiler library's input records.
//
//===----------------------------------------------------------------------===//

#ifndef VX_GENERATOR_VARNEXINST_H
#define VX_GENERATOR_VARNEXINST_H

#include "VarnexABI.h"
#include "VarnexRecords.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/Support/Allocator.h"

#include <cstdint>
#include <vector>

struct VarnexInputInst;

namespace llvm {
class MDNode;
class Value;
class VarnexGenerator;
} // namespace llvm

// What a pointer operand holds.
enum VarnexPointerKind : uint32_t {
  VPK_None = 0,
  VPK_Address = 1, // a memory address (one word with 32-bit pointers)
  VPK_Offset = 2,  // an offset into private, local or register-array storage
  VPK_Generic = 3, // low word, high word, address-space tag
};

// Return positions of a VarnexFunction.
enum : uint32_t {
  VX_RETURN_POSITION_UNSET = 0xFFFFFFFFu,
  VX_RETURN_POSITION_SEVERAL = 0xFFFFFFFEu,
};

// One register, immediate or memory reference.
struct VarnexOperand {
  // The LLVM value the operand stands for; null for immediates, array
  // elements, memory references and anonymous temporaries.
  const llvm::Value *Val = nullptr;
  uint32_t RegisterType = VRT_Temporary;
  agVX_REGFORMAT Format = VXFMT_F32;
  uint32_t ComponentCount = 0;
  // The register; for labels, images and samplers the plain index; for an
  // immediate the 32-bit pattern itself.
  uint32_t Register = 0;
  uint32_t PointerKind = VPK_None;
  uint16_t Swizzle = VX_SWIZZLE_XXXX;
  // Bank for register type 3, array number for 20, 2 for image state,
  // independence number for memory references.
  uint8_t Qualifier = 0;
  // Relative addressing: the element is selected by this operand's value.
  VarnexOperand *IndexOperand = nullptr;
  uint32_t ElementWidth = 1; // components per indexed element

  bool isImmediate() const { return RegisterType == VRT_Immediate; }
  bool isTemporary() const { return RegisterType == VRT_Temporary; }
  // The channel the operand starts at (its x selector).
  unsigned startChannel() const { return Swizzle & 7; }
};

enum : unsigned { VX_MAX_SOURCES = 8 };

// One Varnex instruction.
struct VarnexInst {
  VarnexOperand *Sources[VX_MAX_SOURCES] = {};
  VarnexOperand *Dest = nullptr;
  // Component 1 of the destination, for the opcodes that write a pair.
  VarnexOperand *Dest2 = nullptr;
  uint32_t Line = 0;
  const llvm::MDNode *Scope = nullptr;
  const llvm::MDNode *InlinedAt = nullptr;
  uint32_t Opcode = 0;
  uint32_t DestModifier = 0; // the low byte reaches the library
  uint8_t Flag = 0;          // negates the first source
  uint8_t ModifierPresent = 0;
  uint32_t AuxWord = 0; // the emitter's own, never passed on
  uint32_t TypeBits = 0;
  uint8_t ExtraFlag = 0;

  unsigned getNumSources() const {
    unsigned N = 0;
    while (N < VX_MAX_SOURCES && Sources[N])
      ++N;
    return N;
  }
};

// One translated LLVM function.
struct VarnexFunction {
  VarnexFunction() { Instructions.reserve(50); }
  VarnexFunction(const VarnexFunction &) = delete;
  VarnexFunction &operator=(const VarnexFunction &) = delete;

  // Program order; the first is the function's label record (opcode 133)
  // whose only source is the function's own operand.
  std::vector<VarnexInst *> Instructions;
  // Holds the instructions, which live as long as the function.
  llvm::BumpPtrAllocator Arena;
  VarnexOperand *StackOperand = nullptr;
  VarnexOperand *ReturnOperand = nullptr;
  uint32_t ReturnPosition = VX_RETURN_POSITION_UNSET;
  // Source location stamped into every appended instruction.
  uint32_t CurrentLine = 0;
  const llvm::MDNode *CurrentScope = nullptr;
  const llvm::MDNode *CurrentInlinedAt = nullptr;

  // The function's own operand: the only source of its label record.
  const VarnexOperand *getLabelOperand() const;
};

// Type and precision selectors of an appended record.
enum : uint32_t {
  VX_TYPE_NONE = 5, // no type bits
  VX_PRECISION_NONE = 2,
};

// The record family: every Varnex record is appended through one of these,
// stamped with F's current source location. One name per shape:
//  - plain: the opcode and its sources (at most eight), no type bits;
//  - typed: also the negate flag, the destination modifier, the emitter's
//    auxiliary word and the type and precision selectors;
//  - copy: Dest = Source by a mov record;
//  - no operands: the opcode alone.
// Dest, when given, becomes the record's destination as it is; the opcodes
// that write a word pair want SetVarnexInstDest instead.
VarnexInst *EmitPlainInst(VarnexFunction *F, VarnexOpcode Opcode,
                          llvm::ArrayRef<VarnexOperand *> Sources,
                          VarnexOperand *Dest = nullptr);
// What a typed record sets beyond its opcode and sources, by name; a call
// states only the fields it changes.
struct VarnexTypedFields {
  uint8_t Negate = 0;    // negates the first source
  uint32_t Modifier = 0; // the destination modifier
  uint32_t AuxWord = 0;  // the emitter's own word, never passed on
  uint32_t TypeSelector = VX_TYPE_NONE;
  uint32_t PrecisionSelector = VX_PRECISION_NONE;

  static VarnexTypedFields negated() {
    VarnexTypedFields T;
    T.Negate = 1;
    return T;
  }
  // The type and precision selectors (the memory order code and scope of an
  // atomic record).
  static VarnexTypedFields selectors(uint32_t Type, uint32_t Precision) {
    VarnexTypedFields T;
    T.TypeSelector = Type;
    T.PrecisionSelector = Precision;
    return T;
  }
};
VarnexInst *EmitTypedInst(VarnexFunction *F, VarnexOpcode Opcode,
                          llvm::ArrayRef<VarnexOperand *> Sources,
                          const VarnexTypedFields &Fields);
VarnexInst *EmitCopyInst(VarnexFunction *F, VarnexOperand *Dest,
                         VarnexOperand *Source);
VarnexInst *EmitNoOperandInst(VarnexFunction *F, VarnexOpcode Opcode,
                              uint32_t TypeSelector = VX_TYPE_NONE,
                              uint32_t PrecisionSelector = VX_PRECISION_NONE);

// Sets the opcode and clears every other field but the source location.
void InitVarnexInst(VarnexInst *I, VarnexOpcode Opcode);

void FillVarnexInst(VarnexInst *I, VarnexOpcode Opcode,
                    llvm::ArrayRef<VarnexOperand *> Sources,
                    const VarnexTypedFields &Fields);

void SetVarnexInstFlags(VarnexInst *I, uint32_t Bits);

// The type bits EmitTypedInst gives for a type and precision selector.
uint32_t GetVarnexTypeBits(uint32_t TypeSelector, uint32_t PrecisionSelector);

// The opcodes whose destination is a word pair: add.addr, add64, mad.addr.
bool WritesWordPair(uint32_t Opcode);

// Destination = component 0 of the operand; the opcodes that write a pair of
// words (1, 2 and 6) also get component 1 as second destination.
void SetVarnexInstDest(llvm::VarnexGenerator &G, VarnexInst *I,
                       VarnexOperand *Dest);

// Number of input records the instruction becomes.
uint32_t CountInputInsts(const VarnexInst *I);

// Writes the instruction's input records from Out on; returns how many.
uint32_t EmitInputInstructions(const VarnexInst *I, VarnexInputInst *Out);

// Swizzles by start channel and by component count.
uint16_t GetStartChannelSwizzle(unsigned Channel);
uint16_t GetWidthSwizzle(unsigned Components);

#endif
