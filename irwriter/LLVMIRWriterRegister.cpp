//===- LLVMIRWriterRegister.cpp - Registers, vars, vectors and operators --===//
//
// Every operation emits at the builder of the innermost open block of the
// current DSL function. Literals are wrapped in a bitcast instruction so that
// they are values of the body, not constants; operations on LLVM constants
// fold through the builder.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"
#include "platform/kvt/VxFastMath.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace LLVMIRWriter {
namespace Internal {

namespace {

// The builder, the fast-math word and the Owner of a new register come from this one lookup, so a
// DSL function must be current before a register is made or an operator is used.
Function *current() { return BuiltinsWriterPass::GetCurrentFunction(); }

Value *literal(Constant *C) {
  // The instruction is built by hand because IRBuilder's CreateBitCast returns its operand
  // unchanged when the types are equal, which would leave the bare constant.
  return Builder().Insert(new BitCastInst(C, C->getType()));
}

LLVMContext &ctx() { return Builder().getContext(); }

// Gives Elem the lane count of Like: float with <4 x i32> becomes <4 x float>. If Like is no fixed
// vector, Elem comes back as a scalar.
Type *withLanes(Type *Elem, Type *Like) {
  if (auto *VT = dyn_cast<FixedVectorType>(Like))
    return FixedVectorType::get(Elem, VT->getNumElements());
  return Elem;
}

// Pointers count as integers here, so comparing two pointers takes the icmp path in Compare. The
// width helpers test for real integers separately.
bool isIntLike(Type *T) {
  return T->isIntOrIntVectorTy() || T->isPtrOrPtrVectorTy();
}

bool isFP(Type *T) { return T->isFPOrFPVectorTy(); }

} // namespace

IRBuilder<> &Builder() { return current()->GetIRBuilder(); }

unsigned FastMathWord() {
  Function *F = current();
  // The word belongs to the innermost open block, so the same operator can get different flags in
  // different blocks. A zero word stays zero even inside an exact scope.
  unsigned Word = F->GetInnermost()->FMWord;
  // Relaxed precision goes too: a pair in 16-bit registers is no pair.
  if (F->ExactDepth && Word)
    return kvt::VXFM_Precise;
  return Word;
}

// Callers may pass whatever the builder returned: a folded constant, or an instruction that can't
// carry fast-math flags, passes through untouched. A zero word also leaves the instruction as it
// was built.
Value *ApplyFastMath(Value *V) {
  auto *I = dyn_cast<Instruction>(V);
  if (!I || !isa<FPMathOperator>(I))
    return V;
  if (unsigned Word = FastMathWord())
    kvt::setVxFastMath(*I, Word);
  return V;
}

// Decodes a type code counted from 1 in runs of six: the run picks the element type, the position
// in it the lane count. Code 15 gives 14 / 6 = 2, float, and 14 % 6 = 2, three lanes, so <3 x
// float>. LLVM integers have no sign, so paired runs such as 3 and 4 yield the same type.
// Out-of-range codes give null.
Type *DType(DataType Code, LLVMContext &Context, unsigned Lanes) {
  if (Code == NoType || Code >= DataTypeEnd)
    return nullptr;
  unsigned Group = (Code - 1) / 6, Position = (Code - 1) % 6;
  static const unsigned PositionLanes[] = {0, 2, 3, 4, 8, 16};
  Type *Elem;
  switch (Group) {
  case 0:
  case 1:
    Elem = Type::getInt64Ty(Context);
    break;
  case 2:
    Elem = Type::getFloatTy(Context);
    break;
  case 3:
  case 4:
    Elem = Type::getInt32Ty(Context);
    break;
  case 5:
    Elem = Type::getHalfTy(Context);
    break;
  case 6:
  case 7:
    Elem = Type::getInt16Ty(Context);
    break;
  case 8:
  case 9:
    Elem = Type::getInt8Ty(Context);
    break;
  default:
    Elem = Type::getInt1Ty(Context);
    break;
  }
  // Lanes matters just for position 0, the entry without a lane count of its own. Its low byte is
  // used, and 0 or 1 gives the plain scalar, not a one-lane vector.
  unsigned N = Position ? PositionLanes[Position] : (Lanes & 0xFF);
  return N > 1 ? FixedVectorType::get(Elem, N) : Elem;
}

Type *IntTypeForBitSize(unsigned Bits, LLVMContext &Context) {
  switch (Bits) {
  case 1:
  case 8:
  case 16:
  case 64:
    return Type::getIntNTy(Context, Bits);
  // Widths not listed above fall back to i32, along with 32 itself. Promote relies on this for i1:
  // one doubling asks for 2 bits and gets i32, while three doublings ask for 8 and get i8.
  default:
    return Type::getInt32Ty(Context);
  }
}

//===----------------------------------------------------------------------===//
// Register
//===----------------------------------------------------------------------===//

Register::Register() : Owner(current()) {}
Register::Register(Value *V) : Val(V), Owner(current()) {}
// A copy belongs to the function current at the time of copying, not to the owner of the source.
// The value and its sign flag are carried over.
Register::Register(const Register &R)
    : Unsigned(R.Unsigned), Val(R.Val), Owner(current()) {}

Register::Register(unsigned char C) : Register((unsigned long)C) {}
Register::Register(unsigned short C) : Register((unsigned long)C) {}
Register::Register(unsigned int C) : Register((unsigned long)C) {}
// Picks the narrowest of 8, 16, 32 and 64 bits that holds the value: 255 is an i8, 256 an i16,
// 65536 an i32. The Unsigned flag must go with it, since a later widening has to zero-extend: 200
// in an i8 would otherwise turn into -56.
Register::Register(unsigned long C) : Unsigned(true), Owner(current()) {
  unsigned Bits = C < 256 ? 8 : C < 65536 ? 16 : C <= 0xFFFFFFFFul ? 32 : 64;
  Val = literal(ConstantInt::get(Type::getIntNTy(ctx(), Bits), C));
}
Register::Register(signed char C) : Register((long)C) {}
Register::Register(short C) : Register((long)C) {}
Register::Register(int C) : Register((long)C) {}
// Same narrowing by signed range: 127 and -128 fit an i8, 128 and -129 need an i16. The flag stays
// signed, so sign extension restores the value when it meets a wider operand.
Register::Register(long C) : Owner(current()) {
  unsigned Bits = (C >= -128 && C <= 127)              ? 8
                  : (C >= -32768 && C <= 32767)        ? 16
                  : (C >= INT32_MIN && C <= INT32_MAX) ? 32
                                                       : 64;
  Val = literal(ConstantInt::getSigned(Type::getIntNTy(ctx(), Bits), C));
}
Register::Register(float C) : Owner(current()) {
  Val = literal(ConstantFP::get(Type::getFloatTy(ctx()), C));
}
// Emits a load at the current insertion point, so the register holds the global's value at that
// point and not its address. The module must already have a non-local global of this name, because
// the lookup result is used at once.
Register::Register(const char *GlobalName) : Owner(current()) {
  Module *M = Owner->GetLLVMFunc()->getParent();
  GlobalVariable *GV = M->getGlobalVariable(GlobalName);
  Val = Builder().CreateLoad(GV->getValueType(), GV);
}

// Owner is left alone: a register stays with the function it was made in, whatever is assigned to
// it.
Register &Register::operator=(const Register &R) {
  Unsigned = R.Unsigned;
  Val = R.Val;
  return *this;
}

Register Register::Make(llvm::Value *V, bool U) {
  Register R(V);
  R.Unsigned = U;
  return R;
}

Type *Register::GetType() const { return Val ? Val->getType() : nullptr; }

unsigned Register::GetBitSize() const {
  // This is the width of one lane, so <4 x i16> gives 16. Pointers give 0, which makes two
  // pointers look equally wide to the promotion helpers. The register must hold a value.
  return GetType()->getScalarSizeInBits();
}

unsigned Register::GetVectorSize() const {
  if (auto *VT = dyn_cast<FixedVectorType>(GetType()))
    return VT->getNumElements();
  return 1;
}

unsigned Register::GetArrayLength() const {
  if (auto *AT = dyn_cast<ArrayType>(GetType()))
    return AT->getNumElements();
  return 0;
}

unsigned Register::GetAddressSpace() const {
  if (auto *PT = dyn_cast<PointerType>(GetType()))
    return PT->getAddressSpace();
  return 7;
}

// Changing signedness emits nothing. The flag lives in the register alone and steers later
// extensions, divisions and comparisons.
Register Register::AsUnsigned() const { return Make(Val, true); }
Register Register::AsSigned() const { return Make(Val, false); }

Register Register::BitCast(Type *T) const {
  return Make(Builder().CreateBitCast(Val, T), false);
}

// The value must be a pointer. Its pointee type is kept and just the address space changes.
Register Register::AddrSpaceCast(unsigned AS) const {
  auto *PT = cast<PointerType>(GetType());
  Type *To = PointerType::get(PT->getPointerElementType(), AS);
  return Make(Builder().CreateAddrSpaceCast(Val, To), false);
}

// Scalars and pointers return themselves for whatever index, so code that loops over lanes also
// works on a one-lane value.
Register Register::GetElement(unsigned Index) const {
  Type *T = GetType();
  if (T->isVectorTy())
    return Make(Builder().CreateExtractElement(Val, Builder().getInt32(Index)),
                Unsigned);
  if (T->isStructTy() || T->isArrayTy())
    return Make(Builder().CreateExtractValue(Val, Index), Unsigned);
  return *this;
}

// The index is a run-time value, and extractvalue takes constant indices only, so structs and
// arrays come back whole here, just as scalars do.
Register Register::GetElement(const Register &Index) const {
  if (!GetType()->isVectorTy())
    return *this;
  Register I = Index;
  unsigned Bits = I.GetBitSize();
  // Brings the index to 32 bits. Narrow ones are zero-extended whatever their flag, as lane
  // numbers are not negative: an unsigned literal 200 sits in an i8 and must stay 200.
  if (Bits == 64)
    I = I.Demote(1);
  else if (Bits < 32)
    I = Make(Builder().CreateZExt(I.GetValue(), Builder().getInt32Ty()),
             I.Unsigned);
  return Make(Builder().CreateExtractElement(Val, I.GetValue()), Unsigned);
}

// Doubles the lane width N times and keeps the lane count. Integers extend by the sign flag, so an
// i8 0xFF becomes 255 when unsigned and -1 when signed. Floating results drop the flag.
Register Register::Promote(unsigned N) const {
  if (N == 0)
    return *this;
  Type *T = GetType();
  unsigned Width = GetBitSize() << N;
  if (isFP(T)) {
    Type *E = Width == 16 ? Builder().getHalfTy() : Builder().getFloatTy();
    return Make(Builder().CreateFPExt(Val, withLanes(E, T)), false);
  }
  Type *To = withLanes(IntTypeForBitSize(Width, T->getContext()), T);
  if (Unsigned)
    return Make(Builder().CreateZExt(Val, To), true);
  return Make(Builder().CreateSExt(Val, To), false);
}

// Halves the lane width N times: an i32 with N = 2 becomes an i8 holding the low 8 bits. The sign
// flag survives for integers, so a later Promote extends the same way.
Register Register::Demote(unsigned N) const {
  if (N == 0)
    return *this;
  Type *T = GetType();
  unsigned Width = GetBitSize() >> N;
  if (isFP(T)) {
    Type *E = Width == 16 ? Builder().getHalfTy() : Builder().getFloatTy();
    return Make(Builder().CreateFPTrunc(Val, withLanes(E, T)), false);
  }
  Type *To = withLanes(IntTypeForBitSize(Width, T->getContext()), T);
  return Make(Builder().CreateTrunc(Val, To), Unsigned);
}

//===----------------------------------------------------------------------===//
// Operand harmonisation
//===----------------------------------------------------------------------===//

Register SplatToShapeOf(const Register &Scalar, unsigned Lanes) {
  // The scalar is viewed as a one-lane vector and shuffled with a mask of zeros, so four lanes use
  // {0, 0, 0, 0} and each reads lane 0. The flag is reapplied at the end because a register made
  // from a bare Value starts as signed.
  IRBuilder<> &B = Builder();
  Type *One = FixedVectorType::get(Scalar.GetType(), 1);
  Value *V1 = B.CreateBitCast(Scalar.GetValue(), One);
  SmallVector<int, 16> Mask(Lanes, 0);
  Value *S = B.CreateShuffleVector(V1, V1, Mask);
  Register R(S);
  return Scalar.IsUnsigned() ? R.AsUnsigned() : R;
}

// Only a scalar paired with a vector is changed. Two vectors are left as they are, so their lane
// counts must already agree.
void MatchVectorShapes(Register &A, Register &B) {
  bool AV = A.GetType()->isVectorTy(), BV = B.GetType()->isVectorTy();
  if (BV && !AV)
    A = SplatToShapeOf(A, B.GetVectorSize());
  else if (AV && !BV)
    B = SplatToShapeOf(B, A.GetVectorSize());
}

// Widens the narrower operand by its own sign flag, not by that of the wider one. It extends to
// the whole type of the other operand, lanes included, so MatchVectorShapes has to run first.
// Floats and pointers are left alone.
void PromoteIntegerOperands(Register &A, Register &B) {
  unsigned WA = A.GetBitSize(), WB = B.GetBitSize();
  if (WA == WB || !A.GetType()->isIntOrIntVectorTy() ||
      !B.GetType()->isIntOrIntVectorTy())
    return;
  Register &N = WA < WB ? A : B;
  const Register &W = WA < WB ? B : A;
  IRBuilder<> &IRB = Builder();
  if (N.IsUnsigned())
    N = Register(IRB.CreateZExt(N.GetValue(), W.GetType())).AsUnsigned();
  else
    N = Register(IRB.CreateSExt(N.GetValue(), W.GetType()));
}

// Unlike integers, floats meet at the narrower width: float plus half is computed in half. The
// target is the whole type of the narrow operand, so shapes must match beforehand.
void MatchFloatWidths(Register &A, Register &B) {
  unsigned WA = A.GetBitSize(), WB = B.GetBitSize();
  if (WA == WB)
    return;
  Register &Wide = WA > WB ? A : B;
  const Register &Narrow = WA > WB ? B : A;
  Wide = Register(Builder().CreateFPTrunc(Wide.GetValue(), Narrow.GetType()));
}

// Reinterprets the bits and converts no number: 1.0f becomes 0x3F800000. Integers and pointers
// pass through with their flag, while a cast float comes out signed.
Register BitCastToInteger(const Register &X) {
  Type *T = X.GetType();
  if (!isFP(T))
    return X;
  Type *I = withLanes(IntTypeForBitSize(X.GetBitSize(), T->getContext()), T);
  return Register(Builder().CreateBitCast(X.GetValue(), I));
}

namespace {

// Back to a floating type of the same size; other sizes are outside the
// language and keep the integer.
Register castBack(const Register &R, Type *T) {
  // The total size is compared, lanes included. A float combined with an i64 has a 64-bit result,
  // which cannot be cast to a 32-bit float and stays an i64.
  if (R.GetType()->getPrimitiveSizeInBits() != T->getPrimitiveSizeInBits())
    return R.AsSigned();
  return Register(Builder().CreateBitCast(R.GetValue(), T));
}

enum class ArithOp { Add, Sub, Mul, Div };

// Common path of the four arithmetic operators. Shapes are matched first, since the width helpers
// need equal lane counts; then the operand types choose between pointer stepping, integer,
// floating and mixed arithmetic.
Register arith(ArithOp Op, const Register &A0, const Register &B0) {
  Register A = A0, B = B0;
  MatchVectorShapes(A, B);
  IRBuilder<> &IRB = Builder();
  Type *TA = A.GetType(), *TB = B.GetType();
  // Pointer plus integer steps by whole pointees, not bytes: adding 2 to a float pointer moves it
  // 8 bytes. This test must precede the integer path, which also accepts pointers but would emit a
  // plain add.
  if (Op == ArithOp::Add && TA->isPointerTy())
    return Register(
        IRB.CreateGEP(TA->getPointerElementType(), A.GetValue(), B.GetValue()));
  bool IA = isIntLike(TA), IB = isIntLike(TB);
  if (IA && IB) {
    // One unsigned operand is enough to mark the result unsigned.
    bool U = A.IsUnsigned() || B.IsUnsigned();
    PromoteIntegerOperands(A, B);
    Value *L = A.GetValue(), *R = B.GetValue(), *V;
    switch (Op) {
    case ArithOp::Add:
      V = IRB.CreateAdd(L, R);
      break;
    case ArithOp::Sub:
      V = IRB.CreateSub(L, R);
      break;
    case ArithOp::Mul:
      V = IRB.CreateMul(L, R);
      break;
    case ArithOp::Div:
      // The left operand's flag alone picks the division, as it picks the predicate in Compare.
      V = A.IsUnsigned() ? IRB.CreateUDiv(L, R) : IRB.CreateSDiv(L, R);
      break;
    }
    Register Res(V);
    return U ? Res.AsUnsigned() : Res;
  }
  if (!IA && !IB) {
    MatchFloatWidths(A, B);
    Value *L = A.GetValue(), *R = B.GetValue(), *V;
    switch (Op) {
    case ArithOp::Add:
      V = IRB.CreateFAdd(L, R);
      break;
    case ArithOp::Sub:
      V = IRB.CreateFSub(L, R);
      break;
    case ArithOp::Mul:
      V = IRB.CreateFMul(L, R);
      break;
    case ArithOp::Div:
      V = IRB.CreateFDiv(L, R);
      break;
    }
    // The builder may have folded two constants, so V need not be an instruction; ApplyFastMath
    // copes with both.
    return Register(ApplyFastMath(V));
  }
  // Mixed: the integer instruction on the float's bit pattern.
  Type *FPType = IA ? TB : TA;
  // Adding the literal 1 to 1.0f takes this path: 0x3F800000 + 1 is 0x3F800001, the next float up,
  // and not 2.0f. FPType was taken before these casts because A and B lose their floating type
  // here.
  A = BitCastToInteger(A);
  B = BitCastToInteger(B);
  PromoteIntegerOperands(A, B);
  Value *L = A.GetValue(), *R = B.GetValue(), *V;
  switch (Op) {
  case ArithOp::Add:
    V = IRB.CreateAdd(L, R);
    break;
  case ArithOp::Sub:
    V = IRB.CreateSub(L, R);
    break;
  case ArithOp::Mul:
    V = IRB.CreateMul(L, R);
    break;
  case ArithOp::Div:
    V = IRB.CreateSDiv(L, R);
    break;
  }
  return castBack(Register(V), FPType);
}

enum class BitOp { And, Or, Xor, AShr, Shl, LShr };

Register bitwise(BitOp Op, const Register &A0, const Register &B0) {
  Register A = A0, B = B0;
  MatchVectorShapes(A, B);
  // The types are noted after splatting and before the integer casts, so that castBack can restore
  // a float vector with its full lane count.
  Type *OrigA = A.GetType(), *OrigB = B.GetType();
  bool AF = isFP(OrigA), BF = isFP(OrigB);
  A = BitCastToInteger(A);
  B = BitCastToInteger(B);
  PromoteIntegerOperands(A, B);
  IRBuilder<> &IRB = Builder();
  Value *L = A.GetValue(), *R = B.GetValue(), *V = nullptr;
  // Masking with all ones, or below OR with zero, hands back the left value without an
  // instruction. L is already widened, so the result has the right width. Literals are
  // instructions and do not match; constants passed in as a Value can.
  if (Op == BitOp::And)
    if (auto *CI = dyn_cast<ConstantInt>(R))
      if (CI->isMinusOne())
        V = L;
  if (Op == BitOp::Or)
    if (auto *C = dyn_cast<Constant>(R))
      if (C->isNullValue())
        V = L;
  if (!V) {
    switch (Op) {
    case BitOp::And:
      V = IRB.CreateAnd(L, R);
      break;
    case BitOp::Or:
      V = IRB.CreateOr(L, R);
      break;
    case BitOp::Xor:
      V = IRB.CreateXor(L, R);
      break;
    case BitOp::AShr:
      V = IRB.CreateAShr(L, R);
      break;
    case BitOp::Shl:
      V = IRB.CreateShl(L, R);
      break;
    case BitOp::LShr:
      V = IRB.CreateLShr(L, R);
      break;
    }
  }
  Register Res(V);
  // A shift takes its type and sign from the left operand; those of the amount do not count. A
  // wider amount still widens the left operand first, so an i8 shifted by an i32 yields an i32.
  if (Op == BitOp::Shl || Op == BitOp::LShr) {
    if (AF)
      return castBack(Res, OrigA);
    return A.IsUnsigned() ? Res.AsUnsigned() : Res;
  }
  // For the symmetric operators a float on either side makes the result a float again, the left
  // one having priority. A float ANDed with 0x7FFFFFFF thus returns as a float with its sign bit
  // cleared.
  if (AF)
    return castBack(Res, OrigA);
  if (BF)
    return castBack(Res, OrigB);
  return (A.IsUnsigned() || B.IsUnsigned()) ? Res.AsUnsigned() : Res;
}

// Truth is judged on the bit pattern, lane by lane for vectors. So -0.0f, whose pattern is
// 0x80000000, counts as true, unlike in C. An i1 is used as it is.
Register toBool(const Register &X) {
  if (X.GetType()->getScalarType()->isIntegerTy(1))
    return X;
  Register I = BitCastToInteger(X);
  return I != Register(0);
}

} // namespace

Register Register::Add(const Register &B) const {
  return arith(ArithOp::Add, *this, B);
}
Register Register::Sub(const Register &B) const {
  return arith(ArithOp::Sub, *this, B);
}
Register Register::Mul(const Register &B) const {
  return arith(ArithOp::Mul, *this, B);
}
Register Register::Div(const Register &B) const {
  return arith(ArithOp::Div, *this, B);
}
Register Register::BAnd(const Register &B) const {
  return bitwise(BitOp::And, *this, B);
}
Register Register::BOr(const Register &B) const {
  return bitwise(BitOp::Or, *this, B);
}
Register Register::BXor(const Register &B) const {
  return bitwise(BitOp::Xor, *this, B);
}
Register Register::Shl(const Register &B) const {
  return bitwise(BitOp::Shl, *this, B);
}
// The shift is logical even for signed registers: an i32 of -8 shifted right by 1 gives
// 0x7FFFFFFC, not -4.
Register Register::Shr(const Register &B) const {
  return bitwise(BitOp::LShr, *this, B);
}

// Floats have their bit pattern inverted and are cast back; the size is unchanged, so the cast
// back succeeds.
Register Register::BNot() const {
  Type *T = GetType();
  Register I = BitCastToInteger(*this);
  Register Res(Builder().CreateNot(I.GetValue()));
  if (isFP(T))
    return castBack(Res, T);
  return Unsigned ? Res.AsUnsigned() : Res;
}

Register Register::LNot() const { return toBool(*this).BNot(); }
// There is no short circuit: the code for both operands has been emitted before this runs, and the
// two i1 results, or vectors of them, are combined bitwise. LOr works alike.
Register Register::LAnd(const Register &B) const {
  return toBool(*this).BAnd(toBool(B));
}
Register Register::LOr(const Register &B) const {
  return toBool(*this).BOr(toBool(B));
}

// Callers give the integer predicate in its signed form, and it is switched to the unsigned one
// here when needed. The result is an i1, or a vector of i1 for vector operands.
template <unsigned FPPred, unsigned IntPred>
Register Register::Compare(const Register &A0, const Register &B0) {
  Register A = A0, B = B0;
  MatchVectorShapes(A, B);
  IRBuilder<> &IRB = Builder();
  if (isIntLike(A.GetType()) && isIntLike(B.GetType())) {
    PromoteIntegerOperands(A, B);
    auto P = static_cast<CmpInst::Predicate>(IntPred);
    // The left operand decides: a signed x < 10u remains a signed comparison. Equality predicates
    // have no signed form and are left as they are.
    if (A.IsUnsigned() && ICmpInst::isSigned(P))
      P = ICmpInst::getUnsignedPredicate(P);
    return Register(IRB.CreateICmp(P, A.GetValue(), B.GetValue()));
  }
  MatchFloatWidths(A, B);
  auto P = static_cast<CmpInst::Predicate>(FPPred);
  return Register(ApplyFastMath(IRB.CreateFCmp(P, A.GetValue(), B.GetValue())));
}

Register operator+(const Register &A, const Register &B) { return A.Add(B); }
Register operator-(const Register &A, const Register &B) { return A.Sub(B); }
Register operator*(const Register &A, const Register &B) { return A.Mul(B); }
Register operator/(const Register &A, const Register &B) { return A.Div(B); }
Register operator&(const Register &A, const Register &B) { return A.BAnd(B); }
Register operator|(const Register &A, const Register &B) { return A.BOr(B); }
Register operator^(const Register &A, const Register &B) { return A.BXor(B); }
Register operator<<(const Register &A, const Register &B) { return A.Shl(B); }
Register operator>>(const Register &A, const Register &B) { return A.Shr(B); }
Register operator~(const Register &A) { return A.BNot(); }
Register operator!(const Register &A) { return A.LNot(); }
Register operator&&(const Register &A, const Register &B) { return A.LAnd(B); }
Register operator||(const Register &A, const Register &B) { return A.LOr(B); }
// Ordered equality is false when a NaN is involved, and the inequality below is unordered and true
// then, so the two stay exact opposites and x != x detects a NaN.
Register operator==(const Register &A, const Register &B) {
  return Register::Compare<CmpInst::FCMP_OEQ, CmpInst::ICMP_EQ>(A, B);
}
Register operator!=(const Register &A, const Register &B) {
  return Register::Compare<CmpInst::FCMP_UNE, CmpInst::ICMP_NE>(A, B);
}
// The four relational operators are ordered, hence false on NaN. For floats !(a < b) is therefore
// not the same as a >= b.
Register operator<(const Register &A, const Register &B) {
  return Register::Compare<CmpInst::FCMP_OLT, CmpInst::ICMP_SLT>(A, B);
}
Register operator<=(const Register &A, const Register &B) {
  return Register::Compare<CmpInst::FCMP_OLE, CmpInst::ICMP_SLE>(A, B);
}
Register operator>(const Register &A, const Register &B) {
  return Register::Compare<CmpInst::FCMP_OGT, CmpInst::ICMP_SGT>(A, B);
}
Register operator>=(const Register &A, const Register &B) {
  return Register::Compare<CmpInst::FCMP_OGE, CmpInst::ICMP_SGE>(A, B);
}

} // namespace Internal

// Scopes nest through the counter, and exact mode ends when the outermost one is destroyed. The
// function is remembered, so the destructor lowers the same counter even if another function has
// become current.
ExactArithmetic::ExactArithmetic() : F(Internal::current()) { ++F->ExactDepth; }
ExactArithmetic::~ExactArithmetic() { --F->ExactDepth; }

//===----------------------------------------------------------------------===//
// var
//===----------------------------------------------------------------------===//

using Internal::Register;

// Reports a write to the owning function. The constructors below, save the one taking a global's
// name, and the assignments go through here; a new way to change the value must do so too, or the
// owner will not learn of it.
void var::Record() {
  if (Owner)
    Owner->RegisterWasWritten(*this);
}

// Copying a var makes a separate variable and counts as its first write. Later writes to either do
// not touch the other.
var::var(const var &V) : Register(static_cast<const Register &>(V)) {
  Record();
}
var::var(const Register &R) : Register(R) { Record(); }
var::var(llvm::Value *V) : Register(V) { Record(); }
var::var(unsigned char C) : Register(C) { Record(); }
var::var(unsigned short C) : Register(C) { Record(); }
var::var(unsigned int C) : Register(C) { Record(); }
var::var(signed char C) : Register(C) { Record(); }
var::var(short C) : Register(C) { Record(); }
var::var(int C) : Register(C) { Record(); }
var::var(float C) : Register(C) { Record(); }
// Loading a global is not reported as a write; a later assignment to the variable is.
var::var(const char *GlobalName) : Register(GlobalName) {}

var::~var() {
  if (Owner)
    Owner->RegisterWasDeleted(*this);
}

// The base assignment must come first, so that the owner sees the new value when it is told of the
// write.
var &var::operator=(const Register &R) {
  Register::operator=(R);
  Record();
  return *this;
}
// Without this overload, assigning one var to another would pick the implicit copy assignment and
// bypass Record. The cast selects the Register overload; without it the function would call
// itself.
var &var::operator=(const var &V) {
  return *this = static_cast<const Register &>(V);
}
// The compound forms replace the value, and its type may change with it: an i8 variable becomes an
// i32 after adding an i32.
var &var::operator+=(const Register &R) { return *this = Add(R); }
var &var::operator-=(const Register &R) { return *this = Sub(R); }
var &var::operator*=(const Register &R) { return *this = Mul(R); }
var &var::operator/=(const Register &R) { return *this = Div(R); }
var &var::operator|=(const Register &R) { return *this = BOr(R); }
var &var::operator&=(const Register &R) { return *this = BAnd(R); }
var &var::operator^=(const Register &R) { return *this = BXor(R); }
var &var::operator>>=(const Register &R) { return *this = Shr(R); }
var &var::operator<<=(const Register &R) { return *this = Shl(R); }

// On a pointer variable this advances by one pointee, through the GEP path of Add. The result is a
// plain Register, so using it further does not write the variable again.
Register var::operator++() {
  *this = Add(Unsigned ? Register(1u) : Register(1));
  return Register(*this);
}
Register var::operator--() {
  *this = Sub(Unsigned ? Register(1u) : Register(1));
  return Register(*this);
}
Register var::operator++(int) {
  // Old keeps the earlier SSA value, which the increment does not alter; the increment just points
  // the variable at a new one.
  Register Old(*this);
  ++*this;
  return Old;
}
Register var::operator--(int) {
  Register Old(*this);
  --*this;
  return Old;
}

// On a pointer this yields the address of the element and loads nothing; on other values it yields
// the element itself.
Register var::operator[](unsigned Index) const {
  auto *PT = dyn_cast<PointerType>(GetType());
  if (!PT)
    return GetElement(Index);
  IRBuilder<> &B = Internal::Builder();
  Type *Elem = PT->getPointerElementType();
  Value *Ptr = Val;
  // A pointer to a vector is viewed as a pointer to an array of its lanes, so that indexing goes
  // into the vector and does not step over it. With <4 x float> and index 2 the result is a float
  // pointer 8 bytes in.
  if (auto *VT = dyn_cast<FixedVectorType>(Elem)) {
    Elem = ArrayType::get(VT->getElementType(), VT->getNumElements());
    Ptr = B.CreateBitCast(Ptr, PointerType::get(Elem, PT->getAddressSpace()));
  }
  // The leading 0 goes through the pointer itself and the second index picks the element. For
  // other pointees, below, the single index steps by whole pointees.
  if (Elem->isArrayTy())
    return Register(B.CreateGEP(Elem, Ptr, {B.getInt32(0), B.getInt32(Index)}));
  return Register(B.CreateGEP(Elem, Ptr, B.getInt32(Index)));
}

Register var::operator[](const Register &Index) const {
  return GetElement(Index);
}

//===----------------------------------------------------------------------===//
// vector
//===----------------------------------------------------------------------===//

vector::vector(unsigned char N) : Lanes(N) {
  IRBuilder<> &B = Internal::Builder();
  // In the entry block wherever the vector is made: an alloca elsewhere is
  // dynamic, and inlining the body then brackets it with a stack save and
  // restore, which the target has not.
  IRBuilder<> Entry(B.getContext());
  BasicBlock &First = B.GetInsertBlock()->getParent()->getEntryBlock();
  Entry.SetInsertPoint(&First, First.getFirstInsertionPt());
  // The element type is unknown until the first assignment, so float holds the place; operator=
  // then swaps in an alloca of the real type.
  Storage = Entry.CreateAlloca(FixedVectorType::get(B.getFloatTy(), N));
}

// The chosen lane is kept in the object until the next subscript, so a later assignment or
// conversion without one still addresses that lane.
vector &vector::operator[](unsigned Index) {
  Selected = Internal::Builder().getInt32(Index);
  return *this;
}

vector &vector::operator[](const Register &Index) {
  IRBuilder<> &B = Internal::Builder();
  Selected = B.CreateZExtOrTrunc(Index.GetValue(), B.getInt32Ty());
  return *this;
}

vector &vector::operator=(const Register &V) {
  IRBuilder<> &B = Internal::Builder();
  // The first stored value, which must be a scalar, fixes the element type; later ones must have
  // the same type, as insertelement demands.
  if (!Type) {
    Type = FixedVectorType::get(V.GetType(), Lanes);
    // The new alloca goes right before the placeholder and so stays in the entry block. The
    // placeholder can be erased only if nothing uses it, so the vector must not be read before its
    // first assignment.
    auto *Real = new AllocaInst(Type, Storage->getType()->getAddressSpace(), "",
                                Storage);
    Storage->eraseFromParent();
    Storage = Real;
    // Each lane store reads the whole vector: it starts as zeros, so that
    // no lane is read before anything wrote it, wherever the lanes are
    // stored.
    Constant *Zeros = Constant::getNullValue(Type);
    // The zeros are stored directly behind the alloca, ahead of the code that uses it. If the
    // alloca is the last instruction of its block there is no successor to insert before, and the
    // store is appended.
    if (Instruction *Next = Real->getNextNode())
      new StoreInst(Zeros, Real, Next);
    else
      new StoreInst(Zeros, Real, Real->getParent());
  }
  // A lane write loads the whole vector, replaces one lane and stores it back; the other lanes
  // keep their values. With no subscript so far, lane 0 is written.
  llvm::Value *Whole = B.CreateLoad(Type, Storage);
  Whole = B.CreateInsertElement(Whole, V.GetValue(),
                                Selected ? Selected : B.getInt32(0));
  B.CreateStore(Whole, Storage);
  return *this;
}

// Yields the selected lane if a subscript was used, otherwise the full vector. Each conversion
// emits a fresh load, so it sees the stores made so far.
vector::operator Register() const {
  IRBuilder<> &B = Internal::Builder();
  llvm::Value *Whole = B.CreateLoad(Storage->getAllocatedType(), Storage);
  if (Selected)
    return Register(B.CreateExtractElement(Whole, Selected));
  return Register(Whole);
}

// In contrast to the conversion above, a selected lane does not narrow the result: a vector of
// several lanes is returned whole. A single lane comes back as a scalar instead of a <1 x T>.
Register vector::convertToRegister() const {
  IRBuilder<> &B = Internal::Builder();
  llvm::Value *Whole = B.CreateLoad(Storage->getAllocatedType(), Storage);
  if (Lanes == 1)
    return Register(
        B.CreateExtractElement(Whole, Selected ? Selected : B.getInt32(0)));
  return Register(Whole);
}

} // namespace LLVMIRWriter
