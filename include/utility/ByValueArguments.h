//===- ByValueArguments.h - Kernel arguments passed by value --------------===//
//
// A by-value kernel argument reaches the kernel as the address of its bytes,
// in memory every work-item of the launch shares. Reading it there is
// sound; anything else needs a copy of the work-item's own.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_BYVALUEARGUMENTS_H
#define VX_INCLUDE_UTILITY_BYVALUEARGUMENTS_H

namespace llvm {
class AllocaInst;
class Argument;
class ComputeInfo;
class Instruction;
} // namespace llvm

namespace Utility {

// Why the by-value argument A cannot be read in place (it is written, its
// address escapes, or it meets another pointer), or null when every use
// only reads it. Without CI a PHI or select of it counts as a meeting.
const char *ByValueInPlaceFailure(const llvm::Argument &A,
                                  const llvm::ComputeInfo *CI);

// Gives A a private copy before Pos: a stack slot "ByValArgAlloca" takes
// every use of A and is filled from A by the load "ArgLoad".
llvm::AllocaInst *CopyByValueArgument(llvm::Argument &A,
                                      llvm::Instruction *Pos);

} // namespace Utility

#endif
