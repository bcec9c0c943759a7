//===- BuiltinReference.h - Integer and relational built-ins on the host --===//
//
// The OpenCL C definitions of the integer and relational built-ins, lane by
// lane, in arithmetic wide enough never to overflow, and the kernels of
// test/diff/integer-relational.cl computed with them. The half
// kernel's host reference and the writers' bench tests both read them.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_VXCLRUN_BUILTINREFERENCE_H
#define VX_TOOLS_VXCLRUN_BUILTINREFERENCE_H

#include "platform/vxeval/Half.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vxref {

using Wide = __int128;
using UWide = unsigned __int128;

template <typename T> constexpr unsigned bitsOf() { return 8 * sizeof(T); }
template <typename T> using Unsigned = std::make_unsigned_t<T>;

template <typename T> bool msb(T X) {
  return (Unsigned<T>(X) >> (bitsOf<T>() - 1)) != 0;
}

template <typename T> T saturate(Wide V) {
  Wide Lo = std::numeric_limits<T>::min(), Hi = std::numeric_limits<T>::max();
  return T(V < Lo ? Lo : V > Hi ? Hi : V);
}

template <typename T> Unsigned<T> absOf(T X) {
  return Unsigned<T>(X < 0 ? -Wide(X) : Wide(X));
}
template <typename T> Unsigned<T> absDiff(T X, T Y) {
  Wide D = Wide(X) - Wide(Y);
  return Unsigned<T>(D < 0 ? -D : D);
}
template <typename T> T addSat(T X, T Y) {
  return saturate<T>(Wide(X) + Wide(Y));
}
template <typename T> T subSat(T X, T Y) {
  return saturate<T>(Wide(X) - Wide(Y));
}
// The shifts of a negative wide value round down, as OpenCL's do.
template <typename T> T hadd(T X, T Y) { return T((Wide(X) + Wide(Y)) >> 1); }
template <typename T> T rhadd(T X, T Y) {
  return T((Wide(X) + Wide(Y) + 1) >> 1);
}
template <typename T> T clz(T X) {
  unsigned N = 0;
  for (int B = bitsOf<T>() - 1; B >= 0 && !((Unsigned<T>(X) >> B) & 1); --B)
    ++N;
  return T(N);
}
template <typename T> T ctz(T X) {
  unsigned N = 0;
  while (N < bitsOf<T>() && !((Unsigned<T>(X) >> N) & 1))
    ++N;
  return T(N);
}
template <typename T> T popcount(T X) {
  unsigned N = 0;
  for (unsigned B = 0; B < bitsOf<T>(); ++B)
    N += (Unsigned<T>(X) >> B) & 1;
  return T(N);
}
template <typename T> T mulHi(T X, T Y) {
  if (std::is_signed<T>::value)
    return T((Wide(X) * Wide(Y)) >> bitsOf<T>());
  return T((UWide(X) * UWide(Y)) >> bitsOf<T>());
}
template <typename T> T madHi(T X, T Y, T Z) {
  return T(Unsigned<T>(mulHi(X, Y)) + Unsigned<T>(Z));
}
template <typename T> T madSat(T X, T Y, T Z) {
  if (std::is_signed<T>::value)
    return saturate<T>(Wide(X) * Wide(Y) + Wide(Z));
  UWide V = UWide(X) * UWide(Y) + UWide(Z);
  UWide Max = std::numeric_limits<T>::max();
  return T(V > Max ? Max : V);
}
template <typename T> T rotate(T X, T Y) {
  unsigned W = bitsOf<T>(), S = unsigned(Unsigned<T>(Y) & (W - 1));
  uint64_t V = Unsigned<T>(X);
  uint64_t R = S ? (V << S) | (V >> (W - S)) : V;
  return T(Unsigned<T>(R));
}
// Vector lanes are chosen by the sign bit of c, scalars by c != 0.
template <typename T, typename C> T select(T X, T Y, C Z, bool Vector) {
  return (Vector ? msb(Z) : Z != 0) ? Y : X;
}
template <typename T> T bitselect(T X, T Y, T Z) {
  return T((Unsigned<T>(Y) & Unsigned<T>(Z)) |
           (Unsigned<T>(X) & ~Unsigned<T>(Z)));
}
// mul24 and mad24 as integer-relational.cl calls them: on operands cut to 24
// bits.
template <typename T> T cut24(T X) {
  if (std::is_signed<T>::value)
    return T(((X & 0xFFFFFF) ^ 0x800000) - 0x800000);
  return T(X & 0xFFFFFF);
}
template <typename T> T mul24(T X, T Y) {
  return T(Unsigned<T>(cut24(X)) * Unsigned<T>(cut24(Y)));
}
template <typename T> T mad24(T X, T Y, T Z) {
  return T(Unsigned<T>(mul24(X, Y)) + Unsigned<T>(cut24(Z)));
}
template <typename T, typename W> W upsample(T Hi, Unsigned<T> Lo) {
  return W((uint64_t(Unsigned<T>(Hi)) << bitsOf<T>()) | Lo);
}

constexpr unsigned Widths[] = {1, 2, 3, 4, 8, 16};
constexpr unsigned ShuffleWidths[] = {2, 4, 8, 16};

// Lane I of the shuffles of input width N by masks of width M: J and L the
// width indexes, Base the first shuffle slot. Only the mask's low bits
// count.
template <typename T, typename U>
void shuffles(const T *A, const T *B, const U *C, T *O, uint64_t I, uint64_t S,
              unsigned Base) {
  for (unsigned J = 0; J < 4; ++J)
    for (unsigned L = 0; L < 4; ++L) {
      unsigned N = ShuffleWidths[J], M = ShuffleWidths[L];
      for (unsigned K = 0; K < M; ++K) {
        U Mask = C[M * I + K];
        unsigned One = Mask & (N - 1), Two = Mask & (2 * N - 1);
        O[(Base + J * 4 + L) * S + M * I + K] = A[N * I + One];
        O[(Base + 16 + J * 4 + L) * S + M * I + K] =
            Two < N ? A[N * I + Two] : B[N * I + Two - N];
      }
    }
}

// integer_T of integer-relational.cl for N elements (its slot layout is written
// there). Up is the upsample buffer (ignored for 64-bit T), R the any/all
// buffer (only for signed T).
template <typename T, typename UpT>
void integerKernel(const T *A, const T *B, const T *C, T *O, UpT *Up,
                   int32_t *R, uint64_t N) {
  using U = Unsigned<T>;
  uint64_t S = 16 * N;
  bool Is32 = bitsOf<T>() == 32;
  for (uint64_t I = 0; I < N; ++I) {
    for (unsigned K = 0; K < 6; ++K) {
      unsigned W = Widths[K];
      bool Vec = W > 1, Any = false, All = true;
      auto Slot = [&](unsigned Sl) { return O + (Sl * 6 + K) * S + W * I; };
      for (unsigned L = 0; L < W; ++L) {
        uint64_t E = W * I + L;
        T X = A[E], Y = B[E], Z = C[E];
        const T Results[] = {
            T(absOf(X)),
            T(absDiff(X, Y)),
            addSat(X, Y),
            hadd(X, Y),
            rhadd(X, Y),
            clz(X),
            ctz(X),
            madHi(X, Y, Z),
            madSat(X, Y, Z),
            mulHi(X, Y),
            rotate(X, Y),
            subSat(X, Y),
            popcount(X),
            select(X, Y, Z, Vec),
            select(X, Y, U(Z), Vec),
            bitselect(X, Y, Z),
            Is32 ? mul24(X, Y) : T(0),
            Is32 ? mad24(X, Y, Z) : T(0),
            std::min(X, Y),
            std::max(X, Y),
            std::min(std::max(X, std::min(Y, Z)), std::max(Y, Z))};
        for (unsigned Sl = 0; Sl < 21; ++Sl)
          Slot(Sl)[L] = Results[Sl];
        if (bitsOf<T>() < 64)
          Up[(0 * 6 + K) * S + E] = upsample<T, UpT>(X, U(Z));
        Any |= msb(X);
        All &= msb(X);
      }
      if (std::is_signed<T>::value) {
        R[K * N + I] = Any;
        R[(6 + K) * N + I] = All;
      }
    }
    shuffles(A, B, reinterpret_cast<const U *>(C), O, I, S, 126);
  }
}

// The floating types of integer-relational.cl by their encodings.
struct FloatBits {
  using Bits = uint32_t;
  using Int = int32_t;
  static float value(Bits B) {
    float F;
    std::memcpy(&F, &B, 4);
    return F;
  }
  static constexpr unsigned ExponentMask = 0x7F800000u, SignMask = 0x80000000u;
};
struct HalfBits {
  using Bits = uint16_t;
  using Int = int16_t;
  static float value(Bits B) { return vxeval::halfToFloat(B); }
  static constexpr unsigned ExponentMask = 0x7C00u, SignMask = 0x8000u;
};

// relational_T of integer-relational.cl for N elements, on the bits of the
// floating values: A, B, O floats or halves, C their unsigned integers, R
// their signed integers.
template <typename F>
void relationalKernel(const typename F::Bits *A, const typename F::Bits *B,
                      const typename F::Bits *C, typename F::Bits *O,
                      typename F::Int *R, uint64_t N) {
  using Bits = typename F::Bits;
  using Int = typename F::Int;
  uint64_t S = 16 * N;
  const Bits Exp = F::ExponentMask, Sign = F::SignMask;
  for (uint64_t I = 0; I < N; ++I) {
    for (unsigned K = 0; K < 6; ++K) {
      unsigned W = Widths[K];
      Int True = W == 1 ? 1 : -1;
      for (unsigned L = 0; L < W; ++L) {
        uint64_t E = W * I + L;
        Bits XB = A[E], YB = B[E], CB = C[E];
        float X = F::value(XB), Y = F::value(YB);
        bool Unordered = X != X || Y != Y;
        const bool Tests[] = {X == Y,
                              !(X == Y),
                              X > Y,
                              X >= Y,
                              X < Y,
                              X <= Y,
                              X < Y || X > Y,
                              (XB & Exp) != Exp,
                              Bits(XB & ~Sign) == Exp,
                              X != X,
                              (XB & Exp) != 0 && (XB & Exp) != Exp,
                              !Unordered,
                              Unordered,
                              (XB & Sign) != 0};
        for (unsigned T = 0; T < 14; ++T)
          R[(T * 6 + K) * S + E] = Tests[T] ? True : 0;
        bool Pick = W == 1 ? CB != 0 : (CB & Sign) != 0;
        O[K * S + E] = Bits((YB & CB) | (XB & ~CB));
        O[(6 + K) * S + E] = Pick ? YB : XB;
        O[(12 + K) * S + E] = Pick ? YB : XB;
      }
    }
    shuffles(A, B, C, O, I, S, 18);
  }
}

} // namespace vxref

#endif
