//===- HarnessTables.h - The tables the harness writes bodies with --------===//

#ifndef VX_TEST_MATH_HARNESSTABLES_H
#define VX_TEST_MATH_HARNESSTABLES_H

#include "llvm/ADT/ArrayRef.h"

struct BuiltinWriterTable;
struct BuiltinClassWriterTable;

namespace vxacc {
// The library's math name table and math class rows, searched in place of
// the API's tables.
llvm::ArrayRef<const BuiltinWriterTable *> harnessTables();
llvm::ArrayRef<const BuiltinClassWriterTable *> harnessClassTables();
} // namespace vxacc

#endif
