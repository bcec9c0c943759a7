//===- BlockLayout.h - The order in which a function's blocks are written -===//
//
// The instances of a slot run in lockstep, and the one whose program counter
// is lowest runs first. So that instances meet again where paths join, a
// block must come after every block that can run before it on a path
// without loop back edges, and every loop's blocks must come before the
// blocks that follow the loop.
//
//===----------------------------------------------------------------------===//

#ifndef VX_GENERATOR_BLOCKLAYOUT_H
#define VX_GENERATOR_BLOCKLAYOUT_H

#include "llvm/ADT/SmallVector.h"

namespace llvm {
class BasicBlock;
class Function;

// Every block of F once: the blocks reachable from the entry in that order,
// then the unreachable ones in layout order. A function whose cycles are
// not all natural loops keeps its layout order.
SmallVector<const BasicBlock *, 32> LayOutBlocks(const Function &F);

} // namespace llvm

#endif
