//===- HarnessTables.cpp - The tables the harness writes bodies with ------===//

#include "test/math/HarnessTables.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "builtins/math/MathWriters.h"

#include <iterator>

using namespace llvm;

namespace vxacc {

namespace {
// The scalar forms only: the harness calls nothing else.
const BuiltinWriterEntry Rows[] = {
    {"atan", AtanWriter, 0, 0},           {"ceil", CeilWriter, 0, 0},
    {"copysign", CopysignWriter, 0, 0},   {"exp2", Exp2Writer, 0, 0},
    {"fabs", FabsWriter, 0, 0},           {"fdim", FdimWriter, 0, 0},
    {"floor", FloorWriter, 0, 0},         {"fma", FmaWriter, 0, 0},
    {"fract", FractWriter, 0, 0},         {"frexp", FrexpWriter, 0, 0},
    {"ldexp", LdexpWriter, 0, 0},         {"log2", Log2Writer, 0, 0},
    {"lgamma", LgammaWriter, 0, 0},       {"tgamma", TgammaWriter, 0, 0},
    {"modf", ModfWriter, 0, 0},           {"nan", NanWriter, 0, 0},
    {"nextafter", NextafterWriter, 0, 0}, {"remquo", RemquoWriter, 0, 0},
    {"rint", RintWriter, 0, 0},           {"round", RoundWriter, 0, 0},
    {"rsqrt", RsqrtWriter, 0, 0},         {"sincos", SincosWriter, 0, 0},
    {"sqrt", SqrtWriter, 0, 0},           {"trunc", TruncWriter, 0, 0},
    {"maxmag", MaxmagWriter, 0, 0},       {"minmag", MinmagWriter, 0, 0},
};
const BuiltinWriterTable Table = {Rows, std::size(Rows)};
const BuiltinClassWriterEntry ClassRows[] = {{"fmod", FmodWriterEntry}};
const BuiltinClassWriterTable ClassTable = {ClassRows, std::size(ClassRows)};
} // namespace

void installHarnessTables() {
  BuiltinsWriterPass::SetTableOverride({&Table});
  SetClassWriterTableOverride({&ClassTable});
}

void removeHarnessTables() {
  BuiltinsWriterPass::ClearTableOverride();
  SetClassWriterTableOverride({});
}

} // namespace vxacc
