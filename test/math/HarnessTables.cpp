//===- HarnessTables.cpp - The tables the harness writes bodies with ------===//

#include "test/math/HarnessTables.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "builtins/math/MathWriters.h"

#include <iterator>

using namespace llvm;

namespace vxmath {

namespace {
const BuiltinWriterEntry Rows[] = {
    {"rint", RintWriter, 0, 0},
    {"sqrt", SqrtWriter, 0, 0},
};
const BuiltinWriterTable Table = {Rows, std::size(Rows)};
const BuiltinClassWriterEntry ClassRows[] = {{"fmod", FmodWriterEntry}};
const BuiltinClassWriterTable ClassTable = {ClassRows, std::size(ClassRows)};
} // namespace

void installHarnessTables() {
  BuiltinsWriterPass::SetTableOverride({&Table, &MathBuiltinTable});
  SetClassWriterTableOverride({&ClassTable, &MathClassWriterTable});
}

void removeHarnessTables() {
  BuiltinsWriterPass::ClearTableOverride();
  SetClassWriterTableOverride({});
}

} // namespace vxmath
