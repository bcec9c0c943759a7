//===- CallTranslation.cpp - Calls of built-ins and of defined functions --===//
//
// A call of a declared function is a built-in without a body, handed to the
// lowerings. A call of a defined function becomes a Varnex call of its own
// VarnexFunction, with arguments, stack position and result passed by
// copies; the callee is queued so the kernel's driver translates it too.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "utility/TypeLayout.h"

#include "ComputeInfo.h"
#include "ZRCTargetMachine.h"
#include "analysis/CoefficientUpdate.h"
#include "generator/CallLowering.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

const BuiltinLoweringRow *
llvm::findLoweringRow(ArrayRef<BuiltinLoweringRow> Rows, StringRef Name) {
  for (const BuiltinLoweringRow &Row : Rows)
    if (Name.startswith(Row.Prefix))
      return &Row;
  return nullptr;
}

bool llvm::lowerToNothing(VarnexGenerator &, const CallInst &, StringRef) {
  return true;
}

bool llvm::lowerByRows(ArrayRef<BuiltinLoweringRow> Rows, VarnexGenerator &G,
                       const CallInst &I, StringRef Name) {
  const BuiltinLoweringRow *Row = findLoweringRow(Rows, Name);
  return Row && Row->Handler(G, I, Name);
}

void VarnexGenerator::lowerBuiltinCall(const CallInst &I) {
  const GeneratorHooks *Hooks =
      mTargetMachine ? mTargetMachine->getGeneratorHooks() : nullptr;
  if (!Hooks)
    return;
  if (Hooks->Common && Hooks->Common->Lower(*this, I))
    return;
  unsigned API = psCI ? psCI->mAPI : ComputeInfo::API_None;
  if (API == ComputeInfo::API_None)
    return;
  const BuiltinLoweringTable *Table =
      API < NumLoweringAPIs ? Hooks->API[API] : nullptr;
  if (Table)
    Table->Lower(*this, I);
  else
    InvalidateKernel("Built-in calls of this API are not built yet");
}

void VarnexGenerator::TranslateCall(const CallInst &I) {
  const Function *Callee =
      dyn_cast<Function>(I.getCalledOperand()->stripPointerCasts());
  if (!Callee) {
    // Indirect calls are lowered before the generator runs.
    InvalidateKernel("Indirect calls are not supported");
    return;
  }
  if (CoefficientUpdate::isCoefficientUpdateTask(*Callee))
    return;

  if (Callee->isDeclaration()) {
    lowerBuiltinCall(I);
    return;
  }

  // Image and sampler slots are named by the kernel argument or constant
  // sampler behind each read: a function left a call, not inlined, has no
  // one argument behind its image or sampler parameter.
  if (psCI && isOpenCLModule())
    for (const Argument &Formal : Callee->args())
      if (psCI->isImage(&Formal) || psCI->isSampler(&Formal)) {
        InvalidateKernel("An image or sampler passed to a function that is "
                         "not inlined cannot be traced to one kernel argument");
        return;
      }

  if (!is_contained(mReachableFunctions, Callee))
    mReachableFunctions.push_back(Callee);
  VarnexFunction *Caller = mCurrentFunction;
  VarnexFunction *CalleeVF = CreateVarnexFunction(Callee);
  // Making the callee's function may not move the sink.
  mCurrentFunction = Caller;

  for (const Argument &Formal : Callee->args()) {
    unsigned N = Formal.getArgNo();
    if (N >= I.arg_size())
      break;
    VarnexOperand *Actual =
        GetValueOperand(I.getArgOperand(N), VXFMT_UNTYPED, SignKeep);
    EmitPlainInst(Caller, VXOP_MOV, Actual)->Dest =
        GetValueOperand(&Formal, VXFMT_UNTYPED, SignKeep);
  }
  if (CalleeVF->StackOperand && Caller->StackOperand)
    EmitPlainInst(Caller, VXOP_MOV, Caller->StackOperand)->Dest =
        CalleeVF->StackOperand;

  VarnexOperand *Self = GetValueOperand(Callee, VXFMT_UNTYPED, SignKeep);
  EmitPlainInst(Caller, VXOP_CALL, Self);

  if (!I.getType()->isVoidTy() && !I.use_empty() && CalleeVF->ReturnOperand) {
    VarnexOperand *Result = GetValueOperand(&I, VXFMT_UNTYPED, SignKeep);
    EmitPlainInst(Caller, VXOP_MOV,
                  RetypeOperand(CalleeVF->ReturnOperand, Result->Format))
        ->Dest = Result;
  }
}
