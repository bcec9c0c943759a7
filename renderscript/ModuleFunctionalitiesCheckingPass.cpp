//===- ModuleFunctionalitiesCheckingPass.cpp - What the GPU cannot run ----===//
//
// Only part of what a script may do runs on the GPU: this pass records the
// globals, functions and instructions the target cannot support with a
// reason, and renames every entry point that depends on one of them
// "KVT::UnsupportedKernel", so that it leaves the kernel lists. Invokable
// functions are always rejected: only foreach kernels are compiled.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"
#include "renderscript/RSFunctionLists.h"

#include "ComputeInfo.h"
#include "LogMessage.h"
#include "Utility.h"
#include "analysis/RSMetadata.h"
#include "analysis/RSTypes.h"
#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <string>

using namespace llvm;

namespace {

using kvt::VxIntrinsic;

// The intrinsics a kernel may call: checked like any function, or (NoCode)
// accepted at once.
struct AllowedIntrinsic {
  VxIntrinsic Number;
  bool NoCode;
};
const AllowedIntrinsic AllowedIntrinsics[] = {
    {kvt::cos, false},         {kvt::exp2, false},
    {kvt::fabs, false},        {kvt::floor, false},
    {kvt::fma, false},         {kvt::fmuladd, false},
    {kvt::lifetime_end, true}, {kvt::lifetime_start, true},
    {kvt::log2, false},        {kvt::memcpy, false},
    {kvt::memset, false},      {kvt::sin, false},
    {kvt::sqrt, false},        {kvt::uadd_with_overflow, false},
};

// LLVM 14's intrinsics that make no code and have no maker's number.
bool isCodelessIntrinsic(const Function &F) {
  switch (F.getIntrinsicID()) {
  case Intrinsic::dbg_declare:
  case Intrinsic::dbg_value:
  case Intrinsic::dbg_label:
  case Intrinsic::dbg_addr:
  case Intrinsic::experimental_noalias_scope_decl:
  case Intrinsic::assume:
  case Intrinsic::expect:
    return true;
  default:
    return false;
  }
}

using ReasonMap = MapVector<const Value *, std::string>;

// Inserting keeps an existing entry, so the first reason found for a key wins. Iteration follows
// insertion order, which keeps the reported reason stable between runs.
void record(ReasonMap &Map, const Value *Key, const std::string &Reason) {
  Map.insert({Key, Reason});
}

// The checks only collect: globals, their uses and functions are examined in that order, each
// finding going into one of three reason maps. RejectKernels then reads the maps and changes the
// module. CheckGlobalUses needs CheckGlobals to have run, because it skips globals already
// rejected.
class ModuleFunctionalitiesCheckingPass : public ModulePass {
public:
  static char ID;
  ModuleFunctionalitiesCheckingPass() : ModulePass(ID) {}

  StringRef getPassName() const override {
    return "Module functionalities checking";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;

private:
  // Set at the start of runOnModule, before any method that reads it.
  ComputeInfo *CI = nullptr;
  ReasonMap rejectedGlobals;
  ReasonMap rejectedFunctions;
  // The keys are users of globals and need not be instructions: a constant expression over an
  // allocation global can be one.
  ReasonMap unsupportedInstructions;

  // Returns true for an unsupported type and then sets Reason; on false Reason is left as it was.
  // Nested tells that T is an element of a structure, array or vector.
  static bool CheckType(Type *T, bool Nested, std::string &Reason);
  void CheckGlobals(Module &M);
  void CheckGlobalUses(Module &M);
  void CheckGlobalWrites(Value *V, SmallPtrSetImpl<Value *> &Visited);
  void CheckFunctions(Module &M);
  std::string CheckFunction(Function &F);
  std::string CheckBody(Function &F);
  bool RejectKernels(Module &M);
  static std::string GetValueNameOrNoName(const Value *V) {
    return V->hasName() ? V->getName().str() : "<no name>";
  }
};

char ModuleFunctionalitiesCheckingPass::ID = 0;

// Recurses into element and pointee types, and each level puts its own text before the inner
// reason. For { float, [4 x double] } the float passes, then the array yields "structure
// containing an unsupported type -> pointer to an unsupported type -> double-precision
// floating-point".
bool ModuleFunctionalitiesCheckingPass::CheckType(Type *T, bool Nested,
                                                  std::string &Reason) {
  if (T->isVoidTy())
    return false;
  if (auto *ST = dyn_cast<StructType>(T)) {
    // Must precede the opaque test, so that these types pass even when they have no body.
    if (IsRSAllocationType(ST) || IsRSSamplerType(ST))
      return false;
    if (ST->isOpaque()) {
      Reason = "opaque structure";
      return true;
    }
    for (Type *E : ST->elements()) {
      std::string Inner;
      if (CheckType(E, true, Inner)) {
        Reason = "structure containing an unsupported type -> " + Inner;
        return true;
      }
    }
    return false;
  }
  if (T->isArrayTy() || T->isPointerTy() || T->isVectorTy()) {
    // Also ends the recursion for a structure that holds a pointer to itself: the member is
    // refused before its pointee is visited.
    if (Nested && T->isPointerTy()) {
      Reason = "unsupported nested type";
      return true;
    }
    Type *Element = T->isPointerTy() ? T->getPointerElementType()
                    : T->isArrayTy() ? T->getArrayElementType()
                                     : cast<VectorType>(T)->getElementType();
    std::string Inner;
    // A pointee does not count as nested, so float** passes while [2 x float*] is refused. Arrays
    // and vectors share the pointer wording.
    if (CheckType(Element, !T->isPointerTy(), Inner)) {
      Reason = "pointer to an unsupported type -> " + Inner;
      return true;
    }
    return false;
  }
  // Types without a primitive size, such as labels and function types, give 0 here and pass. Among
  // integers i64 is still accepted and i128 is not.
  unsigned Bits = T->getPrimitiveSizeInBits().getFixedSize();
  if (T->isFloatingPointTy() && Bits > 32) {
    Reason = "double-precision floating-point";
    return true;
  }
  if (Bits > 64) {
    Reason = "size over 64-bits";
    return true;
  }
  return false;
}

// The first reason that applies to a global, empty for a supported one.
std::string globalReason(GlobalVariable &G,
                         bool (*CheckType)(Type *, bool, std::string &)) {
  Type *V = G.getValueType();
  // Arrays and vectors count with the scalars here, not as aggregates.
  bool Aggregate = V->isStructTy() || V->isPointerTy();
  // Applies even to constants, whereas a static scalar, array or vector is refused only when it is
  // not constant.
  if (Aggregate && G.hasLocalLinkage())
    return "global pointer with internal linkage";
  if (!Aggregate && G.hasLocalLinkage() && !G.isConstant())
    return "non compile time known static constant";
  std::string Reason;
  if (CheckType(V, false, Reason))
    return Reason;
  // Looks at the outermost initialiser only, for example a getelementptr into another global;
  // plain and zero initialisers pass.
  if (G.hasInitializer() && isa<ConstantExpr>(G.getInitializer()))
    return "has constant expression as initialiser";
  // What still fails here is a constant of structure, pointer or half type, even if CheckType
  // accepted it.
  if (G.isConstant() && !V->isFloatTy() && !V->isIntegerTy() &&
      !V->isArrayTy() && !V->isVectorTy())
    return "unsupported type";
  return "";
}

void ModuleFunctionalitiesCheckingPass::CheckGlobals(Module &M) {
  for (GlobalVariable &G : M.globals()) {
    std::string Reason = globalReason(G, CheckType);
    if (!Reason.empty())
      record(rejectedGlobals, &G, Reason);
  }
}

void ModuleFunctionalitiesCheckingPass::CheckGlobalUses(Module &M) {
  for (GlobalVariable &G : M.globals()) {
    // A kernel that uses a rejected global is refused for that alone, so its uses need no look.
    if (rejectedGlobals.count(&G))
      continue;
    // These objects are handles: they may be passed to calls or chosen between, and any other use
    // is recorded.
    if (IsRSAllocationPointerType(G.getType()) ||
        IsRSSamplerPointerType(G.getType())) {
      for (User *U : G.users())
        if (!isa<CallInst>(U) && !isa<PHINode>(U) && !isa<SelectInst>(U))
          record(unsupportedInstructions, U, "unsupported usage");
      continue;
    }
    if (IsPointerToPointerType(G.getType()))
      continue;
    for (User *U : G.users())
      if (isa<Instruction>(U)) {
        // The set is fresh for each direct user. An instruction reached from two of them is walked
        // twice, but record keeps one entry.
        SmallPtrSet<Value *, 16> Visited;
        CheckGlobalWrites(U, Visited);
      }
  }
}

// Follows everything computed from a global's address until it meets a load, a write or a call.
// With a getelementptr, a bitcast and a store in a row, the store is what gets recorded. Visited
// stops the walk from circling through PHI nodes.
void ModuleFunctionalitiesCheckingPass::CheckGlobalWrites(
    Value *V, SmallPtrSetImpl<Value *> &Visited) {
  if (!Visited.insert(V).second)
    return;
  auto *I = dyn_cast<Instruction>(V);
  // A loaded value is a copy, so what happens to it afterwards cannot change the global.
  if (!I || isa<LoadInst>(I))
    return;
  // An atomic update writes as surely as an exchange does.
  if (isa<StoreInst>(I) || isa<AtomicCmpXchgInst>(I) || isa<AtomicRMWInst>(I)) {
    record(unsupportedInstructions, I, "writing into global variable");
    return;
  }
  if (auto *Call = dyn_cast<CallBase>(I)) {
    Function *Callee = Call->getCalledFunction();
    // Without a known callee nothing can show that the global stays unwritten.
    if (!Callee) {
      record(unsupportedInstructions, I, "invoking indirectly a function");
      return;
    }
    StringRef Name = Utility::DemangleFunctionName(Callee->getName());
    // Either attribute rules out writes; the three named functions are accepted without one. Calls
    // to other functions are recorded, whether or not they really write.
    if (Callee->hasFnAttribute(Attribute::ReadNone) ||
        Callee->hasFnAttribute(Attribute::ReadOnly) ||
        Name == "rsMatrixMultiply" || Name == "printf" || Name == "__rsDebug")
      return;
    record(unsupportedInstructions, I,
           "calling a function that might write into global variable");
    return;
  }
  // The end of a chain. A computation nobody uses is harmless unless it may write to memory
  // itself.
  if (I->use_empty()) {
    if (I->mayWriteToMemory())
      record(unsupportedInstructions, I, "may write into global variable");
    return;
  }
  for (User *U : I->users())
    if (isa<Instruction>(U))
      CheckGlobalWrites(U, Visited);
}

// Returns the first reason against F, or an empty string. Foreachable functions skip the intrinsic
// and name tests and go straight to CheckBody.
std::string ModuleFunctionalitiesCheckingPass::CheckFunction(Function &F) {
  if (is_contained(CI->mInvokableFunctions, &F))
    return "non-foreachable function";
  if (!CI->IsForeachable(&F)) {
    VxIntrinsic V = kvt::getVxIntrinsic(&F);
    const AllowedIntrinsic *Allowed = nullptr;
    // A number of zero matches no row.
    for (const AllowedIntrinsic &A : AllowedIntrinsics)
      if (V && A.Number == V)
        Allowed = &A;
    if ((Allowed && Allowed->NoCode) || isCodelessIntrinsic(F))
      return "";
    // An allowed intrinsic skips the name tests but not CheckBody, so one taking a double is still
    // refused for its argument type.
    if (!Allowed) {
      StringRef N = Utility::DemangleFunctionName(F.getName());
      if (N.size() >= 3 && N.startswith("rsg"))
        return "graphical renderscript function";
      if (N.size() >= 3 && N.startswith("rsGetElementAtYuv"))
        return "YUV version of rsGetElementAt is not supported";
      // An unknown name alone is no reason: a function with a body is judged by that body, a
      // declaration has none to judge.
      if (!IsRSSupportedFunctionName(N) && F.isDeclaration())
        return "unknown type of function";
    }
  }
  return CheckBody(F);
}

std::string ModuleFunctionalitiesCheckingPass::CheckBody(Function &F) {
  if (CI->IsForeachable(&F)) {
    RSKernelArguments Args = GetRSKernelArguments(F);
    if (!Args.valid)
      return "impossible to check the arguments";
    // An unused user data argument is tolerated.
    if (Args.usrData && !Args.usrData->use_empty())
      return "user data argument is not supported";
    // Kernel data is limited to 32 bits per component, tighter than CheckType's 64. A <4 x float>
    // passes with 32 bits per lane, an i64 does not. The arguments must be pointers, since the
    // pointee is what gets measured.
    auto Wide = [](Argument *A) {
      Type *T = A->getType()->getPointerElementType();
      if (auto *VT = dyn_cast<VectorType>(T))
        T = VT->getElementType();
      return T->getPrimitiveSizeInBits().getFixedSize() > 32;
    };
    for (Argument *In : Args.inputs)
      if (Wide(In))
        return "unsupported In type";
    if (Args.output && Wide(Args.output))
      return "unsupported Out type";
  }
  for (Argument &A : F.args()) {
    std::string Reason;
    if (CheckType(A.getType(), false, Reason))
      return "unsupported type for argument " + GetValueNameOrNoName(&A) +
             " -> " + Reason;
  }
  // Result types are checked, so extending a float to double in the body is enough to refuse the
  // function. A declaration has no instructions and passes this loop.
  for (Instruction &I : instructions(F)) {
    std::string Reason;
    if (CheckType(I.getType(), false, Reason))
      return "unsupported instruction type -> " + Reason;
    auto *Call = dyn_cast<CallInst>(&I);
    Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    // The argument count is tested first, so that operands 0 and 1 exist when they are read.
    if (Callee &&
        Utility::DemangleFunctionName(Callee->getName()) == "rsSample" &&
        (Call->arg_size() < 2 ||
         !CI->GetOriginalPointer(Call->getArgOperand(0)) ||
         !CI->GetOriginalPointer(Call->getArgOperand(1))))
      return "cannot determine original pointers for call to rsSample";
  }
  return "";
}

void ModuleFunctionalitiesCheckingPass::CheckFunctions(Module &M) {
  // Declarations are checked too. A rejected function costs nothing until RejectKernels finds a
  // kernel that depends on it.
  for (Function &F : M) {
    std::string Reason = CheckFunction(F);
    if (!Reason.empty())
      record(rejectedFunctions, &F, Reason);
  }
}

// Each kernel gets one reason, tried in this order: its own rejection, a rejected global, a
// rejected function, an unsupported instruction. All kernels are judged before the first is
// renamed, so every ComputeInfo query sees the module unchanged.
bool ModuleFunctionalitiesCheckingPass::RejectKernels(Module &M) {
  MapVector<Function *, std::string> Rejected;
  for (Function *E : CI->mKernels) {
    std::string Reason;
    auto Found = rejectedFunctions.find(E);
    if (Found != rejectedFunctions.end())
      Reason = Found->second;
    for (auto &G : rejectedGlobals) {
      // Stops the search both when an earlier stage gave a reason and when the previous round did;
      // the next two loops work alike.
      if (!Reason.empty())
        break;
      if (CI->IsGlobalUsedBy(cast<GlobalVariable>(G.first), E))
        Reason = "uses unsupported global " + GetValueNameOrNoName(G.first) +
                 " -> " + G.second;
    }
    for (auto &R : rejectedFunctions) {
      if (!Reason.empty())
        break;
      if (CI->IsCalledFromFunction(cast<Function>(R.first), E))
        Reason = "calls unsupported function " + GetValueNameOrNoName(R.first) +
                 " -> " + R.second;
    }
    for (auto &I : unsupportedInstructions) {
      if (!Reason.empty())
        break;
      if (CI->IsUserReachableFromFunction(cast<User>(I.first), *E))
        Reason = "can reach unsupported instruction -> " + I.second;
    }
    if (!Reason.empty())
      Rejected.insert({E, Reason});
  }
  // Rejected functions or instructions that no kernel depends on leave the module as it is.
  if (Rejected.empty() && rejectedGlobals.empty())
    return false;
  for (auto &R : Rejected) {
    // Copied before the renaming, so the log shows the script's own name.
    std::string Name = R.first->getName().str();
    LogMessage(VX_LOG_TRACE, "Rejected Kernel %s: %s", Name.c_str(),
               R.second.c_str());
    R.first->setLinkage(GlobalValue::InternalLinkage);
    // LLVM requires default visibility on symbols with local linkage.
    R.first->setVisibility(GlobalValue::DefaultVisibility);
    // LLVM makes names unique by adding a suffix, so with several rejected kernels only one has
    // exactly this name.
    R.first->setName("KVT::UnsupportedKernel");
  }
  for (auto &G : rejectedGlobals) {
    auto *GV = cast<GlobalVariable>(const_cast<Value *>(G.first));
    // Allocation globals keep their linkage and are not logged.
    if (IsRSAllocationPointerType(GV->getType()))
      continue;
    std::string Name = GV->getName().str();
    LogMessage(VX_LOG_TRACE, "Rejected Global %s: %s", Name.c_str(),
               G.second.c_str());
    GV->setLinkage(GlobalValue::InternalLinkage);
    GV->setVisibility(GlobalValue::DefaultVisibility);
  }
  return true;
}

bool ModuleFunctionalitiesCheckingPass::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  CheckGlobals(M);
  CheckGlobalUses(M);
  CheckFunctions(M);
  if (rejectedGlobals.empty() && rejectedFunctions.empty() &&
      unsupportedInstructions.empty())
    return false;
  return RejectKernels(M);
}

} // namespace

ModulePass *llvm::createModuleFunctionalitiesCheckingPass() {
  return new ModuleFunctionalitiesCheckingPass();
}
