//===- IntrinsicTranslation.cpp - Calls of LLVM and target intrinsics -----===//
//
// Most intrinsics become one Varnex instruction and are read from a table;
// the bit counts, work-item queries, products, packing and the memory forms
// have handlers of their own. The integer arithmetic families live in
// IntegerIntrinsics.cpp, the asynchronous copy in AsyncCopy.cpp. An
// intrinsic that nothing here knows stops the compile: there is no slower
// generic fallback to take.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "LogMessage.h"
#include "platform/kvt/VxIntrinsics.h"
#include "platform/zrc/zrc.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

#include <cstring>
#include <string>

using namespace llvm;

namespace {

// One row maps an intrinsic number to a single instruction. translateTableIntrinsic scans the rows
// in order and stops at the first match, so a second row for the same intrinsic would never be
// reached.
struct IntrinsicOpcodeEntry {
  uint32_t Intrinsic;
  VarnexOpcode Opcode;
  // Chosen instead of Opcode when the kernel's API is GLSL. The two differ for cos, sin and log2
  // and are equal in the other rows, so a new row has to fill both.
  VarnexOpcode GLSLOpcode;
  // Signedness asked for the result's operand; it is not consulted when the instruction's
  // description has no destination.
  uint8_t DestSigned;
  // One flag for all sources: an intrinsic whose arguments differ in signedness cannot be
  // expressed as a row.
  uint8_t SourcesSigned;
};

// The intrinsics that are exactly one instruction.
const IntrinsicOpcodeEntry IntrinsicOpcodeTable[] = {
    {kvt::zrc_atan, VXOP_ATAN, VXOP_ATAN, 1, 1},
    {kvt::fabs, VXOP_ABS, VXOP_ABS, 0, 1},
    {kvt::ceil, VXOP_CEIL, VXOP_CEIL, 1, 1},
    {kvt::cos, VXOP_COS, VXOP_COS_GL, 1, 1},
    {kvt::exp2, VXOP_EXP2, VXOP_EXP2, 1, 1},
    {kvt::floor, VXOP_FLOOR, VXOP_FLOOR, 1, 1},
    {kvt::fma, VXOP_MAD, VXOP_MAD, 1, 1},
    {kvt::fmuladd, VXOP_MAD, VXOP_MAD, 1, 1},
    {kvt::zrc_frac, VXOP_FRAC, VXOP_FRAC, 1, 1},
    {kvt::log2, VXOP_LOG2_FULL, VXOP_LOG2, 1, 1},
    {kvt::maxnum, VXOP_MAX, VXOP_MAX, 1, 1},
    {kvt::minnum, VXOP_MIN, VXOP_MIN, 1, 1},
    {kvt::zrc_recip, VXOP_RCP, VXOP_RCP, 1, 1},
    {kvt::zrc_rsqrt, VXOP_RSQ, VXOP_RSQ, 1, 1},
    {kvt::sin, VXOP_SIN, VXOP_SIN_GL, 1, 1},
    {kvt::sqrt, VXOP_SQRT, VXOP_SQRT, 1, 1},
    {kvt::zrc_dsx, VXOP_DSX, VXOP_DSX, 0, 0},
    {kvt::zrc_dsy, VXOP_DSY, VXOP_DSY, 0, 0},
};

// Judged by the lane, so a vector of i64 counts as 64-bit just as a single i64 does. Values for
// which this holds are handled below as pairs of 32-bit components, low word first.
bool is64Bit(const Type *T) { return T->getScalarSizeInBits() == 64; }

// An argument that is not a ConstantInt reads as 0, which the caller cannot tell from a literal 0.
uint64_t constantArg(const CallInst &I, unsigned K) {
  const auto *C = dyn_cast<ConstantInt>(I.getArgOperand(K));
  return C ? C->getZExtValue() : 0;
}

} // namespace

// Applies a 32-bit operation to a value that may be narrower. The bits above an 8- or 16-bit value
// are cleared first, as a sign-extended one would distort the answer: the 8-bit -1 held as
// 0xFFFFFFFF has 32 bits set, but 8 after the mask.
void VarnexGenerator::emitMaskedUnary(VarnexOpcode Opcode, VarnexOperand *A,
                                      VarnexOperand *R) {
  switch (A->Format) {
  case VXFMT_S8:
  case VXFMT_U8:
    emit(VXOP_AND, {A, imm(0xFF, VXFMT_S32)}, R);
    break;
  case VXFMT_S16:
  case VXFMT_U16:
    emit(VXOP_AND, {A, imm(0xFFFF, VXFMT_S32)}, R);
    break;
  default:
    copy(R, A);
    break;
  }
  // Both branches above have left the operand in R, so the operation reads and writes R and A
  // stays as it was.
  emit(Opcode, {R}, R);
}

// The common end for intrinsics without a translation. An indirect call has no callee, in which
// case the message ends without a name.
void VarnexGenerator::failUnimplementedIntrinsic(const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  std::string Name = Callee ? Callee->getName().str() : std::string();
  std::string Message = "Unimplemented intrinsic " + Name;
  InvalidateKernel(Message.c_str());
}

// Sorts a call by its number and hands it to the handler of its family. The handlers named in the
// switch report their own failures; the two tried after it return a bool that says whether the
// call was dealt with.
void VarnexGenerator::TranslateIntrinsicCall(const CallInst &I) {
  using namespace kvt;
  unsigned Id = getVxIntrinsic(I);
  switch (Id) {
  // Lifetime markers and debug records compute nothing, so no instruction is emitted for them.
  case lifetime_end:
  case lifetime_start:
  case dbg_declare:
  case dbg_value:
    return;
  case bswap:
  // Qualified because the C library has a copysign at global scope, which would make the bare name
  // ambiguous under the using directive.
  case kvt::copysign:
  case ctlz:
  case ctpop:
  case cttz:
    return translateBitIntrinsic(I, Id);
  case sadd_with_overflow:
  case smul_with_overflow:
  case ssub_with_overflow:
  case uadd_with_overflow:
  case umul_with_overflow:
  case usub_with_overflow:
    return translateOverflowIntrinsic(I, Id);
  case zrc_abs:
  case zrc_addhi:
  case zrc_addlo:
  case zrc_addsat:
  case zrc_madhi:
  case zrc_madlo:
  case zrc_madsat:
  case zrc_max:
  case zrc_min:
  case zrc_mulhi:
  case zrc_mullo:
  case zrc_rotl:
  case zrc_subhi:
  case zrc_sublo:
  case zrc_subsat:
  case zrc_uaddhi:
  case zrc_uaddlo:
  case zrc_uaddsat:
  case zrc_umadhi:
  case zrc_umadlo:
  case zrc_umadsat:
  case zrc_umax:
  case zrc_umin:
  case zrc_umulhi:
  case zrc_umullo:
  case zrc_usubhi:
  case zrc_usublo:
  case zrc_usubsat:
    return translateIntegerIntrinsic(I, Id);
  case zrc_loadalias:
  case zrc_burstload:
  case zrc_burststore:
  case zrc_ptradd:
    return translateMemoryIntrinsic(I, Id);
  case zrc_asynccopy:
    return TranslateCopyIntrinsic(I);
  case zrc_vxop77:
  case zrc_vxop78:
  case zrc_vxop80:
  case zrc_vxop82:
  case zrc_vxop79:
  case zrc_vxop81:
    return translateMultiOperandIntrinsic(I, Id);
  case zrc_bitrev:
  case zrc_ctlzs:
  case zrc_ftb:
  case zrc_isnan:
  case zrc_neg:
    return translateUnaryTargetIntrinsic(I, Id);
  case zrc_cross:
  case zrc_dot:
  case zrc_dot16:
    return translateProductIntrinsic(I, Id);
  case zrc_packsi:
  case zrc_packsnorm:
  case zrc_packunorm:
  case zrc_packui:
  case zrc_unpacksi:
  case zrc_unpacksnorm:
  case zrc_unpackunorm:
  case zrc_unpackui:
    return translatePackIntrinsic(I, Id);
  case zrc_ugetglobalid:
  case zrc_ugetglobaloffset:
  case zrc_ugetglobalsize:
  case zrc_ugetgroupid:
  case zrc_ugetlocalid:
  case zrc_ugetlocalsize:
    return translateWorkItemQuery(I, Id);
  default:
    break;
  }
  // Calls without a number are tried by their LLVM intrinsic ID, numbered ones by the table. A
  // call that translateStandardIntrinsic has refused with a message of its own also returns true,
  // so no second message follows.
  if (Id == not_intrinsic && translateStandardIntrinsic(I))
    return;
  if (Id == not_intrinsic || !translateTableIntrinsic(I, Id))
    failUnimplementedIntrinsic(I);
}

//===----------------------------------------------------------------------===//
// Standard intrinsics without a number of the maker's
//===----------------------------------------------------------------------===//

namespace {
// The bit pattern of a float, as the immediates want it: 1.0f gives 0x3F800000. memcpy reads the
// bits without breaking the aliasing rules.
uint32_t floatBits(float F) {
  uint32_t B;
  memcpy(&B, &F, 4);
  return B;
}
} // namespace

// The roundings LLVM makes from OpenCL C that have no record of their own,
// composed of floor and ceil and integer steps on the float's bits;
// and bit reversal at widths other than 32.
bool VarnexGenerator::translateStandardIntrinsic(const CallInst &I) {
  // True means that the call needs no further handling, which includes the types refused below;
  // false leaves it to the caller to report.
  const Function *Callee = I.getCalledFunction();
  Intrinsic::ID Id =
      Callee ? Callee->getIntrinsicID() : Intrinsic::not_intrinsic;
  Type *Scalar = I.getType()->getScalarType();
  switch (Id) {
  case Intrinsic::trunc:
  case Intrinsic::round:
  case Intrinsic::rint:
  case Intrinsic::nearbyint:
  case Intrinsic::roundeven:
    break;
  case Intrinsic::bitreverse:
    return translateBitReverse(I);
  default:
    return false;
  }
  // The steps below work on the sign and magnitude bits of a 32-bit float and on the limit 2^23,
  // which hold for no other format.
  if (!Scalar->isFloatTy()) {
    InvalidateKernel(Scalar->isDoubleTy()
                         ? "Double-precision arithmetic is not supported"
                         : "Rounding of this floating-point type is not "
                           "supported");
    return true;
  }
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0), VXFMT_F32, SignKeep);
  VarnexOperand *R = GetValueOperand(&I, VXFMT_F32, SignKeep);
  // Temporaries get as many lanes as the argument, so a vector is rounded lane by lane with the
  // same instructions as a scalar.
  unsigned N = A->ComponentCount;
  auto Temp = [&](agVX_REGFORMAT Format) { return NewTempOperand(Format, N); };
  auto F = [&](float V) {
    return GetImmediateOperand(floatBits(V), VXFMT_F32);
  };
  // Bits of A's magnitude, and of T with A's sign.
  auto Magnitude = [&](VarnexOperand *Dest) {
    emit(VXOP_AND, {RetypeOperand(A, VXFMT_U32), imm(0x7FFFFFFF)},
         RetypeOperand(Dest, VXFMT_U32));
  };
  // T must come in with its sign bit clear, since the sign is ORed in and a set bit could not be
  // taken away again. T and Dest may be the same operand, because A's sign goes through a
  // temporary of its own.
  auto WithSignOfA = [&](VarnexOperand *T, VarnexOperand *Dest) {
    VarnexOperand *Sign = Temp(VXFMT_U32);
    emit(VXOP_AND, {RetypeOperand(A, VXFMT_U32), imm(0x80000000)}, Sign);
    emit(VXOP_OR, {RetypeOperand(T, VXFMT_U32), Sign},
         RetypeOperand(Dest, VXFMT_U32));
  };

  if (Id == Intrinsic::rint || Id == Intrinsic::nearbyint ||
      Id == Intrinsic::roundeven) {
    // Below 2^23, adding and taking off 2^23 rounds to nearest even; from
    // there on (and for NaN) every float is its own rounding.
    VarnexOperand *M = Temp(VXFMT_F32), *T = Temp(VXFMT_F32);
    VarnexOperand *Small = Temp(VXFMT_U32);
    Magnitude(M);
    // Taken on the magnitude, so one comparison covers both signs. It is false for NaN and
    // infinity, for which the select at the end returns A itself.
    emit(VXOP_LT, {M, F(8388608.0f)}, Small);
    // At 2^23 neighbouring floats are 1 apart, so the sum has no room for a fraction and the
    // addition does the rounding. For 2.5 the sum 8388610.5 lies halfway and goes to the even
    // 8388610, leaving 2; for 3.5 it becomes 8388612, leaving 4.
    emit(VXOP_ADD, {M, F(8388608.0f)}, T);
    emit(VXOP_SUB, {T, F(8388608.0f)}, T);
    // The steps above ran on the magnitude, so the sign comes back here. It also keeps negative
    // zero: -0.3 rounds to 0 and leaves as -0.
    WithSignOfA(T, T);
    emit(VXOP_SELECT, {Small, T, A}, R);
    return true;
  }
  // Truncation: floor above zero, ceil below (ceil keeps -0).
  VarnexOperand *Floor = Temp(VXFMT_F32), *Ceil = Temp(VXFMT_F32);
  VarnexOperand *NotNegative = Temp(VXFMT_U32);
  // Truncation is the whole answer for trunc and goes straight to R. For round it is a midpoint
  // that is read again below, so it gets its own temporary.
  VarnexOperand *T = Id == Intrinsic::trunc ? R : Temp(VXFMT_F32);
  emit(VXOP_FLOOR, {A}, Floor);
  emit(VXOP_CEIL, {A}, Ceil);
  // -0 compares as not below zero and takes the floor, which is -0 as well. NaN fails the
  // comparison and takes the ceil, which is again NaN.
  emit(VXOP_GE, {A, F(0.0f)}, NotNegative);
  emit(VXOP_SELECT, {NotNegative, Floor, Ceil}, T);
  if (Id == Intrinsic::trunc)
    return true;
  // Halves round away from zero: one more step when the part cut off is at
  // least a half. The difference is exact below 2^23 and 0 above.
  VarnexOperand *Cut = Temp(VXFMT_F32), *Away = Temp(VXFMT_U32);
  VarnexOperand *Step = Temp(VXFMT_F32), *Up = Temp(VXFMT_F32);
  // Measuring the part cut off avoids the error of adding a half first: the float just below 0.5
  // plus 0.5 would round up to 1, while here its cut stays under a half and the result is 0. For
  // an infinity the difference is NaN, the comparison fails and T is kept.
  emit(VXOP_SUB, {A, T}, Cut);
  emit(VXOP_ABS, {Cut}, Cut);
  emit(VXOP_GE, {Cut, F(0.5f)}, Away);
  copy(Step, F(1.0f));
  // The step gets A's sign so that it leads away from zero: -2.5 truncates to -2, the cut is 0.5,
  // and -2 plus -1 gives -3.
  WithSignOfA(Step, Step);
  emit(VXOP_ADD, {T, Step}, Up);
  emit(VXOP_SELECT, {Away, Up, T}, R);
  return true;
}

// Bit reversal of 8 and 16 bits takes the top of the 32-bit reversal; of 64
// bits reverses each word into the other.
bool VarnexGenerator::translateBitReverse(const CallInst &I) {
  unsigned Bits = I.getType()->getScalarSizeInBits();
  // Widths such as i24 are refused here. The return value is still true, since the message has
  // been given.
  if (Bits != 8 && Bits != 16 && Bits != 32 && Bits != 64) {
    InvalidateKernel("Bit reversal of this width is not supported");
    return true;
  }
  VarnexOperand *A =
      GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, SignUnsigned);
  VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, SignUnsigned);
  if (Bits == 64) {
    for (unsigned K = 0; K + 1 < A->ComponentCount; K += 2) {
      // The reversed high word waits in a temporary because the next instruction writes the
      // result's high word. Should R and A share registers, writing R directly would destroy a
      // word that is still to be read.
      VarnexOperand *Low = NewTempOperand(VXFMT_U32, 1);
      emit(VXOP_BITREV, {component(A, K + 1)}, Low);
      emit(VXOP_BITREV, {component(A, K)}, component(R, K + 1));
      copy(component(R, K), Low);
    }
    return true;
  }
  emit(VXOP_BITREV, {A}, R);
  // The shift brings the reversed value down to bit 0: the 8-bit 0x01 reverses to 0x80000000, and
  // 24 places down that is 0x80. Bits that stood above the value in the source end up below it and
  // are shifted out.
  if (Bits < 32)
    emit(VXOP_LSHR, {R, imm(32 - Bits)}, R);
  return true;
}

// Returns false before anything is emitted, when there is no row, no description of the opcode, or
// too few arguments for it. The caller then reports the intrinsic as unimplemented.
bool VarnexGenerator::translateTableIntrinsic(const CallInst &I, unsigned Id) {
  const IntrinsicOpcodeEntry *Row = nullptr;
  for (const IntrinsicOpcodeEntry &E : IntrinsicOpcodeTable)
    if (E.Intrinsic == Id) {
      Row = &E;
      break;
    }
  if (!Row)
    return false;
  // The choice is made before the description is looked up, since source count and destination
  // belong to the opcode that is really emitted.
  VarnexOpcode Opcode = psCI && psCI->mAPI == ComputeInfo::API_GLSL
                            ? Row->GLSLOpcode
                            : Row->Opcode;
  const VarnexInputInstDesc *Desc = DXMVarnexGetInputInstDesc(Opcode);
  if (!Desc)
    return false;
  VarnexOperand *Sources[VX_MAX_SOURCES] = {};
  // The instruction's description sets the number of sources, not the call. Arguments beyond that
  // number are ignored.
  unsigned N = Desc->SourceCount;
  if (N > I.arg_size() || N > VX_MAX_SOURCES)
    return false;
  for (unsigned K = 0; K < N; ++K)
    Sources[K] =
        GetValueOperand(I.getArgOperand(K), VXFMT_UNTYPED,
                        Row->SourcesSigned ? SignSigned : SignUnsigned);
  VarnexInst *Rec = emit(Opcode, makeArrayRef(Sources, N));
  // The destination is attached after the emit, and only for an opcode that has one.
  if (Desc->HasDest)
    Rec->Dest = GetValueOperand(&I, VXFMT_UNTYPED,
                                Row->DestSigned ? SignSigned : SignUnsigned);
  return true;
}

//===----------------------------------------------------------------------===//
// Bit and sign operations
//===----------------------------------------------------------------------===//

void VarnexGenerator::translateBitIntrinsic(const CallInst &I, unsigned Id) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0));
  switch (Id) {
  case kvt::bswap:
    emit(VXOP_BSWAP, {A}, R);
    return;
  case kvt::copysign: {
    VarnexOperand *B = GetValueOperand(I.getArgOperand(1));
    // The magnitude of the first argument needs a place of its own, because R is used to hold the
    // sign bit of the second until the two are joined.
    VarnexOperand *T = NewTempOperand(VXFMT_U32, R->ComponentCount);
    emit(VXOP_AND, {A, imm(0x7FFFFFFF)}, T);
    emit(VXOP_AND, {B, imm(0x80000000)}, R);
    emit(VXOP_OR, {T, R}, R);
    return;
  }
  case kvt::ctlz:
    // The zero-is-undefined flag changes nothing: 73 defines zero. 73 counts
    // in 32 bits, so narrow values are counted in their low bits and the
    // bits above them taken off, and a word pair counts its low word only
    // when the high word is zero.
    if (is64Bit(Utility::GetPrimitiveType(I.getArgOperand(0)->getType()))) {
      // One pass for each 64-bit lane. The count is at most 64, so the result's high word is
      // simply zero. With high word 1 the count is 31; with high word 0 and low word 1 it is 31 +
      // 32 = 63.
      for (unsigned K = 0; K + 1 < A->ComponentCount; K += 2) {
        VarnexOperand *Lo = component(R, K);
        copy(component(R, K + 1),
             GetImmediateOperand(0, component(R, K + 1)->Format));
        VarnexOperand *Cond = component(A, K + 1);
        emit(VXOP_IF, Cond);
        emit(VXOP_CLZ, {component(A, K + 1)}, Lo);
        EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
        emit(VXOP_CLZ, {component(A, K)}, Lo);
        emit(VXOP_ADD, {Lo, GetImmediateOperand(32, Lo->Format)}, Lo);
        EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
      }
      return;
    }
    switch (A->Format) {
    case VXFMT_S8:
    case VXFMT_U8:
    case VXFMT_S16:
    case VXFMT_U16: {
      bool Is8 = A->Format == VXFMT_S8 || A->Format == VXFMT_U8;
      // The mask removes sign bits that would otherwise be counted as part of the value, and the
      // subtraction removes the leading zeros the widening added. An 8-bit 1 counts 31 in 32 bits,
      // and 31 - 24 gives 7.
      emit(VXOP_AND, {A, imm(Is8 ? 0xFF : 0xFFFF, VXFMT_S32)}, R);
      emit(VXOP_CLZ, {R}, R);
      emit(VXOP_SUB, {R, imm(Is8 ? 24 : 16, VXFMT_S32)}, R);
      return;
    }
    default:
      emit(VXOP_CLZ, {A}, R);
      return;
    }
  case kvt::ctpop:
    if (is64Bit(I.getArgOperand(0)->getType())) {
      // K counts 64-bit lanes, so the words are at 2K and 2K + 1. The two counts add up to at most
      // 64, which leaves the high word of the result zero.
      for (unsigned K = 0; 2 * K < A->ComponentCount; ++K) {
        VarnexOperand *T1 = NewTempOperand(A->Format, 1);
        VarnexOperand *T2 = NewTempOperand(A->Format, 1);
        emit(VXOP_POPCNT, {component(A, 2 * K)}, T1);
        emit(VXOP_POPCNT, {component(A, 2 * K + 1)}, T2);
        emit(VXOP_ADD, {T1, T2}, component(R, 2 * K));
        copy(component(R, 2 * K + 1), GetImmediateOperand(0, R->Format));
      }
      return;
    }
    emitMaskedUnary(VXOP_POPCNT, A, R);
    return;
  case kvt::cttz:
    switch (A->Format) {
    case VXFMT_S32:
    case VXFMT_U32:
      // The mirror image of the leading count: here the low word decides, and the high word is
      // counted only when the low one is zero. For 2^32 the low word is 0 and the high word 1,
      // giving 0 + 32 = 32.
      if (is64Bit(Utility::GetPrimitiveType(I.getArgOperand(0)->getType()))) {
        for (unsigned K = 0; K + 1 < A->ComponentCount; K += 2) {
          VarnexOperand *Lo = component(R, K);
          copy(component(R, K + 1),
               GetImmediateOperand(0, component(R, K + 1)->Format));
          VarnexOperand *Cond = component(A, K);
          emit(VXOP_IF, Cond);
          emit(VXOP_CTZ, {component(A, K)}, Lo);
          EmitNoOperandInst(mCurrentFunction, VXOP_ELSE);
          emit(VXOP_CTZ, {component(A, K + 1)}, Lo);
          emit(VXOP_ADD, {Lo, GetImmediateOperand(32, Lo->Format)}, Lo);
          EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
        }
      } else {
        emit(VXOP_CTZ, {A}, R);
      }
      return;
    case VXFMT_S16:
    case VXFMT_U16:
    case VXFMT_S8:
    case VXFMT_U8: {
      // A stop bit above the value's width makes a zero count the width.
      bool Narrow = A->Format == VXFMT_S8 || A->Format == VXFMT_U8;
      VarnexOperand *T = NewTempOperand(VXFMT_U32, A->ComponentCount);
      // For an 8-bit zero the lowest set bit becomes bit 8, so the count is 8. A nonzero value has
      // its own lowest bit below the added ones, so its count does not change: 0x08 still gives 3.
      emit(VXOP_OR, {A, imm(Narrow ? 0xFFFFFF00u : 0xFFFF0000u)}, T);
      emit(VXOP_CTZ, {T}, R);
      return;
    }
    default:
      return failUnimplementedIntrinsic(I);
    }
  default:
    failUnimplementedIntrinsic(I);
  }
}

void VarnexGenerator::translateUnaryTargetIntrinsic(const CallInst &I,
                                                    unsigned Id) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0));
  switch (Id) {
  case kvt::zrc_neg:
    // Negation is a move whose source carries the negate modifier, not an operation of its own.
    EmitTypedInst(mCurrentFunction, VXOP_MOV, A, VarnexTypedFields::negated())
        ->Dest = R;
    return;
  case kvt::zrc_ctlzs:
    emit(VXOP_CLS, {A}, R);
    return;
  case kvt::zrc_bitrev:
    // An immediate is reversed at compile time. Its bits are in the Register field, and the folded
    // constant keeps the operand's format.
    if (A->isImmediate()) {
      copy(R, GetImmediateOperand(llvm::reverseBits(A->Register), A->Format));
      return;
    }
    emit(VXOP_BITREV, {A}, R);
    return;
  case kvt::zrc_ftb:
    if (is64Bit(I.getType())) {
      // The index fits the low word; the high word is its sign, so that a
      // zero operand gives the 64-bit -1.
      for (unsigned K = 0; 2 * K < R->ComponentCount; ++K) {
        emit(VXOP_FTB64, {component(A, 2 * K), component(A, 2 * K + 1)},
             component(R, 2 * K));
        emit(VXOP_ASHR, {component(R, 2 * K), imm(31)},
             component(R, 2 * K + 1));
      }
      return;
    }
    emitMaskedUnary(VXOP_FTB, A, R);
    return;
  case kvt::zrc_isnan: {
    VarnexOperand *T = NewTempOperand(A->Format, R->ComponentCount);
    // NaN is the one value that differs from itself, so the comparison needs no constant. The
    // select turns its outcome into the integer 1 or 0.
    emit(VXOP_NE, {A, A}, T);
    emit(VXOP_SELECT, {T, imm(1), imm(0)}, R);
    return;
  }
  default:
    failUnimplementedIntrinsic(I);
  }
}

void VarnexGenerator::translateMultiOperandIntrinsic(const CallInst &I,
                                                     unsigned Id) {
  VarnexOpcode Opcode;
  switch (Id) {
  case kvt::zrc_vxop77:
    Opcode = VXOP_OP77;
    break;
  case kvt::zrc_vxop78:
    Opcode = VXOP_OP78;
    break;
  case kvt::zrc_vxop80:
    Opcode = VXOP_OP80;
    break;
  case kvt::zrc_vxop82:
    Opcode = VXOP_OP82;
    break;
  case kvt::zrc_vxop79:
    Opcode = VXOP_OP79;
    break;
  default:
    // Reached for zrc_vxop81, the one id of this family that the dispatcher sends here without a
    // case above.
    Opcode = VXOP_OP81;
    break;
  }
  // Opcodes 77 and 78 take four sources, the other four opcodes three.
  unsigned N = Opcode == VXOP_OP77 || Opcode == VXOP_OP78 ? 4 : 3;
  if (I.arg_size() != N)
    failUnimplementedIntrinsic(I);
  VarnexOperand *Sources[4] = {};
  // The instruction wants its sources in the reverse of the call's order: arguments a, b, c are
  // stored as c, b, a.
  for (unsigned K = 0; K < N; ++K)
    Sources[N - 1 - K] = GetValueOperand(I.getArgOperand(K));
  // Because of the reversal the last source is the call's first argument. Its format has to be a
  // 32-bit integer one.
  uint32_t First = Sources[N - 1]->Format;
  if (First != VXFMT_S32 && First != VXFMT_U32)
    failUnimplementedIntrinsic(I);
  emit(Opcode, makeArrayRef(Sources, N))->Dest = GetValueOperand(&I);
}

void VarnexGenerator::translateProductIntrinsic(const CallInst &I,
                                                unsigned Id) {
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *A = GetValueOperand(I.getArgOperand(0));
  VarnexOperand *B = GetValueOperand(I.getArgOperand(1));
  if (Id == kvt::zrc_cross) {
    // CROSS writes through a three-lane view of R, so the fourth lane has to be given its zero
    // separately.
    copy(component(R, 3), GetImmediateOperand(0, R->Format));
    emit(VXOP_CROSS, {A, B}, ResizeOperand(R, 3, 0));
    return;
  }
  // Taken from the argument, since the result of a dot product is a scalar whatever the vector's
  // length. An argument that is no vector keeps the count of 1, and its product is a plain
  // multiplication.
  unsigned Lanes = 1;
  if (const auto *VT = dyn_cast<FixedVectorType>(I.getArgOperand(0)->getType()))
    Lanes = VT->getNumElements();
  switch (Lanes) {
  case 1:
    emit(VXOP_MUL, {A, B}, R);
    return;
  case 2: {
    // The addend that changes no sum: -0 for floats, since +0 would turn a
    // sum of products that are all -0 into +0.
    uint32_t None = A->Format == VXFMT_F32   ? 0x80000000u
                    : A->Format == VXFMT_F16 ? 0x8000u
                                             : 0u;
    emit(VXOP_DP2, {A, B, GetImmediateOperand(None, A->Format)}, R);
    return;
  }
  case 3:
    emit(VXOP_DP3, {A, B}, R);
    return;
  case 4:
    emit(VXOP_DP4, {A, B}, R);
    return;
  default:
    failUnimplementedIntrinsic(I);
  }
}

//===----------------------------------------------------------------------===//
// Packing of narrow integer vectors
//===----------------------------------------------------------------------===//

void VarnexGenerator::translatePackIntrinsic(const CallInst &I, unsigned Id) {
  // The variant is computed from the id, which relies on the numbering: the four ids of each
  // direction must be consecutive, in the order si, snorm, unorm, ui, with the unpack ids above
  // the pack ids. For zrc_unpackunorm the variant is 2, which means unsigned and normalised.
  bool Unpack = Id >= kvt::zrc_unpacksi;
  unsigned Variant = Id - (Unpack ? kvt::zrc_unpacksi : kvt::zrc_packsi);
  bool Signed = Variant < 2;
  uint32_t Normalise = Variant == 1 || Variant == 2;
  uint64_t Width = constantArg(I, 1);
  uint32_t Code = Width == 16   ? (Signed ? 4 : 3)
                  : Width == 32 ? (Signed ? 7 : 6)
                                : (Signed ? 1 : 0);
  // These go in as bit patterns, not as converted numbers: the F32 format only labels the operand,
  // and its bits are the small integer itself.
  VarnexOperand *C = GetImmediateOperand(Code, VXFMT_F32);
  VarnexOperand *N = GetImmediateOperand(Normalise, VXFMT_F32);
  VarnexOperand *Z = GetImmediateOperand(0, VXFMT_F32);
  uint32_t Sign = Signed ? SignSigned : SignUnsigned;

  if (!Unpack) {
    VarnexOperand *Src = GetValueOperand(I.getArgOperand(0));
    VarnexOperand *R = GetValueOperand(&I, VXFMT_UNTYPED, Sign);
    unsigned Elements = Utility::GetNumElements(I.getArgOperand(0)->getType());
    // Components filled by one group of four elements: 1 at width 8, 2 at width 16 and 4 at width
    // 32.
    unsigned Per = unsigned(Width / 8);
    VarnexOperand *T = NewTempOperand(R->Format, 4);
    unsigned Next = 0;
    for (unsigned K = 0; K < Elements; K += 4) {
      // The record reads four lanes: a shorter tail repeats its own, whose
      // fields land in bytes that are never kept.
      unsigned Present = std::min(Elements - K, 4u);
      VarnexOperand *Four = ResizeOperand(component(Src, K), Present,
                                          Present == 4 ? VX_SWIZZLE_XYZW : 0);
      emit(VXOP_PACK, {Four, C, N, Z}, T);
      // The second condition ends a short tail. Six elements of width 16 fill three components:
      // the first group gives two, and the second stops after one although Per is 2.
      for (unsigned J = 0; J < Per && Next < R->ComponentCount; ++J)
        copy(component(R, Next++), component(T, J));
    }
    return;
  }

  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *Src = GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  // How many result lanes come out of one source component: 32 divided by the width. K walks the
  // source components while Lane moves on by this step.
  unsigned Step = Width == 32 ? 1 : Width == 16 ? 2 : 4;
  VarnexOperand *T = NewTempOperand(Src->Format, 4);
  for (unsigned K = 0, Lane = 0; Lane < R->ComponentCount; ++K, Lane += Step) {
    copy(T, component(Src, K));
    emit(VXOP_UNPACK, {T, C, N, Z},
         ResizeOperand(component(R, Lane), 4, VX_SWIZZLE_XYZW));
  }
}

//===----------------------------------------------------------------------===//
// Work-item queries
//===----------------------------------------------------------------------===//

VarnexOperand *VarnexGenerator::composeGlobalId(unsigned D) {
  VarnexOperand *Group = workItemInput(VX_SPECIAL_GROUP_ID_X, D);
  VarnexOperand *Local = workItemInput(VX_SPECIAL_LOCAL_ID_X, D);
  // The enqueued size is the right factor even in a smaller last group, which still starts at a
  // multiple of the full size: with 10 items in groups of 4, group 2 holds two items but begins at
  // 8.
  VarnexOperand *Size = workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D);
  VarnexOperand *Offset = workGroupConstant(CL_WGCONST_GOFFSET0, D);
  VarnexOperand *Zero = imm(0);
  VarnexOperand *G = NewTempOperand(VXFMT_U32, 1);
  emit(VXOP_MAD,
       {Size ? Size : Zero, Group ? Group : Zero, Local ? Local : Zero}, G);
  emit(VXOP_ADD, {G, Offset ? Offset : Zero}, G);
  // Not kept for later queries: this one may sit on a path they do not.
  return G;
}

// Gives the operand that holds the answer for dimension D, often an input or constant as it
// stands. Only a composed global id emits instructions, at the point of the call.
VarnexOperand *VarnexGenerator::workItemQueryOperand(unsigned Id, unsigned D) {
  VarnexOperand *Op = nullptr;
  switch (Id) {
  case kvt::zrc_ugetglobalid:
    Op = workItemInput(VX_SPECIAL_GLOBAL_ID_X, D);
    // The hardware's own global id is preferred, as it costs no arithmetic.
    if (!Op)
      Op = composeGlobalId(D);
    break;
  case kvt::zrc_ugetglobaloffset:
    Op = workGroupConstant(CL_WGCONST_GOFFSET0, D);
    break;
  case kvt::zrc_ugetglobalsize:
    Op = workGroupConstant(CL_WGCONST_GSIZE0, D);
    break;
  case kvt::zrc_ugetgroupid:
    Op = workItemInput(VX_SPECIAL_GROUP_ID_X, D);
    break;
  case kvt::zrc_ugetlocalid:
    Op = workItemInput(VX_SPECIAL_LOCAL_ID_X, D);
    break;
  default:
    Op = workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D);
    break;
  }
  // An input the prologue did not request is never read by the kernel.
  return Op ? Op : imm(0);
}

void VarnexGenerator::translateWorkItemQuery(const CallInst &I, unsigned Id) {
  const Value *Dim = I.getArgOperand(0);
  if (const auto *C = dyn_cast<ConstantInt>(Dim)) {
    uint64_t D = C->getZExtValue();
    // With a known dimension the call's value is bound to the operand and no move is emitted.
    // Dimensions from 2 up are read as 2, which agrees with the default branch of the switch
    // below.
    SetValueOperand(&I, workItemQueryOperand(Id, D < 2 ? unsigned(D) : 2));
    return;
  }
  VarnexOperand *Ops[3];
  // All three operands are made before the switch opens, because composing a global id emits
  // instructions and these must not end up inside one of the cases.
  for (unsigned D = 0; D < 3; ++D)
    Ops[D] = workItemQueryOperand(Id, D);
  // The dimension is known only at run time, so the three candidates are joined in one register,
  // and each branch moves its own into R.
  VarnexOperand *R = GetValueOperand(&I, VXFMT_U32, SignKeep);
  VarnexOperand *Sel = GetValueOperand(Dim);
  VarnexFunction *VF = mCurrentFunction;
  EmitPlainInst(VF, VXOP_SWITCH, Sel);
  EmitPlainInst(VF, VXOP_CASE, imm(0));
  EmitPlainInst(VF, VXOP_MOV, Ops[0])->Dest = R;
  EmitNoOperandInst(VF, VXOP_BREAK);
  EmitPlainInst(VF, VXOP_CASE, imm(1));
  EmitPlainInst(VF, VXOP_MOV, Ops[1])->Dest = R;
  EmitNoOperandInst(VF, VXOP_BREAK);
  EmitNoOperandInst(VF, VXOP_DEFAULT);
  EmitPlainInst(VF, VXOP_MOV, Ops[2])->Dest = R;
  EmitNoOperandInst(VF, VXOP_BREAK);
  EmitNoOperandInst(VF, VXOP_ENDSWITCH);
}

//===----------------------------------------------------------------------===//
// Memory and address intrinsics
//===----------------------------------------------------------------------===//

void VarnexGenerator::translateMemoryIntrinsic(const CallInst &I, unsigned Id) {
  const Value *Pointer = I.getArgOperand(0);
  switch (Id) {
  case kvt::zrc_loadalias: {
    Type *T = I.getType();
    unsigned AS = addressSpaceOf(Pointer);
    if (AS != 3) {
      // Only local memory can stand for the value: elsewhere it is read at
      // the call, as a load would.
      unsigned Bytes = Utility::GetByteSizeOfType(T, true);
      // The load below works in whole 32-bit words, one for each component of the result. Up to
      // two bytes are let through; a longer value of narrow lanes, such as four i8, is refused.
      if (T->getScalarSizeInBits() < 32 && Bytes > 2) {
        InvalidateKernel("A load alias of narrow lanes outside local memory "
                         "is not supported");
        return;
      }
      // The size is rounded up to words: 12 bytes read 3 words, 2 bytes read 1.
      EmitMemoryLoad(GetValueOperand(Pointer), 0, (Bytes + 3) / 4, AS)->Dest =
          GetValueOperand(&I);
      return;
    }
    if (reinterpretsOnChipLanes(Pointer, T))
      return;
    VarnexOperand *Addr = GetValueOperand(Pointer);
    VarnexOperand *M = GetMemoryOperand(Addr, 0, VXFMT_UNTYPED, 0);
    // No load is emitted here. The call's value becomes the memory operand itself, with one lane
    // for each element of T, and the instructions that use the value read through it.
    SetValueOperand(&I, ResizeOperand(M, Utility::GetNumElements(T), 0));
    return;
  }
  case kvt::zrc_burstload: {
    VarnexOperand *R = GetValueOperand(&I);
    VarnexOperand *P = GetValueOperand(Pointer);
    // Under RenderScript the address space is worked out from the pointer value; for the other
    // APIs the pointer's type states it.
    unsigned AS = psCI && psCI->mAPI == ComputeInfo::API_RenderScript
                      ? psCI->RSDecideAddressSpace(Pointer)
                      : Pointer->getType()->getPointerAddressSpace();
    // The call passes the count before the offset, while EmitMemoryLoad takes the offset first.
    EmitMemoryLoad(P, uint32_t(constantArg(I, 2)), uint32_t(constantArg(I, 1)),
                   AS)
        ->Dest = R;
    return;
  }
  case kvt::zrc_burststore: {
    VarnexOperand *P = GetValueOperand(Pointer);
    VarnexOperand *Data = GetValueOperand(I.getArgOperand(3));
    uint32_t Count = uint32_t(constantArg(I, 1));
    uint32_t Offset = uint32_t(constantArg(I, 2));
    // The store is emitted without an offset, so one that is not zero is added to the address
    // first. It counts words and the addition works in bytes: offset 3 adds 12.
    if (Offset * 4 != 0) {
      // The sum goes to a temporary because P is the operand of the pointer value itself, and
      // later uses of the pointer need it unchanged.
      VarnexOperand *T = NewTempOperand(VXFMT_S32, 2, Pointer);
      SetVarnexInstDest(
          *this, EmitPointerAdd(P, GetImmediateOperand(Offset * 4, VXFMT_S32)),
          T);
      P = T;
    }
    EmitMemoryStore(P, Data, Count);
    return;
  }
  // zrc_ptradd, the last of the four ids sent here. The sum is written straight to the call's
  // result, so the pointer argument keeps its value.
  default: {
    VarnexOperand *R = GetValueOperand(&I);
    VarnexOperand *A = GetValueOperand(Pointer);
    VarnexOperand *B = GetValueOperand(I.getArgOperand(1));
    SetVarnexInstDest(*this, EmitPointerAdd(A, B), R);
    return;
  }
  }
}
