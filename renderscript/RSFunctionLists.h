//===- RSFunctionLists.h - The runtime functions the GPU compile supports -===//

#ifndef VX_RENDERSCRIPT_RSFUNCTIONLISTS_H
#define VX_RENDERSCRIPT_RSFUNCTIONLISTS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

// Demangled names, sorted in ascending byte order.
llvm::ArrayRef<llvm::StringRef> GetRSSupportedFunctionNames();
// Prefixes, in the order they are tested.
llvm::ArrayRef<llvm::StringRef> GetRSSupportedFunctionPrefixes();

// The name is in the list (binary search) or begins with one of the
// prefixes.
bool IsRSSupportedFunctionName(llvm::StringRef DemangledName);

#endif
