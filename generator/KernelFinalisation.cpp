//===- KernelFinalisation.cpp - Filling a finished kernel's record --------===//
//
// A kernel that is still valid after translation claims the next record of
// the program and receives its input instructions, name, argument entries,
// special-register locations, register-array and local-memory tables,
// static constants, image and sampler tables, kernel metadata and format
// strings. The address-space-2 data that feeds the static constants and the
// format strings is set up here too.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "CodeGenKernel.h"
#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"
#include "generator/CallLowering.h"
#include "platform/zrc/zrc.h"
#include "utility/KernelList.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"
#include "utility/UsedIds.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Support/MathExtras.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace {
void *zeroed(size_t Count, size_t Size) {
  void *P = calloc(Count, Size);
  if (!P)
    report_fatal_error("Out of memory!");
  return P;
}

char *copyText(StringRef Text) {
  auto *Copy = static_cast<char *>(zeroed(Text.size() + 1, 1));
  memcpy(Copy, Text.data(), Text.size());
  return Copy;
}

const uint16_t SwizzleXYYY = 0 | (1 << 3) | (1 << 6) | (1 << 9);

// Writes a constant as one 32-bit word per component, never past Limit.
unsigned staticComponents(Type *T);

class ConstantWordWriter {
public:
  ConstantWordWriter(uint32_t *Words, uint32_t Limit, bool OnesNull)
      : Words(Words), Limit(Limit), OnesNull(OnesNull) {}

  void write(const Constant *C, uint32_t &At, bool Packed = false);
  // An address-valued constant was met since the last question: no static
  // value stands for it.
  bool sawAddress() {
    bool Saw = SawAddress;
    SawAddress = false;
    return Saw;
  }

private:
  void put(uint32_t &At, uint32_t V) {
    if (At < Limit)
      Words[At] = V;
    ++At;
  }
  uint32_t *Words;
  uint32_t Limit;
  // NULL of a local or private pointer is all ones.
  bool OnesNull;
  bool SawAddress = false;
};

void ConstantWordWriter::write(const Constant *C, uint32_t &At, bool Packed) {
  Type *T = C->getType();
  if (const auto *CI = dyn_cast<ConstantInt>(C)) {
    uint64_t V = CI->getZExtValue();
    put(At, static_cast<uint32_t>(V));
    if (CI->getBitWidth() > 32)
      put(At, static_cast<uint32_t>(V >> 32));
    return;
  }
  if (const auto *CF = dyn_cast<ConstantFP>(C)) {
    if (T->isHalfTy()) {
      put(At, static_cast<uint32_t>(
                  CF->getValueAPF().bitcastToAPInt().getZExtValue()));
      return;
    }
    APFloat F = CF->getValueAPF();
    bool Lost;
    F.convert(APFloat::IEEEsingle(), APFloat::rmNearestTiesToEven, &Lost);
    put(At, static_cast<uint32_t>(F.bitcastToAPInt().getZExtValue()));
    return;
  }
  if (isa<UndefValue>(C) || isa<ConstantPointerNull>(C) ||
      isa<ConstantAggregateZero>(C)) {
    uint32_t V =
        OnesNull && isa<ConstantPointerNull>(C) && HoldsOnChipPointer(T)
            ? 0xFFFFFFFFu
            : 0;
    for (unsigned I = 0, N = Utility::GetNumElements(T); I < N; ++I)
      put(At, V);
    return;
  }
  if (const auto *DS = dyn_cast<ConstantDataSequential>(C)) {
    for (unsigned I = 0, N = DS->getNumElements(); I < N; ++I)
      write(DS->getElementAsConstant(I), At);
    if (T->isVectorTy() && DS->getNumElements() == 3 && !Packed)
      ++At; // the fourth component of the register stays 0
    return;
  }
  if (const auto *CS = dyn_cast<ConstantStruct>(C)) {
    bool IsPacked = cast<StructType>(T)->isPacked();
    for (const Use &Op : CS->operands())
      write(cast<Constant>(Op.get()), At, IsPacked);
    return;
  }
  if (isa<ConstantArray>(C) || isa<ConstantVector>(C)) {
    for (const Use &Op : C->operands())
      write(cast<Constant>(Op.get()), At, Packed);
    if (isa<ConstantVector>(C) && C->getNumOperands() == 3 && !Packed)
      ++At;
    return;
  }
  // Address-valued constants have no static value.
  SawAddress = true;
  for (unsigned I = 0, N = staticComponents(T); I < N; ++I)
    put(At, 0);
}

// Components of a constant's range in the static-constant file.
unsigned staticComponents(Type *T) {
  if (auto *AT = dyn_cast<ArrayType>(T))
    return AT->getNumElements() * staticComponents(AT->getElementType());
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    unsigned Lanes = VT->getNumElements() == 3 ? 4 : VT->getNumElements();
    return Lanes * staticComponents(VT->getElementType());
  }
  if (auto *ST = dyn_cast<StructType>(T)) {
    unsigned N = 0;
    for (Type *E : ST->elements())
      N += staticComponents(E);
    return N;
  }
  if (auto *PT = dyn_cast<PointerType>(T))
    return Utility::PointerSizeInRegsForAS(PT->getAddressSpace());
  if (T->getPrimitiveSizeInBits() == 64)
    return 2;
  return 1;
}

// A call of printf reached from a format string's users: constant
// expressions, and after constant expressions are broken also GEP and cast
// instructions.
bool reachesPrintf(const Value *V, const Function *Kernel,
                   const ComputeInfo &CI, unsigned Depth = 0) {
  if (Depth > 8)
    return false;
  for (const User *U : V->users()) {
    if (const auto *Call = dyn_cast<CallInst>(U)) {
      const Function *Callee = Call->getCalledFunction();
      if (!Callee || !Callee->isDeclaration() ||
          Utility::DemangleFunctionName(Callee->getName()) != "printf")
        continue;
      const Function *Caller = Call->getFunction();
      if (Caller == Kernel || CI.IsCalledFromFunction(Caller, Kernel))
        return true;
      continue;
    }
    if (isa<ConstantExpr>(U) || isa<GetElementPtrInst>(U) || isa<CastInst>(U))
      if (reachesPrintf(U, Kernel, CI, Depth + 1))
        return true;
  }
  return false;
}
} // namespace

uint32_t VarnexGenerator::AddFormatString(StringRef Text) {
  auto It = mStringTable.find(Text.str());
  if (It != mStringTable.end())
    return It->second;
  uint32_t Id = static_cast<uint32_t>(mStrings.size() + 1);
  mStringTable.insert({Text.str(), Id});
  mStrings.push_back(Text.str());
  return Id;
}

void VarnexGenerator::SetUpConstantGlobal(const GlobalVariable *G) {
  if (G->hasInitializer() && !G->isDeclaration()) {
    if (const auto *DS = dyn_cast<ConstantDataSequential>(G->getInitializer()))
      if (DS->isString() && reachesPrintf(G, mCurrentKernel, *psCI)) {
        // Bounded by the constant, up to its first terminator.
        StringRef Raw = DS->getRawDataValues();
        AddFormatString(Raw.substr(0, Raw.find('\0')));
      }
  }

  // Laid out with the program's globals: addressed like them.
  if (mProgramGlobalOffsets.count(G)) {
    SetUpProgramGlobalOperand(G);
    return;
  }

  unsigned Components = pointerComponents();
  if (G->isConstant() && G->hasInitializer() && !psCI->RangeNeedsSpilling(G)) {
    SetValueOperand(G, newOwnedOperand(immediateOffset(VX_SWIZZLE_XYZW)));

    Type *T = G->getValueType();
    AlignRegisterCounter(GRF_StaticConstant, 4);
    VarnexOperand *Range = AllocateRegisterOperand(
        GRF_StaticConstant,
        Utility::GetZRCFormat(Utility::GetPrimitiveType(T), true),
        staticComponents(T), G);
    mStaticConstants.push_back(Range);
    mGlobalRangeOperands.push_back(Range);
    mConstantRanges[G] = Range;
    return;
  }

  AlignRegisterCounter(GRF_ImageState, 4);
  VarnexOperand *Buffer =
      AllocateRegisterOperand(GRF_ImageState, VXFMT_S32, Components);
  Buffer->Swizzle = SwizzleXYYY;
  Buffer->Qualifier = 2;
  Buffer->PointerKind = VPK_Address;
  VarnexOperand *Bound = SetValueOperand(G, Buffer);
  if (G->hasInitializer())
    mConstantInitialisers.insert({G->getInitializer(), Bound});
}

void VarnexGenerator::FinalizeKernel(Module &M) {
  if (isRenderScriptModule()) {
    // The record goes into the kernel stream, never to the caller.
    auto *R = static_cast<VarnexKernelRecord *>(
        calloc(1, sizeof(VarnexKernelRecord)));
    if (!R) {
      failRenderScript("Out of memory!");
      return;
    }
    FinalizeRSKernel(M, R);
    // The chain goes along with the record, which the compile frees.
    if (mKernelValid)
      emitKernelDebugInfo(R);
    const RenderScriptHooks *RS = renderScriptHooks();
    if (!mKernelValid || !RS) {
      GLSLFreeComputeKernel(nullptr, R);
      return;
    }
    if (!RS->CompileKernel(*this, R, mOut))
      failRenderScript("Unable to generate the binary.");
    return;
  }
  ComputeProgram *Program = getProgram();
  if (!Program || !Program->Kernels)
    return;
  // A graphics entry's record is the graphics lowering's to write.
  if (isGraphicsModule()) {
    const GeneratorHooks *Hooks = mTargetMachine->getGeneratorHooks();
    if (Hooks && Hooks->EmitGraphicsEntryRecords)
      Hooks->EmitGraphicsEntryRecords(*this);
    else
      InvalidateKernel("This target writes no graphics entry records");
    return;
  }
  VarnexKernelRecord &R = Program->Kernels[Program->KernelCount++];

  uint32_t EntryReturn = 0;
  EmitProgram(&R.InputInstructions, &EntryReturn);
  R.Name = copyText(Utility::DemangleFunctionName(mCurrentKernel->getName()));
  if (mKernelArguments) {
    R.Arguments = mKernelArguments;
    R.ArgumentCount = mCurrentKernel->arg_size();
    mKernelArguments = nullptr;
    mKernelArgumentCount = 0;
  }
  R.UsesAtomics = mUsesAtomics;
  if (psCI->mAPI == ComputeInfo::API_OpenCL)
    FillOpenCLKernelMetadata(M, R);
  FillIndexableArrayTable(R);
  fillSpecialRegisters(R);
  R.DispatchMode = mDispatchMode;
  R.BarrierCoefficientRegister =
      psCI->FunctionRequiresBarrierCoefficients(*mCurrentKernel) &&
              mBarrierCoefficientShared
          ? mBarrierCoefficientShared->Register
          : 0xFFFFFFFFu;
  fillLocalMemoryTable(R);
  FillStaticConstantBuffer(R);
  FillImageSamplerTables(R);
  R.CoefficientUpdate = mTargetMachine->getOptions().EnableCoefficientUpdate;
  fillFormatStrings(R);
  // A kernel failed by now claims no record, and so gets no records.
  if (mKernelValid)
    emitKernelDebugInfo(&R);

  // A step above may still have failed the kernel, and a failed kernel
  // claims no record: its buffers go back and the record stays empty.
  if (!mKernelValid)
    ReleaseFailedRecord(R);
}

void VarnexGenerator::ReleaseFailedRecord(VarnexKernelRecord &R) {
  auto *Copy = static_cast<VarnexKernelRecord *>(malloc(sizeof(R)));
  if (Copy) {
    memcpy(Copy, &R, sizeof(R));
    GLSLFreeComputeKernel(nullptr, Copy);
  }
  memset(&R, 0, sizeof(R));
  if (ComputeProgram *Program = getProgram())
    --Program->KernelCount;
}

void VarnexGenerator::fillSpecialRegisters(VarnexKernelRecord &R) {
  for (uint16_t &Slot : R.SpecialRegisters)
    Slot = VX_SPECIAL_REGISTER_ABSENT;
  for (unsigned I = 0; I < NumWorkItemInputs; ++I) {
    const VarnexOperand *Op = mWorkItemInputs[I];
    unsigned Group = I - VX_SPECIAL_GROUP_ID_X;
    if (Group < 3 && mChildGroupInputs[Group])
      Op = mChildGroupInputs[Group];
    if (!Op || Op->RegisterType == VRT_Temporary || Op->isImmediate())
      continue;
    unsigned Channel = Op->Swizzle == VX_SWIZZLE_XXXX   ? 0
                       : Op->Swizzle == VX_SWIZZLE_YYYY ? 1
                       : Op->Swizzle == VX_SWIZZLE_WWWW ? 3
                                                        : 2;
    R.SpecialRegisters[I] = static_cast<uint16_t>(Op->Register * 4 + Channel);
  }
  // Mode 1 packs local ids Y and Z into one input register; in mode 2 the Z
  // input has a register of its own.
  if (psCI->mAPI == ComputeInfo::API_OpenCL && mDispatchMode == 1)
    R.SpecialRegisters[VX_SPECIAL_LOCAL_ID_Z] =
        R.SpecialRegisters[VX_SPECIAL_LOCAL_ID_Y];
}

void VarnexGenerator::FillIndexableArrayTable(VarnexKernelRecord &R) {
  size_t N = mPrivateArrays.size();
  auto *Table = static_cast<VarnexIndexableArray *>(
      zeroed(N + 2, sizeof(VarnexIndexableArray)));
  Table[0].Number = 0;
  Table[0].Size = psCI->getStackSizeRequirements(mCurrentKernel);
  for (const auto &Entry : mPrivateArrays) {
    unsigned K = Entry.second;
    if (K > N)
      continue;
    unsigned Components = 0;
    if (const auto *AI = dyn_cast<AllocaInst>(Entry.first))
      Components = Utility::GetAllocaNumElements(*AI);
    else if (const auto *G = dyn_cast<GlobalVariable>(Entry.first))
      Components = Utility::GetNumElements(G->getValueType());
    Table[K].Number = K;
    Table[K].Size = Components;
  }
  for (size_t I = 0; I <= N; ++I)
    Table[I].Size = divideCeil(Table[I].Size, 4);
  R.IndexableArrays = Table;
  R.IndexableArrayCount = static_cast<uint32_t>(N + 1);
}

void VarnexGenerator::fillLocalMemoryTable(VarnexKernelRecord &R) {
  const auto &Options = mTargetMachine->getOptions();
  size_t N = 2 + mSharedRegisterLocals.size();
  auto *Table = static_cast<VarnexLocalMemoryEntry *>(
      zeroed(N, sizeof(VarnexLocalMemoryEntry)));
  AlignRegisterCounter(GRF_Shared, 4);
  uint32_t File3 = mRegisterCounters[GRF_Shared];
  Table[0] = {0, File3, 0, 0};
  uint32_t Local = alignTo(mLocalMemorySize, 4);
  Table[1] = {1, mHasDynamicLocalMemory ? 0xFFFFFFFFu : Local, 0xFFFFFFFFu, 0};
  R.DynamicLocalMemorySize = mHasDynamicLocalMemory ? Local : 0;
  uint32_t Total = File3;
  uint32_t Offset = File3;
  for (const auto &Entry : mSharedRegisterLocals) {
    unsigned Index = Entry.second;
    if (Index >= N)
      continue;
    const GlobalVariable *G = Entry.first;
    uint32_t Size = alignTo(Utility::GetNumElements(G->getValueType()), 4);
    uint32_t At = 0xFFFFFFFFu;
    if (Options.PlaceLocalsInSharedRegisters ||
        G->getName().startswith("::KVT::LOCAL::")) {
      At = Offset;
      Offset += Size;
    }
    Table[Index] = {Index, Size, At, 0};
    Total += Size;
  }
  if (Table[1].Size == 0xFFFFFFFFu && !Options.PlaceLocalsInSharedRegisters)
    Table[1].Flag = 1;
  R.LocalMemory = Table;
  R.LocalMemoryCount = static_cast<uint32_t>(N);
  R.SharedRegisterTotal = Total;
}

void VarnexGenerator::FillStaticConstantBuffer(VarnexKernelRecord &R) {
  uint32_t N = alignTo(mRegisterCounters[GRF_StaticConstant], 4);
  if (N > 0) {
    R.StaticConstants.Count = N;
    R.StaticConstants.UsedComponents =
        static_cast<uint32_t *>(zeroed(divideCeil(N, 32), sizeof(uint32_t)));
    R.StaticConstants.Values =
        static_cast<uint32_t *>(zeroed(N, sizeof(uint32_t)));
    ConstantWordWriter Writer(R.StaticConstants.Values, N, hasOnesNull());
    for (auto It = mStaticConstants.rbegin(); It != mStaticConstants.rend();
         ++It) {
      const VarnexOperand *Op = *It;
      uint32_t Start = Op->Register * 4 + (Op->Swizzle & 7);
      uint32_t At = Start;
      // A global's range holds its initialiser. Addresses inside it have no
      // static value: OpenCL and HSA lay such constants out with the
      // program's globals, and elsewhere zeros would be read as addresses.
      if (const auto *G = dyn_cast_or_null<GlobalVariable>(Op->Val)) {
        if (G->hasInitializer()) {
          Writer.write(G->getInitializer(), At);
          if (Writer.sawAddress())
            InvalidateKernel("Addresses in constant data are not supported");
        }
      } else if (const auto *C = dyn_cast_or_null<Constant>(Op->Val)) {
        Writer.write(C, At);
      }
      for (uint32_t K = Start; K < Start + Op->ComponentCount && K < N; ++K)
        R.StaticConstants.UsedComponents[K / 32] |= 1u << (K % 32);
    }
  }

  // Register ranges per constant buffer: every pair in one buffer, in
  // buffer-id order, each buffer's pointer at its first pair.
  if (!mGlobalRangeOperands.empty()) {
    std::vector<const VarnexOperand *> Sorted(mGlobalRangeOperands.begin(),
                                              mGlobalRangeOperands.end());
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [](const VarnexOperand *A, const VarnexOperand *B) {
                       return A->Register < B->Register;
                     });
    auto *Pairs = static_cast<VarnexRegisterRange *>(
        zeroed(Sorted.size(), sizeof(VarnexRegisterRange)));
    size_t Next = 0;
    for (unsigned Id = 0; Id < VX_REGISTER_RANGE_BUFFERS; ++Id) {
      VarnexRegisterRangeRecord &Rec = R.RegisterRanges[Id];
      for (const VarnexOperand *Op : Sorted) {
        if (Op->Qualifier != Id)
          continue;
        if (!Rec.Count)
          Rec.Ranges = &Pairs[Next];
        Pairs[Next++] = {Op->Register,
                         Op->Register + static_cast<uint32_t>(
                                            divideCeil(Op->ComponentCount, 4))};
        ++Rec.Count;
      }
    }
    if (Next == 0)
      free(Pairs);
  }

  if (mTargetMachine->getOptions().PresetWorkGroupConstants)
    R.PresetConstantSlots = 6;
  if (!mConstantInitialisers.empty()) {
    auto *Entries = static_cast<VarnexConstantInitialiser *>(zeroed(
        mConstantInitialisers.size(), sizeof(VarnexConstantInitialiser)));
    size_t I = 0;
    for (const auto &Entry : mConstantInitialisers) {
      unsigned Size = Utility::GetByteSizeOfType(Entry.first->getType());
      Entries[I].AddressComponent = Entry.second->Register * 4;
      Entries[I].ByteSize = Size;
      Entries[I].Bytes = zeroed(Size ? Size : 1, 1);
      // The kernel reads the copy at the memory layout's offsets, padding
      // included, so it is written as a global in memory is.
      if (!WriteConstantInMemory(
              Entry.first, static_cast<uint8_t *>(Entries[I].Bytes), Size))
        InvalidateKernel("Addresses in constant data kept in memory are not "
                         "supported");
      ++I;
    }
    R.ConstantInitialisers = Entries;
    R.ConstantInitialiserCount = static_cast<uint32_t>(I);
  }
  if (mGlobalDataBase)
    R.GlobalDataBaseRegister = mGlobalDataBase->Register * 4;
  if (mAgentBufferBase)
    R.AgentBufferBaseRegister = mAgentBufferBase->Register * 4;
}

namespace {
// A sampler without a source, and one that no image call pairs.
const uint32_t NoSamplerSource = 0xFFFFFFFFu;
const uint32_t NoPairedImage = 0xFFFFFFFFu;

using ImageRegisterMap = DenseMap<const Value *, uint32_t>;

// The uses bits of the size queries made on an image.
uint32_t imageQueryBits(const Value *Image) {
  uint32_t Bits = 0;
  for (const User *U : Image->users()) {
    const auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->arg_size() == 0 ||
        Call->getArgOperand(0)->stripPointerCasts() != Image)
      continue;
    const Function *Callee = Call->getCalledFunction();
    if (!Callee)
      continue;
    StringRef Demangled = Utility::DemangleFunctionName(Callee->getName());
    if (Demangled.startswith("get_image_height"))
      Bits |= VX_USES_IMAGE_HEIGHT;
    else if (Demangled.startswith("get_image_width"))
      Bits |= VX_USES_IMAGE_WIDTH;
  }
  return Bits;
}

bool isDuplicateSampler(const Value *V) {
  const auto *Call = dyn_cast<CallInst>(V);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && Callee->getName() == "__DuplicateSampler" &&
         Call->arg_size() > 0;
}

// Where the caller finds the sampler: the kernel argument or global it comes
// from, else its constant value marked with the constant bit.
uint32_t samplerSource(const Value *S, const Function *Kernel,
                       const ComputeInfo &CI) {
  const Value *Base = S;
  while (isDuplicateSampler(Base))
    Base = cast<CallInst>(Base)->getArgOperand(0);
  if (const auto *A = dyn_cast<Argument>(Base)) {
    // Only the kernel's own arguments are numbered for the caller.
    if (A->getParent() != Kernel)
      return NoSamplerSource;
    return CI.getArgOrGlobalIndex(Kernel, A);
  }
  if (const auto *G = dyn_cast<GlobalVariable>(Base)) {
    if (CI.mAPI == ComputeInfo::API_RenderScript)
      return CI.getArgOrGlobalIndex(Kernel, G);
    // Only arguments are numbered here: a constant global passes its value.
    if (!G->isConstant() || !G->hasDefinitiveInitializer())
      return NoSamplerSource;
    Base = G->getInitializer();
  }
  unsigned Value = Utility::GetSamplerValue(Base);
  if (Value == NoSamplerSource)
    return NoSamplerSource;
  return Value | VX_SAMPLER_SOURCE_CONSTANT;
}

// The register of the image that a call using the sampler, or one of its
// duplicates, also uses.
uint32_t pairedImageRegister(const Value *S, const Function *Kernel,
                             const ComputeInfo &CI,
                             const ImageRegisterMap &Images) {
  SmallVector<const Value *, 4> Work{S};
  SmallPtrSet<const Value *, 8> Seen;
  while (!Work.empty()) {
    const Value *V = Work.pop_back_val();
    if (!Seen.insert(V).second)
      continue;
    for (const User *U : V->users()) {
      const auto *Call = dyn_cast<CallInst>(U);
      if (!Call)
        continue;
      if (isDuplicateSampler(Call)) {
        if (Call->getArgOperand(0) == V)
          Work.push_back(Call);
        continue;
      }
      // A constant sampler is shared by every function of the module.
      const Function *Caller = Call->getFunction();
      if (Caller != Kernel && !CI.IsCalledFromFunction(Caller, Kernel))
        continue;
      for (const Use &Arg : Call->args()) {
        auto It = Images.find(Arg.get()->stripPointerCasts());
        if (It != Images.end())
          return It->second;
      }
    }
  }
  return NoPairedImage;
}

// A script's samplers are the slot constants (or rs_sampler globals) of
// the samples that read its images: each paired with the image of the
// kernel's samples. The walk starts at the images, whose uses are few,
// rather than at a constant, which every function shares.
ImageRegisterMap scriptSamplerImages(const ImageRegisterMap &Images,
                                     const Function *Kernel,
                                     const ComputeInfo &CI) {
  ImageRegisterMap Paired;
  for (const auto &Image : Images)
    for (const User *U : Image.first->users()) {
      const auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->arg_size() < 2 ||
          Call->getArgOperand(0) != Image.first)
        continue;
      const Function *Caller = Call->getFunction();
      if (Caller != Kernel && !CI.IsCalledFromFunction(Caller, Kernel))
        continue;
      Paired.try_emplace(Call->getArgOperand(1), Image.second);
    }
  return Paired;
}
} // namespace

void VarnexGenerator::FillImageSamplerTables(VarnexKernelRecord &R) {
  bool IntCoordsDefault =
      mTargetMachine->getOptions().NonConstantSamplerIntCoords;
  bool ComputeAPI = psCI->mAPI == ComputeInfo::API_OpenCL ||
                    psCI->mAPI == ComputeInfo::API_HSA;
  bool Script = psCI->mAPI == ComputeInfo::API_RenderScript;
  // Images by register number: a script's are the allocations its samples
  // read, which only the image map knows.
  std::vector<std::pair<uint32_t, const Value *>> Images;
  if (Script) {
    for (const auto &Entry : mImageOperands)
      if (Entry.second)
        Images.push_back({Entry.second->Register, Entry.first});
  } else {
    for (const Argument &A : mCurrentKernel->args())
      if (psCI->isImage(&A))
        Images.push_back({GetImageOperand(&A)->Register, &A});
  }
  std::sort(Images.begin(), Images.end(),
            [](const auto &L, const auto &Rr) { return L.first < Rr.first; });
  uint32_t N = static_cast<uint32_t>(Images.size());
  R.ImageCount = N;
  ImageRegisterMap ImageRegisters;
  if (N) {
    R.ImageParameters = static_cast<VarnexImageParameters *>(
        zeroed(N, sizeof(VarnexImageParameters)));
    R.ImageIntCoords = static_cast<uint32_t *>(zeroed(N, sizeof(uint32_t)));
    R.ImageSources = static_cast<uint32_t *>(zeroed(N, sizeof(uint32_t)));
    for (uint32_t I = 0; I < N; ++I) {
      const Value *V = Images[I].second;
      R.ImageSources[I] = psCI->getArgOrGlobalIndex(mCurrentKernel, V);
      // Script samples take float coordinates.
      R.ImageIntCoords[I] =
          !Script && psCI->ImageUsesIntCoords(V, IntCoordsDefault);
      DXMVarnexInitImageParameters(&R.ImageParameters[I]);
      unsigned Dim = psCI->getImageDimension(V);
      R.ImageParameters[I].IsArray = psCI->isImageArray(V);
      R.ImageParameters[I].Dimensionality = Dim == 2 ? 1 : Dim == 3 ? 2 : 0;
      if (ComputeAPI)
        R.UsesBits |= imageQueryBits(V);
      ImageRegisters[V] = Images[I].first;
    }
    // A written image's write operand is a word of its own: the pair table
    // names the image, so that the driver can fill in its format.
    if (ComputeAPI) {
      std::vector<VarnexImageStatePair> Pairs;
      for (uint32_t I = 0; I < N; ++I) {
        auto It = mImageWriteOperands.find(Images[I].second);
        if (It != mImageWriteOperands.end() && It->second)
          Pairs.push_back({R.ImageSources[I], It->second->Register * 4 +
                                                  (It->second->Swizzle & 7)});
      }
      if (!Pairs.empty()) {
        R.ImageStatePairs = static_cast<VarnexImageStatePair *>(
            zeroed(Pairs.size(), sizeof(VarnexImageStatePair)));
        std::copy(Pairs.begin(), Pairs.end(), R.ImageStatePairs);
        R.ImageStatePairCount = static_cast<uint32_t>(Pairs.size());
      }
    }
  }

  // Samplers by register number.
  std::vector<std::pair<uint32_t, const Value *>> Samplers;
  Samplers.reserve(mSamplerOperands.size());
  for (const auto &Entry : mSamplerOperands)
    if (Entry.second)
      Samplers.push_back({Entry.second->Register, Entry.first});
  std::stable_sort(
      Samplers.begin(), Samplers.end(),
      [](const auto &L, const auto &Rr) { return L.first < Rr.first; });
  uint32_t M = static_cast<uint32_t>(Samplers.size());
  R.SamplerCount = M;
  if (!M)
    return;
  R.SamplerParameters = static_cast<VarnexSamplerParameters *>(
      zeroed(M, sizeof(VarnexSamplerParameters)));
  R.SamplerIntCoords = static_cast<uint32_t *>(zeroed(M, sizeof(uint32_t)));
  R.SamplerSources = static_cast<uint32_t *>(zeroed(M, sizeof(uint32_t)));
  R.SamplerImages = static_cast<uint32_t *>(zeroed(M, sizeof(uint32_t)));
  ImageRegisterMap ScriptPairs;
  if (Script)
    ScriptPairs = scriptSamplerImages(ImageRegisters, mCurrentKernel, *psCI);
  for (uint32_t I = 0; I < M; ++I) {
    DXMVarnexInitSamplerParameters(&R.SamplerParameters[I]);
    R.SamplerParameters[I].Flag4 = 1;
    R.SamplerParameters[I].Flag8 = 1;
    const Value *S = Samplers[I].second;
    uint32_t Source =
        S ? samplerSource(S, mCurrentKernel, *psCI) : NoSamplerSource;
    if (Source == NoSamplerSource) {
      R.SamplerImages[I] = NoPairedImage;
      R.SamplerSources[I] = NoSamplerSource;
      R.SamplerIntCoords[I] = 1;
      continue;
    }
    R.SamplerSources[I] = Source;
    if (Script) {
      auto It = ScriptPairs.find(S);
      R.SamplerImages[I] = It == ScriptPairs.end() ? NoPairedImage : It->second;
      R.SamplerIntCoords[I] = 0;
      continue;
    }
    R.SamplerImages[I] =
        pairedImageRegister(S, mCurrentKernel, *psCI, ImageRegisters);
    R.SamplerIntCoords[I] = psCI->SamplerUsesIntCoords(S, IntCoordsDefault);
  }
}

void VarnexGenerator::FillOpenCLKernelMetadata(Module &M,
                                               VarnexKernelRecord &R) {
  R.IsEnqueued = mCurrentIsEnqueued;
  for (unsigned D = 0; D < 3; ++D)
    R.ReqdWorkGroupSize[D] = mRequiredWGSize[D];

  if (const MDNode *Hint =
          kernelNodes().metadata(mCurrentKernel, "vec_type_hint")) {
    if (Hint->getNumOperands() > 1)
      if (auto *VM = dyn_cast_or_null<ValueAsMetadata>(Hint->getOperand(1))) {
        Type *T = VM->getType();
        auto *VT = dyn_cast<FixedVectorType>(T);
        Type *E = VT ? VT->getElementType() : T;
        unsigned Bits = E->getPrimitiveSizeInBits();
        bool FP = E->isFloatingPointTy();
        const char *Name = Bits == 8    ? "char"
                           : Bits == 16 ? (FP ? "half" : "short")
                           : Bits == 64 ? (FP ? "double" : "long")
                                        : (FP ? "float" : "int");
        if (VT)
          snprintf(R.VecTypeHint, sizeof(R.VecTypeHint), "%s%u", Name,
                   VT->getNumElements());
        else
          snprintf(R.VecTypeHint, sizeof(R.VecTypeHint), "%s", Name);
      }
  }
  const MDNode *SizeHint =
      kernelNodes().metadata(mCurrentKernel, "work_group_size_hint");
  bool HintSet = false;
  if (SizeHint && SizeHint->getNumOperands() == 4) {
    uint32_t V[3];
    HintSet = true;
    for (unsigned D = 0; D < 3 && HintSet; ++D) {
      auto *C = mdconst::dyn_extract_or_null<ConstantInt>(
          SizeHint->getOperand(D + 1));
      HintSet = C != nullptr;
      if (C)
        V[D] = static_cast<uint32_t>(C->getZExtValue());
    }
    if (HintSet)
      for (unsigned D = 0; D < 3; ++D)
        R.WorkGroupSizeHint[D] = V[D];
  }
  if (!HintSet)
    for (uint32_t &V : R.WorkGroupSizeHint)
      V = 0;

  for (const Utility::UsedIdQuery &Row : Utility::UsedIdQueries) {
    const NamedMDNode *Named = M.getNamedMetadata(Row.Node);
    if (!Named || Named->getNumOperands() == 0)
      continue;
    const MDNode *List = Named->getOperand(0);
    for (const MDOperand &Op : List->operands())
      if (mdconst::dyn_extract_or_null<Function>(Op) == mCurrentKernel)
        R.UsesBits |= Row.Bit;
  }
}

void VarnexGenerator::fillFormatStrings(VarnexKernelRecord &R) {
  if (mStrings.empty())
    return;
  auto **Table = static_cast<char **>(zeroed(mStrings.size(), sizeof(char *)));
  for (size_t I = 0; I < mStrings.size(); ++I)
    Table[I] = copyText(mStrings[I]);
  R.FormatStrings = Table;
  R.FormatStringCount = static_cast<uint32_t>(mStrings.size());
}
