//===- ComputeInfo.h - The module analysis every pass asks ----------------===//
//
// ComputeInfo decides once which source API a module comes from, lists its
// entry points, reads their required work-group sizes, numbers the globals
// and groups the graphics interface blocks. Everything else is a query about
// the module's IR, answered from use lists and memoised for the life of the
// object: the pass manager makes a fresh one after every pass that does not
// preserve it, so a cached answer never outlives the IR it describes unless
// a pass says it is still valid.
//
// The lists, sizes and numbers are public members: the generator and the
// RenderScript and graphics support read them directly.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_COMPUTEINFO_H
#define VX_INCLUDE_COMPUTEINFO_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/Optional.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Pass.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Layout qualifiers of graphics module variables, compared by number only.
enum tagVXGEN_LAYOUT_QUALFIER_ID : unsigned;

namespace llvm {
class Function;
class GlobalVariable;
class Module;
class PassRegistry;
class Type;
class User;
class Value;

void initializeComputeInfoPass(PassRegistry &Registry);

class ComputeInfo : public ModulePass {
public:
  static char ID;

  enum API : uint32_t {
    API_None = 0,
    API_OpenCL = 1,
    API_HSA = 2,
    API_RenderScript = 3,
    API_GLSL = 4, // GLSL or SPIR-V
  };

  // Execution models of a graphics module (7 is never produced).
  enum ExecutionModel : unsigned {
    EM_None = 0,
    EM_Vertex = 1,
    EM_Fragment = 2,
    EM_GLCompute = 3,
    EM_Geometry = 4,
    EM_TessellationControl = 5,
    EM_TessellationEvaluation = 6,
    EM_Frame = 8,
    EM_Ray = 9,
  };

  struct ReqWGSize {
    unsigned x = 0, y = 0, z = 0;
  };

  // Which memories a pointer may address. Read as a bit set: 1 global,
  // 2 local, 4 private.
  struct PossibleAS {
    static constexpr unsigned Global = 1, Local = 2, Private = 4;
    unsigned MayBeGlobal : 1;
    unsigned MayBeLocal : 1;
    unsigned MayBePrivate : 1;

    PossibleAS() : MayBeGlobal(0), MayBeLocal(0), MayBePrivate(0) {}
    static PossibleAS fromBits(unsigned Bits) {
      PossibleAS P;
      P.MayBeGlobal = (Bits & Global) != 0;
      P.MayBeLocal = (Bits & Local) != 0;
      P.MayBePrivate = (Bits & Private) != 0;
      return P;
    }
    unsigned bits() const {
      return (MayBeGlobal ? Global : 0) | (MayBeLocal ? Local : 0) |
             (MayBePrivate ? Private : 0);
    }
    bool empty() const { return bits() == 0; }
    PossibleAS &operator|=(const PossibleAS &O) {
      *this = fromBits(bits() | O.bits());
      return *this;
    }
    bool operator==(const PossibleAS &O) const { return bits() == O.bits(); }
    bool operator!=(const PossibleAS &O) const { return bits() != O.bits(); }
  };

  using InterfaceBlockMap =
      std::map<unsigned, SmallVector<const GlobalVariable *, 10>>;

  ComputeInfo();
  ~ComputeInfo() override;

  StringRef getPassName() const override { return "Compute program analysis"; }
  bool runOnModule(Module &M) override;
  void releaseMemory() override { clearState(); }

  static API GetModuleAPI(const Module &M);
  static unsigned GetExecutionModelByName(StringRef Name);

  // --- Kernels, call graph, stack, module variables --------------------
  bool IsKernelFunc(const Function *F) const;
  bool isEnqueued(const Function *F) const;
  bool IsForeachable(const Function *F) const;
  void GetRequiredWGSize(const Function *F, unsigned &X, unsigned &Y,
                         unsigned &Z) const;
  unsigned GetFlatRequiredWGSize(const Function *F) const;
  unsigned getEntryPointSlot(const Function *F) const;
  // Callee reachable from caller through calls.
  bool IsCalledFromFunction(const Function *Callee,
                            const Function *Caller) const;
  bool IsUserReachableFromFunction(const User *U, const Function &F) const;
  bool FunctionUsesMangledFunction(const Function &F, StringRef Name);
  bool FunctionUsesDemangledFunction(const Function &F, StringRef Name,
                                     bool *Uses64 = nullptr);
  bool FunctionRequiresBarrierCoefficients(const Function &F);
  bool IsGlobalUsedBy(const GlobalVariable *G, const Function *F) const;
  // True when F reaches a function that can call itself.
  bool HasCallCycle(const Function *F) const;
  // Private stack need in components; a call cycle adds nothing.
  unsigned getStackSizeRequirements(const Function *F) const;
  GlobalVariable *getBuiltinVariableByID(const Function *F, unsigned Id);
  bool getLayoutQualifierInfo(const GlobalVariable *G,
                              tagVXGEN_LAYOUT_QUALFIER_ID Qualifier,
                              unsigned *Value = nullptr) const;
  void getInterfaceBlockArrayIndex(const GlobalVariable *G, unsigned &First,
                                   unsigned &Index, unsigned &Count) const;
  unsigned getArgOrGlobalIndex(const Function *F, const Value *V) const;
  bool isGlobalString(const GlobalVariable *G) const;

  // --- Images, samplers, pipes, events -----------------------------------
  static bool isAPIType(API Api, const Type *T);
  bool isImage(const Value *V) const;
  bool isImageArray(const Value *V) const;
  bool isImageBuffer(const Value *V) const;
  bool isPipe(const Value *V) const;
  bool isSampler(const Value *V) const;
  bool isMultiSampler(const Value *V) const;
  bool isShadowSampler(const Value *V) const;
  bool isEventTy(const Type *T) const;
  unsigned getImageDimension(const Value *V) const;
  unsigned getImageDimensionalityType(const Value *V) const;
  bool SamplerIsArgumentInFunction(const Value *V, StringRef Text) const;
  // Unnormalised integer coordinates; Default decides for samplers that are
  // not compile-time constants.
  bool SamplerUsesIntCoords(const Value *Sampler, bool Default) const;
  bool ImageUsesIntCoords(const Value *Image, bool Default) const;

  // --- Pointer origins, address spaces, alignment, spilling ---------------
  const Value *GetOriginalPointer(const Value *V) const;
  // True when the walk met a value twice.
  bool GetOriginalPointers(const Value *V,
                           SmallVectorImpl<const Value *> &Bases) const;
  bool GetOriginalPointers(const Value *V,
                           SmallVectorImpl<const Value *> &Bases,
                           SmallPtrSetImpl<const Value *> &Visited) const;
  // For callers that can leave a value alone: false where GetOriginalPointers
  // would stop the compile (a value on the way it cannot walk), the bases
  // then being incomplete. MetTwice gets what GetOriginalPointers answers.
  bool TryGetOriginalPointers(const Value *V,
                              SmallVectorImpl<const Value *> &Bases,
                              bool &MetTwice) const;
  PossibleAS getPossibleAS(const Value *V) const;
  bool isPointerIndependent(const Value *V) const;
  bool InternalIsPointerIndependent(const Value *V,
                                    SmallPtrSetImpl<const Value *> &Visited,
                                    bool CheckBase = true) const;
  bool IsAllocaRestrict(const Value *V) const;
  bool RangeNeedsSpilling(const Value *V) const;
  bool InternalRangeNeedsSpilling(const Value *V) const;
  bool IsBufferSpilledForFunction(const Value *V, const Function *F) const;
  bool ConstantHasDynamicUses(const Value *C) const;
  // A power of two, never above what the base pointer guarantees.
  unsigned GetAlignment(const Value *V) const;
  unsigned RSGetAddrSpace(const Value *V) const;
  unsigned RSDecideAddressSpace(const Value *V) const;
  // None where RSDecideAddressSpace would stop the compile (a base that is
  // none of the RenderScript kinds).
  Optional<unsigned> RSTryDecideAddressSpace(const Value *V) const;

  // --- State, read directly by the generator and its neighbours ----------
  // A pipeline is run on many modules: clearState() empties every member
  // below when a run starts (a new value at a freed address would otherwise
  // hit a stale entry). A member added here is added there.
  mutable DenseMap<const Value *, PossibleAS> mPossibleASCache;
  std::vector<Function *> mKernels;
  std::vector<Function *> mEnqueuedKernels;
  std::vector<Function *> mForeachKernels;
  std::vector<Function *> mInvokableFunctions;
  mutable DenseMap<std::pair<const GlobalVariable *, const Function *>, bool>
      mGlobalUseCache;
  mutable DenseMap<std::pair<const Function *, const Function *>, bool>
      mCallReachCache;
  mutable DenseMap<const Value *, bool> mSpillCache;
  mutable DenseMap<const Value *, bool> mImageIntCoordsCache;
  mutable DenseMap<const Value *, bool> mSamplerIntCoordsCache;
  mutable DenseMap<const Value *, const Value *> mOriginalPointerCache;
  mutable DenseMap<std::pair<const Value *, const Function *>, bool>
      mBufferSpillCache;
  mutable DenseMap<const Value *, bool> mDynamicUseCache;
  mutable DenseMap<const Function *, unsigned> mStackSizeCache;
  DenseMap<const Function *, ReqWGSize> mRequiredWGSizes;
  mutable DenseMap<const Value *, unsigned> mAlignmentCache;
  DenseMap<const GlobalVariable *, unsigned> mGlobalIndices;
  mutable DenseMap<const Value *, unsigned> mRSAddressSpaceCache;
  unsigned mUnresolvedExportCount = 0;
  API mAPI = API_None;
  unsigned mExecutionModel = EM_None;
  mutable DenseMap<const Value *, bool> mAllocaRestrictCache;
  // Each kernel's first place in mKernels plus one, read when the scan
  // ends: a module of many kernels asks of every function whether it is
  // one. Only used while mKernels still has the size it had then.
  DenseMap<const Function *, unsigned> mKernelSlots;
  size_t mKernelSlotsFor = 0;
  // F's place in mKernels, or ~0u.
  unsigned findKernelSlot(const Function *F) const;
  bool mHasRSGlobalRuntimeInfo = false;
  DenseMap<std::pair<const Function *, unsigned>, GlobalVariable *>
      mBuiltinVariableCache;
  InterfaceBlockMap mInterfaceBlocks11;
  InterfaceBlockMap mInterfaceBlocks12;
  // The module's function names by demangled name, made again when the
  // number of named values changes; names, not functions, so that a
  // function erased since is not read.
  std::map<std::string, SmallVector<std::string, 1>, std::less<>>
      mDemangledNames;
  const Module *mDemangledModule = nullptr;
  size_t mDemangledNamedValues = 0;

private:
  Module *mModule = nullptr;

  void clearState();
  void scanOpenCL(Module &M);
  void scanHSA(Module &M);
  void scanRenderScript(Module &M);
  void scanGraphics(Module &M);
  void readKernelList(Module &M, StringRef ListName, bool ValueNamedKeys);
  void numberAddressSpace1Globals(Module &M);
  void buildInterfaceBlocks(Module &M, unsigned AddrSpace,
                            InterfaceBlockMap &Groups);

  // Work of the memoised walks that must not leave unfinished answers in
  // the caches (see the .cpp files).
  mutable SmallPtrSet<const Function *, 8> mStackInProgress;
  mutable std::vector<const Value *> mAlignmentTentative;
  mutable std::vector<const Value *> mPossibleASTentative;
  unsigned computeAlignment(const Value *V) const;
  PossibleAS computePossibleAS(const Value *V) const;
  unsigned computeStackSize(const Function *F) const;
  bool walkOriginalPointers(const Value *V,
                            SmallVectorImpl<const Value *> &Bases,
                            SmallPtrSetImpl<const Value *> &Visited,
                            bool &Unknown) const;
  unsigned rsPlaceAddressSpace(const Value *V) const;
};

} // namespace llvm

#endif
