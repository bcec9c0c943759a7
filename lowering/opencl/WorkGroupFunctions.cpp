//===- WorkGroupFunctions.cpp - Barrier and work-group collectives --------===//
//
// Work-items run in slots of 32 instances. A work-group that fits one slot
// synchronises with a fence; a larger one counts slots on the barrier
// coefficients. The collectives exchange values through two double-buffered
// shared-register areas: each collective flips its area's phase last, so
// that consecutive collectives use different halves without a third barrier.
//
//===----------------------------------------------------------------------===//

#include "lowering/opencl/WorkGroupFunctions.h"

#include "ComputeInfo.h"
#include "ZRCTargetMachine.h"
#include "generator/VarnexGenerator.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

// One of the two collective areas: its phase, shared-register index and the
// components of one entry.
struct Area {
  // The phase operand holds 0 or 1 and picks the half in use; it is multiplied by the half's size
  // to get an index, so no other value may be stored in it.
  VarnexOperand *Phase = nullptr;
  uint8_t Qualifier = 0;
  // Array elements in one half, so phase 1 begins at this element. The scan divides the half
  // further, into one entry per slot.
  uint32_t Width = 1;
};

// Slot 0 is the area of all/any, broadcast and reduce, slot 1 that of the scans. On failure the
// kernel is already invalidated, so a caller just returns without emitting more.
bool getArea(VarnexGenerator &G, unsigned Slot, Area &A) {
  GlobalVariable *Global = G.getScratchGlobal(Slot);
  A.Phase = G.getScratchPhase(Slot);
  if (!Global || !A.Phase) {
    G.InvalidateKernel("Work-group function without its local area");
    return false;
  }
  // The index is narrowed to eight bits, so it must not exceed 255.
  A.Qualifier = static_cast<uint8_t>(G.getSharedRegisterIndex(Global));
  uint64_t Length = cast<ArrayType>(Global->getValueType())->getNumElements();
  // Two halves, one per phase.
  A.Width = static_cast<uint32_t>(Length / 2);
  return true;
}

// The word at Offset within the area entry selected by Index.
VarnexOperand *areaWord(VarnexGenerator &G, const Area &A, VarnexOperand *Index,
                        uint32_t Offset, agVX_REGFORMAT Format,
                        uint32_t Width = 1) {
  VarnexOperand *Op = G.GetMemoryOperand(Index, Offset, Format, Width);
  Op->Qualifier = A.Qualifier;
  return Op;
}

// The two words of a value, low word first. For 32-bit values the callers use Low alone, and the
// scan leaves High null, so High may be touched only after a width test.
struct Entry {
  VarnexOperand *Low, *High;
};

// The entry of the current phase of the area.
Entry phaseEntry(VarnexGenerator &G, const Area &A, agVX_REGFORMAT Format) {
  // The index counts words: an array of 4 elements gives a half of 2, so phase 0 addresses words 0
  // and 1 and phase 1 words 2 and 3.
  VarnexOperand *Index = G.temp();
  G.emit(VXOP_MUL, {G.imm(A.Width), A.Phase}, Index);
  return {areaWord(G, A, Index, 0, Format), areaWord(G, A, Index, 1, Format)};
}

// A slow slot may still be reading one half when a fast one enters the next collective on this
// area. That collective writes the other half, and its barrier is passed before the first half is
// written again. The phases agree across the work-group only if its work-items run the same
// sequence of collectives.
void flipPhase(VarnexGenerator &G, const Area &A) {
  G.emit(VXOP_SELECT, {A.Phase, G.imm(0), G.imm(1)}, A.Phase);
}

bool isWide(const VarnexOperand *V) { return V->ComponentCount >= 2; }

// A required size of at most one slot needs no mutex around the updates.
bool isLargeWorkGroup(VarnexGenerator &G, const CallInst &I) {
  unsigned N = G.getComputeInfo()->GetFlatRequiredWGSize(I.getFunction());
  // Zero means the size is not known at compile time and must count as large. A required size of
  // 32 goes without the mutex, 33 takes it.
  return N == 0 || N > 32;
}

} // namespace

void llvm::EmitMutexLock(VarnexGenerator &G, VarnexLock Lock) {
  G.emit(VXOP_MUTEX_LOCK, {G.imm(Lock)});
}

void llvm::EmitMutexRelease(VarnexGenerator &G, VarnexLock Lock) {
  G.emit(VXOP_MUTEX_RELEASE, {G.imm(Lock)});
}

VarnexOperand *llvm::GetInstanceNumberOperand(VarnexGenerator &G) {
  VarnexOperand Op;
  Op.RegisterType = VRT_InstanceNumber;
  Op.Format = VXFMT_S32;
  Op.ComponentCount = 1;
  Op.Register = VX_INSTANCE_NUMBER_REGISTER;
  return G.NewOwnedOperand(Op);
}

// Gives the count the coefficient barrier waits for and the scan loops over. The coefficient
// scratch array is preferred, then a value computed from the local sizes, then the constant
// supplied with the work-group.
VarnexOperand *llvm::GetSlotsPerWorkGroupOperand(VarnexGenerator &G) {
  GlobalVariable *Scratch = G.getCoeffScratchGlobal();
  // The count is read from element 6, so the array must have at least seven elements.
  if (Scratch && G.getCoeffScratchElements() >= 7) {
    VarnexOperand *Index = G.NewTempOperand(VXFMT_S32, 1, Scratch);
    G.copy(Index, G.imm(6, VXFMT_S32));
    return G.GetMemoryOperand(Index, 0, VXFMT_U32, 1);
  }
  if (G.getTargetMachine()->getOptions().EnableCoefficientUpdate) {
    VarnexOperand *T = G.temp();
    G.emit(VXOP_MUL, {G.GetLocalSizeOperand(0), G.GetLocalSizeOperand(1)}, T);
    G.emit(VXOP_MUL, {T, G.GetLocalSizeOperand(2)}, T);
    // Adding 31 first makes the division round up: a 10 x 10 x 1 group has 100 work-items, and 131
    // / 32 gives 4 slots, the last one partly filled.
    G.emit(VXOP_ADD, {T, G.imm(31)}, T);
    G.emit(VXOP_DIV, {T, G.imm(32)}, T);
    return T;
  }
  return G.workGroupConstant(CL_WGCONST_ENQUEUED_SLOTS_PER_WG);
}

void llvm::EmitCoefficientBarrier(VarnexGenerator &G) {
  VarnexOperand *Temp = G.getBarrierCoefficientTemp();
  VarnexOperand *Shared = G.getBarrierCoefficientShared();
  if (!Temp || !Shared) {
    G.InvalidateKernel("Barrier without barrier coefficients");
    return;
  }
  VarnexOperand *Slots = GetSlotsPerWorkGroupOperand(G);
  G.emit(VXOP_BARRIER_COEFF, {Shared, Slots});
  // The offset moves to the other half after the barrier: with 4 shared components it alternates
  // between 0 and 2. The select reads the old value as its condition, so it must follow the
  // barrier that used it.
  G.emit(VXOP_SELECT, {Temp, G.imm(0), G.imm(Shared->ComponentCount / 2)},
         Temp);
}

void llvm::EmitBarrier(VarnexGenerator &G) {
  unsigned X = 0, Y = 0, Z = 0;
  G.getComputeInfo()->GetRequiredWGSize(G.getCurrentKernel(), X, Y, Z);
  // The product is taken in 64 bits so that three large dimensions cannot wrap round to a small or
  // zero size.
  uint64_t N = uint64_t(X) * Y * Z;
  if (N == 0) {
    // Without a required size the choice is left to run time: both forms are emitted, and a
    // work-group constant selects the coefficient barrier or the fence.
    G.emit(VXOP_IF, G.workGroupConstant(CL_WGCONST_BARRIER_EN));
    EmitCoefficientBarrier(G);
    G.emit(VXOP_ELSE, {});
    EmitNoOperandInst(G.getCurrentVarnexFunction(), VXOP_FENCE_GLOBAL);
    G.emit(VXOP_ENDIF, {});
  } else if (N <= 32) {
    EmitNoOperandInst(G.getCurrentVarnexFunction(), VXOP_FENCE_GLOBAL);
  } else {
    EmitCoefficientBarrier(G);
  }
}

// The flag starts at the answer that holds if nobody objects, 0 for any and 1 for all, and a
// work-item writes only to overturn it. Those writers store the same value, so neither a mutex nor
// an atomic is needed. For all with predicates 1, 1, 0 the third work-item stores 0 and everyone
// reads 0.
void llvm::EmitWorkGroupAllAny(VarnexGenerator &G, const CallInst &I) {
  Area A;
  if (!getArea(G, 0, A))
    return;
  VarnexOperand *Predicate = G.GetValueOperand(I.getArgOperand(0));
  VarnexOperand *Result = G.GetValueOperand(&I);
  // The flag lives in the phase's entry: word 0 alone would be rewritten by
  // the next collective while slow slots still read it.
  VarnexOperand *Flag = phaseEntry(G, A, VXFMT_U32).Low;
  StringRef Name =
      Utility::DemangleFunctionName(I.getCalledFunction()->getName());
  // In "work_group_any" and "work_group_all" character 12 is the first that differs, 'n' against
  // 'l'. The length test keeps the index in range.
  bool Any = Name.size() > 12 && Name[12] == 'n';
  G.copy(Flag, G.imm(Any ? 0 : 1));
  // The starting value must be in place for the whole group before a result is written; otherwise
  // a late slot would reset a flag already overturned.
  EmitBarrier(G);
  G.emit(VXOP_IF, Predicate);
  if (!Any)
    G.emit(VXOP_ELSE, {});
  G.copy(Flag, G.imm(Any ? 1 : 0));
  G.emit(VXOP_ENDIF, {});
  EmitBarrier(G);
  G.copy(Result, Flag);
  flipPhase(G, A);
}

void llvm::EmitWorkGroupBroadcast(VarnexGenerator &G, const CallInst &I) {
  Area A;
  if (!getArea(G, 0, A))
    return;
  VarnexOperand *Value = G.GetValueOperand(I.getArgOperand(0));
  VarnexOperand *Result = G.GetValueOperand(&I);
  Entry E = phaseEntry(G, A, Value->Format);

  // Builds the conjunction of the coordinate tests the call supplies: a one-coordinate call
  // compares X alone, a three-coordinate call X, Y and Z. The first comparison's register becomes
  // the accumulator for the later ones.
  VarnexOperand *Match = nullptr;
  for (unsigned D = 0; D < 3 && D + 1 < I.arg_size(); ++D) {
    // An id the kernel set-up did not allocate reads as 0.
    VarnexOperand *Id = G.workItemInput(VX_SPECIAL_LOCAL_ID_X, D);
    if (!Id)
      Id = G.imm(0);
    VarnexOperand *Coordinate =
        G.component(G.GetValueOperand(I.getArgOperand(D + 1)), 0);
    VarnexOperand *T = G.temp();
    G.emit(VXOP_EQ, {Id, Coordinate}, T);
    if (Match)
      G.emit(VXOP_AND, {Match, T}, Match);
    else
      Match = T;
  }
  // The entry needs no starting value, because the selected work-item writes it before the barrier
  // and the others read it after. That is why one barrier is enough here, where all/any and reduce
  // need two or more.
  G.emit(VXOP_IF, Match);
  G.copy(E.Low, G.component(Value, 0));
  if (isWide(Result))
    G.copy(E.High, G.component(Value, 1));
  G.emit(VXOP_ENDIF, {});
  EmitBarrier(G);
  G.copy(G.component(Result, 0), E.Low);
  if (isWide(Result))
    G.copy(G.component(Result, 1), E.High);
  flipPhase(G, A);
}

void llvm::EmitWorkGroupReduce(VarnexGenerator &G, const CallInst &I,
                               unsigned Operation, bool Signed) {
  Area A;
  if (!getArea(G, 0, A))
    return;
  // LLVM integer types carry no sign, so the caller's flag is applied when the operands are made.
  uint32_t Sign =
      Signed ? VarnexGenerator::SignSigned : VarnexGenerator::SignUnsigned;
  VarnexOperand *V = G.GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *Result = G.GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  bool Float = I.getType()->isFloatingPointTy();
  bool Large = isLargeWorkGroup(G, I);
  static const VarnexOpcode Updates[] = {VXOP_LATOMIC_ADD, VXOP_LATOMIC_MIN,
                                         VXOP_LATOMIC_MAX};
  // Operation indexes a table of three and is not checked, so it must be 0, 1 or 2.
  VarnexOpcode Update = Updates[Operation];
  // The starting value must not affect the result: signed min starts from the largest signed
  // value, unsigned max from 0. Float min and max start from a NaN, which remains as the result if
  // every input is a NaN; this relies on the update preferring a number to the stored NaN.
  uint32_t Identity;
  if (Float)
    Identity = Operation == 0 ? 0 : 0x7FC00000u;
  else if (Operation == 0)
    Identity = 0;
  else if (Operation == 1)
    Identity = Signed ? 0x7FFFFFFFu : 0xFFFFFFFFu;
  else
    Identity = Signed ? 0x80000000u : 0;

  Entry E = phaseEntry(G, A, V->Format);
  auto Lock = [&] {
    if (Large)
      EmitMutexLock(G, VX_LOCK_LOCAL_ATOMICS);
  };
  auto Release = [&] {
    if (Large)
      EmitMutexRelease(G, VX_LOCK_LOCAL_ATOMICS);
  };
  // Identities are bit patterns. Writing them through a U32 view keeps the bits, where a copy to a
  // float operand would convert the number.
  auto U32 = [&](VarnexOperand *Op) { return G.RetypeOperand(Op, VXFMT_U32); };

  if (!isWide(V)) {
    G.copy(U32(E.Low), G.imm(Identity));
    EmitBarrier(G);
    VarnexOperand *Old = G.temp(V->Format, V->ComponentCount);
    Lock();
    if (Float && Operation != 0) {
      // A NaN compares unequal to itself and takes no part.
      VarnexOperand *P = G.temp();
      G.emit(VXOP_EQ, {V, V}, P);
      G.emit(VXOP_IF, P);
      G.emit(Update, {E.Low, V}, Old);
      G.emit(VXOP_ENDIF, {});
    } else {
      G.emit(Update, {E.Low, V}, Old);
    }
    Release();
    EmitBarrier(G);
    G.copy(Result, E.Low);
    flipPhase(G, A);
    return;
  }

  VarnexOperand *VLo = G.component(V, 0), *VHi = G.component(V, 1);
  if (Operation == 0) {
    G.copy(U32(E.Low), G.imm(0));
    G.copy(U32(E.High), G.imm(0));
    EmitBarrier(G);
    Lock();
    VarnexOperand *Old = G.temp();
    // The atomic's old value is added to the low word again to recover this work-item's own carry.
    // With 0xFFFFFFFF stored and 1 added, the low word wraps to 0 and the carry of 1 goes into the
    // high addend. As each work-item contributes its own carry, the order of the updates does not
    // matter.
    G.emit(VXOP_LATOMIC_ADD, {U32(E.Low), U32(VLo)}, Old);
    VarnexOperand *SumCarry = G.temp(VXFMT_U32, 2);
    VarnexInst *Carry = G.emit(VXOP_ADD_CARRY, {Old, U32(VLo)});
    Carry->Dest = G.component(SumCarry, 0);
    Carry->Dest2 = G.component(SumCarry, 1);
    VarnexOperand *H = G.temp(VHi->Format);
    G.emit(VXOP_ADD,
           {G.RetypeOperand(G.component(SumCarry, 1), VHi->Format), VHi}, H);
    G.emit(VXOP_LATOMIC_ADD, {E.High, H});
    Release();
  } else {
    // Min and max of 64-bit values take two rounds: the high words settle first, then work-items
    // holding the winning high word compete on the low word. For the minimum of 0x1_00000002 and
    // 0x0_FFFFFFFF the high word becomes 0, and only the second value may update the low word.
    G.copy(U32(E.High), G.imm(Identity));
    G.copy(U32(E.Low), G.imm(Operation == 1 ? 0xFFFFFFFFu : 0));
    EmitBarrier(G);
    Lock();
    G.emit(Update, {E.High, VHi}, G.temp(VHi->Format));
    Release();
    // The high word must be final before it is compared. Otherwise a work-item could match a
    // temporary winner and leave its low word beside another value's high word.
    EmitBarrier(G);
    // Once the high words agree the low words order as unsigned numbers,
    // whatever the sign of the high word.
    Lock();
    VarnexOperand *P = G.temp();
    G.emit(VXOP_EQ, {E.High, VHi}, P);
    G.emit(VXOP_IF, P);
    G.emit(Update, {U32(E.Low), U32(VLo)}, G.temp());
    G.emit(VXOP_ELSE, {});
    G.emit(VXOP_ENDIF, {});
    Release();
  }
  EmitBarrier(G);
  G.copy(G.component(Result, 0), E.Low);
  G.copy(G.component(Result, 1), E.High);
  flipPhase(G, A);
}

void llvm::EmitCombine64(VarnexGenerator &G, VarnexOpcode Kind,
                         VarnexOperand *DLo, VarnexOperand *DHi,
                         VarnexOperand *ALo, VarnexOperand *AHi,
                         VarnexOperand *BLo, VarnexOperand *BHi) {
  if (Kind == VXOP_MIN || Kind == VXOP_MAX) {
    // The comparison goes to its own temporary before a destination is written, so the destination
    // may be the same pair as a, as in the scan's second loop. For a = 5 and b = 9 the test is
    // true: min selects a and max selects b.
    VarnexOperand *T = G.temp(ALo->Format);
    G.emit(VXOP_LT64, {ALo, AHi, BLo, BHi}, T);
    bool Min = Kind == VXOP_MIN;
    G.emit(VXOP_SELECT, {T, Min ? ALo : BLo, Min ? BLo : ALo}, DLo);
    G.emit(VXOP_SELECT, {T, Min ? AHi : BHi, Min ? BHi : AHi}, DHi);
    return;
  }
  VarnexInst *I = EmitPlainInst(G.getCurrentVarnexFunction(), VXOP_ADD64,
                                {ALo, AHi, BLo, BHi}, DLo);
  I->Dest2 = DHi;
}

// Runs in two stages: the instances of a slot accumulate in turn into that slot's entry, which
// ends as the slot's total, and after a barrier each work-item folds in the totals of earlier
// slots. Results follow the linear local id only if slots and their instances are filled in that
// order.
void llvm::EmitWorkGroupScan(VarnexGenerator &G, const CallInst &I,
                             unsigned Operation, bool Signed, bool Inclusive) {
  Area A;
  if (!getArea(G, 1, A))
    return;
  uint32_t Sign =
      Signed ? VarnexGenerator::SignSigned : VarnexGenerator::SignUnsigned;
  VarnexOperand *V = G.GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *Result = G.GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  bool Float = I.getType()->isFloatingPointTy();
  bool Wide = isWide(V);
  static const VarnexOpcode Kinds[] = {VXOP_ADD, VXOP_MIN, VXOP_MAX};
  VarnexOpcode K = Kinds[Operation];
  uint32_t High, Low;
  if (Operation == 0)
    High = 0;
  else if (Float)
    High = Operation == 1 ? 0x7F800000u : 0xFF800000u;
  else if (Operation == 1)
    High = Signed ? 0x7FFFFFFFu : 0xFFFFFFFFu;
  else
    High = Signed ? 0x80000000u : 0;
  // Low matters for 64-bit values only; a 32-bit entry is started from High. Signed min needs the
  // low word all ones and signed max needs it zero, since the sign lives in the high word alone.
  Low = High;
  if (Signed && !Float && Operation == 1)
    Low = 0xFFFFFFFFu;
  else if (Signed && !Float && Operation == 2)
    Low = 0;

  // The phase's half starts one half further in entries, not in words: a
  // 64-bit entry takes two words.
  uint32_t Width = Wide ? 2 : 1;
  VarnexOperand *Off = G.temp();
  // With a half of 32 words, 64-bit values give 16 entries, so phase 1 starts at entry 16, which
  // is word 32.
  G.emit(VXOP_MUL, {G.imm(A.Width / Width), A.Phase}, Off);
  auto LocalId = [&](unsigned D) {
    VarnexOperand *Id = G.workItemInput(VX_SPECIAL_LOCAL_ID_X, D);
    return Id ? Id : G.imm(0);
  };
  // Computes x + sizeX * (y + sizeY * z). For local size 8 x 8 x 4 and id (3, 2, 1) this goes 8,
  // 10, 80, 83.
  VarnexOperand *Flat = G.temp();
  G.emit(VXOP_MUL, {G.GetLocalSizeOperand(1), LocalId(2)}, Flat);
  G.emit(VXOP_ADD, {LocalId(1), Flat}, Flat);
  G.emit(VXOP_MUL, {G.GetLocalSizeOperand(0), Flat}, Flat);
  G.emit(VXOP_ADD, {LocalId(0), Flat}, Flat);
  VarnexOperand *FlatF = G.temp(VXFMT_F32), *SlotSize = G.temp(VXFMT_F32);
  G.copy(FlatF, Flat);
  G.copy(SlotSize, G.imm(32));
  VarnexOperand *QuotientF = G.temp(VXFMT_F32);
  G.emit(VXOP_DIV, {FlatF, SlotSize}, QuotientF);
  VarnexOperand *Slot = G.temp();
  // The slot number relies on this copy dropping the fraction: 83 / 32 is 2.59375, which gives
  // slot 2.
  G.copy(Slot, QuotientF);
  VarnexOperand *EntryIndex = G.temp();
  G.emit(VXOP_ADD, {Slot, Off}, EntryIndex);

  auto SlotEntry = [&](VarnexOperand *Index) {
    return Entry{areaWord(G, A, Index, 0, V->Format, Width),
                 Wide ? areaWord(G, A, Index, 1, V->Format, Width) : nullptr};
  };
  Entry Mine = SlotEntry(EntryIndex);

  G.copy(Result, G.imm(0, Result->Format));
  if (Wide) {
    G.copy(G.RetypeOperand(Mine.High, VXFMT_U32), G.imm(High));
    G.copy(G.RetypeOperand(Mine.Low, VXFMT_U32), G.imm(Low));
  } else {
    G.copy(G.RetypeOperand(Mine.Low, VXFMT_U32), G.imm(High));
  }
  // A slot starts only its own entry, so a fence is enough: the identity has to be visible before
  // the first instance takes its turn.
  EmitNoOperandInst(G.getCurrentVarnexFunction(), VXOP_FENCE_GLOBAL);

  VarnexOperand *ResLo = G.component(Result, 0);
  VarnexOperand *ResHi = Wide ? G.component(Result, 1) : nullptr;
  VarnexOperand *VLo = G.component(V, 0),
                *VHi = Wide ? G.component(V, 1) : nullptr;
  auto Combine = [&](VarnexOperand *DLo, VarnexOperand *DHi, VarnexOperand *ALo,
                     VarnexOperand *AHi, VarnexOperand *BLo,
                     VarnexOperand *BHi) {
    if (Wide)
      EmitCombine64(G, K, DLo, DHi, ALo, AHi, BLo, BHi);
    else
      G.emit(K, {ALo, BLo}, DLo);
  };

  // Within the slot the instances take their turn one after the other.
  VarnexOperand *Counter = G.temp();
  // The limit is tested after the body, so the counter runs from 0 to 32, and the last pass
  // matches no instance of a 32-instance slot.
  G.copy(Counter, G.imm(0));
  VarnexOperand *Loop = G.AllocateRegisterOperand(GRF_Label, VXFMT_S32, 1);
  VarnexOperand *Limit = G.temp(VXFMT_S32);
  G.copy(Limit, G.imm(32, VXFMT_S32));
  G.emit(VXOP_LABEL, Loop);
  VarnexOperand *P = G.temp();
  G.emit(VXOP_EQ, {Counter, GetInstanceNumberOperand(G)}, P);
  G.emit(VXOP_IF, P);
  VarnexOperand *T = G.temp(V->Format, Wide ? 2 : 1);
  VarnexOperand *TLo = G.component(T, 0),
                *THi = Wide ? G.component(T, 1) : nullptr;
  auto CopyPair = [&](VarnexOperand *DLo, VarnexOperand *DHi,
                      VarnexOperand *SLo, VarnexOperand *SHi) {
    G.copy(DLo, SLo);
    if (Wide)
      G.copy(DHi, SHi);
  };
  // For the values 3, 1, 4 under add, the inclusive form returns 3, 4, 8 and the exclusive form 0,
  // 3, 4, because it reads the entry before updating it. The entry ends at 8 in both.
  if (Inclusive) {
    Combine(TLo, THi, Mine.Low, Mine.High, VLo, VHi);
    CopyPair(Mine.Low, Mine.High, TLo, THi);
    CopyPair(ResLo, ResHi, TLo, THi);
  } else {
    CopyPair(ResLo, ResHi, Mine.Low, Mine.High);
    Combine(TLo, THi, Mine.Low, Mine.High, VLo, VHi);
    CopyPair(Mine.Low, Mine.High, TLo, THi);
  }
  // Makes the updated entry visible before the next instance reads it; the plain read and write
  // are not atomic.
  EmitNoOperandInst(G.getCurrentVarnexFunction(), VXOP_FENCE_GLOBAL);
  G.emit(VXOP_ENDIF, {});
  VarnexOperand *More = G.temp();
  G.emit(VXOP_LT, {Counter, Limit}, More);
  G.emit(VXOP_IF, More);
  G.emit(VXOP_ADD, {Counter, G.imm(1)}, Counter);
  G.emit(VXOP_BR, Loop);
  G.emit(VXOP_ENDIF, {});

  // The slot totals must be complete before another slot reads them below.
  EmitBarrier(G);

  // Across slots each work-item adds the totals of the slots before its own.
  VarnexOperand *J = G.temp();
  G.copy(J, G.imm(0));
  VarnexOperand *Loop2 = G.AllocateRegisterOperand(GRF_Label, VXFMT_S32, 1);
  VarnexOperand *Slots = GetSlotsPerWorkGroupOperand(G);
  G.emit(VXOP_LABEL, Loop2);
  VarnexOperand *Index2 = G.temp();
  G.copy(Index2, J);
  G.emit(VXOP_ADD, {Index2, Off}, Index2);
  Entry Other = SlotEntry(Index2);
  VarnexOperand *Before = G.temp();
  // With slot totals 10, 20 and 5, work-items of slot 2 add 30 and those of slot 0 add nothing. A
  // slot's own entry is left out because the first loop already counted it.
  G.emit(VXOP_LT, {J, Slot}, Before);
  G.emit(VXOP_IF, Before);
  Combine(ResLo, ResHi, ResLo, ResHi, Other.Low, Other.High);
  G.emit(VXOP_ENDIF, {});
  VarnexOperand *More2 = G.temp();
  G.emit(VXOP_LT, {J, Slots}, More2);
  G.emit(VXOP_IF, More2);
  G.emit(VXOP_ADD, {J, G.imm(1)}, J);
  G.emit(VXOP_BR, Loop2);
  G.emit(VXOP_ENDIF, {});

  flipPhase(G, A);
}
