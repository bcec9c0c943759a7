//===- ArithmeticRecords.cpp - The arithmetic family ----------------------===//
//
// The records that compute register values from register values: the
// operations of every format, the 64-bit pairs and the two-destination
// records, the bit counts, the float functions, moves, packing and the
// vector products. Four handlers in turn, each with its own part of the
// family; the last refuses what none of them knows.
//
//===----------------------------------------------------------------------===//

#include "platform/vxeval/MachineState.h"

#include <cmath>

using namespace vxeval;
using namespace vxeval::values;

// Runs one record that computes registers from registers, lane by lane. An Operands view built
// from the machine and the record travels down a chain of switch statements, where a default case
// passes an opcode on to the next handler and the last one ends in noSemantics. Sources are read
// as raw 32-bit words (src), as values decoded by their format (val) or as two words joined into
// 64 bits (pair); results go out through writeDest or writePair. A handler returns true once the
// record is done, or false with Error set when it refuses a code or modifier. Neither the program
// nor the instance is used, so the program counter stays where it is.
bool Machine::executeArithmetic(const Program &, Instance &,
                                const VarnexInputInst &I, std::string &Error) {
  return arithmeticElementary(Operands(*this, I), Error);
}

// Add, multiply, divide, compare, select and the bitwise operations.
bool Machine::arithmeticElementary(const Operands &O, std::string &Error) {
  const VarnexInputInst &I = O.I;
  const uint32_t Op = I.Opcode;
  switch (Op) {
  case VXOP_ADD:
  case VXOP_SUB:
  case VXOP_MUL:
  case VXOP_MAD:
  case VXOP_DIV:
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L), B = O.val(1, L);
      // One float source is enough to make the lane a float operation; an integer partner is
      // converted by value, so integer 3 becomes 3.0f. The arithmetic is single precision
      // throughout.
      if (A.IsFloat || B.IsFloat) {
        float X = A.IsFloat ? float(A.F) : float(A.I);
        float Y = B.IsFloat ? float(B.F) : float(B.I);
        float R = Op == VXOP_ADD   ? X + Y
                  : Op == VXOP_SUB ? X - Y
                  : Op == VXOP_DIV ? X / Y
                                   : X * Y;
        // The fused form starts again from X and Y and replaces the product already in R, so the
        // product is not rounded before the addend joins.
        if (Op == VXOP_MAD) {
          Value C = O.val(2, L);
          R = vxhw::fma(X, Y, C.IsFloat ? float(C.F) : float(C.I));
        }
        writeDest(I.Dest, L, encodeResult(R, I.Dest.Format));
        return;
      }
      int64_t R;
      // Division never takes the saturating path, even with the modifier set. The 128-bit type
      // matters for products: 0xFFFFFFFF squared is above the int64_t maximum. With a format whose
      // minimum is 0, 5 - 7 gives -2 and is clamped to 0.
      if ((I.Dest.Modifiers & 3) && Op != VXOP_DIV) {
        // Saturation clamps the exact result to the destination's range.
        __int128 X = A.I, Y = B.I;
        __int128 E = Op == VXOP_ADD ? X + Y : Op == VXOP_SUB ? X - Y : X * Y;
        if (Op == VXOP_MAD)
          E += O.val(2, L).I;
        __int128 Lo = formatMin(I.Dest.Format), Hi = formatMax(I.Dest.Format);
        R = int64_t(E < Lo ? Lo : E > Hi ? Hi : E);
      } else if (Op == VXOP_DIV) {
        // Division by zero yields 0 instead of trapping. INT32_MIN / -1 would be 2147483648, which
        // a signed 32-bit result cannot hold, so it is given as INT32_MIN.
        if (B.I == 0)
          R = 0;
        else if (O.SignedClass && int32_t(A.I) == INT32_MIN && B.I == -1)
          R = INT32_MIN;
        else
          R = A.I / B.I;
      } else {
        // Without saturation the result wraps modulo 2^32, done in unsigned arithmetic because
        // signed overflow is undefined in C++. The low 32 bits are the same for signed and
        // unsigned sources: 0xFFFFFFFF + 2 gives 1 either way.
        uint32_t X = uint32_t(A.I), Y = uint32_t(B.I);
        uint32_t W = Op == VXOP_ADD ? X + Y : Op == VXOP_SUB ? X - Y : X * Y;
        if (Op == VXOP_MAD)
          W = X * Y + O.src(2, L);
        R = W;
      }
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case VXOP_RCP:
  case VXOP_FLOOR:
  case VXOP_CEIL:
  case VXOP_ABS:
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L);
      if (!A.IsFloat) {
        // Integers have no fraction, so floor and ceil hand them on as they are. The absolute
        // value is taken in 64 bits, where -INT32_MIN does not overflow.
        int64_t R = Op == VXOP_ABS ? (A.I < 0 ? -A.I : A.I) : A.I;
        writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
        return;
      }
      float X = float(A.F);
      float R = Op == VXOP_RCP     ? vxhw::recip(X)
                : Op == VXOP_FLOOR ? std::floor(X)
                : Op == VXOP_CEIL  ? std::ceil(X)
                                   : std::fabs(X);
      writeDest(I.Dest, L, encodeResult(R, I.Dest.Format));
    });
    return true;
  case VXOP_EQ:
  case VXOP_GE:
  case VXOP_LT:
  case VXOP_NE:
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L), B = O.val(1, L);
      bool R;
      if (A.IsFloat || B.IsFloat) {
        // Mixed comparisons are made in double, which holds any 32-bit integer exactly; in float,
        // 16777217 would compare equal to 16777216. With a NaN operand, NE is true and the other
        // three are false.
        double X = A.IsFloat ? A.F : double(A.I),
               Y = B.IsFloat ? B.F : double(B.I);
        R = Op == VXOP_EQ   ? X == Y
            : Op == VXOP_GE ? X >= Y
            : Op == VXOP_LT ? X < Y
                            : X != Y;
      } else {
        R = Op == VXOP_EQ   ? A.I == B.I
            : Op == VXOP_GE ? A.I >= B.I
            : Op == VXOP_LT ? A.I < B.I
                            : A.I != B.I;
      }
      writeDest(I.Dest, L, mask(R));
    });
    return true;
  case VXOP_SELECT:
    O.lanes([&](unsigned L) {
      // Any nonzero condition word picks source 1. The chosen word is written as it was read, with
      // no decoding or encoding by format.
      writeDest(I.Dest, L, O.src(0, L) ? O.src(1, L) : O.src(2, L));
    });
    return true;
  case VXOP_AND:
  case VXOP_SHL:
  case VXOP_ASHR:
  case VXOP_OR:
  case VXOP_LSHR:
  case VXOP_XOR:
    O.lanes([&](unsigned L) {
      uint32_t A = O.src(0, L), B = O.src(1, L), R;
      switch (Op) {
      case VXOP_AND:
        R = A & B;
        break;
      case VXOP_SHL:
        // The three shifts use the low five bits of the count, so a count of 33 shifts by 1. This
        // also keeps the C++ shift defined, which a count of 32 or more would not be. The 64-bit
        // shifts treat large counts differently.
        R = A << (B & 31);
        break;
      case VXOP_ASHR:
        // The cast to a signed type makes the shift copy the sign bit: 0x80000000 shifted by 4
        // gives 0xF8000000.
        R = uint32_t(int32_t(A) >> (B & 31));
        break;
      case VXOP_OR:
        R = A | B;
        break;
      case VXOP_LSHR:
        R = A >> (B & 31);
        break;
      default:
        R = A ^ B;
        break;
      }
      writeDest(I.Dest, L, R);
    });
    return true;
  case VXOP_NOT:
    O.lanes([&](unsigned L) { writeDest(I.Dest, L, ~O.src(0, L)); });
    return true;
  default:
    return arithmeticPairs(O, Error);
  }
}

// The records of 64-bit pairs and of two destinations.
bool Machine::arithmeticPairs(const Operands &O, std::string &Error) {
  const VarnexInputInst &I = O.I;
  const uint32_t Op = I.Opcode;
  switch (Op) {
  case VXOP_DIVREM:
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L), B = O.val(1, L);
      // A zero divisor gives quotient 0 and remainder A, so Q * B + R == A still holds. Division
      // truncates toward zero: -7 by 2 gives -3 and -1. Both results are computed before the first
      // write, so a destination that is also a source cannot disturb the second.
      int64_t Q = B.I ? A.I / B.I : 0, R = B.I ? A.I % B.I : A.I;
      writeDest(I.Dest, L, encodeInt(Q, I.Dest.Format));
      writeDest(I.Dest2, O.lane2(L), encodeInt(R, I.Dest2.Format));
    });
    return true;
  case VXOP_ADD_ADDR:
    O.lanes([&](unsigned L) {
      // The offset is decoded by its own format before it is widened. A signed -4 becomes
      // 0xFFFFFFFFFFFFFFFC, and the wrapping 64-bit addition then moves the address down by 4.
      Value Off = O.val(2, L);
      O.writePair(L, pair(O.src(0, L), O.src(1, L)) + uint64_t(Off.I));
    });
    return true;
  case VXOP_MAD_ADDR:
    O.lanes([&](unsigned L) {
      // The operand order differs from VXOP_ADD_ADDR: offset and scale come first, and the base
      // address is the pair in sources 2 and 3.
      Value Off = O.val(0, L), Scale = O.val(1, L);
      O.writePair(L,
                  pair(O.src(2, L), O.src(3, L)) + uint64_t(Off.I * Scale.I));
    });
    return true;
  case VXOP_ADD64:
  case VXOP_MUL64:
  case VXOP_SUB64:
  case VXOP_LSHR64:
  case VXOP_SHL64:
  case VXOP_ASHR64:
  case VXOP_DIV64:
  case VXOP_REM64:
    O.lanes([&](unsigned L) {
      uint64_t A = pair(O.src(0, L), O.src(1, L)),
               B = pair(O.src(2, L), O.src(3, L));
      uint64_t R;
      // Count is the shift amount reduced to a range C++ allows. The shifts below must still test
      // the whole of B: for B = 64, Count is 0 and A would come back unchanged instead of shifted
      // out.
      unsigned Count = unsigned(B & 63);
      switch (Op) {
      case VXOP_ADD64:
        R = A + B;
        break;
      case VXOP_MUL64:
        R = A * B;
        break;
      case VXOP_SUB64:
        R = A - B;
        break;
      case VXOP_LSHR64:
        R = B >= 64 ? 0 : A >> Count;
        break;
      case VXOP_SHL64:
        R = B >= 64 ? 0 : A << Count;
        break;
      case VXOP_ASHR64:
        // Counts of 64 and above act like 63, which fills the result with the sign bit: 0 for
        // non-negative values, all ones for negative ones.
        R = uint64_t(int64_t(A) >> (B >= 64 ? 63 : Count));
        break;
      case VXOP_DIV64:
        // Zero divisors give 0. INT64_MIN / -1 overflows int64_t, which is undefined in C++, so
        // that case returns A, the wrapped quotient.
        if (!B)
          R = 0;
        else if (O.SignedClass)
          R = (int64_t(A) == INT64_MIN && int64_t(B) == -1)
                  ? A
                  : uint64_t(int64_t(A) / int64_t(B));
        else
          R = A / B;
        break;
      default:
        // The remainder by zero is A itself, in line with VXOP_DIVREM. A divisor of -1 is answered
        // directly, since INT64_MIN % -1 is undefined in C++ although the remainder by -1 is 0 for
        // any value.
        if (!B)
          R = A;
        else if (O.SignedClass)
          R = int64_t(B) == -1 ? 0 : uint64_t(int64_t(A) % int64_t(B));
        else
          R = A % B;
        break;
      }
      O.writePair(L, R);
    });
    return true;
  case VXOP_ABS64:
    O.lanes([&](unsigned L) {
      int64_t A = int64_t(pair(O.src(0, L), O.src(1, L)));
      // Negating in unsigned arithmetic keeps INT64_MIN defined; its result is 0x8000000000000000.
      O.writePair(L, A < 0 ? uint64_t(0) - uint64_t(A) : uint64_t(A));
    });
    return true;
  case VXOP_FTB64:
    O.lanes([&](unsigned L) {
      uint64_t A = pair(O.src(0, L), O.src(1, L));
      // This value stays when no bit is set. Otherwise the scan from the top stops at the highest
      // set bit and reports its position counted from bit 0, so 0x100000000 gives 32.
      uint32_t R = 0xFFFFFFFFu;
      for (int B = 63; B >= 0; --B)
        if (A >> B & 1) {
          R = uint32_t(B);
          break;
        }
      writeDest(I.Dest, L, R);
    });
    return true;
  case VXOP_EQ64:
  case VXOP_NE64:
  case VXOP_LT64:
  case VXOP_GE64:
    O.lanes([&](unsigned L) {
      uint64_t A = pair(O.src(0, L), O.src(1, L)),
               B = pair(O.src(2, L), O.src(3, L));
      bool R;
      // Equality does not depend on sign, but the order does: all ones is below 1 when the class
      // is signed and above it when unsigned.
      if (Op == VXOP_EQ64)
        R = A == B;
      else if (Op == VXOP_NE64)
        R = A != B;
      else if (O.SignedClass)
        R = Op == VXOP_LT64 ? int64_t(A) < int64_t(B)
                            : int64_t(A) >= int64_t(B);
      else
        R = Op == VXOP_LT64 ? A < B : A >= B;
      writeDest(I.Dest, L, mask(R));
    });
    return true;
  case VXOP_MUL_WIDE:
  case VXOP_ADD_CARRY:
  case VXOP_MAD_WIDE:
    // Exact in 128 bits, each source read in its format: the high word is
    // the carry for unsigned sources and the sign-extended high word for
    // signed ones.
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L), B = O.val(1, L);
      __int128 R = Op == VXOP_ADD_CARRY ? __int128(A.I) + __int128(B.I)
                                        : __int128(A.I) * __int128(B.I);
      // The addend joins the full product before the split, so a carry out of the low word reaches
      // the high one. For unsigned sources, 0xFFFFFFFF * 1 + 1 writes 0 to the first destination
      // and 1 to the second.
      if (Op == VXOP_MAD_WIDE)
        R += __int128(O.val(2, L).I);
      writeDest(I.Dest, L, static_cast<uint32_t>(R));
      writeDest(I.Dest2, O.lane2(L), static_cast<uint32_t>(R >> 32));
    });
    return true;
  case VXOP_ROTL64:
    O.lanes([&](unsigned L) {
      uint64_t A = pair(O.src(0, L), O.src(1, L));
      unsigned Count = O.src(2, L) & 63;
      // A count of 0 needs its own case, because the right shift would then be by 64, which is
      // undefined in C++.
      O.writePair(L, Count ? (A << Count) | (A >> (64 - Count)) : A);
    });
    return true;
  case VXOP_MULHI64:
  case VXOP_ADDHI64:
    // The high 64 bits of the 128-bit product or sum, signed when the first
    // source's format is signed. Unsigned 128-bit arithmetic wraps where the
    // full unsigned product would overflow a signed one, and gives the same
    // bits for sign-extended sources.
    O.lanes([&](unsigned L) {
      uint64_t A = pair(O.src(0, L), O.src(1, L)),
               B = pair(O.src(2, L), O.src(3, L));
      using U128 = unsigned __int128;
      // Sign extension decides the high half: all ones times 1 gives a high word of all ones when
      // signed and 0 when unsigned.
      U128 X = O.SignedClass ? U128(__int128(int64_t(A))) : U128(A);
      U128 Y = O.SignedClass ? U128(__int128(int64_t(B))) : U128(B);
      U128 R = Op == VXOP_MULHI64 ? X * Y : X + Y;
      O.writePair(L, static_cast<uint64_t>(R >> 64));
    });
    return true;
  default:
    return arithmeticFunctions(O, Error);
  }
}

// Min and max, rotations, bit counts and the float functions.
bool Machine::arithmeticFunctions(const Operands &O, std::string &Error) {
  const VarnexInputInst &I = O.I;
  const VarnexInputOperand *S = I.Src;
  const uint32_t Op = I.Opcode;
  switch (Op) {
  case VXOP_MIN:
  case VXOP_MAX:
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L), B = O.val(1, L);
      bool Max = Op == VXOP_MAX;
      if (A.IsFloat || B.IsFloat) {
        // The choice is made in double, so an integer source keeps its exact value until the
        // winner is narrowed to float: 16777217 is chosen exactly but written as 16777216.
        double X = A.IsFloat ? A.F : double(A.I),
               Y = B.IsFloat ? B.F : double(B.I);
        double R = Max ? floatMax(X, Y) : floatMin(X, Y);
        writeDest(I.Dest, L, encodeResult(float(R), I.Dest.Format));
        return;
      }
      int64_t R = Max ? std::max(A.I, B.I) : std::min(A.I, B.I);
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case VXOP_ROTL:
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L), B = O.val(1, L);
      // The rotation stays within the width of source 0's format, not always 32 bits. The count is
      // reduced as an unsigned number, so for a 32-bit format a count of -1 becomes 31, a rotation
      // right by one.
      unsigned Bits = formatBits(S[0].Format);
      uint32_t R =
          rotateLeft(uint32_t(A.I), unsigned(uint64_t(B.I) % Bits), Bits);
      writeDest(I.Dest, L, encodeInt(R, I.Dest.Format));
    });
    return true;
  case VXOP_FTB:
  case VXOP_CTZ:
  case VXOP_CLZ:
  case VXOP_CLS:
  case VXOP_POPCNT:
  case VXOP_BITREV:
    O.lanes([&](unsigned L) {
      uint32_t A = O.src(0, L), R;
      switch (Op) {
      case VXOP_FTB:
        R = highestSetBit(A);
        break;
      case VXOP_CTZ:
        R = trailingZeros(A);
        break;
      case VXOP_CLZ:
        R = leadingZeros(A);
        break;
      case VXOP_CLS: {
        // Leading bits equal to the sign bit, the sign bit included; all
        // 32 alike (0 and -1) gives -1.
        uint32_t X = A >> 31 ? ~A : A;
        // Inverting negative words turns leading ones into leading zeros: 0xFFFF0000 becomes
        // 0x0000FFFF and gives 16.
        R = X ? leadingZeros(X) : 0xFFFFFFFFu;
        break;
      }
      case VXOP_POPCNT:
        R = popCount(A);
        break;
      default:
        R = reverseBits(A);
        break;
      }
      writeDest(I.Dest, L, R);
    });
    return true;
  case VXOP_RSQ:
  case VXOP_EXP2:
  case VXOP_LOG2:
  case VXOP_FRAC:
  case VXOP_SIN_GL:
  case VXOP_COS_GL:
  case VXOP_SIN_HALF:
  case VXOP_COS_HALF:
  case VXOP_SIN:
  case VXOP_COS:
  case VXOP_SQRT:
  case VXOP_LOG2_FULL:
  case VXOP_ATAN:
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L);
      // Integer sources are converted by value before the function is applied, not reinterpreted
      // as float bits.
      float X = A.IsFloat ? float(A.F) : float(A.I), R;
      switch (Op) {
      case VXOP_RSQ:
        R = vxhw::rsqrt(X);
        break;
      case VXOP_EXP2:
        R = vxhw::exp2(X);
        break;
      case VXOP_FRAC:
        // Measured from the floor, the fraction of a negative number is taken upward: -0.25 gives
        // 0.75.
        R = X - std::floor(X);
        break;
      // The sine opcodes share one evaluation with no scaling of the argument here, and so do the
      // cosine opcodes and the two logarithms below.
      case VXOP_SIN_GL:
      case VXOP_SIN_HALF:
      case VXOP_SIN:
        R = vxhw::sin(X);
        break;
      case VXOP_COS_GL:
      case VXOP_COS_HALF:
      case VXOP_COS:
        R = vxhw::cos(X);
        break;
      case VXOP_SQRT:
        R = vxhw::sqrt(X);
        break;
      case VXOP_LOG2:
      case VXOP_LOG2_FULL:
        R = vxhw::log2(X);
        break;
      default:
        R = vxhw::atan(X);
        break;
      }
      writeDest(I.Dest, L, encodeResult(R, I.Dest.Format));
    });
    return true;
  default:
    return arithmeticMovesAndVectors(O, Error);
  }
}

// Moves and conversions, packing, and the dot and cross products.
bool Machine::arithmeticMovesAndVectors(const Operands &O, std::string &Error) {
  const VarnexInputInst &I = O.I;
  const VarnexInputOperand *S = I.Src;
  const uint32_t Op = I.Opcode;
  switch (Op) {
  case VXOP_MOV:
  case VXOP_MOV_RNE: {
    bool Saturate = (I.Dest.Modifiers & 3) != 0;
    O.lanes([&](unsigned L) {
      // A copy of an unwritten component is no use of it: the copy stays
      // unwritten, so a whole vector may be moved while only some lanes
      // hold values (an element written through a stack variable).
      if (S[0].RegisterType != VRT_Immediate) {
        // The swizzle holds three bits per lane, so lane 2 finds its source component in bits 6 to
        // 8. Immediates skip this test because they have no register component that could be
        // unwritten.
        uint64_t From = componentKey(S[0], (S[0].Swizzle >> (3 * L)) & 7);
        if (!writtenAt(S[0], From)) {
          // Whatever the destination component held before is dropped too; leaving it would let a
          // later read see a stale value as if this move had written it.
          forgetAt(I.Dest, componentKey(I.Dest, L));
          return;
        }
      }
      // The flag after the two formats asks for rounding to nearest even, as in the half pack
      // below; it is false for VXOP_MOV and true for VXOP_MOV_RNE.
      writeDest(I.Dest, L,
                convert(readSource(S[0], L), S[0].Format, I.Dest.Format,
                        Op != VXOP_MOV, Saturate, O.Negate));
    });
    return true;
  }
  case VXOP_PACK: {
    // Code 14 packs into a half: its 16-bit pattern, whatever the
    // destination's format, rounded to nearest even.
    uint32_t Code = readSource(S[1], 0);
    if (const PackedFields *P = packedFields(Code)) {
      // The refusal comes before any lane is written, so a rejected record leaves the destination
      // as it was.
      if (readSource(S[2], 0) != 0) {
        Error = "no semantics for opcode 168 with normalisation";
        return false;
      }
      // Destination component W packs floats W * k to W * k + k - 1.
      unsigned K = 32 / P->Width;
      O.lanes([&](unsigned L) {
        // Four floats fill 4 / K words. With 8-bit fields K is 4 and lane 0 alone is written, from
        // floats 0 to 3; with 16-bit fields K is 2, lane 0 takes floats 0 and 1, and lane 1 takes
        // 2 and 3.
        if (L >= 4 / K)
          return;
        uint32_t Word = 0;
        for (unsigned J = 0; J < K; ++J) {
          Value V = decode(readSource(S[0], L * K + J), S[0].Format);
          // The first float lands in the lowest bits: with 8-bit fields, float 3 occupies bits 24
          // to 31.
          Word |= packField(float(V.F), *P) << (J * P->Width);
        }
        writeDest(I.Dest, L, Word);
      });
      return true;
    }
    if (Code != 14) {
      Error = "no semantics for opcode 168 with code " + std::to_string(Code);
      return false;
    }
    O.lanes([&](unsigned L) {
      writeDest(I.Dest, L,
                convert(readSource(S[0], L), S[0].Format, VXFMT_F16, true,
                        false, O.Negate));
    });
    return true;
  }
  case VXOP_DP2:
  case VXOP_DP3:
  case VXOP_DP4: {
    // The dot product of the first 2, 3 or 4 components, plus the third
    // source for 7, written to every lane.
    unsigned N = Op == VXOP_DP2 ? 2 : Op == VXOP_DP3 ? 3 : 4;
    // The formats of the two vectors alone choose float or integer arithmetic; the addend's format
    // has no say.
    bool AnyFloat = isFloatFormat(S[0].Format) || isFloatFormat(S[1].Format);
    // A float sum starts from -0, which changes no sum: products that are
    // all -0 sum to -0.
    double F = -0.0;
    int64_t Int = 0;
    for (unsigned K = 0; K < N; ++K) {
      Value A = O.val(0, K), B = O.val(1, K);
      // Products and partial sums are each rounded to float and flushed in turn, so the order of
      // the components can affect the result.
      if (AnyFloat)
        F = vxhw::flush(
            float(F + vxhw::flush(float((A.IsFloat ? A.F : double(A.I)) *
                                        (B.IsFloat ? B.F : double(B.I))))));
      else
        Int += A.I * B.I;
    }
    // The addend is a scalar read from component 0. Both accumulators take it, but just the one
    // selected by AnyFloat is written.
    if (Op == VXOP_DP2) {
      Value C = O.val(2, 0);
      F = vxhw::flush(float(F + (C.IsFloat ? C.F : double(C.I))));
      Int += C.I;
    }
    // The sum is complete before the first write, so the destination may overlap a source vector.
    O.lanes([&](unsigned L) {
      writeDest(I.Dest, L,
                AnyFloat ? encodeFloat(float(F), I.Dest.Format)
                         : encodeInt(Int, I.Dest.Format));
    });
    return true;
  }
  case VXOP_CROSS:
    O.lanes([&](unsigned L) {
      // The two other axes follow cyclically: lane 0 computes a1 * b2 - a2 * b1 and lane 1
      // computes a2 * b0 - a0 * b2.
      unsigned A1 = (L + 1) % 3, A2 = (L + 2) % 3;
      auto F = [&](unsigned K, unsigned C) {
        Value V = O.val(K, C);
        return V.IsFloat ? float(V.F) : float(V.I);
      };
      auto Product = [&](unsigned P, unsigned Q) {
        return vxhw::flush(F(0, P) * F(1, Q));
      };
      // A fourth lane has no cross product and gets 0. The two products are rounded and flushed
      // separately before the subtraction, with no fused step.
      float R = L > 2 ? 0.0f : Product(A1, A2) - Product(A2, A1);
      writeDest(I.Dest, L, encodeResult(R, I.Dest.Format));
    });
    return true;
  case VXOP_SINCOS:
    O.lanes([&](unsigned L) {
      Value A = O.val(0, L);
      // The angle is held in X before either write, so the cosine is right even if the first
      // destination is also the source.
      float X = A.IsFloat ? float(A.F) : float(A.I);
      writeDest(I.Dest, L, encodeResult(vxhw::sin(X), I.Dest.Format));
      writeDest(I.Dest2, O.lane2(L),
                encodeResult(vxhw::cos(X), I.Dest2.Format));
    });
    return true;
  case VXOP_BSWAP:
    O.lanes([&](unsigned L) {
      uint32_t A = O.src(0, L);
      // Reverses the byte order: 0x11223344 becomes 0x44332211.
      writeDest(I.Dest, L,
                (A >> 24) | ((A >> 8) & 0xFF00u) | ((A << 8) & 0xFF0000u) |
                    (A << 24));
    });
    return true;
  case VXOP_UNPACK: {
    // Code 14 reads the low 16 bits as a half; the integer field codes are
    // those of the stand-in's README; others have no semantics here.
    uint32_t Code = readSource(S[1], 0);
    if (const PackedFields *P = packedFields(Code)) {
      if (readSource(S[2], 0) != 0) {
        Error = "no semantics for opcode 166 with normalisation";
        return false;
      }
      // The word is source 0's first component; component J gets field J.
      uint32_t Word = readSource(S[0], 0);
      unsigned K = 32 / P->Width;
      // Lanes beyond the number of fields are not written: 16-bit fields fill lanes 0 and 1 and
      // leave 2 and 3 unchanged.
      O.lanes([&](unsigned L) {
        if (L < K)
          writeDest(I.Dest, L,
                    encodeFloat(unpackField(Word, *P, L), I.Dest.Format));
      });
      return true;
    }
    if (Code != 14) {
      Error = "no semantics for opcode 166 with code " + std::to_string(Code);
      return false;
    }
    O.lanes([&](unsigned L) {
      // Unlike the field codes, the half code reads a separate source word for each lane and
      // ignores its upper 16 bits: 0x3C00 gives 1.0.
      float X = halfToFloat(static_cast<uint16_t>(O.src(0, L)));
      writeDest(I.Dest, L, encodeFloat(X, I.Dest.Format));
    });
    return true;
  }
  default:
    return noSemantics(Op, Error);
  }
}
