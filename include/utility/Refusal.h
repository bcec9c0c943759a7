//===- Refusal.h - Input a pass cannot handle fails its kernels -----------===//
//
// A pass that meets IR it cannot handle leaves the function as it found it,
// logs why and marks it; every kernel that reaches a marked function fails
// with that message instead of being compiled from a half-done rewrite.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_REFUSAL_H
#define VX_INCLUDE_UTILITY_REFUSAL_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Function;
} // namespace llvm

namespace Utility {

// The function attribute that carries the message.
constexpr const char *InvalidFunctionAttr = "vx-invalid";

// Logs the message as an error and marks F with it; the first message wins.
void RefuseFunction(llvm::Function &F, llvm::StringRef Message);

// The message F was marked with; empty when it was not.
llvm::StringRef GetRefusal(const llvm::Function &F);

} // namespace Utility

#endif
