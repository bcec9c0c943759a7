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

VarnexOperand *imm(VarnexGenerator &G, uint32_t V,
                   agVX_REGFORMAT Format = VXFMT_U32) {
  return G.GetImmediateOperand(V, Format);
}

VarnexFunction *sink(VarnexGenerator &G) {
  return G.getCurrentVarnexFunction();
}

void copyTo(VarnexGenerator &G, VarnexOperand *Dest, VarnexOperand *Source) {
  EmitPlainInst(sink(G), VXOP_MOV, Source)->Dest = Dest;
}

VarnexOperand *temp(VarnexGenerator &G, agVX_REGFORMAT Format = VXFMT_U32,
                    unsigned Components = 1) {
  return G.NewTempOperand(Format, Components);
}

VarnexOperand *word(VarnexGenerator &G, VarnexOperand *Op, unsigned C) {
  return G.GetComponentOperand(Op, C);
}

void endIf(VarnexGenerator &G) { EmitPlainInst(sink(G), VXOP_ENDIF, {}); }

// One of the two collective areas: its phase, shared-register index and the
// components of one entry.
struct Area {
  VarnexOperand *Phase = nullptr;
  uint8_t Qualifier = 0;
  uint32_t Width = 1;
};

bool getArea(VarnexGenerator &G, unsigned Slot, Area &A) {
  GlobalVariable *Global = G.getScratchGlobal(Slot);
  A.Phase = G.getScratchPhase(Slot);
  if (!Global || !A.Phase) {
    G.InvalidateKernel("Work-group function without its local area");
    return false;
  }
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

struct Entry {
  VarnexOperand *Low, *High;
};

// The entry of the current phase of the area.
Entry phaseEntry(VarnexGenerator &G, const Area &A, agVX_REGFORMAT Format) {
  VarnexOperand *Index = temp(G);
  EmitPlainInst(sink(G), VXOP_MUL, {imm(G, A.Width), A.Phase}, Index);
  return {areaWord(G, A, Index, 0, Format), areaWord(G, A, Index, 1, Format)};
}

void flipPhase(VarnexGenerator &G, const Area &A) {
  EmitPlainInst(sink(G), VXOP_SELECT, {A.Phase, imm(G, 0), imm(G, 1)}, A.Phase);
}

bool isWide(const VarnexOperand *V) { return V->ComponentCount >= 2; }

// A required size of at most one slot needs no mutex around the updates.
bool isLargeWorkGroup(VarnexGenerator &G, const CallInst &I) {
  unsigned N = G.getComputeInfo()->GetFlatRequiredWGSize(I.getFunction());
  return N == 0 || N > 32;
}

} // namespace

void llvm::EmitMutexLock(VarnexGenerator &G, VarnexLock Lock) {
  EmitPlainInst(sink(G), VXOP_MUTEX_LOCK, {imm(G, Lock)});
}

void llvm::EmitMutexRelease(VarnexGenerator &G, VarnexLock Lock) {
  EmitPlainInst(sink(G), VXOP_MUTEX_RELEASE, {imm(G, Lock)});
}

VarnexOperand *llvm::GetInstanceNumberOperand(VarnexGenerator &G) {
  VarnexOperand Op;
  Op.RegisterType = VRT_InstanceNumber;
  Op.Format = VXFMT_S32;
  Op.ComponentCount = 1;
  Op.Register = VX_INSTANCE_NUMBER_REGISTER;
  return G.NewOwnedOperand(Op);
}

VarnexOperand *llvm::GetSlotsPerWorkGroupOperand(VarnexGenerator &G) {
  GlobalVariable *Scratch = G.getCoeffScratchGlobal();
  if (Scratch && G.getCoeffScratchElements() >= 7) {
    VarnexOperand *Index = G.NewTempOperand(VXFMT_S32, 1, Scratch);
    copyTo(G, Index, imm(G, 6, VXFMT_S32));
    return G.GetMemoryOperand(Index, 0, VXFMT_U32, 1);
  }
  if (G.getTargetMachine()->getOptions().EnableCoefficientUpdate) {
    VarnexOperand *T = temp(G);
    EmitPlainInst(sink(G), VXOP_MUL,
                  {G.GetLocalSizeOperand(0), G.GetLocalSizeOperand(1)}, T);
    EmitPlainInst(sink(G), VXOP_MUL, {T, G.GetLocalSizeOperand(2)}, T);
    EmitPlainInst(sink(G), VXOP_ADD, {T, imm(G, 31)}, T);
    EmitPlainInst(sink(G), VXOP_DIV, {T, imm(G, 32)}, T);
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
  EmitPlainInst(sink(G), VXOP_BARRIER_COEFF, {Shared, Slots});
  EmitPlainInst(sink(G), VXOP_SELECT,
                {Temp, imm(G, 0), imm(G, Shared->ComponentCount / 2)}, Temp);
}

void llvm::EmitBarrier(VarnexGenerator &G) {
  unsigned X = 0, Y = 0, Z = 0;
  G.getComputeInfo()->GetRequiredWGSize(G.getCurrentKernel(), X, Y, Z);
  uint64_t N = uint64_t(X) * Y * Z;
  if (N == 0) {
    EmitPlainInst(sink(G), VXOP_IF, G.workGroupConstant(CL_WGCONST_BARRIER_EN));
    EmitCoefficientBarrier(G);
    EmitPlainInst(sink(G), VXOP_ELSE, {});
    EmitNoOperandInst(sink(G), VXOP_FENCE_GLOBAL);
    endIf(G);
  } else if (N <= 32) {
    EmitNoOperandInst(sink(G), VXOP_FENCE_GLOBAL);
  } else {
    EmitCoefficientBarrier(G);
  }
}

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
  bool Any = Name.size() > 12 && Name[12] == 'n';
  copyTo(G, Flag, imm(G, Any ? 0 : 1));
  EmitBarrier(G);
  EmitPlainInst(sink(G), VXOP_IF, Predicate);
  if (!Any)
    EmitPlainInst(sink(G), VXOP_ELSE, {});
  copyTo(G, Flag, imm(G, Any ? 1 : 0));
  endIf(G);
  EmitBarrier(G);
  copyTo(G, Result, Flag);
  flipPhase(G, A);
}

void llvm::EmitWorkGroupBroadcast(VarnexGenerator &G, const CallInst &I) {
  Area A;
  if (!getArea(G, 0, A))
    return;
  VarnexOperand *Value = G.GetValueOperand(I.getArgOperand(0));
  VarnexOperand *Result = G.GetValueOperand(&I);
  Entry E = phaseEntry(G, A, Value->Format);

  VarnexOperand *Match = nullptr;
  for (unsigned D = 0; D < 3 && D + 1 < I.arg_size(); ++D) {
    // An id the kernel set-up did not allocate reads as 0.
    VarnexOperand *Id = G.workItemInput(VX_SPECIAL_LOCAL_ID_X, D);
    if (!Id)
      Id = imm(G, 0);
    VarnexOperand *Coordinate =
        word(G, G.GetValueOperand(I.getArgOperand(D + 1)), 0);
    VarnexOperand *T = temp(G);
    EmitPlainInst(sink(G), VXOP_EQ, {Id, Coordinate}, T);
    if (Match)
      EmitPlainInst(sink(G), VXOP_AND, {Match, T}, Match);
    else
      Match = T;
  }
  EmitPlainInst(sink(G), VXOP_IF, Match);
  copyTo(G, E.Low, word(G, Value, 0));
  if (isWide(Result))
    copyTo(G, E.High, word(G, Value, 1));
  endIf(G);
  EmitBarrier(G);
  copyTo(G, word(G, Result, 0), E.Low);
  if (isWide(Result))
    copyTo(G, word(G, Result, 1), E.High);
  flipPhase(G, A);
}

void llvm::EmitWorkGroupReduce(VarnexGenerator &G, const CallInst &I,
                               unsigned Operation, bool Signed) {
  Area A;
  if (!getArea(G, 0, A))
    return;
  uint32_t Sign =
      Signed ? VarnexGenerator::SignSigned : VarnexGenerator::SignUnsigned;
  VarnexOperand *V = G.GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED, Sign);
  VarnexOperand *Result = G.GetValueOperand(&I, VXFMT_UNTYPED, Sign);
  bool Float = I.getType()->isFloatingPointTy();
  bool Large = isLargeWorkGroup(G, I);
  static const VarnexOpcode Updates[] = {VXOP_LATOMIC_ADD, VXOP_LATOMIC_MIN,
                                         VXOP_LATOMIC_MAX};
  VarnexOpcode Update = Updates[Operation];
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
  auto U32 = [&](VarnexOperand *Op) { return G.RetypeOperand(Op, VXFMT_U32); };

  if (!isWide(V)) {
    copyTo(G, U32(E.Low), imm(G, Identity));
    EmitBarrier(G);
    VarnexOperand *Old = temp(G, V->Format, V->ComponentCount);
    Lock();
    if (Float && Operation != 0) {
      // A NaN compares unequal to itself and takes no part.
      VarnexOperand *P = temp(G);
      EmitPlainInst(sink(G), VXOP_EQ, {V, V}, P);
      EmitPlainInst(sink(G), VXOP_IF, P);
      EmitPlainInst(sink(G), Update, {E.Low, V}, Old);
      endIf(G);
    } else {
      EmitPlainInst(sink(G), Update, {E.Low, V}, Old);
    }
    Release();
    EmitBarrier(G);
    copyTo(G, Result, E.Low);
    flipPhase(G, A);
    return;
  }

  VarnexOperand *VLo = word(G, V, 0), *VHi = word(G, V, 1);
  if (Operation == 0) {
    copyTo(G, U32(E.Low), imm(G, 0));
    copyTo(G, U32(E.High), imm(G, 0));
    EmitBarrier(G);
    Lock();
    VarnexOperand *Old = temp(G);
    EmitPlainInst(sink(G), VXOP_LATOMIC_ADD, {U32(E.Low), U32(VLo)}, Old);
    VarnexOperand *SumCarry = temp(G, VXFMT_U32, 2);
    VarnexInst *Carry = EmitPlainInst(sink(G), VXOP_ADD_CARRY, {Old, U32(VLo)});
    Carry->Dest = word(G, SumCarry, 0);
    Carry->Dest2 = word(G, SumCarry, 1);
    VarnexOperand *H = temp(G, VHi->Format);
    EmitPlainInst(sink(G), VXOP_ADD,
                  {G.RetypeOperand(word(G, SumCarry, 1), VHi->Format), VHi}, H);
    EmitPlainInst(sink(G), VXOP_LATOMIC_ADD, {E.High, H});
    Release();
  } else {
    copyTo(G, U32(E.High), imm(G, Identity));
    copyTo(G, U32(E.Low), imm(G, Operation == 1 ? 0xFFFFFFFFu : 0));
    EmitBarrier(G);
    Lock();
    EmitPlainInst(sink(G), Update, {E.High, VHi}, temp(G, VHi->Format));
    Release();
    EmitBarrier(G);
    // Once the high words agree the low words order as unsigned numbers,
    // whatever the sign of the high word.
    Lock();
    VarnexOperand *P = temp(G);
    EmitPlainInst(sink(G), VXOP_EQ, {E.High, VHi}, P);
    EmitPlainInst(sink(G), VXOP_IF, P);
    EmitPlainInst(sink(G), Update, {U32(E.Low), U32(VLo)}, temp(G));
    EmitPlainInst(sink(G), VXOP_ELSE, {});
    endIf(G);
    Release();
  }
  EmitBarrier(G);
  copyTo(G, word(G, Result, 0), E.Low);
  copyTo(G, word(G, Result, 1), E.High);
  flipPhase(G, A);
}

void llvm::EmitCombine64(VarnexGenerator &G, VarnexOpcode Kind,
                         VarnexOperand *DLo, VarnexOperand *DHi,
                         VarnexOperand *ALo, VarnexOperand *AHi,
                         VarnexOperand *BLo, VarnexOperand *BHi) {
  if (Kind == VXOP_MIN || Kind == VXOP_MAX) {
    VarnexOperand *T = temp(G, ALo->Format);
    EmitPlainInst(sink(G), VXOP_LT64, {ALo, AHi, BLo, BHi}, T);
    bool Min = Kind == VXOP_MIN;
    EmitPlainInst(sink(G), VXOP_SELECT, {T, Min ? ALo : BLo, Min ? BLo : ALo},
                  DLo);
    EmitPlainInst(sink(G), VXOP_SELECT, {T, Min ? AHi : BHi, Min ? BHi : AHi},
                  DHi);
    return;
  }
  VarnexInst *I = EmitPlainInst(sink(G), VXOP_ADD64, {ALo, AHi, BLo, BHi}, DLo);
  I->Dest2 = DHi;
}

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
  Low = High;
  if (Signed && !Float && Operation == 1)
    Low = 0xFFFFFFFFu;
  else if (Signed && !Float && Operation == 2)
    Low = 0;

  // The phase's half starts one half further in entries, not in words: a
  // 64-bit entry takes two words.
  uint32_t Width = Wide ? 2 : 1;
  VarnexOperand *Off = temp(G);
  EmitPlainInst(sink(G), VXOP_MUL, {imm(G, A.Width / Width), A.Phase}, Off);
  auto LocalId = [&](unsigned D) {
    VarnexOperand *Id = G.workItemInput(VX_SPECIAL_LOCAL_ID_X, D);
    return Id ? Id : imm(G, 0);
  };
  VarnexOperand *Flat = temp(G);
  EmitPlainInst(sink(G), VXOP_MUL, {G.GetLocalSizeOperand(1), LocalId(2)},
                Flat);
  EmitPlainInst(sink(G), VXOP_ADD, {LocalId(1), Flat}, Flat);
  EmitPlainInst(sink(G), VXOP_MUL, {G.GetLocalSizeOperand(0), Flat}, Flat);
  EmitPlainInst(sink(G), VXOP_ADD, {LocalId(0), Flat}, Flat);
  VarnexOperand *FlatF = temp(G, VXFMT_F32), *SlotSize = temp(G, VXFMT_F32);
  copyTo(G, FlatF, Flat);
  copyTo(G, SlotSize, imm(G, 32));
  VarnexOperand *QuotientF = temp(G, VXFMT_F32);
  EmitPlainInst(sink(G), VXOP_DIV, {FlatF, SlotSize}, QuotientF);
  VarnexOperand *Slot = temp(G);
  copyTo(G, Slot, QuotientF);
  VarnexOperand *EntryIndex = temp(G);
  EmitPlainInst(sink(G), VXOP_ADD, {Slot, Off}, EntryIndex);

  auto SlotEntry = [&](VarnexOperand *Index) {
    return Entry{areaWord(G, A, Index, 0, V->Format, Width),
                 Wide ? areaWord(G, A, Index, 1, V->Format, Width) : nullptr};
  };
  Entry Mine = SlotEntry(EntryIndex);

  copyTo(G, Result, imm(G, 0, Result->Format));
  if (Wide) {
    copyTo(G, G.RetypeOperand(Mine.High, VXFMT_U32), imm(G, High));
    copyTo(G, G.RetypeOperand(Mine.Low, VXFMT_U32), imm(G, Low));
  } else {
    copyTo(G, G.RetypeOperand(Mine.Low, VXFMT_U32), imm(G, High));
  }
  EmitNoOperandInst(sink(G), VXOP_FENCE_GLOBAL);

  VarnexOperand *ResLo = word(G, Result, 0);
  VarnexOperand *ResHi = Wide ? word(G, Result, 1) : nullptr;
  VarnexOperand *VLo = word(G, V, 0), *VHi = Wide ? word(G, V, 1) : nullptr;
  auto Combine = [&](VarnexOperand *DLo, VarnexOperand *DHi, VarnexOperand *ALo,
                     VarnexOperand *AHi, VarnexOperand *BLo,
                     VarnexOperand *BHi) {
    if (Wide)
      EmitCombine64(G, K, DLo, DHi, ALo, AHi, BLo, BHi);
    else
      EmitPlainInst(sink(G), K, {ALo, BLo}, DLo);
  };

  // Within the slot the instances take their turn one after the other.
  VarnexOperand *Counter = temp(G);
  copyTo(G, Counter, imm(G, 0));
  VarnexOperand *Loop = G.AllocateRegisterOperand(GRF_Label, VXFMT_S32, 1);
  VarnexOperand *Limit = temp(G, VXFMT_S32);
  copyTo(G, Limit, imm(G, 32, VXFMT_S32));
  EmitPlainInst(sink(G), VXOP_LABEL, Loop);
  VarnexOperand *P = temp(G);
  EmitPlainInst(sink(G), VXOP_EQ, {Counter, GetInstanceNumberOperand(G)}, P);
  EmitPlainInst(sink(G), VXOP_IF, P);
  VarnexOperand *T = temp(G, V->Format, Wide ? 2 : 1);
  VarnexOperand *TLo = word(G, T, 0), *THi = Wide ? word(G, T, 1) : nullptr;
  auto CopyPair = [&](VarnexOperand *DLo, VarnexOperand *DHi,
                      VarnexOperand *SLo, VarnexOperand *SHi) {
    copyTo(G, DLo, SLo);
    if (Wide)
      copyTo(G, DHi, SHi);
  };
  if (Inclusive) {
    Combine(TLo, THi, Mine.Low, Mine.High, VLo, VHi);
    CopyPair(Mine.Low, Mine.High, TLo, THi);
    CopyPair(ResLo, ResHi, TLo, THi);
  } else {
    CopyPair(ResLo, ResHi, Mine.Low, Mine.High);
    Combine(TLo, THi, Mine.Low, Mine.High, VLo, VHi);
    CopyPair(Mine.Low, Mine.High, TLo, THi);
  }
  EmitNoOperandInst(sink(G), VXOP_FENCE_GLOBAL);
  endIf(G);
  VarnexOperand *More = temp(G);
  EmitPlainInst(sink(G), VXOP_LT, {Counter, Limit}, More);
  EmitPlainInst(sink(G), VXOP_IF, More);
  EmitPlainInst(sink(G), VXOP_ADD, {Counter, imm(G, 1)}, Counter);
  EmitPlainInst(sink(G), VXOP_BR, Loop);
  endIf(G);

  EmitBarrier(G);

  // Across slots each work-item adds the totals of the slots before its own.
  VarnexOperand *J = temp(G);
  copyTo(G, J, imm(G, 0));
  VarnexOperand *Loop2 = G.AllocateRegisterOperand(GRF_Label, VXFMT_S32, 1);
  VarnexOperand *Slots = GetSlotsPerWorkGroupOperand(G);
  EmitPlainInst(sink(G), VXOP_LABEL, Loop2);
  VarnexOperand *Index2 = temp(G);
  copyTo(G, Index2, J);
  EmitPlainInst(sink(G), VXOP_ADD, {Index2, Off}, Index2);
  Entry Other = SlotEntry(Index2);
  VarnexOperand *Before = temp(G);
  EmitPlainInst(sink(G), VXOP_LT, {J, Slot}, Before);
  EmitPlainInst(sink(G), VXOP_IF, Before);
  Combine(ResLo, ResHi, ResLo, ResHi, Other.Low, Other.High);
  endIf(G);
  VarnexOperand *More2 = temp(G);
  EmitPlainInst(sink(G), VXOP_LT, {J, Slots}, More2);
  EmitPlainInst(sink(G), VXOP_IF, More2);
  EmitPlainInst(sink(G), VXOP_ADD, {J, imm(G, 1)}, J);
  EmitPlainInst(sink(G), VXOP_BR, Loop2);
  endIf(G);

  flipPhase(G, A);
}
