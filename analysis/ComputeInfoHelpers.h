//===- ComputeInfoHelpers.h - Shared readers of the ComputeInfo files -----===//
//
// Small readers of named metadata and names that the scan and the queries of
// ComputeInfo share. Private to analysis/.
//
//===----------------------------------------------------------------------===//

#ifndef VX_ANALYSIS_COMPUTEINFOHELPERS_H
#define VX_ANALYSIS_COMPUTEINFOHELPERS_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
class CallBase;
class Function;
class GlobalVariable;
class MDNode;
class Metadata;
class Module;
class Value;

namespace computeinfo {

// An unsigned decimal string; 0 when it is no string, does not parse or does
// not fit in 32 bits.
unsigned parseDecimal(const Metadata *MD);

// The text of an MDString operand, empty otherwise.
StringRef getString(const Metadata *MD);

// The function that a metadata operand wraps, or null.
Function *getWrappedFunction(const Metadata *MD);

// Operand 0 of the named node that carries the plain name of a graphics
// module variable ("_I" followed by length and name), or null.
const MDNode *getModuleVariableTuple(const GlobalVariable *G);

// The callee's name without its parameter codes; empty for indirect calls.
StringRef getDemangledCallee(const CallBase *CB);

// True when the call's callee is a declaration whose demangled name begins
// with the prefix.
bool callsDeclaredWithPrefix(const CallBase *CB, StringRef Prefix);

} // namespace computeinfo
} // namespace llvm

#endif
