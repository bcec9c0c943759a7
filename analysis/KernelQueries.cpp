//===- KernelQueries.cpp - Kernels, call graph, stack, module variables ---===//
//
// Which functions are entry points, what size they require, which function
// reaches which through calls, which built-ins a kernel reaches, how much
// private stack a kernel needs, and where the graphics module variables
// (built-in variables, layout qualifiers, interface blocks) are.
//
//===----------------------------------------------------------------------===//

#include "ComputeInfo.h"
#include "ComputeInfoHelpers.h"
#include "Utility.h"
#include "analysis/CoefficientUpdate.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueSymbolTable.h"
#include "llvm/Support/ErrorHandling.h"

#include <algorithm>

using namespace llvm;

namespace {
// Answers queries from the kernel lists, sizes and groups held in ComputeInfo and from the use
// lists of the module. IsCalledFromFunction() is the base: IsUserReachableFromFunction() extends
// it from functions to arbitrary users, and the queries on built-ins, barriers and globals rest on
// that. Reachability, stack sizes and built-in variables are remembered in caches that these
// queries fill but do not clear, so an answer reflects the module as it was when first asked.
template <typename T>
bool contains(const std::vector<Function *> &List, const T *F) {
  return std::find(List.begin(), List.end(), F) != List.end();
}
} // namespace

// Returns the position in mKernels, or ~0u for a function that is no kernel.
unsigned ComputeInfo::findKernelSlot(const Function *F) const {
  // The map is used only while it was built for a list of the present size; otherwise the list
  // itself is searched. It stores position plus one, so that the 0 which lookup() gives for a
  // missing key cannot be taken for the first kernel: position 0 is stored as 1.
  if (mKernelSlotsFor == mKernels.size() && !mKernels.empty()) {
    unsigned Slot = mKernelSlots.lookup(F);
    return Slot ? Slot - 1 : ~0u;
  }
  auto It = std::find(mKernels.begin(), mKernels.end(), F);
  return It == mKernels.end() ? ~0u
                              : static_cast<unsigned>(It - mKernels.begin());
}

bool ComputeInfo::IsKernelFunc(const Function *F) const {
  return findKernelSlot(F) != ~0u;
}

bool ComputeInfo::isEnqueued(const Function *F) const {
  return contains(mEnqueuedKernels, F);
}

bool ComputeInfo::IsForeachable(const Function *F) const {
  return contains(mForeachKernels, F);
}

void ComputeInfo::GetRequiredWGSize(const Function *F, unsigned &X, unsigned &Y,
                                    unsigned &Z) const {
  auto It = mRequiredWGSizes.find(F);
  if (It == mRequiredWGSizes.end()) {
    X = Y = Z = 0;
    return;
  }
  X = It->second.x;
  Y = It->second.y;
  Z = It->second.z;
}

// A result of 0 means that no size is recorded for the function; a recorded 8 x 4 x 1 gives 32.
unsigned ComputeInfo::GetFlatRequiredWGSize(const Function *F) const {
  auto It = mRequiredWGSizes.find(F);
  if (It == mRequiredWGSizes.end())
    return 0;
  return It->second.x * It->second.y * It->second.z;
}

// For RenderScript the slot is the index of the function's name in the metadata list, not its
// position in mKernels. Both ways give ~0u when the function is not found.
unsigned ComputeInfo::getEntryPointSlot(const Function *F) const {
  if (mAPI == API_RenderScript) {
    const NamedMDNode *Names =
        F->getParent()->getNamedMetadata("#rs_export_foreach_name");
    if (Names)
      for (unsigned I = 0, E = Names->getNumOperands(); I != E; ++I) {
        const MDNode *Node = Names->getOperand(I);
        if (Node && Node->getNumOperands() != 0 &&
            computeinfo::getString(Node->getOperand(0)) == F->getName())
          return I;
      }
    return ~0u;
  }
  return findKernelSlot(F);
}

// Walks upward from the callee through the functions that call it. Every
// function met reaches the callee, and when the caller is never met none of
// them is reached from it; both are final answers and are remembered. An
// answer found while a cycle was still open is never stored, so a call cycle
// cannot leave a guess behind for another pair.
bool ComputeInfo::IsCalledFromFunction(const Function *Callee,
                                       const Function *Caller) const {
  if (!Callee || !Caller)
    return false;
  auto Known = mCallReachCache.find({Callee, Caller});
  if (Known != mCallReachCache.end())
    return Known->second;

  SmallPtrSet<const Function *, 16> Seen;
  SmallVector<const Function *, 16> Work;
  // The callee is marked as seen but not as reached, so asking about a function and itself is true
  // only when a chain of calls leads back to it. HasCallCycle() depends on this.
  Seen.insert(Callee);
  Work.push_back(Callee);
  bool Found = false;
  while (!Work.empty() && !Found) {
    const Function *Current = Work.pop_back_val();
    for (const User *U : Current->users()) {
      // Any call instruction that uses the function counts, including one that only passes it as
      // an argument.
      const auto *Call = dyn_cast<CallBase>(U);
      if (!Call)
        continue;
      const Function *Holder = Call->getFunction();
      // This test must come before the one on Seen: when caller and callee are the same function,
      // it is in Seen from the start and the cycle would be missed.
      if (Holder == Caller) {
        Found = true;
        break;
      }
      if (!Seen.insert(Holder).second)
        continue;
      auto It = mCallReachCache.find({Holder, Caller});
      if (It != mCallReachCache.end()) {
        // The caller reaches Holder, and Holder reaches the callee because the walk came up from
        // there, so the two join into a yes.
        if (It->second) {
          Found = true;
          break;
        }
        continue; // the caller does not reach Holder, nor its callers
      }
      Work.push_back(Holder);
    }
  }

  for (const Function *F : Seen)
    if (F != Callee) {
      // If a calls b and b calls c, asking whether c is called from a meets b on the way and
      // stores that c is called from b. Nothing is stored for b and a, because a successful walk
      // stops early and does not settle the other functions it met.
      mCallReachCache[{Callee, F}] = true;
      if (!Found)
        mCallReachCache[{F, Caller}] = false;
    }
  mCallReachCache[{Callee, Caller}] = Found;
  return Found;
}

namespace {
bool userReachable(const ComputeInfo &CI, const User *U, const Function &F,
                   SmallPtrSetImpl<const User *> &Seen) {
  // An instruction is judged by the function that holds it: either F itself or one that F reaches
  // through calls.
  if (const auto *I = dyn_cast<Instruction>(U)) {
    const Function *Holder = I->getFunction();
    return Holder == &F || CI.IsCalledFromFunction(Holder, &F);
  }
  // Constants and globals: reached through whatever uses them. A global's
  // initialiser may refer back to the global, so the walk keeps a set.
  if (!Seen.insert(U).second)
    return false;
  for (const User *Next : U->users())
    if (userReachable(CI, Next, F, Seen))
      return true;
  return false;
}
} // namespace

bool ComputeInfo::IsUserReachableFromFunction(const User *U,
                                              const Function &F) const {
  if (!U)
    return false;
  SmallPtrSet<const User *, 8> Seen;
  return userReachable(*this, U, F, Seen);
}

bool ComputeInfo::FunctionUsesMangledFunction(const Function &F,
                                              StringRef Name) {
  const Function *Used = F.getParent()->getFunction(Name);
  if (!Used)
    return false;
  for (const User *U : Used->users())
    if (IsUserReachableFromFunction(U, F))
      return true;
  return false;
}

bool ComputeInfo::FunctionUsesDemangledFunction(const Function &F,
                                                StringRef Name, bool *Uses64) {
  if (Uses64)
    *Uses64 = false;
  // Demangling every function's name on every query made a module of many
  // kernels quadratic.
  const Module &M = *F.getParent();
  // The table is rebuilt when the module or its number of named values changes. A rename that
  // keeps the number the same does not trigger a rebuild.
  size_t Named = M.getValueSymbolTable().size();
  if (mDemangledModule != &M || mDemangledNamedValues != Named) {
    mDemangledNames.clear();
    for (const Function &G : M)
      mDemangledNames[Utility::DemangleFunctionName(G.getName(), false, nullptr)
                          .str()]
          .push_back(G.getName().str());
    mDemangledModule = &M;
    mDemangledNamedValues = Named;
  }
  auto Found = mDemangledNames.find(Name);
  if (Found == mDemangledNames.end())
    return false;
  bool Uses = false;
  for (const std::string &Mangled : Found->second) {
    // The table keeps names instead of function pointers, so an entry whose function is gone is
    // found as null here and skipped.
    const Function *Candidate = M.getFunction(Mangled);
    if (!Candidate || !FunctionUsesMangledFunction(F, Mangled))
      continue;
    // Without Uses64 the first overload in use settles the answer. With it the search goes on
    // until a used overload returns a 64-bit scalar or a vector of them, so an i32 overload found
    // first does not hide an i64 one.
    if (!Uses64)
      return true;
    Uses = true;
    if (Candidate->getReturnType()->getScalarSizeInBits() == 64) {
      *Uses64 = true;
      return true;
    }
  }
  return Uses;
}

namespace {
const char *const BarrierCoefficientUsers[] = {
    "barrier",
    "work_group_all",
    "work_group_any",
    "work_group_broadcast",
    "work_group_reduce_add",
    "work_group_reduce_min",
    "work_group_reduce_max",
    "work_group_scan_inclusive_add",
    "work_group_scan_inclusive_min",
    "work_group_scan_inclusive_max",
    "work_group_scan_exclusive_add",
    "work_group_scan_exclusive_min",
    "work_group_scan_exclusive_max",
};
} // namespace

bool ComputeInfo::FunctionRequiresBarrierCoefficients(const Function &F) {
  if (CoefficientUpdate::isCoefficientUpdateTask(F))
    return false;
  // One slot of 32 instances runs a work-group of 17 to 32 work-items, so
  // its barriers need no coefficients.
  unsigned Flat = GetFlatRequiredWGSize(&F);
  // A function without a recorded size has Flat 0 and goes on to the search by name, as does a
  // group of 16 or 33; 8 x 4 x 1 is 32 and ends here.
  if (Flat >= 17 && Flat <= 32)
    return false;
  if (mAPI == API_GLSL && FunctionUsesDemangledFunction(F, "__KVT_SPVBarrier"))
    return true;
  for (const char *Name : BarrierCoefficientUsers)
    if (FunctionUsesDemangledFunction(F, Name))
      return true;
  return false;
}

bool ComputeInfo::IsGlobalUsedBy(const GlobalVariable *G,
                                 const Function *F) const {
  if (!G || !F)
    return false;
  auto It = mGlobalUseCache.find({G, F});
  if (It != mGlobalUseCache.end())
    return It->second;
  bool Used = false;
  for (const User *U : G->users())
    if (IsUserReachableFromFunction(U, *F)) {
      Used = true;
      break;
    }
  // Both outcomes are stored, so a global without uses in the function is not searched for again.
  mGlobalUseCache[{G, F}] = Used;
  return Used;
}

// The function need not lie on the cycle itself: if F calls g, g calls h and h calls g, the walk
// down from F meets g, which is called from itself, and returns true. Declarations are not
// entered, as they have no body to walk.
bool ComputeInfo::HasCallCycle(const Function *F) const {
  SmallPtrSet<const Function *, 16> Seen;
  SmallVector<const Function *, 16> Work{F};
  while (!Work.empty()) {
    const Function *G = Work.pop_back_val();
    if (!Seen.insert(G).second)
      continue;
    if (IsCalledFromFunction(G, G))
      return true;
    for (const BasicBlock &BB : *G)
      for (const Instruction &I : BB)
        if (const auto *Call = dyn_cast<CallBase>(&I))
          if (const Function *Callee = Call->getCalledFunction())
            if (!Callee->isDeclaration())
              Work.push_back(Callee);
  }
  return false;
}

unsigned ComputeInfo::getStackSizeRequirements(const Function *F) const {
  auto It = mStackSizeCache.find(F);
  if (It != mStackSizeCache.end())
    return It->second;
  // A function met again before its own answer is known is part of a call
  // cycle, however long: it adds nothing, so the walk ends. The generator
  // fails a kernel that reaches a cycle (HasCallCycle) before asking.
  if (!mStackInProgress.insert(F).second)
    return 0;
  unsigned Need = computeStackSize(F);
  // The mark has to go once the answer is known, since it stands for a computation still under
  // way.
  mStackInProgress.erase(F);
  mStackSizeCache[F] = Need;
  return Need;
}

// The need is the larger of a floor set by the API and the peak over the body. Allocas add up in
// block order, and a call adds its callee's need to what has been allocated up to that point.
unsigned ComputeInfo::computeStackSize(const Function *F) const {
  const Module &M = *F->getParent();
  unsigned Floor = 0;
  if (mAPI == API_GLSL && !M.getNamedMetadata("SPV.API.vyra")) {
    if (!IsKernelFunc(F)) {
      for (const Argument &A : F->args())
        if (auto *PT = dyn_cast<PointerType>(A.getType()))
          Floor += Utility::GetNumElements(PT->getPointerElementType(), false);
    } else if (mExecutionModel == EM_Fragment) {
      // Each variable is rounded up to a multiple of 4 on its own before it is added: counts of 3
      // and 5 give 4 + 8 = 12, not 8.
      for (const GlobalVariable &G : M.globals())
        if (G.getType()->getAddressSpace() == 16)
          Floor += alignTo(Utility::GetNumElements(G.getValueType(), true), 4);
      if (M.getNamedMetadata("blend.reserve_temp") && Floor < 4)
        Floor = 4;
    }
  }

  unsigned Need = Floor;
  // Running starts at 0 and not at the floor, so the floor is a minimum and is not added to the
  // allocas. With a floor of 4, an alloca of 8, a call that needs 20 and an alloca of 16, Need
  // goes 4, 8, 28 and stays 28, as Running ends at 24.
  unsigned Running = 0;
  for (const BasicBlock &BB : *F)
    for (const Instruction &I : BB) {
      if (const auto *AI = dyn_cast<AllocaInst>(&I)) {
        if (IsAllocaRestrict(AI))
          continue; // lives in registers
        Running += Utility::GetAllocaNumElements(*AI);
        Need = std::max(Need, Running);
      } else if (const auto *Call = dyn_cast<CallBase>(&I)) {
        const Function *Callee = Call->getCalledFunction();
        if (!Callee)
          continue;
        Need = std::max(Need, getStackSizeRequirements(Callee) + Running);
      }
    }
  return Need;
}

GlobalVariable *ComputeInfo::getBuiltinVariableByID(const Function *F,
                                                    unsigned Id) {
  // Functions that are no kernels share the entries under null. The search itself does not depend
  // on F, so a kernel gets the same variable under a key of its own.
  std::pair<const Function *, unsigned> Key(IsKernelFunc(F) ? F : nullptr, Id);
  auto It = mBuiltinVariableCache.find(Key);
  if (It != mBuiltinVariableCache.end())
    return It->second;
  GlobalVariable *Result = nullptr;
  if (mModule) {
    for (GlobalVariable &G : mModule->globals()) {
      const MDNode *Tuple = computeinfo::getModuleVariableTuple(&G);
      if (!Tuple || Tuple->getNumOperands() == 0)
        continue;
      unsigned GId = computeinfo::parseDecimal(Tuple->getOperand(0));
      // parseDecimal() gives 0 for text it cannot read, so 0 is not accepted as an id.
      if (GId == 0)
        continue;
      // One walk records each id it meets under the null key, which spares later queries from
      // other functions the walk. When two variables carry the same id, the later one wins here
      // and in Result.
      mBuiltinVariableCache[{nullptr, GId}] = &G;
      if (GId == Id)
        Result = &G;
    }
  }
  // A miss is stored as null too, so a variable that gets its id afterwards is not found under
  // this key.
  mBuiltinVariableCache[Key] = Result;
  return Result;
}

bool ComputeInfo::getLayoutQualifierInfo(const GlobalVariable *G,
                                         tagVXGEN_LAYOUT_QUALFIER_ID Qualifier,
                                         unsigned *Value) const {
  const MDNode *Tuple = computeinfo::getModuleVariableTuple(G);
  if (!Tuple || Tuple->getNumOperands() < 3)
    return false;
  const auto *Pairs = dyn_cast_or_null<MDNode>(Tuple->getOperand(2).get());
  if (!Pairs)
    return false;
  for (const MDOperand &Op : Pairs->operands()) {
    const auto *Pair = dyn_cast_or_null<MDNode>(Op.get());
    if (!Pair || Pair->getNumOperands() == 0)
      continue;
    if (computeinfo::parseDecimal(Pair->getOperand(0)) !=
        static_cast<unsigned>(Qualifier))
      continue;
    // True says only that the qualifier is present. Value is left untouched when the pair has no
    // second operand or its text is no number of 32 bits, so callers should set it beforehand.
    // Parsing into 64 bits lets 4294967296 be recognised as too large instead of cut to 0.
    if (Value && Pair->getNumOperands() > 1) {
      uint64_t N = 0;
      StringRef Text = computeinfo::getString(Pair->getOperand(1));
      if (!Text.getAsInteger(10, N) && N <= 0xFFFFFFFFu)
        *Value = static_cast<unsigned>(N);
    }
    return true;
  }
  return false;
}

// Members are numbered through all groups of their address space, in map order. With groups of 2
// and 3 members, the second member of the second group gets First 2, Index 3 and Count 3. All
// three stay 0 when the variable has no usable group key.
void ComputeInfo::getInterfaceBlockArrayIndex(const GlobalVariable *G,
                                              unsigned &First, unsigned &Index,
                                              unsigned &Count) const {
  First = Index = Count = 0;
  if (!G)
    return;
  unsigned AS = G->getType()->getAddressSpace();
  if (AS != 11 && AS != 12)
    return;
  const InterfaceBlockMap &Groups =
      AS == 11 ? mInterfaceBlocks11 : mInterfaceBlocks12;
  const MDNode *Tuple = computeinfo::getModuleVariableTuple(G);
  if (!Tuple || Tuple->getNumOperands() < 2)
    return;
  unsigned Key = computeinfo::parseDecimal(Tuple->getOperand(1));
  if (Key == 0)
    return;
  // An emptied group (no member used) holds nobody: its count stays 0 and
  // the index runs on to the total of all groups.
  unsigned Running = 0;
  for (const auto &Group : Groups) {
    const auto &Members = Group.second;
    if (Group.first == Key) {
      Count = static_cast<unsigned>(Members.size());
      First = Running;
      auto Pos = std::find(Members.begin(), Members.end(), G);
      if (Pos != Members.end()) {
        Index = First + static_cast<unsigned>(Pos - Members.begin());
        return;
      }
    }
    Running += static_cast<unsigned>(Members.size());
  }
  // Reached when the variable is not listed in its group. Index is then the total of all groups,
  // one past the last valid index, while First and Count still describe the group if it exists.
  Index = Running;
}

// What the index means depends on the API: an argument number for OpenCL and HSA, the position
// recorded for a global for RenderScript, where F is not consulted.
unsigned ComputeInfo::getArgOrGlobalIndex(const Function *F,
                                          const Value *V) const {
  switch (mAPI) {
  case API_OpenCL:
  case API_HSA:
    if (const auto *A = dyn_cast_or_null<Argument>(V))
      if (A->getParent() == F)
        return A->getArgNo();
    // Also reached for an argument of another function. The call does not return, so control
    // cannot run on into the next case.
    report_fatal_error("Value is not an argument to the current kernel");
  case API_RenderScript: {
    auto It = mGlobalIndices.find(dyn_cast_or_null<GlobalVariable>(V));
    return It == mGlobalIndices.end() ? ~0u : It->second;
  }
  default:
    report_fatal_error("Function not implemented for this API");
  }
}

bool ComputeInfo::isGlobalString(const GlobalVariable *G) const {
  if (!G || !G->isConstant() || G->isDeclaration())
    return false;
  // The initialiser may be read only after the test for a declaration, which has none. An array of
  // zeros alone is no ConstantDataSequential in LLVM and so does not count as a string.
  const auto *Data = dyn_cast<ConstantDataSequential>(G->getInitializer());
  return Data && Data->getElementType()->isIntegerTy(8);
}
