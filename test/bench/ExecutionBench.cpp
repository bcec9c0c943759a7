//===- ExecutionBench.cpp - Run IR functions and kernels on the host ------===//

#include "test/bench/ExecutionBench.h"

#include "platform/hwmath/HwMath.h"
#include "platform/kvt/VxFastMath.h"
#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/ExecutionEngine/Orc/ExecutionUtils.h"
#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/ExecutionEngine/Orc/Mangling.h"
#include "llvm/ExecutionEngine/Orc/ThreadSafeModule.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include <xmmintrin.h>

using namespace llvm;
using namespace llvm::kvt;

namespace vxbench {

// Runs LLVM IR on the host CPU by giving target operations host bodies. The ExecutionBench
// constructor copies a module through bitcode, has prepareForHost swap target intrinsics,
// work-item built-ins and float divisions for models that call host functions, then hands the
// result to an LLJIT that has those functions defined by name. lookup turns a name into a callable
// address, and runNDRange calls a body once per work-item, with a thread for each item of a group.
// The thread-locals CurrentItem and CurrentBarrier join the two halves: a launch sets them, and
// compiled code reaches them through hostWorkItem and hostBarrier.
NDRange::NDRange(std::initializer_list<size_t> GlobalSize,
                 std::initializer_list<size_t> LocalSize,
                 std::initializer_list<size_t> GlobalOffset) {
  Dims = unsigned(GlobalSize.size() ? GlobalSize.size() : 1);
  // Must come before the copy below, which would otherwise write past the three entries of Global.
  if (Dims > 3)
    report_fatal_error("NDRange: at most three dimensions");
  std::copy(GlobalSize.begin(), GlobalSize.end(), Global.begin());
  // With no local size the whole range becomes one work-group, so a global size of {8, 8} makes
  // runNDRange start 64 threads at once.
  if (LocalSize.size())
    std::copy(LocalSize.begin(), LocalSize.end(), Local.begin());
  else
    Local = Global;
  std::copy(GlobalOffset.begin(), GlobalOffset.end(), Offset.begin());
}

namespace {

// A reusable barrier for the threads of one work-group.
class GroupBarrier {
public:
  explicit GroupBarrier(size_t Count) : Count(Count) {}
  // Blocks until Count threads have arrived. The last arrival resets the count and opens the next
  // generation, so the same object serves the next barrier in the kernel. Arrived and Generation
  // change only under the mutex. Work-items of a group must reach the same number of barriers, or
  // those waiting stay blocked. With a Count of 1 the call returns at once.
  void wait() {
    std::unique_lock<std::mutex> Lock(M);
    size_t Gen = Generation;
    if (++Arrived == Count) {
      Arrived = 0;
      ++Generation;
      CV.notify_all();
      return;
    }
    // Waits on the generation, not on Arrived: Arrived is back at 0 by the time a sleeper wakes,
    // and may already be counting arrivals for the next barrier. The predicate also absorbs
    // spurious wakeups.
    CV.wait(Lock, [&] { return Gen != Generation; });
  }

private:
  std::mutex M;
  std::condition_variable CV;
  size_t Count;
  size_t Arrived = 0;
  size_t Generation = 0;
};

// Per thread because runNDRange gives each work-item a thread of its own. Outside a launch the
// value is whatever setCurrentWorkItem last stored on this thread.
thread_local WorkItem CurrentItem;
// Points at a barrier on the stack of runNDRange, so it is valid only while the body of a launch
// runs. It is null otherwise, which hostBarrier tests.
thread_local GroupBarrier *CurrentBarrier = nullptr;

// Entry point for compiled code, which passes the Query as a plain i32. The signature has to agree
// with the type given to vxbench_workitem in declareHostFunctions, since the JIT binds by name and
// checks no types.
uint64_t hostWorkItem(uint32_t Q, uint32_t Dim) {
  return queryWorkItem(Query(Q), Dim);
}

void hostBarrier() {
  // Outside a launch there is only the one work-item.
  if (CurrentBarrier)
    CurrentBarrier->wait();
}

// Fills a buffer of 16 words. Offset counts words, not bytes, because it is added to a uint32_t
// pointer. A Count of 3 copies 12 bytes and leaves the other 13 words zero; a Count of 20 copies
// 16 words.
void hostBurstLoad(const uint32_t *Base, uint32_t Count, uint32_t Offset,
                   uint32_t *Out) {
  // Clears the whole buffer first, since the model loads its result type from it and lanes past
  // Count would otherwise hold stack garbage.
  std::memset(Out, 0, 16 * sizeof(uint32_t));
  std::memcpy(Out, Base + Offset, std::min<uint32_t>(Count, 16) * 4);
}

// The reverse of hostBurstLoad, with the same word offset and the same limit of 16. Memory past
// the first Count words is left untouched.
void hostBurstStore(uint32_t *Base, uint32_t Count, uint32_t Offset,
                    const uint32_t *In) {
  std::memcpy(Base + Offset, In, std::min<uint32_t>(Count, 16) * 4);
}

// A float operand as a typed opcode of the target reads it. Under FlushScope
// the host reads a subnormal operand as a zero of its sign, in this product
// as in every float operation of the compiled code; the volatile factor
// keeps the compiler from folding the product away.
float hostReadFloat(float X) {
  // A NaN leaves before the product, because a multiplication would turn a signalling NaN into a
  // quiet one.
  if (std::isnan(X))
    return X;
  volatile float One = 1.0f;
  return X * One;
}

// The copy is the work-group's: one work-item does it.
uint32_t hostAsyncCopy(void *Dst, const void *Src, uint64_t Bytes) {
  const WorkItem &W = CurrentItem;
  if (W.LocalId[0] == 0 && W.LocalId[1] == 0)
    std::memmove(Dst, Src, Bytes);
  // buildModel converts this zero to the return type of the intrinsic, so it is the event value
  // the kernel sees.
  return 0;
}

//===----------------------------------------------------------------------===//
// Host models
//===----------------------------------------------------------------------===//

// The target's hardware math, in the order of HardwareMath below.
enum HwOp {
  HwRsqrt,
  HwRecip,
  HwSqrt,
  HwExp2,
  HwLog2,
  HwSin,
  HwCos,
  HwAtan,
  // Serves two purposes: the length of the tables indexed by HwOp, and in
  // buildHardwareIntrinsicModel the mark for a fused multiply-add, which has three operands and so
  // no row in HardwareMath.
  HwOpCount
};
// Ties a symbol to its host function. declareHostFunctions declares Symbol in the module and the
// ExecutionBench constructor defines the same Symbol in the JIT, so one row keeps both sides in
// step.
struct HardwareMathRow {
  const char *Symbol;
  float (*Fn)(float);
};
// Indexed by HwOp, so a new operation needs its row at the position of its enumerator; a row out
// of place would silently call the wrong function.
const HardwareMathRow HardwareMath[HwOpCount] = {
    {"vxhw_rsqrt", vxhw_rsqrt}, {"vxhw_recip", vxhw_recip},
    {"vxhw_sqrt", vxhw_sqrt},   {"vxhw_exp2", vxhw_exp2},
    {"vxhw_log2", vxhw_log2},   {"vxhw_sin", vxhw_sin},
    {"vxhw_cos", vxhw_cos},     {"vxhw_atan", vxhw_atan}};

// Callees declared in one particular module. They belong to that module and cannot be used to
// build calls in another.
struct HostFunctions {
  FunctionCallee WorkItem, Barrier, BurstLoad, BurstStore, AsyncCopy;
  FunctionCallee ReadFloat;
  FunctionCallee Hw[HwOpCount];
  FunctionCallee Fma;
};

// Declares the host functions the models call. The names must match those the ExecutionBench
// constructor defines, and the types must match the C++ signatures above. Pointer parameters are
// in address space 0, which is why models pass their pointers through toFlat. The declarations are
// added before prepareForHost collects its list, where they match no model and stay as they are.
HostFunctions declareHostFunctions(Module &M) {
  LLVMContext &C = M.getContext();
  Type *I32 = Type::getInt32Ty(C), *I64 = Type::getInt64Ty(C);
  Type *Void = Type::getVoidTy(C);
  Type *I8P = Type::getInt8PtrTy(C), *I32P = Type::getInt32PtrTy(C);
  HostFunctions H;
  H.WorkItem = M.getOrInsertFunction("vxbench_workitem",
                                     FunctionType::get(I64, {I32, I32}, false));
  H.Barrier =
      M.getOrInsertFunction("vxbench_barrier", FunctionType::get(Void, false));
  H.BurstLoad = M.getOrInsertFunction(
      "vxbench_burstload",
      FunctionType::get(Void, {I32P, I32, I32, I32P}, false));
  H.BurstStore = M.getOrInsertFunction(
      "vxbench_burststore",
      FunctionType::get(Void, {I32P, I32, I32, I32P}, false));
  H.AsyncCopy = M.getOrInsertFunction(
      "vxbench_asynccopy", FunctionType::get(I32, {I8P, I8P, I64}, false));
  Type *F32 = Type::getFloatTy(C);
  H.ReadFloat = M.getOrInsertFunction("vxbench_readfloat",
                                      FunctionType::get(F32, {F32}, false));
  for (unsigned K = 0; K < HwOpCount; ++K)
    H.Hw[K] = M.getOrInsertFunction(HardwareMath[K].Symbol,
                                    FunctionType::get(F32, {F32}, false));
  H.Fma = M.getOrInsertFunction("vxhw_fma",
                                FunctionType::get(F32, {F32, F32, F32}, false));
  return H;
}

// Gives an integer type of twice the width with the same lanes, such as <4 x i16> to <4 x i32>. In
// that width the sum, difference or product of two values has room for its full result, from which
// highWord and saturate then take what they need.
Type *widened(Type *T) {
  auto *IT = IntegerType::get(T->getContext(), 2 * T->getScalarSizeInBits());
  if (auto *VT = dyn_cast<VectorType>(T))
    return VectorType::get(IT, VT->getElementCount());
  return IT;
}

// Casts in two steps because a bitcast cannot change the address space: first to space 0 with the
// same pointee, then to the wanted element type.
Value *toFlat(IRBuilder<> &B, Value *Ptr, Type *Elt) {
  unsigned AS = Ptr->getType()->getPointerAddressSpace();
  if (AS != 0)
    Ptr = B.CreateAddrSpaceCast(
        Ptr, PointerType::get(Ptr->getType()->getPointerElementType(), 0));
  return B.CreateBitCast(Ptr, PointerType::get(Elt, 0));
}

// Applies a scalar body lane by lane.
Value *perLane(IRBuilder<> &B, Value *X,
               function_ref<Value *(Value *)> Scalar) {
  // A scalar, or a vector that is not of fixed length, goes to the body whole; a fixed vector is
  // taken apart, and the body emits its code once per lane.
  auto *VT = dyn_cast<FixedVectorType>(X->getType());
  if (!VT)
    return Scalar(X);
  Value *R = UndefValue::get(VT);
  for (unsigned I = 0; I < VT->getNumElements(); ++I)
    R = B.CreateInsertElement(R, Scalar(B.CreateExtractElement(X, I)), I);
  return R;
}

// Applies a scalar body of two operands lane by lane.
Value *perLane(IRBuilder<> &B, Value *X, Value *Y,
               function_ref<Value *(Value *, Value *)> Scalar) {
  auto *VT = dyn_cast<FixedVectorType>(X->getType());
  if (!VT)
    return Scalar(X, Y);
  Value *R = UndefValue::get(VT);
  for (unsigned I = 0; I < VT->getNumElements(); ++I)
    R = B.CreateInsertElement(
        R, Scalar(B.CreateExtractElement(X, I), B.CreateExtractElement(Y, I)),
        I);
  return R;
}

// The target's absolute value, minimum and maximum of floats: typed opcodes
// that read their operands with subnormals flushed (half operands are never
// subnormal floats). Min and max of equal operands (+0 and -0) give the
// first, and a NaN operand gives the other one.
Value *readFloat(IRBuilder<> &B, const HostFunctions &H, Value *L) {
  return L->getType()->isFloatTy() ? B.CreateCall(H.ReadFloat, {L}) : L;
}
// The sign bit cleared: not llvm.fabs, whose declaration may be the one
// this model replaces.
Value *absModel(IRBuilder<> &B, const HostFunctions &H, Value *X) {
  return perLane(B, X, [&](Value *L) {
    L = readFloat(B, H, L);
    // Works at the width of the lane, so the mask is 0x7FFFFFFF for float and 0x7FFF for half.
    // Clearing the bit turns -0 into +0 and leaves a NaN a NaN.
    unsigned W = L->getType()->getPrimitiveSizeInBits();
    Value *Bits = B.CreateBitCast(L, B.getIntNTy(W));
    Bits = B.CreateAnd(Bits, B.getInt(APInt::getSignedMaxValue(W)));
    return B.CreateBitCast(Bits, L->getType());
  });
}
Value *minMaxModel(IRBuilder<> &B, const HostFunctions &H, Value *X, Value *Y,
                   bool Max) {
  return perLane(B, X, Y, [&](Value *P, Value *Q) {
    P = readFloat(B, H, P);
    Q = readFloat(B, H, Q);
    // P is taken when it wins or ties, or when Q is NaN. If P alone is NaN, the ordered compare is
    // false and Q is not NaN, so Q is taken. If both are NaN the result is P.
    Value *First =
        B.CreateOr(Max ? B.CreateFCmpOGE(P, Q) : B.CreateFCmpOLE(P, Q),
                   B.CreateFCmpUNO(Q, Q));
    return B.CreateSelect(First, P, Q);
  });
}

// The hardware unit's result, lane by lane; other widths through float.
Value *callHardware(IRBuilder<> &B, const HostFunctions &H, HwOp Op, Value *X) {
  return perLane(B, X, [&](Value *L) {
    Type *T = L->getType();
    Value *F = T->isFloatTy() ? L : B.CreateFPCast(L, B.getFloatTy());
    Value *R = B.CreateCall(H.Hw[Op], {F});
    return T->isFloatTy() ? R : B.CreateFPCast(R, T);
  });
}

// Returns the upper half of a double-width value. The arithmetic shift serves signed and unsigned
// callers alike, since the bits it fills in are cut off by the truncation. For i32, 0x40000000 * 4
// is 2^32, whose high word is 1.
Value *highWord(IRBuilder<> &B, Value *Wide, Type *T) {
  unsigned W = T->getScalarSizeInBits();
  return B.CreateTrunc(B.CreateAShr(Wide, ConstantInt::get(Wide->getType(), W)),
                       T);
}

// Clamps a double-width value to the range of T before truncating. For i8, 100 + 100 gives 200 and
// clamps to 127 when signed, while 200 + 100 gives 300 and clamps to 255 when unsigned. The
// unsigned path reads Wide as unsigned, so a wrapped negative difference would come out as the
// maximum; the caller must have replaced it by zero.
Value *saturate(IRBuilder<> &B, Value *Wide, Type *T, bool Signed) {
  unsigned W = T->getScalarSizeInBits();
  Type *WT = Wide->getType();
  unsigned WW = WT->getScalarSizeInBits();
  if (Signed) {
    Constant *Max = ConstantInt::get(WT, APInt::getSignedMaxValue(W).sext(WW));
    Constant *Min = ConstantInt::get(WT, APInt::getSignedMinValue(W).sext(WW));
    Wide = B.CreateSelect(B.CreateICmpSGT(Wide, Max), Max, Wide);
    Wide = B.CreateSelect(B.CreateICmpSLT(Wide, Min), Min, Wide);
  } else {
    Constant *Max = ConstantInt::get(WT, APInt::getMaxValue(W).zext(WW));
    Wide = B.CreateSelect(B.CreateICmpUGT(Wide, Max), Max, Wide);
  }
  return B.CreateTrunc(Wide, T);
}

// The pack and unpack of the stand-in's semantics (platform/zrc/README.md):
// fields of Width bits, field j from bit j * Width upward, converted to and
// from float rounding to nearest even; packing saturates and takes NaN to
// 0. The width is an operand, so the arithmetic is done in 64 bits, where
// no shift by it is out of range.
Value *unpackModel(IRBuilder<> &B, Value *Word, Value *Width, Type *RT,
                   bool Signed) {
  Type *I64 = B.getInt64Ty();
  Value *W = B.CreateZExt(Width, I64);
  Value *X = B.CreateZExt(Word, I64);
  // For a width of 8 this is 0xFF, built at run time because the width is an operand and need not
  // be a constant.
  Value *Mask = B.CreateSub(B.CreateShl(B.getInt64(1), W), B.getInt64(1));
  // Distance that moves the top bit of a field to bit 63. Shifting left by it and arithmetically
  // back extends the sign: with width 8 the distance is 56, and a field of 0xFF becomes -1.
  Value *Up = B.CreateSub(B.getInt64(64), W);
  auto *VT = cast<FixedVectorType>(RT);
  Value *R = UndefValue::get(VT);
  for (unsigned J = 0; J < VT->getNumElements(); ++J) {
    Value *F =
        B.CreateAnd(B.CreateLShr(X, B.CreateMul(W, B.getInt64(J))), Mask);
    Value *C = Signed ? B.CreateSIToFP(B.CreateAShr(B.CreateShl(F, Up), Up),
                                       VT->getElementType())
                      : B.CreateUIToFP(F, VT->getElementType());
    R = B.CreateInsertElement(R, C, J);
  }
  return R;
}

Value *packModel(IRBuilder<> &B, Value *Floats, Value *Width, Type *RT,
                 bool Signed) {
  Type *I64 = B.getInt64Ty();
  Value *W = B.CreateZExt(Width, I64);
  Value *Mask = B.CreateSub(B.CreateShl(B.getInt64(1), W), B.getInt64(1));
  // Bounds of a field. For width 8 a signed field runs from -128 to 127 and an unsigned one from 0
  // to 255.
  Value *Half = B.CreateShl(B.getInt64(1), B.CreateSub(W, B.getInt64(1)));
  Value *Hi = Signed ? B.CreateSub(Half, B.getInt64(1)) : Mask;
  Value *Lo = Signed ? B.CreateNeg(Half) : B.getInt64(0);
  // Fields per 32-bit word, rounded down, so a field does not straddle two words: a width of 8
  // gives 4, a width of 16 gives 2.
  Value *PerWord = B.CreateUDiv(B.getInt64(32), W);
  auto *FT = cast<FixedVectorType>(Floats->getType());
  auto *VT = dyn_cast<FixedVectorType>(RT);
  unsigned Words = VT ? VT->getNumElements() : 1;
  // One 64-bit accumulator per result word, truncated to 32 bits at the end. A scalar result
  // counts as one word.
  SmallVector<Value *, 4> Acc(Words, B.getInt64(0));
  for (unsigned I = 0; I < FT->getNumElements(); ++I) {
    Value *X = B.CreateUnaryIntrinsic(Intrinsic::rint,
                                      B.CreateExtractElement(Floats, I));
    // fptosi.sat gives 0 for NaN and clamps to 64 bits; then the field.
    Value *N =
        B.CreateIntrinsic(Intrinsic::fptosi_sat, {I64, X->getType()}, {X});
    N = B.CreateSelect(B.CreateICmpSGT(N, Hi), Hi, N);
    N = B.CreateSelect(B.CreateICmpSLT(N, Lo), Lo, N);
    // Strips the sign extension after clamping, so -128 in 8 bits becomes 0x80 and cannot spill
    // ones into the neighbouring fields.
    N = B.CreateAnd(N, Mask);
    // Locates field I. With width 8, element 5 goes to word 1 (5 / 4) at bit 8 (5 % 4 * 8).
    Value *Word = B.CreateUDiv(B.getInt64(I), PerWord);
    Value *Shift = B.CreateMul(B.CreateURem(B.getInt64(I), PerWord), W);
    Value *Bits = B.CreateShl(N, Shift);
    // Which word a field belongs to depends on the width and is not known while building, so the
    // bits are offered to each word and a select lets them into the matching one. A field whose
    // word lies beyond the result is dropped.
    for (unsigned K = 0; K < Words; ++K)
      Acc[K] =
          B.CreateOr(Acc[K], B.CreateSelect(B.CreateICmpEQ(Word, B.getInt64(K)),
                                            Bits, B.getInt64(0)));
  }
  if (!VT)
    return B.CreateTrunc(Acc[0], RT);
  Value *R = UndefValue::get(VT);
  for (unsigned K = 0; K < Words; ++K)
    R = B.CreateInsertElement(R, B.CreateTrunc(Acc[K], B.getInt32Ty()), K);
  return R;
}

// Builds the model of one target intrinsic into NF; false when there is
// none (its role is not known well enough to model).
bool buildModel(VxIntrinsic V, Function &NF, const HostFunctions &H) {
  Module &M = *NF.getParent();
  LLVMContext &C = M.getContext();
  // Created before the role is known, so a false return leaves NF with an unterminated block. The
  // caller has to erase NF then, as prepareForHost does.
  BasicBlock *BB = BasicBlock::Create(C, "entry", &NF);
  IRBuilder<> B(BB);
  SmallVector<Value *, 4> A;
  for (Argument &Arg : NF.args())
    A.push_back(&Arg);
  Type *RT = NF.getReturnType();
  // Widens with sign or zero extension. The signed and unsigned variants of a role below differ
  // mostly in this choice.
  auto Ext = [&](Value *X, bool Signed) {
    return Signed ? B.CreateSExt(X, widened(X->getType()))
                  : B.CreateZExt(X, widened(X->getType()));
  };
  // Host queries return 64 bits and are cut to the return type of the intrinsic. The first
  // argument is the dimension; one out of range is handled by queryWorkItem.
  auto WorkItemQuery = [&](Query Q) {
    Value *R = B.CreateCall(H.WorkItem, {B.getInt32(uint32_t(Q)), A[0]});
    return B.CreateTrunc(R, RT);
  };
  Value *R = nullptr;
  bool IsFP = RT->isFPOrFPVectorTy();
  switch (V) {
  // The integer form compares with -1, which keeps zero and positive values. The smallest integer
  // negates to itself and so is returned unchanged.
  case zrc_abs:
    R = IsFP ? absModel(B, H, A[0])
             : B.CreateSelect(
                   B.CreateICmpSGT(A[0], Constant::getAllOnesValue(RT)), A[0],
                   B.CreateNeg(A[0]));
    break;
  case zrc_neg:
    R = IsFP ? B.CreateFNeg(A[0]) : B.CreateNeg(A[0]);
    break;
  // The high word of a sum is its carry: unsigned 0xFFFFFFFF + 1 gives 1. For the signed form it
  // is the sign extension of the exact sum.
  case zrc_addhi:
  case zrc_uaddhi: {
    bool S = V == zrc_addhi;
    R = highWord(B, B.CreateAdd(Ext(A[0], S), Ext(A[1], S)), RT);
    break;
  }
  case zrc_addlo:
  case zrc_uaddlo:
    R = B.CreateAdd(A[0], A[1]);
    break;
  // The high word is the borrow: unsigned 1 - 2 wraps to all ones in 64 bits, so the high word is
  // 0xFFFFFFFF, while 2 - 1 gives 0.
  case zrc_subhi:
  case zrc_usubhi: {
    bool S = V == zrc_subhi;
    R = highWord(B, B.CreateSub(Ext(A[0], S), Ext(A[1], S)), RT);
    break;
  }
  case zrc_sublo:
  case zrc_usublo:
    R = B.CreateSub(A[0], A[1]);
    break;
  case zrc_mulhi:
  case zrc_umulhi: {
    bool S = V == zrc_mulhi;
    R = highWord(B, B.CreateMul(Ext(A[0], S), Ext(A[1], S)), RT);
    break;
  }
  case zrc_mullo:
  case zrc_umullo:
    R = B.CreateMul(A[0], A[1]);
    break;
  // The product and the addend share one wide sum, so a carry out of the low word reaches the
  // result. The double width suffices: the largest unsigned case, (2^W - 1)^2 + (2^W - 1), is
  // still below 2^(2W).
  case zrc_madhi:
  case zrc_umadhi: {
    bool S = V == zrc_madhi;
    Value *P = B.CreateMul(Ext(A[0], S), Ext(A[1], S));
    R = highWord(B, B.CreateAdd(P, Ext(A[2], S)), RT);
    break;
  }
  case zrc_madlo:
  case zrc_umadlo:
    R = B.CreateAdd(B.CreateMul(A[0], A[1]), A[2]);
    break;
  case zrc_addsat:
  case zrc_uaddsat:
  case zrc_subsat:
  case zrc_usubsat: {
    // Float forms have no model here; the name then ends up in the list prepareForHost returns.
    if (IsFP)
      return false;
    bool S = V == zrc_addsat || V == zrc_subsat;
    bool Add = V == zrc_addsat || V == zrc_uaddsat;
    Value *X = Ext(A[0], S), *Y = Ext(A[1], S);
    Value *W = Add ? B.CreateAdd(X, Y) : B.CreateSub(X, Y);
    // An unsigned difference below zero wraps to a huge wide value that saturate would clamp to
    // the maximum. For 3 - 5 this select supplies 0 instead.
    if (!S && !Add)
      W = B.CreateSelect(B.CreateICmpULT(A[0], A[1]),
                         Constant::getNullValue(W->getType()), W);
    R = saturate(B, W, RT, S);
    break;
  }
  // Saturates once, after the exact product and sum. An intermediate product beyond the range can
  // still come back into it: for signed i8, 16 * 10 - 100 gives 60.
  case zrc_madsat:
  case zrc_umadsat: {
    if (IsFP)
      return false;
    bool S = V == zrc_madsat;
    Value *W =
        B.CreateAdd(B.CreateMul(Ext(A[0], S), Ext(A[1], S)), Ext(A[2], S));
    R = saturate(B, W, RT, S);
    break;
  }
  case zrc_max:
  case zrc_min:
  case zrc_umax:
  case zrc_umin: {
    CmpInst::Predicate P = V == zrc_max    ? CmpInst::ICMP_SGT
                           : V == zrc_min  ? CmpInst::ICMP_SLT
                           : V == zrc_umax ? CmpInst::ICMP_UGT
                                           : CmpInst::ICMP_ULT;
    R = B.CreateSelect(B.CreateICmp(P, A[0], A[1]), A[0], A[1]);
    break;
  }
  // A funnel shift with the same value in both halves is a rotation, and it takes the amount
  // modulo the width, so an amount of W or more is well defined.
  case zrc_rotl:
    R = B.CreateIntrinsic(Intrinsic::fshl, {RT}, {A[0], A[0], A[1]});
    break;
  // Index of the highest set bit. For 32 bits, 0x10 has 27 leading zeros and gives 4. The false
  // flag makes ctlz return the width for zero, so a zero input gives -1, not an undefined value.
  case zrc_ftb: {
    unsigned W = RT->getScalarSizeInBits();
    Value *Lz = B.CreateBinaryIntrinsic(Intrinsic::ctlz, A[0], B.getFalse());
    R = B.CreateSub(ConstantInt::get(RT, W - 1), Lz);
    break;
  }
  case zrc_bitrev:
    R = B.CreateUnaryIntrinsic(Intrinsic::bitreverse, A[0]);
    break;
  case zrc_recip:
    R = callHardware(B, H, HwRecip, A[0]);
    break;
  case zrc_rsqrt:
    R = callHardware(B, H, HwRsqrt, A[0]);
    break;
  case zrc_frac:
    R = B.CreateFSub(A[0], B.CreateUnaryIntrinsic(Intrinsic::floor, A[0]));
    break;
  case zrc_atan:
    R = callHardware(B, H, HwAtan, A[0]);
    break;
  case zrc_dot:
  case zrc_dot16: {
    auto *VT = dyn_cast<FixedVectorType>(A[0]->getType());
    if (!VT) {
      R = B.CreateFMul(A[0], A[1]);
      break;
    }
    auto Lane = [&](unsigned I) {
      return B.CreateFMul(B.CreateExtractElement(A[0], I),
                          B.CreateExtractElement(A[1], I));
    };
    // The order the constant fold uses, so both round alike.
    R = Lane(0);
    // Lane 0 first, then from the last lane down: four lanes add up as ((l0 + l3) + l2) + l1.
    // Another order could change the last bits of the sum.
    for (unsigned I = VT->getNumElements() - 1; I >= 1; --I)
      R = B.CreateFAdd(R, Lane(I));
    break;
  }
  case zrc_cross: {
    auto *VT = cast<FixedVectorType>(RT);
    auto L = [&](Value *X, unsigned I) { return B.CreateExtractElement(X, I); };
    auto Term = [&](unsigned I, unsigned J) {
      return B.CreateFSub(B.CreateFMul(L(A[0], I), L(A[1], J)),
                          B.CreateFMul(L(A[0], J), L(A[1], I)));
    };
    // Starts from zero, not undef, so a fourth lane, where the type has one, is 0. The three terms
    // follow the usual cross product: lane 0 is a1*b2 - a2*b1.
    R = Constant::getNullValue(VT);
    R = B.CreateInsertElement(R, Term(1, 2), uint64_t(0));
    R = B.CreateInsertElement(R, Term(2, 0), 1);
    R = B.CreateInsertElement(R, Term(0, 1), 2);
    break;
  }
  case zrc_isnan:
    R = B.CreateZExt(B.CreateFCmpUNO(A[0], A[0]), RT);
    break;
  case zrc_ugetglobalid:
    R = WorkItemQuery(Query::GlobalId);
    break;
  case zrc_ugetlocalid:
    R = WorkItemQuery(Query::LocalId);
    break;
  case zrc_ugetgroupid:
    R = WorkItemQuery(Query::GroupId);
    break;
  case zrc_ugetlocalsize:
    R = WorkItemQuery(Query::LocalSize);
    break;
  case zrc_ugetglobalsize:
    R = WorkItemQuery(Query::GlobalSize);
    break;
  case zrc_ugetglobaloffset:
    R = WorkItemQuery(Query::GlobalOffset);
    break;
  case zrc_loadalias:
    // Nothing says how aligned the address is.
    R = B.CreateAlignedLoad(RT, A[0], Align(1));
    break;
  // The host function writes 16 words to a stack buffer and the result is loaded from there, so
  // the result type must fit in 64 bytes. The load claims an alignment of 4 because the buffer is
  // an array of i32, whereas a vector type would assume more.
  case zrc_burstload: {
    AllocaInst *Buf = B.CreateAlloca(ArrayType::get(B.getInt32Ty(), 16));
    Value *Words = B.CreateBitCast(Buf, B.getInt32Ty()->getPointerTo());
    B.CreateCall(H.BurstLoad,
                 {toFlat(B, A[0], B.getInt32Ty()), A[1], A[2], Words});
    R = B.CreateAlignedLoad(RT, B.CreateBitCast(Buf, RT->getPointerTo()),
                            Align(4));
    break;
  }
  // Spills the value to the buffer and lets the host copy from it. Count must not exceed the words
  // the value fills, or undefined buffer contents reach memory. R stays null, which the void
  // return below allows for.
  case zrc_burststore: {
    AllocaInst *Buf = B.CreateAlloca(ArrayType::get(B.getInt32Ty(), 16));
    B.CreateAlignedStore(
        A[3], B.CreateBitCast(Buf, A[3]->getType()->getPointerTo()), Align(4));
    Value *Words = B.CreateBitCast(Buf, B.getInt32Ty()->getPointerTo());
    B.CreateCall(H.BurstStore,
                 {toFlat(B, A[0], B.getInt32Ty()), A[1], A[2], Words});
    break;
  }
  // The count operand is in elements, the host function wants bytes. The allocation size includes
  // padding, as array indexing does.
  case zrc_asynccopy: {
    Type *Elt = A[0]->getType()->getPointerElementType();
    uint64_t Size = M.getDataLayout().getTypeAllocSize(Elt);
    Value *Bytes =
        B.CreateMul(B.CreateZExt(A[2], B.getInt64Ty()), B.getInt64(Size));
    Value *Ev =
        B.CreateCall(H.AsyncCopy, {toFlat(B, A[0], B.getInt8Ty()),
                                   toFlat(B, A[1], B.getInt8Ty()), Bytes});
    R = B.CreateZExtOrTrunc(Ev, RT);
    break;
  }
  // The signed and unsigned roles share one model and differ in how a field is extended and, for
  // packing, in the clamping bounds.
  case zrc_unpacksi:
  case zrc_unpackui:
    R = unpackModel(B, A[0], A[1], RT, V == zrc_unpacksi);
    break;
  case zrc_packsi:
  case zrc_packui:
    R = packModel(B, A[0], A[1], RT, V == zrc_packsi);
    break;
  case zrc_ptradd: {
    // The offset counts bytes.
    Value *Flat = B.CreateBitCast(
        A[0],
        B.getInt8Ty()->getPointerTo(A[0]->getType()->getPointerAddressSpace()));
    Value *Sum = B.CreateGEP(B.getInt8Ty(), Flat, A[1]);
    R = B.CreatePointerBitCastOrAddrSpaceCast(Sum, RT);
    break;
  }
  // A role without a case is reported to the caller, not guessed at.
  default:
    return false;
  }
  if (RT->isVoidTy())
    B.CreateRetVoid();
  else
    B.CreateRet(R);
  return true;
}

// LLVM's own math intrinsics on half and float are the target's hardware
// opcodes: their models are the hardware's, not the host's libm.
bool buildHardwareIntrinsicModel(Function &F, Function &NF,
                                 const HostFunctions &H) {
  Type *Elt = F.getReturnType()->getScalarType();
  // Other types, such as double, keep the plain LLVM intrinsic and the host's own arithmetic.
  if (!Elt->isFloatTy() && !Elt->isHalfTy())
    return false;
  HwOp Op;
  switch (F.getIntrinsicID()) {
  case Intrinsic::sqrt:
    Op = HwSqrt;
    break;
  case Intrinsic::exp2:
    Op = HwExp2;
    break;
  case Intrinsic::log2:
    Op = HwLog2;
    break;
  case Intrinsic::sin:
    Op = HwSin;
    break;
  case Intrinsic::cos:
    Op = HwCos;
    break;
  // fmuladd leaves fusing to the implementation; here it is fused like fma, with both going
  // through vxhw_fma.
  case Intrinsic::fma:
  case Intrinsic::fmuladd:
    Op = HwOpCount;
    break;
  default:
    return false;
  }
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "entry", &NF));
  SmallVector<Value *, 3> A;
  for (Argument &Arg : NF.args())
    A.push_back(&Arg);
  Value *R;
  if (Op != HwOpCount) {
    R = callHardware(B, H, Op, A[0]);
  } else {
    auto *VT = dyn_cast<FixedVectorType>(A[0]->getType());
    unsigned N = VT ? VT->getNumElements() : 1;
    R = VT ? UndefValue::get(VT) : nullptr;
    // Goes lane by lane without perLane, which handles at most two operands. Half lanes are
    // extended to float, computed there and rounded back to half.
    for (unsigned I = 0; I < N; ++I) {
      Value *L[3];
      for (unsigned K = 0; K < 3; ++K) {
        L[K] = VT ? B.CreateExtractElement(A[K], I) : A[K];
        L[K] = B.CreateFPCast(L[K], B.getFloatTy());
      }
      Value *F = B.CreateFPCast(B.CreateCall(H.Fma, {L[0], L[1], L[2]}), Elt);
      R = VT ? B.CreateInsertElement(R, F, I) : F;
    }
  }
  B.CreateRet(R);
  return true;
}

// LLVM's fabs, minnum and maxnum are the target's typed opcodes too.
bool buildFloatOpcodeModel(Function &F, Function &NF, const HostFunctions &H) {
  Intrinsic::ID Id = F.getIntrinsicID();
  // Float only: half and double keep LLVM's intrinsic and the host's handling. Both tests come
  // before the block is created, so NF is still empty when this returns false.
  if (!F.getReturnType()->getScalarType()->isFloatTy() ||
      (Id != Intrinsic::fabs && Id != Intrinsic::minnum &&
       Id != Intrinsic::maxnum))
    return false;
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "entry", &NF));
  B.CreateRet(Id == Intrinsic::fabs
                  ? absModel(B, H, NF.getArg(0))
                  : minMaxModel(B, H, NF.getArg(0), NF.getArg(1),
                                Id == Intrinsic::maxnum));
  return true;
}

// The OpenCL work-item and barrier built-ins as the front end declares them.
struct BuiltinModel {
  const char *Name;
  int Q; // a Query, or -1 for the barrier
};
// Mangled names mapped to queries. The enqueued local size shares LocalSize because runNDRange
// rejects a local size that does not divide the global one, so no group is smaller than the rest.
const BuiltinModel BuiltinModels[] = {
    {"_Z13get_global_idj", int(Query::GlobalId)},
    {"_Z12get_local_idj", int(Query::LocalId)},
    {"_Z12get_group_idj", int(Query::GroupId)},
    {"_Z14get_local_sizej", int(Query::LocalSize)},
    {"_Z23get_enqueued_local_sizej", int(Query::LocalSize)},
    {"_Z15get_global_sizej", int(Query::GlobalSize)},
    {"_Z17get_global_offsetj", int(Query::GlobalOffset)},
    {"_Z14get_num_groupsj", int(Query::NumGroups)},
    {"_Z12get_work_dimv", int(Query::WorkDim)},
    {"_Z7barrierj", -1},
    {"_Z7barrieri", -1},
    {"_Z18work_group_barrierj", -1},
    {"_Z18work_group_barrierj12memory_scope", -1},
};

// Unlike the intrinsic models, the body goes straight into F, since an ordinary function may be
// given one; existing calls need no rewriting. Returns false and leaves F a declaration when the
// name is unknown.
bool buildBuiltinModel(Function &F, const HostFunctions &H) {
  // The changes between the two forms of a half: the host keeps one form.
  if ((F.getName().startswith("__GetTrueHalf") ||
       F.getName().startswith("__GetFakeHalf")) &&
      F.arg_size() == 1 && F.getReturnType() == F.getArg(0)->getType()) {
    IRBuilder<> B(BasicBlock::Create(F.getContext(), "entry", &F));
    B.CreateRet(F.getArg(0));
    F.setLinkage(GlobalValue::InternalLinkage);
    return true;
  }
  const BuiltinModel *Row = nullptr;
  for (const BuiltinModel &B : BuiltinModels)
    if (F.getName() == B.Name)
      Row = &B;
  if (!Row)
    return false;
  IRBuilder<> B(BasicBlock::Create(F.getContext(), "entry", &F));
  if (Row->Q < 0) {
    B.CreateCall(H.Barrier);
    B.CreateRetVoid();
  } else {
    // get_work_dim takes no argument, so it passes dimension 0, which queryWorkItem does not look
    // at for that query.
    Value *Dim = F.arg_size() ? B.CreateZExtOrTrunc(F.getArg(0), B.getInt32Ty())
                              : B.getInt32(0);
    Value *R = B.CreateCall(H.WorkItem, {B.getInt32(Row->Q), Dim});
    B.CreateRet(B.CreateZExtOrTrunc(R, F.getReturnType()));
  }
  F.setLinkage(GlobalValue::InternalLinkage);
  return true;
}

} // namespace

void setCurrentWorkItem(const WorkItem &W) { CurrentItem = W; }
const WorkItem &getCurrentWorkItem() { return CurrentItem; }

// Answers from the work-item of the calling thread. WorkDim is settled before the dimension check
// because it has no dimension.
uint64_t queryWorkItem(Query Q, uint32_t Dim) {
  const WorkItem &W = CurrentItem;
  if (Q == Query::WorkDim)
    return W.Dims;
  bool IsId = Q == Query::GlobalId || Q == Query::LocalId ||
              Q == Query::GroupId || Q == Query::GlobalOffset;
  // As in OpenCL, a dimension past the range has index and offset 0 and size 1. In a
  // one-dimensional launch, the local size in dimension 2 is 1, so kernels that multiply sizes
  // still work.
  if (Dim >= W.Dims)
    return IsId ? 0 : 1;
  switch (Q) {
  case Query::GlobalId:
    return W.GlobalId[Dim];
  case Query::LocalId:
    return W.LocalId[Dim];
  case Query::GroupId:
    return W.GroupId[Dim];
  case Query::LocalSize:
    return W.LocalSize[Dim];
  case Query::GlobalSize:
    return W.GlobalSize[Dim];
  case Query::GlobalOffset:
    return W.GlobalOffset[Dim];
  case Query::NumGroups:
    return W.NumGroups[Dim];
  case Query::WorkDim:
    break;
  }
  return W.Dims;
}

// The target divides by a reciprocal: a * rcp(b), and where rcp(b) is zero
// (|b| at 2^126 and above) both sides scaled by a quarter first, unless the
// division may be approximate or is on half, as the generator writes it.
void modelDivisions(Module &M, const HostFunctions &H) {
  // Collected first because the rewrite erases the divisions, which would upset the walk over the
  // instructions.
  SmallVector<BinaryOperator *, 16> Divisions;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (I.getOpcode() == Instruction::FDiv &&
          (I.getType()->getScalarType()->isFloatTy() ||
           I.getType()->getScalarType()->isHalfTy()))
        Divisions.push_back(cast<BinaryOperator>(&I));
  for (BinaryOperator *D : Divisions) {
    IRBuilder<> B(D);
    Value *A = D->getOperand(0), *Den = D->getOperand(1);
    Value *R = callHardware(B, H, HwRecip, Den);
    Value *Q = B.CreateFMul(A, R);
    if (!D->getType()->getScalarType()->isHalfTy() &&
        !(kvt::getVxFastMath(*D) & kvt::VXFM_AllowReciprocal)) {
      Constant *Quarter = ConstantFP::get(D->getType(), 0.25);
      // With b = 2^127 the reciprocal 2^-127 is subnormal and flushed to zero, though a / b may be
      // an ordinary number. A quarter of b is 2^125, whose reciprocal is normal; for a = 2^127,
      // 2^-125 * 2^125 gives 1.
      Value *Scaled =
          B.CreateFMul(callHardware(B, H, HwRecip, B.CreateFMul(Den, Quarter)),
                       B.CreateFMul(A, Quarter));
      Value *Zero = ConstantFP::get(D->getType(), 0.0);
      // The unordered compare holds for NaN as well, so a NaN reciprocal keeps the plain product.
      // For vectors the choice is made per lane.
      Q = B.CreateSelect(B.CreateFCmpUNE(R, Zero), Q, Scaled);
    }
    Q->takeName(D);
    D->replaceAllUsesWith(Q);
    D->eraseFromParent();
  }
}

// Rewrites M in place so that host code generation can handle it. Returns the space-separated
// names of target intrinsics left without a model; they remain declarations. The triple and data
// layout are cleared here, and the caller must set the host's before compiling.
std::string prepareForHost(Module &M) {
  M.setTargetTriple("");
  M.setDataLayout("");
  HostFunctions H = declareHostFunctions(M);
  std::string Missing;

  // A snapshot, since the loop below adds and erases functions. Declarations that the models
  // themselves introduce, such as llvm.floor, are not in it and therefore run as LLVM defines
  // them.
  SmallVector<Function *, 16> Decls;
  for (Function &F : M)
    if (F.isDeclaration())
      Decls.push_back(&F);
  for (Function *F : Decls) {
    VxIntrinsic V = getVxIntrinsic(F);
    // An LLVM intrinsic that stands for a target one (the 32-bit bit
    // reverse) runs as it is: a model would call itself.
    if (V && isZrcIntrinsic(V) &&
        F->getIntrinsicID() == Intrinsic::not_intrinsic) {
      // Intrinsics cannot have bodies: the model is a function of its own.
      Function *NF =
          Function::Create(F->getFunctionType(), GlobalValue::InternalLinkage,
                           "vxbench." + F->getName().drop_front(5), &M);
      if (!buildModel(V, *NF, H)) {
        NF->eraseFromParent();
        Missing += (Missing.empty() ? "" : " ") + F->getName().str();
        continue;
      }
      F->replaceAllUsesWith(NF);
      F->eraseFromParent();
      continue;
    }
    if (F->isIntrinsic()) {
      Function *NF =
          Function::Create(F->getFunctionType(), GlobalValue::InternalLinkage,
                           "vxbench.hw." + F->getName().drop_front(5), &M);
      if (buildHardwareIntrinsicModel(*F, *NF, H) ||
          buildFloatOpcodeModel(*F, *NF, H)) {
        F->replaceAllUsesWith(NF);
        F->eraseFromParent();
      } else {
        NF->eraseFromParent();
      }
      continue;
    }
    buildBuiltinModel(*F, H);
  }
  // Comes after the loop so that both original code and built models are covered, and it needs the
  // reciprocal already declared in H.
  modelDivisions(M, H);

  for (Function &F : M) {
    // Definitions and call sites change together, here and in the loop below: in LLVM a call whose
    // convention differs from that of its callee is undefined behaviour.
    F.setCallingConv(CallingConv::C);
    if (!F.isDeclaration() && F.hasLocalLinkage() &&
        !F.getName().startswith("vxbench.")) {
      // Local functions become external so that lookup can find them by name. The models keep
      // internal linkage, which their vxbench. prefix marks.
      F.setLinkage(GlobalValue::ExternalLinkage);
      F.setVisibility(GlobalValue::DefaultVisibility);
    }
    for (Instruction &I : instructions(F))
      if (auto *CB = dyn_cast<CallBase>(&I))
        CB->setCallingConv(CallingConv::C);
  }
  return Missing;
}

// Sets bits in the MXCSR register, which each thread has for itself, so the scope must end on the
// thread that opened it. Saving the old value lets scopes nest.
FlushScope::FlushScope() : Saved(_mm_getcsr()) {
  _mm_setcsr(Saved | 0x8040); // flush to zero, denormals are zero
}
FlushScope::~FlushScope() { _mm_setcsr(Saved); }

//===----------------------------------------------------------------------===//
// The bench
//===----------------------------------------------------------------------===//

struct ExecutionBench::Impl {
  std::unique_ptr<orc::LLJIT> JIT;
  // Results of earlier successful lookups by name; failures are not stored.
  StringMap<void *> Addresses;
};

namespace {
// Target registration is process-wide, so several benches, even on different threads, share one
// initialisation.
std::once_flag NativeInit;
} // namespace

ExecutionBench::ExecutionBench(const Module &Source) : P(new Impl) {
  std::call_once(NativeInit, [] {
    InitializeNativeTarget();
    InitializeNativeTargetAsmPrinter();
  });

  // A copy in a context of its own, which the JIT then owns.
  SmallString<0> Bitcode;
  {
    raw_svector_ostream OS(Bitcode);
    WriteBitcodeToFile(Source, OS);
  }
  // Declared before the module so that an early return destroys the module first; a module must
  // not outlive its context.
  auto Ctx = std::make_unique<LLVMContext>();
  Expected<std::unique_ptr<Module>> Copy = parseBitcodeFile(
      MemoryBufferRef(StringRef(Bitcode.data(), Bitcode.size()), "bench"),
      *Ctx);
  if (!Copy) {
    Error = "cannot copy the module: " + toString(Copy.takeError());
    return;
  }
  std::unique_ptr<Module> M = std::move(*Copy);

  auto JTMB = orc::JITTargetMachineBuilder::detectHost();
  if (!JTMB) {
    Error = toString(JTMB.takeError());
    return;
  }
  auto DL = JTMB->getDefaultDataLayoutForTarget();
  if (!DL) {
    Error = toString(DL.takeError());
    return;
  }
  std::string Missing = prepareForHost(*M);
  // The host's triple and layout replace the cleared ones. The layout has to agree with that of
  // the JIT, which rejects a module with a different one.
  M->setTargetTriple(JTMB->getTargetTriple().str());
  M->setDataLayout(*DL);
  {
    // Printed before verification, so the text is there to inspect even when the module is
    // rejected.
    raw_string_ostream OS(PreparedIR);
    M->print(OS, nullptr);
  }
  std::string Report;
  raw_string_ostream RS(Report);
  if (verifyModule(*M, &RS)) {
    Error = "the prepared module does not verify:\n" + RS.str();
    return;
  }
  auto J =
      orc::LLJITBuilder().setJITTargetMachineBuilder(std::move(*JTMB)).create();
  if (!J) {
    Error = toString(J.takeError());
    return;
  }
  P->JIT = std::move(*J);
  orc::JITDylib &JD = P->JIT->getMainJITDylib();
  // Adds the platform's symbol prefix, such as the leading underscore on macOS, so the names match
  // those in the compiled object.
  orc::MangleAndInterner Mangle(P->JIT->getExecutionSession(),
                                P->JIT->getDataLayout());
  auto Sym = [](auto *Fn) {
    return JITEvaluatedSymbol(pointerToJITTargetAddress(Fn),
                              JITSymbolFlags::Exported);
  };
  orc::SymbolMap Host;
  Host[Mangle("vxbench_workitem")] = Sym(&hostWorkItem);
  Host[Mangle("vxbench_barrier")] = Sym(&hostBarrier);
  Host[Mangle("vxbench_burstload")] = Sym(&hostBurstLoad);
  Host[Mangle("vxbench_burststore")] = Sym(&hostBurstStore);
  Host[Mangle("vxbench_asynccopy")] = Sym(&hostAsyncCopy);
  Host[Mangle("vxbench_readfloat")] = Sym(&hostReadFloat);
  for (const HardwareMathRow &Row : HardwareMath)
    Host[Mangle(Row.Symbol)] = Sym(Row.Fn);
  Host[Mangle("vxhw_fma")] = Sym(&vxhw_fma);
  if (auto E = JD.define(orc::absoluteSymbols(std::move(Host)))) {
    Error = toString(std::move(E));
    return;
  }
  auto Process = orc::DynamicLibrarySearchGenerator::GetForCurrentProcess(
      P->JIT->getDataLayout().getGlobalPrefix());
  if (!Process) {
    Error = toString(Process.takeError());
    return;
  }
  // Generators are asked only for symbols the library does not define, so the host functions above
  // take precedence. This one resolves what compiled code calls in the C library, such as memcpy
  // or floorf.
  JD.addGenerator(std::move(*Process));
  // Hands over the module together with its context. Compilation happens at the first lookup, so
  // an unresolved symbol is reported there and not here.
  if (auto E = P->JIT->addIRModule(
          orc::ThreadSafeModule(std::move(M), std::move(Ctx)))) {
    Error = toString(std::move(E));
    return;
  }
  if (!Missing.empty())
    MissingModels = Missing;
}

ExecutionBench::~ExecutionBench() = default;

// Returns null on failure with the reason in Error. If construction ended before the JIT existed,
// Error still holds that reason. The address remains valid as long as the bench, which owns the
// JIT.
void *ExecutionBench::lookup(StringRef Name) {
  if (!P->JIT)
    return nullptr;
  auto It = P->Addresses.find(Name);
  if (It != P->Addresses.end())
    return It->second;
  Expected<JITEvaluatedSymbol> S = P->JIT->lookup(Name);
  if (!S) {
    Error = toString(S.takeError());
    // Appended to whatever failure occurred, as an intrinsic without a model is a likely cause of
    // an unresolved symbol.
    if (!MissingModels.empty())
      Error += " (no host model for: " + MissingModels + ")";
    return nullptr;
  }
  void *Addr = jitTargetAddressToPointer<void *>(S->getAddress());
  P->Addresses[Name] = Addr;
  return Addr;
}

void *ExecutionBench::lookupOrDie(StringRef Name) {
  void *Addr = lookup(Name);
  if (!Addr)
    report_fatal_error(Twine("vxbench: cannot run '") + Name + "': " + Error);
  return Addr;
}

// Runs groups one after another and the items of a group in parallel. Real threads are needed
// because a barrier has to suspend a work-item in the middle of Body. Body is called from several
// threads at once and learns which item it is through queryWorkItem. A global size of 0 with a
// nonzero local size runs nothing.
void ExecutionBench::runNDRange(const NDRange &R, function_ref<void()> Body) {
  std::array<size_t, 3> Groups = {{1, 1, 1}};
  size_t GroupSize = 1;
  for (unsigned D = 0; D < 3; ++D) {
    size_t L = D < R.Dims ? R.Local[D] : 1;
    size_t G = D < R.Dims ? R.Global[D] : 1;
    // The zero test comes first and guards the remainder and the division below.
    if (L == 0 || G % L != 0)
      report_fatal_error("NDRange: the local size must divide the global one");
    Groups[D] = G / L;
    GroupSize *= L;
  }
  WorkItem Base;
  Base.Dims = R.Dims;
  for (unsigned D = 0; D < 3; ++D) {
    Base.LocalSize[D] = D < R.Dims ? R.Local[D] : 1;
    Base.GlobalSize[D] = D < R.Dims ? R.Global[D] : 1;
    Base.GlobalOffset[D] = D < R.Dims ? R.Offset[D] : 0;
    Base.NumGroups[D] = Groups[D];
  }
  for (size_t GZ = 0; GZ < Groups[2]; ++GZ)
    for (size_t GY = 0; GY < Groups[1]; ++GY)
      for (size_t GX = 0; GX < Groups[0]; ++GX) {
        // A fresh barrier per group, sized to the number of threads started below. It outlives
        // them because they are joined before the loop body ends.
        GroupBarrier Barrier(GroupSize);
        std::vector<std::thread> Threads;
        Threads.reserve(GroupSize);
        for (size_t LZ = 0; LZ < Base.LocalSize[2]; ++LZ)
          for (size_t LY = 0; LY < Base.LocalSize[1]; ++LY)
            for (size_t LX = 0; LX < Base.LocalSize[0]; ++LX) {
              WorkItem W = Base;
              W.GroupId = {{GX, GY, GZ}};
              W.LocalId = {{LX, LY, LZ}};
              // With global size 8, local size 4 and offset 0, local item 3 of group 1 has global
              // id 1 * 4 + 3 = 7; an offset of 10 makes it 17.
              for (unsigned D = 0; D < 3; ++D)
                W.GlobalId[D] = W.GroupId[D] * W.LocalSize[D] + W.LocalId[D] +
                                W.GlobalOffset[D];
              // The work-item is captured by value since W changes with each iteration. Body is a
              // non-owning reference, valid here because the join below happens before runNDRange
              // returns to its caller.
              Threads.emplace_back([W, &Barrier, Body] {
                CurrentItem = W;
                CurrentBarrier = &Barrier;
                Body();
                CurrentBarrier = nullptr;
              });
            }
        for (std::thread &T : Threads)
          T.join();
      }
}

} // namespace vxbench
