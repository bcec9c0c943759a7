//===- MathTableTest.cpp - The math and geometric tables, row by row ------===//
//
// The rows are compared with the test's own copy of the tables (pattern,
// writer, whole or per lane, in order), and every name of a generated
// kernel that calls each overload of these families, float and half, at
// every width (and every as_ of every same-sized source), is matched as the
// writing pass matches it: it must reach the row of its own name (the row of
// its width for the geometric functions), and every row must be reached.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "test/common/ClangKernel.h"
#include "utility/Names.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

#include "gtest/gtest.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Checks which row of the built-in tables serves which function name, in two steps. The expected
// rows are first compared with the real tables by index, with writer names resolved to function
// pointers through the list of writers. Then a kernel is generated from the families, the as_
// targets and names derived from the GLSL patterns; each function it leaves declared is looked up,
// and the row found is compared with the one its name calls for. The rows reached are collected by
// address, so that at the end a row that no name arrives at fails the test.
struct WriterNames {
  const char *Name;
  BuiltinWriterFn Whole;
  BuiltinWriterFn PerLane;
};

// Writer is kept as text and resolved by writerOf(), so a mismatch can be reported by name.
// PerLane selects the form of the writer that is wrapped to run once per component.
struct ExpectedRow {
  const char *Pattern;
  const char *Writer;
  bool PerLane;
};

// Class rows are matched by whole name, not by pattern, and hold an entry function that can be
// compared directly.
struct ExpectedClassRow {
  const char *Name;
  void (*Entry)(BuiltinClassWriterArgs *);
};

// Every writer of the tables, whole and per lane.
#define VX_W(W) {#W, W, ForEachComponent<W>},
// Each entry ties a writer's spelling to its two function pointers. A writer that an expected row
// names must be listed here, otherwise writerOf() finds nothing and the row check stops.
const WriterNames Writers[] = {
    // clang-format off
VX_W(AcosWriter)
VX_W(AcoshWriter)
VX_W(AcospiWriter)
VX_W(AsinWriter)
VX_W(AsinhWriter)
VX_W(AsinpiWriter)
VX_W(Atan2Writer)
VX_W(Atan2piWriter)
VX_W(AtanWriter)
VX_W(AtanhWriter)
VX_W(AtanpiWriter)
VX_W(CbrtWriter)
VX_W(CeilWriter)
VX_W(CopysignWriter)
VX_W(CoshWriter)
VX_W(CospiWriter)
VX_W(CrossWriter)
VX_W(DistanceDv2Writer)
VX_W(DistanceDv3Writer)
VX_W(DistanceDv4Writer)
VX_W(DistanceWriter)
VX_W(DotWriter)
VX_W(ErfWriter)
VX_W(ErfcWriter)
VX_W(Exp10Writer)
VX_W(Exp2Writer)
VX_W(ExpWriter)
VX_W(Expm1Writer)
VX_W(FabsWriter)
VX_W(FastLengthDv2Writer)
VX_W(FastLengthDv3Writer)
VX_W(FastLengthDv4Writer)
VX_W(FdimWriter)
VX_W(FindLSBWriter)
VX_W(FindMSBIntWriter)
VX_W(FindMSBUintWriter)
VX_W(FloorWriter)
VX_W(FmaWriter)
VX_W(FractWriter)
VX_W(FrexpWriter)
VX_W(GLSLAcoshWriter)
VX_W(GLSLAsinhWriter)
VX_W(GLSLAtanhWriter)
VX_W(GLSLCosWriter)
VX_W(GLSLCoshWriter)
VX_W(GLSLCrossWriter)
VX_W(GLSLDistanceWriter)
VX_W(GLSLFractWriter)
VX_W(GLSLLengthWriter)
VX_W(GLSLMaxWriter)
VX_W(GLSLMinWriter)
VX_W(GLSLModWriter)
VX_W(GLSLNormalizeWriter)
VX_W(GLSLPowWriter)
VX_W(GLSLRemWriter)
VX_W(GLSLSinWriter)
VX_W(GLSLSinhWriter)
VX_W(GLSLTanWriter)
VX_W(GLSLTanhWriter)
VX_W(IlogbWriter)
VX_W(InterpolateKVTWriter)
VX_W(LdexpWriter)
VX_W(LengthDv2Writer)
VX_W(LengthDv3Writer)
VX_W(LengthDv4Writer)
VX_W(LengthWriter)
VX_W(LgammaRWriter)
VX_W(LgammaWriter)
VX_W(Log10Writer)
VX_W(Log1pWriter)
VX_W(Log2Writer)
VX_W(LogWriter)
VX_W(LogbWriter)
VX_W(MaxmagWriter)
VX_W(MinmagWriter)
VX_W(ModfWriter)
VX_W(NanWriter)
VX_W(NativeExpWriter)
VX_W(NativePowrWriter)
// nextafter steps halves in a half body of its own.
{"NextafterWriter", NextafterWriter, ForEachComponentOwnHalf<NextafterWriter>},
VX_W(NormalizeDv2Writer)
VX_W(NormalizeDv3Writer)
VX_W(NormalizeDv4Writer)
VX_W(NormalizeWriter)
VX_W(PowWriter)
VX_W(PownWriter)
VX_W(PowrWriter)
VX_W(QuantizeToF16Writer)
VX_W(RemquoWriter)
VX_W(RintWriter)
VX_W(RootnWriter)
VX_W(RoundWriter)
VX_W(RsqrtWriter)
VX_W(SincosWriter)
VX_W(SinhWriter)
VX_W(SinpiWriter)
VX_W(SqrtWriter)
VX_W(TanhWriter)
VX_W(TanpiWriter)
VX_W(TgammaWriter)
VX_W(TruncWriter)
VX_W(VecStepDv16Writer)
VX_W(VecStepDv2Writer)
VX_W(VecStepDv4Writer)
VX_W(VecStepDv8Writer)
VX_W(VecStepWriter)
    // clang-format on
};
#undef VX_W

// Pattern, writer, served per lane.
// clang-format off
const ExpectedRow MathRows[] = {
    {"native_acosh", "AcoshWriter", true},
    {"native_acospi", "AcospiWriter", true},
    {"native_acos", "AcosWriter", true},
    {"native_asinh", "AsinhWriter", true},
    {"native_asinpi", "AsinpiWriter", true},
    {"native_asin", "AsinWriter", true},
    {"native_atan2pi", "Atan2piWriter", true},
    {"native_atan2", "Atan2Writer", true},
    {"native_atanh", "AtanhWriter", true},
    {"native_atanpi", "AtanpiWriter", false},
    {"native_atan", "AtanWriter", false},
    {"native_cbrt", "CbrtWriter", true},
    {"native_cosh", "CoshWriter", true},
    {"native_cospi", "CospiWriter", true},
    {"native_exp10", "Exp10Writer", true},
    {"native_exp2", "Exp2Writer", false},
    {"native_expm1", "Expm1Writer", true},
    {"native_exp", "NativeExpWriter", false},
    {"native_log1p", "Log1pWriter", true},
    {"native_powr", "NativePowrWriter", true},
    {"native_rootn", "RootnWriter", true},
    {"native_rsqrt", "RsqrtWriter", false},
    {"native_sincos", "SincosWriter", true},
    {"native_sinh", "SinhWriter", true},
    {"native_sinpi", "SinpiWriter", true},
    {"native_tanh", "TanhWriter", true},
    {"native_tanpi", "TanpiWriter", true},
    {"half_exp2", "Exp2Writer", false},
    {"half_exp10", "Exp10Writer", true},
    {"half_exp", "NativeExpWriter", true},
    {"half_log2", "Log2Writer", false},
    {"half_log10", "Log10Writer", true},
    {"half_log", "LogWriter", false},
    {"half_powr", "NativePowrWriter", true},
    {"half_rsqrt", "RsqrtWriter", false},
    {"half_sqrt", "SqrtWriter", false},
    {"acosh", "AcoshWriter", true},
    {"acospi", "AcospiWriter", true},
    {"acos", "AcosWriter", true},
    {"asinh", "AsinhWriter", true},
    {"asinpi", "AsinpiWriter", true},
    {"asin", "AsinWriter", true},
    {"atan2pi", "Atan2piWriter", true},
    {"atan2", "Atan2Writer", true},
    {"atanh", "AtanhWriter", true},
    {"atanpi", "AtanpiWriter", false},
    {"atan", "AtanWriter", false},
    {"cbrt", "CbrtWriter", true},
    {"ceil", "CeilWriter", false},
    {"copysign", "CopysignWriter", false},
    {"cosh", "CoshWriter", true},
    {"cospi", "CospiWriter", true},
    {"erfc", "ErfcWriter", true},
    {"erf", "ErfWriter", true},
    {"exp2", "Exp2Writer", false},
    {"exp10", "Exp10Writer", true},
    {"expm1", "Expm1Writer", true},
    {"exp", "ExpWriter", true},
    {"fabs", "FabsWriter", false},
    {"fdim", "FdimWriter", true},
    {"floor", "FloorWriter", true},
    {"fma", "FmaWriter", false},
    {"fract", "FractWriter", true},
    {"frexp", "FrexpWriter", true},
    {"ilogb", "IlogbWriter", false},
    {"ldexp", "LdexpWriter", true},
    {"log2", "Log2Writer", false},
    {"log10", "Log10Writer", false},
    {"log1p", "Log1pWriter", true},
    {"logb", "LogbWriter", true},
    {"log", "LogWriter", false},
    {"lgamma_r", "LgammaRWriter", true},
    {"lgamma", "LgammaWriter", true},
    {"tgamma", "TgammaWriter", true},
    {"mad", "FmaWriter", false},
    {"modf", "ModfWriter", true},
    {"nan", "NanWriter", false},
    {"nextafter", "NextafterWriter", true},
    {"pown", "PownWriter", true},
    {"powr", "PowrWriter", true},
    {"pow", "PowWriter", true},
    {"remquo", "RemquoWriter", true},
    {"rint", "RintWriter", true},
    {"rootn", "RootnWriter", true},
    {"round", "RoundWriter", true},
    {"rsqrt", "RsqrtWriter", false},
    {"sincos", "SincosWriter", true},
    {"sinh", "SinhWriter", true},
    {"sinpi", "SinpiWriter", true},
    {"sqrt", "SqrtWriter", false},
    {"tanh", "TanhWriter", true},
    {"tanpi", "TanpiWriter", true},
    {"trunc", "TruncWriter", true},
    {"maxmag", "MaxmagWriter", true},
    {"minmag", "MinmagWriter", true},
};

// Order matters, because a lookup takes the first row that matches. A longer stem therefore stands
// above the shorter one it begins with: asinh before asin, exp2 before exp, log2 before log, modf
// before mod, roundEven before round. Each stem has a :m row followed directly by its :h row with
// the same writer.
const ExpectedRow GLSLMathRows[] = {
    {"asinh*:m", "GLSLAsinhWriter", true},
    {"asinh*:h", "GLSLAsinhWriter", true},
    {"acosh*:m", "GLSLAcoshWriter", true},
    {"acosh*:h", "GLSLAcoshWriter", true},
    {"atanh*:m", "GLSLAtanhWriter", true},
    {"atanh*:h", "GLSLAtanhWriter", true},
    {"asin*:m", "AsinWriter", true},
    {"asin*:h", "AsinWriter", true},
    {"acos*:m", "AcosWriter", true},
    {"acos*:h", "AcosWriter", true},
    {"atan*:m", "AtanWriter", false},
    {"atan*:h", "AtanWriter", false},
    {"sinh*:m", "GLSLSinhWriter", true},
    {"sinh*:h", "GLSLSinhWriter", true},
    {"cosh*:m", "GLSLCoshWriter", true},
    {"cosh*:h", "GLSLCoshWriter", true},
    {"tanh*:m", "GLSLTanhWriter", true},
    {"tanh*:h", "GLSLTanhWriter", true},
    {"sin*:m", "GLSLSinWriter", false},
    {"sin*:h", "GLSLSinWriter", false},
    {"cos*:m", "GLSLCosWriter", false},
    {"cos*:h", "GLSLCosWriter", false},
    {"tan*:m", "GLSLTanWriter", true},
    {"tan*:h", "GLSLTanWriter", true},
    {"findLSB*:m", "FindLSBWriter", false},
    {"findLSB*:h", "FindLSBWriter", false},
    {"findMSB_u*:m", "FindMSBUintWriter", false},
    {"findMSB_u*:h", "FindMSBUintWriter", false},
    {"findMSB_i*:m", "FindMSBIntWriter", true},
    {"findMSB_i*:h", "FindMSBIntWriter", true},
    {"roundEven*:m", "RintWriter", true},
    {"roundEven*:h", "RintWriter", true},
    {"round*:m", "RoundWriter", true},
    {"round*:h", "RoundWriter", true},
    {"normalize*:m", "GLSLNormalizeWriter", false},
    {"normalize*:h", "GLSLNormalizeWriter", false},
    {"ceil*:m", "CeilWriter", false},
    {"ceil*:h", "CeilWriter", false},
    {"exp2*:m", "Exp2Writer", false},
    {"exp2*:h", "Exp2Writer", false},
    {"exp*:m", "NativeExpWriter", false},
    {"exp*:h", "NativeExpWriter", false},
    {"abs*:m", "FabsWriter", false},
    {"abs*:h", "FabsWriter", false},
    {"log2*:m", "Log2Writer", false},
    {"log2*:h", "Log2Writer", false},
    {"log*:m", "LogWriter", false},
    {"log*:h", "LogWriter", false},
    {"pow*:m", "GLSLPowWriter", true},
    {"pow*:h", "GLSLPowWriter", true},
    {"modf*:m", "ModfWriter", true},
    {"modf*:h", "ModfWriter", true},
    {"mod*:m", "GLSLModWriter", false},
    {"mod*:h", "GLSLModWriter", false},
    {"rem*:m", "GLSLRemWriter", true},
    {"rem*:h", "GLSLRemWriter", true},
    {"inversesqrt*:m", "RsqrtWriter", false},
    {"inversesqrt*:h", "RsqrtWriter", false},
    {"sqrt*:m", "SqrtWriter", false},
    {"sqrt*:h", "SqrtWriter", false},
    {"floor*:m", "FloorWriter", true},
    {"floor*:h", "FloorWriter", true},
    {"fma*:m", "FmaWriter", false},
    {"fma*:h", "FmaWriter", false},
    {"trunc*:m", "TruncWriter", true},
    {"trunc*:h", "TruncWriter", true},
    {"fract*:m", "GLSLFractWriter", false},
    {"fract*:h", "GLSLFractWriter", false},
    {"max*:m", "GLSLMaxWriter", false},
    {"max*:h", "GLSLMaxWriter", false},
    {"min*:m", "GLSLMinWriter", false},
    {"min*:h", "GLSLMinWriter", false},
    {"ldexp*:m", "LdexpWriter", true},
    {"ldexp*:h", "LdexpWriter", true},
    {"frexp*:m", "FrexpWriter", true},
    {"frexp*:h", "FrexpWriter", true},
    {"quantizeToF16*:m", "QuantizeToF16Writer", true},
    {"quantizeToF16*:h", "QuantizeToF16Writer", true},
    {"interpolateKVT*:m", "InterpolateKVTWriter", false},
    {"interpolateKVT*:h", "InterpolateKVTWriter", false},
};

// The rows for single widths stand above the bare name, which is left for scalars; the other way
// round, the bare name could take the vectors first. A three-lane vec_step uses the four-lane
// writer, since OpenCL defines the step of a 3-component vector as 4. cross and dot have one row
// for all their widths.
const ExpectedRow GeometricRows[] = {
    {"native_distanceDv2", "DistanceDv2Writer", false},
    {"native_distanceDv3", "DistanceDv3Writer", false},
    {"native_distanceDv4", "DistanceDv4Writer", false},
    {"native_distance", "DistanceWriter", false},
    {"native_lengthDv2", "LengthDv2Writer", false},
    {"native_lengthDv3", "LengthDv3Writer", false},
    {"native_lengthDv4", "LengthDv4Writer", false},
    {"native_length", "LengthWriter", false},
    {"native_normalizeDv2", "NormalizeDv2Writer", false},
    {"native_normalizeDv3", "NormalizeDv3Writer", false},
    {"native_normalizeDv4", "NormalizeDv4Writer", false},
    {"native_normalize", "NormalizeWriter", false},
    {"cross", "CrossWriter", false},
    {"dot", "DotWriter", false},
    {"distanceDv2", "DistanceDv2Writer", false},
    {"distanceDv3", "DistanceDv3Writer", false},
    {"distanceDv4", "DistanceDv4Writer", false},
    {"distance", "DistanceWriter", false},
    {"lengthDv2", "LengthDv2Writer", false},
    {"lengthDv3", "LengthDv3Writer", false},
    {"lengthDv4", "LengthDv4Writer", false},
    {"length", "LengthWriter", false},
    {"normalizeDv2", "NormalizeDv2Writer", false},
    {"normalizeDv3", "NormalizeDv3Writer", false},
    {"normalizeDv4", "NormalizeDv4Writer", false},
    {"normalize", "NormalizeWriter", false},
    {"fast_distanceDv2", "DistanceDv2Writer", false},
    {"fast_distanceDv3", "DistanceDv3Writer", false},
    {"fast_distanceDv4", "DistanceDv4Writer", false},
    {"fast_distance", "DistanceWriter", false},
    {"fast_lengthDv2", "FastLengthDv2Writer", false},
    {"fast_lengthDv3", "FastLengthDv3Writer", false},
    {"fast_lengthDv4", "FastLengthDv4Writer", false},
    {"fast_length", "LengthWriter", false},
    {"fast_normalizeDv2", "NormalizeDv2Writer", false},
    {"fast_normalizeDv3", "NormalizeDv3Writer", false},
    {"fast_normalizeDv4", "NormalizeDv4Writer", false},
    {"fast_normalize", "NormalizeWriter", false},
    {"vec_stepDv2", "VecStepDv2Writer", false},
    {"vec_stepDv3", "VecStepDv4Writer", false},
    {"vec_stepDv4", "VecStepDv4Writer", false},
    {"vec_stepDv8", "VecStepDv8Writer", false},
    {"vec_stepDv16", "VecStepDv16Writer", false},
    {"vec_step", "VecStepWriter", false},
};

// Unlike the OpenCL rows, these have no entries per width: one writer serves a function at scalar
// and vector types alike.
const ExpectedRow GLSLGeometricRows[] = {
    {"cross*:m", "GLSLCrossWriter", false},
    {"cross*:h", "GLSLCrossWriter", false},
    {"dot*:m", "DotWriter", false},
    {"dot*:h", "DotWriter", false},
    {"distance*:m", "GLSLDistanceWriter", false},
    {"distance*:h", "GLSLDistanceWriter", false},
    {"length*:m", "GLSLLengthWriter", false},
    {"length*:h", "GLSLLengthWriter", false},
};

// native_hypot and hypot share one entry function. The last name starts with "::" and is no
// built-in a kernel can call, so the final check on reached names lets such rows pass.
const ExpectedClassRow ClassRows[] = {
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

// The common and as_ tables: patterns in order (their writers are their
// files' own).
const char *const GLSLCommonPatterns[] = {
    "radians*:m",    "radians*:h", "degrees*:m", "degrees*:h",  "smoothstep*:m",
    "smoothstep*:h", "clamp*:m",   "clamp*:h",   "step_f_v*:m", "step_f_v*:h",
    "step*:m",       "step*:h",    "sign_i*:m",  "sign_i*:h",   "sign*:m",
    "sign*:h",       "mix*:m",     "mix*:h"};
// Only names and order are compared for this table, not the entry functions.
const char *const CommonClassNames[] = {"clamp",      "degrees", "radians",
                                        "smoothstep", "step",    "sign",
                                        "min",        "max",     "mix"};
// One target covers both signs through the "u?" in its pattern, so as_char4 and as_uchar4 belong
// to the same row. Unsigned is null where the element has no unsigned form. Bytes is the size of
// one element and decides which source types can be reinterpreted as the target.
struct AsTarget {
  const char *Pattern;           // the scalar row's; vector rows add the width
  const char *Signed, *Unsigned; // element names
  const char *Code, *UnsignedCode;
  unsigned Bytes;
};
// The order is that of the real table, which the row test walks with a running index: a target
// moved here shifts the rows expected after it.
const AsTarget AsTargets[] = {{"as_u?char", "char", "uchar", "c", "h", 1},
                              {"as_u?short", "short", "ushort", "s", "t", 2},
                              {"as_half", "half", nullptr, "Dh", nullptr, 2},
                              {"as_u?int", "int", "uint", "i", "j", 4},
                              {"as_float", "float", nullptr, "f", nullptr, 4},
                              {"as_u?long", "long", "ulong", "l", "m", 8}};
// The scalar comes last, as in the table's rows, where the plain pattern is the beginning of the
// vector ones. The width 1 stands for no suffix.
const unsigned Widths[] = {2, 3, 4, 8, 16, 1};

// Null means that the writer's name is not in the list; callers must check for it before
// comparing.
BuiltinWriterFn writerOf(const ExpectedRow &R) {
  for (const WriterNames &W : Writers)
    if (StringRef(W.Name) == R.Writer)
      return R.PerLane ? W.PerLane : W.Whole;
  return nullptr;
}

void expectRows(const BuiltinWriterTable &T, ArrayRef<ExpectedRow> Rows,
                bool GLSL) {
  // The loop indexes the real table by the expected rows, so a different count has to end the
  // check here. An ASSERT leaves only this helper: the calling test goes on with its next table.
  ASSERT_EQ(T.count, Rows.size());
  for (size_t I = 0; I < Rows.size(); ++I) {
    const BuiltinWriterEntry &E = T.rows[I];
    SCOPED_TRACE("row " + std::to_string(I + 1) + " \"" + Rows[I].Pattern +
                 "\"");
    EXPECT_STREQ(E.pattern, Rows[I].Pattern);
    // Checked first, because a null on both sides would otherwise compare as equal.
    ASSERT_NE(writerOf(Rows[I]), nullptr);
    EXPECT_EQ(E.writer, writerOf(Rows[I])) << Rows[I].Writer;
    EXPECT_EQ(E.unsignedArgs, 0u);
    // Only the :m rows of GLSL tables may relax precision. For "sin*:m" the flag must be 1, for
    // "sin*:h" 0, and in the OpenCL tables it must be 0 throughout.
    bool Relaxed = GLSL && StringRef(E.pattern).endswith(":m");
    EXPECT_EQ(E.relaxedPrecision, Relaxed ? 1u : 0u);
  }
}

TEST(MathTables, RowsInTheirOrderWithTheirWriters) {
  expectRows(MathBuiltinTable, MathRows, false);
  expectRows(GLSLMathBuiltinTable, GLSLMathRows, true);
  expectRows(GeometricBuiltinTable, GeometricRows, false);
  expectRows(GLSLGeometricBuiltinTable, GLSLGeometricRows, true);
  // The class table has rows of another type, so it cannot go through expectRows().
  ASSERT_EQ(MathClassWriterTable.count, std::size(ClassRows));
  for (size_t I = 0; I < std::size(ClassRows); ++I) {
    EXPECT_STREQ(MathClassWriterTable.rows[I].name, ClassRows[I].Name);
    EXPECT_EQ(MathClassWriterTable.rows[I].entry, ClassRows[I].Entry);
  }
}

TEST(MathTables, CommonAndAsTypeRowsInTheirOrder) {
  ASSERT_EQ(GLSLCommonBuiltinTable.count, std::size(GLSLCommonPatterns));
  for (size_t I = 0; I < std::size(GLSLCommonPatterns); ++I) {
    EXPECT_STREQ(GLSLCommonBuiltinTable.rows[I].pattern, GLSLCommonPatterns[I]);
    EXPECT_EQ(GLSLCommonBuiltinTable.rows[I].unsignedArgs, 0u);
  }
  ASSERT_EQ(CommonClassWriterTable.count, std::size(CommonClassNames));
  for (size_t I = 0; I < std::size(CommonClassNames); ++I)
    EXPECT_STREQ(CommonClassWriterTable.rows[I].name, CommonClassNames[I]);
  // Six targets at six widths. Row 0 is "as_u?char2", row 5 the scalar "as_u?char", and row 6
  // starts the next target with "as_u?short2".
  ASSERT_EQ(AsTypeBuiltinTable.count, 36u);
  unsigned Row = 0;
  for (const AsTarget &T : AsTargets)
    for (unsigned W : Widths) {
      std::string P = T.Pattern + (W == 1 ? "" : std::to_string(W));
      const BuiltinWriterEntry &E = AsTypeBuiltinTable.rows[Row++];
      EXPECT_EQ(E.pattern, P);
      EXPECT_EQ(E.unsignedArgs, 0u);
      EXPECT_EQ(E.relaxedPrecision, 0u);
    }
}

TEST(MathTables, TheGLSLRowsComeInPairs) {
  // For the common table this is the only comparison of writers: its patterns are checked
  // elsewhere, but not which function serves them.
  for (const BuiltinWriterTable *T :
       {&GLSLMathBuiltinTable, &GLSLGeometricBuiltinTable,
        &GLSLCommonBuiltinTable}) {
    ASSERT_EQ(T->count % 2, 0u);
    for (uint64_t I = 0; I < T->count; I += 2) {
      // Dropping two characters removes the precision suffix, so "sin*:m" and "sin*:h" both leave
      // "sin*". A row inserted without its partner shifts the pairs after it and shows up here as
      // differing stems or suffixes.
      StringRef M = T->rows[I].pattern, H = T->rows[I + 1].pattern;
      EXPECT_TRUE(M.endswith(":m")) << M.str();
      EXPECT_EQ(M.drop_back(2).str(), H.drop_back(2).str()) << M.str();
      EXPECT_TRUE(H.endswith(":h")) << H.str();
      EXPECT_EQ(T->rows[I].writer, T->rows[I + 1].writer) << M.str();
    }
  }
}

//===----------------------------------------------------------------------===//
// The generated kernel
//===----------------------------------------------------------------------===//

enum Shape {
  Unary,       // f(x)
  Binary,      // f(x, x)
  Ternary,     // f(x, x, x)
  IntPointer,  // f(x, &intn)
  SamePointer, // f(x, &gentype)
  IntVector,   // f(x, intn)
  IntScalar,   // f(x, int), vectors only
  Remquo,      // f(x, x, &intn)
  Nan,         // f(uintn or ushortn)
  Cross,       // f(x, x), 3 and 4 lanes
  Geometric,   // f(x), 1 to 4 lanes
  Geometric2,  // f(x, x), 1 to 4 lanes
};

// The shape decides three things that must agree: the widths generated, the arguments of the call
// and, for a declared family, the parameter list. A name may appear twice with different shapes,
// as ldexp does for its int vector and its int scalar overloads.
struct Family {
  const char *Name;
  Shape S;
  bool Half;     // also the half overloads
  bool Declared; // not in clang's header: the kernel declares it
};

// OpenCL C and RenderScript names served by the math, geometric and class
// tables, and the native_ and half_ names that no row serves.
const Family Families[] = {
#define U(N) {#N, Unary, true, false},
#define B(N) {#N, Binary, true, false},
#define RS(N, S) {"native_" #N, S, true, true},
#define CL(P, N, S) {#P "_" #N, S, false, false},
    // clang-format off
    U(acosh) U(acospi) U(acos) U(asinh) U(asinpi) U(asin) U(atanh) U(atanpi)
    U(atan) U(cbrt) U(ceil) U(cosh) U(cospi) U(erfc) U(erf) U(exp2) U(exp10)
    U(expm1) U(exp) U(fabs) U(floor) U(log2) U(log10) U(log1p) U(logb) U(log)
    U(lgamma) U(tgamma) U(rint) U(round) U(rsqrt) U(sinh) U(sinpi) U(sqrt)
    U(tanh) U(tanpi) U(trunc) U(sin) U(cos) U(tan)
    B(atan2pi) B(atan2) B(copysign) B(fdim) B(nextafter) B(powr) B(pow)
    B(maxmag) B(minmag) B(fmin) B(fmax) B(fmod) B(hypot) B(remainder)
    {"fma", Ternary, true, false}, {"mad", Ternary, true, false},
    {"frexp", IntPointer, true, false}, {"lgamma_r", IntPointer, true, false},
    {"ilogb", Unary, true, false}, {"ldexp", IntVector, true, false},
    {"ldexp", IntScalar, true, false}, {"pown", IntVector, true, false},
    {"rootn", IntVector, true, false}, {"modf", SamePointer, true, false},
    {"sincos", SamePointer, true, false}, {"fract", SamePointer, true, false},
    {"remquo", Remquo, true, false}, {"nan", Nan, true, false},
    RS(acosh, Unary) RS(acospi, Unary) RS(acos, Unary) RS(asinh, Unary)
    RS(asinpi, Unary) RS(asin, Unary) RS(atan2pi, Binary) RS(atan2, Binary)
    RS(atanh, Unary) RS(atanpi, Unary) RS(atan, Unary) RS(cbrt, Unary)
    RS(cosh, Unary) RS(cospi, Unary) RS(expm1, Unary) RS(log1p, Unary)
    RS(rootn, IntVector) RS(sincos, SamePointer) RS(sinh, Unary)
    RS(sinpi, Unary) RS(tanh, Unary) RS(tanpi, Unary) RS(hypot, Binary)
    RS(distance, Geometric2) RS(length, Geometric) RS(normalize, Geometric)
    CL(native, exp10, Unary) CL(native, exp2, Unary) CL(native, exp, Unary)
    CL(native, powr, Binary) CL(native, rsqrt, Unary)
    CL(half, exp2, Unary) CL(half, exp10, Unary) CL(half, exp, Unary)
    CL(half, log2, Unary) CL(half, log10, Unary) CL(half, log, Unary)
    CL(half, powr, Binary) CL(half, rsqrt, Unary) CL(half, sqrt, Unary)
    CL(native, sin, Unary) CL(native, cos, Unary) CL(native, tan, Unary)
    CL(native, sqrt, Unary) CL(native, recip, Unary) CL(native, divide, Binary)
    CL(native, log, Unary) CL(native, log2, Unary) CL(native, log10, Unary)
    CL(half, sin, Unary) CL(half, cos, Unary) CL(half, tan, Unary)
    CL(half, recip, Unary) CL(half, divide, Binary)
    {"cross", Cross, true, false}, {"dot", Geometric2, true, false},
    {"distance", Geometric2, true, false}, {"length", Geometric, true, false},
    {"normalize", Geometric, true, false},
    {"fast_distance", Geometric2, false, false},
    {"fast_length", Geometric, false, false},
    {"fast_normalize", Geometric, false, false},
    U(degrees) U(radians) U(sign) B(step) B(min) B(max)
    {"clamp", Ternary, true, false}, {"smoothstep", Ternary, true, false},
    {"mix", Ternary, true, false},
// clang-format on
#undef U
#undef B
#undef RS
#undef CL
};

// These names are generated like the others but must match no row under any of the three APIs
// tried. Giving one of them a row means taking it off this list, or the lookup test fails.
const char *const NoRow[] = {"native_sin",  "native_cos",   "native_tan",
                             "native_sqrt", "native_recip", "native_divide",
                             "native_log",  "native_log2",  "native_log10",
                             "half_sin",    "half_cos",     "half_tan",
                             "half_recip",  "half_divide"};

// Width 1 is the scalar. IntScalar leaves it out because f(float, int) is already the scalar
// overload that IntVector generates.
std::vector<unsigned> widthsOf(Shape S) {
  if (S == Cross)
    return {3, 4};
  if (S == Geometric || S == Geometric2)
    return {1, 2, 3, 4};
  if (S == IntScalar)
    return {2, 3, 4, 8, 16};
  return {1, 2, 3, 4, 8, 16};
}

// Width 1 adds no digit: "float" with 4 gives "float4", with 1 plain "float".
std::string typeName(const char *Elem, unsigned W) {
  return W == 1 ? Elem : Elem + std::to_string(W);
}

std::string argsFor(Shape S) {
  // The letters are the locals that each generated block declares: a the operand, n an int vector
  // as wide as a, p a copy of a to point at, u the unsigned operand. i is the kernel's own int
  // parameter, which stays scalar whatever the width.
  switch (S) {
  case Unary:
  case Geometric:
    return "a";
  case Binary:
  case Cross:
  case Geometric2:
    return "a, a";
  case Ternary:
    return "a, a, a";
  case IntPointer:
    return "a, &n";
  case SamePointer:
    return "a, &p";
  case IntVector:
    return "a, n";
  case IntScalar:
    return "a, i";
  case Remquo:
    return "a, a, &n";
  case Nan:
    return "u";
  }
  return "";
}

std::string paramsFor(Shape S, const std::string &T, const std::string &I) {
  // Used only for families the kernel must declare itself. Their shapes are the ones with a case
  // here plus Unary and Geometric, which take the default with its single parameter. A declared
  // family of another shape, such as Ternary, needs its own case first, or its declaration would
  // not fit the call.
  switch (S) {
  case Binary:
  case Geometric2:
    return T + ", " + T;
  case IntPointer:
    return T + ", private " + I + " *";
  case SamePointer:
    return T + ", private " + T + " *";
  case IntVector:
    return T + ", " + I;
  default:
    return T;
  }
}

std::string vecStepCode(bool Half, unsigned W) {
  // Itanium codes: a three-lane half gives "Dv3_Dh", a scalar float just "f".
  std::string E = Half ? "Dh" : "f";
  return W == 1 ? E : "Dv" + std::to_string(W) + "_" + E;
}

// The kernel source, and the GLSL names, which clang makes from asm labels.
std::string generatedSource(const std::vector<std::string> &GLSLNames) {
  // Declarations and calls are collected side by side in two strings, because the declarations
  // have to stand at file scope ahead of the kernel that uses them.
  std::string Decls = "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n";
  std::string Body;
  for (const Family &F : Families) {
    for (const char *Elem : {"float", "half"}) {
      bool Half = Elem[0] == 'h';
      // The OpenCL native_ and half_ families have only float overloads, so no half call may be
      // generated for them.
      if (Half && !F.Half)
        continue;
      for (unsigned W : widthsOf(F.S)) {
        std::string T = typeName(Elem, W), I = typeName("int", W);
        std::string UT = typeName(Half ? "ushort" : "uint", W);
        if (F.Declared) {
          // native_distance and native_length reduce a vector to one element, so their declared
          // result is the element type. native_normalize shares the shape of length but returns a
          // vector.
          bool ScalarResult = (F.S == Geometric || F.S == Geometric2) &&
                              StringRef(F.Name) != "native_normalize";
          std::string R = ScalarResult ? Elem : T;
          Decls += R + " __attribute__((overloadable)) " + F.Name + "(" +
                   paramsFor(F.S, T, I) + ");\n";
        }
        // Each call sits in a block of its own, so the same local names can be declared again and
        // again. __auto_type takes whatever the overload returns. The unary plus turns the
        // variable into a plain value, whose type carries no address space and can be combined
        // with global. The result, p and n go to separate places, 64 floats apart, which leaves
        // room for a 16-lane value.
        Body += "  { " + T + " a = (" + T + ")((" + Elem + ")s); " + I +
                " n = (" + I + ")(i); " + T + " p = a; " + UT + " u = (" + UT +
                ")(i); __auto_type r = " + F.Name + "(" + argsFor(F.S) +
                "); *(global __typeof__(+r) *)o = r; *(global __typeof__(+p) "
                "*)(o + "
                "64) = p; *(global __typeof__(+n) *)(o + 128) = n; }\n";
      }
    }
  }
  // vec_step is an operator in OpenCL C: its names come from asm labels.
  for (bool Half : {false, true})
    for (unsigned W : {1u, 2u, 3u, 4u, 8u, 16u}) {
      // The label sets the symbol's name directly, so clang's own mangling plays no part:
      // vx_vec_step_float3 becomes _Z8vec_stepDv3_f, 8 being the length of "vec_step".
      std::string Elem = Half ? "half" : "float";
      std::string T = typeName(Elem.c_str(), W);
      std::string Fn = "vx_vec_step_" + T;
      Decls += "int " + Fn + "(" + T + ") __asm__(\"_Z8vec_step" +
               vecStepCode(Half, W) + "\");\n";
      Body += "  o[2] += " + Fn + "((" + T + ")((" + Elem + ")s));\n";
    }
  // The as_ built-ins are clang's own operator too: from every source of
  // the target's size (3 lanes counting as 4).
  unsigned AsSerial = 0;
  for (const AsTarget &T : AsTargets)
    for (bool U : {false, true}) {
      // half and float have no unsigned form, so their second round is skipped.
      if (U && !T.Unsigned)
        continue;
      for (unsigned W : Widths) {
        std::string Name = std::string("as_") + (U ? T.Unsigned : T.Signed) +
                           (W == 1 ? "" : std::to_string(W));
        // A 3-component vector occupies the space of four. as_uchar4 has 1 * 4 = 4 bytes and is
        // generated from char4, char3, short2, half2, int and float, and as_uchar3 from the same
        // six.
        unsigned Size = T.Bytes * (W == 3 ? 4 : W);
        for (const AsTarget &S : AsTargets)
          for (unsigned SW : Widths) {
            if (S.Bytes * (SW == 3 ? 4 : SW) != Size)
              continue;
            // The code of the source type tells the overloads of one name apart: as_uchar4 from
            // int is labelled _Z9as_uchar4i, from short2 _Z9as_uchar4Dv2_s. Sources are signed or
            // floating types only, as sign does not change the size.
            std::string Code =
                SW == 1 ? S.Code : "Dv" + std::to_string(SW) + "_" + S.Code;
            // Several functions share one as_ name and differ only in the source type, so the C
            // identifiers come from a counter.
            std::string Fn = "vx_as_" + std::to_string(AsSerial++);
            std::string RT = typeName(U ? T.Unsigned : T.Signed, W);
            std::string ST = typeName(S.Signed, SW);
            Decls += RT + " " + Fn + "(" + ST + ") __asm__(\"_Z" +
                     std::to_string(Name.size()) + Name + Code + "\");\n";
            Body += "  { " + ST + " a = (" + ST + ")(i); " + RT + " r = " + Fn +
                    "(a); *(global " + RT + " *)o = r; }\n";
          }
      }
    }
  unsigned G = 0;
  for (const std::string &N : GLSLNames) {
    std::string Fn = "vx_glsl_" + std::to_string(G++);
    // The float signature is a carrier for the label, whatever types the GLSL name speaks of: the
    // test looks at names only, and the kernel is compiled but not run.
    Decls += "float " + Fn + "(float) __asm__(\"" + N + "\");\n";
    Body += "  o[3] += " + Fn + "(s);\n";
  }
  // Called functions stay in the module as declarations, which is how the test finds the names;
  // the kernel itself is a definition and is passed over.
  return Decls + "kernel void names(global float *o, float s, int i) {\n" +
         Body + "}\n";
}

// The GLSL names of each pattern stem: scalar and vector, both precisions.
std::map<std::string, std::string> glslNames() {
  // Serves twice: the keys become labels in the generated kernel, and the value says which pattern
  // the lookup has to end at.
  std::map<std::string, std::string> Names; // name -> pattern
  std::vector<const char *> Patterns(std::begin(GLSLCommonPatterns),
                                     std::end(GLSLCommonPatterns));
  for (ArrayRef<ExpectedRow> Rows : {ArrayRef<ExpectedRow>(GLSLMathRows),
                                     ArrayRef<ExpectedRow>(GLSLGeometricRows)})
    for (const ExpectedRow &R : Rows)
      Patterns.push_back(R.Pattern);
  for (StringRef P : Patterns) {
    // Removes "*:m" for the stem and keeps ":m" as the suffix. "asinh*:m" yields asinh_f:m,
    // asinh_vf4:m, asinh_h:m and asinh_vh3:m, all expected to reach that pattern and not
    // "asin*:m".
    std::string Stem = P.drop_back(3).str(), Suffix = P.take_back(2).str();
    for (const char *Code : {"_f", "_vf4", "_h", "_vh3"})
      Names[Stem + Code + Suffix] = P.str();
  }
  return Names;
}

// Bare names whose rows are expected in the geometric table; a name not listed is looked for in
// the math table. A function added to the geometric rows has to be added here too.
const char *const GeometricNames[] = {"native_distance",
                                      "native_length",
                                      "native_normalize",
                                      "cross",
                                      "dot",
                                      "distance",
                                      "length",
                                      "normalize",
                                      "fast_distance",
                                      "fast_length",
                                      "fast_normalize",
                                      "vec_step"};
// The names with rows of their own per width, and the widths.
bool hasWidthRows(StringRef Bare, unsigned W) {
  // Has to mirror the Dv rows of the geometric table: vec_step has one for each vector width,
  // cross and dot have none, and the rest have 2, 3 and 4. Width 1 gives false and so leads to the
  // bare row.
  if (Bare == "vec_step")
    return W == 2 || W == 3 || W == 4 || W == 8 || W == 16;
  if (Bare == "cross" || Bare == "dot")
    return false;
  return W >= 2 && W <= 4;
}

bool isGeometric(StringRef Bare) {
  for (const char *G : GeometricNames)
    if (Bare == G)
      return true;
  return false;
}

// The lane count of the first parameter in the mangled name's codes.
unsigned firstWidth(StringRef Codes) {
  // "Dv4_fS_" gives 4, "fi" gives 1. Codes is this function's own copy, so consuming its front
  // does not disturb the caller's.
  if (!Codes.consume_front("Dv"))
    return 1;
  unsigned W = 0;
  Codes.consumeInteger(10, W);
  return W;
}

const BuiltinWriterEntry *firstRow(ComputeInfo::API Api, const char *Name,
                                   const BuiltinWriterTable **In) {
  // Walks the tables in the order GetBuiltinTables() lists them for the API, and the rows of each
  // from the top; the first match wins, which makes row order part of what is tested. *In is
  // written only on a match, and the caller gets null otherwise. The returned address identifies
  // the row and can be collected in a set.
  ComputeInfo CI;
  CI.mAPI = Api;
  const BuiltinWriterTable *const *List;
  uint64_t Count;
  std::tie(List, Count) = GetBuiltinTables(CI);
  for (uint64_t T = 0; T < Count; ++T)
    for (uint64_t R = 0; R < List[T]->count; ++R)
      if (MatchBuiltinPattern(Name, List[T]->rows[R].pattern)) {
        *In = List[T];
        return &List[T]->rows[R];
      }
  return nullptr;
}

const BuiltinClassWriterEntry *classRow(StringRef Bare) {
  // Compares whole names, so "fmin" is not mistaken for "min", nor "native_hypot" for "hypot".
  for (const BuiltinClassWriterTable *T :
       {&MathClassWriterTable, &CommonClassWriterTable})
    for (uint64_t R = 0; R < T->count; ++R)
      if (Bare == T->rows[R].name)
        return &T->rows[R];
  return nullptr;
}

// "as_uchar4" is served by "as_u?char4".
std::string asPattern(StringRef Bare) {
  for (const AsTarget &T : AsTargets) {
    // For "as_uchar4" the element "char" fails on its prefix "as_char", then "uchar" fits, and the
    // remaining "4" is appended to "as_u?char".
    StringRef P(T.Pattern);
    for (const char *E : {T.Signed, T.Unsigned}) {
      if (!E)
        continue;
      std::string Prefix = std::string("as_") + E;
      // After the element name there may be only the end or a width.
      if (Bare.startswith(Prefix) &&
          (Bare.size() == Prefix.size() || isdigit(Bare[Prefix.size()])))
        return P.str() + Bare.substr(Prefix.size()).str();
    }
  }
  // No row has an empty pattern, so an as_ name that fits no target fails the comparison in the
  // test.
  return "";
}

TEST(MathTables, EveryGeneratedNameReachesItsRowAndEveryRowIsReached) {
  std::map<std::string, std::string> GLSL = glslNames();
  std::vector<std::string> GLSLList;
  for (auto &N : GLSL)
    GLSLList.push_back(N.first);
  LLVMContext Ctx;
  auto M = vxtest::compileKernelSource(Ctx, generatedSource(GLSLList));
  ASSERT_TRUE(M);

  // Rows are kept by address, since the same writer may serve many rows and could not tell them
  // apart.
  std::set<const BuiltinWriterEntry *> Reached;
  std::set<std::string> ClassNames;
  unsigned Names = 0, AsNames = 0;
  for (const Function &F : *M) {
    // Skips the kernel's own definition and LLVM's intrinsics, neither of which is a built-in name
    // to look up.
    if (!F.isDeclaration() || F.isIntrinsic())
      continue;
    ++Names;
    std::string Mangled = F.getName().str();
    SCOPED_TRACE(Mangled);
    // GLSL names are not mangled in the Itanium way, so they are recognised by the map and matched
    // whole, before any demangling, against the tables of the GLSL API only.
    auto G = GLSL.find(Mangled);
    if (G != GLSL.end()) {
      const BuiltinWriterTable *In = nullptr;
      const BuiltinWriterEntry *Row =
          firstRow(ComputeInfo::API_GLSL, Mangled.c_str(), &In);
      ASSERT_NE(Row, nullptr);
      EXPECT_EQ(Row->pattern, G->second);
      EXPECT_TRUE(In == &GLSLMathBuiltinTable ||
                  In == &GLSLGeometricBuiltinTable ||
                  In == &GLSLCommonBuiltinTable);
      Reached.insert(Row);
      continue;
    }
    StringRef Codes;
    // Two forms of one name: Bare is compared with the test's own lists, and Kept is what the rows
    // are matched against. Kept has to retain the vector width, or a row such as "distanceDv2"
    // could not be told from "distance".
    StringRef Bare = Utility::DemangleFunctionName(Mangled, false, &Codes);
    std::string Kept = Utility::DemangleFunctionName(Mangled, true).str();
    if (const BuiltinClassWriterEntry *C = classRow(Bare)) {
      // The class pass writes it first; the name tables never see it.
      EXPECT_STREQ(C->name, Bare.str().c_str());
      ClassNames.insert(Bare.str());
      continue;
    }
    bool Served = true;
    for (const char *N : NoRow)
      if (Bare == N)
        Served = false;
    // Builds the pattern expected for the name. distance on float2 has codes starting with Dv2 and
    // becomes "distanceDv2"; the scalar form stays "distance", and cross on float3 stays "cross"
    // because it has no rows per width.
    std::string Pattern = Bare.str();
    unsigned W = firstWidth(Codes);
    if (isGeometric(Bare) && hasWidthRows(Bare, W))
      Pattern += "Dv" + std::to_string(W);
    const BuiltinWriterTable *Expected =
        isGeometric(Bare) ? &GeometricBuiltinTable : &MathBuiltinTable;
    bool AsType = Bare.startswith("as_");
    // The width is already part of an as_ name, and the codes describe the source type, so the
    // pattern is taken from the name alone.
    if (AsType) {
      Pattern = asPattern(Bare);
      Expected = &AsTypeBuiltinTable;
      ++AsNames;
    }
    // The three APIs must lead to the same row of the same table, except where nothing is
    // expected.
    for (ComputeInfo::API Api : {ComputeInfo::API_OpenCL, ComputeInfo::API_HSA,
                                 ComputeInfo::API_RenderScript}) {
      const BuiltinWriterTable *In = nullptr;
      const BuiltinWriterEntry *Row = firstRow(Api, Kept.c_str(), &In);
      // RenderScript has no as_ table.
      if (!Served || (AsType && Api == ComputeInfo::API_RenderScript)) {
        // The message asks for the pattern only if there is a row, so it is safe to build when the
        // lookup rightly found none.
        EXPECT_EQ(Row, nullptr)
            << "reaches \"" << (Row ? Row->pattern : "") << "\"";
        continue;
      }
      ASSERT_NE(Row, nullptr) << "api " << Api;
      EXPECT_EQ(Row->pattern, Pattern) << "api " << Api;
      // Checking the table as well catches a pattern of the right spelling that was found in
      // another table.
      EXPECT_EQ(In, Expected) << "api " << Api;
      Reached.insert(Row);
    }
  }
  // Lower bounds, so that a kernel that lost most of its calls cannot pass unnoticed. The as_
  // targets and sources alone combine to 362 names: 32 for each of the char and long types, 39 for
  // each of the other six.
  EXPECT_GT(Names, 900u);
  EXPECT_GT(AsNames, 300u);
  // The opposite direction: a row hidden behind an earlier one that takes its names is never
  // collected and is reported here by its pattern.
  for (const BuiltinWriterTable *T :
       {&MathBuiltinTable, &GeometricBuiltinTable, &GLSLMathBuiltinTable,
        &GLSLGeometricBuiltinTable, &GLSLCommonBuiltinTable,
        &AsTypeBuiltinTable})
    for (uint64_t R = 0; R < T->count; ++R)
      EXPECT_TRUE(Reached.count(&T->rows[R]))
          << "no generated name reaches \"" << T->rows[R].pattern << "\"";
  // Class rows were recorded by bare name, so one overload of any width or element type is enough
  // to count a row as reached.
  for (const BuiltinClassWriterTable *T :
       {&MathClassWriterTable, &CommonClassWriterTable})
    for (uint64_t R = 0; R < T->count; ++R)
      EXPECT_TRUE(ClassNames.count(T->rows[R].name) ||
                  StringRef(T->rows[R].name).startswith("::"))
          << T->rows[R].name;
}

} // namespace
