//===- EnqueueRuntimeFunctions.cpp - The device-enqueue runtime table -----===//
//
// The launch code reads buffers, reservations and the children's prebuilt
// data through these functions; the generator lowers every one but the two
// control-buffer functions, which are written here in the module.
//
//===----------------------------------------------------------------------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace enqueue;

namespace {

using Row = RuntimeFunctionRow;

// In slot order. The reservation takes, after the six operands the launch
// code always passed, the error it reports when the buffer is full.
const Row Rows[NumRuntimeSlots] = {
    {"::KVT::CBUF_GetBufferSpace", "ipiipeii", Row::NoUnwind},
    {"::KVT::CBUF_WriteCtrlStream", "vppiipni", Row::NoUnwind},
    {"::KVT:GetCtrlStreamBase", "p", Row::ReadNone},
    {"::KVT:GetPreGeneratedStream", "pi", Row::ReadNone},
    {"::KVT:GetLMXDataSegmentBase", "pi", Row::NoUnwind},
    {"::KVT:GetLMXDataOffset", "i", Row::ReadNone},
    {"::KVT:GetLMXDataSize", "ii", Row::ReadNone},
    {"::KVT:GetCtrlStreamSize", "ii", Row::ReadNone},
    {"::KVT:GetOriginalSharedsFor", "pi", Row::ReadNone},
    {"::KVT:GetOriginalLMXDataAddress", "pi", Row::ReadNone},
    {"::KVT:GetChildSharedSize", "ii", Row::ReadNone},
    {"::KVT:GetChildLMXSharedOffset", "ii", Row::ReadNone},
    {"::KVT:GetEventUpdateAddress", "p", Row::NoUnwind},
    {"::KVT:GetCtrlStreamCBUFReadOffset", "p", Row::NoUnwind},
    {"::KVT:GetCtrlStreamCBUFWriteOffset", "p", Row::NoUnwind},
    {"::KVT:GetMaxNumChildKernels", "i", Row::ReadNone},
    {"::KVT:GetLMXDataCBUFWriteOffset", "p", Row::NoUnwind},
    {"::KVT:GetSharedsCBUFWriteOffset", "p", Row::NoUnwind},
    {"::KVT:GetArgSharedOffset", "iii", Row::ReadNone},
    {"::KVT:GetWGConstSharedOffset", "iii", Row::ReadNone},
    {"::KVT:GetSharedsBase", "p", Row::NoUnwind},
    {"::KVT:GetLowPart", "ib", Row::ReadNone},
    {"::KVT:GetHighPart", "ib", Row::ReadNone},
    {"::KVT:MutexLock", "vi", Row::NoAttributes},
    {"::KVT:MutexRelease", "vi", Row::NoAttributes},
};

Type *typeOf(char Letter, LLVMContext &C, StructType *NDRange) {
  Type *I32 = Type::getInt32Ty(C);
  switch (Letter) {
  case 'v':
    return Type::getVoidTy(C);
  case 'p':
    return I32->getPointerTo(DeviceAddressSpace);
  case 'b':
    return Type::getInt8PtrTy(C, DeviceAddressSpace);
  case 'e':
    return I32->getPointerTo(0);
  case 'n':
    return NDRange->getPointerTo(0);
  default:
    return I32;
  }
}

} // namespace

ArrayRef<RuntimeFunctionRow> enqueue::getRuntimeFunctionRows() { return Rows; }

void EnqueueRuntimeFunctions::fill(Module &M, StructType *NDRange) {
  LLVMContext &C = M.getContext();
  for (unsigned S = 0; S != NumRuntimeSlots; ++S) {
    StringRef Sig = Rows[S].Signature;
    SmallVector<Type *, 8> Params;
    for (char L : Sig.drop_front())
      Params.push_back(typeOf(L, C, NDRange));
    auto *T = FunctionType::get(typeOf(Sig[0], C, NDRange), Params, false);
    FunctionCallee Callee = M.getOrInsertFunction(Rows[S].Name, T);
    // A function of that name and another type cannot serve the slot; the
    // module's own stays and ours is made under a uniqued name.
    auto *F = dyn_cast<Function>(Callee.getCallee());
    if (!F || F->getFunctionType() != T)
      F = Function::Create(T, GlobalValue::ExternalLinkage, Rows[S].Name, M);
    if (Rows[S].Attributes != Row::NoAttributes)
      F->addFnAttr(Attribute::NoUnwind);
    if (Rows[S].Attributes == Row::ReadNone)
      F->addFnAttr(Attribute::ReadNone);
    if (T->getReturnType()->isPointerTy())
      F->addRetAttr(Attribute::NoAlias);
    Slots[S] = F;
  }
}
