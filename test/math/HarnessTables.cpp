//===- HarnessTables.cpp - The tables the harness writes bodies with ------===//

#include "test/math/HarnessTables.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

using namespace llvm;

namespace vxacc {

// Wraps the math name table and the math class table as one-element lists. The arrays are static
// because an ArrayRef only points at its elements.
ArrayRef<const BuiltinWriterTable *> harnessTables() {
  static const BuiltinWriterTable *const Tables[] = {&MathBuiltinTable};
  return Tables;
}

ArrayRef<const BuiltinClassWriterTable *> harnessClassTables() {
  static const BuiltinClassWriterTable *const Tables[] = {
      &MathClassWriterTable};
  return Tables;
}

} // namespace vxacc
