//===- QuantisedMatMul.cpp - The 8-bit quantised sub-row product ----------===//
//
// "__KVT_BNNM_SubRow" multiplies unsigned 8-bit matrices with zero points,
// accumulating in 32-bit integers, and requantises each sum to a byte:
// ((acc + cOffset) * cMultiplier + 2^20) >> 21, clamped to 0..255. A work
// item moves four bytes of the common dimension per step, as one word: its
// word of A's row, and its column's word of B (stored by columns) into the
// shared row. Words are read and written with byte alignment, as the
// matrices only promise bytes.
//
// K <= 0 accumulates nothing (C receives the requantised cOffset) and reads
// neither matrix; the barriers are the same for every work item. As in the
// other sub-row products, the shared row is filled only after a barrier.
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelHelpers.h"
#include "builtins/computelib/KernelWriters.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;

namespace computelib {

namespace {

// The word at byte address P + Offset.
Register loadWord(const Register &P, const Register &Offset) {
  IRBuilder<> &B = Internal::Builder();
  Register Byte = P + Offset;
  Type *WordPtr = PointerType::get(B.getInt32Ty(), Byte.GetAddressSpace());
  Value *W = B.CreatePointerCast(Byte.GetValue(), WordPtr);
  return Register(B.CreateAlignedLoad(B.getInt32Ty(), W, Align(1)));
}

void storeWord(const Register &Word, const Register &P,
               const Register &Offset) {
  IRBuilder<> &B = Internal::Builder();
  Register Byte = P + Offset;
  Type *WordPtr = PointerType::get(B.getInt32Ty(), Byte.GetAddressSpace());
  Value *W = B.CreatePointerCast(Byte.GetValue(), WordPtr);
  B.CreateAlignedStore(Word.GetValue(), W, Align(1));
}

} // namespace

void BNNMSubRowWriter(Args &A) {
  if (!AcceptBlock("_i_piipiipiii", {3, 6, 9}))
    return;
  Function &F = *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc();
  if (!A[3].GetType()->getPointerElementType()->isIntegerTy(8)) {
    RefuseBlock(F, "the building block needs byte matrices");
    return;
  }
  IRBuilder<> &B = Internal::Builder();
  Type *Row = ArrayType::get(B.getInt32Ty(), 32);
  var Cache =
      Register(GetOrCreateLocalCache(*F.getParent(), SubRowCacheName, Row));
  Register Cache0 = Cache[0u];
  var Acc = Register(B.CreateAlloca(Row));
  Register Acc0 = Acc[0u];
  {
    CountedLoop Z(Int32Constant(32), CountedLoop::Variable);
    Inst::Store(Int32Constant(0), Acc0 + Z.index());
    Z.end();
  }

  Register Ly = WorkItemQuery("_Z12get_local_idj", 1);
  WorkItemQuery("_Z12get_group_idj", 1);
  Register Y = WorkItemQuery("_Z13get_global_idj", 1);
  Register Gx = WorkItemQuery("_Z12get_group_idj", 0);

  Register K = A[1];
  Register HasK = K > Int32(0);
  Register AZero = As<Int>(As<UInt>(A[4]));
  Register BZero = As<Int>(As<UInt>(A[7]));
  Register ColBase = Gx * Int32(32);
  Register RowA = Y * A[5];
  Register ColB = (ColBase + Ly) * A[8];

  var AWord = Int32(0);
  // s + (byte b of aWord - aZero) * (byte b of cache[j] - bZero).
  auto MAD = [&](const Register &S, const Register &J, unsigned Byte) {
    Register W = AWord;
    if (Byte)
      W = W >> Int32(8 * Byte);
    Register AByte = As<UInt>(As<UChar>(W)).AsSigned() - AZero;
    IRBuilder<> &IRB = Internal::Builder();
    Register Word = Cache0 + J;
    Register Bytes(IRB.CreatePointerCast(Word.GetValue(),
                                         PointerType::get(IRB.getInt8Ty(), 3)));
    Register BByte =
        As<UInt>(Inst::Load(Bytes + UInt32(Byte))).AsSigned() - BZero;
    return S + AByte * BByte;
  };
  // acc[j] gains bytes First .. Last of the current words.
  auto Pass = [&](unsigned First, unsigned Last) {
    CountedLoop J(Int32Constant(32), CountedLoop::Variable);
    Register Slot = Acc0 + J.index();
    Register S = Inst::Load(Slot);
    for (unsigned Byte = First; Byte <= Last; ++Byte)
      S = MAD(S, J.index(), Byte);
    Inst::Store(S, Slot);
    J.end();
  };

  Inst::If(HasK);
  AWord = loadWord(A[3], RowA);
  Inst::EndIf();
  Inst::Barrier(Register(3));
  Inst::If(HasK);
  Inst::Store(loadWord(A[6], ColB), Cache0 + Ly);
  Inst::EndIf();
  Inst::Barrier(Register(3));
  {
    CountedLoop L(K, CountedLoop::Variable, Int32(4));
    Pass(0, 1);
    Pass(2, 3);
    AWord = loadWord(A[3], RowA + L.index());
    Inst::Barrier(Register(3));
    Inst::Store(loadWord(A[6], ColB + L.index()), Cache0 + Ly);
    Inst::Barrier(Register(3));
    L.end(Int32(4));
  }
  Inst::If(HasK);
  Pass(0, 3);
  Inst::EndIf();

  Register RowC = Y * A[11] + ColBase;
  {
    CountedLoop M(Int32Constant(32), CountedLoop::Variable);
    var Word = Int32(0);
    for (unsigned Byte = 0; Byte < 4; ++Byte) {
      var V = Inst::Load(Acc0 + (M.index() + Int32(Byte))) + A[10];
      V = V * A[12];
      V = V + Int32(1 << 20);
      V = Inst::AShr(V, Int32(21));
      Inst::If(V > Register(255));
      V = Int32(255);
      Inst::EndIf();
      Inst::If(V < Register(0));
      V = Int32(0);
      Inst::EndIf();
      Word = Byte ? Register(Word | (V << Int32(8 * Byte))) : Register(V);
    }
    storeWord(Word, A[9], RowC + M.index());
    M.end(Int32(4));
  }
  Inst::Return();
}

} // namespace computelib
