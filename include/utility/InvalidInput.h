//===- InvalidInput.h - Refusing input before the generator ---------------===//
//
// A pass that meets input it cannot handle does not stop the process: it
// logs the reason and marks the function, and every kernel that reaches a
// marked function fails with that message.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_INVALIDINPUT_H
#define VX_INCLUDE_UTILITY_INVALIDINPUT_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Function;
} // namespace llvm

namespace Utility {

// The function attribute that carries the message.
constexpr const char *InvalidInputAttribute = "vx-invalid";

// Logs the message as an error and marks F with it; a function that is
// already marked keeps its first message.
void MarkInvalidInput(llvm::Function &F, llvm::StringRef Message);

// Marks F and every function that calls it, directly or not: inlining
// later would carry F's body into its callers without the mark.
void MarkInvalidInputWithCallers(llvm::Function &F, llvm::StringRef Message);

// The message F is marked with; empty when it is not marked.
llvm::StringRef GetInvalidInputMessage(const llvm::Function &F);

} // namespace Utility

#endif
