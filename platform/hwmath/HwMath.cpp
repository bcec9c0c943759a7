//===- HwMath.cpp - The target's hardware float math ----------------------===//

#include "platform/hwmath/HwMath.h"

#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vxhw {

namespace {
// The opcodes' own flushing: local, so that it is inlined into them (an
// exported function may be interposed and is called instead).
float flushed(float X) {
  uint32_t B;
  std::memcpy(&B, &X, 4);
  if ((B & 0x7F800000u) == 0)
    B &= 0x80000000u;
  std::memcpy(&X, &B, 4);
  return X;
}
} // namespace

float flush(float X) { return flushed(X); }

namespace {
// The host's own flushing modes (a caller may run with them set to mimic
// the target) must not touch the computation: the result is rounded once
// and then flushed here.
class HostModes {
public:
#if defined(__SSE__)
  HostModes() : Saved(_mm_getcsr()) { _mm_setcsr(Saved & ~0x8040u); }
  ~HostModes() { _mm_setcsr(Saved); }

private:
  unsigned Saved;
#endif
};

// The double result rounded once to float, then flushed.
float once(double R) { return flushed(static_cast<float>(R)); }
double in(float X) { return double(flushed(X)); }

// One rounding of the double result of Fn. Setting the modes costs more
// than most opcodes, so the result is first computed in the caller's: a
// flushing mode can only turn a result into a zero (the operands are
// flushed already), and a zero is computed again with the modes cleared.
template <double (*Fn)(double)> float ideal(float X) {
  float R = once(Fn(in(X)));
  if (R != 0)
    return R;
  HostModes M;
  // Read again, or the compiler reuses the first result.
  volatile float V = X;
  return once(Fn(in(V)));
}
double rsqrtD(double X) { return 1.0 / std::sqrt(X); }
double recipD(double X) { return 1.0 / X; }
double sqrtD(double X) { return std::sqrt(X); }
double exp2D(double X) { return std::exp2(X); }
double log2D(double X) { return std::log2(X); }
double sinD(double X) { return std::sin(X); }
double cosD(double X) { return std::cos(X); }
double atanD(double X) { return std::atan(X); }
} // namespace

float rsqrt(float X) { return ideal<rsqrtD>(X); }
float recip(float X) { return ideal<recipD>(X); }
float sqrt(float X) { return ideal<sqrtD>(X); }
float exp2(float X) { return ideal<exp2D>(X); }
float log2(float X) { return ideal<log2D>(X); }
float sin(float X) { return ideal<sinD>(X); }
float cos(float X) { return ideal<cosD>(X); }
float atan(float X) { return ideal<atanD>(X); }
float fma(float A, float B, float C) {
  float R = flushed(std::fmaf(flushed(A), flushed(B), flushed(C)));
  if (R != 0)
    return R;
  HostModes M;
  volatile float VA = A, VB = B, VC = C;
  return flushed(std::fmaf(flushed(VA), flushed(VB), flushed(VC)));
}

} // namespace vxhw

extern "C" {
float vxhw_rsqrt(float X) { return vxhw::rsqrt(X); }
float vxhw_recip(float X) { return vxhw::recip(X); }
float vxhw_sqrt(float X) { return vxhw::sqrt(X); }
float vxhw_exp2(float X) { return vxhw::exp2(X); }
float vxhw_log2(float X) { return vxhw::log2(X); }
float vxhw_sin(float X) { return vxhw::sin(X); }
float vxhw_cos(float X) { return vxhw::cos(X); }
float vxhw_atan(float X) { return vxhw::atan(X); }
float vxhw_fma(float A, float B, float C) { return vxhw::fma(A, B, C); }
}
