//===- ConvolvePoolLRN.cpp - Convolution, pooling and normalisation blocks ===//
//
// The convolution reads a tile of its group's input block plus a halo of
// K - 1 rows and columns from work-group local memory (the callers keep
// the tile within 24 x 24); pooling computes one output element of a 4-D
// window per call; the normalisation walks pixels with the global size as
// stride and slides a window across the channels of each.
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelHelpers.h"
#include "builtins/computelib/KernelWriters.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

#include <memory>

using namespace llvm;
using namespace LLVMIRWriter;

namespace computelib {

namespace {

Type *pointee(const Register &P) {
  return P.GetType()->getPointerElementType();
}

// AcceptBlock runs first because reading the pointee needs parameter 0 to exist and be a pointer,
// so Codes has to begin with 'p'. Integers pass at any width; of the floating types, 32-bit float
// passes, and half where AllowHalf is set.
bool acceptNumeric(const char *Codes, std::initializer_list<unsigned> Same,
                   bool AllowHalf) {
  if (!AcceptBlock(Codes, Same))
    return false;
  Function &F = CurrentFunction();
  Type *T = F.getArg(0)->getType()->getPointerElementType();
  if (T->isFloatTy() || T->isIntegerTy() || (AllowHalf && T->isHalfTy()))
    return true;
  RefuseBlock(F, "the building block needs float or integer elements");
  return false;
}

enum class Pool { Max, Avg };

// Splits the linear index A[9] over the output extents A[7] into O. In each dimension the window
// starts at O * stride A[3] - padding A[4] and spans A[2] elements; the part inside the input
// extents A[5] is folded into Acc. A[6] and A[8] hold the element strides of input and output.
void pool(Args &A, Pool Kind) {
  if (!acceptNumeric("pppppppppi", {0, 1}, false))
    return;
  for (unsigned P = 2; P <= 8; ++P)
    if (!pointee(A[P])->isIntegerTy(32)) {
      RefuseBlock(CurrentFunction(),
                  "the building block needs four ints in parameter " +
                      std::to_string(P));
      return;
    }
  IRBuilder<> &B = Internal::Builder();
  Type *T = pointee(A[0]);
  var O[4] = {Int32(0), Int32(0), Int32(0), Int32(0)};
  var Index = A[9];
  SplitLinearIndex(O, Index, A[7], B);
  // An average starts from zero and a maximum from the lowest finite or signed value, which is
  // also what a maximum stores when its window covers no input element.
  Constant *Start = Constant::getNullValue(T);
  if (Kind == Pool::Max)
    Start = T->isFloatTy() ? ConstantFP::get(T, -3.4028234663852886e38)
                           : ConstantInt::get(T, APInt::getSignedMinValue(
                                                     T->getIntegerBitWidth()));
  Register Acc(B.CreateAlloca(T));
  Inst::Store(Register(Start), Acc);
  Register Count = Int32(1);
  Register From[4], To_[4];
  for (unsigned D = 0; D < 4; ++D) {
    Register Dd = UInt32(D);
    Register S = O[D] * Inst::Load(A[3] + Dd) - Inst::Load(A[4] + Dd);
    Register InDim = Inst::Load(A[5] + Dd);
    Register Lim = S + Inst::Load(A[2] + Dd);
    // Padding counts in the divisor, but not what lies beyond the far padding. With window 3,
    // stride 2, padding 1 and input extent 5, output 0 has S = -1 and Lim = 2: elements 0 and 1
    // are summed, and this dimension contributes 3 to Count.
    if (Kind == Pool::Avg) {
      Lim = Inst::Min(Lim, InDim + Inst::Load(A[4] + Dd));
      Count = Count * (Lim - S);
    }
    From[D] = Inst::Max(S, Int32(0));
    To_[D] = Inst::Min(Lim, InDim);
  }
  // The loops are opened one inside the other and the body follows, so they outlive the C++ loop
  // that makes them and must be closed innermost first.
  std::unique_ptr<CountedLoop> Loops[4];
  Register I[4];
  for (unsigned D = 0; D < 4; ++D) {
    Loops[D] =
        std::make_unique<CountedLoop>(To_[D], CountedLoop::SignedSlot, From[D]);
    I[D] = Loops[D]->index();
  }
  Register V = Inst::Load(A[0] + LinearOffset(I, A[6], 4));
  Register Old = Inst::Load(Acc);
  Inst::Store(Kind == Pool::Max ? Inst::Max(Old, V) : Old + V, Acc);
  for (unsigned D = 4; D-- > 0;)
    Loops[D]->end(UInt32(1));
  Register Os[4] = {O[0], O[1], O[2], O[3]};
  Register OutP = A[1] + LinearOffset(Os, A[8], 4);
  Register R = Inst::Load(Acc);
  if (Kind == Pool::Avg) {
    Value *C = Count.GetValue();
    Value *Div = T->isFloatingPointTy() ? B.CreateSIToFP(C, T)
                                        : B.CreateSExtOrTrunc(C, T);
    R = R / Register(Div);
  }
  Inst::Store(R, OutP);
  Inst::Return();
}

} // namespace

// Each work item copies its own input element, and the first K - 1 items of a dimension also copy
// the halo element one local size further on, which fills the halo as long as K - 1 does not
// exceed the local size. With local size 8 x 8 and K = 3, the item at row 0, column 1 stores tile
// elements (0, 1), (0, 9), (8, 9) and (8, 1).
void ConvolveUnitStrideWriter(Args &A) {
  if (!acceptNumeric("pppii", {0, 1, 2}, true))
    return;
  Module &M = *CurrentFunction().getParent();
  Type *T = pointee(A[0]);
  auto *Tile = ArrayType::get(ArrayType::get(T, 24), 24);
  GlobalVariable *G =
      GetOrCreateLocalCache(M, "::KVT::__KVT_Convolve_Cache", Tile);
  auto tile = [&](const Register &R, const Register &C) {
    Register Ri = To<Int>(R), Ci = To<Int>(C);
    return Register(Internal::Builder().CreateInBoundsGEP(
        Tile, G,
        {Internal::Builder().getInt32(0), Ri.GetValue(), Ci.GetValue()}));
  };
  Register Ly = To<Int>(WorkItemQuery("_Z12get_local_idj", 1));
  WorkItemQuery("_Z12get_group_idj", 1);
  Register Y = To<Int>(WorkItemQuery("_Z13get_global_idj", 1));
  Register Lsy = To<Int>(WorkItemQuery("_Z14get_local_sizej", 1));
  Register Lx = To<Int>(WorkItemQuery("_Z12get_local_idj", 0));
  WorkItemQuery("_Z12get_group_idj", 0);
  Register X = To<Int>(WorkItemQuery("_Z13get_global_idj", 0));
  Register Lsx = To<Int>(WorkItemQuery("_Z14get_local_sizej", 0));
  Register W = A[3], K = A[4];
  var Sum = Register(Constant::getNullValue(T));
  Register Halo = K - Int32(1);
  auto copy = [&](const Register &R, const Register &C, const Register &Src) {
    Inst::Store(Inst::Load(A[0] + Src), tile(R, C));
  };
  copy(Ly, Lx, Y * W + X);
  Inst::If(Lx < Halo);
  copy(Ly, Lx + Lsx, Y * W + X + Lsx);
  Inst::If(Ly < Halo);
  copy(Ly + Lsy, Lx + Lsx, (Y + Lsy) * W + X + Lsx);
  Inst::EndIf();
  Inst::EndIf();
  Inst::If(Ly < Halo);
  copy(Ly + Lsy, Lx, (Y + Lsy) * W + X);
  Inst::EndIf();
  // The sums below read elements that other items of the group stored, so the whole tile has to be
  // complete first.
  Inst::Barrier(UInt32(3));
  {
    CountedLoop Rows(K, CountedLoop::Variable);
    Register Base = Rows.index() * K;
    CountedLoop Cols(K, CountedLoop::Variable);
    // Kernel element r * K + c meets tile element (Ly + r, Lx + c): the kernel is not flipped.
    Sum = Sum + Inst::Load(A[1] + (Base + Cols.index())) *
                    Inst::Load(tile(Ly + Rows.index(), Lx + Cols.index()));
    Cols.end();
    Rows.end();
  }
  Inst::Store(Sum, A[2] + (Y * (W - K + Int32(1)) + X));
  Inst::Return();
}

void MaxPoolWriter(Args &A) { pool(A, Pool::Max); }
void AvgPoolWriter(Args &A) { pool(A, Pool::Avg); }

// With fewer channels than the window reaches past a channel, the drain's
// first centres lie before channel 0: they are skipped, and each channel
// still gets the sum over its window within 0 to C - 1.
void LRNScaledValuesWriter(Args &A) {
  if (!acceptNumeric("ppiiiiiff", {0, 1}, true))
    return;
  Module &M = *CurrentFunction().getParent();
  Type *T = pointee(A[0]);
  Type *IntPtr = PointerSizedIntType(M);
  Register W = A[2], H = A[3], C = A[4], N = A[5], Size = A[6];
  Register AlphaOverSize = A[7], K = A[8];
  Register IdxSlot(Internal::Builder().CreateAlloca(IntPtr));
  Inst::Store(WorkItemQuery("_Z13get_global_idj", 0), IdxSlot);
  Register Gsz = WorkItemQuery("_Z15get_global_sizej", 0);
  Register Step = W * H;
  Register Total = W * H * N;
  var Index = Inst::Load(IdxSlot);
  Inst::While(Index < Total);
  {
    Register Idx = To<Int>(Index);
    auto srem = [&](const Register &X, const Register &Y) {
      Register P = X, Q = Y;
      Internal::PromoteIntegerOperands(P, Q);
      return Register(
          Internal::Builder().CreateSRem(P.GetValue(), Q.GetValue()));
    };
    // Splits the pixel number into column, row and image, then finds its channel 0. With W = 4, H
    // = 3, C = 5 and Idx = 17: Wi = 1, Hi = 1, Ni = 1 and Off = (1 * 5 * 3 + 1) * 4 + 1 = 65; the
    // next channel lies Step = 12 elements on.
    Register Wi = srem(Idx, W);
    Register Hi = srem(Idx / W, H);
    Register Ni = (Idx / W) / H;
    Register Off = ((Ni * C) * H + Hi) * W + Wi;
    Register InP = A[1] + Off, OutP = A[0] + Off;
    Register HeadSlot(
        Internal::Builder().CreateAlloca(Internal::Builder().getInt32Ty()));
    Inst::Store(Int32(0), HeadSlot);
    // An even window reaches one channel further forward than back: Size 4 gives 1 and 2, Size 5
    // gives 2 and 2.
    Register PrePad = (Size - Int32(1)) / Int32(2);
    Register PostPad = Size - PrePad - Int32(1);
    Register SumSlot(Internal::Builder().CreateAlloca(T));
    Inst::Store(Register(Constant::getNullValue(T)), SumSlot);
    // The fill's two-part test travels through an int slot.
    Register CondSlot(
        Internal::Builder().CreateAlloca(Internal::Builder().getInt32Ty()));
    auto storeFillTest = [&] {
      // H is the head here and hides the row count of the outer scope.
      Register H = Inst::Load(HeadSlot);
      Inst::Store(Inst::Select((H < PostPad) && (H < C), Int32(1), Int32(0)),
                  CondSlot);
      return Inst::Load(CondSlot);
    };
    var Fill = storeFillTest();
    Inst::While(Fill != Int32(0));
    {
      Register H = Inst::Load(HeadSlot);
      AccumulateSquare(SumSlot, InP + H * Step);
      Inst::Store(H + Int32(1), HeadSlot);
      Fill = storeFillTest();
    }
    Inst::EndWhile();
    var Head = Inst::Load(HeadSlot);
    // Each pass adds channel Head and writes channel Head - PostPad. For C = 8 and Size = 5 the
    // fill has summed channels 0 and 1; heads 2 to 7 write channels 0 to 5, and the drain's heads
    // 8 and 9 write 6 and 7 with nothing left to add.
    Inst::While(Head < C);
    AccumulateSquare(SumSlot, InP + Head * Step);
    LRNWindowStep(OutP, InP, HeadSlot, Size, Step, PostPad, K, SumSlot,
                  AlphaOverSize);
    // LRNWindowStep advances the slot, not this var, so the loop test needs the reload.
    Head = Inst::Load(HeadSlot);
    Inst::EndWhile();
    Head = Inst::Load(HeadSlot);
    Inst::While(Head < C + PostPad);
    LRNWindowStep(OutP, InP, HeadSlot, Size, Step, PostPad, K, SumSlot,
                  AlphaOverSize, /*SkipBeforeStart=*/true);
    Head = Inst::Load(HeadSlot);
    Inst::EndWhile();
    Inst::Store(Inst::Load(IdxSlot) + Gsz, IdxSlot);
    Index = Inst::Load(IdxSlot);
  }
  Inst::EndWhile();
}

} // namespace computelib
