//===- EndToEnd.cpp - The whole road against the bench --------------------===//
//
// A small kernel per function runs through vxc --run on the emulator; its
// results must be the bench's bit for bit, since both run the same bodies
// on the same hardware models. Under -cl-fast-relaxed-math the bodies are
// written with the fast-math flags and LLVM's optimisers take them at
// their word, so the results are scored against the reference instead,
// with OpenCL's relaxed bounds. Both flush subnormal operands and results
// of their float operations, but the bench's host code may pass a subnormal
// on where the target's opcode flushes it (fabs, say): a subnormal result
// counts as its signed zero, and either zero passes where the sign of a zero
// is open. Relaxed runs keep subnormal inputs out.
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
#include <sstream>
#include <unistd.h>

namespace vxacc {

int floatOperands(Shape S) {
  switch (S) {
  case Shape::F_F:
    return 1;
  case Shape::F_FF:
  case Shape::F_FI:
    return 2;
  case Shape::F_FFF:
    return 3;
  default:
    return -1;
  }
}

void writeOperands(std::ostream &R, const std::vector<Input> &In, bool IntB,
                   const char *FloatType) {
  char Buf[40];
  for (int Arg = 0; Arg < 3; ++Arg) {
    bool Int = Arg == 1 && IntB;
    R << "arg " << Arg << " buffer " << (Int ? "int" : FloatType) << " "
      << In.size() << " values";
    for (const Input &I : In) {
      float V = Arg == 0 ? I.A : Arg == 1 ? I.B : I.C;
      if (Int) {
        int32_t Bits;
        std::memcpy(&Bits, &V, 4);
        std::snprintf(Buf, sizeof Buf, " %d", Bits);
      } else {
        std::snprintf(Buf, sizeof Buf, " %a", double(V));
      }
      R << Buf;
    }
    R << "\n";
  }
}

namespace {

bool sameBits(float A, float B) {
  uint32_t X, Y;
  std::memcpy(&X, &A, 4);
  std::memcpy(&Y, &B, 4);
  if ((X & 0x7F800000u) == 0)
    X &= 0x80000000u;
  if ((Y & 0x7F800000u) == 0)
    Y &= 0x80000000u;
  return X == Y || (std::isnan(A) && std::isnan(B));
}

bool subnormal(float X) { return X != 0 && std::fabs(X) < 0x1p-126f; }

// Writes a kernel calling F on the inputs and its run file into Base.cl and
// Base.run, runs VXC (with Flags) on them, and reads the results back; false
// with the log when the run fails.
bool runKernel(const Function &F, const std::vector<Input> &In,
               const std::string &Base, const std::string &Vxc,
               const std::string &Flags, std::vector<float> &Got,
               std::string &Log) {
  int N = floatOperands(F.Sig);
  bool IntB = F.Sig == Shape::F_FI;
  {
    std::ofstream K(Base + ".cl");
    K << "__kernel void k(__global const float *a, __global const "
      << (IntB ? "int" : "float")
      << " *b, __global const float *c, __global float *o) {\n"
         "  size_t i = get_global_id(0);\n  o[i] = "
      << F.Name << "(a[i]" << (N > 1 ? ", b[i]" : "") << (N > 2 ? ", c[i]" : "")
      << ");\n}\n";
    std::ofstream R(Base + ".run");
    R << "kernel k\nglobal " << In.size() << "\n";
    writeOperands(R, In, IntB, "float");
    R << "arg 3 buffer float " << In.size() << " zero\nprint 3\n";
  }
  std::string Cmd =
      Vxc + " " + Flags + " --run " + Base + ".run " + Base + ".cl 2>&1";
  FILE *P = popen(Cmd.c_str(), "r");
  char Line[256];
  bool Values = false;
  while (P && std::fgets(Line, sizeof Line, P)) {
    if (std::strncmp(Line, "buffer 3 ", 9) == 0) {
      Values = true;
      continue;
    }
    if (Values)
      Got.push_back(std::strtof(Line, nullptr));
    else
      Log += Line;
  }
  int Status = P ? pclose(P) : -1;
  return Status == 0 && Got.size() == In.size();
}

bool selected(const Function &F, const std::vector<std::string> &Only) {
  return Only.empty() ||
         std::find(Only.begin(), Only.end(), F.Name) != Only.end();
}

//===----------------------------------------------------------------------===//
// Relaxed math
//===----------------------------------------------------------------------===//

// How a function is held under -cl-fast-relaxed-math: OpenCL's table of
// relaxed bounds, as the conformance suite encodes it. Functions the table
// does not list keep their full-profile bound.
enum class Rule {
  Full,   // the full-profile bound
  Ulp,    // Bound ulp
  ExpUlp, // 3 + floor(|2x|) ulp
  LogAbs, // absolute 2^-21 for x in [0.5, 2], else 3 ulp
  Abs,    // absolute Bound
};

struct RelaxedBound {
  const char *Name;
  Rule R;
  double Bound;
  // Where the relaxed bound is defined; null for every finite input.
  bool (*Domain)(const Input &);
};

bool within(float X, float Lo, float Hi) { return X >= Lo && X <= Hi; }
bool piRange(const Input &I) { return within(I.A, -3.14159265f, 3.14159265f); }
bool unitRange(const Input &I) { return within(I.A, -1.0f, 1.0f); }
bool hyperbolicRange(const Input &I) { return within(I.A, -88.0f, 88.0f); }
int32_t intOf(float B) {
  int32_t N;
  std::memcpy(&N, &B, 4);
  return N;
}
// x > 0, or x < 0 with an integral y in [-2^24, 2^24]; not 0 to the 0.
bool powDomain(const Input &I) {
  if (I.A == 0)
    return I.B != 0;
  return I.A > 0 || (I.B == std::trunc(I.B) && std::fabs(I.B) <= 0x1p24f);
}
bool powrDomain(const Input &I) { return I.A >= 0 && (I.A != 0 || I.B != 0); }
bool pownDomain(const Input &I) { return I.A != 0 || intOf(I.B) != 0; }
bool rootnDomain(const Input &I) {
  int32_t N = intOf(I.B);
  return N != 0 && (I.A > 0 || (N % 2 != 0 && I.A != 0));
}

// atan2 derives from the relaxed division, held only for operands of
// magnitude 2^-62 to 2^62 (zero settles the quadrant and divides nothing).
bool divisionRange(const Input &I) {
  auto In = [](float X) {
    return X == 0 || within(std::fabs(X), 0x1p-62f, 0x1p62f);
  };
  return In(I.A) && In(I.B);
}

const RelaxedBound RelaxedBounds[] = {
    {"exp", Rule::ExpUlp, 3, nullptr},
    {"exp2", Rule::ExpUlp, 3, nullptr},
    {"exp10", Rule::Ulp, 8192, nullptr},
    {"expm1", Rule::Ulp, 8192, nullptr},
    {"log", Rule::LogAbs, 3, nullptr},
    {"log2", Rule::LogAbs, 3, nullptr},
    {"log10", Rule::LogAbs, 3, nullptr},
    {"log1p", Rule::Ulp, 8192, nullptr},
    {"pow", Rule::Ulp, 8192, powDomain},
    {"powr", Rule::Ulp, 8192, powrDomain},
    {"pown", Rule::Ulp, 8192, pownDomain},
    {"rootn", Rule::Ulp, 8192, rootnDomain},
    {"cbrt", Rule::Ulp, 8192, nullptr},
    {"sin", Rule::Abs, 0x1p-11, piRange},
    {"cos", Rule::Abs, 0x1p-11, piRange},
    {"tan", Rule::Ulp, 8192, piRange},
    {"sinpi", Rule::Abs, 0x1p-11, unitRange},
    {"cospi", Rule::Abs, 0x1p-11, unitRange},
    {"tanpi", Rule::Ulp, 8192, unitRange},
    {"asin", Rule::Ulp, 4096, nullptr},
    {"acos", Rule::Ulp, 4096, nullptr},
    {"atan", Rule::Ulp, 4096, nullptr},
    {"atan2", Rule::Ulp, 4096, divisionRange},
    {"asinpi", Rule::Ulp, 8192, nullptr},
    {"acospi", Rule::Ulp, 8192, nullptr},
    {"atanpi", Rule::Ulp, 8192, nullptr},
    {"atan2pi", Rule::Ulp, 8192, divisionRange},
    {"sinh", Rule::Ulp, 8192, hyperbolicRange},
    {"cosh", Rule::Ulp, 8192, hyperbolicRange},
    {"tanh", Rule::Ulp, 8192, hyperbolicRange},
    {"asinh", Rule::Ulp, 8192, nullptr},
    {"acosh", Rule::Ulp, 8192, nullptr},
    {"atanh", Rule::Ulp, 8192, nullptr},
};

const RelaxedBound *relaxedBound(const Function &F) {
  for (const RelaxedBound &R : RelaxedBounds)
    if (!std::strcmp(R.Name, F.Name))
      return &R;
  return nullptr;
}

bool finite(float X) { return std::isfinite(X); }

// Inputs the relaxed bound covers: finite operands that are not
// subnormal, in the function's domain, with a finite result in range
// (finite math only). The stratified sample, then as many drawn where the
// functions do their work.
std::vector<Input> relaxedInputs(const Function &F, const RelaxedBound *R,
                                 uint64_t Count) {
  std::vector<Input> Candidates = sampleInputs(F, Count, 0x7e1a);
  std::mt19937 Rng(0x7e1a + unsigned(F.Sig));
  auto U = [&](float Lo, float Hi) {
    return Lo + (Hi - Lo) * float(Rng() >> 8) * 0x1p-24f;
  };
  bool Unit = R && (R->Domain == unitRange);
  bool Pi = R && (R->Domain == piRange);
  for (uint64_t K = 0; K < Count; ++K) {
    Input I;
    I.A = Unit ? U(-1, 1) : Pi ? U(-3.14159265f, 3.14159265f) : U(-10, 10);
    if (K % 2)
      I.A = std::ldexp(I.A, int(Rng() % 41) - 20);
    if (F.Sig == Shape::F_FI) {
      int32_t N = int32_t(Rng() % 41) - 20;
      std::memcpy(&I.B, &N, 4);
    } else {
      I.B = U(-10, 10);
      I.C = U(-10, 10);
    }
    Candidates.push_back(I);
  }
  int N = floatOperands(F.Sig);
  std::vector<Input> In;
  for (const Input &I : Candidates) {
    bool IntB = F.Sig == Shape::F_FI;
    if (!finite(I.A) || subnormal(I.A) ||
        (N > 1 && !IntB && (!finite(I.B) || subnormal(I.B))) ||
        (N > 2 && (!finite(I.C) || subnormal(I.C))))
      continue;
    if (R && R->Domain && !R->Domain(I))
      continue;
    double Ref = F.Reference(I).F;
    if (!std::isfinite(Ref) || std::fabs(Ref) > 0x1.fffffep127)
      continue;
    In.push_back(I);
  }
  return In;
}

// The error of one result in the unit of the rule, and its bound.
std::pair<double, double> relaxedError(const Function &F, const RelaxedBound *R,
                                       const Input &I, float Got) {
  Output O;
  O.F = Got;
  double Ref = F.Reference(I).F;
  Rule Kind = R ? R->R : Rule::Full;
  if (Kind == Rule::LogAbs && within(I.A, 0.5f, 2.0f))
    return {std::fabs(double(Got) - Ref), 0x1p-21};
  if (Kind == Rule::Abs)
    return {std::fabs(double(Got) - Ref), R->Bound};
  Function Held = F;
  Held.Bound = Kind == Rule::Full     ? F.Bound
               : Kind == Rule::ExpUlp ? 3 + std::floor(std::fabs(2.0 * I.A))
               : Kind == Rule::LogAbs ? 3
                                      : R->Bound;
  double E = scoreOne(Held, I, O, false);
  // No signed zeros: a zero of either sign is right.
  if (E != 0 && Got == 0 && Ref == 0)
    E = 0;
  return {E, Held.Bound};
}

int runRelaxed(const Function &F, const std::string &Base,
               const std::string &Vxc, uint64_t Count) {
  const RelaxedBound *R = relaxedBound(F);
  std::vector<Input> In = relaxedInputs(F, R, Count);
  std::vector<float> Got;
  std::string Log;
  if (!runKernel(F, In, Base, Vxc, "-cl-fast-relaxed-math", Got, Log)) {
    std::printf("%-10s relaxed: vxc --run failed\n%s", F.Name, Log.c_str());
    return 1;
  }
  double Worst = 0, WorstBound = 0;
  uint64_t Failures = 0;
  std::string First;
  for (size_t K = 0; K < In.size(); ++K) {
    std::pair<double, double> E = relaxedError(F, R, In[K], Got[K]);
    if (E.first > Worst || K == 0) {
      Worst = E.first;
      WorstBound = E.second;
    }
    if (E.first <= E.second)
      continue;
    if (Failures++ == 0) {
      char Buf[96];
      std::snprintf(Buf, sizeof Buf, " gave %a (bound %g)", double(Got[K]),
                    E.second);
      First = describe(F, In[K]) + Buf;
    }
  }
  const char *Unit = !R || R->R != Rule::Abs ? "ulp" : "absolute";
  std::printf("%-10s relaxed: %zu inputs, worst %.4g %s (bound there %g), "
              "%llu over the bound%s%s\n",
              F.Name, In.size(), Worst, Unit, WorstBound,
              static_cast<unsigned long long>(Failures),
              Failures ? ", first " : "", First.c_str());
  return Failures != 0;
}

int runAgainstBench(const Bodies &B, const Function &F, const std::string &Base,
                    const std::string &Vxc, uint64_t Count) {
  std::vector<Input> In = sampleInputs(F, Count, 0xe2e);
  // The exact zeros, whose signs the bench's table holds.
  forEachExactZero({F.Name}, [&](const Function &, const Input &I, bool) {
    In.push_back(I);
  });
  std::vector<float> Got;
  std::string Log;
  if (!runKernel(F, In, Base, Vxc, "", Got, Log)) {
    std::printf("%-10s end to end: vxc --run failed\n%s", F.Name, Log.c_str());
    return 1;
  }
  uint64_t Mismatches = 0;
  std::string First;
  for (size_t K = 0; K < In.size(); ++K) {
    float Bench = float(B.run(F, In[K]).F);
    if (sameBits(Bench, Got[K]))
      continue;
    if (std::fabs(Bench) < 0x1p-126f && std::fabs(Got[K]) < 0x1p-126f &&
        zeroSignIsOpen(F, In[K], Bench))
      continue;
    if (Mismatches++ == 0) {
      char Buf[96];
      std::snprintf(Buf, sizeof Buf, ": bench %a, emulator %a", double(Bench),
                    double(Got[K]));
      First = describe(F, In[K]) + Buf;
    }
  }
  std::printf("%-10s end to end: %zu inputs, %llu differ from the bench%s%s\n",
              F.Name, In.size(), static_cast<unsigned long long>(Mismatches),
              Mismatches ? ", first " : "", First.c_str());
  return Mismatches != 0;
}

} // namespace

int runEndToEnd(const Bodies &B, const std::string &Vxc, uint64_t Count,
                const std::vector<std::string> &Only, bool Relaxed) {
  char Dir[] = "/tmp/vx-mathacc-XXXXXX";
  if (!mkdtemp(Dir)) {
    std::fprintf(stderr, "vx-mathacc: no temporary directory\n");
    return 2;
  }
  bool Failed = false;
  for (const Function &F : functions()) {
    if (floatOperands(F.Sig) < 0 || !B.has(F) || !selected(F, Only))
      continue;
    std::string Base = std::string(Dir) + "/" + F.Name;
    Failed |= Relaxed ? runRelaxed(F, Base, Vxc, Count)
                      : runAgainstBench(B, F, Base, Vxc, Count);
  }
  std::string Clean = std::string("rm -rf ") + Dir;
  if (std::system(Clean.c_str()) != 0)
    std::fprintf(stderr, "vx-mathacc: %s stays\n", Dir);
  return Failed ? 1 : 0;
}

} // namespace vxacc
