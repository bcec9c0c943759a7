//===- PipeBuiltins.cpp - Bodies of the pipe built-ins
//---------------------===//
//
// A pipe is a ring of packet slots in the pipe object "opencl.pipe"
// {buffer, read index, write index, free slots, capacity, committed}. Each
// operation on the counters runs under a device mutex of its own, so no
// update is lost and a packet is copied before another work-item can claim
// its slot. Indices stay below the capacity; a pipe of capacity 0 fails
// every operation.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

#include "utility/Calls.h"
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

// Lock numbers 0 and 4 are taken (local atomics and control buffers, the
// platform lock).
const int PipeLock = 5;

enum Field {
  Buffer = 0,
  ReadIndex = 1,
  WriteIndex = 2,
  FreeSlots = 3,
  Capacity = 4
};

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

// The packets a reader may take: the slots writers have filled.
Register available(Register Pipe, Register Cap, bool Reading) {
  Register Free = loadField(Pipe, FreeSlots);
  return Reading ? Cap - Free : Free;
}

void transferWriter(Args &A, bool Write) {
  var Result = s32(-1);
  Register Pipe = A[0];
  var Cap = loadField(Pipe, Capacity);
  if (A.size() == 2) {
    mutex("::KVT:MutexLock");
    var Free = loadField(Pipe, FreeSlots);
    var Room = Write ? Register(Free) : Register(Cap - Free);
    Inst::If((Cap > s32(0)) && (Room > s32(0)));
    unsigned IndexField = Write ? WriteIndex : ReadIndex;
    var Slot = loadField(Pipe, IndexField);
    copyPacket(Pipe, A[1], Slot, Write);
    storeField(Pipe, IndexField, wrap(Slot + s32(1), Cap));
    storeField(Pipe, FreeSlots, Write ? Free - s32(1) : Free + s32(1));
    Result = s32(0);
    Inst::EndIf();
    mutex("::KVT:MutexRelease");
  } else {
    // Into a reserved slot: the reservation holds it, no counter moves.
    Inst::If(Cap > s32(0));
    copyPacket(Pipe, A[3], wrap(Register(A[1]) + Register(A[2]), Cap), Write);
    Result = s32(0);
    Inst::EndIf();
  }
  Inst::Return(Result);
}

void WritePipeWriter(Args &A) { transferWriter(A, true); }
void ReadPipeWriter(Args &A) { transferWriter(A, false); }

// Claims N packets or slots; the old index on success, -1 otherwise.
Register reserve(Register Pipe, Register N, bool Write) {
  var Rid = s32(-1);
  var Cap = loadField(Pipe, Capacity);
  mutex("::KVT:MutexLock");
  var Free = loadField(Pipe, FreeSlots);
  var Room = Write ? Register(Free) : Register(Cap - Free);
  Inst::If((Cap > s32(0)) && (Room >= N) && (N > s32(0)));
  unsigned IndexField = Write ? WriteIndex : ReadIndex;
  Rid = loadField(Pipe, IndexField);
  storeField(Pipe, IndexField, wrap(Register(Rid) + N, Cap));
  storeField(Pipe, FreeSlots, Write ? Free - N : Free + N);
  Inst::EndIf();
  mutex("::KVT:MutexRelease");
  return Rid;
}

void ReserveWriteWriter(Args &A) { Inst::Return(reserve(A[0], A[1], true)); }
void ReserveReadWriter(Args &A) { Inst::Return(reserve(A[0], A[1], false)); }

void workGroupReserve(Args &A, bool Write) {
  IRBuilder<> &B = builder();
  Register Slots(B.CreatePointerCast(Register(A[2]).GetValue(),
                                     B.getInt32Ty()->getPointerTo(3),
                                     "PointerCastToPipeType"));
  Register IndexPtr = A[3];
  var Index = Inst::Load(IndexPtr);
  Register Shared(B.CreateGEP(B.getInt32Ty(), Slots.GetValue(),
                              Register(Index).GetValue()));
  Register Sum = Inst::GetLocalID(Register(0u)) +
                 Inst::GetLocalID(Register(1u)) +
                 Inst::GetLocalID(Register(2u));
  Inst::If(Sum == Register(ConstantInt::get(Sum.GetType(), 0)));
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

void WGReserveWriteWriter(Args &A) { workGroupReserve(A, true); }
void WGReserveReadWriter(Args &A) { workGroupReserve(A, false); }

void EmptyWriter(Args &) {}

// Reservation ids are clang's pointers; their low 32 bits are the id.
void IsValidReserveIdWriter(Args &A) {
  IRBuilder<> &B = builder();
  Value *Id = Register(A[0]).GetValue();
  if (Id->getType()->isPointerTy())
    Id = B.CreateTrunc(B.CreatePtrToInt(Id, B.getInt64Ty()), B.getInt32Ty());
  Inst::Return(Register(B.CreateICmpNE(Id, B.getInt32(-1))));
}

void NumPacketsWriter(Args &A) {
  Register Pipe = A[0];
  Inst::Return(available(Pipe, loadField(Pipe, Capacity), true));
}

void MaxPacketsWriter(Args &A) { Inst::Return(loadField(A[0], Capacity)); }

const BuiltinWriterEntry PipeRows[] = {
    {"write_pipe*", WritePipeWriter, 0, 0},
    {"read_pipe*", ReadPipeWriter, 0, 0},
    {"reserve_write_pipe", ReserveWriteWriter, 0, 0},
    {"reserve_read_pipe", ReserveReadWriter, 0, 0},
    {"work_group_reserve_write_pipe", WGReserveWriteWriter, 0, 0},
    {"work_group_reserve_read_pipe", WGReserveReadWriter, 0, 0},
    {"commit_write_pipe*", EmptyWriter, 0, 0},
    {"commit_read_pipe*", EmptyWriter, 0, 0},
    {"is_valid_reserve_id*", IsValidReserveIdWriter, 0, 0},
    {"work_group_commit_write_pipe*", EmptyWriter, 0, 0},
    {"work_group_commit_read_pipe*", EmptyWriter, 0, 0},
    {"get_pipe_num_packets*", NumPacketsWriter, 0, 0},
    {"get_pipe_max_packets*", MaxPacketsWriter, 0, 0},
};

} // namespace

BuiltinWriterTable PipeBuiltinTable = {PipeRows, std::size(PipeRows)};
