//===- MathAccuracy.h - Written math bodies scored against MPFR -----------===//
//
// Each math built-in's written body runs on the IR execution bench (whose
// hardware math is the emulator's) and is scored as the conformance suite
// scores a device: error in ulp of the correctly rounded reference (MPFR),
// NaN matching NaN, exact functions bit for bit with the sign of zero, and
// the flush-to-zero alternatives (the result flushed, or the result for
// flushed operands) accepted, since the target flushes float subnormals.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_MATH_MATHACCURACY_H
#define VX_TEST_MATH_MATHACCURACY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vxacc {

// The C shape of a function's test wrapper.
enum class Shape {
  F_F,    // float f(float)
  F_FF,   // float f(float, float)
  F_FFF,  // float f(float, float, float)
  F_FI,   // float f(float, int)
  F_FPF,  // float f(float, float *): a second float result
  F_FPI,  // float f(float, int *): an int result
  F_FFPI, // float f(float, float, int *)
  F_U,    // float f(uint)
};

// One input (up to three floats; an int or uint operand travels in B's
// bits for F_FI and in A's bits for F_U) and what a function gives for it.
struct Input {
  float A = 0, B = 0, C = 0;
};
struct Output {
  double F = 0;       // the float result, or the reference at double precision
  int64_t Second = 0; // an int result, or a second float's bits
  bool HasSecond = false;
  bool SecondIsFloat = false;
  double SecondF = 0;
  // References: the exact value lies below the normal range though F,
  // rounded, does not; a zero of either sign is right.
  bool BelowNormal = false;
  bool EitherZero = false;
};

struct Function {
  const char *Name;
  const char *Mangled; // the float scalar declaration the kernel calls
  Shape Sig;
  double Bound; // ulp; 0 = exact, bit for bit
  // The correctly rounded reference at double precision (MPFR).
  Output (*Reference)(const Input &);
  // A faster reference for the sweep (double libm), or null.
  Output (*Fast)(const Input &);
  // True when Fast never needs the MPFR check near rounding boundaries.
  bool FastIsExact;
};

// The functions the harness knows, in table order.
const std::vector<Function> &functions();
const Function *findFunction(const std::string &Name);

// The written bodies of the functions, compiled once for the host.
class Bodies {
public:
  Bodies();
  ~Bodies();
  // Empty when every body was written and compiled; else why not.
  const std::string &error() const { return Error; }
  // The body's result; null when the function has no written body.
  bool has(const Function &F) const;
  Output run(const Function &F, const Input &I) const;
  // The results of N inputs, the same as N calls of run.
  void runBlock(const Function &F, const Input *In, Output *Out,
                size_t N) const;

private:
  struct Impl;
  std::unique_ptr<Impl> P;
  std::string Error;
};

// Sets the calling thread to flush float subnormals (operands and results)
// as the target does; returns the previous state for restoreFlush. Bodies
// run flushes only around the body's call.
unsigned flushSubnormals();
void restoreFlush(unsigned Saved);

// One function's score.
struct Score {
  double MaxUlp = 0;
  Input Worst;
  uint64_t Count = 0;
  uint64_t Failures = 0;
  std::string FirstFailure;
};

// Which results of a function with a second result are scored.
enum class Results { Both, First, Second };

// Error of one result against the reference, with the alternatives; an
// exact mismatch or a missing NaN counts as infinity.
double scoreOne(const Function &F, const Input &I, const Output &Got,
                bool UseFast, Results Which = Results::Both);
void accumulate(Score &S, const Function &F, const Input &I, double Err,
                const Output &Got);
std::string describe(const Function &F, const Input &I);
// Whether either zero passes where the result is a zero (Ref the reference).
bool zeroSignIsOpen(const Function &F, const Input &I, double Ref);

// The sample of the CI run: specials and boundaries, then stratified
// random inputs, Count in all (at least the specials).
std::vector<Input> sampleInputs(const Function &F, uint64_t Count,
                                uint32_t Seed);

// Runs each function of one to three float operands (or a float and an
// int) through vxc --run on the emulator (Count sampled inputs) and
// compares with the bench; with Relaxed, compiles with
// -cl-fast-relaxed-math and scores the results against the reference with
// the relaxed bounds, on the inputs they cover. Prints a line per function,
// returns 1 when any result differs or misses its bound.
int runEndToEnd(const Bodies &B, const std::string &Vxc, uint64_t Count,
                const std::vector<std::string> &Only, bool Relaxed);

// The operands of a shape in an end-to-end kernel (F_FI: one float and an
// int), or -1 when the harness does not drive this shape end to end.
int floatOperands(Shape S);

// The run-file lines of the three operand buffers (arguments 0 to 2) of
// the inputs, the second an int buffer when IntB.
void writeOperands(std::ostream &R, const std::vector<Input> &In, bool IntB,
                   const char *FloatType);

// Runs every half overload through vxc --run for the scalar and each
// vector width: unary functions on every Step-th half, others on the
// specials and Count random operands; scored against the reference with
// OpenCL's half bounds, the vector lanes bit for bit against the scalar.
// Returns 1 on any failure.
int runHalfEndToEnd(const std::string &Vxc, uint64_t Step, uint64_t Count,
                    const std::vector<std::string> &Only);

// The points of the exact-zero table (selected by name, all when Only is
// empty): the function, its input and whether the zero is -0.
void forEachExactZero(
    const std::vector<std::string> &Only,
    const std::function<void(const Function &, const Input &, bool)> &Visit);
// Runs the bodies on every point of the table; prints the wrong signs and
// returns 1 when there is one.
int checkExactZeros(const Bodies &B, const std::vector<std::string> &Only);

// Frees the calling thread's cached constants of the multiple-precision
// library, before the thread ends.
void releaseThreadCaches();

} // namespace vxacc

#endif
