//===- CoeffOpt.cpp - Coefficient update tasks for kernels ----------------===//
//
// A kernel that starts by copying from global or constant memory into local
// memory and then waits at a barrier does the same copy in every work-group,
// from values its arguments alone decide. Such copies move into the kernel's
// coefficient update task ("__KVT_CoefficientUpdateTask_" + the kernel's
// name), which runs once before the kernel and is paired with it in
// "__KVT_CoefficientUpdateTasks". The barrier then has nothing left to wait
// for and goes, unless something else before it still needs it.
//
//===----------------------------------------------------------------------===//

#include "opencl2/Passes.h"

#include "ComputeInfo.h"
#include "analysis/CoefficientUpdate.h"
#include "platform/kvt/VxIntrinsics.h"
#include "utility/Calls.h"
#include "utility/Names.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/Local.h"

#include <deque>
#include <vector>

using namespace llvm;

namespace {

const char TaskPrefix[] = "__KVT_CoefficientUpdateTask_";
const char TaskList[] = "__KVT_CoefficientUpdateTasks";
// The front end's fence flags.
const uint64_t LocalMemFence = 1;

class CoeffOptPass : public ModulePass {
public:
  static char ID;
  explicit CoeffOptPass(bool CoefficientUpdate = false)
      : ModulePass(ID), Option(CoefficientUpdate) {}
  StringRef getPassName() const override { return "CoeffOptPass"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;

private:
  bool Option;
  ComputeInfo *CI = nullptr;

  bool treatKernel(Function &K);
};

char CoeffOptPass::ID = 0;

// Kernel values to task values; an entry without a value is still to be
// cloned.
using TaskMap = DenseMap<Value *, Value *>;

Function *createTask(Function &K, TaskMap &Map) {
  Module &M = *K.getParent();
  Function *Task =
      Function::Create(K.getFunctionType(), K.getLinkage(),
                       std::string(TaskPrefix) + K.getName().str(), &M);
  BasicBlock *Entry = BasicBlock::Create(K.getContext(), "entry", Task);
  ReturnInst::Create(K.getContext(), Entry);

  LLVMContext &Ctx = K.getContext();
  M.getOrInsertNamedMetadata(TaskList)->addOperand(MDTuple::get(
      Ctx, {ValueAsMetadata::get(&K), ValueAsMetadata::get(Task)}));

  std::vector<Value *> Args;
  for (Argument &A : K.args()) {
    Argument *TA = Task->getArg(A.getArgNo());
    TA->setName(A.getName());
    Map[&A] = TA;
    Args.push_back(&A);
  }
  Utility::CreateCall(Task, Args, "", K.getEntryBlock().getFirstNonPHIOrDbg());
  Task->addFnAttr(Attribute::NoInline);
  return Task;
}

// Whether a call may change memory or never come back: what it feeds may
// not be computed again in the task.
bool hasSideEffects(const CallBase &CB) {
  return CB.mayWriteToMemory() || CB.mayThrow() || !CB.willReturn();
}

// Whether V can be computed in the task as well: nothing on its way reads
// memory the kernel may write, synchronises, or has effects of its own.
bool canHoistIntoTask(Value *V) {
  SmallPtrSet<Value *, 16> Seen;
  std::deque<Value *> Work{V};
  Seen.insert(V);
  while (!Work.empty()) {
    auto *I = dyn_cast<Instruction>(Work.front());
    Work.pop_front();
    if (!I)
      continue;
    if (auto *L = dyn_cast<LoadInst>(I)) {
      if (L->isAtomic() || L->getPointerAddressSpace() != 2)
        return false;
    } else if (auto *S = dyn_cast<StoreInst>(I)) {
      if (S->isAtomic())
        return false;
    } else if (isa<FenceInst>(I) || isa<AtomicCmpXchgInst>(I) ||
               isa<AtomicRMWInst>(I)) {
      return false;
    } else if (auto *CB = dyn_cast<CallBase>(I)) {
      if (kvt::getVxIntrinsic(*CB) == kvt::zrc_burstload) {
        Value *P = CB->arg_size() ? CB->getArgOperand(0) : nullptr;
        if (!P || !P->getType()->isPointerTy() ||
            P->getType()->getPointerAddressSpace() != 2)
          return false;
      }
      // It would run twice, once in the task and once in the kernel.
      if (hasSideEffects(*CB))
        return false;
    }
    for (Value *Op : I->operands())
      if (isa<Instruction>(Op) && Seen.insert(Op).second)
        Work.push_back(Op);
  }
  return true;
}

bool isDirectBarrier(const CallInst &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee &&
         Utility::DemangleFunctionName(Callee->getName()) == "barrier";
}

// Marks the values C needs that the task does not have yet.
void markClosure(Instruction &C, TaskMap &Map) {
  SmallPtrSet<Value *, 16> Visited;
  std::deque<Value *> Work{&C};
  Visited.insert(&C);
  while (!Work.empty()) {
    Value *V = Work.front();
    Work.pop_front();
    if (Map.count(V))
      continue;
    Map[V] = nullptr;
    auto *I = dyn_cast<Instruction>(V);
    if (!I)
      continue;
    for (Value *Op : I->operands())
      if (!isa<Constant>(Op) && Visited.insert(Op).second)
        Work.push_back(Op);
  }
}

void remapOperands(Instruction &I, const TaskMap &Map) {
  for (Use &U : I.operands()) {
    auto It = Map.find(U.get());
    if (It != Map.end() && It->second)
      U.set(It->second);
  }
}

// Every task parameter without a use is passed as undef, except a local
// pointer that the kernel also uses elsewhere (its argument keeps the
// local memory the host sized).
void clearUnusedTaskArguments(Function &Task) {
  CallInst *Call = nullptr;
  for (User *U : Task.users())
    if ((Call = dyn_cast<CallInst>(U)))
      break;
  if (!Call)
    return;
  for (Argument &A : Task.args()) {
    if (!A.use_empty())
      continue;
    Value *Arg = Call->getArgOperand(A.getArgNo());
    if (A.getType()->isPointerTy() &&
        A.getType()->getPointerAddressSpace() == 3 && Arg->getNumUses() >= 2)
      continue;
    Call->setArgOperand(A.getArgNo(), UndefValue::get(Arg->getType()));
  }
}

bool CoeffOptPass::treatKernel(Function &K) {
  if (K.isDeclaration())
    return false;
  TaskMap Map;
  Function *Task = CoefficientUpdate::getCoefficientUpdateTaskFunction(K);
  if (Task) {
    for (Argument &A : K.args())
      Map[&A] = Task->getArg(A.getArgNo());
  } else if (Option) {
    Task = createTask(K, Map);
  }

  BasicBlock &Entry = K.getEntryBlock();
  // The boundary: the first barrier of the entry block that waits for local
  // memory (or whose flags are not known), or a call that reaches one.
  CallInst *Boundary = nullptr;
  bool BarrierMayGo = false;
  for (Instruction &I : Entry) {
    auto *Call = dyn_cast<CallInst>(&I);
    if (!Call || !Call->getCalledFunction() ||
        Call->getCalledFunction() == Task)
      continue;
    if (isDirectBarrier(*Call)) {
      auto *Flags = Call->arg_size()
                        ? dyn_cast<ConstantInt>(Call->getArgOperand(0))
                        : nullptr;
      if (Flags && !(Flags->getZExtValue() & LocalMemFence))
        break;
      Boundary = Call;
      // A barrier that also orders global memory stays for that half.
      BarrierMayGo = Flags && Flags->getZExtValue() == LocalMemFence;
      break;
    }
    if (CI->FunctionUsesDemangledFunction(*Call->getCalledFunction(),
                                          "barrier")) {
      Boundary = Call;
      break;
    }
  }

  std::vector<CallInst *> Candidates;
  bool Blocked = false;
  if (Boundary) {
    // Once something before a copy may write memory, the copy cannot run
    // before it: the write may change what it reads or what it copies over.
    bool Written = false;
    for (auto It = Entry.begin(); &*It != Boundary; ++It) {
      Instruction &I = *It;
      if (auto *Call = dyn_cast<CallInst>(&I)) {
        Function *Callee = Call->getCalledFunction();
        if (Callee && Callee->isIntrinsic() && isa<DbgInfoIntrinsic>(Call))
          continue;
        if (Callee && Callee->getName().startswith("llvm.")) {
          bool Candidate = false;
          if (kvt::getVxIntrinsic(*Call) == kvt::zrc_asynccopy &&
              Call->arg_size() == 3 && !Written) {
            Value *Dst = Call->getArgOperand(0), *Src = Call->getArgOperand(1);
            unsigned SrcAS = Src->getType()->getPointerAddressSpace();
            Candidate = Dst->getType()->getPointerAddressSpace() == 3 &&
                        (SrcAS == 1 || SrcAS == 2) && canHoistIntoTask(Src) &&
                        canHoistIntoTask(Dst) &&
                        canHoistIntoTask(Call->getArgOperand(2));
          }
          if (Candidate) {
            Candidates.push_back(Call);
          } else {
            Blocked = true;
            Written |= Call->mayWriteToMemory();
          }
          continue;
        }
        if (!hasSideEffects(*Call) || (Task && Callee == Task))
          continue;
        Blocked = Written = true;
        continue;
      }
      if (isa<StoreInst>(I) || isa<AtomicCmpXchgInst>(I) ||
          isa<AtomicRMWInst>(I))
        Blocked = Written = true;
    }
  }

  if (!Candidates.empty()) {
    if (!Task)
      Task = createTask(K, Map);
    Instruction *InsertAt = Task->getEntryBlock().getTerminator();
    for (CallInst *C : Candidates) {
      markClosure(*C, Map);
      for (Instruction &I : Entry) {
        if (&I == C)
          break;
        auto It = Map.find(&I);
        if (It == Map.end() || It->second)
          continue;
        Instruction *Clone = I.clone();
        Clone->setName(I.getName());
        Clone->insertBefore(InsertAt);
        remapOperands(*Clone, Map);
        Map[&I] = Clone;
      }
      remapOperands(*C, Map);
      if (!C->getType()->isVoidTy())
        C->replaceAllUsesWith(Constant::getNullValue(C->getType()));
      C->moveBefore(InsertAt);
      Map[C] = C;
    }
    // What only the copies needed is dead in the kernel now.
    for (bool Again = true; Again;) {
      Again = false;
      for (Instruction &I : Entry) {
        if (&I == Boundary)
          break;
        if (Map.count(&I) && RecursivelyDeleteTriviallyDeadInstructions(&I)) {
          Again = true;
          break;
        }
      }
    }
    if (BarrierMayGo && !Blocked) {
      Boundary->dropAllReferences();
      Boundary->eraseFromParent();
    }
  }

  if (Candidates.empty() && !Option)
    return false;
  clearUnusedTaskArguments(*Task);
  return true;
}

bool CoeffOptPass::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  bool Changed = false;
  // Copies: treating one kernel adds a function to the module.
  std::vector<Function *> Kernels = CI->mKernels;
  std::vector<Function *> Enqueued = CI->mEnqueuedKernels;
  for (Function *K : Kernels)
    Changed |= treatKernel(*K);
  for (Function *K : Enqueued)
    Changed |= treatKernel(*K);
  return Changed;
}

} // namespace

ModulePass *llvm::createCoeffOptPass(bool CoefficientUpdate) {
  return new CoeffOptPass(CoefficientUpdate);
}
