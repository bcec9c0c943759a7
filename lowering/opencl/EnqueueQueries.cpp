//===- EnqueueQueries.cpp - Run-time queries of device-side enqueue -------===//
//
// The enqueue code asks for what only the driver knows at run time (the
// work-group constants and the enqueue tables) and for what only the child's
// compile knows (where it expects each argument and work-group constant).
// The latter is answered from the child's constant table, compiling the
// child first when it has not been compiled yet.
//
//===----------------------------------------------------------------------===//

#include "lowering/opencl/WorkGroupFunctions.h"

#include "CodeGenKernel.h"
#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "generator/CallLowering.h"
#include "generator/VarnexGenerator.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

// Lowers the queries a kernel makes while it enqueues child kernels. EmitEnqueueQuery matches the
// demangled name against the Queries table, whose rows read work-group constants or a field of the
// child's table element, and then against OffsetRows for the remaining names. The two offset
// queries first try for a compile-time answer through getCompiledChild, which may run code
// generation for the child while the enqueuing kernel is still being lowered. When the child has
// no record, they emit a read of an enqueue table instead. A failed child compile invalidates the
// enqueuing kernel and leaves the query without a value.
enum : uint32_t {
  WorkGroupConstantsPerKernel = 18,
};

// Decides which fields of a Query row are read and how many words the answer can have.
enum class QueryKind { Constant, Pair, Slot };

struct Query {
  const char *Name;
  QueryKind Kind;
  // Constant: Low; Pair: Low and High; Slot: the child's table field.
  CL_WGCONST Low, High;
  VarnexChildField Slot;
};

// NoConstant and NoSlot fill the fields a row's kind does not use. The switch in EmitEnqueueQuery
// reads only the fields that belong to the kind, so these values never reach the generator.
constexpr CL_WGCONST NoConstant = CL_WGCONST_MAX;
constexpr VarnexChildField NoSlot = VX_CHILD_FIELD_COUNT;

// Tested in this order, by prefix.
const Query Queries[] = {
    {"::KVT:GetMaxNumChildKernels", QueryKind::Constant,
     CL_WGCONST_MAX_NUM_CHILD_KERNELS, NoConstant, NoSlot},
    {"::KVT:GetCtrlStreamSize", QueryKind::Slot, NoConstant, NoConstant,
     VX_CHILD_CTRL_STREAM_SIZE},
    {"::KVT:GetCtrlStreamBase", QueryKind::Pair, CL_WGCONST_CTRL_STREAM_BASE_LO,
     CL_WGCONST_CTRL_STREAM_BASE_HI, NoSlot},
    {"::KVT:GetEventUpdateAddress", QueryKind::Pair,
     CL_WGCONST_EVENT_UPDATE_ADDR_LO, CL_WGCONST_EVENT_UPDATE_ADDR_HI, NoSlot},
    {"::KVT:GetCtrlStreamCBUFReadOffset", QueryKind::Pair,
     CL_WGCONST_CTRL_STREAM_READ_OFFSET_LO,
     CL_WGCONST_CTRL_STREAM_READ_OFFSET_HI, NoSlot},
    {"::KVT:GetCtrlStreamCBUFWriteOffset", QueryKind::Pair,
     CL_WGCONST_CTRL_STREAM_WRITE_OFFSET_LO,
     CL_WGCONST_CTRL_STREAM_WRITE_OFFSET_HI, NoSlot},
    {"::KVT:GetLMXDataCBUFWriteOffset", QueryKind::Pair,
     CL_WGCONST_LMX_DATA_WRITE_OFFSET_LO, CL_WGCONST_LMX_DATA_WRITE_OFFSET_HI,
     NoSlot},
    {"::KVT:GetSharedsCBUFWriteOffset", QueryKind::Pair,
     CL_WGCONST_SHAREDS_WRITE_OFFSET_LO, CL_WGCONST_SHAREDS_WRITE_OFFSET_HI,
     NoSlot},
    {"::KVT:GetPreGeneratedStream", QueryKind::Slot, NoConstant, NoConstant,
     VX_CHILD_PREGENERATED_STREAM},
    {"::KVT:GetLMXDataSegmentBase", QueryKind::Pair,
     CL_WGCONST_LMX_DATA_SEGMENT_BASE_LO, CL_WGCONST_LMX_DATA_SEGMENT_BASE_HI,
     NoSlot},
    {"::KVT:GetSharedsBase", QueryKind::Pair, CL_WGCONST_SHAREDS_BASE_LO,
     CL_WGCONST_SHAREDS_BASE_HI, NoSlot},
    {"::KVT:GetLMXDataOffset", QueryKind::Constant, CL_WGCONST_LMX_DATA_OFFSET,
     NoConstant, NoSlot},
    {"::KVT:GetLMXDataSize", QueryKind::Slot, NoConstant, NoConstant,
     VX_CHILD_LMX_DATA_SIZE},
    {"::KVT:GetOriginalSharedsFor", QueryKind::Slot, NoConstant, NoConstant,
     VX_CHILD_ORIGINAL_SHAREDS},
    {"::KVT:GetOriginalLMXDataAddress", QueryKind::Slot, NoConstant, NoConstant,
     VX_CHILD_ORIGINAL_LMX_DATA},
    {"::KVT:GetChildSharedSize", QueryKind::Slot, NoConstant, NoConstant,
     VX_CHILD_SHARED_SIZE},
    {"::KVT:GetChildLMXSharedOffset", QueryKind::Slot, NoConstant, NoConstant,
     VX_CHILD_LMX_SHARED_OFFSET},
};

// Null stands both for a missing argument and for one whose value is known only at run time.
const ConstantInt *constantArg(const CallInst &I, unsigned N) {
  return N < I.arg_size() ? dyn_cast<ConstantInt>(I.getArgOperand(N)) : nullptr;
}

// The record of child K, compiled when it has not been yet; null when K is
// not among the finished records. Failed is set when the compile failed.
VarnexKernelRecord *getCompiledChild(VarnexGenerator &G, uint64_t K,
                                     bool &Failed) {
  // Set before any return, so callers may pass an uninitialised flag and test it whenever the
  // result is null.
  Failed = false;
  ComputeProgram *P = G.getProgram();
  // Null with Failed still false tells the caller to fall back to the enqueue tables.
  if (!P || K >= P->KernelCount)
    return nullptr;
  VarnexKernelRecord &C = P->Kernels[K];
  // Missing library memory is the sign that the child has not been compiled, so a finished child
  // is not generated again.
  if (!C.HwOutput.LibraryMemory &&
      CodeGenKernel(P, static_cast<uint32_t>(K)) != VX_CODEGEN_OK) {
    G.InvalidateKernel("An enqueued dependency has failed to codegen");
    Failed = true;
    return nullptr;
  }
  return &C;
}

// The position of the first register entry of the kind with field A, or
// NotFound.
uint32_t findConstantEntry(const VarnexKernelRecord &C, uint32_t Kind,
                           uint64_t A, uint32_t NotFound) {
  // Linear search over the entries in use. The index itself is the answer, so it depends on the
  // order of the child's table.
  for (uint32_t E = 0; E < C.ConstantRegisterEntries; ++E)
    if (C.ConstantTable[E].Kind == Kind && C.ConstantTable[E].A == A)
      return E;
  return NotFound;
}

// Returns the table behind a numbered placeholder. When the lookup finds none, the allocation call
// is made for its effect on the generator: the element it returns is dropped and the table is
// looked up a second time.
VarnexOperand *enqueueTable(VarnexGenerator &G, unsigned Index) {
  unsigned Placeholder = VarnexGenerator::FirstEnqueuePlaceholder + Index;
  if (!G.getEnqueueTable(Placeholder))
    G.AllocateEnqueuedKernelRegisters(G.imm(0, VXFMT_U32), 4);
  return G.getEnqueueTable(Placeholder);
}

// The answer is an immediate when the child has a record, otherwise a read from the argument
// table. Both numbers must be constants, because either way they are used at compile time.
void emitArgSharedOffset(VarnexGenerator &G, const CallInst &I) {
  const ConstantInt *K = constantArg(I, 0);
  const ConstantInt *A = constantArg(I, 1);
  if (!K || !A) {
    // Without the child's number no base in the argument table is known.
    G.InvalidateKernel("Enqueued kernel argument query needs constants");
    return;
  }
  bool Failed;
  if (VarnexKernelRecord *C = getCompiledChild(G, K->getZExtValue(), Failed)) {
    // An argument without an entry yields the number of entries, one past the last valid position.
    uint32_t At = findConstantEntry(*C, VX_CONST_ARGUMENT, A->getZExtValue(),
                                    C->ConstantRegisterEntries);
    G.SetValueOperand(&I, G.imm(At, VXFMT_U32));
    return;
  }
  // The kernel is already invalidated here, so no table read is emitted for it.
  if (Failed)
    return;
  // The table lists the arguments of every enqueued kernel in turn.
  const auto &Enqueued = G.getComputeInfo()->mEnqueuedKernels;
  // Base is the number of arguments of all kernels before K. With kernels of 3, 2 and 4 arguments,
  // argument 1 of kernel 2 is element 3 + 2 + 1 = 6. The second loop bound keeps a K beyond the
  // list from indexing past its end.
  uint64_t Base = 0;
  for (uint64_t E = 0; E < K->getZExtValue() && E < Enqueued.size(); ++E)
    Base += Enqueued[E]->arg_size();
  G.SetValueOperand(&I, G.GetArrayElementOperand(
                            enqueueTable(G, 8), G.imm(0, VXFMT_U32),
                            static_cast<uint32_t>(Base + A->getZExtValue()),
                            VXFMT_S32, 1));
}

// Unlike the argument query, this one accepts a child number known only at run time, since the
// rows of its table have a fixed length and the index can be computed by instructions.
void emitWorkGroupConstantSharedOffset(VarnexGenerator &G, const CallInst &I) {
  const ConstantInt *K = constantArg(I, 0);
  if (K) {
    bool Failed;
    if (VarnexKernelRecord *C =
            getCompiledChild(G, K->getZExtValue(), Failed)) {
      // The id is needed as a constant only on this path, where it is searched for in the child's
      // table during compilation.
      const ConstantInt *W = constantArg(I, 1);
      if (!W) {
        G.InvalidateKernel("Work-group constant query needs a constant id");
        return;
      }
      // An id without an entry gives all ones, not the entry count that the argument query uses.
      uint32_t At = findConstantEntry(*C, VX_CONST_WORK_GROUP_CONSTANT,
                                      W->getZExtValue(), 0xFFFFFFFFu);
      G.SetValueOperand(&I, G.imm(At, VXFMT_U32));
      return;
    }
    if (Failed)
      return;
  }
  VarnexFunction *F = G.getCurrentVarnexFunction();
  // Computes the element as child * 18 + (id - 1), so id 1 is the first column of a child's row.
  // For child 2 and id 5, the subtraction gives 4 and the multiply-add 2 * 18 + 4 = 40. T is both
  // the addend and the destination of the second instruction.
  VarnexOperand *T = G.temp(VXFMT_U32, 1);
  VarnexOperand *Sub[2] = {
      G.component(G.GetValueOperand(I.getArgOperand(1)), 0),
      G.imm(1, VXFMT_U32)};
  G.emit(VXOP_SUB, Sub)->Dest = T;
  VarnexOperand *Mad[3] = {
      G.component(G.GetValueOperand(I.getArgOperand(0)), 0),
      G.imm(WorkGroupConstantsPerKernel, VXFMT_U32), T};
  G.emit(VXOP_MAD, Mad)->Dest = T;
  G.SetValueOperand(
      &I, G.GetArrayElementOperand(enqueueTable(G, 7), T, 0, VXFMT_S32, 1));
}

// Returns true even when the query has invalidated the kernel, because the name was recognised and
// needs no further handler.
bool lowerArgSharedOffset(VarnexGenerator &G, const CallInst &I, StringRef) {
  emitArgSharedOffset(G, I);
  return true;
}

bool lowerWorkGroupConstantSharedOffset(VarnexGenerator &G, const CallInst &I,
                                        StringRef Name) {
  // Requires the exact name, so a longer name that merely starts with it is refused.
  if (Name != "::KVT:GetWGConstSharedOffset")
    return false;
  emitWorkGroupConstantSharedOffset(G, I);
  return true;
}

bool lowerHighPart(VarnexGenerator &G, const CallInst &I, StringRef) {
  // A value with a single component has no upper word, so its high part is the constant 0.
  VarnexOperand *X = G.GetValueOperand(I.getArgOperand(0));
  G.copyFirstComponent(G.GetValueOperand(&I), X->ComponentCount >= 2
                                                  ? G.component(X, 1)
                                                  : G.imm(0, VXFMT_U32));
  return true;
}

bool lowerLowPart(VarnexGenerator &G, const CallInst &I, StringRef) {
  VarnexOperand *X = G.GetValueOperand(I.getArgOperand(0));
  G.copyFirstComponent(G.GetValueOperand(&I), G.component(X, 0));
  return true;
}

// The offsets and word halves the launch code asks besides the queries.
const BuiltinLoweringRow OffsetRows[] = {
    {"::KVT:GetArgSharedOffset", lowerArgSharedOffset},
    {"::KVT:GetWGConstSharedOffset", lowerWorkGroupConstantSharedOffset},
    {"::KVT:GetHighPart", lowerHighPart},
    {"::KVT:GetLowPart", lowerLowPart},
};

} // namespace

bool llvm::EmitEnqueueQuery(VarnexGenerator &G, const CallInst &I,
                            StringRef Name) {
  // The first prefix match wins. A new query whose name begins with an existing one must stand
  // before it in the table, or the shorter name takes its calls.
  for (const Query &Q : Queries) {
    if (!Name.startswith(Q.Name))
      continue;
    VarnexOperand *Result = G.GetValueOperand(&I);
    switch (Q.Kind) {
    case QueryKind::Constant:
      G.copyFirstComponent(Result, G.workGroupConstant(Q.Low));
      break;
    case QueryKind::Pair:
      G.copyFirstComponent(G.component(Result, 0), G.workGroupConstant(Q.Low));
      // A one-component result receives the low word alone.
      if (Result->ComponentCount >= 2)
        G.copyFirstComponent(G.component(Result, 1),
                             G.workGroupConstant(Q.High));
      break;
    case QueryKind::Slot: {
      // The first argument selects the child and Q.Slot the field within its element.
      VarnexOperand *Element = G.AllocateEnqueuedKernelRegisters(
          G.GetValueOperand(I.getArgOperand(0)), Q.Slot);
      // An address takes both words of its element, not only the low one.
      for (unsigned C = 0;
           C < Result->ComponentCount && C < Element->ComponentCount; ++C)
        G.copyFirstComponent(G.component(Result, C), G.component(Element, C));
      break;
    }
    }
    return true;
  }
  // A name in neither table makes this return false, and EmitBuiltinCall then reports it as
  // unknown.
  return lowerByRows(OffsetRows, G, I, Name);
}
