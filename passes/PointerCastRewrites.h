//===- PointerCastRewrites.h - Rewrites shared by the pointer-cast passes -===//
//
// On-chip memory keeps one register component per element, so an access
// through a pointer cast between elements of different widths names other
// components than the bytes it means. These rewrites turn such accesses into
// accesses of the elements the memory really holds. Each one first checks
// every user it would touch and changes nothing when one of them is a shape
// it does not handle: a half-rewritten object is worse than none, since the
// generator still refuses what is left.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PASSES_POINTERCASTREWRITES_H
#define VX_PASSES_POINTERCASTREWRITES_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/ValueHandle.h"

namespace llvm {
class AllocaInst;
class BitCastInst;
class IRBuilderBase;
class Instruction;
class Type;
class Value;
} // namespace llvm

namespace vxpasses {

// The bits of a scalar as the integer of its width (a bit cast of a
// floating-point value; an integer itself).
llvm::Value *BitsAsInteger(llvm::IRBuilderBase &B, llvm::Value *V);
// The low bits of an integer as a scalar of type T.
llvm::Value *LowBitsAs(llvm::IRBuilderBase &B, llvm::Value *V, llvm::Type *T);

// Replaces a [1 x E] stack object by one of type E. False when the object is
// not such an array or has a user the rewrite does not handle; then nothing
// changes.
bool RewriteSingleElementArray(llvm::AllocaInst *A);

// Lowers the users of B, a cast of Wide (a pointer to elements of SrcBits)
// to a pointer to elements of DstBits <= SrcBits, to accesses of whole wide
// elements. Casts it creates that need lowering in turn are appended to
// Worklist; casts it deletes become null there. False, with nothing
// changed, when some user is not handled.
bool LowerNarrowingCast(llvm::BitCastInst *B, llvm::Value *Wide,
                        unsigned SrcBits, unsigned DstBits,
                        llvm::SmallVectorImpl<llvm::WeakVH> &Worklist);

} // namespace vxpasses

#endif
