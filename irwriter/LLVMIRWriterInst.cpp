//===- LLVMIRWriterInst.cpp - Intrinsic calls, memory, queries, returns ---===//
//
// Target intrinsics are declared by the maker's LLVM layer, which keeps the
// overload slots LLVM 14's verifier expects whatever operand types are
// passed; every call takes its callee's calling convention. The relaxed and
// precise bits of the fast-math word travel as metadata, never as LLVM's
// contract and afn.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "LLVMIRWriter.h"
#include "Utility.h"
#include "platform/kvt/VxFastMath.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;
using llvm::kvt::VxIntrinsic;

namespace LLVMIRWriter {
using Internal::Builder;
using Internal::Register;

namespace Internal {

// Ops points to N operand pointers. The operand types, in order, form the overload list, and the
// result is flagged unsigned if at least one operand is. That flag does not choose the intrinsic:
// a caller that needs a signed and an unsigned form must pick the ID itself.
template <unsigned N>
Register CallIntrinsic(VxIntrinsic ID, const Register *const *Ops) {
  bool U = false;
  SmallVector<Type *, 5> Types;
  SmallVector<Value *, 5> Args;
  for (unsigned I = 0; I < N; ++I) {
    U |= Ops[I]->IsUnsigned();
    Types.push_back(Ops[I]->GetType());
    Args.push_back(Ops[I]->GetValue());
  }
  llvm::Function *Decl = BuiltinsWriterPass::GetIntrinsic(ID, Types);
  // This ends the whole process, unlike a writer that declines a body, so IDs and operand types
  // have to be right before the call.
  if (!Decl)
    report_fatal_error("LLVMIRWriter: cannot declare intrinsic " +
                       Twine(static_cast<unsigned>(ID)));
  CallInst *CI = Utility::CreateCall(Builder(), Decl, Args);
  ApplyFastMath(CI);
  Register R(CI);
  return U ? R.AsUnsigned() : R;
}

// Negation is the target's instruction, for integers and floats alike.
Register operator-(const Register &A) {
  const Register *Ops[] = {&A};
  return CallIntrinsic<1>(kvt::zrc_neg, Ops);
}

// The template's body is in this file only, so other files can link just the operand counts listed
// here. Four is not among them; using it elsewhere needs another line.
template Register CallIntrinsic<0>(VxIntrinsic, const Register *const *);
template Register CallIntrinsic<1>(VxIntrinsic, const Register *const *);
template Register CallIntrinsic<2>(VxIntrinsic, const Register *const *);
template Register CallIntrinsic<3>(VxIntrinsic, const Register *const *);
template Register CallIntrinsic<5>(VxIntrinsic, const Register *const *);

} // namespace Internal

namespace {

// The array holds addresses of the caller's operands and is needed only during the call. The same
// goes for call2 and call3.
Register call1(VxIntrinsic ID, const Register &A) {
  const Register *Ops[] = {&A};
  return Internal::CallIntrinsic<1>(ID, Ops);
}
Register call2(VxIntrinsic ID, const Register &A, const Register &B) {
  const Register *Ops[] = {&A, &B};
  return Internal::CallIntrinsic<2>(ID, Ops);
}
Register call3(VxIntrinsic ID, const Register &A, const Register &B,
               const Register &C) {
  const Register *Ops[] = {&A, &B, &C};
  return Internal::CallIntrinsic<3>(ID, Ops);
}

// Splats a scalar operand to the other's lane count.
void splatPair(Register &A, Register &B) { Internal::MatchVectorShapes(A, B); }

// Widening fills with zeros even for a signed operand, so an 8-bit -1 becomes 255. The flag of R
// is carried over to the new value.
Register toI32(const Register &R) {
  IRBuilder<> &B = Builder();
  if (R.GetType()->isIntegerTy(32))
    return R;
  Register Res(B.CreateZExtOrTrunc(R.GetValue(), B.getInt32Ty()));
  return R.IsUnsigned() ? Res.AsUnsigned() : Res;
}

// Counts the doublings or halvings between two widths, in either order: 8 and 32 have the ratio 4
// and give 2. Neither width may be 0, and the ratio should be a power of two, as the logarithm
// rounds down.
unsigned log2Ratio(unsigned A, unsigned B) {
  return Log2_32(A > B ? A / B : B / A);
}

} // namespace

namespace Inst {

Register Abs(const Register &X) {
  if (X.IsUnsigned())
    return X;
  // This test is false for vectors, so only scalar floats reach fabs; integers and vectors go to
  // zrc_abs.
  if (X.GetType()->isFloatingPointTy())
    return call1(kvt::fabs, X);
  return call1(kvt::zrc_abs, X);
}
// From here to SinHP the operations differ only in the intrinsic. Overload, unsigned flag and
// fast-math marks come from CallIntrinsic.
Register AtanHP(const Register &X) { return call1(kvt::zrc_atan, X); }
Register Ceil(const Register &X) { return call1(kvt::ceil, X); }
Register CosHP(const Register &X) { return call1(kvt::cos, X); }
Register Cbs(const Register &X) { return call1(kvt::ctpop, X); }
Register DsX(const Register &X) { return call1(kvt::zrc_dsx, X); }
Register DsY(const Register &X) { return call1(kvt::zrc_dsy, X); }
Register Exp2(const Register &X) { return call1(kvt::exp2, X); }
Register Floor(const Register &X) { return call1(kvt::floor, X); }
Register Frac(const Register &X) { return call1(kvt::zrc_frac, X); }
Register Ftb(const Register &X) { return call1(kvt::zrc_ftb, X); }
Register Ctlzs(const Register &X) { return call1(kvt::zrc_ctlzs, X); }
Register Log2(const Register &X) { return call1(kvt::log2, X); }
Register Recip(const Register &X) { return call1(kvt::zrc_recip, X); }
Register Rsqrt(const Register &X) { return call1(kvt::zrc_rsqrt, X); }
Register Sqrt(const Register &X) { return call1(kvt::sqrt, X); }
Register SinHP(const Register &X) { return call1(kvt::sin, X); }

Register LSBPos(const Register &X) {
  // The second operand of LLVM's cttz says whether a zero input may give an undefined result.
  // False asks for a defined one, the bit width, so an i32 zero gives 32.
  Register False(ConstantInt::getFalse(X.GetType()->getContext()));
  Register R = call2(kvt::cttz, X, False);
  // Sets the flag from X alone, whatever CallIntrinsic derived from both operands.
  return X.IsUnsigned() ? R.AsUnsigned() : R.AsSigned();
}

// One unsigned operand is enough for the unsigned form, as in C's rules for mixed operands. AddL,
// SubH and SubL choose the same way, so the two halves of a wide operation agree.
Register AddH(const Register &A, const Register &B) {
  return call2(A.IsUnsigned() || B.IsUnsigned() ? kvt::zrc_uaddhi
                                                : kvt::zrc_addhi,
               A, B);
}
Register AddL(const Register &A, const Register &B) {
  return call2(A.IsUnsigned() || B.IsUnsigned() ? kvt::zrc_uaddlo
                                                : kvt::zrc_addlo,
               A, B);
}
Register SubH(const Register &A, const Register &B) {
  return call2(A.IsUnsigned() || B.IsUnsigned() ? kvt::zrc_usubhi
                                                : kvt::zrc_subhi,
               A, B);
}
Register SubL(const Register &A, const Register &B) {
  return call2(A.IsUnsigned() || B.IsUnsigned() ? kvt::zrc_usublo
                                                : kvt::zrc_sublo,
               A, B);
}
// Here both operands must be unsigned, since the choice sets the limits of the result. For 32
// bits, 0xFFFFFFFF plus 1 stays at 0xFFFFFFFF in the unsigned form, while the signed form computes
// -1 + 1 = 0. A mixed pair uses the signed form, yet CallIntrinsic still flags its result
// unsigned. SubSat follows the same rule.
Register AddSat(const Register &A, const Register &B) {
  return call2(A.IsUnsigned() && B.IsUnsigned() ? kvt::zrc_uaddsat
                                                : kvt::zrc_addsat,
               A, B);
}
Register SubSat(const Register &A, const Register &B) {
  return call2(A.IsUnsigned() && B.IsUnsigned() ? kvt::zrc_usubsat
                                                : kvt::zrc_subsat,
               A, B);
}
// Only A's flag selects the form, here and in MulL, so a mixed pair depends on operand order. It
// matters for the high half: 0xFFFFFFFF times 2 has the high word 1 when unsigned and -1 when
// signed.
Register MulH(const Register &A, const Register &B) {
  return call2(A.IsUnsigned() ? kvt::zrc_umulhi : kvt::zrc_mulhi, A, B);
}
Register MulL(const Register &A, const Register &B) {
  return call2(A.IsUnsigned() ? kvt::zrc_umullo : kvt::zrc_mullo, A, B);
}
// The two factors decide; the flag of the addend C is not looked at. MadL does the same.
Register MadH(const Register &A, const Register &B, const Register &C) {
  return call3(A.IsUnsigned() || B.IsUnsigned() ? kvt::zrc_umadhi
                                                : kvt::zrc_madhi,
               A, B, C);
}
Register MadL(const Register &A, const Register &B, const Register &C) {
  return call3(A.IsUnsigned() || B.IsUnsigned() ? kvt::zrc_umadlo
                                                : kvt::zrc_madlo,
               A, B, C);
}
Register MadSat(const Register &A, const Register &B, const Register &C) {
  // Like AddSat, the unsigned limits apply only if all three operands are unsigned.
  bool AllU = A.IsUnsigned() && B.IsUnsigned() && C.IsUnsigned();
  return call3(AllU ? kvt::zrc_umadsat : kvt::zrc_madsat, A, B, C);
}
Register Rotate(const Register &X, const Register &N) {
  return call2(kvt::zrc_rotl, X, N);
}

Register Smear(const Register &S, const Register &V) {
  // Smearing needs a scalar S and a vector V. Anything else returns an empty Register, so the
  // caller has to test the result before using it.
  if (S.GetType()->isVectorTy() || !V.GetType()->isVectorTy())
    return Register();
  return Internal::SplatToShapeOf(S, V.GetVectorSize());
}

Register Cross(const Register &A0, const Register &B0) {
  // Splatting rewrites its arguments in place, so the pair is copied first. Dot, Max, Min, AShr
  // and Select copy their operands for the same reason.
  Register A = A0, B = B0;
  splatPair(A, B);
  return call2(kvt::zrc_cross, A, B);
}

Register Dot(const Register &A0, const Register &B0) {
  Register A = A0, B = B0;
  splatPair(A, B);
  // The element width chooses the form: 32 bits take zrc_dot, every other width takes zrc_dot16.
  return call2(A.GetBitSize() == 32 ? kvt::zrc_dot : kvt::zrc_dot16, A, B);
}

Register Max(const Register &A0, const Register &B0) {
  Register A = A0, B = B0;
  splatPair(A, B);
  // Floats are sorted out first because the sign flag means nothing for them. For integers A's
  // flag alone selects the form, as it does in Min.
  if (A.GetType()->isFPOrFPVectorTy())
    return call2(kvt::maxnum, A, B);
  return call2(A.IsUnsigned() ? kvt::zrc_umax : kvt::zrc_max, A, B);
}

Register Min(const Register &A0, const Register &B0) {
  Register A = A0, B = B0;
  splatPair(A, B);
  if (A.GetType()->isFPOrFPVectorTy())
    return call2(kvt::minnum, A, B);
  return call2(A.IsUnsigned() ? kvt::zrc_umin : kvt::zrc_min, A, B);
}

Register Clamp(const Register &X, const Register &Lo, const Register &Hi) {
  // The upper bound is applied last and wins when the bounds cross: X = 5, Lo = 8, Hi = 3 gives
  // Max = 8 and then 3.
  return Min(Max(X, Lo), Hi);
}

// All three operands are brought to the type of the narrowest one, so a half with two floats is
// computed as half. With equal widths nothing is converted.
Register Mad(const Register &A0, const Register &B0, const Register &C0) {
  Register Ops[] = {A0, B0, C0};
  Register *Narrow = &Ops[0];
  for (Register &R : Ops)
    if (R.GetBitSize() < Narrow->GetBitSize())
      Narrow = &R;
  // Read before the loop rewrites the operands. To is the full type including lanes, so an operand
  // that is narrowed must be floating and have the same lane count.
  Type *To = Narrow->GetType();
  for (Register &R : Ops)
    if (R.GetBitSize() > To->getScalarSizeInBits())
      R = Register(Builder().CreateFPTrunc(R.GetValue(), To));
  return call3(kvt::fma, Ops[0], Ops[1], Ops[2]);
}

Register AShr(const Register &A0, const Register &B0) {
  Register A = A0, B = B0;
  Internal::MatchVectorShapes(A, B);
  // Taken after the shapes are matched, so that casting the result back uses the final lane count.
  Type *OrigA = A.GetType(), *OrigB = B.GetType();
  A = Internal::BitCastToInteger(A);
  B = Internal::BitCastToInteger(B);
  Internal::PromoteIntegerOperands(A, B);
  // The shift fills with the sign bit even when an operand is unsigned; the flag is only passed on
  // to the result.
  Register R(Builder().CreateAShr(A.GetValue(), B.GetValue()));
  // A floating operand was shifted as its bit pattern, and the result returns to that floating
  // type. A's type has priority over B's.
  if (OrigA->isFPOrFPVectorTy())
    return R.BitCast(OrigA);
  if (OrigB->isFPOrFPVectorTy())
    return R.BitCast(OrigB);
  return A.IsUnsigned() || B.IsUnsigned() ? R.AsUnsigned() : R;
}

Register Select(const Register &Cond, const Register &X0, const Register &Y0) {
  Register X = X0, Y = Y0;
  unsigned Lanes = 1;
  // If several operands are vectors, the last one sets the count, so they are expected to agree.
  for (const Register *R : {&Cond, &X0, &Y0})
    if (R->GetType()->isVectorTy())
      Lanes = R->GetVectorSize();
  // Only the two choices are splatted. A scalar condition stays as it is, because LLVM lets a
  // single i1 choose between whole vectors.
  if (Lanes > 1) {
    if (!X.GetType()->isVectorTy())
      X = Internal::SplatToShapeOf(X, Lanes);
    if (!Y.GetType()->isVectorTy())
      Y = Internal::SplatToShapeOf(Y, Lanes);
  }
  if (X.GetType()->isIntOrIntVectorTy() && Y.GetType()->isIntOrIntVectorTy())
    Internal::PromoteIntegerOperands(X, Y);
  Register R(
      Builder().CreateSelect(Cond.GetValue(), X.GetValue(), Y.GetValue()));
  // The flags come from the original operands, since X and Y may have been replaced by splatted or
  // promoted values.
  return X0.IsUnsigned() || Y0.IsUnsigned() ? R.AsUnsigned() : R;
}

//===----------------------------------------------------------------------===//
// Memory
//===----------------------------------------------------------------------===//

Register Load(const Register &Ptr, bool Volatile) {
  IRBuilder<> &B = Builder();
  Type *T = Ptr.GetType()->getPointerElementType();
  Value *V = B.CreateLoad(T, Ptr.GetValue(), Volatile);
  // A scalar half is handed on as float, the reverse of what Store does with one. Vectors of half
  // are returned unwidened.
  if (T->isHalfTy())
    V = B.CreateFPExt(V, B.getFloatTy());
  return Register(V);
}

void Store(const Register &Val, const Register &Ptr0, bool Volatile) {
  IRBuilder<> &B = Builder();
  auto *PT = cast<PointerType>(Ptr0.GetType());
  Type *Elem = PT->getPointerElementType();
  Value *V = Val.GetValue(), *P = Ptr0.GetValue();
  Type *VT = V->getType();
  if (Elem != VT) {
    Type *Target = VT;
    if (auto *Vec = dyn_cast<FixedVectorType>(VT)) {
      // Float lanes stored through a pointer to half are narrowed first: four floats become four
      // halves, and the pointer is then cast to a vector of four halves.
      if (Vec->getElementType() != Elem && Elem->isHalfTy()) {
        Target = FixedVectorType::get(Elem, Vec->getNumElements());
        V = B.CreateFPTrunc(V, Target);
      }
    } else if (Elem->isHalfTy()) {
      // The narrowed scalar now matches the pointer, so setting Target to Elem skips the cast
      // below.
      V = B.CreateFPTrunc(V, Elem);
      Target = Elem;
    }
    // For other mismatches the pointer is cast to the type of the value. The address space must be
    // kept, as it names the memory being written.
    if (Target != Elem)
      P = B.CreatePointerCast(P,
                              PointerType::get(Target, PT->getAddressSpace()));
  }
  B.CreateStore(V, P, Volatile);
}

Register Alloca(DataType T) {
  IRBuilder<> &B = Builder();
  // The slot is created at the current insertion point and not in the entry block, so one
  // requested inside a loop takes new stack space on each pass.
  return Register(B.CreateAlloca(Internal::DType(T, B.getContext(), 0)));
}

void MemCpy(const Register &Dst, const Register &Src, const Register &Len,
            unsigned Alignment, bool Volatile) {
  // LLVM 14's memcpy has no alignment operand, and its volatile flag must
  // be a constant: both go where the verifier wants them.
  IRBuilder<> &B = Builder();
  Value *IsVolatile = B.getInt1(Volatile);
  llvm::Function *Decl = BuiltinsWriterPass::GetIntrinsic(
      kvt::memcpy,
      {Dst.GetType(), Src.GetType(), Len.GetType(), B.getInt1Ty()});
  CallInst *CI = Utility::CreateCall(
      B, Decl, {Dst.GetValue(), Src.GetValue(), Len.GetValue(), IsVolatile});
  // Align accepts only powers of two, and an alignment of 1 would say nothing, so other values add
  // no attribute. Parameters 0 and 1 are the destination and the source.
  if (Alignment > 1 && isPowerOf2_32(Alignment)) {
    Attribute A = Attribute::getWithAlignment(B.getContext(), Align(Alignment));
    CI->addParamAttr(0, A);
    CI->addParamAttr(1, A);
  }
}

void ASyncCopy(const Register &Dst, const Register &Src,
               const Register &Count) {
  // The call is made for its effect and its result is dropped. The count is brought to 32 bits
  // first.
  call3(kvt::zrc_asynccopy, Dst, Src, toI32(Count));
}

namespace Atomic {
namespace {
Register rmw(AtomicRMWInst::BinOp Op, const Register &Ptr, const Register &V) {
  // Monotonic makes the single access atomic but orders no other memory around it; code that needs
  // ordering must add a barrier. The result is the value held before the operation.
  AtomicRMWInst *I =
      Builder().CreateAtomicRMW(Op, Ptr.GetValue(), V.GetValue(), MaybeAlign(),
                                AtomicOrdering::Monotonic, SyncScope::System);
  // Volatile keeps the optimiser from removing or merging the access, even if its result is
  // unused.
  I->setVolatile(true);
  return Register(I);
}
} // namespace

Register Add(const Register &P, const Register &V) {
  return rmw(AtomicRMWInst::Add, P, V);
}
Register Sub(const Register &P, const Register &V) {
  return rmw(AtomicRMWInst::Sub, P, V);
}
Register And(const Register &P, const Register &V) {
  return rmw(AtomicRMWInst::And, P, V);
}
Register Or(const Register &P, const Register &V) {
  return rmw(AtomicRMWInst::Or, P, V);
}
Register Xor(const Register &P, const Register &V) {
  return rmw(AtomicRMWInst::Xor, P, V);
}
Register XChg(const Register &P, const Register &V) {
  return rmw(AtomicRMWInst::Xchg, P, V);
}
// The sign is read from the pointer's Register, not from the value's, so P must carry the
// signedness of the data it points to. Min does the same.
Register Max(const Register &P, const Register &V) {
  return rmw(P.IsUnsigned() ? AtomicRMWInst::UMax : AtomicRMWInst::Max, P, V);
}
Register Min(const Register &P, const Register &V) {
  return rmw(P.IsUnsigned() ? AtomicRMWInst::UMin : AtomicRMWInst::Min, P, V);
}
Register CmpXChg(const Register &P, const Register &Cmp, const Register &New) {
  AtomicCmpXchgInst *I = Builder().CreateAtomicCmpXchg(
      P.GetValue(), Cmp.GetValue(), New.GetValue(), MaybeAlign(),
      AtomicOrdering::Monotonic, AtomicOrdering::Monotonic, SyncScope::System);
  I->setVolatile(true);
  // LLVM's cmpxchg yields a pair, the old value and an i1 for success, so this Register is no
  // plain integer and the caller must extract the part it needs.
  return Register(I);
}
} // namespace Atomic

void Barrier(const Register &Flags) {
  IRBuilder<> &B = Builder();
  Module *M = B.GetInsertBlock()->getModule();
  FunctionType *FT = FunctionType::get(B.getVoidTy(), {B.getInt32Ty()}, false);
  // If the name is already declared with another type, LLVM returns the function wrapped in a
  // cast, so the cast is stripped before the function is looked up.
  auto *F = dyn_cast<llvm::Function>(M->getOrInsertFunction("_Z7barrieri", FT)
                                         .getCallee()
                                         ->stripPointerCasts());
  if (!F)
    report_fatal_error("LLVMIRWriter: \"_Z7barrieri\" is not a function");
  // Work-items have to meet at the same barrier call. Copying the call into separate branches
  // could split them up, which NoDuplicate forbids.
  F->addFnAttr(Attribute::NoDuplicate);
  F->addFnAttr(Attribute::NoUnwind);
  Value *Arg = toI32(Flags).GetValue();
  Utility::CreateCall(B, F, {Arg});
}

//===----------------------------------------------------------------------===//
// Work-item queries
//===----------------------------------------------------------------------===//

Register GetLocalID(const Register &D) {
  // Marked explicitly because a signed D would otherwise leave the result signed. The other
  // queries below do the same.
  return call1(kvt::zrc_ugetlocalid, toI32(D)).AsUnsigned();
}
Register GetGroupID(const Register &D) {
  return call1(kvt::zrc_ugetgroupid, toI32(D)).AsUnsigned();
}
Register GetLocalSize(const Register &D) {
  return call1(kvt::zrc_ugetlocalsize, toI32(D)).AsUnsigned();
}
Register GetGlobalOffset(const Register &D) {
  return call1(kvt::zrc_ugetglobaloffset, toI32(D)).AsUnsigned();
}
Register GetGlobalSize(const Register &D) {
  return call1(kvt::zrc_ugetglobalsize, toI32(D)).AsUnsigned();
}
Register GetGlobalID(const Register &D) {
  Register Lid = GetLocalID(D);
  Register Size = GetLocalSize(D);
  Register Group = GetGroupID(D);
  // Global ID = local size * group + local ID + offset: size 8, group 2, local ID 3 and offset 100
  // give 16 + 3 + 100 = 119.
  var Id = Size * Group;
  Id = Id + Lid;
  Id = Id + GetGlobalOffset(D);
  return Register(Id);
}

//===----------------------------------------------------------------------===//
// Returns
//===----------------------------------------------------------------------===//

void Return() { Builder().CreateRetVoid(); }

// Ends the current block with a return, converting the value to the function's declared type
// first. Nothing may be added to the block afterwards.
void Return(const Register &R0) {
  IRBuilder<> &B = Builder();
  llvm::Function *F = B.GetInsertBlock()->getParent();
  Type *RT = F->getReturnType();
  // A writer shared by void and valued declarations returns nothing here.
  if (RT->isVoidTy()) {
    B.CreateRetVoid();
    return;
  }
  Register V = R0;
  Type *VT = V.GetType();
  // Changes V in place, and only when a scalar meets a vector return type. It runs before the
  // widths are compared, so the conversion that follows works on all lanes.
  auto broadcast = [&]() {
    if (auto *RV = dyn_cast<FixedVectorType>(RT))
      if (!V.GetType()->isVectorTy())
        V = Internal::SplatToShapeOf(V, RV->getNumElements());
  };
  if (ComputeInfo::isAPIType(ComputeInfo::API_OpenCL, RT)) {
    // API types are pointers here, so the integer is widened to 32 bits and turned into one. V
    // must be an integer of at most 32 bits.
    Value *I = B.CreateZExt(V.GetValue(), B.getInt32Ty());
    V = Register(B.CreateIntToPtr(I, RT));
  } else if (RT != VT && RT->getScalarType()->isIntegerTy() &&
             VT->getScalarType()->isIntegerTy()) {
    broadcast();
    // Promote and Demote take the number of width doublings or halvings: from 16 to 64 is two
    // steps. Equal widths need nothing.
    unsigned From = V.GetBitSize(), To = RT->getScalarSizeInBits();
    if (From < To)
      V = V.Promote(log2Ratio(From, To));
    else if (From > To)
      V = V.Demote(log2Ratio(From, To));
  } else if (RT != VT && RT->isFPOrFPVectorTy() && VT->isFPOrFPVectorTy()) {
    broadcast();
    unsigned From = V.GetBitSize(), To = RT->getScalarSizeInBits();
    if (From < To)
      V = V.Promote(log2Ratio(From, To));
    else if (From > To)
      V = V.Demote(log2Ratio(From, To));
  } else if (RT != VT && VT->getScalarType()->isIntegerTy(16) &&
             RT->getScalarType()->isFloatTy() &&
             BuiltinsWriterPass::psCI.get() &&
             BuiltinsWriterPass::psCI->mAPI == ComputeInfo::API_OpenCL) {
    // Under OpenCL a 16-bit integer returned as float is taken as the encoding of a half, not as a
    // number: 0x3C00 returns 1.0, not 15360.0. There is no broadcast in this branch, so V must
    // already have the lanes of RT.
    Type *H = B.getHalfTy();
    if (auto *RV = dyn_cast<FixedVectorType>(RT))
      H = FixedVectorType::get(H, RV->getNumElements());
    V = Register(B.CreateFPExt(B.CreateBitCast(V.GetValue(), H), RT));
  }
  // Combinations that no branch handles reach this point unconverted, and LLVM requires the value
  // to have exactly the function's return type.
  B.CreateRet(V.GetValue());
}

void Return(const vector &V) { Return(V.convertToRegister()); }

} // namespace Inst

namespace Internal {

Register EmitGeneratedCall(BuiltinWriterFn Writer, DataType DT,
                           const std::vector<Register> &Args) {
  SmallVector<Value *, 8> Values;
  std::vector<Type *> Types;
  uint32_t Unsigned = 0;
  for (const Register &R : Args) {
    if (R.IsUnsigned() && Values.size() < 32)
      Unsigned |= 1u << Values.size();
    Values.push_back(R.GetValue());
    Types.push_back(R.GetType());
  }
  LLVMContext &Ctx = Builder().getContext();
  // NoType means that the result has the type of the first argument, or is void when there are no
  // arguments.
  Type *Ret = DT != NoType   ? DType(DT, Ctx, 0)
              : Args.empty() ? Type::getVoidTy(Ctx)
                             : Types.front();
  // The relaxed setting is passed with the request, since the body is written for a given
  // precision.
  bool Relaxed = (FastMathWord() & kvt::VXFM_RelaxedPrecision) != 0;
  llvm::Function *F =
      GetGeneratedBuiltin(Writer, Ret, Types, Relaxed, Unsigned);
  if (!F) // declined: the asking body is dropped too
    return Register(UndefValue::get(Ret));
  // Writing the body switched functions; the caller's builder is current
  // again only now.
  return Register(Utility::CreateCall(Builder(), F, Values));
}

} // namespace Internal
} // namespace LLVMIRWriter
