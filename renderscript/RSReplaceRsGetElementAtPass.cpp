//===- RSReplaceRsGetElementAtPass.cpp - Element addresses as arithmetic --===//
//
// Every element access reaches here as rsGetElementAt(allocation, x[, y[,
// z]]); it becomes base + x * element size + y * stride X + z * stride Y
// over four allocation queries, which later passes fold or lower. For a
// recompile with known allocations, loads of elements other than the
// kernel's own are marked for the compute memory load optimiser.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "Mangler.h"
#include "Utility.h"
#include "analysis/RSMetadata.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <string>

using namespace llvm;

namespace {

// Turns calls of rsGetElementAt into explicit address arithmetic and marks some of the loads
// behind them with a placeholder call. For each call the module run first builds the new address
// and only records the replacement, then asks whether the loads should be marked, and swaps all
// recorded calls at the end. That order is needed because the marking still reads the old call's
// operands and users. ComputeInfo, fetched at the start of the run, supplies what is known about
// an allocation.
class RSReplaceRsGetElementAtPass : public ModulePass {
public:
  static char ID;
  RSReplaceRsGetElementAtPass() : ModulePass(ID) {}

  StringRef getPassName() const override {
    return "RS Replace rsGetElementAt Pass";
  }
  // The calls this pass deletes would stay in ComputeInfo's memoised
  // answers: it is not declared preserved.
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;

private:
  ComputeInfo *CI = nullptr;
  bool wantsPlaceholder(Module &M, CallInst &C) const;
};

char RSReplaceRsGetElementAtPass::ID = 0;

// A readnone, nounwind allocation query named for its type.
Value *callQuery(Module &M, IRBuilder<> &B, StringRef Base, Type *Ret,
                 Value *Allocation, const char *ValueName) {
  FunctionType *FT = FunctionType::get(Ret, {Allocation->getType()}, false);
  FunctionCallee Q =
      M.getOrInsertFunction(Utility::GetMangledName(Base, FT), FT);
  // If the name already exists with another type, the callee can be a cast rather than a function,
  // and then no attributes are set.
  if (auto *F = dyn_cast<Function>(Q.getCallee())) {
    F->addFnAttr(Attribute::ReadNone);
    F->addFnAttr(Attribute::NoUnwind);
  }
  return B.CreateCall(Q, {Allocation}, ValueName);
}

// Sums index times step over at most three indices. With element size 4, stride X 256 and indices
// 3 and 2, the offset is 3 * 4 + 2 * 256 = 524 bytes. The call must have at least one index, or
// there would be no offset for the address; the caller checks this.
void LowerElementAddress(Module &M, Utility::ReplaceList &List, CallInst &C) {
  IRBuilder<> B(&C);
  LLVMContext &Ctx = M.getContext();
  Value *A = C.getArgOperand(0);
  Type *I32 = Type::getInt32Ty(Ctx);
  struct Term {
    const char *Base, *Name;
  } const Terms[] = {{"rsAllocationGetElementSize", "element_size"},
                     {"rsAllocationGetStrideX", "stride_x"},
                     {"rsAllocationGetStrideY", "stride_y"}};
  Value *Offset = nullptr;
  for (unsigned K = 1, E = C.arg_size(); K < E && K <= 3; ++K) {
    Value *Index = C.getArgOperand(K);
    Value *Step = callQuery(M, B, Terms[K - 1].Base, I32, A, Terms[K - 1].Name);
    // The step takes the index's type, so the product is computed, and wraps, in that width. The
    // addition below needs the indices to share one type.
    Step = B.CreateZExtOrTrunc(Step, Index->getType());
    Value *Product = B.CreateMul(Index, Step);
    Offset = Offset ? B.CreateAdd(Product, Offset) : Product;
  }
  Type *I8Ptr = Type::getInt8PtrTy(Ctx);
  Value *Base = callQuery(M, B, "rsGetAllocationBasePtr", I8Ptr, A,
                          "allocation_base_ptr");
  Value *Address = B.CreateGEP(Type::getInt8Ty(Ctx), Base, Offset);
  if (C.getType() != Address->getType())
    Address = B.CreatePointerCast(Address, C.getType(),
                                  "allocation_pointer_validation");
  // The call stays in place for now; its uses move to the address when the caller applies the
  // list.
  List.add(&C, Address);
}

// Adds a call right after the load that takes the loaded value and the arguments of the element
// access and returns a value of the loaded type. The parameter types are part of the mangled name,
// so different signatures get separate declarations.
void InsertSamplePlaceholder(Module &M, CallInst &C, LoadInst &L) {
  SmallVector<Mangler::TypeSignPair, 5> Signs;
  SmallVector<Type *, 5> Params;
  SmallVector<Value *, 5> Args = {&L};
  Params.push_back(L.getType());
  for (Value *Arg : C.args()) {
    Params.push_back(Arg->getType());
    Args.push_back(Arg);
  }
  for (Type *T : Params)
    Signs.push_back({T, true});
  FunctionType *FT = FunctionType::get(L.getType(), Params, false);
  FunctionCallee P = M.getOrInsertFunction(
      Mangler::MangleFnName("rsSamplePlaceholder", Signs), FT);
  if (auto *F = dyn_cast<Function>(P.getCallee())) {
    F->addFnAttr(Attribute::ReadNone);
    F->addFnAttr(Attribute::NoUnwind);
  }
  CallInst *Call = CallInst::Create(P, Args, "");
  Call->insertAfter(&L);
  // The placeholder's own operand must keep the load, or the call would use its own result.
  L.replaceUsesWithIf(Call, [Call](Use &U) { return U.getUser() != Call; });
}

// Whether C's index I is the function's first get_global_id(I).
bool isOwnIndex(Value *Index, unsigned I, Function &F) {
  for (Instruction &Inst : instructions(F)) {
    auto *Call = dyn_cast<CallInst>(&Inst);
    Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (!Callee || Callee->getName() != "_Z13get_global_idj")
      continue;
    auto *K = dyn_cast<ConstantInt>(Call->getArgOperand(0));
    if (K && K->getZExtValue() == I)
      return Call == Index;
  }
  return false;
}

bool RSReplaceRsGetElementAtPass::wantsPlaceholder(Module &M,
                                                   CallInst &C) const {
  // An access with several uses is not marked, even if all of them are loads.
  if (!CI->mHasRSGlobalRuntimeInfo || C.getNumUses() > 1)
    return false;
  GlobalRuntimeInfo Info = GetGlobalRuntimeInfo(M, *CI, C.getArgOperand(0));
  if (!Info.valid || !Info.flag7 || !Info.flag8 || !Info.flag9 ||
      !Info.flag7->isNullValue() || Info.flag8->isNullValue() ||
      !Info.flag9->isNullValue())
    return false;
  // Without launch parameters the launch size matches no allocation.
  Constant *LaunchX = nullptr;
  // LLVM keeps one object per constant value and type, so comparing the pointers compares the
  // sizes. On a mismatch the access is marked whatever its indices are.
  if (!GetRecompileExecutionParameters(M, &LaunchX, nullptr, nullptr) ||
      LaunchX != Info.dimX)
    return true;
  Function &F = *C.getFunction();
  for (unsigned I = 0, E = C.arg_size() - 1; I != E; ++I)
    if (!isOwnIndex(C.getArgOperand(I + 1), I, F))
      return true;
  return false;
}

bool RSReplaceRsGetElementAtPass::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  Utility::ReplaceList List;
  List.mDeferredDelete = true;
  // The queries and placeholders declared on the way join this same function list, but their names
  // differ from the one looked for, so they are passed over.
  for (Function &F : M) {
    if (!F.isDeclaration() || !F.hasName() ||
        Utility::DemangleFunctionName(F.getName()) != "rsGetElementAt")
      continue;
    for (User *U : F.users()) {
      auto *C = dyn_cast<CallInst>(U);
      if (!C || C->getCalledFunction() != &F || C->arg_size() < 2)
        continue;
      LowerElementAddress(M, List, *C);
      if (!wantsPlaceholder(M, *C))
        continue;
      GlobalRuntimeInfo Info =
          GetGlobalRuntimeInfo(M, *CI, C->getArgOperand(0));
      unsigned Size = Utility::GetByteSizeOfType(Info.element->getType());
      SmallVector<LoadInst *, 4> Loads;
      // Finds loads that use the address directly or through a single bitcast; longer chains are
      // not followed.
      for (User *CU : C->users()) {
        if (auto *L = dyn_cast<LoadInst>(CU))
          Loads.push_back(L);
        else if (auto *BC = dyn_cast<BitCastInst>(CU))
          for (User *BU : BC->users())
            if (auto *L = dyn_cast<LoadInst>(BU))
              Loads.push_back(L);
      }
      // Only a load as large as the whole element is marked: with a 16-byte element, a 4-byte load
      // of one component is left alone.
      for (LoadInst *L : Loads)
        if (Utility::GetByteSizeOfType(L->getType()) == Size)
          InsertSamplePlaceholder(M, *C, *L);
    }
  }
  // Read before the list is applied, so the answer does not depend on what the list holds
  // afterwards.
  bool Changed = !List.empty();
  List.doIt();
  return Changed;
}

} // namespace

ModulePass *llvm::createRSReplaceRsGetElementAtPass() {
  return new RSReplaceRsGetElementAtPass();
}
