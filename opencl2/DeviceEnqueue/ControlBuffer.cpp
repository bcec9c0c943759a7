//===- ControlBuffer.cpp - Reserving launch-buffer space, control words ---===//
//
// Every child launch takes space in three driver buffers, each a base and a
// byte write offset shared by all work-items: the control stream, the
// data-sequencer data and the shared registers. A reservation advances the
// offset under device lock 0; one that would pass the buffer's end takes
// nothing and reports the error it was given, so that no launch writes
// beyond a buffer. The control-stream entry is a copy of the child's
// prebuilt entry with the launch's words patched in.
//
//===----------------------------------------------------------------------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"

#include "BuiltinClassWriter.h"
#include "utility/Calls.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace enqueue;

namespace {

// Generates the bodies of two runtime functions: one reserves space in a driver buffer, the other
// fills a control-stream entry. The Build methods run in the compiler, and the instructions they
// emit run at launch. A reservation takes its size in words and returns a word index, while the
// shared offset and the buffer size are in bytes. The stream writer copies before it patches,
// because a patch made earlier could be overwritten by the copy. Both call their helpers through
// the function table, which must be filled beforehand.
class CbufGetBufferSpaceWriter : public BuiltinClassWriter {
public:
  CbufGetBufferSpaceWriter(const BuiltinClassWriterArgs &Args,
                           const EnqueueRuntimeFunctions &Table)
      : BuiltinClassWriter(Args), Table(Table) {}
  void Build() override;

private:
  const EnqueueRuntimeFunctions &Table;
};

class CbufWriteCtrlStreamWriter : public BuiltinClassWriter {
public:
  CbufWriteCtrlStreamWriter(const BuiltinClassWriterArgs &Args,
                            const EnqueueRuntimeFunctions &Table)
      : BuiltinClassWriter(Args), Table(Table) {}
  void Build() override;

private:
  const EnqueueRuntimeFunctions &Table;
};

// The generated function returns the start of the reserved space, or 0xFFFFFFFF when it does not
// fit; pError is written only in the second case.
void CbufGetBufferSpaceWriter::Build() {
  IRBuilder<> &B = GetIRBuilder();
  Type *I32 = B.getInt32Ty();
  Value *Offset = GetArg(0, "cbufWriteOffset").GetValue();
  WriterRegister Size = GetArg(1, "Size");
  // Arguments 2 and 3 are only named; their values are not used below.
  GetArg(2, "NumMaxChildren");
  GetArg(3, "CBUFReadOffset");
  Value *PError = GetArg(4, "pError").GetValue();
  WriterRegister Align = GetArg(5, "Align");
  Value *FullError = GetArg(6, "FullError").GetValue();

  WriterStackVar WriteOffset(this, "WriteOffset", I32, false);
  WriterStackVar ReserveSize(this, "ReserveSize", I32, false);
  // Words become bytes and are then rounded up: 5 words with Align 16 give 20, and (20 + 15) & ~15
  // is 32. The mask works only if Align is a power of two.
  ReserveSize.Store(WriterRegister(this, 0, Size.GetValue()).Mul(4u));
  WriterRegister Mask = WriterRegister(this, 0, Align.GetValue()).Sub(1u);
  ReserveSize.Store(ReserveSize.Add(Mask).And(Mask.Not()));
  Value *Capacity = B.CreateLoad(
      I32, B.CreateConstInBoundsGEP1_32(I32, Offset, BufferSizeWord),
      "BufferSize");

  Utility::CreateCall(B, Table[MutexLock], {B.getInt32(0)});
  // The atomic add returns the offset from before it, which is where this reservation starts.
  WriteOffset.Store(WriterRegister(
      this, 0,
      B.CreateAtomicRMW(AtomicRMWInst::Add, Offset, ReserveSize.GetValue(),
                        MaybeAlign(4), AtomicOrdering::Monotonic)));
  // Taken back before the lock is released, so nobody reserves behind it.
  WriterRegister Reserve(this, 0, ReserveSize.GetValue());
  // Words are compared too: their byte count may wrap.
  WriterRegister Room(this, 0, Capacity);
  // The last test subtracts from the capacity because adding to the offset could wrap. With 1024
  // bytes and 32 wanted, a start at 992 fits and one at 1008 does not. If Reserve exceeds Room the
  // difference wraps, but the test before it is already true. A Size of 0x40000001 multiplies to
  // just 4 bytes, which the word test catches.
  WriterCondition Full = WriterRegister(this, 0, Size.GetValue())
                             .CmpGT(Room.LShr(2u))
                             .Or(Reserve.CmpGT(Room))
                             .Or(WriteOffset.CmpGT(Room.Sub(Reserve)));
  If(Full);
  B.CreateAtomicRMW(AtomicRMWInst::Sub, Offset, ReserveSize.GetValue(),
                    MaybeAlign(4), AtomicOrdering::Monotonic);
  B.CreateStore(FullError, PError);
  WriteOffset.Store(0xFFFFFFFFu);
  EndIf();
  Utility::CreateCall(B, Table[MutexRelease], {B.getInt32(0)});
  // The failure mark must skip the division, which would turn it into 0x3FFFFFFF, a plausible
  // index. A start at byte 64 becomes word 16.
  WriterCondition Failed = WriteOffset.CmpEQ(0xFFFFFFFFu);
  Return(Select(Failed, WriteOffset, WriteOffset.Div(4u)));
}

// CopySize counts 32-bit words, and DataWord is the index of the word that takes the data address.
void CbufWriteCtrlStreamWriter::Build() {
  IRBuilder<> &B = GetIRBuilder();
  Type *I32 = B.getInt32Ty();
  Value *Space = GetArg(0, "cbufSpace").GetValue();
  Value *Pre = GetArg(1, "preGeneratedCtrlStream").GetValue();
  WriterRegister CopySize = GetArg(2, "CtrlStreamMemcpySize");
  Value *DataWord = GetArg(3, "LMXDataSectionOffset").GetValue();
  Value *DataAddress = GetArg(4, "newChildLMXDataAddress").GetValue();
  Value *NDRange = GetArg(5, "NDRange").GetValue();
  Value *Coefficients = GetArg(6, "CoefficientsUsed").GetValue();
  auto Word = [&](Value *Index) {
    return B.CreateInBoundsGEP(I32, Space, Index);
  };

  WriterStackVar I(this, "i", I32, false);
  I.Store(0u);
  For(I, WriterRegister(this, 0, CopySize.GetValue()), 1u, "For");
  {
    Value *At = I.GetValue();
    B.CreateStore(B.CreateLoad(I32, B.CreateInBoundsGEP(I32, Pre, At)),
                  Word(At));
  }
  EndLoop();

  Value *Low = Utility::CreateCall(
      B, Table[GetLowPart],
      {B.CreatePointerCast(DataAddress, B.getInt8PtrTy(DeviceAddressSpace))});
  // The shifts clear the low four bits before the 2 is set: 0x12345678 becomes 0x12345672.
  B.CreateStore(B.CreateOr(B.CreateShl(B.CreateLShr(Low, 4), 4), 2),
                Word(DataWord));

  Type *NDRangeType = NDRange->getType()->getPointerElementType();
  Value *Range = B.CreateLoad(NDRangeType, NDRange);
  auto Field = [&](unsigned F, unsigned D) {
    return B.CreateExtractValue(Range, {F, D});
  };
  for (unsigned D = 0; D != 3; ++D)
    B.CreateStore(B.CreateSub(Field(5, D), B.getInt32(1)),
                  Word(B.getInt32(11 + D)));
  // Read back from the copied entry, so its prebuilt bits remain and the new value is merged in
  // from bit 27 up: a 2 adds 0x10000000.
  Value *Flags = B.CreateLoad(I32, Word(B.getInt32(14)));
  B.CreateStore(
      B.CreateOr(Flags, B.CreateShl(B.CreateExtractValue(Range, 8), 27)),
      Word(B.getInt32(14)));
  // Three values, each less one, share this word: 8, 4 and 1 give 7 << 18 | 3 << 9 | 0, which is
  // 0x1C0600. Nothing masks them, so the second and third must be 1 to 512 to stay within their
  // nine bits.
  Value *Sizes = B.CreateShl(B.CreateSub(Field(1, 0), B.getInt32(1)), 18);
  Sizes = B.CreateOr(Sizes,
                     B.CreateShl(B.CreateSub(Field(1, 1), B.getInt32(1)), 9));
  Sizes = B.CreateOr(Sizes, B.CreateSub(Field(1, 2), B.getInt32(1)));
  B.CreateStore(Sizes, Word(B.getInt32(15)));
  // Word 0 is replaced whole, so what the copy put there does not survive.
  B.CreateStore(Coefficients, Word(B.getInt32(0)));
  Return();
}

} // namespace

// Build looks up the lock functions in Table, so those slots must be filled by now; Finish has to
// follow Build.
void enqueue::WriteCbufGetBufferSpace(Function *F,
                                      const EnqueueRuntimeFunctions &Table) {
  BuiltinClassWriterArgs Args;
  Args.function = F;
  CbufGetBufferSpaceWriter W(Args, Table);
  W.Build();
  W.Finish();
}

void enqueue::WriteCbufWriteCtrlStream(Function *F,
                                       const EnqueueRuntimeFunctions &Table) {
  BuiltinClassWriterArgs Args;
  Args.function = F;
  CbufWriteCtrlStreamWriter W(Args, Table);
  W.Build();
  W.Finish();
}
