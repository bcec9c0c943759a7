//===- MathAccuracy.cpp - Written math bodies on the bench, and scoring ---===//

#include "test/math/MathAccuracy.h"
#include "test/math/HarnessTables.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/BuiltinBench.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

using namespace llvm;

namespace vxacc {

namespace {

uint32_t bits(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}
float fromBits(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

// The wrapper's parameters and the call's arguments, by shape.
struct ShapeText {
  const char *Params;
  const char *Args;
  const char *DeclParams;
};
ShapeText shapeText(Shape S) {
  switch (S) {
  case Shape::F_F:
    return {"float %a", "float %a", "float"};
  case Shape::F_FF:
    return {"float %a, float %b", "float %a, float %b", "float, float"};
  case Shape::F_FFF:
    return {"float %a, float %b, float %c", "float %a, float %b, float %c",
            "float, float, float"};
  case Shape::F_FI:
    return {"float %a, i32 %n", "float %a, i32 %n", "float, i32"};
  case Shape::F_FPF:
    return {"float %a, float* %o", "float %a, float* %o", "float, float*"};
  case Shape::F_FPI:
    return {"float %a, i32* %o", "float %a, i32* %o", "float, i32*"};
  case Shape::F_FFPI:
    return {"float %a, float %b, i32* %o", "float %a, float %b, i32* %o",
            "float, float, i32*"};
  case Shape::F_U:
    return {"i32 %a", "i32 %a", "i32"};
  }
  return {"", "", ""};
}

std::string moduleText(const Function &F) {
  ShapeText T = shapeText(F.Sig);
  std::string S;
  raw_string_ostream OS(S);
  OS << "declare spir_func float @" << F.Mangled << "(" << T.DeclParams << ")\n"
     << "define float @acc(" << T.Params << ") {\n"
     << "  %r = call spir_func float @" << F.Mangled << "(" << T.Args << ")\n"
     << "  ret float %r\n}\n";
  return OS.str();
}

// Runs the class-writer pass and the name-table pass as the OpenCL
// pipeline does, with the harness's tables.
void writeBodies(Module &M) {
  vxtest::WriteOptions O;
  O.ClassWriters = true;
  O.ClassTables = harnessClassTables();
  O.Tables = harnessTables();
  vxtest::writeBuiltins(M, O);
}

struct Compiled {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  void *Entry = nullptr;
};

} // namespace

struct Bodies::Impl {
  std::vector<std::unique_ptr<Compiled>> PerFunction;
};

Bodies::Bodies() : P(new Impl) {
  for (const Function &F : functions()) {
    auto C = std::make_unique<Compiled>();
    SMDiagnostic Diag;
    C->M = parseAssemblyString(moduleText(F), Diag, C->Ctx);
    if (!C->M) {
      Error += std::string(F.Name) + ": the wrapper does not parse\n";
      P->PerFunction.push_back(std::move(C));
      continue;
    }
    writeBodies(*C->M);
    llvm::Function *Callee = C->M->getFunction(F.Mangled);
    if (Callee && !Callee->isDeclaration()) {
      std::string Report;
      raw_string_ostream RS(Report);
      if (verifyModule(*C->M, &RS)) {
        Error +=
            std::string(F.Name) + ": the body does not verify:\n" + RS.str();
      } else {
        C->Bench = std::make_unique<vxbench::ExecutionBench>(*C->M);
        C->Entry = C->Bench->ok() ? C->Bench->lookup("acc") : nullptr;
        if (!C->Entry)
          Error += std::string(F.Name) + ": " + C->Bench->error() + "\n";
      }
    }
    P->PerFunction.push_back(std::move(C));
  }
}

Bodies::~Bodies() = default;

bool Bodies::has(const Function &F) const {
  return P->PerFunction[&F - functions().data()]->Entry != nullptr;
}

namespace {
// What a body gives, still in float.
struct RawResult {
  float R = 0, S = 0;
  int32_t N = 0;
};

// One call of the body; the caller sets the flushing modes.
RawResult callBody(void *E, Shape Sig, const Input &I) {
  RawResult Res;
  switch (Sig) {
  case Shape::F_F:
    Res.R = reinterpret_cast<float (*)(float)>(E)(I.A);
    break;
  case Shape::F_FF:
    Res.R = reinterpret_cast<float (*)(float, float)>(E)(I.A, I.B);
    break;
  case Shape::F_FFF:
    Res.R = reinterpret_cast<float (*)(float, float, float)>(E)(I.A, I.B, I.C);
    break;
  case Shape::F_FI:
    Res.R =
        reinterpret_cast<float (*)(float, int32_t)>(E)(I.A, int32_t(bits(I.B)));
    break;
  case Shape::F_FPF:
    Res.R = reinterpret_cast<float (*)(float, float *)>(E)(I.A, &Res.S);
    break;
  case Shape::F_FPI:
    Res.R = reinterpret_cast<float (*)(float, int32_t *)>(E)(I.A, &Res.N);
    break;
  case Shape::F_FFPI:
    Res.R = reinterpret_cast<float (*)(float, float, int32_t *)>(E)(I.A, I.B,
                                                                    &Res.N);
    break;
  case Shape::F_U:
    Res.R = reinterpret_cast<float (*)(uint32_t)>(E)(bits(I.A));
    break;
  }
  return Res;
}

Output widened(Shape Sig, const RawResult &Res) {
  Output O;
  O.F = Res.R;
  if (Sig == Shape::F_FPF) {
    O.HasSecond = O.SecondIsFloat = true;
    O.SecondF = Res.S;
  } else if (Sig == Shape::F_FPI || Sig == Shape::F_FFPI) {
    O.HasSecond = true;
    O.Second = Res.N;
  }
  return O;
}
} // namespace

Output Bodies::run(const Function &F, const Input &I) const {
  Output O;
  runBlock(F, &I, &O, 1);
  return O;
}

void Bodies::runBlock(const Function &F, const Input *In, Output *Out,
                      size_t N) const {
  void *E = P->PerFunction[&F - functions().data()]->Entry;
  // The bodies run with subnormals flushed, as on the target, and their
  // results are widened afterwards, when flushing no longer touches them.
  // Setting the modes costs more than a short body: once per stretch.
  constexpr size_t Stretch = 256;
  RawResult Res[Stretch];
  for (size_t From = 0; From < N; From += Stretch) {
    size_t Len = std::min(Stretch, N - From);
    unsigned Saved = flushSubnormals();
    for (size_t K = 0; K < Len; ++K)
      Res[K] = callBody(E, F.Sig, In[From + K]);
    restoreFlush(Saved);
    for (size_t K = 0; K < Len; ++K)
      Out[From + K] = widened(F.Sig, Res[K]);
  }
}

unsigned flushSubnormals() {
  unsigned Saved = _mm_getcsr();
  _mm_setcsr(Saved | 0x8040); // flush to zero, denormals are zero
  return Saved;
}
void restoreFlush(unsigned Saved) { _mm_setcsr(Saved); }

//===----------------------------------------------------------------------===//
// Scoring
//===----------------------------------------------------------------------===//

namespace {

constexpr double Infinite = std::numeric_limits<double>::infinity();
const double MinNormal = 0x1p-126;

// 2^(max(e, -126) - 23) for a finite Ref of exponent e, built from the
// double's exponent field: the library's ilogb and ldexp cost more than
// the rest of the scoring.
double ulpOf(double Ref) {
  uint64_t B;
  std::memcpy(&B, &Ref, 8);
  int E = int((B >> 52) & 0x7FF) - 1023;
  if (E == 1024)
    return Infinite;
  E = std::max(E, -126) - 23;
  B = uint64_t(E + 1023) << 52;
  double U;
  std::memcpy(&U, &B, 8);
  return U;
}

// The functions whose scoring has a rule of its own.
enum class Rule { None, Lgamma, MinMax, Remainder, Remquo };

Rule ruleFor(const char *Name) {
  std::string N = Name;
  if (N == "lgamma" || N == "lgamma_r")
    return Rule::Lgamma;
  if (N == "fmax" || N == "fmin" || N == "maxmag" || N == "minmag")
    return Rule::MinMax;
  if (N == "remainder")
    return Rule::Remainder;
  if (N == "remquo")
    return Rule::Remquo;
  return Rule::None;
}

// The rule by table position, not by comparing names for every input.
Rule ruleOf(const Function &F) {
  static const std::vector<Rule> Rules = [] {
    std::vector<Rule> R;
    for (const Function &G : functions())
      R.push_back(ruleFor(G.Name));
    return R;
  }();
  const Function *Table = functions().data();
  if (std::less_equal<const Function *>()(Table, &F) &&
      std::less<const Function *>()(&F, Table + Rules.size()))
    return Rules[&F - Table];
  return ruleFor(F.Name);
}

// Error in ulp of a float result against a double reference.
double ulpError(double Got, double Ref) {
  if (std::isnan(Ref))
    return std::isnan(Got) ? 0 : Infinite;
  if (std::isnan(Got))
    return Infinite;
  if (std::isinf(Ref))
    return Got == Ref ? 0 : Infinite;
  // Past the float range infinity is the rounded reference, but a finite
  // result still stands at its distance from it: the largest float is near
  // a reference just past it. Otherwise an infinite result counts as 2^128.
  if (std::isinf(Got)) {
    if (float(Ref) == float(Got))
      return 0;
    Got = std::copysign(0x1p128, Got);
  }
  return std::fabs(Got - Ref) / ulpOf(Ref);
}

bool sameFloat(double Got, double Ref) {
  if (std::isnan(Ref) || std::isnan(Got))
    return std::isnan(Ref) && std::isnan(Got);
  return bits(float(Got)) == bits(float(Ref));
}

double errorOf(const Function &F, double Got, double Ref) {
  if (F.Bound == 0)
    return sameFloat(Got, Ref) ? 0 : Infinite;
  // An exact zero has its sign: a zero of the other sign is wrong, however
  // near (EitherZero and the open cases pass it later).
  if (Ref == 0 && Got == 0 && std::signbit(Got) != std::signbit(Ref))
    return Infinite;
  double E = ulpError(Got, Ref);
  // lgamma near its zeros is held to an absolute bound, 2^-20, shown
  // scaled so that the bound reads as the function's ulp bound.
  if (ruleOf(F) == Rule::Lgamma && std::fabs(Ref) < 0.5 && std::isfinite(Ref))
    E = std::fabs(Got - Ref) * 0x1p20 * F.Bound;
  return E;
}

// A result below the normal range may come back as a zero.
bool flushedResult(const Function &F, double Got, double Ref,
                   bool BelowNormal) {
  if (Got != 0 || !std::isfinite(Ref) || (Ref == 0 && !BelowNormal) ||
      (std::fabs(Ref) >= MinNormal && !BelowNormal))
    return false;
  // Exact functions keep the sign of the zero they flush.
  return F.Bound != 0 || std::signbit(Got) == std::signbit(Ref);
}

double scoreAgainst(const Function &F, const Output &Got, const Output &Ref,
                    Results Which) {
  double E = Which == Results::Second ? 0 : errorOf(F, Got.F, Ref.F);
  if (E != 0 && flushedResult(F, Got.F, Ref.F, Ref.BelowNormal))
    E = 0;
  // Zeros of both signs have the same magnitude: either may be chosen.
  if (E != 0 && Ref.EitherZero && Got.F == 0 && Ref.F == 0)
    E = 0;
  if (Ref.HasSecond && Got.HasSecond && Which != Results::First) {
    double E2 = 0;
    if (Ref.SecondIsFloat) {
      E2 = errorOf(F, Got.SecondF, Ref.SecondF);
      if (E2 != 0 && flushedResult(F, Got.SecondF, Ref.SecondF, false))
        E2 = 0;
    } else if (ruleOf(F) == Rule::Remquo) {
      // The sign of x/y and the seven low bits of the quotient.
      int64_t G = Got.Second, R = Ref.Second;
      bool SameLow = (std::llabs(G) & 127) == (std::llabs(R) & 127);
      bool SameSign = (std::llabs(R) & 127) == 0 || (G < 0) == (R < 0);
      E2 = (SameLow && SameSign) ? 0 : Infinite;
    } else if (std::isfinite(Ref.F)) {
      E2 = Got.Second == Ref.Second ? 0 : Infinite;
    }
    E = std::max(E, E2);
  }
  return E;
}

float flushOperand(float X) {
  return (bits(X) & 0x7F800000u) == 0 ? fromBits(bits(X) & 0x80000000u) : X;
}

bool isSubnormal(float X) {
  return (bits(X) & 0x7F800000u) == 0 && (bits(X) & 0x7FFFFFu) != 0;
}

// Whether a double result lies within 2^-20 ulp of a float rounding
// boundary, where it cannot decide the float.
bool nearBoundary(double D) {
  if (!std::isfinite(D) || D == 0)
    return false;
  float R = float(D);
  double T = std::fabs(D - double(R)) / ulpOf(double(R));
  return !(std::fabs(T - 0.5) > 0x1p-20);
}

Output reference(const Function &F, const Input &I, bool UseFast) {
  if (UseFast && F.Fast) {
    Output O = F.Fast(I);
    if (F.FastIsExact)
      return O;
    if (!nearBoundary(O.F) && !(O.SecondIsFloat && nearBoundary(O.SecondF)))
      return O;
  }
  return F.Reference(I);
}

} // namespace

// Where OpenCL C leaves the sign of a zero result open, either zero
// passes, as in the conformance suite: fmax and fmin of two zeros (and
// maxmag and minmag, which take fmax and fmin on a tie), and a remainder
// below the normal range, which the target flushes.
bool zeroSignIsOpen(const Function &F, const Input &I, double Ref) {
  Rule R = ruleOf(F);
  if (R == Rule::MinMax)
    return std::fabs(I.A) < MinNormal && std::fabs(I.B) < MinNormal;
  return R == Rule::Remainder && Ref != 0 && std::fabs(Ref) < MinNormal;
}

double scoreOne(const Function &F, const Input &I, const Output &Got,
                bool UseFast, Results Which) {
  Output Ref = reference(F, I, UseFast);
  double E = scoreAgainst(F, Got, Ref, Which);
  if (E == 0 || (Got.F == 0 && zeroSignIsOpen(F, I, Ref.F)))
    return 0;
  // The alternative of flushed operands.
  bool IntB = F.Sig == Shape::F_FI;
  bool AnySub =
      F.Sig != Shape::F_U &&
      (isSubnormal(I.A) || (!IntB && isSubnormal(I.B)) || isSubnormal(I.C));
  if (!AnySub)
    return E;
  Input J = I;
  J.A = flushOperand(I.A);
  if (!IntB)
    J.B = flushOperand(I.B);
  J.C = flushOperand(I.C);
  return std::min(E, scoreAgainst(F, Got, reference(F, J, UseFast), Which));
}

std::string describe(const Function &F, const Input &I) {
  char Buf[128];
  switch (F.Sig) {
  case Shape::F_F:
  case Shape::F_FPF:
  case Shape::F_FPI:
    std::snprintf(Buf, sizeof Buf, "%a", double(I.A));
    break;
  case Shape::F_FI:
    std::snprintf(Buf, sizeof Buf, "%a, %d", double(I.A), int(bits(I.B)));
    break;
  case Shape::F_FFF:
    std::snprintf(Buf, sizeof Buf, "%a, %a, %a", double(I.A), double(I.B),
                  double(I.C));
    break;
  case Shape::F_U:
    std::snprintf(Buf, sizeof Buf, "%u", bits(I.A));
    break;
  default:
    std::snprintf(Buf, sizeof Buf, "%a, %a", double(I.A), double(I.B));
    break;
  }
  return Buf;
}

void accumulate(Score &S, const Function &F, const Input &I, double Err,
                const Output &Got) {
  if (S.Count++ == 0 || Err > S.MaxUlp) {
    S.Worst = I;
    S.MaxUlp = std::max(S.MaxUlp, Err);
  }
  if (Err > F.Bound) {
    if (S.Failures++ == 0) {
      char Buf[96];
      std::snprintf(Buf, sizeof Buf, " gave %a", Got.F);
      S.FirstFailure = describe(F, I) + Buf;
      if (Got.HasSecond) {
        if (Got.SecondIsFloat)
          std::snprintf(Buf, sizeof Buf, " and %a", Got.SecondF);
        else
          std::snprintf(Buf, sizeof Buf, " and %" PRId64, Got.Second);
        S.FirstFailure += Buf;
      }
    }
  }
}

//===----------------------------------------------------------------------===//
// Inputs
//===----------------------------------------------------------------------===//

namespace {

const float Specials[] = {0.0f,
                          -0.0f,
                          INFINITY,
                          -INFINITY,
                          NAN,
                          -NAN,
                          1.0f,
                          -1.0f,
                          0.5f,
                          -0.5f,
                          1.5f,
                          -1.5f,
                          2.5f,
                          -2.5f,
                          3.5f,
                          -3.5f,
                          2.0f,
                          -2.0f,
                          3.0f,
                          -3.0f,
                          4.0f,
                          5.5f,
                          -5.5f,
                          6.0f,
                          -6.0f,
                          7.0f,
                          0.3f,
                          -0.3f,
                          -1e-10f,
                          0.49999997f,
                          -0.49999997f,
                          0x1.fffffep-1f,
                          0x1p-126f,
                          -0x1p-126f,
                          0x1p-149f,
                          -0x1p-149f,
                          0x1.fffffcp-127f,
                          -0x1.fffffcp-127f,
                          0x1.fffffep127f,
                          -0x1.fffffep127f,
                          0x1p23f,
                          0x1.000002p23f,
                          -0x1.000002p23f,
                          8388607.5f,
                          -8388607.5f,
                          0x1p24f,
                          0x1.000002p24f,
                          1e30f,
                          -1e30f,
                          3.14159265f,
                          -3.14159265f,
                          1e-5f,
                          -1e-5f,
                          65504.0f,
                          1e5f,
                          10.0f,
                          -10.0f,
                          35.0f,
                          -35.5f,
                          0x1p-64f,
                          0x1p64f};
const int32_t SpecialExponents[] = {
    0,    1,    -1,   3,   -3,   23,  24,   126, 127,  128,       -126,
    -127, -149, -150, 200, -200, 255, -255, 300, -300, INT32_MAX, INT32_MIN};

float intBits(int32_t N) { return fromBits(uint32_t(N)); }

} // namespace

std::vector<Input> sampleInputs(const Function &F, uint64_t Count,
                                uint32_t Seed) {
  std::vector<Input> In;
  std::mt19937 Rng(Seed);
  auto Rand = [&] { return uint32_t(Rng()); };
  // A float of any class: the stratum picks the top bits.
  auto Stratified = [&](uint64_t I, uint64_t N) {
    uint64_t Width = (uint64_t(1) << 32) / N;
    return fromBits(uint32_t(I * Width + (Width > 1 ? Rand() % Width : 0)));
  };
  // Nearby exponents, where remainders and differences are interesting.
  auto Near = [&](float X) {
    int32_t E = int32_t((bits(X) >> 23) & 255) + int32_t(Rand() % 51) - 25;
    E = std::min(std::max(E, 0), 254);
    return fromBits((Rand() & 0x80000000u) | (uint32_t(E) << 23) |
                    (Rand() & 0x7FFFFFu));
  };
  switch (F.Sig) {
  case Shape::F_F:
  case Shape::F_FPF:
  case Shape::F_FPI:
    for (float S : Specials)
      In.push_back({S, 0, 0});
    for (uint64_t I = 0; I < Count; ++I)
      In.push_back({Stratified(I, Count), 0, 0});
    // The gamma functions do their work in (-50, 40): as many inputs there.
    if (!std::strcmp(F.Name, "tgamma") || !std::strcmp(F.Name, "lgamma"))
      for (uint64_t I = 0; I < Count; ++I)
        In.push_back({-50.0f + 90.0f * float(Rand() >> 8) * 0x1p-24f, 0, 0});
    break;
  case Shape::F_FF:
  case Shape::F_FFPI:
    for (float A : Specials)
      for (float B : Specials)
        In.push_back({A, B, 0});
    for (uint64_t I = 0; I < Count; ++I) {
      float A = Stratified(I, Count);
      In.push_back({A, I % 2 ? Near(A) : fromBits(Rand()), 0});
    }
    break;
  case Shape::F_FFF:
    for (float A : Specials)
      for (float B :
           {0.0f, -0.0f, 1.0f, -1.5f, INFINITY, NAN, 0x1p-126f, 1e30f})
        for (float C : {0.0f, -0.0f, 1.0f, -1.0f, INFINITY, -INFINITY, NAN,
                        0x1p-149f, -1e30f})
          In.push_back({A, B, C});
    // One rounding, not two.
    In.push_back({0x1.000002p0f, 0x1.000002p0f, -0x1.000004p0f});
    for (uint64_t I = 0; I < Count; ++I) {
      float A = Stratified(I, Count), B = Near(A);
      float P = A * B;
      In.push_back({A, B, I % 2 ? -Near(P) : fromBits(Rand())});
    }
    break;
  case Shape::F_FI:
    for (float A : Specials)
      for (int32_t N : SpecialExponents)
        In.push_back({A, intBits(N), 0});
    for (uint64_t I = 0; I < Count; ++I)
      In.push_back(
          {Stratified(I, Count), intBits(int32_t(Rand() % 601) - 300), 0});
    break;
  case Shape::F_U:
    for (uint32_t C : {0u, 1u, 2u, 0x3FFFFFu, 0x400000u, 0x7FFFFFu, 0x80000000u,
                       0xFFFFFFFFu})
      In.push_back({fromBits(C), 0, 0});
    for (uint64_t I = 0; I < Count / 64; ++I)
      In.push_back({fromBits(Rand()), 0, 0});
    break;
  }
  return In;
}

} // namespace vxacc
