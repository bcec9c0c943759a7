//===- Names.h - Taking built-in names apart and building them ------------===//
//
// Built-ins arrive as declarations with Itanium-style names ("_Z", a decimal
// length, the identifier, parameter codes); graphics module variables carry
// their name behind a two-character prefix and a length. Lowerings match on
// the bare identifier; passes that declare new built-ins build the mangled
// name with the library's own type codes.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_NAMES_H
#define VX_INCLUDE_UTILITY_NAMES_H

#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class FunctionType;
} // namespace llvm

namespace Utility {

// The identifier of a mangled name; with KeepParameterCodes, the identifier
// and everything after it. Rest, when given, receives the text after the
// identifier. Any other name is returned unchanged and Rest is not written.
llvm::StringRef DemangleFunctionName(llvm::StringRef Name,
                                     bool KeepParameterCodes = false,
                                     llvm::StringRef *Rest = nullptr);

// The identifier of a value name made of two prefix characters, a decimal
// length and the identifier (for example "_I5color").
llvm::StringRef DemangleValueName(llvm::StringRef Name);

// "_Z", the length, the name, then the codes of the return type and of each
// parameter. Integer codes carry no signedness.
std::string GetMangledName(llvm::StringRef Name, llvm::FunctionType *FT);

// Whether the bare name is an OpenCL pipe built-in.
bool IsPipeFunction(llvm::StringRef Name);

} // namespace Utility

#endif
