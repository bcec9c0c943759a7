//===- RSCreateLocalMemoryPass.cpp - Work-group buffers as local globals --===//
//
// The GPU has no allocator for work-group memory: each __rsGetLocalBuffer
// call gets its own zero-initialised array global in address space 3, sized
// by the call's constant count. A count the compiler cannot size refuses
// the kernel.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "Utility.h"
#include "VarnexABI.h"
#include "utility/InvalidInput.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {

constexpr unsigned LocalAddressSpace = 3;
constexpr uint64_t LocalMemoryBytes = VX_DEVICE_LOCAL_MEMORY_BYTES;

// runOnModule first gathers the calls found directly in kernel bodies, then lets countProblem
// judge each one. An accepted call is replaced by the address of a new global; a refused one marks
// its kernel as invalid input and stays.
class RSCreateLocalMemoryPass : public ModulePass {
public:
  static char ID;
  RSCreateLocalMemoryPass() : ModulePass(ID) {}

  StringRef getPassName() const override {
    return "RS Create Local Memory Pass";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;
};

char RSCreateLocalMemoryPass::ID = 0;

// Matches by prefix, so whatever follows in the name does not matter; indirect calls never match.
bool isLocalBufferCall(const CallInst &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee && Callee->getName().startswith("__rsGetLocalBuffer");
}

// The refusal message for the call's count; empty when it can be sized.
const char *countProblem(const CallInst &Call, const DataLayout &DL) {
  auto *Count =
      Call.arg_size() ? dyn_cast<ConstantInt>(Call.getArgOperand(0)) : nullptr;
  // Comes before the value is read: with at most 32 bits the narrowing below loses nothing.
  if (!Count || Count->getBitWidth() > 32)
    return "__rsGetLocalBuffer needs a constant element count";
  uint32_t N = static_cast<uint32_t>(Count->getZExtValue());
  if (N == 0)
    return "__rsGetLocalBuffer needs an element count above 0";
  auto *PT = dyn_cast<PointerType>(Call.getType());
  // Must precede the size query, which is only valid for sized types.
  if (!PT || !PT->getPointerElementType()->isSized())
    return "__rsGetLocalBuffer must return a pointer to a sized element";
  // The product is formed in 64 bits. An i32 count of -1 reads as 4294967295, which for 4-byte
  // elements gives 17179869180 bytes instead of wrapping to a small number.
  uint64_t Bytes = DL.getTypeAllocSize(PT->getPointerElementType()) * N;
  if (Bytes > LocalMemoryBytes)
    return "__rsGetLocalBuffer asks for more than the device's local memory";
  return nullptr;
}

bool RSCreateLocalMemoryPass::runOnModule(Module &M) {
  ComputeInfo &CI = getAnalysis<ComputeInfo>();
  const DataLayout &DL = M.getDataLayout();
  // Gathered up front because the replacement inserts instructions into the blocks this loop
  // walks.
  SmallVector<std::pair<Function *, CallInst *>, 8> Calls;
  for (Function *K : CI.mKernels)
    for (BasicBlock &BB : *K)
      for (Instruction &I : BB)
        if (auto *Call = dyn_cast<CallInst>(&I))
          if (isLocalBufferCall(*Call))
            Calls.push_back({K, Call});

  bool Changed = false;
  // Replaced instructions are erased only after the loop, when no pending replacement can still
  // refer to them.
  Utility::DeleteList Deleted;
  for (auto [K, Call] : Calls) {
    if (const char *Problem = countProblem(*Call, DL)) {
      // The call stays: its users still need a value.
      Utility::MarkInvalidInput(*K, Problem);
      continue;
    }
    Type *T = Call->getType()->getPointerElementType();
    // countProblem has already shown that operand 0 is a nonzero constant of at most 32 bits.
    uint32_t N = static_cast<uint32_t>(
        cast<ConstantInt>(Call->getArgOperand(0))->getZExtValue());
    ArrayType *AT = ArrayType::get(T, N);
    // A new global per call, so two calls in one kernel never share storage.
    auto *G = new GlobalVariable(M, AT, /*isConstant=*/false,
                                 GlobalValue::PrivateLinkage,
                                 Constant::getNullValue(AT), "", nullptr,
                                 GlobalValue::NotThreadLocal, LocalAddressSpace,
                                 /*isExternallyInitialized=*/false);
    // Turns [16 x float] addrspace(3)* into float addrspace(3)* for a count of 16. It stands right
    // before the call, so it dominates every use that the call dominated.
    auto *Cast =
        new BitCastInst(G, PointerType::get(T, LocalAddressSpace), "", Call);
    // The call's pointer type may name another address space than 3, in which case a plain
    // replacement of uses would mix types.
    Utility::AddressSpaceReplace(Call, Cast, &Deleted, nullptr);
    Deleted.push_back(Call);
    Changed = true;
  }
  Deleted.doIt();
  return Changed;
}

} // namespace

ModulePass *llvm::createRSCreateLocalMemoryPass() {
  return new RSCreateLocalMemoryPass();
}
