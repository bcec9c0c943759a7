//===- References.cpp - Correctly rounded references of the math built-ins ===//
//
// MPFR computes each reference correctly rounded to double (or to float
// where only that is exact, as for fma); functions defined on the encoding
// (nextafter, maxmag, nan) follow the OpenCL C definition directly. The
// fast references of the sweep are the host's double libm.
//
//===----------------------------------------------------------------------===//

#include "test/math/MathAccuracy.h"

#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vxacc {

namespace {

// An MPFR number of 53 bits, or of P bits.
struct Mp {
  // Owned by the struct: the constructors allocate the significand and the destructor frees it.
  // The implicit copy would duplicate only the pointer and free it twice, so an Mp is passed by
  // reference and never by value.
  mpfr_t V;
  // mpfr_init2 leaves the number NaN, so it must be written before it is read. The default of 53
  // bits is double's precision, which lets get() hand back the rounded result without a second
  // rounding in double's normal range.
  explicit Mp(mpfr_prec_t P = 53) { mpfr_init2(V, P); }
  // With P = 24 a widened float is held exactly, subnormals included, since MPFR's exponent range
  // is far wider than float's.
  Mp(double D, mpfr_prec_t P) {
    mpfr_init2(V, P);
    mpfr_set_d(V, D, MPFR_RNDN);
  }
  ~Mp() { mpfr_clear(V); }
  double get() const { return mpfr_get_d(V, MPFR_RNDN); }
};

// Leaves HasSecond and both zero and subnormal flags false; functions with a second result or an
// open zero sign set them afterwards.
Output value(double D) {
  Output O;
  O.F = D;
  return O;
}

// Rounded once to float; whether the exact value was below the normal
// range decides the flushed alternative.
Output rounded(const Mp &R) {
  // mpfr_get_flt rounds straight to float's own grid, subnormals and overflow included. Going
  // through double first could round twice and miss the correct float by one ulp.
  Output O = value(double(mpfr_get_flt(R.V, MPFR_RNDN)));
  // MPFR's significand lies in [1/2, 1), so 2^-126 has exponent -125 and an exponent of -126 or
  // less means a magnitude below the smallest normal. 2^-126 * (1 - 2^-30) rounds up to 2^-126,
  // yet is marked BelowNormal. Zeros, infinities and NaN have no usable exponent, hence the
  // mpfr_regular_p test first.
  O.BelowNormal = mpfr_regular_p(R.V) && mpfr_get_exp(R.V) <= -126;
  return O;
}

using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// The operand is exact in 24 bits and the result is rounded once, to 53 bits, so the reference
// carries 29 more bits than the float being scored.
template <Unary Fn> Output mpUnary(const Input &I) {
  Mp X(I.A, 24), R;
  Fn(R.V, X.V, MPFR_RNDN);
  return value(R.get());
}

using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
template <Binary Fn> Output mpBinary(const Input &I) {
  Mp X(I.A, 24), Y(I.B, 24), R;
  Fn(R.V, X.V, Y.V, MPFR_RNDN);
  return value(R.get());
}

// Rounding functions take no rounding mode.
using Rounding = int (*)(mpfr_ptr, mpfr_srcptr);
template <Rounding Fn> Output mpRound(const Input &I) {
  // 24 bits are enough for the result: from 2^23 upwards a float is already an integer, and below
  // that any rounded value fits.
  Mp X(I.A, 24), R(24);
  Fn(R.V, X.V);
  return value(R.get());
}

// Binds the rounding mode so that the signature fits mpRound. Ties go to even here, 2.5 to 2,
// while mpfr_round takes them away from zero, 2.5 to 3.
int mpRint(mpfr_ptr R, mpfr_srcptr X) { return mpfr_rint(R, X, MPFR_RNDN); }

Output refRsqrt(const Input &I) {
  // 1 / sqrt(x): a zero gives the infinity of its sign.
  if (I.A == 0)
    return value(1.0 / double(I.A));
  Mp X(I.A, 24), R;
  mpfr_rec_sqrt(R.V, X.V, MPFR_RNDN);
  return value(R.get());
}

// MPFR returns log|gamma(x)| and the sign of gamma apart; only refLgammaR needs the sign, so it is
// dropped here.
Output refLgamma(const Input &I) {
  Mp X(I.A, 24), R;
  int Sign;
  mpfr_lgamma(R.V, &Sign, X.V, MPFR_RNDN);
  return value(R.get());
}

Output refCopysign(const Input &I) {
  return value(std::copysign(double(I.A), double(I.B)));
}

Output refFma(const Input &I) {
  // Exact in 600 bits, then rounded once to float.
  Mp X(I.A, 600), Y(I.B, 600), Z(I.C, 600), R(600);
  // The lowest bit of a product of two floats is 2^-298 and the sum stays below 2^257, a span of
  // 555 bits, so this step loses nothing and rounded() does the only rounding.
  mpfr_fma(R.V, X.V, Y.V, Z.V, MPFR_RNDN);
  return rounded(R);
}

Output refLdexp(const Input &I) {
  int32_t N;
  // B carries the integer's bit pattern, not its numeric value, so it is copied and not converted.
  std::memcpy(&N, &I.B, 4);
  Mp X(I.A, 24), R(24);
  // Scaling by a power of two keeps all 24 bits, which leaves the one rounding to rounded(). For A
  // = 1.5 and N = -149 the exact value is a tie between 2^-149 and 2^-148; the even one, 2^-148,
  // is returned with BelowNormal set.
  mpfr_mul_2si(R.V, X.V, N, MPFR_RNDN);
  return rounded(R);
}

Output refFrexp(const Input &I) {
  Output O;
  O.HasSecond = true;
  double X = I.A;
  // Zeros, infinities and NaN come back unchanged with exponent 0, and never reach mpfr_frexp.
  if (!std::isfinite(X) || X == 0) {
    O.F = X;
    O.Second = 0;
    return O;
  }
  Mp M(X, 24), R(24);
  mpfr_exp_t E;
  // The fraction's magnitude lies in [1/2, 1): 8 gives 0.5 and 4, and the subnormal 2^-149 gives
  // 0.5 and -148.
  mpfr_frexp(&E, R.V, M.V, MPFR_RNDN);
  O.F = R.get();
  O.Second = E;
  return O;
}

Output refModf(const Input &I) {
  Mp X(I.A, 24), Int(24), Frac(24);
  // Both parts fit in 24 bits, so neither is rounded, and both take the operand's sign: -2.5 gives
  // -2 and -0.5, and -3 gives -3 and -0.
  mpfr_modf(Int.V, Frac.V, X.V, MPFR_RNDN);
  Output O;
  O.F = Frac.get();
  O.HasSecond = O.SecondIsFloat = true;
  O.SecondF = Int.get();
  return O;
}

Output refFract(const Input &I) {
  Output O;
  O.HasSecond = O.SecondIsFloat = true;
  double X = I.A;
  if (std::isnan(X)) {
    O.F = O.SecondF = X;
    return O;
  }
  // Handled apart because inf - floor(inf) would be NaN; the fraction is a zero of the operand's
  // sign.
  if (std::isinf(X)) {
    O.SecondF = X;
    O.F = std::copysign(0.0, X);
    return O;
  }
  Mp M(X, 24), Fl(24), D(64);
  mpfr_floor(Fl.V, M.V);
  O.SecondF = Fl.get();
  mpfr_sub(D.V, M.V, Fl.V, MPFR_RNDN);
  // x - floor(x), rounded to float, never 1.0.
  float F = mpfr_get_flt(D.V, MPFR_RNDN);
  // For x = -2^-30 the difference is 1 - 2^-30, which rounds to 1.0 as a float; the clamp brings
  // it back to the largest float below 1.
  O.F = std::fmin(F, 0x1.fffffep-1f);
  // -0 minus its floor -0 is +0 in round to nearest, so the operand itself is returned to keep the
  // sign.
  if (X == 0)
    O.F = X;
  return O;
}

Output refRemquo(const Input &I) {
  Mp X(I.A, 24), Y(I.B, 24), R(24);
  long Q = 0;
  // The quotient is rounded to nearest, ties to even, and Q receives its low bits with its sign: 5
  // and 3 give quotient 2 and remainder -1.
  mpfr_remquo(R.V, &Q, X.V, Y.V, MPFR_RNDN);
  Output O;
  O.F = R.get();
  O.HasSecond = true;
  // A NaN remainder, as from an infinite x or a zero y, has no quotient, so 0 is the expected
  // integer.
  O.Second = std::isnan(O.F) ? 0 : Q;
  return O;
}

// The float version is required: the double overload would step to the next double, far less than
// one float ulp away.
Output refNextafter(const Input &I) { return value(std::nextafterf(I.A, I.B)); }

// OpenCL's maxmag and minmag: the argument of larger (smaller) magnitude,
// else fmax (fmin); a NaN loses to a number, whatever NaN it is.
Output magnitudeChoice(const Input &I, bool Larger) {
  float X = I.A, Y = I.B;
  if (std::isnan(X) || std::isnan(Y))
    return value(std::isnan(X) ? Y : X);
  float AX = std::fabs(X), AY = std::fabs(Y);
  Output O;
  // The comparison with Larger serves both functions: for -3 and 2, AX > AY is true, so maxmag
  // takes -3 and minmag takes 2. Equal magnitudes fall to fmax or fmin, so -2 and 2 give 2 and -2.
  if (AX != AY)
    O = value((AX > AY) == Larger ? X : Y);
  else
    O = value(Larger ? std::fmax(X, Y) : std::fmin(X, Y));
  // With two zeros fmax and fmin may return either one, so the sign is left open.
  O.EitherZero = X == 0 && Y == 0;
  return O;
}
Output refMaxmag(const Input &I) { return magnitudeChoice(I, true); }
Output refMinmag(const Input &I) { return magnitudeChoice(I, false); }

Output refNan(const Input &) {
  return value(std::numeric_limits<double>::quiet_NaN());
}

Output refSincos(const Input &I) {
  Mp X(I.A, 24), S, C;
  // Sine goes to F and cosine to SecondF, the order that the split rows "sincos.sin" and
  // "sincos.cos" rely on.
  mpfr_sin_cos(S.V, C.V, X.V, MPFR_RNDN);
  Output O;
  O.F = S.get();
  O.HasSecond = O.SecondIsFloat = true;
  O.SecondF = C.get();
  return O;
}

// pow restricted to x >= 0, its edge cases NaN where pow's are 1.
Output refPowr(const Input &I) {
  float X = I.A, Y = I.B;
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  // The test X != 0 lets -0 through, since it counts as zero and not as a negative base.
  if ((std::signbit(X) && X != 0) || std::isnan(X) || std::isnan(Y))
    return value(NaN);
  // These are the cases 1^inf, 0^0 and inf^0, for which mpfr_pow would return 1.
  if ((X == 1 && std::isinf(Y)) || (X == 0 && Y == 0) ||
      (std::isinf(X) && Y == 0))
    return value(NaN);
  Input J = I;
  // Drops the sign of -0: pow(-0, -3) is -inf, but powr must give +inf.
  J.A = std::fabs(X);
  return mpBinary<mpfr_pow>(J);
}

int32_t intOperand(const Input &I) {
  int32_t N;
  std::memcpy(&N, &I.B, 4);
  return N;
}

Output refPown(const Input &I) {
  Mp X(I.A, 24), R;
  // The exponent stays an integer. As a float, 16777217 would become 16777216, which changes its
  // parity and so the sign for a negative base.
  mpfr_pow_si(R.V, X.V, intOperand(I), MPFR_RNDN);
  return value(R.get());
}

Output refRootn(const Input &I) {
  int32_t N = intOperand(I);
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  // A zero N, an even root of a negative number and a NaN give NaN. -0 passes, and MPFR gives it
  // the sign of the root: -0 for odd N, +0 for even.
  if (N == 0 || (N % 2 == 0 && std::signbit(I.A) && I.A != 0) ||
      std::isnan(I.A))
    return value(NaN);
  // A negative N rounds twice, at the root and at the reciprocal. The 120-bit root keeps the first
  // error far below the last of Out's 53 bits.
  Mp X(I.A, 24), R(120), Out;
  // Negating in unsigned arithmetic avoids signed overflow: N = -2^31 gives K = 2^31.
  unsigned long K = N < 0 ? 0ul - (unsigned long)(long)N : (unsigned long)N;
  mpfr_rootn_ui(R.V, X.V, K, MPFR_RNDN);
  // The reciprocal follows the root, so rootn(-8, 3) is -2 and rootn(-8, -3) is -0.5; a zero root
  // gives the infinity of its sign.
  if (N < 0)
    mpfr_ui_div(Out.V, 1, R.V, MPFR_RNDN);
  else
    mpfr_set(Out.V, R.V, MPFR_RNDN);
  return value(Out.get());
}

// Fast references for the sweep.
template <double (*Fn)(double)> Output fast(const Input &I) {
  // The template parameter's type selects the double overload of functions such as std::exp.
  // Evaluating in double leaves an error of a small fraction of a float ulp, not a correctly
  // rounded result.
  return value(Fn(double(I.A)));
}
// sqrt(-0.0) is -0.0, so the quotient is -inf there, as in refRsqrt.
double rsqrtD(double X) { return 1.0 / std::sqrt(X); }
double roundD(double X) { return std::round(X); }
// nearbyint follows the thread's rounding mode, which must be the default, to nearest even, to
// agree with mpRint.
double rintD(double X) { return std::nearbyint(X); }
double exp10D(double X) { return std::pow(10.0, X); }
// Float subnormals are normal as doubles, so 2^-149 gives -149. The result is a small integer and
// exact, which is why the table uses this for both references.
double logbD(double X) { return std::logb(X); }

// sin(pi x) and its kin in double: the reduction to [-1/2, 1/2] is exact.
double piRemainder(double X, double &N) {
  // Ties go to even, so 1.5 gives N = 2 and a remainder of -0.5. An infinity would leave NaN, and
  // the callers return before that.
  N = std::nearbyint(X);
  return X - N;
}
// fabs makes negative N work too: fmod(-3, 2) is -1, which would not compare equal to 1.
bool odd(double N) { return std::fmod(std::fabs(N), 2.0) == 1.0; }
double sinpiD(double X) {
  if (std::isinf(X))
    return NAN;
  double N, R = piRemainder(X, N);
  // Whole numbers return a zero of X's sign here; for odd N the negation below would flip it,
  // turning sinpi(1) into -0.
  if (R == 0)
    return std::copysign(0.0, X);
  double S = std::sin(M_PI * R);
  // sin(pi (N + R)) is sin(pi R) negated for odd N: 1.25 gives N = 1, R = 0.25 and so -0.7071.
  return odd(N) ? -S : S;
}
double cospiD(double X) {
  if (std::isinf(X))
    return NAN;
  double N, R = piRemainder(X, N);
  // The zeros at half-integers are returned as an exact +0, whose sign tanpiD depends on.
  if (std::fabs(R) == 0.5)
    return 0.0;
  // Near the zeros, cos of a rounded pi r has no relative accuracy left;
  // sin of pi (1/2 - |r|) has, and 1/2 - |r| is exact for |r| >= 1/4.
  double C = std::fabs(R) < 0.25 ? std::cos(M_PI * R)
                                 : std::sin(M_PI * (0.5 - std::fabs(R)));
  // For 0.75, N = 1 and R = -0.25, so C is sin(pi / 4) and the result -0.7071.
  return odd(N) ? -C : C;
}
// At half-integers cospiD is +0, so the sign of the infinity is sinpiD's: +inf at 0.5 and -inf at
// 1.5. At whole numbers the zero takes both signs into account, so tanpi(1) is -0.
double tanpiD(double X) { return sinpiD(X) / cospiD(X); }
double asinpiD(double X) { return std::asin(X) / M_PI; }
double acospiD(double X) { return std::acos(X) / M_PI; }
double atanpiD(double X) { return std::atan(X) / M_PI; }

Output fastSincos(const Input &I) {
  Output O = value(std::sin(double(I.A)));
  O.HasSecond = O.SecondIsFloat = true;
  O.SecondF = std::cos(double(I.A));
  return O;
}

// The host's gamma functions are within a few double ulp (a float's
// 2^-29 ulp times a few) everywhere, near lgamma's zeros too.
Output fastLgammaR(const Input &I) {
  int Sign = 0;
  // lgamma_r reports the sign through its argument, where lgamma may write the global signgam,
  // which the sweep's threads would share.
  Output O = value(lgamma_r(double(I.A), &Sign));
  O.HasSecond = true;
  // The same rule as in refLgammaR, so that an input rescored against MPFR meets the same integer:
  // 0 for NaN, 1 at the infinities.
  O.Second = std::isnan(O.F) ? 0 : std::isinf(O.F) ? 1 : Sign;
  return O;
}
double lgammaD(double X) {
  int Sign;
  return lgamma_r(X, &Sign);
}

// lgamma with the sign of gamma, +1 where lgamma is +inf.
Output refLgammaR(const Input &I) {
  Mp X(I.A, 24), R;
  int Sign = 0;
  mpfr_lgamma(R.V, &Sign, X.V, MPFR_RNDN);
  Output O = value(R.get());
  O.HasSecond = true;
  // Elsewhere MPFR's sign stands: at -0.5 gamma is about -3.545, so F is about 1.2655 and Second
  // is -1.
  O.Second = std::isnan(O.F) ? 0 : std::isinf(O.F) ? 1 : Sign;
  return O;
}

// OpenCL's fmax and fmin: a NaN operand, quiet or signalling, gives the
// other one.
Output refFmax(const Input &I) {
  // NaNs are sorted out before the library call, since std::fmax may return NaN for a signalling
  // operand. Two NaNs give B, still a NaN.
  return value(std::isnan(I.A)   ? I.B
               : std::isnan(I.B) ? I.A
                                 : std::fmax(I.A, I.B));
}
Output refFmin(const Input &I) {
  return value(std::isnan(I.A)   ? I.B
               : std::isnan(I.B) ? I.A
                                 : std::fmin(I.A, I.B));
}

} // namespace

const std::vector<Function> &functions() {
  // Built once, on the first call, and never changed, so references and pointers to its entries
  // stay valid. An entry's mangled name must agree with its Shape: in "_Z5ldexpfi" the 5 is the
  // name's length and "fi" the float and int operands. A bound of 0 asks for exact bits, and a
  // null Fast means there is no double libm reference.
  static const std::vector<Function> Table = {
      {"ceil", "_Z4ceilf", Shape::F_F, 0, mpRound<mpfr_ceil>, fast<std::ceil>,
       true},
      {"floor", "_Z5floorf", Shape::F_F, 0, mpRound<mpfr_floor>,
       fast<std::floor>, true},
      {"trunc", "_Z5truncf", Shape::F_F, 0, mpRound<mpfr_trunc>,
       fast<std::trunc>, true},
      {"rint", "_Z4rintf", Shape::F_F, 0, mpRound<mpRint>, fast<rintD>, true},
      {"round", "_Z5roundf", Shape::F_F, 0, mpRound<mpfr_round>, fast<roundD>,
       true},
      {"fabs", "_Z4fabsf", Shape::F_F, 0, mpUnary<mpfr_abs>, fast<std::fabs>,
       true},
      {"copysign", "_Z8copysignff", Shape::F_FF, 0, refCopysign, nullptr, true},
      {"fdim", "_Z4fdimff", Shape::F_FF, 0, mpBinary<mpfr_dim>, nullptr, true},
      {"fma", "_Z3fmafff", Shape::F_FFF, 0, refFma, nullptr, true},
      {"fmod", "_Z4fmodff", Shape::F_FF, 0, mpBinary<mpfr_fmod>, nullptr, true},
      {"fract", "_Z5fractfPf", Shape::F_FPF, 0, refFract, nullptr, true},
      {"frexp", "_Z5frexpfPi", Shape::F_FPI, 0, refFrexp, nullptr, true},
      {"ldexp", "_Z5ldexpfi", Shape::F_FI, 0, refLdexp, nullptr, true},
      {"maxmag", "_Z6maxmagff", Shape::F_FF, 0, refMaxmag, nullptr, true},
      {"minmag", "_Z6minmagff", Shape::F_FF, 0, refMinmag, nullptr, true},
      {"modf", "_Z4modffPf", Shape::F_FPF, 0, refModf, nullptr, true},
      {"nan", "_Z3nanj", Shape::F_U, 0, refNan, nullptr, true},
      {"nextafter", "_Z9nextafterff", Shape::F_FF, 0, refNextafter, nullptr,
       true},
      {"remquo", "_Z6remquoffPi", Shape::F_FFPI, 0, refRemquo, nullptr, true},
      {"sqrt", "_Z4sqrtf", Shape::F_F, 3, mpUnary<mpfr_sqrt>, fast<std::sqrt>,
       false},
      {"rsqrt", "_Z5rsqrtf", Shape::F_F, 2, refRsqrt, fast<rsqrtD>, false},
      {"exp2", "_Z4exp2f", Shape::F_F, 3, mpUnary<mpfr_exp2>, fast<std::exp2>,
       false},
      {"exp", "_Z3expf", Shape::F_F, 3, mpUnary<mpfr_exp>, fast<std::exp>,
       false},
      {"exp10", "_Z5exp10f", Shape::F_F, 3, mpUnary<mpfr_exp10>, fast<exp10D>,
       false},
      {"log2", "_Z4log2f", Shape::F_F, 3, mpUnary<mpfr_log2>, fast<std::log2>,
       false},
      {"log", "_Z3logf", Shape::F_F, 3, mpUnary<mpfr_log>, fast<std::log>,
       false},
      {"log10", "_Z5log10f", Shape::F_F, 3, mpUnary<mpfr_log10>,
       fast<std::log10>, false},
      {"pow", "_Z3powff", Shape::F_FF, 16, mpBinary<mpfr_pow>, nullptr, false},
      {"powr", "_Z4powrff", Shape::F_FF, 16, refPowr, nullptr, false},
      {"pown", "_Z4pownfi", Shape::F_FI, 16, refPown, nullptr, false},
      {"rootn", "_Z5rootnfi", Shape::F_FI, 16, refRootn, nullptr, false},
      {"cbrt", "_Z4cbrtf", Shape::F_F, 2, mpUnary<mpfr_cbrt>, fast<std::cbrt>,
       false},
      {"log1p", "_Z5log1pf", Shape::F_F, 2, mpUnary<mpfr_log1p>,
       fast<std::log1p>, false},
      {"expm1", "_Z5expm1f", Shape::F_F, 3, mpUnary<mpfr_expm1>,
       fast<std::expm1>, false},
      {"logb", "_Z4logbf", Shape::F_F, 0, fast<logbD>, fast<logbD>, true},
      {"atan", "_Z4atanf", Shape::F_F, 5, mpUnary<mpfr_atan>, fast<std::atan>,
       false},
      {"sincos", "_Z6sincosfPf", Shape::F_FPF, 4, refSincos, fastSincos, false},
      {"tgamma", "_Z6tgammaf", Shape::F_F, 16, mpUnary<mpfr_gamma>,
       fast<std::tgamma>, false},
      {"lgamma", "_Z6lgammaf", Shape::F_F, 16, refLgamma, fast<lgammaD>, false},
      {"sin", "_Z3sinf", Shape::F_F, 4, mpUnary<mpfr_sin>, fast<std::sin>,
       false},
      {"cos", "_Z3cosf", Shape::F_F, 4, mpUnary<mpfr_cos>, fast<std::cos>,
       false},
      {"tan", "_Z3tanf", Shape::F_F, 5, mpUnary<mpfr_tan>, fast<std::tan>,
       false},
      {"sinpi", "_Z5sinpif", Shape::F_F, 4, mpUnary<mpfr_sinpi>, fast<sinpiD>,
       false},
      {"cospi", "_Z5cospif", Shape::F_F, 4, mpUnary<mpfr_cospi>, fast<cospiD>,
       false},
      {"tanpi", "_Z5tanpif", Shape::F_F, 6, mpUnary<mpfr_tanpi>, fast<tanpiD>,
       false},
      {"asin", "_Z4asinf", Shape::F_F, 4, mpUnary<mpfr_asin>, fast<std::asin>,
       false},
      {"acos", "_Z4acosf", Shape::F_F, 4, mpUnary<mpfr_acos>, fast<std::acos>,
       false},
      {"asinpi", "_Z6asinpif", Shape::F_F, 4, mpUnary<mpfr_asinpi>,
       fast<asinpiD>, false},
      {"acospi", "_Z6acospif", Shape::F_F, 4, mpUnary<mpfr_acospi>,
       fast<acospiD>, false},
      {"atanpi", "_Z6atanpif", Shape::F_F, 5, mpUnary<mpfr_atanpi>,
       fast<atanpiD>, false},
      {"erf", "_Z3erff", Shape::F_F, 16, mpUnary<mpfr_erf>, fast<std::erf>,
       false},
      {"lgamma_r", "_Z8lgamma_rfPi", Shape::F_FPI, 16, refLgammaR, fastLgammaR,
       false},
      {"sinh", "_Z4sinhf", Shape::F_F, 4, mpUnary<mpfr_sinh>, fast<std::sinh>,
       false},
      {"cosh", "_Z4coshf", Shape::F_F, 4, mpUnary<mpfr_cosh>, fast<std::cosh>,
       false},
      {"tanh", "_Z4tanhf", Shape::F_F, 5, mpUnary<mpfr_tanh>, fast<std::tanh>,
       false},
      {"asinh", "_Z5asinhf", Shape::F_F, 4, mpUnary<mpfr_asinh>,
       fast<std::asinh>, false},
      {"acosh", "_Z5acoshf", Shape::F_F, 4, mpUnary<mpfr_acosh>,
       fast<std::acosh>, false},
      {"atanh", "_Z5atanhf", Shape::F_F, 5, mpUnary<mpfr_atanh>,
       fast<std::atanh>, false},
      {"erfc", "_Z4erfcf", Shape::F_F, 16, mpUnary<mpfr_erfc>, fast<std::erfc>,
       false},
      {"atan2", "_Z5atan2ff", Shape::F_FF, 6, mpBinary<mpfr_atan2>, nullptr,
       false},
      {"atan2pi", "_Z7atan2piff", Shape::F_FF, 6, mpBinary<mpfr_atan2pi>,
       nullptr, false},
      {"hypot", "_Z5hypotff", Shape::F_FF, 4, mpBinary<mpfr_hypot>, nullptr,
       false},
      {"remainder", "_Z9remainderff", Shape::F_FF, 0, mpBinary<mpfr_remainder>,
       nullptr, true},
      {"fmax", "_Z4fmaxff", Shape::F_FF, 0, refFmax, nullptr, true},
      {"fmin", "_Z4fminff", Shape::F_FF, 0, refFmin, nullptr, true},
  };
  return Table;
}

// Matches the whole name, case included, and returns a pointer into the static table, which the
// caller must not free; null when no entry has the name.
const Function *findFunction(const std::string &Name) {
  for (const Function &F : functions())
    if (Name == F.Name)
      return &F;
  return nullptr;
}

// Frees only the calling thread's caches, so each thread that computed references has to call it
// itself, after its last MPFR use.
void releaseThreadCaches() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }

} // namespace vxacc
