//===- ArgumentProcessingPass.cpp - Kernel parameters as element addresses ===//
//
// On the GPU a foreach kernel instance finds its element itself: its
// indices are its global ids, and its input and output elements live in
// the allocations bound to the globals ".input" + i and ".output0". Each
// pointer parameter becomes the address rsGetElementAt gives for the
// instance's element there; the index parameters become get_global_id.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "Utility.h"
#include "analysis/RSMetadata.h"
#include "analysis/RSTypes.h"
#include "utility/InvalidInput.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <string>
#include <vector>

using namespace llvm;

// Rewrites each foreach kernel so that it computes its own element addresses and indices instead
// of taking them as parameters. The pass takes the kernel list from ComputeInfo, settles one index
// count and one pair of callee declarations for the whole module, then handles each kernel alone.
// A kernel that fails a check is marked invalid and skipped, and the rest go on. Within a kernel
// the allocation globals are found or created by name and checked before the first instruction is
// inserted. Parameters lose their uses but stay in the signature.
GlobalVariable *getOrCreateGlobal(Module &M, Type *T, StringRef Name) {
  for (GlobalVariable &G : M.globals())
    if (G.getName() == Name)
      return &G;
  return new GlobalVariable(M, T, /*isConstant=*/false,
                            GlobalValue::ExternalLinkage,
                            Constant::getNullValue(T), Name);
}

namespace {

class ArgumentProcessingPass : public ModulePass {
public:
  static char ID;
  ArgumentProcessingPass() : ModulePass(ID) {}

  StringRef getPassName() const override { return "Argument Processing Pass"; }
  // The CFG survives because only straight-line instructions are added, at the top of entry
  // blocks.
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;
};

char ArgumentProcessingPass::ID = 0;

// The index count of rsGetElementAt from the driver's recompile row.
unsigned indexCount(const Module &M) {
  Constant *P1 = nullptr, *P2 = nullptr;
  if (!GetRecompileExecutionParameters(M, nullptr, &P1, &P2))
    return 3;
  auto *C1 = dyn_cast_or_null<ConstantInt>(P1);
  auto *C2 = dyn_cast_or_null<ConstantInt>(P2);
  if (!C1 || !C2 || !C2->isOne())
    return 3;
  return C1->isZero() ? 1 : 2;
}

// Ids are unsigned 32-bit values, so a 64-bit index parameter is zero-extended and a 16-bit one
// keeps the low bits.
Value *asIndex(IRBuilder<> &B, Value *Id, Type *T) {
  return Id->getType() == T || !T->isIntegerTy() ? Id
                                                 : B.CreateZExtOrTrunc(Id, T);
}

bool ArgumentProcessingPass::runOnModule(Module &M) {
  ComputeInfo &CI = getAnalysis<ComputeInfo>();
  LLVMContext &C = M.getContext();
  Type *I32 = Type::getInt32Ty(C);
  PointerType *AllocPtr = FindRSAllocationPointerType(M);
  if (!AllocPtr) {
    StructType *ST = StructType::getTypeByName(C, "struct.rs_allocation");
    if (!ST)
      ST = StructType::create(C, {I32->getPointerTo()}, "struct.rs_allocation");
    AllocPtr = ST->getPointerTo();
  }
  Type *AllocTy = AllocPtr->getPointerElementType();

  const char *GlobalIdName = "_Z13get_global_idj";
  // Null when the module already holds the name with another type; the kernel loop reports that,
  // so a module without kernels is not affected.
  Function *GlobalId =
      declareReadNone(M, GlobalIdName, FunctionType::get(I32, {I32}, false));
  unsigned R = indexCount(M);
  SmallVector<Type *, 4> Params = {AllocPtr};
  Params.append(R, I32);
  FunctionType *GetTy = FunctionType::get(Type::getInt8PtrTy(C), Params, false);
  std::string GetName = Utility::GetMangledName("rsGetElementAt", GetTy);
  Function *GetElementAt = declareReadNone(M, GetName, GetTy);

  std::vector<Function *> Kernels = CI.mForeachKernels;
  for (Function *K : Kernels) {
    if (!GlobalId || !GetElementAt) {
      Utility::MarkInvalidInput(
          *K, "The module declares " +
                  std::string(!GlobalId ? GlobalIdName : GetName) +
                  " with another type");
      continue;
    }
    RSKernelArguments Args = GetRSKernelArguments(*K);
    if (!Args.valid) {
      Utility::MarkInvalidInput(*K, "Failed to examine function arguments\n");
      continue;
    }
    // Every allocation global the kernel reads through, before any change.
    SmallVector<GlobalVariable *, 8> Globals;
    // Inputs come first and the output last, which the rewriting below relies on: two inputs and
    // an output give .input0, .input1, .output0.
    for (unsigned I = 0; I < Args.inputs.size(); ++I)
      Globals.push_back(
          getOrCreateGlobal(M, AllocTy, ".input" + std::to_string(I)));
    if (Args.output)
      Globals.push_back(getOrCreateGlobal(M, AllocTy, ".output0"));
    // The lookup goes by name alone, so a global that was already there may have any value type.
    auto Wrong = find_if(Globals, [&](const GlobalVariable *G) {
      return G->getValueType() != AllocTy;
    });
    if (Wrong != Globals.end()) {
      Utility::MarkInvalidInput(*K, "Global " + (*Wrong)->getName().str() +
                                        " is not an allocation");
      continue;
    }

    // At the top of the entry block the new values dominate every use of the parameters they
    // replace.
    IRBuilder<> B(&*K->getEntryBlock().getFirstInsertionPt());
    Value *Ids[3];
    // All three ids are made even when R is smaller, since a kernel may still take y or z as a
    // parameter.
    for (unsigned D = 0; D < 3; ++D)
      Ids[D] = Utility::CreateCall(B, GlobalId, {B.getInt32(D)},
                                   "id_" + std::to_string(D));
    // Passes the allocation and the first R ids; with R = 2 the call is (G, id_0, id_1). The call
    // returns an i8 pointer, hence the cast to the parameter's own type.
    auto Element = [&](GlobalVariable *G, Argument *P, const char *Name,
                       const char *Final) {
      SmallVector<Value *, 4> CallArgs = {G};
      CallArgs.append(Ids, Ids + R);
      Value *Addr = Utility::CreateCall(B, GetElementAt, CallArgs, Name);
      P->replaceAllUsesWith(B.CreatePointerCast(Addr, P->getType(), Final));
    };
    for (unsigned I = 0; I < Args.inputs.size(); ++I)
      Element(Globals[I], Args.inputs[I], "in_pointer", "in_final_pointer");
    if (Args.output)
      Element(Globals.back(), Args.output, "out_pointer", "out_final_pointer");
    Argument *Indices[3] = {Args.x, Args.y, Args.z};
    for (unsigned D = 0; D < 3; ++D)
      if (Indices[D])
        Indices[D]->replaceAllUsesWith(
            asIndex(B, Ids[D], Indices[D]->getType()));
  }
  // Reported as changed even without kernels, because declarations may have been added above.
  return true;
}

} // namespace

ModulePass *llvm::createArgumentProcessingPass() {
  return new ArgumentProcessingPass();
}

// Returns null if the name is taken by something other than a function of exactly this type, so
// callers must check. The attributes also go on a declaration that already existed; they let LLVM
// merge equal calls and drop unused ones.
Function *declareReadNone(Module &M, StringRef Name, FunctionType *FT) {
  FunctionCallee Callee = M.getOrInsertFunction(Name, FT);
  auto *F = dyn_cast<Function>(Callee.getCallee());
  if (!F || F->getFunctionType() != FT)
    return nullptr;
  F->addFnAttr(Attribute::ReadNone);
  F->addFnAttr(Attribute::NoUnwind);
  return F;
}
