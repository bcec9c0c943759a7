//===- VarnexGenerator.h - The pass that writes Varnex programs -----------===//
//
// The last pass of every pipeline. It holds all code-generation state of one
// module: the current kernel, the VarnexFunctions being filled, the maps from
// LLVM values to operands and the register counters. Every lowering that
// emits Varnex receives the generator and appends to its current function.
//
//===----------------------------------------------------------------------===//

#ifndef VX_GENERATOR_VARNEXGENERATOR_H
#define VX_GENERATOR_VARNEXGENERATOR_H

#include "ComputeProgram.h"
#include "generator/ComputeGlobal.h"
#include "generator/VarnexInst.h"
#include "utility/KernelList.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Pass.h"
#include "llvm/Support/Allocator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct VarnexInputInst;
struct VarnexKernelRecord;
struct VarnexKernelArgument;
struct ComputeProgram;

namespace llvm {
class BranchInst;
class ReturnInst;
class SwitchInst;
class Instruction;
class Argument;
class AddrSpaceCastInst;
class AllocaInst;
class AtomicCmpXchgInst;
class AtomicRMWInst;
class BasicBlock;
class BinaryOperator;
class BitCastInst;
class CallInst;
class CastInst;
class CmpInst;
class ExtractElementInst;
class ExtractValueInst;
class FPExtInst;
class FPTruncInst;
class FreezeInst;
class GetElementPtrInst;
class InsertElementInst;
class InsertValueInst;
class IntToPtrInst;
class LoadInst;
class PtrToIntInst;
class SelectInst;
class ShuffleVectorInst;
class StoreInst;
class TruncInst;
class UnaryOperator;
class ComputeInfo;
class Constant;
class Function;
class GlobalVariable;
class Module;
class Type;
class Value;
class VarnexDebugInfoBuilder;
class ZRCTargetMachine;
struct RenderScriptHooks;
class formatted_raw_ostream;
struct GeneratorHooks;

// The generator's register files. Each fixes the register type and qualifier
// of its operands and how its component counter advances.
enum GeneratorRegisterFile : unsigned {
  GRF_Temporary = 0, // temporaries, results, non-kernel arguments
  GRF_Input13 = 1,   // graphics variables of address space 13
  GRF_Label = 2,     // block labels and called functions (plain index)
  GRF_Shared = 3,    // address-space-7 variables, barrier coefficients
  GRF_Image = 4,     // images outside graphics (plain index)
  GRF_Sampler = 5,   // samplers, graphics image/sampler pairs
  GRF_Output14 = 6,  // graphics variables of address space 14
  GRF_Output15 = 7,  // graphics variables of address space 15
  GRF_Output16 = 8,  // graphics variables of address space 16
  GRF_RegisterArray = 9,
  GRF_Uniform12 = 10, // graphics variables of address space 12
  GRF_Bank21 = 11,
  GRF_StaticConstant = 12, // constants that are not immediates
  GRF_Argument = 13,       // kernel arguments, address-space-11 variables
  GRF_WorkGroupConstant = 14,
  GRF_ImageState = 15,     // image state and image write operands
  GRF_Enqueue = 16,        // device-side enqueue tables
  GRF_FirstBlockBank = 17, // 17 to 28: banks of graphics interface blocks
  GRF_Count = 29,
};

// How a register file's component counter is used.
enum class RegisterCounting : uint8_t {
  WholeRegisters,   // counter in components, 4 per register
  PlainIndex,       // counter is the register index itself
  SingleComponents, // one component per register
  NoCounter,        // operands are told apart by their qualifier
};

struct RegisterFileInfo {
  uint32_t RegisterType;
  uint8_t Qualifier;
  RegisterCounting Counting;
};

const RegisterFileInfo &GetRegisterFileInfo(unsigned File);

// The register format of a graphics value or variable. FastMath is the
// library's own fast-math word (relaxed precision selects 16-bit floats).
agVX_REGFORMAT GetGLSLVariableFormat(Type *T, unsigned AddrSpace,
                                     unsigned FastMath, bool Signed);

// The 32-bit pattern of a constant that fits one immediate.
bool GetConstantBits(const Constant *C, uint32_t &Bits);

// Whether T is a pointer into local or private memory or holds one (NULL
// is all ones there, under VarnexGenerator::hasOnesNull).
bool HoldsOnChipPointer(const Type *T);

class VarnexGenerator : public ModulePass {
public:
  static char ID;

  // Sign modes of operand requests.
  enum : uint32_t { SignUnsigned = 0, SignSigned = 1, SignKeep = 2 };

  // Work-group constant ids and work-item inputs.
  enum : unsigned {
    NumWorkGroupConstants = CL_WGCONST_MAX,
    NumWorkItemInputs = VX_SPECIAL_REGISTER_COUNT
  };

  // Placeholders that key the device-side enqueue tables.
  enum : unsigned { FirstEnqueuePlaceholder = 6, NumEnqueueTables = 9 };

  struct InputLayoutEntry {
    uint32_t Index;
    uint32_t Kind;
    uint32_t Size;
  };

  using ImageSamplerPair = std::pair<VarnexOperand *, VarnexOperand *>;

  VarnexGenerator(ZRCTargetMachine *TM = nullptr,
                  formatted_raw_ostream *Out = nullptr);
  ~VarnexGenerator() override;

  StringRef getPassName() const override { return "Varnex generator"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override;
  bool runOnModule(Module &M) override;

  // --- Kernel validity ---------------------------------------------------
  // Marks the current kernel failed: it is not finalised and gets no
  // program. Under RenderScript the compile stops instead.
  void InvalidateKernel(const char *Message);
  bool isKernelValid() const { return mKernelValid; }

  // --- Translation handlers, one family per file ---------------------------
#include "generator/InstructionHandlers.inc"
#include "generator/IntrinsicHandlers.inc"

  // --- Module and kernel context ---------------------------------------
  // Binds the generator to a module and its analysis (runOnModule does it).
  void setModule(Module *M, ComputeInfo *Info);
  Module *getModule() const { return mModule; }
  ComputeInfo *getComputeInfo() const { return psCI; }
  ZRCTargetMachine *getTargetMachine() const { return mTargetMachine; }
  bool isGraphicsModule() const;
  // A graphics load of a sampler or image handle names its variable; a
  // loaded global-memory pointer (a buffer's address in a uniform) is a
  // value like any other.
  bool loadsGraphicsHandle(const Value *V) const;
  bool isRenderScriptModule() const;
  bool hasPointers32() const;

  const Function *getCurrentKernel() const { return mCurrentKernel; }
  void setCurrentKernel(const Function *F) { mCurrentKernel = F; }

  // --- Functions and the instruction sink ----------------------------------
  VarnexFunction *getCurrentVarnexFunction() const { return mCurrentFunction; }
  void setCurrentVarnexFunction(VarnexFunction *F) { mCurrentFunction = F; }
  const SmallVectorImpl<VarnexFunction *> &getVarnexFunctions() const {
    return mVarnexFunctions;
  }
  // The function's VarnexFunction, made on first request with its label
  // record, stack and return operands, in emission order.
  VarnexFunction *CreateVarnexFunction(const Function *F);
  // Deletes every VarnexFunction with its instructions.
  void ReleaseVarnexFunctions();

  // Appends a copy (mov.rne when Kind is 1, else mov) of the source to the
  // current function; the caller sets the destination.
  VarnexInst *EmitMoveInst(VarnexOperand *Source, uint32_t Kind = 0,
                           uint32_t Modifier = 0);
  // Appends the pack record (code 14) that converts the operand to a half,
  // without destination: the operand, 14, 0 and 1 (0 in a RenderScript
  // module).
  VarnexInst *EmitHalfPack(VarnexOperand *Operand);
  // Appends component 0 of Dest = Source.
  VarnexInst *copyFirstComponent(VarnexOperand *Dest, VarnexOperand *Source);

  // --- Shorthands, for the generator and every lowering ---------------------
  // Each appends to, or makes operands for, the current function.
  // Opcode over Sources; Dest, when given, takes the whole result (both
  // words of Dest for the opcodes that write a word pair).
  VarnexInst *emit(VarnexOpcode Opcode, ArrayRef<VarnexOperand *> Sources,
                   VarnexOperand *Dest = nullptr);
  // Every component of Source into Dest.
  VarnexInst *copy(VarnexOperand *Dest, VarnexOperand *Source) {
    VarnexInst *I = EmitMoveInst(Source);
    I->Dest = Dest;
    return I;
  }
  VarnexOperand *imm(uint32_t Value, agVX_REGFORMAT Format = VXFMT_U32) {
    return GetImmediateOperand(Value, Format);
  }
  VarnexOperand *temp(agVX_REGFORMAT Format = VXFMT_U32,
                      uint32_t Components = 1) {
    return NewTempOperand(Format, Components);
  }
  VarnexOperand *component(VarnexOperand *Op, unsigned K) {
    return GetComponentOperand(Op, K);
  }

  // --- Register files -------------------------------------------------------
  uint32_t getRegisterCounter(unsigned File) const {
    return mRegisterCounters[File];
  }
  void setRegisterCounter(unsigned File, uint32_t Value) {
    mRegisterCounters[File] = Value;
  }
  VarnexOperand *AllocateRegisterOperand(unsigned File, agVX_REGFORMAT Format,
                                         uint32_t Components,
                                         const Value *V = nullptr);
  uint32_t NextRegisterIndex(unsigned File) const;
  uint32_t AlignRegisterCounter(unsigned File, uint32_t Alignment);

  // --- Operands -------------------------------------------------------------
  VarnexOperand *GetValueOperand(const Value *V,
                                 agVX_REGFORMAT Format = VXFMT_UNTYPED,
                                 uint32_t SignMode = SignKeep);
  VarnexOperand *SetValueOperand(const Value *V, VarnexOperand *Op);
  // The operand already bound to the value, or null.
  VarnexOperand *FindValueOperand(const Value *V) const;
  VarnexOperand *NewTempOperand(agVX_REGFORMAT Format, uint32_t Components,
                                const Value *V = nullptr);
  VarnexOperand *NewTempOperandForType(Type *T, bool Signed);
  VarnexOperand *GetImmediateOperand(uint32_t Pattern, agVX_REGFORMAT Format);
  VarnexOperand *RetypeOperand(VarnexOperand *Op, agVX_REGFORMAT Format);
  VarnexOperand *SetOperandSignedness(VarnexOperand *Op, bool Signed);
  VarnexOperand *ResizeOperand(VarnexOperand *Op, uint32_t Components,
                               uint16_t Swizzle = 0);
  VarnexOperand *GetComponentOperand(VarnexOperand *Op, unsigned Component);
  VarnexOperand *GetCachedComponentOperand(VarnexOperand *Op,
                                           unsigned Component);
  // Components of one element behind an address, which offsets into
  // on-chip storage count in: a vector's lanes (three count four), doubled
  // for 64-bit lanes.
  static uint32_t GetMemoryElementWidth(Type *T);
  VarnexOperand *GetArrayElementOperand(VarnexOperand *Array,
                                        VarnexOperand *Index, uint32_t Offset,
                                        agVX_REGFORMAT Format, uint32_t Width);
  VarnexOperand *GetMemoryOperand(VarnexOperand *Address, uint32_t Offset,
                                  agVX_REGFORMAT Format, uint32_t Width);
  VarnexOperand *GetPrivateMemoryOperand(VarnexOperand *Address,
                                         agVX_REGFORMAT Format,
                                         uint32_t Offset);
  VarnexOperand *GetSamplerOperand(const Value *V);
  VarnexOperand *GetImageOperand(const Value *V);
  VarnexOperand *GetImageWriteOperand(const Value *Image);

  // --- Graphics variables, image/sampler pairs, enqueue tables --------------
  ImageSamplerPair GetImageSamplerPair(const Value *V);
  VarnexOperand *GetGlobalOperand(const GlobalVariable *G);
  VarnexOperand *AllocateEnqueuedKernelRegisters(VarnexOperand *Index,
                                                 unsigned Slot);
  const std::vector<ImageSamplerPair> &getImageSamplerPairs() const {
    return mImageSamplerPairs;
  }
  // The enqueue table of a placeholder (6 to 14), or null.
  VarnexOperand *getEnqueueTable(unsigned Placeholder) const;
  SmallVectorImpl<InputLayoutEntry> &getInputLayout() { return mInputLayout; }
  const std::vector<VarnexOperand *> &getAddressSpace11Operands() const {
    return mAS11Operands;
  }
  void addAddressSpace11Operand(VarnexOperand *Op) {
    mAS11Operands.push_back(Op);
  }

  // --- Graphics entry points (GraphicsEntry.cpp, GraphicsRecords.cpp) -------
  // The global-operand map: the one operand of a module variable in the
  // current entry point. Get makes it on first request.
  VarnexOperand *FindGlobalOperand(const GlobalVariable *G) const;
  VarnexOperand *GetMappedGlobalOperand(const GlobalVariable *G);
  void BindGlobalOperand(const GlobalVariable *G, VarnexOperand *Op);
  // A special register's operand (no value, element width 1).
  VarnexOperand *GetSpecialOperand(uint32_t RegisterType, agVX_REGFORMAT Format,
                                   uint32_t Components, uint32_t Register,
                                   uint16_t Swizzle, uint8_t Qualifier = 0);
  // The operand of a built-in variable of the current entry point, or null
  // when the module has none of that number.
  VarnexOperand *GetBuiltinVariableOperand(unsigned Id);
  // The operand that names image dimension code D (0 to 3); null for others.
  VarnexOperand *GetDimensionOperand(unsigned D);
  // Built-in variables, push constants and outputs a graphics entry binds
  // before its module variables.
  void SetUpGraphicsEntry();
  // A sampler or image variable's operand: its first pair, spanning one
  // component per element of an array.
  void SetUpGraphicsSampler(const GlobalVariable *G);
  bool isSamplerOrImageVariable(const GlobalVariable *G) const;
  // The graphics half of the kernel set-up; returns the shared-register
  // components it reserves.
  uint32_t SetUpGraphicsLayout(const Function &Kernel);
  // The record entry of one module variable the entry uses, or nothing.
  void DescribeGLGlobal(const GlobalVariable *G);
  std::vector<VarnexGLGlobalEntry> &getGLGlobalEntries() {
    return mGLGlobalEntries;
  }
  // A fragment entry's copy of its reserved temporaries into the outputs.
  void EmitFragmentOutputCopy();
  // The flat required work-group size, or 0 when the entry has none.
  uint32_t getFlatRequiredSize() const {
    return hasRequiredWGSize()
               ? mRequiredWGSize[0] * mRequiredWGSize[1] * mRequiredWGSize[2]
               : 0;
  }
  // The graphics lowering's records, one shape each.
  VarnexInst *EmitGatherInst(VarnexOperand *Coordinates, VarnexOperand *Sampler,
                             VarnexOperand *Image, VarnexOperand *Offset,
                             VarnexOperand *Dimension);
  VarnexInst *EmitShadowGatherInst(VarnexOperand *Coordinates,
                                   VarnexOperand *Sampler, VarnexOperand *Image,
                                   VarnexOperand *Reference,
                                   VarnexOperand *Offset,
                                   VarnexOperand *Dimension);
  VarnexInst *EmitPackColourInst(VarnexOperand *Colour, VarnexOperand *Code,
                                 uint32_t Flag);
  VarnexInst *EmitHalfToFloatInst(VarnexOperand *Value);
  // The float-to-half pack record: EmitHalfPack under its record's name.
  VarnexInst *EmitOpcode168(VarnexOperand *Value) {
    return EmitHalfPack(Value);
  }

  // --- Per-kernel tables read by finalisation ------------------------------
  const std::vector<VarnexOperand *> &getStaticConstants() const {
    return mStaticConstants;
  }
  void clearStaticConstants() { mStaticConstants.clear(); }
  DenseMap<const Value *, unsigned> &getPrivateArrays() {
    return mPrivateArrays;
  }
  VarnexOperand *&workGroupConstant(CL_WGCONST Id) {
    return mWorkGroupConstants[Id];
  }
  VarnexOperand *&workItemInput(VarnexSpecialRegister Slot) {
    return mWorkItemInputs[Slot];
  }
  // Dimension D's member of the triple that starts at X.
  VarnexOperand *&workGroupConstant(CL_WGCONST X, unsigned D) {
    return mWorkGroupConstants[VxWorkGroupConstant(X, D)];
  }
  VarnexOperand *&workItemInput(VarnexSpecialRegister X, unsigned D) {
    return mWorkItemInputs[VxWorkItemInput(X, D)];
  }

  // Empties the operand state of the kernel before the next one is made.
  // Kernel is the entry point about to be generated (null after the last).
  void ResetKernelState(const Function *Kernel = nullptr);

  // --- The shader compiler library's input ----------------------------------
  // Builds the input records of every VarnexFunction of the current kernel.
  // Stores the array (null when there is nothing to write) and the index of
  // the record after the kernel function's return.
  void EmitProgram(VarnexInputInst **Array, uint32_t *EntryReturnIndex);

  // --- Module and kernel generation ----------------------------------------
  // Generates each kernel of the list in order.
  void GenerateEntryPoints(Module &M, ArrayRef<Function *> Kernels);
  // The program being filled, or null when none is attached.
  ComputeProgram *getProgram() const;

  // Program-scope globals of OpenCL and HSA modules, into the program.
  void AllocateProgramGlobals(Module &M);
  // Places the current kernel's local globals.
  void LayOutLocalGlobals();
  // Shared-register components the kernel's work-group functions need.
  uint32_t CreateWorkGroupFunctionScratch(const Function &Kernel);

  // Per-kernel set-up before the prologue: local globals, the kernel's
  // function, barrier coefficients, scratch globals and dispatch mode.
  void SetUpKernel(const Function &Kernel);
  void SetUpPrologue(Module &M);
  void SetUpModuleGlobals();
  VarnexOperand *SetUpProgramGlobalOperand(const GlobalVariable *G);
  void SetUpConstantGlobal(const GlobalVariable *G);
  void ReadRequiredGlobalSizes();
  // Argument entries and operands, the work-item decode, then the body.
  void SetUpKernelArguments();
  // The kernel's coefficient update task: its own function, run before the
  // kernel, on the kernel's argument operands.
  void GenerateCoefficientUpdateTask(const Function *Task);
  // A local pointer argument's base in the running local base (the host
  // passes the buffer's size in the argument register).
  struct LocalArgumentBase {
    const Argument *Arg;
    VarnexOperand *Pointer, *Size;
  };
  // The running local base's first value, in the current function.
  VarnexOperand *startLocalBase();
  void emitLocalArgumentBase(VarnexFunction *VF, const LocalArgumentBase &B,
                             VarnexOperand *&LocalBase, bool FirstLocal);
  void DecodeLocalIds();
  void OffsetChildGroupIds();
  // The OpenCL and HSA part of an argument entry.
  void ClassifyKernelArg(const Argument &A, VarnexKernelArgument &E);
  VarnexOperand *GetGroupEdgeOperand(unsigned Dimension);
  VarnexOperand *GetLocalSizeOperand(unsigned Dimension);
  uint32_t getDispatchMode() const { return mDispatchMode; }
  uint32_t getKernelSharedSize() const { return mKernelSharedSize; }
  void setUsesAtomics() { mUsesAtomics = true; }

  // Claims the kernel's record and fills it.
  void FinalizeKernel(Module &M);
  // Empties the last claimed record, of a kernel that failed while it was
  // filled, and gives it back.
  void ReleaseFailedRecord(VarnexKernelRecord &R);
  void FillSpecialRegisters(VarnexKernelRecord &R) { fillSpecialRegisters(R); }
  void FillIndexableArrayTable(VarnexKernelRecord &R);
  void FillStaticConstantBuffer(VarnexKernelRecord &R);
  // Writes constant C into Size bytes at its memory layout, padding and the
  // fourth lane of three-element vectors included. False when it holds an
  // address, which no loader would patch there.
  bool WriteConstantInMemory(const Constant *C, uint8_t *Bytes, uint64_t Size);
  void FillImageSamplerTables(VarnexKernelRecord &R);
  void FillOpenCLKernelMetadata(Module &M, VarnexKernelRecord &R);
  // The format string's id in the kernel's table, added when new.
  uint32_t AddFormatString(StringRef Text);

  // --- RenderScript ----------------------------------------------------------
  // The script's globals as the kernel stream describes them, by index.
  ComputeGlobalMap &getComputeGlobals() { return mComputeGlobals; }
  // The register array of allocation field F (0 pointer, 1 width, 2 height,
  // 3 depth, 4 element size, 5 stride) of the current kernel, or null when
  // the kernel binds no allocation.
  VarnexOperand *getRSAllocationArray(unsigned F) const {
    return F < 6 ? mRSAllocationArrays[F] : nullptr;
  }
  // The kernel's random-number state (three components), or null.
  VarnexOperand *getRSRandState() const { return mRSRandState; }
  // The record of the global, or null when it has none.
  ComputeGlobal *findComputeGlobal(const GlobalVariable *G);
  // The compile failed: no later kernel is generated and the stream is
  // incomplete, for the caller to discard.
  bool renderScriptFailed() const { return mRSFailed; }

  // --- Function translation ------------------------------------------------
  void TranslateFunction(const Function &F);
  void TranslateInstruction(const Instruction &I);
  // The PHI copies of Succ on the edge from Pred, as one parallel copy.
  void EmitPhiMoves(const BasicBlock *Succ, const BasicBlock *Pred);
  void TranslateCall(const CallInst &I);
  // A call of a declared function, through the target's lowering hooks.
  void lowerBuiltinCall(const CallInst &I);
  void TranslateRet(const ReturnInst &I);
  void TranslateBr(const BranchInst &I);
  void TranslateSwitch(const SwitchInst &I);
  const SmallVectorImpl<const Function *> &getReachableFunctions() const {
    return mReachableFunctions;
  }

  // --- Work-group function state ------------------------------------------
  // What the barrier and the collective functions share with the kernel
  // set-up: the barrier-coefficient operands, the phase temporary and global
  // of each of the two collective areas, the shared-register index of a
  // local global, and the coefficient-update scratch.
  VarnexOperand *getBarrierCoefficientTemp() const {
    return mBarrierCoefficientTemp;
  }
  VarnexOperand *getBarrierCoefficientShared() const {
    return mBarrierCoefficientShared;
  }
  VarnexOperand *getScratchPhase(unsigned Slot) const {
    return mScratchTemps[Slot];
  }
  GlobalVariable *getScratchGlobal(unsigned Slot) const {
    return mScratchGlobals[Slot];
  }
  unsigned getSharedRegisterIndex(const GlobalVariable *G) const {
    return mSharedRegisterLocals.lookup(G);
  }
  GlobalVariable *getCoeffScratchGlobal() const { return mCoeffScratchGlobal; }
  uint32_t getCoeffScratchElements() const { return mCoeffScratchElements; }
  // An operand owned by the generator for the current kernel.
  VarnexOperand *NewOwnedOperand(const VarnexOperand &Init) {
    return newOwnedOperand(Init);
  }

private:
  // --- Helpers of the translation handlers ---------------------------------
  // A, masked to its narrow width (copied when it has 32 bits), then Opcode
  // of it, into R.
  void emitMaskedUnary(VarnexOpcode Opcode, VarnexOperand *A, VarnexOperand *R);
  // Opcode over sources widened by the caller. Without Shift the result goes to
  // R; with it the first source takes the wide result and R its high half,
  // shifted down by Shift.
  void emitWidenedResult(VarnexOpcode Opcode,
                         std::initializer_list<VarnexOperand *> Wide,
                         VarnexOperand *R, VarnexOperand *Shift);
  bool fpZeroFoldingAllowed() const;
  bool isOpenCLModule() const;
  unsigned addressSpaceOf(const llvm::Value *Pointer) const;
  // Whether an address has two words (atomic forms: without the
  // address-space-5 exception).
  bool hasTwoWordAddress(const llvm::Value *Pointer, bool Atomic) const;
  VarnexOperand *highWordOrZero(VarnexOperand *Address, bool TwoWords);
  void emitNormaliseBoolean(const llvm::CmpInst &I, VarnexOperand *Result);
  void emitOffsetRescale(VarnexOperand *Dest, VarnexOperand *Source,
                         llvm::Type *From, llvm::Type *To, bool MayBeNull);
  // Scales an offset by 2^Left (a right shift for Left < 0); a NULL offset
  // stays NULL when MayBeNull.
  void emitOffsetShift(VarnexOperand *Dest, VarnexOperand *Source, int Left,
                       bool MayBeNull);
  // NULL of local and private pointers is the all-ones offset, so that the
  // first element of either is not NULL; NULL of global, constant and
  // generic pointers is 0 (a generic one: both address words 0, whatever
  // its tag). Graphics and RenderScript modules keep 0 everywhere.
  uint32_t nullPattern(const llvm::Type *PointerTy) const;
  bool hasOnesNull() const;
  // Whether P comes by steps and casts from an object (an alloca, a global,
  // a kernel argument), and so is not NULL.
  bool pointsIntoObject(const llvm::Value *P) const;
  // Whether P may be a NULL whose pattern is not 0.
  bool mayBeOnChipNull(const llvm::Value *P) const;
  void emitGenericEquality(const llvm::CmpInst &I, VarnexOperand *A,
                           VarnexOperand *B, VarnexOperand *R);
  VarnexOperand *getRegisterArrayFor(const llvm::Value *Pointer);
  const llvm::Value *indexValue(const llvm::Value *Idx);
  void emitOnChipGenericStep(const llvm::GetElementPtrInst &I,
                             VarnexOperand *Base, VarnexOperand *Result);
  // Fails the kernel, and answers true, for an access to private or local
  // memory through a cast between lanes of different sizes; Accessed, when
  // given, is the type read, which may differ from the pointer's.
  bool reinterpretsOnChipLanes(const llvm::Value *Pointer,
                               llvm::Type *Accessed = nullptr);
  VarnexOperand *onChipOperand(const llvm::Value *Pointer,
                               VarnexOperand *Address, unsigned AS,
                               agVX_REGFORMAT Format, unsigned K,
                               const char *Failure);
  void emitOnChipLoad(const llvm::LoadInst &I, VarnexOperand *Result,
                      VarnexOperand *Address, unsigned AddrSpace);
  void emitOnChipStore(const llvm::StoreInst &I, VarnexOperand *Data,
                       VarnexOperand *Address, unsigned AddrSpace, unsigned N);
  // The spaces a pointer may name (ComputeInfo::PossibleAS bits); a generic
  // pointer the analysis knows nothing of (one loaded from memory) may name
  // any.
  unsigned possibleSpaces(const llvm::Value *P) const;
  bool isOnChipPrivate(unsigned AS, const VarnexOperand *PP) const;
  void
  emitGenericSwitch(VarnexOperand *Pointer, unsigned Possible,
                    llvm::function_ref<void(VarnexOperand *, unsigned)> Arm);
  // A generic pointer into on-chip storage: its offset formed once, then
  // Access for each on-chip space the tag may name (address, space).
  void emitOnChipGenericAccess(
      VarnexOperand *Pointer, unsigned OnChip,
      llvm::function_ref<void(VarnexOperand *, unsigned)> Access);
  // Access, under a test of the tag when a generic pointer may also point
  // on chip.
  void emitGlobalGuarded(VarnexOperand *Pointer, unsigned Possible,
                         llvm::function_ref<void()> Access);
  void emitGlobalLoad(const llvm::LoadInst &I, VarnexOperand *Result,
                      VarnexOperand *Address);
  void emitGlobalStore(const llvm::StoreInst &I, VarnexOperand *Data,
                       VarnexOperand *Address);
  unsigned UnpackVectorWords(VarnexOperand *Elements, VarnexOperand *Words,
                             llvm::Type *T, unsigned FirstElement,
                             unsigned FirstWord);
  unsigned UnpackStructWords(VarnexOperand *Elements, VarnexOperand *Words,
                             llvm::Type *T, unsigned FirstElement,
                             unsigned FirstWord);
  unsigned PackVectorWords(VarnexOperand *Elements, VarnexOperand *Words,
                           llvm::Type *T, unsigned FirstElement,
                           unsigned FirstWord);
  VarnexOperand *svmOffsetWord(unsigned Word);
  unsigned componentOffsetOf(llvm::Type *Aggregate,
                             llvm::ArrayRef<unsigned> Indices, bool UsePacked);
  void emitLocalBracket(bool Open);
  bool localAtomicsNeedBracket() const;
  bool atomicIsLocal(unsigned AS, const VarnexOperand *PP) const;
  // Fails the kernel, and answers true, for an atomic wider than a word.
  bool refusesWideAtomic(const llvm::Type *T);
  bool emitGenericAtomic(const llvm::Value *P, VarnexOperand *PP,
                         agVX_REGFORMAT Format,
                         llvm::function_ref<void(VarnexOperand *)> Global,
                         llvm::function_ref<void(VarnexOperand *)> Local,
                         llvm::function_ref<void(VarnexOperand *)> Private);

  // --- Helpers of the intrinsic translation --------------------------------
  // Fails the kernel with "Unimplemented intrinsic NAME".
  void failUnimplementedIntrinsic(const llvm::CallInst &I);
  bool translateTableIntrinsic(const llvm::CallInst &I, unsigned Id);
  // LLVM intrinsics without a number of the maker's; false for others.
  bool translateStandardIntrinsic(const llvm::CallInst &I);
  bool translateBitReverse(const llvm::CallInst &I);
  void translateBitIntrinsic(const llvm::CallInst &I, unsigned Id);
  void translateUnaryTargetIntrinsic(const llvm::CallInst &I, unsigned Id);
  void translateMultiOperandIntrinsic(const llvm::CallInst &I, unsigned Id);
  void translateProductIntrinsic(const llvm::CallInst &I, unsigned Id);
  void translatePackIntrinsic(const llvm::CallInst &I, unsigned Id);
  void translateWorkItemQuery(const llvm::CallInst &I, unsigned Id);
  void translateMemoryIntrinsic(const llvm::CallInst &I, unsigned Id);
  // The operand a work-item query of one dimension reads; the global id is
  // composed on first use when the prologue did not make it.
  VarnexOperand *workItemQueryOperand(unsigned Id, unsigned Dimension);
  VarnexOperand *composeGlobalId(unsigned Dimension);
  // Integer arithmetic intrinsics, 8 to 64 bits.
  void translateOverflowIntrinsic(const llvm::CallInst &I, unsigned Id);
  void translateNarrowOverflow(const llvm::CallInst &I, unsigned Id,
                               bool Signed);
  void translateOverflow64(const llvm::CallInst &I, unsigned Id, bool Signed);
  void translateIntegerIntrinsic(const llvm::CallInst &I, unsigned Id);
  void translateAddSubHalf(const llvm::CallInst &I, bool Signed, bool Sub,
                           bool High);
  void translateMulHalf(const llvm::CallInst &I, bool Signed, bool High);
  void translateMulAdd(const llvm::CallInst &I, bool Signed, unsigned Kind);
  void translateMinMax(const llvm::CallInst &I, bool Signed, bool Max);
  void translateRotate(const llvm::CallInst &I);
  // Opens a loop head L1 that leaves to L2 while Counter is zero.
  void emitCopyLoopHead(VarnexOperand *L1, VarnexOperand *L2,
                        VarnexOperand *Counter);
  void emitCopyLoopTail(VarnexOperand *L1, VarnexOperand *L2);
  VarnexOperand *copyHighWord(VarnexOperand *Address);

  // A new operand in the kernel's arena, which deleteOperands() empties.
  VarnexOperand *newOwnedOperand(const VarnexOperand &Init = VarnexOperand());
  VarnexOperand *copyOperand(const VarnexOperand *Op);
  VarnexOperand *copyIntoTemporary(VarnexOperand *Op);
  unsigned pointerComponents() const;
  // A pointer the generator knows as an immediate signed offset (private,
  // local and static-constant places); the caller gives its register.
  VarnexOperand immediateOffset(uint16_t Swizzle) const;
  bool isKernelArgument(const Value *V) const;
  bool derivesFromByValArgument(const Value *V) const;
  void choosePointerOperand(const Value *V, VarnexOperand &Op) const;
  void chooseAddressKind(const Value *V, VarnexOperand &Op) const;
  unsigned countImageSamplerPairs(const Value *V);
  size_t findOrAllocateImageSamplerPairs(const Value *V);
  void placeInFile(unsigned File, VarnexOperand &Op, unsigned Components,
                   bool MayPack, bool AdvanceByRoundedCount);
  void deleteOperands();

  ZRCTargetMachine *mTargetMachine;
  formatted_raw_ostream *mOut;
  Module *mModule = nullptr;
  ComputeInfo *psCI = nullptr;

  SmallVector<VarnexFunction *, 16> mVarnexFunctions;
  VarnexFunction *mCurrentFunction = nullptr;
  const Function *mCurrentKernel = nullptr;

  // Every operand of the kernel lives in this arena.
  BumpPtrAllocator mOperandArena;
  // LLVM value -> its operand.
  DenseMap<const Value *, VarnexOperand *> mValueOperands;
  // Images outside graphics modules.
  DenseMap<const Value *, VarnexOperand *> mImageOperands;
  // (operand, component) -> one-component operand.
  DenseMap<std::pair<const VarnexOperand *, unsigned>, VarnexOperand *>
      mComponentCache;
  // (pattern, format) -> immediate. No format is ~0u,
  // the map's reserved key.
  DenseMap<std::pair<uint32_t, uint32_t>, VarnexOperand *> mImmediates;
  // The following refer to operands made above.
  DenseMap<const Value *, VarnexOperand *> mSamplerOperands;
  DenseMap<const Value *, VarnexOperand *> mImageWriteOperands;
  std::map<unsigned, VarnexOperand *> mEnqueueTables;
  std::vector<VarnexOperand *> mStaticConstants;
  std::vector<ImageSamplerPair> mImageSamplerPairs;
  std::vector<VarnexOperand *> mAS11Operands;
  DenseMap<const GlobalVariable *, VarnexOperand *> mGlobalOperandMap;
  std::vector<VarnexGLGlobalEntry> mGLGlobalEntries;
  SmallVector<InputLayoutEntry, 20> mInputLayout;

  DenseMap<const Value *, unsigned> mPrivateArrays;

  VarnexOperand *mWorkGroupConstants[NumWorkGroupConstants] = {};
  VarnexOperand *mWorkItemInputs[NumWorkItemInputs] = {};
  // A child kernel's group-id inputs, before its piece's group offset is
  // added: the record names these.
  VarnexOperand *mChildGroupInputs[3] = {};

  uint32_t mRegisterCounters[GRF_Count] = {};
  bool mKernelValid = true;

  // --- Module layout and per-kernel state ---------------------------------
  DenseMap<const GlobalVariable *, uint64_t> mProgramGlobalOffsets;
  MapVector<const GlobalVariable *, unsigned> mSharedRegisterLocals;
  SmallVector<const GlobalVariable *, 16> mLocalGlobals;
  MapVector<const Constant *, VarnexOperand *> mConstantInitialisers;
  // Register ranges of the constant buffers, in the order they were made.
  std::vector<VarnexOperand *> mGlobalRangeOperands;
  // The same ranges by the constant global they hold.
  DenseMap<const Value *, VarnexOperand *> mConstantRanges;
  std::vector<VarnexOperand *> mArgumentOperands;
  std::vector<LocalArgumentBase> mLocalArgumentBases;
  SmallVector<const Function *, 3> mReachableFunctions;
  // Format-string text -> id; the texts in id order beside it.
  std::map<std::string, uint32_t> mStringTable;
  std::vector<std::string> mStrings;
  VarnexKernelArgument *mKernelArguments = nullptr;
  unsigned mKernelArgumentCount = 0;
  // Frees an argument array that no record took, with its strings.
  void releaseKernelArguments();
  VarnexOperand *mBarrierCoefficientTemp = nullptr;
  VarnexOperand *mBarrierCoefficientShared = nullptr;
  VarnexOperand *mScratchTemps[2] = {};
  GlobalVariable *mScratchGlobals[2] = {};
  GlobalVariable *mCoeffScratchGlobal = nullptr;
  uint32_t mCoeffScratchElements = 0;
  VarnexOperand *mGlobalDataBase = nullptr;
  VarnexOperand *mAgentBufferBase = nullptr;
  uint32_t mKernelSharedSize = 0;
  uint32_t mPrivateOffset = 0;
  uint32_t mDispatchMode = 1;
  uint32_t mLocalMemorySize = 0;
  uint32_t mRequiredWGSize[3] = {};
  bool mUsesAtomics = false;
  bool mHasSharedRegisterLocals = false;
  bool mHasDynamicLocalMemory = false;
  bool mCurrentIsEnqueued = false;

  // RenderScript.
  ComputeGlobalMap mComputeGlobals;
  VarnexOperand *mRSAllocationArrays[6] = {};
  uint32_t mRSAllocationCount = 0;
  VarnexOperand *mRSRandState = nullptr;
  bool mRSFailed = false;
  bool mRSArguments = false; // the argument entries are RenderScript's
  bool runRenderScriptModule(Module &M);
  void failRenderScript(const char *Message);
  void AllocateComputeGlobals(Module &M);
  void numberFormatStrings(Module &M);
  // The RenderScript placement of the kernel's module globals; true when
  // it placed G.
  bool SetUpRSModuleGlobal(const GlobalVariable &G);
  void makeRSAllocationArrays();
  void SetUpRSRand();
  void FinalizeRSKernel(Module &M, VarnexKernelRecord *R);
  const RenderScriptHooks *renderScriptHooks() const;
  // The module's debug-information builder, made through the target's hooks
  // when the options ask for debug information; null otherwise.
  VarnexDebugInfoBuilder *mDebugInfo = nullptr;
  const GeneratorHooks *getHooks() const;
  void createDebugInfo(Module &M);
  void destroyDebugInfo();
  // The kernel's debug records into its record; with null, only forgets the
  // kernel's functions, which are about to be deleted.
  void emitKernelDebugInfo(VarnexKernelRecord *R);

  void startModule();
  void resetKernelFlags();
  void cleanUpKernel();
  bool hasRequiredWGSize() const {
    return mRequiredWGSize[0] || mRequiredWGSize[1] || mRequiredWGSize[2];
  }
  uint32_t computeInputMask();
  // Read once per module, since a module may hold thousands of kernels:
  // each function's "opencl.kernels" entry, the work-item inputs its own
  // calls need, and the functions its calls name (as callee or argument),
  // along which a kernel reaches others.
  const Utility::KernelNodes &kernelNodes();
  void indexCalls();
  std::unique_ptr<Utility::KernelNodes> mKernelNodes;
  DenseMap<const Function *, uint32_t> mInputsOfCalls;
  DenseMap<const Function *, SmallVector<const Function *, 2>> mNamedByCalls;
  bool mCallsIndexed = false;
  void allocateWorkItemInputs(uint32_t Mask);
  void fillSpecialRegisters(VarnexKernelRecord &R);
  void fillLocalMemoryTable(VarnexKernelRecord &R);
  void fillFormatStrings(VarnexKernelRecord &R);
};

} // namespace llvm

#endif
