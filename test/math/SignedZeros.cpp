//===- SignedZeros.cpp - Exact zeros and their signs ----------------------===//
//
// OpenCL C names the sign of every exact zero a math built-in returns
// (acospi(1) is +0, sinpi(-2) is -0, tanpi(1) is -0, ...). The ulp measure
// cannot see the sign, so these points are a table of their own, checked
// on the bench and, through vxc --run, on the emulator.
//
//===----------------------------------------------------------------------===//

#include "test/math/MathAccuracy.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vxacc {

namespace {

// Keeps a table of math built-in calls whose result is an exact zero of a known sign, and checks a
// set of function bodies against it. forEachExactZero looks up each row's function, builds the
// operands through exactZeroInput and hands both to a callback with the expected sign.
// checkExactZeros supplies such a callback: it runs the point, prints a mismatch and turns the
// tally into a return code. A row whose function findFunction does not know is skipped without a
// report.
struct ExactZero {
  const char *Name;
  float A, B; // B holds an int operand's value for pown, rootn and ldexp
  bool Negative;
};

// Negative zeros are spelled -0.0f because a plain 0 is an int that converts to +0, and -0 would
// be the same int. Rows with one operand leave B at 0.
const ExactZero ExactZeros[] = {
    {"acos", 1, 0, false},         {"acospi", 1, 0, false},
    {"acosh", 1, 0, false},        {"asin", 0, 0, false},
    {"asin", -0.0f, 0, true},      {"asinpi", 0, 0, false},
    {"asinpi", -0.0f, 0, true},    {"asinh", 0, 0, false},
    {"asinh", -0.0f, 0, true},     {"atan", 0, 0, false},
    {"atan", -0.0f, 0, true},      {"atanpi", 0, 0, false},
    {"atanpi", -0.0f, 0, true},    {"atanh", 0, 0, false},
    {"atanh", -0.0f, 0, true},     {"sin", 0, 0, false},
    {"sin", -0.0f, 0, true},       {"tan", 0, 0, false},
    {"tan", -0.0f, 0, true},       {"sinh", 0, 0, false},
    {"sinh", -0.0f, 0, true},      {"tanh", 0, 0, false},
    {"tanh", -0.0f, 0, true},      {"sinpi", 0, 0, false},
    {"sinpi", -0.0f, 0, true},     {"sinpi", 1, 0, false},
    {"sinpi", 2, 0, false},        {"sinpi", 7, 0, false},
    {"sinpi", -1, 0, true},        {"sinpi", -2, 0, true},
    {"sinpi", 0x1p30f, 0, false},  {"sinpi", -0x1p30f, 0, true},
    {"cospi", 0.5f, 0, false},     {"cospi", -0.5f, 0, false},
    {"cospi", 1.5f, 0, false},     {"cospi", -2.5f, 0, false},
    {"tanpi", 0, 0, false},        {"tanpi", -0.0f, 0, true},
    {"tanpi", 1, 0, true},         {"tanpi", -1, 0, false},
    {"tanpi", 2, 0, false},        {"tanpi", -2, 0, true},
    {"tanpi", 3, 0, true},         {"tanpi", 0x1p30f, 0, false},
    {"log", 1, 0, false},          {"log2", 1, 0, false},
    {"log10", 1, 0, false},        {"log1p", 0, 0, false},
    {"log1p", -0.0f, 0, true},     {"expm1", 0, 0, false},
    {"expm1", -0.0f, 0, true},     {"exp", -INFINITY, 0, false},
    {"exp2", -INFINITY, 0, false}, {"exp10", -INFINITY, 0, false},
    {"cbrt", 0, 0, false},         {"cbrt", -0.0f, 0, true},
    {"sqrt", -0.0f, 0, true},      {"erf", 0, 0, false},
    {"erf", -0.0f, 0, true},       {"lgamma", 1, 0, false},
    {"lgamma", 2, 0, false},       {"pow", 0, 3, false},
    {"pow", -0.0f, 3, true},       {"pow", -0.0f, 2, false},
    {"pow", -0.0f, 0.5f, false},   {"pow", 0.5f, INFINITY, false},
    {"powr", 0, 3, false},         {"pown", 0, 3, false},
    {"pown", -0.0f, 3, true},      {"pown", -0.0f, 2, false},
    {"rootn", -0.0f, 3, true},     {"rootn", -0.0f, 2, false},
    {"rootn", 0, 5, false},        {"atan2", 0, 1, false},
    {"atan2", -0.0f, 1, true},     {"atan2", 0, 0, false},
    {"atan2", -0.0f, 0, true},     {"atan2pi", 0, 1, false},
    {"atan2pi", -0.0f, 1, true},   {"atan2pi", -0.0f, 0, true},
    {"fmod", -0.0f, 3, true},      {"remainder", -0.0f, 3, true},
    {"remainder", -4, 2, true},    {"fdim", 1, 1, false},
    {"ldexp", -0.0f, 5, true},     {"hypot", 0, -0.0f, false},
};

bool intOperand(const Function &F) { return F.Sig == Shape::F_FI; }

} // namespace

// Packs a row's operands in the form the function's signature reads them; both the bench and any
// other user of the table need this same packing.
Input exactZeroInput(const Function &F, float A, float B) {
  Input I;
  I.A = A;
  if (intOperand(F)) {
    // An int operand travels as its bit pattern inside the float field. For pown(0, 3) the 3.0f of
    // the table becomes the int 3, so I.B holds the bits 0x00000003 and not 0x40400000, the bits
    // of 3.0f.
    int32_t N = int32_t(B);
    std::memcpy(&I.B, &N, 4);
  } else {
    I.B = B;
  }
  return I;
}

// Visits rows in table order, so a function with several points is visited several times. An empty
// Only picks every known function; otherwise a name must match exactly, so "sin" does not pick
// "sinpi".
void forEachExactZero(
    const std::vector<std::string> &Only,
    const std::function<void(const Function &, const Input &, bool)> &Visit) {
  for (const ExactZero &Z : ExactZeros) {
    const Function *F = findFunction(Z.Name);
    if (!F)
      continue;
    bool Picked = Only.empty();
    for (const std::string &N : Only)
      Picked |= N == Z.Name;
    if (Picked)
      Visit(*F, exactZeroInput(*F, Z.A, Z.B), Z.Negative);
  }
}

// Returns 1 if a checked point was wrong and 0 otherwise. Functions that B does not have are left
// out of both counts, which is why the summary prints the number of points checked.
int checkExactZeros(const Bodies &B, const std::vector<std::string> &Only) {
  unsigned Checked = 0, Wrong = 0;
  forEachExactZero(Only, [&](const Function &F, const Input &I, bool Neg) {
    if (!B.has(F))
      return;
    ++Checked;
    double Got = B.run(F, I).F;
    // Got == 0 holds for +0 and -0 alike, so signbit has to decide between them. tanpi(1) expects
    // -0: a +0 passes the first test and fails the second, while a NaN or a tiny nonzero value
    // fails the first.
    if (Got == 0 && std::signbit(Got) == Neg)
      return;
    ++Wrong;
    std::printf("%-10s %s gave %a, not %s0\n", F.Name, describe(F, I).c_str(),
                Got, Neg ? "-" : "+");
  });
  std::printf("exact zeros: %u points, %u wrong\n", Checked, Wrong);
  return Wrong != 0;
}

} // namespace vxacc
