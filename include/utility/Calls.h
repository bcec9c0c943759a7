//===- Calls.h - Creating calls that keep their callee's convention -------===//
//
// Front ends declare built-ins spir_func and kernels spir_kernel, and LLVM's
// InstCombine turns a call whose convention differs from its callee's into
// unreachable. Every call the library creates is made here and takes its
// callee's calling convention.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_CALLS_H
#define VX_INCLUDE_UTILITY_CALLS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/Twine.h"

namespace llvm {
class CallInst;
class Function;
class Instruction;
class IRBuilderBase;
class Value;
} // namespace llvm

namespace Utility {

llvm::CallInst *CreateCall(llvm::IRBuilderBase &B, llvm::Function *Callee,
                           llvm::ArrayRef<llvm::Value *> Args,
                           const llvm::Twine &Name = "");

llvm::CallInst *CreateCall(llvm::Function *Callee,
                           llvm::ArrayRef<llvm::Value *> Args,
                           const llvm::Twine &Name,
                           llvm::Instruction *InsertBefore);

// Where a call that takes V as an operand goes first: directly after an
// instruction, after the PHIs (and debug and lifetime markers) of a PHI's
// block, and at the top of F's entry block for an argument or a constant.
llvm::Instruction *InsertionPointAfter(llvm::Value *V, llvm::Function &F);

} // namespace Utility

#endif
