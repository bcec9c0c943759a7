//===- KernelEnqueue.cpp - The body of one child launch -------------------===//
//
// A launch copies the child's prebuilt data-sequencer data and shared
// registers into fresh reservations, patches in the new shared-register
// address, the child's arguments and its work-group constants, and last
// reserves and writes the control-stream entry, so that the child's data is
// complete before the entry that starts it exists. A reservation that fails
// ends the launch with its error before anything is written into it.
//
//===----------------------------------------------------------------------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"

#include "BuiltinClassWriter.h"
#include "utility/Calls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace enqueue;

namespace {

// Writes the body of a launch function whose parameters are queue, flags, range and kernel ID,
// then the child's captured values, then its local-memory sizes. Offsets and sizes inside the
// buffers count 32-bit words, because they index i32 pointers.
class KernelEnqueueWriter : public BuiltinClassWriter {
public:
  KernelEnqueueWriter(const BuiltinClassWriterArgs &Args,
                      const EnqueueRuntimeFunctions &Table, unsigned N)
      : BuiltinClassWriter(Args), Table(Table), N(N) {}
  void Build() override;

private:
  Value *call(RuntimeSlot S, ArrayRef<Value *> Args = None) {
    return Utility::CreateCall(GetIRBuilder(), Table[S], Args);
  }
  // Stores V at Base[Offset] unless the child has no place for it.
  void storeIfPlaced(Value *Base, Value *Offset, Value *V);
  // The reservations write the error word through its address, behind the
  // back of a stack variable's cached value: it is read afresh each time.
  WriterRegister error() {
    return WriterRegister(
        this, 1, GetIRBuilder().CreateLoad(GetIRBuilder().getInt32Ty(), Error));
  }
  // Ends the launch with the error when a reservation has failed.
  void returnOnError();

  const EnqueueRuntimeFunctions &Table;
  // Index of the first local-memory size among the launch's parameters; parameters 4 to N - 1 are
  // captured values. With three captures and two sizes there are nine parameters and N is 7.
  unsigned N;
  AllocaInst *Error = nullptr;
};

void KernelEnqueueWriter::storeIfPlaced(Value *Base, Value *Offset, Value *V) {
  IRBuilder<> &B = GetIRBuilder();
  // The test is made at run time: an offset of all ones marks an argument or constant without a
  // place, and the branch keeps it from being used as an index.
  If(WriterRegister(this, 0, Offset).CmpNE(0xFFFFFFFFu));
  Value *At = B.CreateInBoundsGEP(B.getInt32Ty(), Base, Offset);
  // The word address is cast to V's own type, so a capture wider than one word is written whole by
  // a single store.
  B.CreateStore(V, B.CreatePointerCast(
                       At, V->getType()->getPointerTo(DeviceAddressSpace)));
  EndIf();
}

void KernelEnqueueWriter::returnOnError() {
  WriterRegister E = error();
  If(E.CmpNE(0u));
  Return(E);
  EndIf();
}

void KernelEnqueueWriter::Build() {
  IRBuilder<> &B = GetIRBuilder();
  Type *I32 = B.getInt32Ty();
  auto *WordPtr = cast<PointerType>(I32->getPointerTo(DeviceAddressSpace));
  GetArg(0, "queue");
  GetArg(1, "flags");
  Value *NDRange = GetArg(2, "NDRange").GetValue();
  // SpecialiseKernelEnqueue looks this parameter up by the name "kernelID", so the two spellings
  // have to agree.
  Value *Kid = GetArg(3, "kernelID").GetValue();
  for (unsigned P = 4; P < GetArgCount(); ++P)
    GetArg(P, P < N ? "childArg" : "localMemorySize");

  WriterStackVar WriteOffset(this, "WriteOffset", I32, false);
  WriterStackVar SharedOffset(this, "SharedOffset", I32, false);
  WriterStackVar I(this, "i", I32, true);
  {
    BasicBlock &First = GetFunction()->getEntryBlock();
    IRBuilder<> Entry(&First, First.getFirstInsertionPt());
    Error = Entry.CreateAlloca(I32, nullptr, "Error");
  }
  WriterStackVar Null(this, "Null", WordPtr, false);
  WriterStackVar NewShareds(this, "NewChildSharedsAddress",
                            B.getInt8PtrTy(DeviceAddressSpace), false);
  WriterStackVar CoeffsUsed(this, "coeffsUsed", I32, false);
  WriterStackVar StreamOffset(this, "NRWWriteOffset", I32, false);
  // Zero stands for success. It has to be in place before the first returnOnError, and it is what
  // the final return yields when no reservation has failed.
  B.CreateStore(B.getInt32(0), Error);
  Null.StoreRaw(ConstantPointerNull::get(WordPtr));

  Value *MaxChildren = call(GetMaxNumChildKernels);
  Value *StreamSize = call(GetCtrlStreamSize, Kid);
  Value *StreamBase = call(GetCtrlStreamBase);
  Value *PreStream = call(GetPreGeneratedStream, Kid);
  Value *DataBase = call(GetLMXDataSegmentBase, Kid);
  Value *DataWord = call(GetLMXDataOffset);
  Value *DataSize = call(GetLMXDataSize, Kid);
  Value *OrigShareds = call(GetOriginalSharedsFor, Kid);
  Value *OrigData = call(GetOriginalLMXDataAddress, Kid);
  Value *SharedsBase = call(GetSharedsBase);
  Value *SharedSize = call(GetChildSharedSize, Kid);
  Value *SharedAddressWord = call(GetChildLMXSharedOffset, Kid);
  Value *Launched = call(GetEventUpdateAddress);
  Value *StreamRead = call(GetCtrlStreamCBUFReadOffset);
  Value *StreamWrite = call(GetCtrlStreamCBUFWriteOffset);
  Value *DataWrite = call(GetLMXDataCBUFWriteOffset);
  Value *SharedsWrite = call(GetSharedsCBUFWriteOffset);

  // Emits a loop that copies Count words from the start of Source to Dest[Start + i]. Both copies
  // share the counter I, so it is reset before each loop.
  auto Copy = [&](WriterStackVar &Start, Value *Dest, Value *Source,
                  Value *Count, const char *Prefix) {
    I.Store(0u);
    ForUnitStep(I, WriterRegister(this, 1, Count), Prefix);
    Value *From = B.CreateInBoundsGEP(I32, Source, I.GetValue());
    Value *To = B.CreateInBoundsGEP(
        I32, Dest, B.CreateAdd(Start.GetValue(), I.GetValue()));
    B.CreateStore(B.CreateLoad(I32, From), To);
    EndLoop();
  };

  WriteOffset.Store(WriterRegister(
      this, 0,
      call(CbufGetBufferSpace,
           {DataWrite, DataSize, MaxChildren, Null.GetValue(), Error,
            B.getInt32(16), B.getInt32(OutOfResources)})));
  returnOnError();
  Copy(WriteOffset, DataBase, OrigData, DataSize, "LMXMemCpy");

  SharedOffset.Store(WriterRegister(
      this, 0,
      call(CbufGetBufferSpace,
           {SharedsWrite, SharedSize, MaxChildren, Null.GetValue(), Error,
            B.getInt32(1), B.getInt32(OutOfResources)})));
  returnOnError();
  Copy(SharedOffset, SharedsBase, OrigShareds, SharedSize, "SharedMemCpy");

  Value *SharedBase =
      B.CreateInBoundsGEP(I32, SharedsBase, SharedOffset.GetValue());
  NewShareds.StoreRaw(
      B.CreatePointerCast(SharedBase, B.getInt8PtrTy(DeviceAddressSpace)));
  // The child's data holds the address of its shared registers in two words. With the data copied
  // to offset 64 and the address at word 10, the low half goes to word 74 and the high half to 75.
  // Done before the copy, this would be overwritten by the prebuilt words.
  Value *Patch = B.CreateAdd(WriteOffset.GetValue(), SharedAddressWord);
  B.CreateStore(call(GetLowPart, NewShareds.GetValue()),
                B.CreateInBoundsGEP(I32, DataBase, Patch));
  B.CreateStore(
      call(GetHighPart, NewShareds.GetValue()),
      B.CreateInBoundsGEP(I32, DataBase, B.CreateAdd(Patch, B.getInt32(1))));

  Function *F = GetFunction();
  // The child numbers its arguments from 0, so launch parameter 4 is argument 0. These stores
  // follow the copy of the shared registers, which would otherwise overwrite them.
  for (unsigned P = 4; P < N && P < F->arg_size(); ++P) {
    Value *Off = call(GetArgSharedOffset, {Kid, B.getInt32(P - 4)});
    storeIfPlaced(SharedBase, Off, F->getArg(P));
  }

  // The total starts from the first word of the prebuilt stream and grows by each local size.
  // Sizes arrive in bytes: 256 is stored as 64 words and adds 64 to the total.
  CoeffsUsed.Store(WriterRegister(this, 0, B.CreateLoad(I32, PreStream)));
  for (unsigned P = N; P < F->arg_size(); ++P) {
    Value *Words =
        B.CreateUDiv(B.CreateZExtOrTrunc(F->getArg(P), I32), B.getInt32(4));
    Value *Off = call(GetArgSharedOffset, {Kid, B.getInt32(P - 4)});
    storeIfPlaced(SharedBase, Off, Words);
    CoeffsUsed.Store(CoeffsUsed.Add(WriterRegister(this, 0, Words)));
  }

  // Work-group constants 1 to 18 from fields 0, 7, 3, 6, 4 and 2.
  static const unsigned FieldOfConstant[6] = {0, 7, 3, 6, 4, 2};
  Type *NDRangeType = NDRange->getType()->getPointerElementType();
  Value *Range = B.CreateLoad(NDRangeType, NDRange);
  // Three IDs in a row share a field, one per dimension. Id 8 gives (8 - 1) / 3 = 2, which selects
  // field 3, and (8 - 1) % 3 = 1, which selects y: the local size of the launched piece in y.
  for (unsigned Id = 1; Id <= 18; ++Id) {
    Value *V = B.CreateExtractValue(
        Range, {FieldOfConstant[(Id - 1) / 3], (Id - 1) % 3});
    Value *Off = call(GetWGConstSharedOffset, {Kid, B.getInt32(Id)});
    storeIfPlaced(SharedBase, Off, V);
  }

  StreamOffset.Store(WriterRegister(
      this, 0,
      call(CbufGetBufferSpace,
           {StreamWrite, StreamSize, MaxChildren, StreamRead, Error,
            B.getInt32(1), B.getInt32(DeviceQueueFull)})));
  // A failure here needs no early return: the count and the entry are skipped, and the return
  // below passes the error on.
  If(error().CmpEQ(0u));
  // Atomic, because launches running at the same time may add to the same word. It is reached
  // after all three reservations have succeeded, so a failed launch is not counted.
  B.CreateAtomicRMW(AtomicRMWInst::Add, Launched, B.getInt32(1), MaybeAlign(4),
                    AtomicOrdering::Monotonic);
  call(CbufWriteCtrlStream,
       {B.CreateInBoundsGEP(I32, StreamBase, StreamOffset.GetValue()),
        PreStream, StreamSize, DataWord,
        B.CreateInBoundsGEP(I32, DataBase, WriteOffset.GetValue()), NDRange,
        CoeffsUsed.GetValue()});
  EndIf();
  Return(error());
}

} // namespace

// Table must be filled first, since the body calls through its slots. The caller passes the
// parameter count less the number of local sizes as N.
void enqueue::WriteKernelEnqueue(Function *F,
                                 const EnqueueRuntimeFunctions &Table,
                                 unsigned N) {
  BuiltinClassWriterArgs Args;
  Args.function = F;
  KernelEnqueueWriter W(Args, Table, N);
  W.Build();
  W.Finish();
}
