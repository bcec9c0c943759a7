//===- HalfEndToEnd.cpp - The half overloads through vxc --run ------------===//
//
// Each half overload runs on the emulator for the scalar and every vector
// width, in one kernel whose work-items take 16 inputs each, and is scored
// against the correctly rounded reference with OpenCL's half bounds (in
// half ulps, a wrong-signed exact zero a failure). A vector lane must give
// the scalar's bits. Unary functions take every half (or every Step-th, for
// the CI slice); others a sample of specials and random halves.
//
//===----------------------------------------------------------------------===//

#include "test/math/MathAccuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <unistd.h>

namespace vxacc {

namespace {

// Tests the half overloads by generating an OpenCL kernel and a run file for each function with an
// entry in HalfBounds, running them through vxc and parsing the printed buffers. For each function
// halfInputs picks the operands, runHalf returns one result list per width and scoreHalf judges
// the lists. The order of Widths ties these steps together: entry K is kernel argument 3 + K and
// result list K, and entry 0 must stay the scalar.
const unsigned Widths[] = {1, 2, 3, 4, 8, 16};
constexpr unsigned PerItem = 16;
constexpr double Infinite = INFINITY;

// Decodes exactly, as a float holds each half: 0x3C00 has E = 15 and M = 0, giving 1024 * 2^-10 =
// 1. Negating V keeps the sign of a zero, so 0x8000 gives -0.
float halfValue(uint16_t H) {
  int E = (H >> 10) & 31, M = H & 1023;
  float V = E == 0    ? std::ldexp(float(M), -24)
            : E == 31 ? (M ? NAN : INFINITY)
                      : std::ldexp(float(M | 1024), E - 25);
  return H & 0x8000 ? -V : V;
}

// OpenCL's half bounds in half ulps; 0 is bit for bit.
struct HalfBound {
  const char *Name;
  double Ulp;
};
const HalfBound HalfBounds[] = {
    {"ceil", 0},   {"floor", 0},     {"trunc", 0},    {"rint", 0},
    {"round", 0},  {"fabs", 0},      {"copysign", 0}, {"fdim", 0},
    {"fma", 0},    {"fmod", 0},      {"ldexp", 0},    {"maxmag", 0},
    {"minmag", 0}, {"remainder", 0}, {"logb", 0},     {"fmax", 0},
    {"fmin", 0},   {"sqrt", 1.5},    {"rsqrt", 1},    {"exp2", 2},
    {"exp", 2},    {"exp10", 2},     {"log2", 2},     {"log", 2},
    {"log10", 2},  {"pow", 4},       {"powr", 4},     {"pown", 4},
    {"rootn", 4},  {"cbrt", 2},      {"log1p", 2},    {"expm1", 2},
    {"atan", 2},   {"tgamma", 4},    {"lgamma", 4},   {"sin", 2},
    {"cos", 2},    {"tan", 2},       {"sinpi", 2},    {"cospi", 2},
    {"tanpi", 2},  {"asin", 2},      {"acos", 2},     {"asinpi", 2},
    {"acospi", 2}, {"atanpi", 2},    {"erf", 4},      {"sinh", 2},
    {"cosh", 2},   {"tanh", 2},      {"asinh", 2},    {"acosh", 2},
    {"atanh", 2},  {"erfc", 4},      {"atan2", 2},    {"atan2pi", 2},
    {"hypot", 2},  {"nextafter", 0},
};

const HalfBound *halfBound(const Function &F) {
  for (const HalfBound &B : HalfBounds)
    if (!std::strcmp(B.Name, F.Name))
      return &B;
  return nullptr;
}

int operands(Shape S) { return std::max(floatOperands(S), 0); }

// ulp of a half at V: 2^(max(e, -14) - 10).
double halfUlp(double V) {
  int E = std::ilogb(V);
  // Zero has no usable exponent, and subnormals share the spacing of the lowest normal binade:
  // 2^-20 gives 2^-24.
  if (V == 0 || E < -14)
    E = -14;
  return std::ldexp(1.0, E - 10);
}

double roundToHalf(double V) {
  if (!std::isfinite(V) || V == 0)
    return V;
  // Scaling by a power of two is exact, so nearbyint does the only rounding, to even on a tie in
  // the default mode: 1 + 2^-11 is 1024.5 steps, which becomes 1024 and returns 1.
  double U = halfUlp(V);
  double R = std::nearbyint(V / U) * U;
  // 65504 is the largest finite half. At 65520 the step is 32, 2047.5 rounds to 2048, and the
  // resulting 65536 must become infinity.
  if (std::fabs(R) >= 65520.0 || std::fabs(R) > 65504.0)
    return std::copysign(INFINITY, V);
  return R == 0 ? std::copysign(0.0, V) : R;
}

// The half next to the half A toward B (the float reference steps a float).
double nextHalf(float A, float B) {
  if (std::isnan(A) || std::isnan(B))
    return NAN;
  if (A == B)
    return B;
  if (A == 0)
    return std::copysign(0x1p-24, double(B));
  if (std::isinf(A))
    return std::copysign(65504.0, double(A));
  double Toward = B > A ? 1 : -1;
  double Step = halfUlp(A);
  // Below a power of two the halves are twice as dense.
  bool Shrinks = (A > 0) != (Toward > 0);
  int E = std::ilogb(A);
  // 1 toward 0 steps by 2^-11, not 2^-10. 2^-14 is left out because the subnormals below it have
  // the same spacing.
  if (Shrinks && std::fabs(double(A)) == std::ldexp(1.0, E) && E > -14)
    Step /= 2;
  // From 65504 upward this gives 65536, which the rounding in halfError turns into infinity.
  double R = double(A) + Toward * Step;
  return R == 0 ? std::copysign(0.0, double(A)) : R;
}

double halfError(const Function &F, double Bound, const Input &I, float Got) {
  Output Ref = F.Reference(I);
  double R = std::strcmp(F.Name, "nextafter") ? Ref.F : nextHalf(I.A, I.B);
  if (std::isnan(R) || std::isnan(Got))
    return std::isnan(R) && std::isnan(Got) ? 0 : Infinite;
  double Rounded = roundToHalf(R);
  if (Got == 0 && Rounded == 0 && std::signbit(Got) != std::signbit(Rounded) &&
      !Ref.EitherZero && !zeroSignIsOpen(F, I, R))
    return Infinite;
  // An infinity has no distance in ulps, so it must match the rounded reference: for a reference
  // of 65530, 65504 fails and infinity passes.
  if (Bound == 0 || std::isinf(Rounded) || std::isinf(Got))
    return double(Got) == Rounded ? 0 : Infinite;
  // Measured from the unrounded reference, so a correctly rounded result can still score up to
  // 0.5, as 1 does against 1 + 2^-11.
  double E = std::fabs(double(Got) - R) / halfUlp(R);
  // lgamma near its zeros: an absolute bound, scaled as in the float run.
  if (!std::strcmp(F.Name, "lgamma") && std::fabs(R) < 0.5)
    E = std::fabs(double(Got) - R) * 0x1p10 * Bound;
  return E;
}

std::string vec(const char *T, unsigned W) {
  return W == 1 ? T : T + std::to_string(W);
}

// Arguments 0 to 2 are the inputs, declared whatever the operand count, and the outputs follow
// from 3; writeRun and runHalf rely on these positions.
void writeKernel(const Function &F, const std::string &Path) {
  int N = operands(F.Sig);
  bool IntB = F.Sig == Shape::F_FI;
  std::ofstream K(Path);
  K << "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
       "__kernel void k(__global const half *a, __global const "
    << (IntB ? "int" : "half") << " *b, __global const half *c";
  for (unsigned W : Widths)
    K << ", __global half *o" << W;
  K << ") {\n  size_t base = get_global_id(0) * " << PerItem << ";\n";
  for (unsigned W : Widths) {
    // vloadN scales its offset by the width, so the offset stays 0 and the pointer itself moves by
    // at, which need not be a multiple of the width.
    auto Load = [&](const char *P) {
      return W == 1 ? std::string(P) + "[at]"
                    : "vload" + std::to_string(W) + "(0, " + P + " + at)";
    };
    K << "  for (size_t j = 0; j + " << W << " <= " << PerItem << "; j += " << W
      << ") {\n    size_t at = base + j;\n    ";
    std::string Call = std::string(F.Name) + "(" + Load("a") +
                       (N > 1 ? ", " + Load("b") : "") +
                       (N > 2 ? ", " + Load("c") : "") + ")";
    if (W == 1)
      K << "o1[at] = " << Call << ";\n  }\n";
    else
      K << "vstore" << W << "(" << Call << ", 0, o" << W << " + at);\n  }\n";
  }
  // The lane past the last whole half3.
  K << "  o3[base + 15] = " << F.Name << "(a[base + 15]"
    << (N > 1 ? ", b[base + 15]" : "") << (N > 2 ? ", c[base + 15]" : "")
    << ");\n}\n";
}

void writeRun(const Function &F, const std::vector<Input> &In,
              const std::string &Path) {
  bool IntB = F.Sig == Shape::F_FI;
  std::ofstream R(Path);
  // Each work-item takes PerItem inputs, so the input count must be a multiple of it or the tail
  // would go uncomputed; halfInputs pads for this.
  R << "kernel k\nglobal " << In.size() / PerItem << "\n";
  writeOperands(R, In, IntB, "half");
  for (unsigned K = 0; K < std::size(Widths); ++K)
    R << "arg " << 3 + K << " buffer half " << In.size() << " zero\n";
  for (unsigned K = 0; K < std::size(Widths); ++K)
    R << "print " << 3 + K << "\n";
}

// The halves of the specials, then every Step-th half (unary) or Count
// random pairs and triples; padded to whole work-items.
std::vector<Input> halfInputs(const Function &F, uint64_t Step,
                              uint64_t Count) {
  std::vector<float> Specials = {
      0.0f,      -0.0f,    INFINITY,  -INFINITY, NAN,       1.0f,
      -1.0f,     0.5f,     -0.5f,     2.0f,      -2.0f,     3.0f,
      -3.0f,     1.5f,     -2.5f,     65504.0f,  -65504.0f, 0x1p-24f,
      -0x1p-24f, 0x1p-14f, 3.140625f, 11.0f,     -11.5f,    0.25f};
  std::vector<Input> In;
  int N = operands(F.Sig);
  bool IntB = F.Sig == Shape::F_FI;
  // An int operand travels as raw bits in the float field: 3 is stored as the pattern 0x00000003,
  // not as 3.0f.
  auto IntBits = [](int32_t V) {
    float F;
    std::memcpy(&F, &V, 4);
    return F;
  };
  forEachExactZero({F.Name}, [&](const Function &, const Input &I, bool) {
    // Keeps a case only if its operands are already halves, that is, if rounding leaves them
    // unchanged. An int B is exempt, since its bits are not a float value.
    if (roundToHalf(I.A) == I.A && (IntB || roundToHalf(I.B) == I.B))
      In.push_back(I);
  });
  if (N == 1) {
    // H is wider than 16 bits so that it can reach 65536 and end the loop; Step must not be 0.
    for (uint32_t H = 0; H < 65536; H += Step)
      In.push_back({halfValue(uint16_t(H)), 0, 0});
  } else {
    for (float A : Specials)
      for (float B : Specials)
        In.push_back({A, IntB ? IntBits(int32_t(B)) : B, N > 2 ? B : 0});
    // The fixed seed repeats the same inputs on each run, so a reported failure can be reproduced.
    std::mt19937 Rng(0x4a1f + unsigned(F.Sig));
    for (uint64_t K = 0; K < Count; ++K) {
      Input I;
      I.A = halfValue(uint16_t(Rng()));
      I.B =
          IntB ? IntBits(int32_t(Rng() % 81) - 40) : halfValue(uint16_t(Rng()));
      I.C = halfValue(uint16_t(Rng()));
      // Nearby magnitudes, where remainders and differences matter.
      if (K % 2 && !IntB)
        I.B = float(roundToHalf(std::ldexp(double(I.A), int(Rng() % 11) - 5) *
                                (Rng() % 2 ? 1 : -1)));
      In.push_back(I);
    }
  }
  while (In.size() % PerItem)
    In.push_back({1.0f, IntB ? IntBits(1) : 1.0f, 1.0f});
  return In;
}

bool runHalf(const Function &F, const std::vector<Input> &In,
             const std::string &Base, const std::string &Vxc,
             std::vector<std::vector<float>> &Got, std::string &Log) {
  writeKernel(F, Base + ".cl");
  writeRun(F, In, Base + ".run");
  std::string Cmd = Vxc + " --run " + Base + ".run " + Base + ".cl 2>&1";
  FILE *P = popen(Cmd.c_str(), "r");
  char Line[256];
  int Buffer = -1;
  Got.assign(std::size(Widths), {});
  while (P && std::fgets(Line, sizeof Line, P)) {
    int B;
    if (std::sscanf(Line, "buffer %d half", &B) == 1) {
      Buffer = B - 3;
      continue;
    }
    // Lines before the first known header are kept for the log. After one, each other line is
    // taken as a value, so a stray message there shows up as a wrong count below.
    if (Buffer >= 0 && Buffer < int(std::size(Widths)))
      Got[Buffer].push_back(std::strtof(Line, nullptr));
    else
      Log += Line;
  }
  int Status = P ? pclose(P) : -1;
  // A list of the wrong length fails the run here, because scoreHalf indexes each list by input
  // without checking.
  bool Whole = true;
  for (const std::vector<float> &G : Got)
    Whole &= G.size() == In.size();
  return Status == 0 && Whole;
}

// NaNs match whatever their payload, while +0 and -0 compare equal and so need the sign test.
bool sameHalfBits(float A, float B) {
  return (std::isnan(A) && std::isnan(B)) ||
         (A == B && std::signbit(A) == std::signbit(B));
}

int scoreHalf(const Function &F, double Bound, const std::vector<Input> &In,
              const std::vector<std::vector<float>> &Got) {
  double Worst = 0;
  Input WorstIn;
  uint64_t Failures = 0, Differ = 0;
  std::string First, FirstDiffer;
  char Buf[160];
  for (size_t K = 0; K < In.size(); ++K) {
    double E = halfError(F, Bound, In[K], Got[0][K]);
    // The first input is taken even without an error, so that the report has one to name when the
    // worst is 0.
    if (E > Worst || K == 0) {
      Worst = std::max(Worst, E);
      WorstIn = In[K];
    }
    if (E > Bound && Failures++ == 0) {
      std::snprintf(Buf, sizeof Buf, " gave %a", double(Got[0][K]));
      First = describe(F, In[K]) + Buf;
    }
    // Starts past the scalar. Each differing lane counts, so one input can add up to five, and a
    // lane within the bound still fails if its bits differ.
    for (unsigned W = 1; W < std::size(Widths); ++W)
      if (!sameHalfBits(Got[W][K], Got[0][K]) && Differ++ == 0 &&
          FirstDiffer.empty()) {
        std::snprintf(Buf, sizeof Buf, ": scalar %a, %s %a", double(Got[0][K]),
                      vec("half", Widths[W]).c_str(), double(Got[W][K]));
        FirstDiffer = describe(F, In[K]) + Buf;
      }
  }
  std::printf("%-10s half: %zu inputs, worst %.4g ulp at %s (bound %g), %llu "
              "over the bound%s%s, %llu vector lanes unlike the scalar%s%s\n",
              F.Name, In.size(), Worst, describe(F, WorstIn).c_str(), Bound,
              static_cast<unsigned long long>(Failures),
              Failures ? ", first " : "", First.c_str(),
              static_cast<unsigned long long>(Differ), Differ ? ", first " : "",
              FirstDiffer.c_str());
  return Failures != 0 || Differ != 0;
}

} // namespace

// Returns 0 when the chosen functions pass, 1 when one fails to run or to score, and 2 without a
// temporary directory. An empty Only selects every function that has a bound and operands.
int runHalfEndToEnd(const std::string &Vxc, uint64_t Step, uint64_t Count,
                    const std::vector<std::string> &Only) {
  char Dir[] = "/tmp/vx-mathacc-half-XXXXXX";
  if (!mkdtemp(Dir)) {
    std::fprintf(stderr, "vx-mathacc: no temporary directory\n");
    return 2;
  }
  bool Failed = false;
  for (const Function &F : functions()) {
    const HalfBound *B = halfBound(F);
    if (!B || !operands(F.Sig) ||
        (!Only.empty() &&
         std::find(Only.begin(), Only.end(), F.Name) == Only.end()))
      continue;
    std::vector<Input> In = halfInputs(F, Step, Count);
    std::vector<std::vector<float>> Got;
    std::string Log, Base = std::string(Dir) + "/" + F.Name;
    if (!runHalf(F, In, Base, Vxc, Got, Log)) {
      std::printf("%-10s half: vxc --run failed\n%s", F.Name, Log.c_str());
      Failed = true;
      continue;
    }
    Failed |= scoreHalf(F, B->Ulp, In, Got) != 0;
    std::fflush(stdout);
  }
  std::string Clean = std::string("rm -rf ") + Dir;
  if (std::system(Clean.c_str()) != 0)
    std::fprintf(stderr, "vx-mathacc: %s stays\n", Dir);
  return Failed ? 1 : 0;
}

} // namespace vxacc
