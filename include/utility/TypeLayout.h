//===- TypeLayout.h - Type sizes, alignments and register formats ---------===//
//
// The target lays data out by its own rules, not LLVM's data layout: a
// three-element vector is padded to four, an i1 takes a byte, a pointer's
// size depends on its address space, and struct sizes round to the least
// common multiple of their element alignments. Every component that lays out
// memory or allocates registers asks these functions so that all agree.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_TYPELAYOUT_H
#define VX_INCLUDE_UTILITY_TYPELAYOUT_H

#include "VarnexABI.h"

#include <cstdint>

namespace llvm {
class AllocaInst;
class Constant;
class Instruction;
class PointerType;
class StructType;
class Type;
class Value;
} // namespace llvm

namespace Utility {

// Number of 32-bit register components a value of the type occupies.
// NoPad3 keeps an outermost three-element vector at three components.
unsigned GetNumElements(const llvm::Type *T, bool NoPad3 = false);

// Components a private allocation reserves: its element count (1 when not a
// constant) times its type's components.
unsigned GetAllocaNumElements(const llvm::AllocaInst &AI);

// Byte size in the target's memory layout. NoPad3 as for GetNumElements.
unsigned GetByteSizeOfType(const llvm::Type *T, bool NoPad3 = false);

// Alignment in bytes; not necessarily a power of two (a 12-byte pointer is
// aligned to 12).
unsigned GetAlignmentOfType(const llvm::Type *T);

unsigned GetStructElementOffset(const llvm::StructType *ST, unsigned Index);

// Component offset of element Index inside an aggregate.
unsigned GetRegisterOffset(const llvm::Type *T, unsigned Index);

// Bytes per register component; 0 for a type without components.
unsigned GetByteSizeOfElement(const llvm::Type *T);

// The scalar byte size that every element of the type shares when it is laid
// out without padding; 0 when there is no such size.
unsigned GetTypeSizeIfConsistent(const llvm::Type *T);

// Strips array, pointer and vector layers.
llvm::Type *GetPrimitiveType(llvm::Type *T);
const llvm::Type *GetPrimitiveType(const llvm::Type *T);

// Whether V, a select or PHI of pointers (to_local's NULL or the pointer, as
// bytes), only names elements of Bits bits: every pointer it can be, through
// casts and further choices, is NULL or one to such elements.
bool ChoosesElementsOf(const llvm::Value *V, unsigned Bits);

// Strips array and pointer layers, stopping at a vector.
llvm::Type *GetArrayElementType(llvm::Type *T);
const llvm::Type *GetArrayElementType(const llvm::Type *T);

// Registers a pointer takes. Address spaces 6, 7 and 11 to 16 hold their
// pointee, so they take as many components as it has.
unsigned PointerSizeInRegs(const llvm::PointerType *PT);

// Registers a pointer of a fixed-size address space (0 to 5) takes; 0 to 3
// take the target's pointer width. Any other address space is a fatal error.
unsigned PointerSizeInRegsForAS(unsigned AddrSpace);

// The target's pointer width in registers (1 or 2) for the calling thread:
// the target machine gives it when it becomes current or changes its
// options, and 2 again when it goes.
void SetTargetPointerRegs(unsigned Regs);

// Register format of a value of the type.
agVX_REGFORMAT GetZRCFormat(const llvm::Type *T, bool Signed);

// Integer register format for a byte size.
agVX_REGFORMAT GetZRCIFormat(unsigned ByteSize, bool Signed);

// Bytes of one component of the format; 0 for formats without a size.
unsigned GetByteSizeOfRegFormat(const agVX_REGFORMAT &Format);

// Writes the scalar bytes of the constant, without any padding, into a
// zero-filled buffer and returns the position after the last byte. Zero,
// null, undefined and link-time values are skipped, not written.
uint8_t *TrimmedCopyConstant(const llvm::Constant *C, uint8_t *Out);

// Whether a boolean result must exist as a scalar 0/1 value, not only as a
// branch or select condition.
bool NeedsScalarBooleanResult(const llvm::Instruction *I);

} // namespace Utility

#endif
