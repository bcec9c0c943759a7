//===- RefusedBuiltins.h - Why a kernel's built-in call was refused -------===//
//
// The library logs a built-in it cannot lower under its mangled name, and
// the kernel fails without saying which kernel or which built-in the source
// wrote. These lines say both, from the log and the compiled module.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_COMMON_REFUSEDBUILTINS_H
#define VX_TOOLS_COMMON_REFUSEDBUILTINS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <string>
#include <vector>

namespace llvm {
class Module;
} // namespace llvm

namespace vxtools {

// For each kernel of Failed that calls a built-in named by one of the log's
// "No lowering for NAME" lines: "kernel 'K': NAME(PARAMETERS) is not
// supported (WHY)", the name and parameters as the source writes them.
std::vector<std::string>
refusedBuiltinLines(const llvm::Module &M, llvm::ArrayRef<std::string> Failed,
                    llvm::ArrayRef<std::string> LogLines);

// The source-level form of a mangled built-in name: "get_sub_group_size()",
// "sub_group_reduce_add(int)"; the name itself when it is not mangled.
std::string sourceCallName(const llvm::Module &M, llvm::StringRef Mangled);

} // namespace vxtools

#endif
