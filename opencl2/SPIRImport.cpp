//===- SPIRImport.cpp - Accept and retarget a SPIR module -----------------===//
//
// The first pass of an OpenCL compile. A module in the target's own triple
// passes untouched; a SPIR 1.2 module whose types the target can hold is
// retargeted, its printf arguments narrowed to float, its string constants
// moved to the constant address space and its functions marked nounwind
// (and barrier noduplicate). Any other module fails every kernel with the
// reason, so the compile reports failure instead of an empty program. A
// kernel whose "opencl.kernels" record is wrong, or that reaches an atomic
// operation on __constant memory, fails alone.
//
//===----------------------------------------------------------------------===//

#include "opencl2/Passes.h"

#include "LogMessage.h"
#include "utility/Calls.h"
#include "utility/InvalidInput.h"
#include "utility/Lists.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetMachine.h"

#include <functional>
#include <string>

using namespace llvm;

bool llvm::IsSupportedType(Type *T) {
  SmallPtrSet<Type *, 8> Visiting;
  std::function<bool(Type *)> Supported = [&](Type *T) -> bool {
    T = Utility::GetPrimitiveType(T);
    if (auto *S = dyn_cast<StructType>(T)) {
      if (S->isOpaque())
        return S->hasName() && S->getName().size() >= 7 &&
               S->getName().startswith("opencl.");
      // A struct reached again through a pointer to itself is being checked.
      if (!Visiting.insert(S).second)
        return true;
      for (Type *E : S->elements())
        if (!Supported(E))
          return false;
      return true;
    }
    if (auto *I = dyn_cast<IntegerType>(T))
      return I->getBitWidth() <= 64;
    if (T->isFloatingPointTy())
      return T->isHalfTy() || T->isFloatTy();
    return true;
  };
  return Supported(T);
}

namespace {

class SPIRImport : public ModulePass {
public:
  static char ID;
  explicit SPIRImport(StringRef TargetTriple)
      : ModulePass(ID), mTargetTriple(TargetTriple.str()) {}
  StringRef getPassName() const override { return "SPIR import pass"; }
  bool runOnModule(Module &M) override;

private:
  std::string mTargetTriple;
};

} // namespace

char SPIRImport::ID = 0;

namespace {

bool isTargetTriple(StringRef T) { return T == "zrc" || T == "zrc64"; }

// The kernels fail with the reason; the rest of the module is compiled as
// far as it goes, which is harmless since no kernel is translated.
void refuseModule(Module &M, const Twine &Reason) {
  std::string Message = ("SPIR import: " + Reason).str();
  bool Marked = false;
  if (NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels"))
    for (const MDNode *Node : Kernels->operands())
      if (Node->getNumOperands() > 0)
        if (auto *K =
                mdconst::dyn_extract_or_null<Function>(Node->getOperand(0))) {
          // One log line for the module, one mark for each kernel.
          if (Marked)
            K->addFnAttr(Utility::InvalidInputAttribute, Message);
          else
            Utility::MarkInvalidInput(*K, Message);
          Marked = true;
        }
  if (!Marked)
    LogMessage(VX_LOG_ERROR, "%s", Message.c_str());
}

std::string typeName(Type *T) {
  std::string S;
  raw_string_ostream OS(S);
  T->print(OS);
  return OS.str();
}

bool isKernel(const Module &M, const Function &F) {
  if (const NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels"))
    for (const MDNode *Node : Kernels->operands())
      if (Node->getNumOperands() > 0 &&
          mdconst::dyn_extract_or_null<Function>(Node->getOperand(0)) == &F)
        return true;
  return false;
}

// The first type the target cannot hold among F's arguments and used
// results; null when there is none.
Type *findUnsupportedType(Function &F) {
  for (Argument &A : F.args())
    if (!IsSupportedType(A.getType()))
      return A.getType();
  for (Instruction &I : instructions(F))
    if (!I.getType()->isVoidTy() && !I.use_empty() &&
        !IsSupportedType(I.getType()))
      return I.getType();
  return nullptr;
}

// Variadic promotion widens every float printf argument to double, which the
// target has not: print the float itself. A double constant is narrowed to
// the float nearest it.
Value *narrowPrintfArgument(Value *V) {
  if (auto *Ext = dyn_cast<FPExtInst>(V)) {
    Type *From = Ext->getOperand(0)->getType();
    if (From->getScalarType()->isFloatTy())
      return Ext->getOperand(0);
    return nullptr;
  }
  if (auto *C = dyn_cast<ConstantFP>(V))
    if (C->getType()->isDoubleTy()) {
      APFloat F = C->getValueAPF();
      bool LosesInfo = false;
      F.convert(APFloat::IEEEsingle(), APFloat::rmNearestTiesToEven,
                &LosesInfo);
      return ConstantFP::get(V->getContext(), F);
    }
  return nullptr;
}

void fixPrintfCalls(Module &M) {
  Function *Printf = M.getFunction("printf");
  if (!Printf)
    return;
  SmallVector<CallInst *, 8> Replaced;
  for (User *U : Printf->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->getCalledOperand() != Printf || Call->arg_size() < 2)
      continue;
    SmallVector<Value *, 8> Args(Call->args());
    bool Changed = false;
    for (unsigned I = 1; I < Args.size(); ++I)
      if (Value *Narrow = narrowPrintfArgument(Args[I])) {
        Args[I] = Narrow;
        Changed = true;
      }
    if (!Changed)
      continue;
    CallInst *New = Utility::CreateCall(Printf, Args, "", Call);
    New->takeName(Call);
    Call->replaceAllUsesWith(New);
    Utility::CopyMetaData(Call, New);
    Replaced.push_back(Call);
  }
  while (!Replaced.empty()) {
    Instruction *Old = Replaced.pop_back_val();
    SmallVector<Instruction *, 2> Operands;
    for (Value *Op : Old->operands())
      if (auto *I = dyn_cast<Instruction>(Op))
        Operands.push_back(I);
    Old->eraseFromParent();
    // The widenings that fed only the old call go with it, so that no
    // double value is left for the type check or the generator.
    for (Instruction *I : Operands)
      if (I->use_empty() && isa<FPExtInst>(I))
        I->eraseFromParent();
  }
}

bool isStringGlobal(const GlobalVariable &G) {
  if (G.use_empty() || G.getAddressSpace() != 0 || !G.hasInitializer())
    return false;
  auto *Array = dyn_cast<ArrayType>(G.getValueType());
  return Array && Array->getElementType()->isIntegerTy(8) &&
         (isa<ConstantDataArray>(G.getInitializer()) ||
          isa<ConstantAggregateZero>(G.getInitializer()));
}

void moveStringsToConstantSpace(Module &M) {
  SmallVector<GlobalVariable *, 8> Strings;
  for (GlobalVariable &G : M.globals())
    if (isStringGlobal(G))
      Strings.push_back(&G);
  for (GlobalVariable *G : Strings) {
    GlobalVariable *Copy = nullptr;
    SmallVector<ConstantExpr *, 4> Casts;
    for (User *U : G->users())
      if (auto *CE = dyn_cast<ConstantExpr>(U))
        if (CE->getOpcode() == Instruction::BitCast)
          Casts.push_back(CE);
    for (ConstantExpr *CE : Casts) {
      if (!Copy) {
        Copy = new GlobalVariable(M, G->getValueType(), /*isConstant=*/true,
                                  GlobalValue::PrivateLinkage,
                                  G->getInitializer(), G->getName(), G,
                                  G->getThreadLocalMode(), /*AddressSpace=*/2,
                                  /*isExternallyInitialized=*/false);
        Copy->setAlignment(G->getAlign());
      }
      // The address space changes with the cast.
      auto *To = cast<PointerType>(CE->getType());
      Constant *Replacement =
          CE->getType() == Copy->getType()
              ? static_cast<Constant *>(Copy)
              : ConstantExpr::getPointerCast(
                    Copy, PointerType::get(To->getPointerElementType(), 2));
      if (Replacement->getType() != CE->getType())
        Replacement = ConstantExpr::getAddrSpaceCast(Replacement, To);
      CE->replaceAllUsesWith(Replacement);
    }
  }
}

// What is wrong with one "opencl.kernels" record; empty when nothing is.
std::string kernelRecordProblem(const MDNode &Node, const Function &K,
                                SmallPtrSetImpl<const Function *> &Seen) {
  std::string Name = K.getName().str();
  if (!Seen.insert(&K).second)
    return "kernel " + Name + " is listed twice in \"opencl.kernels\"";
  if (K.getCallingConv() == CallingConv::SPIR_FUNC)
    return "the spir_func " + Name + " is listed as a kernel";
  // The generator would hand a mangled name off as the built-in's.
  if (Utility::DemangleFunctionName(K.getName()) != K.getName())
    return "kernel " + Name + " has a mangled name";
  for (unsigned I = 1; I < Node.getNumOperands(); ++I) {
    auto *Info = dyn_cast_or_null<MDNode>(Node.getOperand(I));
    auto *Key = Info && Info->getNumOperands()
                    ? dyn_cast_or_null<MDString>(Info->getOperand(0))
                    : nullptr;
    if (Key && Key->getString().startswith("kernel_arg_") &&
        Info->getNumOperands() - 1 != K.arg_size())
      return "\"" + Key->getString().str() + "\" of kernel " + Name +
             " gives " + std::to_string(Info->getNumOperands() - 1) +
             " values for " + std::to_string(K.arg_size()) + " arguments";
  }
  return "";
}

// Refuses each kernel whose record is wrong.
void refuseBadKernelRecords(Module &M) {
  NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels");
  if (!Kernels)
    return;
  SmallPtrSet<const Function *, 8> Seen;
  for (const MDNode *Node : Kernels->operands())
    if (Node && Node->getNumOperands() > 0)
      if (auto *K =
              mdconst::dyn_extract_or_null<Function>(Node->getOperand(0))) {
        std::string Problem = kernelRecordProblem(*Node, *K, Seen);
        if (!Problem.empty())
          Utility::MarkInvalidInput(*K, "SPIR import: " + Problem);
      }
}

bool isConstantPointer(const Value *V) {
  auto *PT = dyn_cast<PointerType>(V->getType());
  return PT && PT->getAddressSpace() == 2;
}

// An atomic operation on __constant memory, which OpenCL does not allow:
// an atomic instruction, or a call of an atomic built-in, on a pointer to
// address space 2.
void refuseConstantAtomics(Module &M) {
  for (Function &F : M)
    for (Instruction &I : instructions(F)) {
      const Value *Pointer = nullptr;
      if (auto *RMW = dyn_cast<AtomicRMWInst>(&I))
        Pointer = RMW->getPointerOperand();
      else if (auto *CX = dyn_cast<AtomicCmpXchgInst>(&I))
        Pointer = CX->getPointerOperand();
      else if (auto *Call = dyn_cast<CallInst>(&I))
        if (Function *Callee = Call->getCalledFunction())
          if (Call->arg_size() &&
              Utility::DemangleFunctionName(Callee->getName())
                  .startswith("atom"))
            Pointer = Call->getArgOperand(0);
      if (Pointer && isConstantPointer(Pointer)) {
        Utility::MarkInvalidInputWithCallers(
            F, "SPIR import: an atomic operation on __constant memory in " +
                   F.getName().str());
        break;
      }
    }
}

} // namespace

bool SPIRImport::runOnModule(Module &M) {
  StringRef Triple = M.getTargetTriple();
  if (isTargetTriple(Triple))
    return false;
  if (!M.getNamedMetadata("opencl.spir.version")) {
    refuseModule(M, "the module has no \"opencl.spir.version\"");
    return true;
  }
  if (Triple != "spir-unknown-unknown" && Triple != "spir64-unknown-unknown") {
    refuseModule(M, "unsupported target triple \"" + Triple + "\"");
    return true;
  }
  if (!M.getNamedMetadata("opencl.ocl.version")) {
    refuseModule(M, "the module has no \"opencl.ocl.version\"");
    return true;
  }

  refuseBadKernelRecords(M);
  refuseConstantAtomics(M);
  fixPrintfCalls(M);

  for (Function &F : M)
    if (Type *T = findUnsupportedType(F)) {
      refuseModule(M, "unsupported type " + typeName(T) + " in " +
                          (isKernel(M, F) ? "kernel " : "function ") +
                          F.getName());
      return true;
    }

  M.setTargetTriple(mTargetTriple);
  moveStringsToConstantSpace(M);

  for (Function &F : M) {
    F.addFnAttr(Attribute::NoUnwind);
    if (F.isDeclaration() &&
        Utility::DemangleFunctionName(F.getName()) == "barrier")
      F.addFnAttr(Attribute::NoDuplicate);
  }
  return true;
}

ModulePass *llvm::createSPIRImportPass(StringRef TargetTriple) {
  return new SPIRImport(isTargetTriple(TargetTriple) ? TargetTriple : "zrc64");
}

ModulePass *llvm::createSPIRImportPass(const TargetMachine *TM) {
  return createSPIRImportPass(TM ? TM->getTargetTriple().str()
                                 : std::string("zrc64"));
}
