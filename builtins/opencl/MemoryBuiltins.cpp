//===- MemoryBuiltins.cpp - Vector loads and stores, copies, fences, lock -===//
//
// Loads and stores are unrolled into one scalar access per lane. The half
// stores round each float lane with one of four helpers that compute the
// half pattern from the float's bits; each helper is a generated function,
// so it exists once per module. The helpers are correctly rounded over the
// whole float range, half subnormals and signed zero included.
//
// Copies become the target's asynchronous-copy intrinsic, waits a barrier;
// the address-space queries read the tag of the generic pointer through
// "__KVT_GetGenericPointerTag", which the generator lowers. The platform
// lock is a flag-and-turn protocol on a driver-provided record, serialised
// among the work-items by device mutex 4.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"
#include "Utility.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

llvm::Function &current() {
  return *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc();
}
Module &module() { return *current().getParent(); }

// Marks the body and ends it with a value of the return type.
void fail(const Twine &Message) {
  FailBuiltinBody(current(), Message);
  IRBuilder<> &B = Internal::Builder();
  Type *RT = current().getReturnType();
  if (RT->isVoidTy())
    B.CreateRetVoid();
  else
    B.CreateRet(UndefValue::get(RT));
}

Register u32(uint32_t V) { return Register(V); }
Register s32(int V) { return As<Int>(Register(V)); }

//===----------------------------------------------------------------------===//
// Float to half
//===----------------------------------------------------------------------===//

enum class Rounding { TowardZero, NearestEven, Up, Down };

// The half pattern of x (a float) in the low 16 bits, as a float's bits.
void floatToHalf(Args &A, Rounding Mode) {
  var U = As<UInt>(A[0]);
  var S = (U >> u32(16)) & u32(0x8000);
  var Mag = U & u32(0x7FFFFFFF);
  var E = Mag >> u32(23);
  // A normal half keeps the top 10 mantissa bits and the rebiased exponent.
  var NormalT = (Mag >> u32(13)) - u32(112 << 10);
  var NormalRem = Mag & u32(0x1FFF);
  // Below 2^-14 the significand moves right past the binary point; past 25
  // places only its being non-zero matters (float subnormals included).
  var Shift = u32(126) - E;
  Shift = Inst::Select(Shift < u32(25), Shift, u32(25));
  var Sig = (Mag & u32(0x7FFFFF)) | u32(0x800000);
  var SubT = Sig >> Shift;
  var SubRem = Sig & ((u32(1) << Shift) - u32(1));
  var SubHalf = u32(1) << (Shift - u32(1));
  var IsNormal = Mag >= u32(0x38800000);
  var T = Inst::Select(IsNormal, NormalT, SubT);
  var Rem = Inst::Select(IsNormal, NormalRem, SubRem);
  var Half = Inst::Select(IsNormal, u32(0x1000), SubHalf);

  Register Inexact = Rem != u32(0);
  Register Positive = S == u32(0);
  Register Up;
  Register Overflow = u32(0x7BFF); // the largest finite half
  switch (Mode) {
  case Rounding::TowardZero:
    break;
  case Rounding::NearestEven:
    Up = (Rem > Half) || ((Rem == Half) && ((T & u32(1)) != u32(0)));
    Overflow = u32(0x7C00);
    break;
  case Rounding::Up:
    Up = Positive && Inexact;
    Overflow = Inst::Select(Positive, u32(0x7C00), u32(0x7BFF));
    break;
  case Rounding::Down:
    Up = (!Positive) && Inexact;
    Overflow = Inst::Select(Positive, u32(0x7BFF), u32(0x7C00));
    break;
  }
  // The carry of a rounded-up mantissa moves into the exponent, which also
  // turns the largest subnormal into the smallest normal.
  var R = T;
  if (Up.GetValue())
    R = Inst::Select(Up, T + u32(1), T);
  R = Inst::Select(R > u32(0x7BFF), Overflow, R);
  R = Inst::Select(Mag == u32(0), u32(0), R);
  R = Inst::Select(Mag == u32(0x7F800000), u32(0x7C00), R);
  // A NaN stays quiet and keeps the top payload bits.
  Register NaN = ((Mag >> u32(13)) & u32(0x7FFF)) | u32(0x200);
  R = Inst::Select(Mag > u32(0x7F800000), NaN, R);
  Inst::Return(As<Float>(R | S));
}

void FloatToHalfRtzWriter(Args &A) { floatToHalf(A, Rounding::TowardZero); }
void FloatToHalfRteWriter(Args &A) { floatToHalf(A, Rounding::NearestEven); }
void FloatToHalfRtpWriter(Args &A) { floatToHalf(A, Rounding::Up); }
void FloatToHalfRtnWriter(Args &A) { floatToHalf(A, Rounding::Down); }

//===----------------------------------------------------------------------===//
// vload and vstore
//===----------------------------------------------------------------------===//

// (offset, p): lanes read at p + offset * Stride + i.
void vload(Args &A, unsigned Lanes, unsigned Stride) {
  A[0] *= As<Int>(Register(Stride));
  if (Lanes == 1) {
    Inst::Return(Inst::Load(A[1] + A[0]));
    return;
  }
  vector V(Lanes);
  for (unsigned I = 0; I < Lanes; ++I)
    V[I] = Inst::Load(A[1] + (A[0] + s32(I)));
  Inst::Return(V);
}

void Vload1Writer(Args &A) { vload(A, 1, 1); }
void Vload2Writer(Args &A) { vload(A, 2, 2); }
void Vload3Writer(Args &A) { vload(A, 3, 3); }
void Vloada3Writer(Args &A) { vload(A, 3, 4); }
void Vload4Writer(Args &A) { vload(A, 4, 4); }
void Vload8Writer(Args &A) { vload(A, 8, 8); }
void Vload16Writer(Args &A) { vload(A, 16, 16); }

// (data, offset, p).
void vstore(Args &A, unsigned Lanes) {
  A[1] *= As<Int>(Register(Lanes));
  for (unsigned I = 0; I < Lanes; ++I)
    Inst::Store(A[0][I], A[2] + (A[1] + s32(I)));
}

void Vstore1Writer(Args &A) { vstore(A, 1); }
void Vstore2Writer(Args &A) { vstore(A, 2); }
void Vstore3Writer(Args &A) { vstore(A, 3); }
void Vstore4Writer(Args &A) { vstore(A, 4); }
void Vstore8Writer(Args &A) { vstore(A, 8); }
void Vstore16Writer(Args &A) { vstore(A, 16); }

// (data, offset, p): the aligned form keeps 3 lanes 4 apart.
void vstoreHalf(Args &A, BuiltinWriterFn Round, bool Aligned) {
  Type *DT = A[0].GetType();
  if (!DT->getScalarType()->isFloatTy()) {
    fail("half stores take float data only");
    return;
  }
  unsigned Lanes = DT->isVectorTy() ? A[0].GetVectorSize() : 1;
  unsigned Stride = Aligned && Lanes == 3 ? 4 : Lanes;
  A[1] *= As<Int>(Register(Stride));
  A[2] = A[2] + A[1];
  IRBuilder<> &B = Internal::Builder();
  for (unsigned I = 0; I < Lanes; ++I) {
    Register H = Inst::Call<1, Float>(Round, A[0][I]);
    Register Bits = H.BitCast(B.getInt32Ty()).Demote(1).BitCast(B.getHalfTy());
    Inst::Store(Bits, A[2] + s32(I));
  }
}

#define VX_HALF_STORE(Suffix, Helper)                                          \
  void VstoreHalf##Suffix##Writer(Args &A) { vstoreHalf(A, Helper, false); }   \
  void VstoreaHalf##Suffix##Writer(Args &A) { vstoreHalf(A, Helper, true); }
VX_HALF_STORE(Rtz, FloatToHalfRtzWriter)
VX_HALF_STORE(Rte, FloatToHalfRteWriter)
VX_HALF_STORE(Rtp, FloatToHalfRtpWriter)
VX_HALF_STORE(Rtn, FloatToHalfRtnWriter)
#undef VX_HALF_STORE

//===----------------------------------------------------------------------===//
// Asynchronous copies
//===----------------------------------------------------------------------===//

Register countToI32(const Register &N) {
  IRBuilder<> &B = Internal::Builder();
  return Register(B.CreateZExtOrTrunc(N.GetValue(), B.getInt32Ty()));
}

// (dst, src, num_gentypes, event)
void AsyncWorkGroupCopyWriter(Args &A) {
  Inst::ASyncCopy(A[0], A[1], countToI32(A[2]));
  Inst::Return(Register(0));
}

// (dst, src, num_gentypes, stride, event): one element per copy, the
// stride on the global side.
void stridedCopy(Args &A, bool GlobalDestination) {
  var I = s32(0);
  IRBuilder<> &B = Internal::Builder();
  Inst::While(Register(B.CreateSExtOrTrunc(I.GetValue(), A[2].GetType())) <
              A[2].AsSigned());
  Inst::ASyncCopy(A[0], A[1], s32(1));
  ++I;
  if (GlobalDestination) {
    A[0] = A[0] + A[3];
    A[1] = A[1] + s32(1);
  } else {
    A[1] = A[1] + A[3];
    A[0] = A[0] + s32(1);
  }
  Inst::EndWhile();
  Inst::Return(Register(0));
}

void AsyncStridedCopyGlobalWriter(Args &A) { stridedCopy(A, true); }
void AsyncStridedCopyLocalWriter(Args &A) { stridedCopy(A, false); }

// The copies are complete for every work-item once all of them meet, and
// either memory may have been written: both fence flags.
void WaitGroupEventsWriter(Args &) { Inst::Barrier(As<UInt>(Register(3u))); }

void PrefetchWriter(Args &) {}

//===----------------------------------------------------------------------===//
// Fences and address-space conversions
//===----------------------------------------------------------------------===//

constexpr unsigned LocalFence = 1, GlobalFence = 2;

// The address space a generic pointer points into, read from its tag.
Register genericTag(const Register &P) {
  Module &M = module();
  LLVMContext &Ctx = M.getContext();
  Type *I8G = PointerType::get(Type::getInt8Ty(Ctx), 4);
  auto *FT = FunctionType::get(Type::getInt32Ty(Ctx), {I8G}, false);
  auto *F = dyn_cast<llvm::Function>(
      M.getOrInsertFunction("__KVT_GetGenericPointerTag", FT)
          .getCallee()
          ->stripPointerCasts());
  IRBuilder<> &B = Internal::Builder();
  if (!F) {
    FailBuiltinBody(current(), "\"__KVT_GetGenericPointerTag\" is not a "
                               "function of the expected type");
    return u32(0);
  }
  F->addFnAttr(Attribute::ReadNone);
  F->addFnAttr(Attribute::NoUnwind);
  Value *Arg = B.CreatePointerCast(P.GetValue(), I8G);
  return Register(Utility::CreateCall(B, F, {Arg})).AsUnsigned();
}

void fence(unsigned Flags) { Inst::Return(As<UInt>(Register(Flags))); }
void GetFenceNoneWriter(Args &) { fence(0); }
void GetFenceGlobalWriter(Args &) { fence(GlobalFence); }
void GetFenceLocalWriter(Args &) { fence(LocalFence); }

void GetFenceGenericWriter(Args &A) {
  if (A[0].GetAddressSpace() != 4) {
    unsigned AS = A[0].GetAddressSpace();
    fence(AS == 1 ? GlobalFence : AS == 3 ? LocalFence : 0);
    return;
  }
  var Tag = genericTag(A[0]);
  Inst::Return(
      Inst::Select(Tag == u32(3), u32(LocalFence),
                   Inst::Select(Tag == u32(1), u32(GlobalFence), u32(0))));
}

// A pointer into another address space converts to NULL.
void toAddressSpace(Args &A, unsigned AS) {
  Register P = A[0];
  Type *RT = current().getReturnType();
  if (!RT->isPointerTy() || RT->getPointerAddressSpace() != AS) {
    fail("an address-space conversion of an unexpected type");
    return;
  }
  IRBuilder<> &B = Internal::Builder();
  if (P.GetAddressSpace() != 4) {
    Value *V = P.GetAddressSpace() == AS
                   ? B.CreatePointerCast(P.GetValue(), RT)
                   : static_cast<Value *>(
                         ConstantPointerNull::get(cast<PointerType>(RT)));
    Inst::Return(Register(V));
    return;
  }
  Register Tag = genericTag(P);
  Value *Cast = B.CreatePointerCast(
      B.CreateAddrSpaceCast(
          P.GetValue(),
          PointerType::get(P.GetType()->getPointerElementType(), AS)),
      RT);
  Value *Null = ConstantPointerNull::get(cast<PointerType>(RT));
  Value *Is = B.CreateICmpEQ(Tag.GetValue(), B.getInt32(AS));
  Inst::Return(Register(B.CreateSelect(Is, Cast, Null)));
}

void ToGlobalWriter(Args &A) { toAddressSpace(A, 1); }
void ToLocalWriter(Args &A) { toAddressSpace(A, 3); }
void ToPrivateWriter(Args &A) { toAddressSpace(A, 0); }

//===----------------------------------------------------------------------===//
// The platform lock
//===----------------------------------------------------------------------===//

constexpr unsigned DeviceLockMutex = 4;
const char *const LockRecordName = "::KVT::DEVICE::LOCK::STATUS";

void addLockRecord() {
  Module &M = module();
  if (M.getGlobalVariable(LockRecordName, /*AllowInternal=*/true))
    return;
  Type *T = ArrayType::get(Type::getInt32Ty(M.getContext()), 4);
  // An internal global needs an initializer; being externally initialised,
  // its zeros are never assumed.
  new GlobalVariable(M, T, /*isConstant=*/false, GlobalValue::InternalLinkage,
                     Constant::getNullValue(T), LockRecordName, nullptr,
                     GlobalValue::NotThreadLocal, 1,
                     /*isExternallyInitialized=*/true);
}

void callMutex(const char *Name) {
  Module &M = module();
  LLVMContext &Ctx = M.getContext();
  auto *FT =
      FunctionType::get(Type::getVoidTy(Ctx), {Type::getInt32Ty(Ctx)}, false);
  FunctionCallee C = M.getOrInsertFunction(Name, FT);
  auto *F = dyn_cast<llvm::Function>(C.getCallee()->stripPointerCasts());
  if (!F || F->getFunctionType() != FT) {
    FailBuiltinBody(current(), Twine("\"") + Name +
                                   "\" is not a function of type void(i32)");
    return;
  }
  F->addFnAttr(Attribute::NoDuplicate);
  F->addFnAttr(Attribute::NoUnwind);
  IRBuilder<> &B = Internal::Builder();
  Utility::CreateCall(B, F, {B.getInt32(DeviceLockMutex)});
}

Register lockWord(const Register &L, unsigned Index) {
  IRBuilder<> &B = Internal::Builder();
  return Register(B.CreateConstGEP1_32(B.getInt32Ty(), L.GetValue(), Index));
}

// Sequentially consistent, so that the flag and turn are visible before the
// other party's words are read.
void storeSeqCst(const Register &P, int V) {
  IRBuilder<> &B = Internal::Builder();
  StoreInst *S = B.CreateStore(B.getInt32(V), P.GetValue(), true);
  S->setAlignment(Align(4));
  S->setAtomic(AtomicOrdering::SequentiallyConsistent);
}

Register loadSeqCst(const Register &P) {
  IRBuilder<> &B = Internal::Builder();
  LoadInst *L = B.CreateLoad(B.getInt32Ty(), P.GetValue(), true);
  L->setAlignment(Align(4));
  L->setAtomic(AtomicOrdering::SequentiallyConsistent);
  return Register(L);
}

Register otherPartyWaits(const Register &L) {
  return (loadSeqCst(lockWord(L, 1)) == s32(1)) &&
         (loadSeqCst(lockWord(L, 2)) == s32(1));
}

} // namespace

Register EmitGetDeviceLockAddress() {
  Module &M = module();
  LLVMContext &Ctx = M.getContext();
  auto *FT =
      FunctionType::get(PointerType::get(Type::getInt32Ty(Ctx), 1), false);
  FunctionCallee C = M.getOrInsertFunction("__KVT_GetDeviceLockAddress", FT);
  IRBuilder<> &B = Internal::Builder();
  return Register(B.CreateCall(C));
}

namespace {

void PlatformLockWriter(Args &) {
  addLockRecord();
  callMutex("__KVT_MutexLock");
  var L = EmitGetDeviceLockAddress();
  Register P3 = lockWord(L, 3);
  var Old = Inst::Atomic::Add(P3, s32(1));
  Inst::If(Old == s32(0));
  storeSeqCst(lockWord(L, 0), 1);
  storeSeqCst(lockWord(L, 2), 1);
  var Wait = otherPartyWaits(L);
  Inst::While(Wait);
  Wait = otherPartyWaits(L);
  Inst::EndWhile();
  Inst::EndIf();
  Inst::Atomic::Min(lockWord(L, 3), s32(0));
}

void PlatformUnlockWriter(Args &) {
  var L = EmitGetDeviceLockAddress();
  var Old = Inst::Atomic::Add(lockWord(L, 3), s32(1));
  Inst::If(Old == s32(0));
  storeSeqCst(lockWord(L, 0), 0);
  Inst::EndIf();
  Inst::Atomic::Min(lockWord(L, 3), s32(0));
  callMutex("__KVT_MutexRelease");
}

const BuiltinWriterEntry MemoryRows[] = {
    {"vload2", Vload2Writer, 0, 0},
    {"vload3", Vload3Writer, 0, 0},
    {"vload4", Vload4Writer, 0, 0},
    {"vload8", Vload8Writer, 0, 0},
    {"vload16", Vload16Writer, 0, 0},
    {"vstore2", Vstore2Writer, 0, 0},
    {"vstore3", Vstore3Writer, 0, 0},
    {"vstore4", Vstore4Writer, 0, 0},
    {"vstore8", Vstore8Writer, 0, 0},
    {"vstore16", Vstore16Writer, 0, 0},
    {"vloada?_half2", Vload2Writer, 0, 0},
    {"vload_half3", Vload3Writer, 0, 0},
    {"vloada_half3", Vloada3Writer, 0, 0},
    {"vloada?_half4", Vload4Writer, 0, 0},
    {"vloada?_half8", Vload8Writer, 0, 0},
    {"vloada?_half16", Vload16Writer, 0, 0},
    {"vloada?_half", Vload1Writer, 0, 0},
    {"vstore_half_rtz", VstoreHalfRtzWriter, 0, 0},
    {"vstore_half#_rtz", VstoreHalfRtzWriter, 0, 0},
    {"vstore_half_rte", VstoreHalfRteWriter, 0, 0},
    {"vstore_half#_rte", VstoreHalfRteWriter, 0, 0},
    {"vstore_half_rtp", VstoreHalfRtpWriter, 0, 0},
    {"vstore_half#_rtp", VstoreHalfRtpWriter, 0, 0},
    {"vstore_half_rtn", VstoreHalfRtnWriter, 0, 0},
    {"vstore_half#_rtn", VstoreHalfRtnWriter, 0, 0},
    // Without a suffix the default rounding mode: nearest even.
    {"vstore_half", VstoreHalfRteWriter, 0, 0},
    {"vstorea_half_rtz", VstoreaHalfRtzWriter, 0, 0},
    {"vstorea_half#_rtz", VstoreaHalfRtzWriter, 0, 0},
    {"vstorea_half_rte", VstoreaHalfRteWriter, 0, 0},
    {"vstorea_half#_rte", VstoreaHalfRteWriter, 0, 0},
    {"vstorea_half_rtp", VstoreaHalfRtpWriter, 0, 0},
    {"vstorea_half#_rtp", VstoreaHalfRtpWriter, 0, 0},
    {"vstorea_half_rtn", VstoreaHalfRtnWriter, 0, 0},
    {"vstorea_half#_rtn", VstoreaHalfRtnWriter, 0, 0},
    {"vstorea_half", VstoreaHalfRteWriter, 0, 0},
    {"vload", Vload1Writer, 0, 0},
    {"vstore", Vstore1Writer, 0, 0},
    {"wait_group_events", WaitGroupEventsWriter, 0, 0},
    {"prefetch", PrefetchWriter, 0, 0},
    {"async_work_group_copy", AsyncWorkGroupCopyWriter, 0, 0},
    {"async_work_group_strided_copyPU7CLlocal", AsyncStridedCopyLocalWriter, 0,
     0},
    {"async_work_group_strided_copyPU8CLglobal", AsyncStridedCopyGlobalWriter,
     0, 0},
    {"async_work_group_strided_copyPU3AS3", AsyncStridedCopyLocalWriter, 0, 0},
    {"async_work_group_strided_copyPU3AS1", AsyncStridedCopyGlobalWriter, 0, 0},
    {"__KVT_PLATFORM_LOCK", PlatformLockWriter, 0, 0},
    {"__KVT_PLATFORM_UNLOCK", PlatformUnlockWriter, 0, 0},
    {"get_fencePK?U10CLconstant", GetFenceNoneWriter, 0, 0},
    {"get_fencePK?U9CLgeneric", GetFenceGenericWriter, 1, 0},
    {"get_fencePK?U8CLglobal", GetFenceGlobalWriter, 1, 0},
    {"get_fencePK?U7CLlocal", GetFenceLocalWriter, 1, 0},
    {"get_fencePK?U9CLprivate", GetFenceNoneWriter, 1, 0},
    // clang-14 mangles only the generic form, as address space 4.
    {"get_fencePK?U3AS4", GetFenceGenericWriter, 1, 0},
    {"to_global", ToGlobalWriter, 1, 0},
    {"to_local", ToLocalWriter, 1, 0},
    {"to_private", ToPrivateWriter, 1, 0},
    {"__to_global", ToGlobalWriter, 1, 0},
    {"__to_local", ToLocalWriter, 1, 0},
    {"__to_private", ToPrivateWriter, 1, 0},
};

} // namespace

BuiltinWriterTable MemoryBuiltinTable = {MemoryRows, std::size(MemoryRows)};
