//===- PipeBuiltins.cpp - Bodies of the pipe built-ins -------------------===//
//
// A pipe is a ring of packet slots in the pipe object "opencl.pipe"
// {packets, read index, write index, free slots, capacity, committed}. Each
// operation on the counters runs under a device mutex of its own, so no
// update is lost. Indices stay below the capacity; a pipe of capacity 0
// fails every operation.
//
// A reservation leaves a word in front of the packets, at its first slot:
// its packet count, whether it reads, and whether it is committed. Packets
// become readable, and slots free, only in ring order: a commit marks its
// word, then the committed reservations that follow the readable packets
// (or the free slots) are taken in, however their commits were ordered.
// A plain read or write is a reservation of one packet committed at once.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"
#include "VarnexABI.h"

#include "utility/Calls.h"
#include "utility/ReserveIds.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Module.h"

#include <iterator>

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

const int PipeLock = VX_LOCK_PIPE;

enum Field {
  Buffer = VX_PIPE_PACKETS,
  ReadIndex = VX_PIPE_READ_INDEX,
  WriteIndex = VX_PIPE_WRITE_INDEX,
  FreeSlots = VX_PIPE_FREE_SLOTS,
  Capacity = VX_PIPE_CAPACITY,
  Committed = VX_PIPE_COMMITTED
};

// A reservation word: the packet count, and these bits.
const int ReadBit = 0x40000000, CountMask = 0x3FFFFFFF;
const int DoneBit = int(0x80000000u);

IRBuilder<> &builder() { return Internal::Builder(); }

void mutex(StringRef Name) {
  IRBuilder<> &B = builder();
  Module &M = *B.GetInsertBlock()->getModule();
  auto *FT = FunctionType::get(B.getVoidTy(), {B.getInt32Ty()}, false);
  auto *F = cast<Function>(M.getOrInsertFunction(Name, FT).getCallee());
  Utility::CreateCall(B, F, {B.getInt32(PipeLock)});
}

Value *fieldAddress(Register Pipe, unsigned N) {
  Value *P = Pipe.GetValue();
  Type *T = cast<PointerType>(P->getType())->getPointerElementType();
  return builder().CreateConstInBoundsGEP2_32(T, P, 0, N,
                                              "OffsetIntoPipeField");
}

Register loadField(Register Pipe, unsigned N) {
  return Register(
      builder().CreateLoad(builder().getInt32Ty(), fieldAddress(Pipe, N)));
}

void storeField(Register Pipe, unsigned N, Register V) {
  builder().CreateStore(V.GetValue(), fieldAddress(Pipe, N));
}

// X and Y below the capacity: their sum wrapped into it.
Register wrap(Register X, Register Cap) {
  Value *Safe = builder().CreateSelect(
      builder().CreateICmpEQ(Cap.GetValue(), builder().getInt32(0)),
      builder().getInt32(1), Cap.GetValue());
  return Register(builder().CreateURem(X.GetValue(), Safe));
}

// Copies one packet between *Packet and slot Slot of the pipe's buffer.
void copyPacket(Register Pipe, Register Packet, Register Slot, bool Write) {
  IRBuilder<> &B = builder();
  Value *P = Packet.GetValue();
  auto *PT = cast<PointerType>(P->getType());
  Type *Ty = PT->getPointerElementType();
  Value *Base = B.CreateLoad(B.getInt64Ty(), fieldAddress(Pipe, Buffer));
  Value *Buf = B.CreateIntToPtr(Base, Ty->getPointerTo(1));
  Value *SlotAddr = B.CreateGEP(Ty, Buf, Slot.GetValue());
  unsigned Size = Utility::GetByteSizeOfType(Ty);
  unsigned Unit = 64;
  if (Size % 64) {
    Unit = 32;
    while (Unit > 1 && Size % Unit)
      Unit /= 2;
    unsigned Align = Utility::GetAlignmentOfType(Ty);
    if (Align > Unit)
      Unit = Align >= 64 ? 64 : Align;
  }
  Type *UnitTy = Unit <= 4 ? static_cast<Type *>(B.getIntNTy(8 * Unit))
                           : FixedVectorType::get(B.getInt32Ty(), Unit / 4);
  Register Slotted(B.CreatePointerCast(SlotAddr, UnitTy->getPointerTo(1),
                                       "PointerCastToPipeType"));
  Register Mine(B.CreatePointerCast(
      P, UnitTy->getPointerTo(PT->getAddressSpace()), "PointerCastToPipeType"));
  Register Len(B.getInt32(Size));
  if (Write)
    Inst::MemCpy(Slotted, Mine, Len, Unit);
  else
    Inst::MemCpy(Mine, Slotted, Len, Unit);
}

Register s32(int V) { return Register(builder().getInt32(V)); }

Register ult(Register A, Register B) {
  return Register(builder().CreateICmpULT(A.GetValue(), B.GetValue()));
}

// The reservation word of a slot below the capacity.
Register reservationWord(Register Pipe, Register Cap, Register Slot) {
  IRBuilder<> &B = builder();
  Value *Base = B.CreateLoad(B.getInt64Ty(), fieldAddress(Pipe, Buffer));
  Value *Words = B.CreateIntToPtr(Base, B.getInt32Ty()->getPointerTo(1));
  return Register(B.CreateGEP(B.getInt32Ty(), Words, (Slot - Cap).GetValue()));
}

// The word's reservation bits for one direction, committed or not.
Register direction(bool Write, bool Done) {
  return s32((Write ? 0 : ReadBit) | (Done ? DoneBit : 0));
}

// Under the mutex: takes N free slots (writing) or readable packets; the
// index before the advance, or -1.
Register claim(Register Pipe, Register Cap, Register N, bool Write) {
  var Rid = s32(-1);
  unsigned AvailField = Write ? FreeSlots : Committed;
  var Avail = loadField(Pipe, AvailField);
  Inst::If((Cap > s32(0)) && (N > s32(0)) && (N <= s32(CountMask)) &&
           (Avail >= N));
  unsigned IndexField = Write ? WriteIndex : ReadIndex;
  Rid = loadField(Pipe, IndexField);
  storeField(Pipe, IndexField, wrap(Register(Rid) + N, Cap));
  storeField(Pipe, AvailField, Register(Avail) - N);
  Inst::Store(N | direction(Write, false), reservationWord(Pipe, Cap, Rid));
  Inst::EndIf();
  return Rid;
}

// Whether a reservation word stands for a committed reservation of this
// direction that still fits beside Count of the capacity.
Register takesIn(Register Word, Register Count, Register Cap, bool Write) {
  Register Mask = s32(DoneBit | ReadBit);
  Register Packets = Word & s32(CountMask);
  return Register(
      builder().CreateZExt(((Word & Mask) == direction(Write, true) &&
                            (Packets != s32(0)) && (Packets <= Cap - Count))
                               .GetValue(),
                           builder().getInt32Ty()));
}

// Under the mutex: the committed write reservations that follow the
// readable packets become readable, or the committed read reservations
// that follow the free slots become free.
void takeInCommitted(Register Pipe, Register Cap, bool Write) {
  unsigned CountField = Write ? Committed : FreeSlots;
  Register Start = loadField(Pipe, Write ? ReadIndex : WriteIndex);
  var Count = loadField(Pipe, CountField);
  var Slot = wrap(Start + Register(Count), Cap);
  var Word = Inst::Load(reservationWord(Pipe, Cap, Slot));
  var More = takesIn(Word, Count, Cap, Write);
  Inst::While(Register(More) != s32(0));
  Register Packets = Register(Word) & s32(CountMask);
  Inst::Store(s32(0), reservationWord(Pipe, Cap, Slot));
  Count = Register(Count) + Packets;
  Slot = wrap(Register(Slot) + Packets, Cap);
  Word = Inst::Load(reservationWord(Pipe, Cap, Slot));
  More = takesIn(Word, Count, Cap, Write);
  Inst::EndWhile();
  storeField(Pipe, CountField, Count);
}

// Under the mutex: commits the reservation Rid of this direction; ids that
// name no such reservation change nothing.
void commit(Register Pipe, Register Cap, Register Rid, bool Write) {
  Inst::If((Cap > s32(0)) && ult(Rid, Cap));
  Register At = reservationWord(Pipe, Cap, Rid);
  var Word = Inst::Load(At);
  Register Packets = Register(Word) & s32(CountMask);
  Inst::If(
      ((Register(Word) & s32(DoneBit | ReadBit)) == direction(Write, false)) &&
      (Packets != s32(0)));
  Inst::Store(Register(Word) | s32(DoneBit), At);
  takeInCommitted(Pipe, Cap, Write);
  Inst::EndIf();
  Inst::EndIf();
}

void transferWriter(Args &A, bool Write) {
  var Result = s32(-1);
  Register Pipe = A[0];
  var Cap = loadField(Pipe, Capacity);
  if (A.size() == 2) {
    mutex("::KVT:MutexLock");
    var Slot = claim(Pipe, Cap, s32(1), Write);
    Inst::If(Register(Slot) >= s32(0));
    copyPacket(Pipe, A[1], Slot, Write);
    commit(Pipe, Cap, Slot, Write);
    Result = s32(0);
    Inst::EndIf();
    mutex("::KVT:MutexRelease");
  } else {
    // Into a slot the reservation holds: no counter moves, but the id and
    // the index must name one of its packets. The copy too runs under the
    // mutex, so that it is ordered with the reads and writes of the slot by
    // other work-items before the reservation and after its commit.
    Register Rid = A[1], Index = A[2];
    mutex("::KVT:MutexLock");
    Inst::If((Cap > s32(0)) && ult(Rid, Cap));
    var Word = Inst::Load(reservationWord(Pipe, Cap, Rid));
    Inst::If(((Register(Word) & s32(DoneBit | ReadBit)) ==
              direction(Write, false)) &&
             ult(Index, Register(Word) & s32(CountMask)));
    copyPacket(Pipe, A[3], wrap(Rid + Index, Cap), Write);
    Result = s32(0);
    Inst::EndIf();
    Inst::EndIf();
    mutex("::KVT:MutexRelease");
  }
  Inst::Return(Result);
}

void WritePipeWriter(Args &A) { transferWriter(A, true); }
void ReadPipeWriter(Args &A) { transferWriter(A, false); }

Register reserve(Register Pipe, Register N, bool Write) {
  var Cap = loadField(Pipe, Capacity);
  mutex("::KVT:MutexLock");
  var Rid = claim(Pipe, Cap, N, Write);
  mutex("::KVT:MutexRelease");
  return Rid;
}

void ReserveWriteWriter(Args &A) { Inst::Return(reserve(A[0], A[1], true)); }
void ReserveReadWriter(Args &A) { Inst::Return(reserve(A[0], A[1], false)); }

Register isFirstWorkItem() {
  Register Sum = Inst::GetLocalID(Register(0u)) +
                 Inst::GetLocalID(Register(1u)) +
                 Inst::GetLocalID(Register(2u));
  return Sum == Register(ConstantInt::get(Sum.GetType(), 0));
}

void workGroupReserve(Args &A, bool Write) {
  IRBuilder<> &B = builder();
  Register Slots(B.CreatePointerCast(Register(A[2]).GetValue(),
                                     B.getInt32Ty()->getPointerTo(3),
                                     "PointerCastToPipeType"));
  Register IndexPtr = A[3];
  var Index = Inst::Load(IndexPtr);
  Register Shared(B.CreateGEP(B.getInt32Ty(), Slots.GetValue(),
                              Register(Index).GetValue()));
  Inst::If(isFirstWorkItem());
  Inst::Store(reserve(A[0], A[1], Write), Shared);
  Inst::EndIf();
  Inst::Barrier(Register(3u));
  var Rid = Inst::Load(Shared);
  Inst::Store(Register(B.CreateSelect(
                  B.CreateICmpEQ(Register(Index).GetValue(), B.getInt32(0)),
                  B.getInt32(1), B.getInt32(0))),
              IndexPtr);
  Inst::Return(Rid);
}

void commitWriter(Args &A, bool Write) {
  Register Pipe = A[0];
  var Cap = loadField(Pipe, Capacity);
  mutex("::KVT:MutexLock");
  commit(Pipe, Cap, A[1], Write);
  mutex("::KVT:MutexRelease");
  Inst::Return();
}

void CommitWriteWriter(Args &A) { commitWriter(A, true); }
void CommitReadWriter(Args &A) { commitWriter(A, false); }

// Every work-item has moved its packets once all reach the barrier; one of
// them commits.
void workGroupCommit(Args &A, bool Write) {
  Inst::Barrier(Register(3u));
  Inst::If(isFirstWorkItem());
  Register Pipe = A[0];
  var Cap = loadField(Pipe, Capacity);
  mutex("::KVT:MutexLock");
  commit(Pipe, Cap, A[1], Write);
  mutex("::KVT:MutexRelease");
  Inst::EndIf();
  Inst::Return();
}

void WGCommitWriteWriter(Args &A) { workGroupCommit(A, true); }
void WGCommitReadWriter(Args &A) { workGroupCommit(A, false); }

void WGReserveWriteWriter(Args &A) { workGroupReserve(A, true); }
void WGReserveReadWriter(Args &A) { workGroupReserve(A, false); }

// Reservation ids are clang's pointers here.
void IsValidReserveIdWriter(Args &A) {
  IRBuilder<> &B = builder();
  Value *Id = Register(A[0]).GetValue();
  if (Id->getType()->isPointerTy())
    Id = Utility::ReserveIdToInt(B, Id);
  Inst::Return(Register(B.CreateICmpNE(Id, B.getInt32(-1))));
}

void NumPacketsWriter(Args &A) {
  Register Pipe = A[0];
  Inst::Return(loadField(Pipe, Capacity) - loadField(Pipe, FreeSlots));
}

void MaxPacketsWriter(Args &A) { Inst::Return(loadField(A[0], Capacity)); }

const BuiltinWriterEntry PipeRows[] = {
    {"write_pipe*", WritePipeWriter, 0, 0},
    {"read_pipe*", ReadPipeWriter, 0, 0},
    {"reserve_write_pipe", ReserveWriteWriter, 0, 0},
    {"reserve_read_pipe", ReserveReadWriter, 0, 0},
    {"work_group_reserve_write_pipe", WGReserveWriteWriter, 0, 0},
    {"work_group_reserve_read_pipe", WGReserveReadWriter, 0, 0},
    {"commit_write_pipe*", CommitWriteWriter, 0, 0},
    {"commit_read_pipe*", CommitReadWriter, 0, 0},
    {"is_valid_reserve_id*", IsValidReserveIdWriter, 0, 0},
    {"work_group_commit_write_pipe*", WGCommitWriteWriter, 0, 0},
    {"work_group_commit_read_pipe*", WGCommitReadWriter, 0, 0},
    {"get_pipe_num_packets*", NumPacketsWriter, 0, 0},
    {"get_pipe_max_packets*", MaxPacketsWriter, 0, 0},
};

} // namespace

BuiltinWriterTable PipeBuiltinTable = {PipeRows, std::size(PipeRows)};
