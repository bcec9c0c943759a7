//===- GlobalLayout.cpp - Program-scope globals and local memory ----------===//
//
// Before any kernel is generated, the module's address-space-1 globals are
// laid out in the program's global-data buffer (or, for agent-allocated HSA
// globals, in the agent buffer), with the byte offset of every address slot
// in a relocation list the caller patches at load time. Per kernel, the
// local globals it uses are placed in shared registers or local memory.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace llvm;

namespace {

// One of the two buffers a program-scope global can live in.
struct DataBuffer {
  // Offsets handed out elsewhere are the size of this vector just before a write, so bytes may
  // only be added at the end or changed in place, never inserted or removed.
  std::vector<uint8_t> Bytes;

  uint64_t size() const { return Bytes.size(); }
  void appendZeros(uint64_t N) { Bytes.resize(Bytes.size() + N, 0); }
  // Lowest byte first: V = 0x0102 with N = 4 appends 02 01 00 00. Bits above N bytes are dropped,
  // and N must not exceed 8, since a shift by 64 or more is undefined.
  void appendLE(uint64_t V, unsigned N) {
    for (unsigned I = 0; I < N; ++I)
      Bytes.push_back(static_cast<uint8_t>(V >> (8 * I)));
  }
  // Reads the N bytes at At back as one number, adds V and stores the sum, so carries cross byte
  // boundaries and a displacement already in the slot survives. The slot must have been appended
  // before; nothing here grows the buffer.
  void addLE(uint64_t At, uint64_t V, unsigned N) {
    uint64_t Old = 0;
    for (unsigned I = 0; I < N; ++I)
      Old |= uint64_t(Bytes[At + I]) << (8 * I);
    Old += V;
    for (unsigned I = 0; I < N; ++I)
      Bytes[At + I] = static_cast<uint8_t>(Old >> (8 * I));
  }
  // A malloc'd copy for the program record, or null when empty.
  uint8_t *release() const {
    if (Bytes.empty())
      return nullptr;
    // The buffer keeps its own bytes, and the copy belongs to the caller, who must give it back
    // with free.
    auto *Out = static_cast<uint8_t *>(malloc(Bytes.size()));
    if (!Out)
      report_fatal_error("Out of memory!");
    memcpy(Out, Bytes.data(), Bytes.size());
    return Out;
  }
};

// An address slot naming a global not placed yet.
struct PendingFixUp {
  const GlobalVariable *Target;
  DataBuffer *Buffer; // the buffer the slot was written into
  // Byte offset of the slot in Buffer. A pointer would not do, because the vector may move its
  // storage while later globals are appended.
  uint64_t At;
};

// Appends the memory image of a constant to a buffer, descending through aggregates until it
// reaches scalars. Whatever is not plain data goes to writeAddress, which logs a relocation. The
// maps and lists are held by reference, so they must outlive the writer, and offsets added to the
// map after construction are seen by later writes.
class GlobalWriter {
public:
  GlobalWriter(const DenseMap<const GlobalVariable *, uint64_t> &Offsets,
               unsigned PointerBytes, std::vector<uint32_t> &Relocations,
               std::vector<PendingFixUp> &Pending, bool OnesNull)
      : Offsets(Offsets), PointerBytes(PointerBytes), Relocations(Relocations),
        Pending(Pending), OnesNull(OnesNull) {}

  void write(DataBuffer &B, const Constant *C);

private:
  void writeAddress(DataBuffer &B, const Constant *C);
  uint64_t evaluate(const Constant *C, const GlobalVariable *&Unplaced);

  const DenseMap<const GlobalVariable *, uint64_t> &Offsets;
  // Width of the slots writeAddress appends. Null pointers do not use it; they take the byte size
  // of their own type.
  unsigned PointerBytes;
  std::vector<uint32_t> &Relocations;
  std::vector<PendingFixUp> &Pending;
  // NULL of a local or private pointer is all ones.
  bool OnesNull;
};

// The order of the tests matters: the cases that write ones for an on-chip NULL must come before
// the general zero case, which accepts the same constants, and the address case has to be last
// because it takes everything left over.
void GlobalWriter::write(DataBuffer &B, const Constant *C) {
  Type *T = C->getType();
  if (const auto *DS = dyn_cast<ConstantDataSequential>(C)) {
    unsigned N = DS->getNumElements();
    for (unsigned I = 0; I < N; ++I)
      write(B, DS->getElementAsConstant(I));
    // A three-lane vector occupies four slots, and the fourth repeats lane 0: {1, 2, 3} is written
    // as 1, 2, 3, 1.
    if (T->isVectorTy() && N == 3)
      write(B, DS->getElementAsConstant(0));
    return;
  }
  if (isa<ConstantArray>(C)) {
    for (const Use &Op : C->operands())
      write(B, cast<Constant>(Op.get()));
    return;
  }
  if (const auto *CV = dyn_cast<ConstantVector>(C)) {
    // Laid out like a data vector, three lanes filling four slots.
    for (const Use &Op : CV->operands())
      write(B, cast<Constant>(Op.get()));
    if (CV->getNumOperands() == 3)
      write(B, CV->getOperand(0));
    return;
  }
  // Zeros hold an on-chip pointer's NULL field by field.
  bool OnesInZeros =
      OnesNull && isa<ConstantAggregateZero>(C) && HoldsOnChipPointer(T);
  // A zero array is expanded element by element so that the recursion reaches each pointer inside
  // it. Two zero elements of {i32, local pointer}, with 4-byte pointers, come out as zero, ones,
  // zero, ones, four bytes each.
  if (OnesInZeros && T->isArrayTy()) {
    for (unsigned I = 0, E = T->getArrayNumElements(); I < E; ++I)
      write(B, C->getAggregateElement(I));
    return;
  }
  if (isa<ConstantStruct>(C) || (OnesInZeros && T->isStructTy())) {
    // Fields at their layout offsets, padded to the structure's size.
    uint64_t Start = B.size();
    auto *ST = cast<StructType>(T);
    for (unsigned I = 0, E = ST->getNumElements(); I < E; ++I) {
      // Field offsets count from the structure's start, not the buffer's. If {i8, i32} starts at
      // 16 and its second field has offset 4, the first byte goes to 16, three zeros fill 17 to
      // 19, the integer starts at 20, and a structure size of 8 ends it at 24.
      uint64_t At = Start + Utility::GetStructElementOffset(ST, I);
      if (B.size() < At)
        B.appendZeros(At - B.size());
      write(B, C->getAggregateElement(I));
    }
    uint64_t End = Start + Utility::GetByteSizeOfType(ST);
    if (B.size() < End)
      B.appendZeros(End - B.size());
    return;
  }
  // Must precede the next test, which also matches null pointers and would write them as zeros.
  if (OnesNull && isa<ConstantPointerNull>(C) && HoldsOnChipPointer(T)) {
    B.appendLE(~uint64_t(0), Utility::GetByteSizeOfType(T));
    return;
  }
  if (isa<UndefValue>(C) || isa<ConstantAggregateZero>(C) ||
      isa<ConstantPointerNull>(C)) {
    // Undefined values are written as zeros too, which keeps the bytes the same from run to run.
    B.appendZeros(Utility::GetByteSizeOfType(T));
    return;
  }
  if (const auto *CI = dyn_cast<ConstantInt>(C)) {
    unsigned Width = CI->getBitWidth();
    // Odd widths round up to 1, 2, 4 or 8 bytes and the value is zero-extended, so an i24 of -1
    // becomes FF FF FF 00. A value that needs more than 64 bits cannot be taken through
    // getZExtValue.
    unsigned Bytes = Width <= 8 ? 1 : Width <= 16 ? 2 : Width <= 32 ? 4 : 8;
    B.appendLE(CI->getZExtValue(), Bytes);
    return;
  }
  if (const auto *CF = dyn_cast<ConstantFP>(C)) {
    // Halves are handled before the conversion below, which would turn them into four-byte floats.
    if (T->isHalfTy()) {
      B.appendLE(CF->getValueAPF().bitcastToAPInt().getZExtValue(), 2);
      return;
    }
    // Every other floating type is rounded to single precision: a double 1.0 is written as the
    // four bytes 00 00 80 3F. Loss of precision is accepted, and Lost is not looked at.
    APFloat F = CF->getValueAPF();
    bool Lost;
    F.convert(APFloat::IEEEsingle(), APFloat::rmNearestTiesToEven, &Lost);
    B.appendLE(F.bitcastToAPInt().getZExtValue(), 4);
    return;
  }
  writeAddress(B, C);
}

// The offset is taken before the append, so the relocation and any pending entry both name the
// slot's first byte. If the target has no offset yet, the slot holds only the displacement. A
// pointer 12 bytes into a global later placed at 64 is first stored as 12 and becomes 76 when
// AllocateProgramGlobals adds the base.
void GlobalWriter::writeAddress(DataBuffer &B, const Constant *C) {
  uint64_t At = B.size();
  Relocations.push_back(static_cast<uint32_t>(At));
  const GlobalVariable *Unplaced = nullptr;
  uint64_t Value = evaluate(C, Unplaced);
  B.appendLE(Value, PointerBytes);
  if (Unplaced)
    Pending.push_back({Unplaced, &B, At});
}

// Yields a byte offset from the start of the buffer holding the named global, not a device
// address. Casts are looked through and GEP displacements are added to the base. A global without
// an offset counts as base 0 and is reported through Unplaced, which the caller must set to null
// beforehand.
uint64_t GlobalWriter::evaluate(const Constant *C,
                                const GlobalVariable *&Unplaced) {
  if (const auto *G = dyn_cast<GlobalVariable>(C)) {
    auto It = Offsets.find(G);
    if (It != Offsets.end())
      return It->second;
    Unplaced = G;
    return 0;
  }
  const auto *CE = dyn_cast<ConstantExpr>(C);
  if (!CE)
    return 0;
  if (CE->isCast())
    return evaluate(CE->getOperand(0), Unplaced);
  const auto *GEP = dyn_cast<GEPOperator>(CE);
  if (!GEP)
    return 0;
  uint64_t Value = evaluate(cast<Constant>(GEP->getPointerOperand()), Unplaced);
  for (gep_type_iterator It = gep_type_begin(GEP), E = gep_type_end(GEP);
       It != E; ++It) {
    const auto *Index = dyn_cast<ConstantInt>(It.getOperand());
    if (!Index)
      continue;
    // A structure index selects a field, so its offset comes from the layout, while other indices
    // scale by the element size. The product is signed and wraps when added to the unsigned sum,
    // so index -1 over i32 moves back by 4.
    if (StructType *ST = It.getStructTypeOrNull())
      Value += Utility::GetStructElementOffset(ST, Index->getZExtValue());
    else
      Value += Index->getSExtValue() *
               int64_t(Utility::GetByteSizeOfType(It.getIndexedType()));
  }
  return Value;
}

// The sort key for the layout, the larger of the explicit and the natural alignment. Placement
// itself goes by the explicit alignment when there is one, so a global marked 4 with natural
// alignment 16 sorts among the 16s but is padded only to a multiple of 4.
unsigned globalAlignment(const GlobalVariable &G) {
  return std::max<unsigned>(G.getAlignment(),
                            Utility::GetAlignmentOfType(G.getValueType()));
}

// Whether writing C in memory hands a value to the address writer.
bool holdsAddress(const Constant *C) {
  // A trial run of the real writer with no known offsets. The bytes and pending entries are thrown
  // away and only the presence of a relocation counts, so the answer follows any change made to
  // write. Pointer width and NULL form do not affect it.
  const DenseMap<const GlobalVariable *, uint64_t> NoOffsets;
  std::vector<uint32_t> Relocations;
  std::vector<PendingFixUp> Pending;
  DataBuffer Scratch;
  GlobalWriter(NoOffsets, 8, Relocations, Pending, false).write(Scratch, C);
  return !Relocations.empty();
}

// The constant-space globals whose addresses C's address values take.
void namedConstants(const Constant *C, SmallPtrSetImpl<const Constant *> &Seen,
                    SmallVectorImpl<const GlobalVariable *> &Out) {
  // Constants can be shared or refer to each other in cycles, so each is walked once per Seen set.
  // With a set already used, Out receives only what earlier calls have not reported.
  if (!Seen.insert(C).second)
    return;
  // A global ends the walk. Its initializer is one of its operands, so without the return the walk
  // would run on into it; the caller's worklist does that step for the globals it chooses.
  if (const auto *G = dyn_cast<GlobalVariable>(C)) {
    if (G->getAddressSpace() == 2)
      Out.push_back(G);
    return;
  }
  for (const Use &Op : C->operands())
    if (const auto *OpC = dyn_cast<Constant>(Op.get()))
      namedConstants(OpC, Seen, Out);
}

// Constant-space globals that live in the global-data buffer: a table of
// addresses needs its address slots relocated, and every global an address
// slot names needs an address there. Elsewhere a constant has no address
// that can be written at compile time.
SmallPtrSet<const GlobalVariable *, 8> constantsInGlobalData(const Module &M) {
  SmallPtrSet<const GlobalVariable *, 8> Chosen;
  SmallVector<const GlobalVariable *, 8> Work;
  // Only a first insertion queues the global, so each is processed once and the worklist ends even
  // when tables point at each other.
  auto Choose = [&](const GlobalVariable *G) {
    if (Chosen.insert(G).second)
      Work.push_back(G);
  };
  auto Defined = [](const GlobalVariable &G) {
    return G.hasInitializer() && !G.isDeclaration();
  };
  for (const GlobalVariable &G : M.globals())
    if (G.getAddressSpace() == 2 && !G.use_empty() && Defined(G) &&
        holdsAddress(G.getInitializer()))
      Choose(&G);
  SmallVector<const GlobalVariable *, 8> Named;
  // One set serves the global scan and the worklist. Anything it suppresses later was already put
  // in Named and chosen, so nothing is missed.
  SmallPtrSet<const Constant *, 16> Seen;
  for (const GlobalVariable &G : M.globals())
    if (G.getAddressSpace() == 1 && !G.use_empty() && Defined(G))
      namedConstants(G.getInitializer(), Seen, Named);
  for (const GlobalVariable *G : Named)
    Choose(G);
  // Follows chains: if a global names table A, A names B and B names C, then B is chosen while A
  // is processed and C while B is, and all three get addresses.
  while (!Work.empty()) {
    const GlobalVariable *G = Work.pop_back_val();
    if (!Defined(*G))
      continue;
    Named.clear();
    namedConstants(G->getInitializer(), Seen, Named);
    for (const GlobalVariable *N : Named)
      Choose(N);
  }
  return Chosen;
}

char *copyName(StringRef Name) {
  char *Copy = static_cast<char *>(calloc(Name.size() + 1, 1));
  if (!Copy)
    report_fatal_error("Out of memory!");
  memcpy(Copy, Name.data(), Name.size());
  return Copy;
}
} // namespace

// Works in three steps: pick and sort the globals, place and write each one, then complete the
// slots that named a global placed later. With nothing to lay out it returns early and leaves the
// program record untouched.
void VarnexGenerator::AllocateProgramGlobals(Module &M) {
  ComputeProgram *Program = getProgram();
  std::vector<const GlobalVariable *> Globals;
  SmallPtrSet<const GlobalVariable *, 8> Constants = constantsInGlobalData(M);
  for (const GlobalVariable &G : M.globals())
    if ((G.getAddressSpace() == 1 && !G.use_empty()) || Constants.count(&G))
      Globals.push_back(&G);
  if (Globals.empty())
    return;
  // Equal alignments keep module order, so the layout is reproducible.
  std::stable_sort(Globals.begin(), Globals.end(),
                   [](const GlobalVariable *A, const GlobalVariable *B) {
                     return globalAlignment(*A) > globalAlignment(*B);
                   });

  auto *Records = static_cast<ComputeGlobalRecord *>(
      calloc(Globals.size(), sizeof(ComputeGlobalRecord)));
  if (!Records)
    report_fatal_error("Out of memory!");
  unsigned PointerBytes = hasPointers32() ? 4 : 8;

  DataBuffer Data, Agent;
  std::vector<uint32_t> Relocations;
  std::vector<PendingFixUp> Pending;
  // The writer sees mProgramGlobalOffsets through a reference while the loop fills it, so
  // references to globals already placed resolve at once and only forward ones become pending.
  GlobalWriter Writer(mProgramGlobalOffsets, PointerBytes, Relocations, Pending,
                      hasOnesNull());
  for (size_t I = 0; I < Globals.size(); ++I) {
    const GlobalVariable &G = *Globals[I];
    ComputeGlobalRecord &R = Records[I];
    bool InAgent = IsAgentAllocatedGlobal(G);
    // Each buffer counts its offsets from zero, so an offset means something only together with
    // InAgentBuffer.
    DataBuffer &B = InAgent ? Agent : Data;
    unsigned Align = G.getAlignment();
    if (!Align)
      Align = Utility::GetAlignmentOfType(G.getValueType());
    R.Alignment = Align;
    // Zeros up to the next multiple: at size 10 with alignment 8, six are added and the global
    // starts at 16.
    if (Align > 1 && B.size() % Align)
      B.appendZeros(Align - B.size() % Align);
    R.Offset = static_cast<uint32_t>(B.size());
    // Recorded before the initializer is written, so a global that contains its own address finds
    // itself in the map.
    mProgramGlobalOffsets[&G] = B.size();
    R.Size = Utility::GetByteSizeOfType(G.getValueType());
    if (G.hasInitializer() && !G.isDeclaration())
      Writer.write(B, G.getInitializer());
    // Values written narrower than their type (doubles as floats) leave
    // the rest of the global's bytes zero, so no global overlaps the next.
    if (B.size() < R.Offset + uint64_t(R.Size))
      B.appendZeros(R.Offset + uint64_t(R.Size) - B.size());
    R.InAgentBuffer = InAgent;
    // An unnamed global gets an allocated empty string, not null.
    R.Name = copyName(G.hasName() ? G.getName() : StringRef());
  }

  // Adds each target's offset to the displacement already in its slot. This has to come before
  // release, which copies the bytes. A target that was never laid out leaves its slot with the
  // displacement alone.
  for (auto It = Pending.rbegin(); It != Pending.rend(); ++It) {
    auto Found = mProgramGlobalOffsets.find(It->Target);
    if (Found != mProgramGlobalOffsets.end())
      It->Buffer->addLE(It->At, Found->second, PointerBytes);
  }

  if (!Program)
    return;
  Program->GlobalCount = static_cast<uint32_t>(Globals.size());
  Program->Globals = Records;
  Program->GlobalDataSize = static_cast<uint32_t>(Data.size());
  // Data and Agent die with this call, so the program record gets copies. An empty buffer gives a
  // null pointer beside a size of 0.
  Program->GlobalData = Data.release();
  Program->AgentBufferSize = static_cast<uint32_t>(Agent.size());
  Program->AgentBuffer = Agent.release();
  Program->RelocationCount = static_cast<uint32_t>(Relocations.size());
  if (!Relocations.empty()) {
    Program->Relocations =
        static_cast<uint32_t *>(calloc(Relocations.size(), sizeof(uint32_t)));
    if (!Program->Relocations)
      report_fatal_error("Out of memory!");
    memcpy(Program->Relocations, Relocations.data(),
           Relocations.size() * sizeof(uint32_t));
  }
}

// Sizes and positions are counted in components, not bytes. Each global's operand is registered as
// its value, so later uses of the global find its place.
void VarnexGenerator::LayOutLocalGlobals() {
  mLocalMemorySize = 0;
  mHasDynamicLocalMemory = false;
  for (const GlobalVariable *G : mLocalGlobals) {
    Type *T = G->getValueType();
    unsigned Components = Utility::GetNumElements(T);
    unsigned Width = 1;
    Type *Element = Utility::GetArrayElementType(T);
    // Width is the number of components in one element: 4 for a three-lane vector, the lane count
    // for other vectors, and 2 for a 64-bit scalar.
    if (auto *VT = dyn_cast<FixedVectorType>(Element))
      Width = VT->getNumElements() == 3 ? 4 : VT->getNumElements();
    else if (Element->getPrimitiveSizeInBits() == 64)
      Width = 2;

    VarnexOperand Op = immediateOffset(VX_SWIZZLE_XXXX);
    Op.ElementWidth = Width;
    // Shared-register locals are numbered from 2 in the qualifier, since 1 marks local memory
    // below. The number comes from the map's size, so every addition must go through this map, and
    // it has to fit in eight bits.
    if (psCI->isPointerIndependent(G)) {
      unsigned Index = 2 + mSharedRegisterLocals.size();
      mSharedRegisterLocals.insert({G, Index});
      Op.Register = 0;
      Op.Qualifier = static_cast<uint8_t>(Index);
    } else {
      // Register counts in units of Width, so the size is aligned first to make the division
      // exact. With 3 components used and Width 4, the size becomes 4 and Register 1; a
      // four-component global then brings the size to 8.
      mLocalMemorySize = alignTo(mLocalMemorySize, Width);
      Op.Register = mLocalMemorySize / Width;
      mLocalMemorySize += Components;
      Op.Qualifier = 1;
    }
    VarnexOperand *Placed = SetValueOperand(G, newOwnedOperand(Op));
    if (G->hasInitializer() && !isa<UndefValue>(G->getInitializer())) {
      // The source comes first because the destination takes over its format.
      VarnexOperand *Src =
          GetValueOperand(G->getInitializer(), VXFMT_UNTYPED, SignKeep);
      VarnexOperand *Dest = GetMemoryOperand(Placed, 0, Src->Format, Width);
      copyFirstComponent(Dest, Src);
    }
  }
  // Emptied so that the next kernel does not place these globals again.
  mLocalGlobals.clear();
}

// Reserves up to two i32 arrays, slot 0 for the plain functions and slot 1 for the scans, and
// returns their joint size in 32-bit components, a multiple of 4. The result is 0 when the kernel
// uses neither group.
uint32_t
VarnexGenerator::CreateWorkGroupFunctionScratch(const Function &Kernel) {
  static const char *const NotScan[] = {
      "work_group_all",        "work_group_any",
      "work_group_broadcast",  "work_group_reduce_add",
      "work_group_reduce_min", "work_group_reduce_max"};
  static const char *const Scan[] = {
      "work_group_scan_inclusive_add", "work_group_scan_inclusive_min",
      "work_group_scan_inclusive_max", "work_group_scan_exclusive_add",
      "work_group_scan_exclusive_min", "work_group_scan_exclusive_max"};
  // Does not stop at the first hit, because Wide must be set if any function found is used with
  // 64-bit values; one such use widens the array for its whole group.
  auto Uses = [&](const char *const(&Names)[6], bool &Wide) {
    bool Any = false;
    Wide = false;
    for (const char *Name : Names) {
      bool Uses64 = false;
      if (psCI->FunctionUsesDemangledFunction(Kernel, Name, &Uses64)) {
        Any = true;
        Wide |= Uses64;
      }
    }
    return Any;
  };
  LLVMContext &Ctx = Kernel.getContext();
  auto MakeScratch = [&](unsigned Slot, const char *Name, unsigned Length) {
    auto *Ty = ArrayType::get(Type::getInt32Ty(Ctx), Length);
    // Created without a module, so it does not appear among the module's globals and the module
    // will not delete it.
    auto *G = new GlobalVariable(Ty, false, GlobalValue::InternalLinkage,
                                 nullptr, Name, GlobalValue::NotThreadLocal, 3);
    mScratchGlobals[Slot] = G;
    mSharedRegisterLocals.insert(
        {G, static_cast<unsigned>(2 + mSharedRegisterLocals.size())});
    mScratchTemps[Slot] = NewTempOperand(VXFMT_S32, 1, G);
    mHasSharedRegisterLocals = true;
  };

  uint32_t Needed = 0;
  bool Wide;
  if (Uses(NotScan, Wide)) {
    unsigned Length = Wide ? 4 : 2;
    MakeScratch(0, "::KVT::LOCAL::WGFUNCTION_NOTSCAN", Length);
    Needed = alignTo(Length, 4);
  }
  if (Uses(Scan, Wide)) {
    // One bit per work-item, rounded up to words: a required size of 8x8x1 gives 64 items, 2
    // words, and an array of 4, or 8 when wide. Without a required size N is 0 and 32 words are
    // taken, enough for 1024 items.
    unsigned N = mRequiredWGSize[0] * mRequiredWGSize[1] * mRequiredWGSize[2];
    unsigned Count = (Wide ? 2 : 1) * (N ? (N + 31) / 32 : 32);
    MakeScratch(1, "::KVT::LOCAL::WGFUNCTION_SCAN", 2 * Count);
    Needed = alignTo(Needed + 2 * Count, 4);
  }
  return Needed;
}

// Writes into a scratch buffer first, so Bytes is left untouched when the constant turns out to
// hold an address and the call returns false.
bool VarnexGenerator::WriteConstantInMemory(const Constant *C, uint8_t *Bytes,
                                            uint64_t Size) {
  DataBuffer B;
  std::vector<uint32_t> Relocations;
  std::vector<PendingFixUp> Pending;
  GlobalWriter Writer(mProgramGlobalOffsets, hasPointers32() ? 4 : 8,
                      Relocations, Pending, hasOnesNull());
  Writer.write(B, C);
  // Nothing patches an address inside such a copy.
  if (!Relocations.empty())
    return false;
  // An image longer than Size is cut off; a shorter one leaves the rest of Bytes as the caller had
  // it.
  memcpy(Bytes, B.Bytes.data(), std::min<uint64_t>(Size, B.size()));
  return true;
}
