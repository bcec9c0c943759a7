//===- IntegerBuiltins.cpp - Bodies of the OpenCL integer functions -------===//
//
// Most bodies are one target operation on the whole argument values, so one
// writer serves scalars and every vector width. Where the target has no
// single operation, the result is built from the high and low halves of the
// double-width sum, difference or multiply-add. The signed 32- and 64-bit
// saturating forms branch and return from a branch, so they are written for
// one lane and their vector forms go lane by lane.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"
#include "builtins/math/ForEachComponent.h"

#include "llvm/IR/Constants.h"

#include <iterator>

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

// The saturation limits of a 32- or 64-bit operand: the smallest value, the
// largest, and all ones, as unsigned, signed and unsigned literals.
Register minOf(const Register &X) {
  return Register(X.GetBitSize() == 32 ? 0x80000000UL : 0x8000000000000000UL);
}
Register maxOf(const Register &X) {
  return Register(X.GetBitSize() == 32 ? 0x7FFFFFFFL : 0x7FFFFFFFFFFFFFFFL);
}
Register allOf(const Register &X) {
  return Register(X.GetBitSize() == 32 ? 0xFFFFFFFFUL : 0xFFFFFFFFFFFFFFFFUL);
}

void AbsWriter(Args &A) { Inst::Return(Inst::Abs(A[0])); }

void AbsDiffNarrowWriter(Args &A) {
  Register D = (A[0].Promote(1) - A[1].Promote(1)).AsSigned();
  Inst::Return(Inst::Abs(D).Demote(1));
}

void AbsDiffUnsignedWriter(Args &A) {
  Inst::Return(Inst::SubL(Inst::Max(A[0], A[1]), Inst::Min(A[0], A[1])));
}

void AbsDiffSignedWriter(Args &A) {
  var X = A[0], Y = A[1];
  unsigned W = X.GetBitSize();
  var Ax = Inst::Abs(X), Ay = Inst::Abs(Y);
  var Sum = Ax + Ay;
  var Diff = Ax - Ay;
  Register Differ =
      ((X ^ Y).AsUnsigned() >> Register(int(W - 1))) != Register(0);
  Inst::Return(Inst::Select(Differ, Sum, Inst::Abs(Diff)));
}

void AddSatNarrowWriter(Args &A) { Inst::Return(Inst::AddSat(A[0], A[1])); }
void SubSatNarrowWriter(Args &A) { Inst::Return(Inst::SubSat(A[0], A[1])); }
void MadSatNarrowWriter(Args &A) {
  Inst::Return(Inst::MadSat(A[0], A[1], A[2]));
}

void AddSatUnsignedWriter(Args &A) {
  var H = Inst::AddH(A[0], A[1]), L = Inst::AddL(A[0], A[1]);
  Inst::Return(Inst::Select(H.AsUnsigned() != Register(0), allOf(A[0]), L));
}

void SubSatUnsignedWriter(Args &A) {
  Inst::Return(Inst::Select(A[0] < A[1], Register(0u), Inst::SubL(A[0], A[1])));
}

void MadSatUnsignedWriter(Args &A) {
  var H = Inst::MadH(A[0], A[1], A[2]), L = Inst::MadL(A[0], A[1], A[2]);
  Inst::Return(Inst::Select(H.AsUnsigned() != Register(0), allOf(A[0]), L));
}

// H and L are the halves of a double-width sum or difference, which lies
// one bit beyond the operands' range at most.
void saturateSigned(const Register &X, var &H, var &L) {
  Register Min = minOf(X), Max = maxOf(X), All = allOf(X);
  Inst::If(H != Register(0));
  {
    Inst::If(H.AsUnsigned() == All);
    Inst::Return(Inst::Select((L & Min) == Register(0), Min, L));
    Inst::Else();
    Inst::Return(Max);
    Inst::EndIf();
  }
  Inst::EndIf();
  Inst::Return(Inst::Select((L & Min) != Register(0), Max, L));
}

void AddSatSignedWriter(Args &A) {
  var H = Inst::AddH(A[0], A[1]), L = Inst::AddL(A[0], A[1]);
  saturateSigned(A[0], H, L);
}

void SubSatSignedWriter(Args &A) {
  var H = Inst::SubH(A[0], A[1]), L = Inst::SubL(A[0], A[1]);
  saturateSigned(A[0], H, L);
}

void MadSatSignedWriter(Args &A) {
  Register X = A[0];
  var H = Inst::MadH(A[0], A[1], A[2]), L = Inst::MadL(A[0], A[1], A[2]);
  Register Min = minOf(X), Max = maxOf(X), All = allOf(X);
  Register SignedMin = X.GetBitSize() == 32 ? As<Int>(Min) : As<Long>(Min);
  Inst::If((H.AsUnsigned() & Min) != Register(0));
  {
    Inst::If(H.AsUnsigned() == All);
    Inst::Return(Inst::Select((L & Min) == Register(0), SignedMin, L));
    Inst::Else();
    Inst::Return(Min);
    Inst::EndIf();
  }
  Inst::EndIf();
  Inst::Return(
      Inst::Select((H != Register(0)) || ((L & Min) != Register(0)), Max, L));
}

// 8 and 16 bits: the sum cannot overflow twice the width.
void HaddNarrowWriter(Args &A) {
  Inst::Return(Inst::AShr(A[0].Promote(1) + A[1].Promote(1), Register(1)));
}
void HaddUnsignedNarrowWriter(Args &A) {
  Inst::Return((A[0].Promote(1) + A[1].Promote(1)) >> Register(1));
}
void RhaddNarrowWriter(Args &A) {
  Inst::Return(
      Inst::AShr(A[0].Promote(1) + A[1].Promote(1) + Register(1), Register(1)));
}
void RhaddUnsignedNarrowWriter(Args &A) {
  Inst::Return((A[0].Promote(1) + A[1].Promote(1) + Register(1u)) >>
               Register(1));
}

// 64 bits: halve first, then add back the bit both halvings dropped.
void halvedSum(Args &A, bool Arithmetic, bool Round) {
  Register One(1L);
  Register Hx = Arithmetic ? Inst::AShr(A[0], One) : A[0] >> One;
  Register Hy = Arithmetic ? Inst::AShr(A[1], One) : A[1] >> One;
  Register Low = Round ? (A[0] | A[1]) & One : (A[0] & A[1]) & One;
  Inst::Return(Inst::AddL(Hx, Hy) + Low);
}
void HaddLongWriter(Args &A) { halvedSum(A, true, false); }
void HaddUlongWriter(Args &A) { halvedSum(A, false, false); }
void RhaddLongWriter(Args &A) { halvedSum(A, true, true); }
void RhaddUlongWriter(Args &A) { halvedSum(A, false, true); }

// 32 bits: the 33-bit sum from its halves, shifted right by one. Rounding
// adds one to the whole double-width sum, so a low half of all ones carries
// into the high half.
void halvedWideSum(Args &A, bool Signed, bool Round) {
  var H = Inst::AddH(A[0], A[1]), L = Inst::AddL(A[0], A[1]);
  if (Round) {
    // The operation takes operands of one type: the literal gets H's.
    Register One = Register(ConstantInt::get(H.GetType(), 1)).AsUnsigned();
    H = Inst::AddL(H, Inst::AddH(L.AsUnsigned(), One));
    L = Inst::AddL(L, One);
  }
  Register Top =
      Signed ? H & Register(0x80000000u) : (H & Register(1)) << Register(31);
  Inst::Return((L >> Register(1)) | Top);
}
void HaddIntWriter(Args &A) { halvedWideSum(A, true, false); }
void HaddUintWriter(Args &A) { halvedWideSum(A, false, false); }
void RhaddIntWriter(Args &A) { halvedWideSum(A, true, true); }
void RhaddUintWriter(Args &A) { halvedWideSum(A, false, true); }

// Ftb answers -1 for zero, so a zero counts the whole width.
void clz(Args &A, int TopBit) {
  Inst::Return(Register(TopBit) - Inst::Ftb(A[0]));
}
void Clz8Writer(Args &A) { clz(A, 7); }
void Clz16Writer(Args &A) { clz(A, 15); }
void Clz32Writer(Args &A) { clz(A, 31); }
void Clz64Writer(Args &A) { clz(A, 63); }

void CtzWriter(Args &A) { Inst::Return(Inst::LSBPos(A[0])); }
void PopcountWriter(Args &A) { Inst::Return(Inst::Cbs(A[0])); }
void RotateWriter(Args &A) { Inst::Return(Inst::Rotate(A[0], A[1])); }
void MulHiWriter(Args &A) { Inst::Return(Inst::MulH(A[0], A[1])); }
void MadHiWriter(Args &A) { Inst::Return(Inst::MulH(A[0], A[1]) + A[2]); }
// Full-width products: only the 24-bit range is defined, and it needs no
// masking.
void Mul24Writer(Args &A) { Inst::Return(A[0] * A[1]); }
void Mad24Writer(Args &A) { Inst::Return(A[0] * A[1] + A[2]); }

void UpsampleWriter(Args &A) {
  var Bits((unsigned char)A[0].GetBitSize());
  Inst::Return((A[0].AsUnsigned().Promote(1) << Bits) | A[1].AsUnsigned());
}

// GLSL: the difference, and through the pointer whether it borrowed.
void USubBorrowWriter(Args &A) {
  Register X = A[0].AsUnsigned(), Y = A[1].AsUnsigned();
  Inst::If(Y > X);
  Inst::Store(As<UInt>(Register(1)), A[2]);
  Inst::Else();
  Inst::Store(As<UInt>(Register(0)), A[2]);
  Inst::EndIf();
  Inst::Return(X - Y);
}

const BuiltinWriterEntry IntegerRows[] = {
    {"abs[htjm]", AbsWriter, 1, 0},
    {"abs[csil]", AbsWriter, 0, 0},
    {"abs_diff[cs]", AbsDiffNarrowWriter, 0, 0},
    {"abs_diff[ht]", AbsDiffNarrowWriter, 1, 0},
    {"abs_diff[il]", AbsDiffSignedWriter, 0, 0},
    {"abs_diff[jm]", AbsDiffUnsignedWriter, 1, 0},
    {"add_sat[cs]", AddSatNarrowWriter, 0, 0},
    {"add_sat[ht]", AddSatNarrowWriter, 1, 0},
    {"add_sat[il]", AddSatSignedWriter, 0, 0},
    {"add_sat[jm]", AddSatUnsignedWriter, 1, 0},
    {"hadd[cs]", HaddNarrowWriter, 0, 0},
    {"hadd[ht]", HaddUnsignedNarrowWriter, 1, 0},
    {"haddi", HaddIntWriter, 0, 0},
    {"haddj", HaddUintWriter, 1, 0},
    {"haddl", HaddLongWriter, 0, 0},
    {"haddm", HaddUlongWriter, 1, 0},
    {"rhadd[cs]", RhaddNarrowWriter, 0, 0},
    {"rhadd[ht]", RhaddUnsignedNarrowWriter, 1, 0},
    {"rhaddi", RhaddIntWriter, 0, 0},
    {"rhaddj", RhaddUintWriter, 1, 0},
    {"rhaddl", RhaddLongWriter, 0, 0},
    {"rhaddm", RhaddUlongWriter, 1, 0},
    {"clz[hc]", Clz8Writer, 0, 0},
    {"clz[ts]", Clz16Writer, 0, 0},
    {"clz[ji]", Clz32Writer, 0, 0},
    {"clz[ml]", Clz64Writer, 0, 0},
    {"ctz", CtzWriter, 0, 0},
    {"mul24", Mul24Writer, 0, 0},
    {"mad24", Mad24Writer, 0, 0},
    {"mad_hi[csil]", MadHiWriter, 0, 0},
    {"mad_hi[htjm]", MadHiWriter, 1, 0},
    {"mad_sat[cs]", MadSatNarrowWriter, 0, 0},
    {"mad_sat[ht]", MadSatNarrowWriter, 1, 0},
    {"mad_sat[il]", MadSatSignedWriter, 0, 0},
    {"mad_sat[jm]", MadSatUnsignedWriter, 1, 0},
    {"mul_hi[csil]", MulHiWriter, 0, 0},
    {"mul_hi[htjm]", MulHiWriter, 1, 0},
    {"rotate", RotateWriter, 0, 0},
    {"sub_sat[cs]", SubSatNarrowWriter, 0, 0},
    {"sub_sat[ht]", SubSatNarrowWriter, 1, 0},
    {"sub_sat[il]", SubSatSignedWriter, 0, 0},
    {"sub_sat[jm]", SubSatUnsignedWriter, 1, 0},
    {"upsample", UpsampleWriter, 0, 0},
    {"popcount", PopcountWriter, 0, 0},
    {"absDv#_[htjm]", AbsWriter, 1, 0},
    {"absDv#_[csil]", AbsWriter, 0, 0},
    {"abs_diffDv#_[cs]", AbsDiffNarrowWriter, 0, 0},
    {"abs_diffDv#_[ht]", AbsDiffNarrowWriter, 1, 0},
    {"abs_diffDv#_[jm]", AbsDiffUnsignedWriter, 1, 0},
    {"abs_diffDv#_[il]", AbsDiffSignedWriter, 0, 0},
    {"add_satDv#_[cs]", AddSatNarrowWriter, 0, 0},
    {"add_satDv#_[ht]", AddSatNarrowWriter, 1, 0},
    {"add_satDv#_[il]", ForEachComponent<AddSatSignedWriter>, 0, 0},
    {"add_satDv#_[jm]", AddSatUnsignedWriter, 1, 0},
    {"haddDv#_[cs]", HaddNarrowWriter, 0, 0},
    {"haddDv#_[ht]", HaddUnsignedNarrowWriter, 1, 0},
    {"haddDv#_i", HaddIntWriter, 0, 0},
    {"haddDv#_j", HaddUintWriter, 1, 0},
    {"haddDv#_l", HaddLongWriter, 0, 0},
    {"haddDv#_m", HaddUlongWriter, 1, 0},
    {"rhaddDv#_[cs]", RhaddNarrowWriter, 0, 0},
    {"rhaddDv#_[ht]", RhaddUnsignedNarrowWriter, 1, 0},
    {"rhaddDv#_i", RhaddIntWriter, 0, 0},
    {"rhaddDv#_j", RhaddUintWriter, 1, 0},
    {"rhaddDv#_l", RhaddLongWriter, 0, 0},
    {"rhaddDv#_m", RhaddUlongWriter, 1, 0},
    {"clzDv#_[hc]", Clz8Writer, 0, 0},
    {"clzDv#_[ts]", Clz16Writer, 0, 0},
    {"clzDv#_[ji]", Clz32Writer, 0, 0},
    {"clzDv#_[ml]", Clz64Writer, 0, 0},
    {"mul_hiDv#_[csil]", MulHiWriter, 0, 0},
    {"mul_hiDv#_[htjm]", MulHiWriter, 1, 0},
    {"mad_hiDv#_[csil]", MadHiWriter, 0, 0},
    {"mad_hiDv#_[htjm]", MadHiWriter, 1, 0},
    {"mad_satDv#_[cs]", MadSatNarrowWriter, 0, 0},
    {"mad_satDv#_[ht]", MadSatNarrowWriter, 1, 0},
    {"mad_satDv#_[il]", ForEachComponent<MadSatSignedWriter>, 0, 0},
    {"mad_satDv#_[jm]", MadSatUnsignedWriter, 1, 0},
    {"sub_satDv#_[cs]", SubSatNarrowWriter, 0, 0},
    {"sub_satDv#_[ht]", SubSatNarrowWriter, 1, 0},
    {"sub_satDv#_[il]", ForEachComponent<SubSatSignedWriter>, 0, 0},
    {"sub_satDv#_[jm]", SubSatUnsignedWriter, 1, 0},
};

const BuiltinWriterEntry GLSLIntegerRows[] = {
    {"usubBorrow*:m", ForEachComponent<USubBorrowWriter>, 0, 1},
    {"usubBorrow*:h", ForEachComponent<USubBorrowWriter>, 0, 0},
};

} // namespace

BuiltinWriterTable IntegerBuiltinTable = {IntegerRows, std::size(IntegerRows)};
BuiltinWriterTable GLSLIntegerBuiltinTable = {GLSLIntegerRows,
                                              std::size(GLSLIntegerRows)};
