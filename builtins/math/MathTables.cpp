//===- MathTables.cpp - The math name tables and the math class rows ------===//
//
// Matching is by prefix and the first matching row wins, so the order is
// part of the data: a name comes before every name that is a prefix of it
// ("native_acosh", "native_acospi", "native_acos"; "modf*" before "mod*").
// A row that serves vectors lane by lane names the ForEachComponent
// instance of its scalar writer. The GLSL rows come in pairs, the ":m" row
// relaxed and its ":h" twin not (VX_GLSL_ROW_PAIR). "fmax" and "fmin" are
// class rows, which run first and so keep those names from the "fma" row.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

#include "BuiltinsWriterPass.h"

#include <iterator>

namespace {

// clang-format off
const BuiltinWriterEntry MathRows[] = {
    {"native_acosh", ForEachComponent<AcoshWriter>, 0, 0},
    {"native_acospi", ForEachComponent<AcospiWriter>, 0, 0},
    {"native_acos", ForEachComponent<AcosWriter>, 0, 0},
    {"native_asinh", ForEachComponent<AsinhWriter>, 0, 0},
    {"native_asinpi", ForEachComponent<AsinpiWriter>, 0, 0},
    {"native_asin", ForEachComponent<AsinWriter>, 0, 0},
    {"native_atan2pi", ForEachComponent<Atan2piWriter>, 0, 0},
    {"native_atan2", ForEachComponent<Atan2Writer>, 0, 0},
    {"native_atanh", ForEachComponent<AtanhWriter>, 0, 0},
    {"native_atanpi", AtanpiWriter, 0, 0},
    {"native_atan", AtanWriter, 0, 0},
    {"native_cbrt", ForEachComponent<CbrtWriter>, 0, 0},
    {"native_cosh", ForEachComponent<CoshWriter>, 0, 0},
    {"native_cospi", ForEachComponent<CospiWriter>, 0, 0},
    {"native_exp10", ForEachComponent<Exp10Writer>, 0, 0},
    {"native_exp2", Exp2Writer, 0, 0},
    {"native_expm1", ForEachComponent<Expm1Writer>, 0, 0},
    {"native_exp", NativeExpWriter, 0, 0},
    {"native_log1p", ForEachComponent<Log1pWriter>, 0, 0},
    {"native_powr", ForEachComponent<NativePowrWriter>, 0, 0},
    {"native_rootn", ForEachComponent<RootnWriter>, 0, 0},
    {"native_rsqrt", RsqrtWriter, 0, 0},
    {"native_sincos", ForEachComponent<SincosWriter>, 0, 0},
    {"native_sinh", ForEachComponent<SinhWriter>, 0, 0},
    {"native_sinpi", ForEachComponent<SinpiWriter>, 0, 0},
    {"native_tanh", ForEachComponent<TanhWriter>, 0, 0},
    {"native_tanpi", ForEachComponent<TanpiWriter>, 0, 0},
    {"half_exp2", Exp2Writer, 0, 0},
    {"half_exp10", ForEachComponent<Exp10Writer>, 0, 0},
    {"half_exp", ForEachComponent<NativeExpWriter>, 0, 0},
    {"half_log2", Log2Writer, 0, 0},
    {"half_log10", ForEachComponent<Log10Writer>, 0, 0},
    {"half_log", LogWriter, 0, 0},
    {"half_powr", ForEachComponent<NativePowrWriter>, 0, 0},
    {"half_rsqrt", RsqrtWriter, 0, 0},
    {"half_sqrt", SqrtWriter, 0, 0},
    {"acosh", ForEachComponent<AcoshWriter>, 0, 0},
    {"acospi", ForEachComponent<AcospiWriter>, 0, 0},
    {"acos", ForEachComponent<AcosWriter>, 0, 0},
    {"asinh", ForEachComponent<AsinhWriter>, 0, 0},
    {"asinpi", ForEachComponent<AsinpiWriter>, 0, 0},
    {"asin", ForEachComponent<AsinWriter>, 0, 0},
    {"atan2pi", ForEachComponent<Atan2piWriter>, 0, 0},
    {"atan2", ForEachComponent<Atan2Writer>, 0, 0},
    {"atanh", ForEachComponent<AtanhWriter>, 0, 0},
    {"atanpi", AtanpiWriter, 0, 0},
    {"atan", AtanWriter, 0, 0},
    {"cbrt", ForEachComponent<CbrtWriter>, 0, 0},
    {"ceil", CeilWriter, 0, 0},
    {"copysign", CopysignWriter, 0, 0},
    {"cosh", ForEachComponent<CoshWriter>, 0, 0},
    {"cospi", ForEachComponent<CospiWriter>, 0, 0},
    {"erfc", ForEachComponent<ErfcWriter>, 0, 0},
    {"erf", ForEachComponent<ErfWriter>, 0, 0},
    {"exp2", Exp2Writer, 0, 0},
    {"exp10", ForEachComponent<Exp10Writer>, 0, 0},
    {"expm1", ForEachComponent<Expm1Writer>, 0, 0},
    {"exp", ForEachComponent<ExpWriter>, 0, 0},
    {"fabs", FabsWriter, 0, 0},
    {"fdim", ForEachComponent<FdimWriter>, 0, 0},
    {"floor", ForEachComponent<FloorWriter>, 0, 0},
    {"fma", FmaWriter, 0, 0},
    {"fract", ForEachComponent<FractWriter>, 0, 0},
    {"frexp", ForEachComponent<FrexpWriter>, 0, 0},
    {"ilogb", IlogbWriter, 0, 0},
    {"ldexp", ForEachComponent<LdexpWriter>, 0, 0},
    {"log2", Log2Writer, 0, 0},
    {"log10", Log10Writer, 0, 0},
    {"log1p", ForEachComponent<Log1pWriter>, 0, 0},
    {"logb", ForEachComponent<LogbWriter>, 0, 0},
    {"log", LogWriter, 0, 0},
    {"lgamma_r", ForEachComponent<LgammaRWriter>, 0, 0},
    {"lgamma", ForEachComponent<LgammaWriter>, 0, 0},
    {"tgamma", ForEachComponent<TgammaWriter>, 0, 0},
    {"mad", FmaWriter, 0, 0},
    {"modf", ForEachComponent<ModfWriter>, 0, 0},
    {"nan", NanWriter, 0, 0},
    {"nextafter", ForEachComponentOwnHalf<NextafterWriter>, 0, 0},
    {"pown", ForEachComponent<PownWriter>, 0, 0},
    {"powr", ForEachComponent<PowrWriter>, 0, 0},
    {"pow", ForEachComponent<PowWriter>, 0, 0},
    {"remquo", ForEachComponent<RemquoWriter>, 0, 0},
    {"rint", ForEachComponent<RintWriter>, 0, 0},
    {"rootn", ForEachComponent<RootnWriter>, 0, 0},
    {"round", ForEachComponent<RoundWriter>, 0, 0},
    {"rsqrt", RsqrtWriter, 0, 0},
    {"sincos", ForEachComponent<SincosWriter>, 0, 0},
    {"sinh", ForEachComponent<SinhWriter>, 0, 0},
    {"sinpi", ForEachComponent<SinpiWriter>, 0, 0},
    {"sqrt", SqrtWriter, 0, 0},
    {"tanh", ForEachComponent<TanhWriter>, 0, 0},
    {"tanpi", ForEachComponent<TanpiWriter>, 0, 0},
    {"trunc", ForEachComponent<TruncWriter>, 0, 0},
    {"maxmag", ForEachComponent<MaxmagWriter>, 0, 0},
    {"minmag", ForEachComponent<MinmagWriter>, 0, 0},
};

// Longer names stay above their prefixes here too: "roundEven*" above "round*", or it would get
// the round writer in place of the rint one, and likewise "exp2*" above "exp*", "log2*" above
// "log*" and each hyperbolic name above its circular one. Many rows reuse the writers of MathRows,
// but the hyperbolic functions, sin, cos, tan and pow have GLSL writers of their own, and "exp*"
// takes NativeExpWriter. normalize is given the whole vector because each lane of its result
// depends on the length of all of them.
const BuiltinWriterEntry GLSLMathRows[] = {
    VX_GLSL_ROW_PAIR("asinh*", ForEachComponent<GLSLAsinhWriter>),
    VX_GLSL_ROW_PAIR("acosh*", ForEachComponent<GLSLAcoshWriter>),
    VX_GLSL_ROW_PAIR("atanh*", ForEachComponent<GLSLAtanhWriter>),
    VX_GLSL_ROW_PAIR("asin*", ForEachComponent<AsinWriter>),
    VX_GLSL_ROW_PAIR("acos*", ForEachComponent<AcosWriter>),
    VX_GLSL_ROW_PAIR("atan*", AtanWriter),
    VX_GLSL_ROW_PAIR("sinh*", ForEachComponent<GLSLSinhWriter>),
    VX_GLSL_ROW_PAIR("cosh*", ForEachComponent<GLSLCoshWriter>),
    VX_GLSL_ROW_PAIR("tanh*", ForEachComponent<GLSLTanhWriter>),
    VX_GLSL_ROW_PAIR("sin*", GLSLSinWriter),
    VX_GLSL_ROW_PAIR("cos*", GLSLCosWriter),
    VX_GLSL_ROW_PAIR("tan*", ForEachComponent<GLSLTanWriter>),
    VX_GLSL_ROW_PAIR("findLSB*", FindLSBWriter),
    VX_GLSL_ROW_PAIR("findMSB_u*", FindMSBUintWriter),
    VX_GLSL_ROW_PAIR("findMSB_i*", ForEachComponent<FindMSBIntWriter>),
    VX_GLSL_ROW_PAIR("roundEven*", ForEachComponent<RintWriter>),
    VX_GLSL_ROW_PAIR("round*", ForEachComponent<RoundWriter>),
    VX_GLSL_ROW_PAIR("normalize*", GLSLNormalizeWriter),
    VX_GLSL_ROW_PAIR("ceil*", CeilWriter),
    VX_GLSL_ROW_PAIR("exp2*", Exp2Writer),
    VX_GLSL_ROW_PAIR("exp*", NativeExpWriter),
    VX_GLSL_ROW_PAIR("abs*", FabsWriter),
    VX_GLSL_ROW_PAIR("log2*", Log2Writer),
    VX_GLSL_ROW_PAIR("log*", LogWriter),
    VX_GLSL_ROW_PAIR("pow*", ForEachComponent<GLSLPowWriter>),
    VX_GLSL_ROW_PAIR("modf*", ForEachComponent<ModfWriter>),
    VX_GLSL_ROW_PAIR("mod*", GLSLModWriter),
    VX_GLSL_ROW_PAIR("rem*", ForEachComponent<GLSLRemWriter>),
    VX_GLSL_ROW_PAIR("inversesqrt*", RsqrtWriter),
    VX_GLSL_ROW_PAIR("sqrt*", SqrtWriter),
    VX_GLSL_ROW_PAIR("floor*", ForEachComponent<FloorWriter>),
    VX_GLSL_ROW_PAIR("fma*", FmaWriter),
    VX_GLSL_ROW_PAIR("trunc*", ForEachComponent<TruncWriter>),
    VX_GLSL_ROW_PAIR("fract*", GLSLFractWriter),
    // Whole: a lane helper is shared by the signed and unsigned overloads
    // of one lane type, and only the declaration's name tells them apart.
    VX_GLSL_ROW_PAIR("max*", GLSLMaxWriter),
    VX_GLSL_ROW_PAIR("min*", GLSLMinWriter),
    VX_GLSL_ROW_PAIR("ldexp*", ForEachComponent<LdexpWriter>),
    VX_GLSL_ROW_PAIR("frexp*", ForEachComponent<FrexpWriter>),
    VX_GLSL_ROW_PAIR("quantizeToF16*", ForEachComponent<QuantizeToF16Writer>),
    VX_GLSL_ROW_PAIR("interpolateKVT*", InterpolateKVTWriter),
};

// These rows need no ForEachComponent: tan, remainder and hypot split vectors inside their own
// class. Some names are also callees of other writers, so a row cannot be renamed or dropped on
// its own. TanWriter calls "::KVT::RangeReduction" by exactly this spelling, RemainderWriter calls
// "fmod", and the half forms of tan, remainder and hypot call the float built-in of the same name.
// That holds for "native_hypot" as well, which shares its entry with "hypot" and so calls "hypot"
// for halves.
const BuiltinClassWriterEntry MathClassRows[] = {
    {"native_hypot", HypotWriterEntry},
    {"cos", CosWriterEntry},
    {"fmin", FminWriterEntry},
    {"fmax", FmaxWriterEntry},
    {"fmod", FmodWriterEntry},
    {"hypot", HypotWriterEntry},
    {"remainder", RemainderWriterEntry},
    {"sin", SinWriterEntry},
    {"tan", TanWriterEntry},
    {"::KVT::RangeReduction", RangeReductionWriterEntry},
};
// clang-format on

} // namespace

// Pairs the rows with their count, which std::size takes from the array itself, so a new row needs
// no other edit than its place in the order. A lookup of "exp10" passes "exp2" and stops at its
// own row; with "exp" moved above it, the name would silently get ExpWriter's body. The same holds
// for "log2", "log10", "log1p" and "logb" above "log", "pown" and "powr" above "pow", "erfc" above
// "erf", and "lgamma_r" above "lgamma".
BuiltinWriterTable MathBuiltinTable = {MathRows, std::size(MathRows)};
// Kept apart from MathBuiltinTable because the two give the same base name different bodies: "pow"
// is PowWriter there and GLSLPowWriter here, "exp" is ExpWriter there and NativeExpWriter here,
// and "asinh" differs in the same way. In one list under first-match lookup, the earlier row could
// hide the later one. The count is taken after the macro has expanded, so it covers both rows of
// each pair.
BuiltinWriterTable GLSLMathBuiltinTable = {GLSLMathRows,
                                           std::size(GLSLMathRows)};
// A table type of its own, since a class row holds an entry function that takes a
// BuiltinClassWriterArgs pointer, where the other tables hold functions over an argument list.
// MathRows has no row for "cos", "sin", "tan", "fmod", "hypot", "remainder" or "fmin", so between
// these two tables only this one serves them. The link also runs the other way: HypotWriter calls
// "sqrt", whose row is in MathRows, so both tables have to be available together.
BuiltinClassWriterTable MathClassWriterTable = {MathClassRows,
                                                std::size(MathClassRows)};
