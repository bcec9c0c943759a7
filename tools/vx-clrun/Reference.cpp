//===- Reference.cpp - Host versions of the differential kernels ----------===//
//
// Each function follows its kernel's source statement by statement, float
// operations in the same order and each one rounded (the kernels turn
// contraction off, and so does this file's build), so that results match to
// the bit. Work-items run group after group in local id order; a group's
// sizes are those of OpenCL 2.0, the last group of a dimension holding what
// is left.
//
//===----------------------------------------------------------------------===//

#include "Reference.h"
#include "BuiltinReference.h"
#include "platform/vxeval/Half.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>

using namespace vxclrun;
using vxeval::ElementType;
using vxeval::LaunchArgument;
using vxeval::NDRange;
using vxeval::RunFile;

namespace {
// LocalSize holds the group's own extents, so it is smaller than the launch's local size in a
// group that only has the remainder. Global includes the range's offset; Group and Local count
// from 0.
struct Item {
  uint64_t Global[3], Local[3], Group[3], LocalSize[3];
  uint64_t LocalLinear;
};

// A group's work-items in local id order, X fastest.
struct Group {
  // Origin is the global id of the group's first work-item, offset included, so adding a local id
  // to it gives a global id directly.
  uint64_t Id[3], Size[3], Origin[3];
  uint64_t count() const { return Size[0] * Size[1] * Size[2]; }
  // Linear must be below count(). It is split into digits, with X turning over first: for Size {4,
  // 3, 2}, Linear 17 gives Local {1, 1, 1}, as 1 + 1*4 + 1*12 = 17.
  Item item(uint64_t Linear) const {
    Item It;
    It.LocalLinear = Linear;
    It.Local[0] = Linear % Size[0];
    It.Local[1] = Linear / Size[0] % Size[1];
    It.Local[2] = Linear / (Size[0] * Size[1]);
    for (unsigned D = 0; D < 3; ++D) {
      It.Global[D] = Origin[D] + It.Local[D];
      It.Group[D] = Id[D];
      It.LocalSize[D] = Size[D];
    }
    return It;
  }
};

// Every R.Local[D] must be non-zero, because the group count divides by it. The count is rounded
// up, so Global 10 with Local 4 gives 3 groups, starting at 0, 4 and 8 with sizes 4, 4 and 2. A
// dimension with Global 0 gives no groups, so F is not called at all; an unused dimension
// therefore needs a size of 1.
template <typename Fn> void forEachGroup(const NDRange &R, Fn F) {
  uint64_t Count[3];
  for (unsigned D = 0; D < 3; ++D)
    Count[D] = (R.Global[D] + R.Local[D] - 1) / R.Local[D];
  Group G;
  for (G.Id[2] = 0; G.Id[2] < Count[2]; ++G.Id[2])
    for (G.Id[1] = 0; G.Id[1] < Count[1]; ++G.Id[1])
      for (G.Id[0] = 0; G.Id[0] < Count[0]; ++G.Id[0]) {
        for (unsigned D = 0; D < 3; ++D) {
          uint64_t Start = G.Id[D] * R.Local[D];
          // Start leaves out the offset and stays below Global because Id is below Count, so the
          // unsigned subtraction cannot wrap.
          G.Size[D] = std::min(R.Local[D], R.Global[D] - Start);
          G.Origin[D] = R.Offset[D] + Start;
        }
        F(G);
      }
}

// Each work-item runs to its end before the next one starts. A reference whose items need results
// of the whole group has to use forEachGroup and compute in passes instead.
template <typename Fn> void forEachItem(const NDRange &R, Fn F) {
  forEachGroup(R, [&](const Group &G) {
    for (uint64_t L = 0, E = G.count(); L < E; ++L)
      F(G.item(L));
  });
}

// The 1-D kernels that guard with "if (i >= n) return": F(i) for every global
// id below N.
template <typename Fn> void forEachBelow(const NDRange &R, uint64_t N, Fn F) {
  // The id that is compared, and handed to F, includes the range's offset: with offset 2 and N =
  // 5, F sees 2, 3 and 4. Only dimension 0 is looked at.
  forEachItem(R, [&](const Item &It) {
    if (It.Global[0] < N)
      F(It.Global[0]);
  });
}

// A buffer argument as an array of T. An access out of its bounds is a
// launch the kernel would not survive either: it ends the program.
template <typename T> class Buffer {
public:
  // Holds references into Run, so Run must outlive the Buffer and its argument list must not be
  // resized meanwhile. The argument's index and element type are not checked here; runReference
  // has matched them against the kernel table before.
  Buffer(RunFile &Run, unsigned Arg)
      : Bytes(Run.Args[Arg].Bytes), Kernel(Run.Kernel), Arg(Arg) {}
  T get(uint64_t I) const {
    check(I);
    T V;
    // Copying the bytes avoids reading a T through a pointer into a byte vector, which would break
    // the aliasing rules.
    std::memcpy(&V, &Bytes[I * sizeof(T)], sizeof(T));
    return V;
  }
  void set(uint64_t I, T V) {
    check(I);
    std::memcpy(&Bytes[I * sizeof(T)], &V, sizeof(T));
  }

private:
  void check(uint64_t I) const {
    // A partial element at the end does not count: 10 bytes hold two int32_t. Comparing element
    // counts rather than byte offsets also catches a negative index, which arrives as a huge
    // unsigned value whose byte offset could wrap around.
    uint64_t Count = Bytes.size() / sizeof(T);
    if (I < Count)
      return;
    std::fprintf(stderr,
                 "vx-clrun: reference of '%s': element %llu of buffer %u is "
                 "past its end (%llu elements)\n",
                 Kernel.c_str(), (unsigned long long)I, Arg,
                 (unsigned long long)Count);
    std::exit(1);
  }
  std::vector<uint8_t> &Bytes;
  const std::string &Kernel;
  unsigned Arg;
};

// Copies sizeof(T) bytes without looking at the argument's length, so T must be the type named in
// the kernel table. byvalStruct, whose table entry only says uchar, checks the length before it
// calls this.
template <typename T> T scalar(const RunFile &Run, unsigned Arg) {
  T V;
  std::memcpy(&V, Run.Args[Arg].Bytes.data(), sizeof(T));
  return V;
}

// Float to integer as OpenCL's _sat conversions: rounded as asked, then
// clamped to the type's range, NaN giving 0.
enum class Round { Even, Zero, Up, Down };

// nearbyint follows the current rounding mode, which by default sends ties to even: 2.5 gives 2
// and 3.5 gives 4.
double roundAs(double V, Round R) {
  switch (R) {
  case Round::Even:
    return std::nearbyint(V);
  case Round::Zero:
    return std::trunc(V);
  case Round::Up:
    return std::ceil(V);
  case Round::Down:
    return std::floor(V);
  }
  return V;
}

// Rounding comes before clamping, so the limits apply to a whole number: for uint8_t with
// Round::Down, -0.5 becomes -1 and then 0, and 255.9 becomes 255.
template <typename T> T convertSat(float F, Round R) {
  if (std::isnan(F))
    return 0;
  // A double holds every float exactly, and also the limits of the 8, 16 and 32-bit types used
  // here, so neither the rounding nor the comparisons lose anything.
  double V = roundAs(double(F), R);
  if (V <= double(std::numeric_limits<T>::min()))
    return std::numeric_limits<T>::min();
  if (V >= double(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::max();
  // Only reached for values strictly inside the range. Infinities and larger values have returned
  // above, as casting them to an integer would be undefined.
  return T(V);
}

// An integer to float, rounded as asked: the nearest float, moved one step
// when it lies on the wrong side of the exact value.
float toFloat(int64_t I, Round R) {
  // The parameter is 64 bits wide so that int32_t and uint32_t values both arrive with their value
  // unchanged. The cast takes the nearest float, ties to even: 16777217 becomes 16777216, which
  // Round::Up moves to 16777218, while 16777219 becomes 16777220, which Round::Down and
  // Round::Zero move back to 16777218. Round::Even takes no step.
  float F = float(I);
  double Exact = double(I); // exact for 32-bit integers
  if (R == Round::Zero && std::fabs(double(F)) > std::fabs(Exact))
    F = std::nextafter(F, 0.0f);
  else if (R == Round::Up && double(F) < Exact)
    F = std::nextafter(F, INFINITY);
  else if (R == Round::Down && double(F) > Exact)
    F = std::nextafter(F, -INFINITY);
  // One step is enough, since the nearest float and its neighbour on the other side enclose the
  // exact value.
  return F;
}

void vadd(RunFile &Run) {
  Buffer<float> A(Run, 0), B(Run, 1), C(Run, 2);
  uint32_t N = scalar<uint32_t>(Run, 3);
  forEachBelow(Run.Range, N,
               [&](uint64_t I) { C.set(I, A.get(I) + B.get(I)); });
}

void saxpy(RunFile &Run) {
  float Alpha = scalar<float>(Run, 0);
  Buffer<float> X(Run, 1), Y(Run, 2);
  uint32_t N = scalar<uint32_t>(Run, 3);
  forEachBelow(Run.Range, N,
               [&](uint64_t I) { Y.set(I, Alpha * X.get(I) + Y.get(I)); });
}

void stencil2d(RunFile &Run) {
  Buffer<float> In(Run, 0), Out(Run, 1);
  uint32_t W = scalar<uint32_t>(Run, 2), H = scalar<uint32_t>(Run, 3);
  forEachItem(Run.Range, [&](const Item &It) {
    uint32_t X = uint32_t(It.Global[0]), Y = uint32_t(It.Global[1]);
    if (X >= W || Y >= H)
      return;
    // At an edge the missing neighbour is replaced by the cell itself, so nothing outside the W by
    // H grid is read. With W = 1 both XL and XR are 0.
    uint32_t XL = X > 0 ? X - 1 : X, XR = X + 1 < W ? X + 1 : X;
    uint32_t YU = Y > 0 ? Y - 1 : Y, YD = Y + 1 < H ? Y + 1 : Y;
    // The two pairs are summed separately and then added. Another grouping of the four neighbours
    // could round differently and break the bit-exact match.
    float Vertical = In.get(YU * W + X) + In.get(YD * W + X);
    float Horizontal = In.get(Y * W + XL) + In.get(Y * W + XR);
    Out.set(Y * W + X,
            0.5f * In.get(Y * W + X) + 0.125f * (Vertical + Horizontal));
  });
}

// The staged tiles add the products in k order, padding with zeros that
// leave a sum which started at +0 unchanged.
void matmul(RunFile &Run) {
  // A is M by K, B is K by N and C is M by N, all stored row by row. Global id 0 is the column and
  // id 1 the row. The two __local arguments take no part in the result.
  Buffer<float> A(Run, 0), B(Run, 1), C(Run, 2);
  uint32_t M = scalar<uint32_t>(Run, 3), N = scalar<uint32_t>(Run, 4),
           K = scalar<uint32_t>(Run, 5);
  forEachItem(Run.Range, [&](const Item &It) {
    uint32_t Col = uint32_t(It.Global[0]), Row = uint32_t(It.Global[1]);
    if (Row >= M || Col >= N)
      return;
    // With K = 0 the loop is skipped and the cell is still written, as 0.
    float Acc = 0.0f;
    for (uint32_t KK = 0; KK < K; ++KK)
      Acc += A.get(Row * K + KK) * B.get(KK * N + Col);
    C.set(Row * N + Col, Acc);
  });
}

// Writes one sum per group, indexed by group id. Items at or past N add 0 and do not read In: with
// N = 10 and groups of 4, the third group adds just In[8] and In[9].
void reduce(RunFile &Run) {
  Buffer<int32_t> In(Run, 0), Out(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 3);
  forEachGroup(Run.Range, [&](const Group &G) {
    // Unsigned, so that a sum too large for 32 bits wraps instead of being undefined signed
    // overflow.
    uint32_t Sum = 0;
    for (uint64_t L = 0; L < G.count(); ++L) {
      uint64_t I = G.item(L).Global[0];
      Sum += uint32_t(I < N ? In.get(I) : 0);
    }
    Out.set(G.Id[0], int32_t(Sum));
  });
}

// An inclusive running sum that starts again in each group: {1, 2, 3, 4} in groups of 2 gives Out
// {1, 3, 3, 7} and Totals {3, 7}. There is no element count to guard with, so In and Out must
// cover the whole range.
void scan(RunFile &Run) {
  Buffer<int32_t> In(Run, 0), Out(Run, 1), Totals(Run, 2);
  forEachGroup(Run.Range, [&](const Group &G) {
    uint32_t Sum = 0;
    for (uint64_t L = 0; L < G.count(); ++L) {
      uint64_t I = G.item(L).Global[0];
      Sum += uint32_t(In.get(I));
      Out.set(I, int32_t(Sum));
    }
    Totals.set(G.Id[0], int32_t(Sum));
  });
}

void vectors(RunFile &Run) {
  Buffer<int8_t> A(Run, 0), B(Run, 1);
  Buffer<int16_t> S(Run, 2), T(Run, 3);
  uint32_t N = scalar<uint32_t>(Run, 4);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    int8_t V[4];
    for (unsigned E = 0; E < 4; ++E)
      V[E] = A.get(4 * I + E);
    // The last lane is the global id cut to 8 bits, so item 200 adds -56.
    const int8_t Add[4] = {100, -100, 27, int8_t(I)};
    // The lanes of V are taken in reverse. The sum is formed in int and then cut to 8 bits, so 100
    // + 100 is stored as -56.
    for (unsigned E = 0; E < 4; ++E)
      B.set(4 * I + E, int8_t(V[3 - E] + Add[E]));
    int16_t PX = S.get(2 * I), PY = S.get(2 * I + 1);
    // The products are formed in int and keep their low 16 bits: PX = 10000 gives 50000, which
    // becomes -15536.
    int16_t QX = int16_t(PY - PX), QY = int16_t(PX * 5);
    T.set(2 * I, int16_t(QX * 3));
    T.set(2 * I + 1, int16_t(QY * -2));
  });
}

void bytes(RunFile &Run) {
  Buffer<int32_t> In(Run, 0);
  Buffer<int8_t> Low(Run, 1);
  Buffer<uint8_t> Pairs(Run, 2), Spaced(Run, 3);
  uint32_t N = scalar<uint32_t>(Run, 4);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    int32_t V = In.get(I);
    // The shift keeps the sign and the cast then keeps the low byte: 0x1234 >> 3 is 0x246, stored
    // as 0x46. The same input leaves 0x34 and 0x12 in Pairs.
    Low.set(I, int8_t(V >> 3));
    Pairs.set(2 * I, uint8_t(V));
    Pairs.set(2 * I + 1, uint8_t(V >> 8));
    Spaced.set(3 * I + 1, uint8_t(V ^ int32_t(I)));
  });
}

void int64(RunFile &Run) {
  Buffer<int64_t> A(Run, 0), B(Run, 1), Out(Run, 2);
  Buffer<uint64_t> UOut(Run, 3);
  uint32_t N = scalar<uint32_t>(Run, 4);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    int64_t AI = A.get(I), BI = B.get(I);
    // Wrapping operations work on the unsigned copies UX and UY, since signed overflow is
    // undefined. Comparisons, divisions and right shifts use whichever signedness the result is
    // about.
    uint64_t UX = (uint64_t(AI) << 32) ^ uint64_t(BI);
    int64_t X = int64_t(UX), Y = BI;
    uint64_t UY = uint64_t(Y);
    // Masked to 0..63, because shifting a 64-bit value by 64 or more is undefined.
    unsigned S = uint32_t(AI) & 63;
    // False for the two divisions that have no result, by zero and INT64_MIN by -1; quotient and
    // remainder are then stored as 0.
    bool Plain = Y != 0 && !(X == INT64_MIN && Y == -1);
    uint64_t O = 8 * I;
    Out.set(O, int64_t(UX * UY));
    Out.set(O + 1, Plain ? X / Y : 0);
    Out.set(O + 2, Plain ? X % Y : 0);
    Out.set(O + 3, X >> S);
    Out.set(O + 4, int64_t(UX + UY * 3));
    Out.set(O + 5, int64_t(UX - uint64_t(AI)));
    // Seven comparison results packed into one value, bit 0 first. X = 1, Y = 2 gives 1 + 2 + 16 +
    // 64 = 83. X = -1, Y = 2 gives 1 + 2 + 32 + 64 = 99, because as an unsigned value X is the
    // larger one.
    Out.set(O + 6, int64_t(X < Y) | int64_t(X <= Y) << 1 |
                       int64_t(X > int64_t(UY)) << 2 | int64_t(X == Y) << 3 |
                       int64_t(UX < UY) << 4 | int64_t(UX >= UY) << 5 |
                       int64_t(UX != UY) << 6);
    // The larger value minus half the smaller, the half cut toward zero: X = -3, Y = 10 gives 10 -
    // (-1) = 11.
    Out.set(O + 7,
            int64_t(uint64_t(X > Y ? X : Y) - uint64_t((X < Y ? X : Y) / 2)));
    uint64_t U = 4 * I;
    // Shifts zeros in from the top, unlike X >> S above, which repeats the sign bit.
    UOut.set(U, UX >> S);
    UOut.set(U + 1, UX << S);
    // Setting the low bit keeps the divisor from being zero; an even one changes too, so Y = 4
    // divides by 5.
    UOut.set(U + 2, UX / (UY | 1));
    UOut.set(U + 3, UX % (UY | 1));
  });
}

void convert(RunFile &Run) {
  Buffer<float> F(Run, 0), G(Run, 1), OF(Run, 5);
  Buffer<int32_t> I(Run, 2), OI(Run, 3);
  Buffer<uint8_t> OUC(Run, 4);
  Buffer<int16_t> OS(Run, 6);
  Buffer<int8_t> OC(Run, 7);
  uint32_t N = scalar<uint32_t>(Run, 8);
  forEachBelow(Run.Range, N, [&](uint64_t K) {
    float FK = F.get(K), GK = G.get(K);
    int32_t IK = I.get(K);
    OI.set(4 * K, convertSat<int32_t>(FK, Round::Down));
    OI.set(4 * K + 1, convertSat<int32_t>(GK, Round::Down));
    OI.set(4 * K + 2, convertSat<int32_t>(GK, Round::Up));
    // Without _sat only in-range values are defined; f holds those.
    OI.set(4 * K + 3, convertSat<int32_t>(FK, Round::Even));
    // The shift leaves -512..511, which is then clamped to a byte: 1 << 30 gives 256 and is stored
    // as 255, and any negative input gives 0.
    OUC.set(2 * K, uint8_t(std::min(std::max(IK >> 22, 0), 255)));
    OUC.set(2 * K + 1, convertSat<uint8_t>(FK, Round::Even));
    OF.set(3 * K, toFloat(IK, Round::Zero));
    // The same 32 bits read as unsigned: -1 becomes 4294967295, whose nearest float is 4294967296,
    // and rounding toward zero moves it down to 4294967040.
    OF.set(3 * K + 1, toFloat(uint32_t(IK), Round::Zero));
    OF.set(3 * K + 2, toFloat(uint32_t(IK), Round::Down));
    // The product is rounded to float before it is converted, so the multiplication must stay in
    // float and not be widened to double.
    OS.set(2 * K, convertSat<int16_t>(FK * 1000.0f, Round::Zero));
    OS.set(2 * K + 1, convertSat<int16_t>(GK, Round::Zero));
    OC.set(K, convertSat<int8_t>(FK, Round::Zero));
  });
}

void intfloat(RunFile &Run) {
  Buffer<int32_t> I(Run, 0);
  Buffer<float> O(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 2);
  forEachBelow(Run.Range, N, [&](uint64_t K) {
    int32_t V = I.get(K);
    O.set(4 * K, toFloat(V, Round::Up));
    O.set(4 * K + 1, toFloat(V, Round::Down));
    // Where the value has no exact float, Up and Down give the two neighbours: V = -1 read as
    // unsigned gives 4294967296 here and 4294967040 in the next element. Exact values give the
    // same float twice.
    O.set(4 * K + 2, toFloat(uint32_t(V), Round::Up));
    O.set(4 * K + 3, toFloat(uint32_t(V), Round::Down));
  });
}

// Input 3 runs through X = 3, 10, 5, 16, 8, 4, 2, 1, where 10 exists only inside case 3, and ends
// with Acc = 33 and K = 6. Input 1 stops at once with 0 and 0. Input 0 stays at 0 and adds 1 per
// turn until the limit, giving 100 and 100.
void control(RunFile &Run) {
  Buffer<int32_t> In(Run, 0), Out(Run, 1), Steps(Run, 2);
  uint32_t N = scalar<uint32_t>(Run, 3);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    uint32_t X = uint32_t(In.get(I));
    int32_t Acc = 0, K;
    for (K = 0; K < 100; ++K) {
      // Tested before the switch, outside it, so that break leaves the loop. The breaks inside the
      // switch leave only the switch.
      if (X == 1)
        break;
      switch (X % 6) {
      case 0:
        X /= 2;
        Acc += 1;
        break;
      case 1:
        X = 3 * X + 1;
        Acc -= 2;
        break;
      case 3:
        // Uses X before it is replaced on the next line; the order of the two decides the result.
        Acc ^= int32_t(X & 0xff);
        X = 3 * X + 1;
        [[fallthrough]];
      case 4:
        Acc += 7;
        X /= 2;
        break;
      default:
        X = (X & 1) ? 3 * X + 1 : X / 2;
        Acc += K;
        break;
      }
      // Leaving here does not advance K, so Steps is then one less than the number of turns
      // carried out.
      if (Acc > 600)
        break;
    }
    Out.set(I, Acc);
    Steps.set(I, K);
  });
}

void lookup(RunFile &Run) {
  Buffer<int32_t> In(Run, 0), Out(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 2);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    // Must be a fresh copy for each work-item, because one element is changed below.
    int32_t Tab[12] = {3, -1, 4, 1, -5, 9, 2, -6, 5, 3, -5, 8};
    int32_t V = In.get(I);
    // Clearing the sign bit keeps the index in 0..11 for negative input too: V = -1 gives
    // 2147483647 % 12 = 7.
    uint32_t J = uint32_t(V & 0x7fffffff) % 12;
    // J + 5 and J never name the same element modulo 12, so the Tab[J] stored below is an original
    // table value; the sum S is what can pick up the change.
    Tab[(J + 5) % 12] += V;
    int32_t S = 0;
    // Since 7 and 12 share no factor, the J + 1 turns (at most 12) each visit a different element.
    for (uint32_t Q = 0; Q <= J; ++Q)
      S += Tab[(Q * 7 + I) % 12] * int32_t(Q + 1);
    Out.set(2 * I, Tab[J]);
    Out.set(2 * I + 1, S);
  });
}

void constants(RunFile &Run) {
  static const int32_t Primes[8] = {2, 3, 5, 7, 11, 13, 17, 19};
  static const float Weights[5] = {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f};
  Buffer<int32_t> In(Run, 0), Out(Run, 1);
  Buffer<float> F(Run, 2);
  uint32_t N = scalar<uint32_t>(Run, 3);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    int32_t V = In.get(I);
    // The masks give valid indices for negative V as well: V = -1 uses the last prime twice, 19 *
    // -1 + 19 = 0.
    Out.set(I, Primes[V & 7] * V + Primes[(V >> 3) & 7]);
    F.set(I, Weights[I % 5] * float(V));
  });
}

void globals(RunFile &Run) {
  static const int32_t Counts[4] = {7, 8, 9, 10};
  Buffer<int32_t> In(Run, 0), Out(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 2);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    // The added count is 8 for even and 9 for odd items: item 3 with input 2 gives 10 * 2 + 9 =
    // 29.
    Out.set(I, Counts[I & 3] * In.get(I) + Counts[1 + (I & 1)]);
  });
}

// Each work-item changes its own copy of the struct, starting from the
// launch's bytes.
struct ByValAcc {
  // Filled by copying the launch's bytes, so the order and size of the fields are part of the
  // launch format: six 32-bit integers, 24 bytes.
  int32_t X, Y, V[4];
};

ByValAcc byvalStruct(const RunFile &Run, unsigned Arg) {
  // The kernel table lists the struct as a uchar scalar, which says nothing about its length, so
  // the size is checked here before the copy.
  if (Run.Args[Arg].Bytes.size() != sizeof(ByValAcc)) {
    std::fprintf(stderr,
                 "vx-clrun: reference of '%s': the struct has %zu bytes, not "
                 "%zu\n",
                 Run.Kernel.c_str(), Run.Args[Arg].Bytes.size(),
                 sizeof(ByValAcc));
    std::exit(1);
  }
  return scalar<ByValAcc>(Run, Arg);
}

void byvalBump(RunFile &Run) {
  Buffer<int32_t> O(Run, 0);
  forEachItem(Run.Range, [&](const Item &It) {
    ByValAcc S = byvalStruct(Run, 1);
    uint64_t I = It.Global[0];
    S.X += int32_t(I);
    S.V[I & 3] += 1;
    O.set(3 * I, S.X);
    O.set(3 * I + 1, S.V[I & 3]);
    // Reads the lane next to the one changed above, which must still hold the launch's value. If
    // items shared one struct, the bumps of earlier items would show here.
    O.set(3 * I + 2, S.Y + S.V[(I + 1) & 3]);
  });
}

void byvalEscape(RunFile &Run) {
  Buffer<int32_t> O(Run, 0);
  forEachItem(Run.Range, [&](const Item &It) {
    ByValAcc S = byvalStruct(Run, 1);
    int32_t I = int32_t(It.Global[0]);
    S.X += I;
    // Uses S.X after the addition: with X = 5, item 2 stores 14 in V[2] and writes 7 and 14 + Y.
    S.V[I & 3] = S.X * 2;
    O.set(2 * uint64_t(I), S.X);
    O.set(2 * uint64_t(I) + 1, S.V[I & 3] + S.Y);
  });
}

void printfKernel(RunFile &Run) {
  Buffer<int32_t> In(Run, 0), Out(Run, 2);
  Buffer<float> F(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 3);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    int32_t V = In.get(I);
    Out.set(I, V * 3);
    float X = F.get(I);
    // Picks items 11, 108, 205 and so on, while the longer line below is for items 5, 102, 199. No
    // item prints both, and each item below N has written Out by then.
    if (I % 97 == 11)
      std::printf("%u: %f,%f,%f|%d,%d,%d\n", unsigned(I), double(X), double(-X),
                  0.5, V, -V, 3);
    if (I % 97 != 5)
      return;
    // The kernel's line, its vectors spelled out lane by lane.
    std::printf("%u: %d %+d %-6d| %x %o %c %s %5.2f %e %g %lld "
                "%d,%d,%d,%d %hx,%hx\n",
                unsigned(I), V, -V, V % 1000, unsigned(V), unsigned(I),
                'a' + int(I % 26), "item", double(X), double(X * 1000.0f),
                double(X * 0.375f), (long long)V * 1000003LL, V, V >> 1, V >> 2,
                -V, (unsigned short)I, (unsigned short)V);
  });
}

// Item i's k-th pointer points into global, local or private memory, in
// turn: the fence flags, what each conversion reads and which are not NULL.
void fences(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), G(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 3);
  static const int32_t Fence[3] = {2, 1, 0}, Scale[3] = {3, 5, 7};
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    G.set(I, int32_t(I) * 3);
    for (unsigned K = 0; K < 3; ++K) {
      // The starting space rotates with the item: item 1 takes local, private, then global memory.
      unsigned Space = (K + I) % 3;
      // Six values per pointer and 18 per item, so the third pointer of item 1 starts at (1 * 3 +
      // 2) * 6 = 30.
      uint64_t At = (I * 3 + K) * 6;
      Out.set(At, Fence[Space]);
      Out.set(At + 1, Fence[Space]);
      for (unsigned S = 0; S < 3; ++S)
        Out.set(At + 2 + S, S == Space ? int32_t(I) * Scale[S] : -1);
      // One bit per address space, set just for the conversion that gives a non-null pointer.
      Out.set(At + 5, 1 << Space);
    }
  });
}

// Conversions of pointers into global, local and private memory, in that
// order, each into the three spaces: the value where the spaces agree.
void fencesSeen(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), G(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 3);
  static const int32_t Scale[3] = {3, 5, 7};
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    G.set(I, int32_t(I) * 3);
    // Only the diagonal holds values, the rest is -1: item 2 writes 6, -1, -1, then -1, 10, -1,
    // then -1, -1, 14.
    for (unsigned From = 0; From < 3; ++From)
      for (unsigned To = 0; To < 3; ++To)
        Out.set(I * 9 + From * 3 + To,
                From == To ? int32_t(I) * Scale[From] : -1);
  });
}

// Generic pointers into global, local and private memory, made from
// element 0 (even items) or 1, and NULL or that pointer chosen by bit 1 of
// the item: the answers of nulls.cl's GENERIC for each space.
void nullsGeneric(RunFile &Run, unsigned KArg) {
  Buffer<int32_t> Out(Run, 0), G(Run, 1);
  uint32_t K = scalar<uint32_t>(Run, KArg);
  static const int32_t Fence[3] = {2, 1, 0};
  forEachItem(Run.Range, [&](const Item &It) {
    uint64_t I = It.Global[0], J = (I & 1) + K;
    // Set for items 2, 3, 6, 7 and so on, which keep the pointer; the others take NULL and report
    // -1 for its value.
    bool Sel = (I >> 1) & 1;
    // What the pointer reads in global, local and private memory. Global id minus local id is the
    // group's first id, so with K = 0 and groups of 4, item 5 has J = 1, reads (4 + 1) * 5 = 25
    // from local and 5 * 7 + 1 = 36 from private memory.
    int32_t Value[3] = {G.get(J), int32_t(It.Global[0] - It.Local[0] + J) * 5,
                        int32_t(I) * 7 + int32_t(J)};
    for (unsigned S = 0; S < 3; ++S) {
      int32_t V = Value[S], Chosen = Sel ? V : -1;
      int32_t A[20] = {1,
                       0,
                       S == 0,
                       S == 1,
                       S == 2,
                       Fence[S],
                       1,
                       V,
                       Sel,
                       Chosen,
                       Sel && S == 0,
                       Sel && S == 1,
                       Sel && S == 2,
                       Sel,
                       Sel,
                       Sel,
                       Chosen,
                       V,
                       Chosen,
                       Sel ? 4 : 11};
      // Each item owns 60 elements, 20 for each space.
      for (unsigned E = 0; E < 20; ++E)
        Out.set(I * 60 + S * 20 + E, A[E]);
    }
  });
}

// The two kernels differ here only in where K stands: after the __local pointer in this one,
// directly after the buffers in the next.
void nullsGenericArg(RunFile &Run) { nullsGeneric(Run, 3); }
void nullsGenericStatic(RunFile &Run) { nullsGeneric(Run, 2); }

void locals(RunFile &Run) {
  Buffer<uint8_t> A(Run, 0);
  Buffer<int32_t> O(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 2);
  forEachGroup(Run.Range, [&](const Group &G) {
    uint64_t Size = G.count();
    for (uint64_t L = 0; L < Size; ++L) {
      uint64_t I = G.Origin[0] + L;
      // Skips the write only. Items below N may still read bytes of items past N in their group,
      // so A must cover whole groups.
      if (I >= N)
        continue;
      // Wraps around inside the group, using its real size: in a group of 4, the item after the
      // last is the first.
      auto At = [&](uint64_t K) { return A.get(G.Origin[0] + K % Size); };
      // A byte times -3 lies in -765..0, so the cast to 16 bits loses nothing. For group bytes {1,
      // 2, 3, 4}, item 0 has S = -6 and F = 1.5 and writes 4 - 6000 + 6000000 = 5994004.
      int32_t S = int16_t(int32_t(At(L + 1)) * -3);
      float F = float(At(L + 2)) * 0.5f;
      O.set(I,
            int32_t(At(Size - 1 - L)) + S * 1000 + int32_t(F * 4.0f) * 1000000);
    }
  });
}

void collectives(RunFile &Run) {
  Buffer<int32_t> A(Run, 0), O(Run, 2);
  Buffer<float> F(Run, 1), P(Run, 3);
  Buffer<int64_t> Q(Run, 4);
  uint32_t N = scalar<uint32_t>(Run, 5);
  // Two passes: the first gathers the values every item of the group shares, the second walks the
  // items again for the running ones. The shared values must be complete before the first item is
  // written.
  forEachGroup(Run.Range, [&](const Group &G) {
    uint64_t Size = G.count(), First = G.Origin[0];
    int32_t Min = INT32_MAX;
    bool All = true, Any = false;
    float Max = -INFINITY, Sum = 0;
    int64_t WideMax = INT64_MIN;
    for (uint64_t L = 0; L < Size; ++L) {
      int32_t V = A.get(First + L);
      Min = std::min(Min, V);
      All &= V > -90;
      Any |= V > 95;
      Max = std::max(Max, F.get(First + L));
      // Added in local id order; in float another order could round to a different sum.
      Sum += float(V);
      // Needs 64 bits, as V = 2 already gives -6000000000, but no 32-bit V makes the product
      // overflow them.
      WideMax = std::max(WideMax, int64_t(V) * int64_t(-3000000000LL));
    }
    // Before is the maximum of the items ahead of this one, Upto the minimum including it. Values
    // 4, 7, 2 give Before INT32_MIN, 4, 7 and Upto 4, 4, 2.
    int32_t Before = INT32_MIN, Upto = INT32_MAX;
    int64_t Scan = 0;
    for (uint64_t L = 0; L < Size; ++L) {
      uint64_t I = First + L;
      int32_t V = A.get(I);
      Upto = std::min(Upto, V);
      Scan += int64_t(V) * int64_t(100000000);
      // Guards the results only. Items at or past N still count in the group's values, so A and F
      // must hold whole groups.
      if (I < N) {
        const int32_t R[6] = {A.get(First), All, Any, Min, Before, Upto};
        for (unsigned K = 0; K < 6; ++K)
          O.set(6 * I + K, R[K]);
        P.set(2 * I, Max);
        P.set(2 * I + 1, Sum);
        Q.set(2 * I, Scan);
        Q.set(2 * I + 1, WideMax);
      }
      // Updated after the results are written, which is what leaves the item's own value out of
      // Before.
      Before = std::max(Before, V);
    }
  });
}

// collectives2d: the group's work-items in linear local id order, X fastest.
void collectives2d(RunFile &Run) {
  Buffer<int32_t> A(Run, 0), O(Run, 1);
  Buffer<int64_t> Q(Run, 2);
  uint64_t Width = Run.Range.Global[0];
  forEachGroup(Run.Range, [&](const Group &G) {
    uint64_t Size = G.count();
    // Turns a linear local id into a row-by-row index over the whole range; a group's items are
    // not next to each other in the buffers.
    auto At = [&](uint64_t L) {
      Item It = G.item(L);
      return It.Global[1] * Width + It.Global[0];
    };
    int32_t Min = INT32_MAX;
    bool All = true, Any = false;
    int64_t Sum = 0;
    for (uint64_t L = 0; L < Size; ++L) {
      int32_t V = A.get(At(L));
      Min = std::min(Min, V);
      All &= V > -90;
      Any |= V > 95;
      Sum += int64_t(V) * int64_t(100000000);
    }
    // Linear id Size[0] + 1 is the item at local (1, 1): with four columns, 5 is one row of 4 plus
    // 1. This holds only when the group has at least two columns and two rows.
    int32_t Broadcast = A.get(At(G.Size[0] + 1));
    int32_t Before = 0, Upto = INT32_MIN;
    int64_t WideMin = INT64_MAX;
    for (uint64_t L = 0; L < Size; ++L) {
      uint64_t I = At(L);
      int32_t V = A.get(I);
      Upto = std::max(Upto, V);
      WideMin = std::min(WideMin, int64_t(V) * int64_t(-3000000000LL));
      const int32_t R[6] = {Broadcast, All, Any, Min, Before, Upto};
      for (unsigned K = 0; K < 6; ++K)
        O.set(6 * I + K, R[K]);
      Q.set(2 * I, Sum);
      Q.set(2 * I + 1, WideMin);
      // The exclusive sum wraps through unsigned arithmetic, and is updated last so that each item
      // sees only those before it.
      Before = int32_t(uint32_t(Before) + uint32_t(V));
    }
  });
}

void bitcasts(RunFile &Run) {
  Buffer<uint8_t> A(Run, 0);
  Buffer<int16_t> S(Run, 1);
  Buffer<int8_t> C(Run, 2);
  Buffer<uint32_t> U(Run, 3);
  Buffer<float> F(Run, 4);
  Buffer<uint64_t> L(Run, 5);
  Buffer<int32_t> V(Run, 6);
  uint32_t N = scalar<uint32_t>(Run, 7);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    uint8_t X[4];
    for (unsigned K = 0; K < 4; ++K)
      X[K] = uint8_t(A.get(4 * I + K) + K + 1);
    // The bytes in reverse order, the first on top: X = {1, 2, 3, 4} gives 0x01020304. The next
    // value keeps only X[1] and X[3] in their own places, 0x04000200.
    U.set(2 * I, uint32_t(X[3]) | uint32_t(X[2]) << 8 | uint32_t(X[1]) << 16 |
                     uint32_t(X[0]) << 24);
    U.set(2 * I + 1, uint32_t(X[1]) << 8 | uint32_t(X[3]) << 24);
    // The second mask clears bit 30 of the combined word, the top exponent bit of the float. The
    // result is therefore never an infinity or NaN, whose bits might not survive a copy, and its
    // magnitude is below 2.
    uint16_t S0 = uint16_t(S.get(2 * I) & 0x7fff),
             S1 = uint16_t(S.get(2 * I + 1) & int16_t(0xbfff));
    uint32_t Bits = uint32_t(S0) | uint32_t(S1) << 16;
    float Fl;
    std::memcpy(&Fl, &Bits, 4);
    F.set(I, Fl);
    // Built from eight bytes, the first one lowest, each with its top bit flipped: a zero byte
    // becomes 0x80.
    uint64_t W = 0;
    for (unsigned K = 0; K < 8; ++K)
      W |= uint64_t(uint8_t(C.get(8 * I + K) ^ -128)) << (8 * K);
    L.set(I, W);
    // Each lane is cut to 16 bits before packing, so a negative one does not spill into its
    // neighbour: 1 - 100 becomes 0xff9d.
    uint16_t H[4];
    for (unsigned K = 0; K < 4; ++K)
      H[K] = uint16_t(int16_t(X[K]) - 100);
    V.set(2 * I, int32_t(uint32_t(H[0]) | uint32_t(H[1]) << 16));
    V.set(2 * I + 1, int32_t(uint32_t(H[2]) | uint32_t(H[3]) << 16));
  });
}

void narrow(RunFile &Run) {
  Buffer<uint8_t> A(Run, 0);
  Buffer<int32_t> Tab(Run, 1), V(Run, 2), O(Run, 3), W(Run, 5);
  Buffer<uint16_t> S(Run, 4);
  uint32_t N = scalar<uint32_t>(Run, 6);
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    uint8_t X = A.get(I);
    // The arithmetic is done in int and the casts bring each result back to its narrow type. X =
    // 20 gives M = 400 - 256 = 144, U = 14000, H = 6000 and C = 60.
    uint8_t M = uint8_t(X * X);
    uint16_t U = uint16_t(X * 700);
    int16_t H = int16_t(X * 300);
    int8_t C = int8_t(X * 3);
    // U can be any 16-bit value, and 32768 + H below likewise covers 0..65535, so Tab must hold
    // 65536 elements to cover every input byte.
    O.set(5 * I, Tab.get(U));
    O.set(5 * I + 1, Tab.get(32768 + H));
    O.set(5 * I + 2, Tab.get(128 + C));
    O.set(5 * I + 3, Tab.get(M));
    // The sum is cut to 8 bits before its sign is tested: X = 20 gives 20 + 144 = 164, which reads
    // as -92, so 1 is stored.
    O.set(5 * I + 4, int8_t(uint8_t(X + M)) < 0);
    S.set(2 * I, uint16_t(uint16_t(U * U) >> 4));
    S.set(2 * I + 1, uint16_t((M >> 3) | (uint8_t(uint8_t(C * C)) >> 5) << 8));
    for (unsigned K = 0; K < 4; ++K) {
      // Each lane gives two results: lane 5 gives 5 and -1, lane 0 gives 1 and 1, and lane -1
      // gives -1 and 0, since its low three bits are 7.
      int32_t Lane = V.get(4 * I + K);
      W.set(8 * I + K, Lane == 0 ? 1 : Lane);
      // Vector compares give -1 for true.
      W.set(8 * I + 4 + K, -(Lane < 3 ? -1 : 0) + ((Lane & 7) > 4 ? -1 : 0));
    }
  });
}

void tables(RunFile &Run) {
  static const int64_t Wide[3] = {0x123456789abcLL, -5LL, 0x7fffffffffffffffLL};
  static const uint64_t Pairs[3][2] = {
      {1, 2}, {0x123456789aULL, 4}, {5, 0xffffffffffffULL}};
  static const float Points[3][3] = {{1.5f, 2, 3}, {4, 5, 6}, {7, 8, 9.25f}};
  Buffer<uint32_t> In(Run, 0);
  Buffer<int64_t> Q(Run, 1);
  Buffer<float> F(Run, 2);
  Buffer<int32_t> O(Run, 3);
  uint32_t N = scalar<uint32_t>(Run, 7);
  forEachItem(Run.Range, [&](const Item &It) {
    uint64_t G = It.Global[0];
    if (G >= N)
      return;
    uint32_t V = In.get(G);
    // The three tables are read at different rows of the same input: V = 0 takes row 0 of Wide,
    // row 1 of Pairs and row 2 of Points.
    Q.set(3 * G, Wide[V % 3]);
    Q.set(3 * G + 1, int64_t(Pairs[(V + 1) % 3][0]));
    Q.set(3 * G + 2, int64_t(Pairs[(V + 1) % 3][1]));
    for (unsigned K = 0; K < 3; ++K)
      F.set(3 * G + K, Points[(V + 2) % 3][K]);
    // One of these four values becomes 100, bit 1 of V choosing the array and bit 0 the element. V
    // = 2 changes X[0], and the sum is 100 + 20 + 3000 + 40000 = 43120.
    int32_t X[2] = {1, 2}, Y[2] = {3, 4};
    ((V & 2) ? X : Y)[V & 1] = 100;
    O.set(2 * G, X[0] + X[1] * 10 + Y[0] * 1000 + Y[1] * 10000);
    // Each term is cut to its narrow type before it is scaled: V = 2 at local id 1 gives 14 + 2000
    // - 100000 - 1 = -97987.
    O.set(2 * G + 1, int32_t(uint8_t(V * 7)) + int16_t(V) * 1000 +
                         int16_t(-int32_t(It.Local[0])) * 100000 - 1);
  });
}

void padded(RunFile &Run) {
  // The fields of the kernel's tables T and U, U's rows first: the table
  // and row are plain indices and the sum is taken unsigned, which GCC 12
  // compiles faithfully also under its shift and overflow checks (a select
  // between two tables of padded structs it did not).
  static const int32_t A[2][3] = {{4, 5, 6}, {1, 2, 3}};
  static const int32_t B[2][3] = {{0x33333333, 0x44444444, 8},
                                  {0x11111111, 0x22222222, 7}};
  static const int32_t C[2][3] = {{5, -6, 10}, {-1, -2, 9}};
  Buffer<uint32_t> In(Run, 0);
  Buffer<int32_t> O(Run, 1);
  uint32_t N = scalar<uint32_t>(Run, 2);
  forEachBelow(Run.Range, N, [&](uint64_t G) {
    uint32_t X = In.get(G);
    // Bit 2 of the input picks the table, the remainder by 3 the row: X = 5 takes row 2 of the
    // second table, 3 + 7 + 9 * 1000 = 9010.
    unsigned Table = (X >> 2) & 1, Row = X % 3;
    uint32_t Sum = uint32_t(A[Table][Row]) + uint32_t(B[Table][Row]) +
                   uint32_t(C[Table][Row]) * 1000u;
    O.set(2 * G, int32_t(Sum));
    uint32_t K = X % 4;
    // For X = 5, K is 1 and the result is 5 * 100 + 6 = 506.
    O.set(2 * G + 1, int32_t((3 * K + 2) * 100 + 3 * K + 3));
  });
}

// Halves are held as floats that every operation rounds back to half, as
// half arithmetic without contraction does.
void generics(RunFile &Run) {
  Buffer<int32_t> G(Run, 0), O(Run, 1);
  forEachGroup(Run.Range, [&](const Group &Gr) {
    int32_t L[64];
    // L has room for 64 items, so at most that many of a group are run; any beyond them leave G
    // and O untouched.
    uint64_t Size = std::min<uint64_t>(Gr.count(), 64);
    // All local elements are set before the first item runs, since the loop below changes them in
    // place.
    for (uint64_t Lid = 0; Lid < Size; ++Lid)
      L[Lid] = int32_t(Gr.Origin[0] + Lid) * 10;
    for (uint64_t Lid = 0; Lid < Size; ++Lid) {
      uint64_t I = Gr.Origin[0] + Lid;
      int32_t Priv[4];
      for (int K = 0; K < 4; ++K)
        Priv[K] = int32_t(I) + K * 100;
      G.set(I, G.get(I) + 3);
      int32_t A = G.get(I) * 2;
      L[Lid] += 5;
      int32_t B = L[Lid] * 2;
      Priv[I % 4] += 7;
      int32_t C = Priv[I % 4] * 2;
      // Taken after the three updates. With G[0] = 0, item 0 has 3, 5 and 7 here, writes 6, 10 and
      // 14 as their doubles and S = 3 * 1 + 5 * 2 + 7 * 3 = 34.
      int32_t Pointed[3] = {G.get(I), L[Lid], Priv[I % 4]};
      int32_t S = 0;
      // The starting element rotates with the item while the weights 1, 2, 3 stay in place: item 1
      // starts with the local value.
      for (int K = 0; K < 3; ++K)
        S += Pointed[(K + I) % 3] * (K + 1);
      O.set(I * 4, A);
      O.set(I * 4 + 1, B);
      O.set(I * 4 + 2, C);
      O.set(I * 4 + 3, S);
    }
  });
}

// Brings a float result back to half precision, and must wrap each operation of a half expression.
// A product of two halves needs at most 22 significant bits, so it is exact in float and this is
// its only rounding.
float roundHalf(float F) { return vxeval::halfToFloat(vxeval::floatToHalf(F)); }

void halfmath(RunFile &Run) {
  Buffer<uint16_t> A(Run, 0), B(Run, 1), V(Run, 2), O(Run, 3);
  Buffer<float> F(Run, 4);
  uint32_t N = scalar<uint32_t>(Run, 5);
  auto Read = [](const Buffer<uint16_t> &Buf, uint64_t I) {
    return vxeval::halfToFloat(Buf.get(I));
  };
  auto Write = [](Buffer<uint16_t> &Buf, uint64_t I, float X) {
    // Storing rounds to half, so a last operation passed to Write, such as Acc - Y, needs no
    // roundHalf of its own.
    Buf.set(I, vxeval::floatToHalf(X));
  };
  forEachBelow(Run.Range, N, [&](uint64_t I) {
    float X = Read(A, I), Y = Read(B, I);
    float S = X > Y ? roundHalf(-X * Y) : roundHalf(X + Y);
    float Acc = 0.0f;
    // Even turns add S * K, odd turns subtract S, and the sum is rounded each time: S = 1 gives 0,
    // -1, 1, 0.
    for (int K = 0; K < 4; ++K)
      Acc = roundHalf(Acc + ((K & 1) ? -S : roundHalf(S * float(K))));
    Write(O, 2 * I, Acc - Y);
    Write(O, 2 * I + 1, roundHalf(X * S) - X);
    // All four lanes are read before any is written, because V is updated in place and each result
    // uses the lane from the opposite end.
    float W[4];
    for (unsigned C = 0; C < 4; ++C)
      W[C] = Read(V, 4 * I + C);
    for (unsigned C = 0; C < 4; ++C)
      Write(V, 4 * I + C, roundHalf(W[3 - C] * X) + W[C]);
    // Formed and kept in float: S = 65504, the largest half, gives 131008, which a half could not
    // hold.
    F.set(I, S * 2.0f);
  });
}

// vec_add_half, vec_sub_half and vec_mul_half of test/diff/kvtvec.cl: the
// compute library's element-wise blocks on half data, element group id *
// local size + local id. The sum is formed in half (both operands halves,
// rounded to half once); the difference and the product are formed in
// float and rounded to half as they are stored.
template <char Op> void vecHalf(RunFile &Run) {
  Buffer<uint16_t> A(Run, 0), B(Run, 1), O(Run, 2);
  int32_t N = scalar<int32_t>(Run, 3);
  forEachItem(Run.Range, [&](const Item &It) {
    // Uses the launch's local size, not It.LocalSize, which is smaller in a last partial group and
    // would give wrong indices there. The range's offset is not part of this id.
    int64_t I = int64_t(It.Group[0] * Run.Range.Local[0] + It.Local[0]);
    // A signed comparison, so an N of zero or below writes nothing.
    if (I >= N)
      return;
    float X = vxeval::halfToFloat(A.get(I)), Y = vxeval::halfToFloat(B.get(I));
    float R = Op == '+'   ? roundHalf(roundHalf(X) + Y)
              : Op == '-' ? X - Y
                          : X * Y;
    O.set(I, vxeval::floatToHalf(R));
  });
}

// The elements of a buffer argument as one array, for the references that
// compute whole kernels; it must hold at least Count of them.
template <typename T> T *elements(RunFile &Run, unsigned Arg, uint64_t Count) {
  // The size is checked once here for the whole array, since the caller gets a bare pointer
  // without the per-access check of Buffer. The pointer goes into the argument's own bytes, so
  // writes through it change the launch, and it lasts only while that vector is not resized.
  std::vector<uint8_t> &Bytes = Run.Args[Arg].Bytes;
  if (Bytes.size() / sizeof(T) < Count) {
    std::fprintf(stderr,
                 "vx-clrun: reference of '%s': buffer %u holds %llu elements, "
                 "not the %llu the kernel reads or writes\n",
                 Run.Kernel.c_str(), Arg,
                 (unsigned long long)(Bytes.size() / sizeof(T)),
                 (unsigned long long)Count);
    std::exit(1);
  }
  return reinterpret_cast<T *>(Bytes.data());
}

// relational_half of test/diff/integer-relational.cl.
void relationalHalf(RunFile &Run) {
  // N is widened to 64 bits before it is multiplied, so S and the element counts 50 * S and 84 * S
  // below cannot wrap.
  uint64_t N = scalar<uint32_t>(Run, 5), S = 16 * N;
  vxref::relationalKernel<vxref::HalfBits>(
      elements<uint16_t>(Run, 0, S), elements<uint16_t>(Run, 1, S),
      elements<uint16_t>(Run, 2, S), elements<uint16_t>(Run, 3, 50 * S),
      elements<int16_t>(Run, 4, 84 * S), N);
}

// An argument as the kernel takes it: 'b' a buffer, 's' a scalar, 'l'
// __local memory; then the element type's name for the first two.
// Half of each group writes its packets into a pipe, the other half reads
// them and counts each value. Host work-items run in local id order, so
// every write comes before the reads of its group; a pipe too small for a
// group's writes would leave the kernel's writers waiting for ever.
void pipeCounts(RunFile &Run) {
  const LaunchArgument &Arg = Run.Args[0];
  // Packets that are readable in the pipe at launch come out ahead of those the work-items write,
  // and take up capacity too.
  std::vector<uint8_t> Bytes = vxeval::readablePackets(Arg);
  std::deque<int32_t> Packets(Bytes.size() / 4);
  for (size_t I = 0; I < Packets.size(); ++I)
    std::memcpy(&Packets[I], &Bytes[4 * I], 4);
  size_t Capacity = size_t(std::max(Arg.Ring.Capacity, 0));
  Buffer<int32_t> Seen(Run, 2);
  forEachGroup(Run.Range, [&](const Group &G) {
    // Taken from the launch's local size, which must be at least 2, because the value below is a
    // remainder by Half.
    uint64_t Half = Run.Range.Local[0] / 2;
    for (uint64_t L = 0, E = G.count(); L < E; ++L) {
      Item It = G.item(L);
      // With groups of 8, the writers of group 1 send 4 to 7. Readers compute K as well but do not
      // use it.
      int32_t K = int32_t(It.Group[0] * Half + It.Local[0] % Half);
      // A writer fails on a full pipe, a reader on an empty one. Items run one by one here, so no
      // later item could ever end the wait.
      bool Fails =
          It.Local[0] < Half ? Packets.size() >= Capacity : Packets.empty();
      if (Fails) {
        std::fprintf(stderr,
                     "vx-clrun: reference of '%s': work-item %llu would "
                     "wait for ever\n",
                     Run.Kernel.c_str(), (unsigned long long)It.Global[0]);
        std::exit(1);
      }
      if (It.Local[0] < Half) {
        Packets.push_back(K);
      } else {
        // The packet's value is the index to count at. A negative or too large one ends the
        // program through Buffer's bounds check.
        int32_t V = Packets.front();
        Packets.pop_front();
        Seen.set(uint64_t(V), Seen.get(uint64_t(V)) + 1);
      }
    }
  });
}

// The kernels of test/diff/enqueue.cl: what every child writes, and the
// result each parent work-item keeps (0, or CLK_DEVICE_QUEUE_FULL once the
// queue's 64 entries are taken).
void enqSlices(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), Res(Run, 1);
  forEachItem(Run.Range, [&](const Item &It) {
    int32_t I = int32_t(It.Global[0]);
    // Each parent owns eight elements: item 3 fills 24 to 31 with 300 to 307.
    for (int32_t J = 0; J < 8; ++J)
      Out.set(uint64_t(I * 8 + J), I * 100 + J);
    Res.set(uint64_t(I), 0);
  });
}

void enqLocal(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), Res(Run, 1);
  forEachItem(Run.Range, [&](const Item &It) {
    int32_t I = int32_t(It.Global[0]);
    // The values run backwards against the index: item 1 writes 1015 first and 1000 last.
    for (int32_t L = 0; L < 16; ++L)
      Out.set(uint64_t(I * 16 + L), I * 1000 + 15 - L);
    Res.set(uint64_t(I), 0);
  });
}

void enqNested(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), Res(Run, 1);
  forEachItem(Run.Range, [&](const Item &It) {
    int32_t I = int32_t(It.Global[0]);
    // Two levels of two children: item 1 with A = 1, B = 0 writes 110 at (1 * 2 + 1) * 2 + 0 = 6.
    for (int32_t A = 0; A < 2; ++A)
      for (int32_t B = 0; B < 2; ++B)
        Out.set(uint64_t((I * 2 + A) * 2 + B), I * 100 + A * 10 + B);
    Res.set(uint64_t(I), 0);
  });
}

void enqCapture(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), Res(Run, 1);
  int32_t Scale = scalar<int32_t>(Run, 2);
  float Bias = scalar<float>(Run, 3);
  forEachItem(Run.Range, [&](const Item &It) {
    int32_t I = int32_t(It.Global[0]), K = I + Scale;
    // Bias is cut to an integer before it is added: item 2 with Scale 3 and Bias 1.5 writes 5 * 3
    // + 1 = 16 for J = 3.
    for (int32_t J = 0; J < 4; ++J)
      Out.set(uint64_t(I * 4 + J), K * J + int32_t(Bias));
    Res.set(uint64_t(I), 0);
  });
}

void enq2d(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), Res(Run, 1);
  forEachItem(Run.Range, [&](const Item &It) {
    int32_t I = int32_t(It.Global[0]);
    // 4 by 3 in groups of 2 by 3: one group row, local y the row.
    for (int32_t Y = 0; Y < 3; ++Y)
      for (int32_t X = 0; X < 4; ++X)
        Out.set(uint64_t(I * 24 + Y * 4 + X), I * 1000 + Y * 10 + X);
    // The 2 by 2 by 2 range follows the 12 elements of the first one, at 12 to 19. Elements 20 to
    // 23 of each item's 24 are not written.
    for (int32_t Z = 0; Z < 2; ++Z)
      for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 2; ++X)
          Out.set(uint64_t(I * 24 + 12 + (Z * 2 + Y) * 2 + X),
                  I * 1000 + Z * 100 + Y * 10 + X);
    Res.set(uint64_t(2 * I), 0);
    Res.set(uint64_t(2 * I + 1), 0);
  });
}

void enqSplit(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), Res(Run, 1);
  forEachItem(Run.Range, [&](const Item &It) {
    if (It.Global[0] == 0) {
      // Adds to what Out already holds, so its contents at launch matter and an element handled
      // twice would show. The first element gains 500001.
      for (int32_t J = 0; J < 100; ++J)
        Out.set(uint64_t(J),
                Out.get(uint64_t(J)) + J + 1 + 100 * 1000 + 4 * 100000);
      Res.set(0, 0);
      return;
    }
    // Any item but 0 comes here and adds to the same elements 100 to 159, so the expected values
    // fit a range of two work-items. X / 4 and Y / 4 are the child's group: X = 9, Y = 5 adds 1000
    // + 20 + 1 + 600000 = 601021.
    for (int32_t Y = 0; Y < 6; ++Y)
      for (int32_t X = 0; X < 10; ++X) {
        uint64_t At = uint64_t(100 + Y * 10 + X);
        Out.set(At, Out.get(At) + 1000 + X / 4 * 10 + Y / 4 + 60 * 10000);
      }
    Res.set(1, 0);
  });
}

void enqFull(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), Res(Run, 1);
  // Work-items reserve in the order groups and slots run: the first 64.
  forEachItem(Run.Range, [&](const Item &It) {
    // Takes the global id as the item's place in the running order, which is right for a range
    // that starts at 0.
    bool Room = It.Global[0] < 64;
    if (Room)
      Out.set(It.Global[0], Out.get(It.Global[0]) + 1);
    Res.set(It.Global[0], Room ? 0 : -161);
  });
}

void enqQueries(RunFile &Run) {
  Buffer<int32_t> Out(Run, 0), Res(Run, 1);
  forEachItem(Run.Range, [&](const Item &It) {
    Out.set(2 * It.Global[0], 32);
    Out.set(2 * It.Global[0] + 1, 32);
    Res.set(It.Global[0], 0);
  });
}

// Args lists the arguments as describe spells them. The list ends at the first null, or at ten
// entries.
struct Kernel {
  const char *Name;
  unsigned Dimensions;
  const char *Args[10];
  void (*Run)(RunFile &);
};

// A new reference needs an entry here. Its argument list is the only check that the function's
// Buffer and scalar types fit the launch, so the two must be changed together.
const Kernel Kernels[] = {
    {"vadd", 1, {"b float", "b float", "b float", "s uint"}, vadd},
    {"saxpy", 1, {"s float", "b float", "b float", "s uint"}, saxpy},
    {"stencil2d", 2, {"b float", "b float", "s uint", "s uint"}, stencil2d},
    {"matmul",
     2,
     {"b float", "b float", "b float", "s uint", "s uint", "s uint", "l", "l"},
     matmul},
    {"reduce", 1, {"b int", "b int", "l", "s uint"}, reduce},
    {"scan", 1, {"b int", "b int", "b int"}, scan},
    {"vectors",
     1,
     {"b char", "b char", "b short", "b short", "s uint"},
     vectors},
    {"bytes", 1, {"b int", "b char", "b uchar", "b uchar", "s uint"}, bytes},
    {"int64", 1, {"b long", "b long", "b long", "b ulong", "s uint"}, int64},
    {"convert",
     1,
     {"b float", "b float", "b int", "b int", "b uchar", "b float", "b short",
      "b char", "s uint"},
     convert},
    {"intfloat", 1, {"b int", "b float", "s uint"}, intfloat},
    {"control", 1, {"b int", "b int", "b int", "s uint"}, control},
    {"lookup", 1, {"b int", "b int", "s uint"}, lookup},
    {"constants", 1, {"b int", "b int", "b float", "s uint"}, constants},
    {"globals", 1, {"b int", "b int", "s uint"}, globals},
    {"locals", 1, {"b uchar", "b int", "s uint"}, locals},
    {"fences", 1, {"b int", "b int", "l", "s uint"}, fences},
    {"fences_seen", 1, {"b int", "b int", "l", "s uint"}, fencesSeen},
    {"nulls_generic_arg",
     1,
     {"b int", "b int", "l", "s uint"},
     nullsGenericArg},
    {"nulls_generic_static",
     1,
     {"b int", "b int", "s uint"},
     nullsGenericStatic},
    {"padded", 1, {"b uint", "b int", "s uint"}, padded},
    {"tables",
     1,
     {"b uint", "b long", "b float", "b int", "l", "l", "l", "s uint"},
     tables},
    {"narrow",
     1,
     {"b uchar", "b int", "b int", "b int", "b ushort", "b int", "s uint"},
     narrow},
    {"bitcasts",
     1,
     {"b uchar", "b short", "b char", "b uint", "b float", "b ulong", "b int",
      "s uint"},
     bitcasts},
    {"collectives",
     1,
     {"b int", "b float", "b int", "b float", "b long", "s uint"},
     collectives},
    {"collectives2d", 2, {"b int", "b int", "b long"}, collectives2d},
    {"generics", 1, {"b int", "b int"}, generics},
    {"byval_bump", 1, {"b int", "s uchar"}, byvalBump},
    {"byval_escape", 1, {"b int", "s uchar"}, byvalEscape},
    {"printf_kernel", 1, {"b int", "b float", "b int", "s uint"}, printfKernel},
    {"halfmath",
     1,
     {"b half", "b half", "b half", "b half", "b float", "s uint"},
     halfmath},
    {"pipe_counts", 1, {"p int", "p int", "b int"}, pipeCounts},
    {"vec_add_half", 1, {"b half", "b half", "b half", "s int"}, vecHalf<'+'>},
    {"vec_sub_half", 1, {"b half", "b half", "b half", "s int"}, vecHalf<'-'>},
    {"vec_mul_half", 1, {"b half", "b half", "b half", "s int"}, vecHalf<'*'>},
    {"enq_slices", 1, {"b int", "b int"}, enqSlices},
    {"enq_local", 1, {"b int", "b int"}, enqLocal},
    {"enq_nested", 1, {"b int", "b int"}, enqNested},
    {"enq_capture", 1, {"b int", "b int", "s int", "s float"}, enqCapture},
    {"enq_2d", 1, {"b int", "b int"}, enq2d},
    {"enq_split", 1, {"b int", "b int"}, enqSplit},
    {"enq_full", 1, {"b int", "b int"}, enqFull},
    {"enq_queries", 1, {"b int", "b int"}, enqQueries},
    {"relational_half",
     1,
     {"b half", "b half", "b ushort", "b half", "b short", "s uint"},
     relationalHalf},
};

// The result is compared letter by letter with the kernel table. No entry there names an image or
// a sampler, so launches with either are refused.
std::string describe(const LaunchArgument &A, ElementType T) {
  if (A.Kind == LaunchArgument::Local)
    return "l";
  if (A.Kind == LaunchArgument::Pipe)
    return std::string("p ") + vxeval::elementTypeName(T);
  if (A.Kind == LaunchArgument::Image || A.Kind == LaunchArgument::Sampler)
    return A.Kind == LaunchArgument::Image ? "image" : "sampler";
  return std::string(A.Kind == LaunchArgument::Buffer ? "b " : "s ") +
         vxeval::elementTypeName(T);
}

// Turns a table entry into words for the error message, dropping the letter and the space: "b
// float" becomes "a buffer of float". Any entry but "l" must have both.
std::string spell(const std::string &Arg) {
  if (Arg == "l")
    return "__local memory";
  return (Arg[0] == 'b'   ? "a buffer of "
          : Arg[0] == 'p' ? "a pipe of "
                          : "a scalar ") +
         Arg.substr(2);
}
} // namespace

// Checks the name, the dimensions, the number of arguments and then each one's kind and type, and
// only then runs the reference, which relies on all of that. When it returns false, Error is set
// and Run is unchanged; on success the results are in Run's own buffers. Failures inside a
// reference, such as an access past a buffer's end, exit the program instead of returning.
bool vxclrun::runReference(RunFile &Run, std::string &Error) {
  const Kernel *K = nullptr;
  for (const Kernel &Each : Kernels)
    if (Run.Kernel == Each.Name)
      K = &Each;
  if (!K) {
    Error = "no host reference for kernel '" + Run.Kernel + "'";
    return false;
  }
  std::string Prefix = "kernel '" + Run.Kernel + "': ";
  if (Run.Range.Dimensions != K->Dimensions) {
    Error = Prefix + "the reference runs " + std::to_string(K->Dimensions) +
            "-dimensional ranges, not " + std::to_string(Run.Range.Dimensions) +
            "-dimensional ones";
    return false;
  }
  unsigned Count = 0;
  // The limit of 10 comes first, because a full list would have no null to stop at.
  while (Count < 10 && K->Args[Count])
    ++Count;
  if (Run.Args.size() != Count) {
    Error = Prefix + "takes " + std::to_string(Count) + " arguments, not " +
            std::to_string(Run.Args.size());
    return false;
  }
  for (unsigned I = 0; I < Count; ++I)
    if (describe(Run.Args[I], Run.Types[I]) != K->Args[I]) {
      Error = Prefix + "argument " + std::to_string(I) + " must be " +
              spell(K->Args[I]);
      return false;
    }
  K->Run(Run);
  return true;
}
