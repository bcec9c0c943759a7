//===- HarnessTables.cpp - The tables the harness writes bodies with ------===//

#include "test/math/HarnessTables.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"

using namespace llvm;

namespace vxacc {

void installHarnessTables() {
  BuiltinsWriterPass::SetTableOverride({&MathBuiltinTable});
  SetClassWriterTableOverride({&MathClassWriterTable});
}

void removeHarnessTables() {
  BuiltinsWriterPass::ClearTableOverride();
  SetClassWriterTableOverride({});
}

} // namespace vxacc
