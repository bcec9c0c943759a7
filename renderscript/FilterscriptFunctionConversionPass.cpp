//===- FilterscriptFunctionConversionPass.cpp - Kernels to pointer form ---===//
//
// A kernel-form foreach kernel takes its inputs by value and returns its
// output; the rest of the pipeline reads the pointer form only. Each such
// kernel gets a pointer-form wrapper that takes over its name and its
// foreach row and calls it; inlining then folds the kernel into it.
//
//===----------------------------------------------------------------------===//

#include "renderscript/Passes.h"

#include "ComputeInfo.h"
#include "LogMessage.h"
#include "Utility.h"
#include "analysis/RSMetadata.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <vector>

using namespace llvm;

namespace {

// Works in two halves. runOnModule picks the kernel-form kernels, has shapeOf sort their
// parameters into roles and declares a wrapper with the matching pointer-form parameters.
// BuildKernelWrapperBody then loads the inputs, calls the kernel, stores a returned value and
// hands over the name and signature. Both halves rely on the same wrapper parameter order: inputs,
// output, remaining parameters.
class FilterscriptFunctionConversionPass : public ModulePass {
public:
  static char ID;
  FilterscriptFunctionConversionPass() : ModulePass(ID) {}

  StringRef getPassName() const override {
    return "Filterscript Function Conversion Pass";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    // Existing functions keep their blocks; new code goes into new functions only.
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;
};

char FilterscriptFunctionConversionPass::ID = 0;

// Where K's parameters of each role start.
struct Shape {
  // At most one is set. With an output, a void return type means that the kernel writes through
  // its parameter 0; neither is set when the signature has no output.
  bool HiddenOutput, ValueOutput;
  // Indices into the kernel's own parameters. A hidden output and two inputs give FirstInput 1,
  // Inputs 2 and FirstRest 3.
  unsigned FirstInput, Inputs, FirstRest;
};

Shape shapeOf(const Function &K, const ForEachSignatureInfo &Info) {
  Shape S;
  S.ValueOutput = Info.out && !K.getReturnType()->isVoidTy();
  S.HiddenOutput = Info.out && K.getReturnType()->isVoidTy();
  S.FirstInput = S.HiddenOutput ? 1 : 0;
  S.Inputs = Info.inputCount;
  S.FirstRest = S.FirstInput + S.Inputs;
  return S;
}

void BuildKernelWrapperBody(Function &W, Function &K, uint32_t Signature,
                            const Shape &S) {
  IRBuilder<> B(BasicBlock::Create(W.getContext(), "body", &W));
  SmallVector<Value *, 8> Args;
  // Meaningful only with an output. Without one this index is the first remaining parameter or
  // past the end, so each use is guarded.
  unsigned OutPos = S.Inputs;
  // The arguments follow the kernel's order, where a hidden output comes first, not the wrapper's.
  if (S.HiddenOutput)
    Args.push_back(W.getArg(OutPos));
  for (unsigned I = 0; I < S.Inputs; ++I) {
    Argument *P = W.getArg(I);
    Type *Element = P->getType()->getPointerElementType();
    if (K.getArg(S.FirstInput + I)->getType()->isPointerTy()) {
      // The kernel may write its copy: never hand it the wrapper's pointer.
      AllocaInst *Local = B.CreateAlloca(Element);
      B.CreateStore(B.CreateLoad(Element, P, "loadedinput"), Local);
      Args.push_back(Local);
    } else {
      Args.push_back(B.CreateLoad(Element, P, "loadedinput"));
    }
  }
  // Two inputs and an output make the remaining parameters start at 3; without an output they
  // start at 2.
  unsigned Rest = S.Inputs + (S.HiddenOutput || S.ValueOutput ? 1 : 0);
  for (unsigned I = Rest; I < W.arg_size(); ++I)
    Args.push_back(W.getArg(I));
  // LLVM does not let a void value carry a name, hence the empty string.
  CallInst *Call = Utility::CreateCall(
      B, &K, Args, K.getReturnType()->isVoidTy() ? "" : "callwrapper");
  if (S.ValueOutput)
    B.CreateStore(Call, W.getArg(OutPos));
  B.CreateRetVoid();

  // The wrapper loses "tmp_wrapper" here and the kernel becomes nameless.
  W.takeName(&K);
  // With the kernel bit cleared, the test in runOnModule would skip a function with this
  // signature.
  if (!SetForEachSignature(W, Signature & ~uint32_t(RSSig_Kernel)))
    LogMessage(VX_LOG_WARNING, "unable to change the signature of the kernel.");
  K.addFnAttr(Attribute::AlwaysInline);
}

bool FilterscriptFunctionConversionPass::runOnModule(Module &M) {
  ComputeInfo &CI = getAnalysis<ComputeInfo>();
  std::vector<Function *> Kernels = CI.mKernels;
  bool Changed = false;
  for (Function *K : Kernels) {
    uint32_t Signature = GetForEachSignature(*K);
    if (!(Signature & RSSig_Kernel))
      continue;
    ForEachSignatureInfo Info = DecodeForEachSignature(*K);
    Shape S = shapeOf(*K, Info);
    if (S.FirstRest > K->arg_size())
      continue; // the signature promises more inputs than there are
    SmallVector<Type *, 8> Params;
    SmallVector<std::string, 8> Names;
    for (unsigned I = 0; I < S.Inputs; ++I) {
      Argument *In = K->getArg(S.FirstInput + I);
      Type *T = In->getType();
      // A by-value float input becomes float*; an input that is already a pointer keeps its type
      // and address space.
      Params.push_back(T->isPointerTy() ? T : T->getPointerTo());
      Names.push_back(In->getName().str());
    }
    if (S.ValueOutput) {
      Params.push_back(K->getReturnType()->getPointerTo());
      Names.push_back("out");
    } else if (S.HiddenOutput) {
      // FirstRest is at least 1 for a hidden output, so the size check above has proved that
      // parameter 0 exists.
      Params.push_back(K->getArg(0)->getType());
      Names.push_back(K->getArg(0)->getName().str());
    }
    for (unsigned I = S.FirstRest; I < K->arg_size(); ++I) {
      Params.push_back(K->getArg(I)->getType());
      Names.push_back(K->getArg(I)->getName().str());
    }
    // The kernel still owns its name at this point, so the wrapper starts under a temporary one.
    Function *W = Function::Create(
        FunctionType::get(Type::getVoidTy(M.getContext()), Params, false),
        GlobalValue::ExternalLinkage, "tmp_wrapper", &M);
    W->setCallingConv(K->getCallingConv());
    for (unsigned I = 0; I < W->arg_size(); ++I)
      W->getArg(I)->setName(Names[I]);
    BuildKernelWrapperBody(*W, *K, Signature, S);
    Changed = true;
  }
  return Changed;
}

} // namespace

ModulePass *llvm::createFilterscriptFunctionConversionPass() {
  return new FilterscriptFunctionConversionPass();
}
