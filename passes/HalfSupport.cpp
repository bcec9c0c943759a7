//===- HalfSupport.cpp - Make the form of every half value explicit -------===//
//
// A half value lives in one of two forms: true, the 16-bit pattern of memory,
// kernel arguments and bit reinterpretation; or fake, the form in which
// arithmetic, compares and calls work. Each value gets one form, decided for
// the whole function before anything changes, and wherever a use needs the
// other form a call of "__GetTrueHalfN" or "__GetFakeHalfN" (no body; the
// call lowering emits the change) stands in between. A value is converted at
// most once in each direction per function.
//
// PHIs, selects and vector element operations take the form of what they
// merge; along loop back edges that is only known after iterating, so the
// forms are computed to a fixed point first. A PHI that merges both forms is
// kept true and gets a fake twin beside it.
//
// A function with an instruction the pass has no rule for is left unchanged
// and refused, so that its kernels fail with the reason.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "ComputeInfo.h"
#include "CustomCFG.h"
#include "platform/kvt/VxIntrinsics.h"
#include "utility/Calls.h"
#include "utility/InvalidInput.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Support/raw_ostream.h"

#include <map>
#include <string>

using namespace llvm;

namespace {

bool isHalfTyped(const Type *T) {
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    T = VT->getElementType();
  return T->isHalfTy();
}

bool isHalfTyped(const Value *V) { return isHalfTyped(V->getType()); }

// Undecided < True < Fake < Mixed: a value's form only moves up while the
// forms are iterated, so the iteration ends. Mixed is a PHI kept true with
// a fake twin.
enum Form : uint8_t { Undecided, True, Fake, Mixed };

// One operand that must reach its user in a given form.
struct Need {
  unsigned Operand;
  Form Wanted;
  bool ConvertConstants;
};

StringRef calleeName(const CallInst &CI) {
  const Function *F = CI.getCalledFunction();
  return F ? F->getName() : StringRef();
}

StringRef bareCalleeName(const CallInst &CI) {
  return Utility::DemangleFunctionName(calleeName(CI));
}

bool isLaneCountWithFunction(unsigned Lanes) {
  return Lanes == 1 || Lanes == 2 || Lanes == 3 || Lanes == 4 || Lanes == 8 ||
         Lanes == 16;
}

class HalfSupport : public ModulePass {
public:
  static char ID;
  HalfSupport() : ModulePass(ID) {}
  ~HalfSupport() override = default;
  StringRef getPassName() const override { return "HalfSupportPass"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;

private:
  Module *Mod = nullptr;
  ComputeInfo *CI = nullptr;
  // The conversion functions by direction (0 true, 1 fake) and type.
  std::map<std::pair<unsigned, Type *>, Function *> Conversions;

  // Per function.
  Function *Fn = nullptr;
  DenseMap<const Value *, Form> Forms;
  SmallVector<Instruction *, 64> Worklist;
  SmallVector<Instruction *, 32> Merging;
  std::map<Value *, Value *> TrueVersions, FakeVersions;
  std::string Refusal;

  bool runOnFunction(Function &F);
  void clear();
  bool classify(Instruction &I);
  Form computeMergeForm(const Instruction &I) const;
  void iterateForms();
  void needs(Instruction &I, SmallVectorImpl<Need> &Out) const;
  bool checkConversions();
  void rewrite();

  bool isTrue(const Value *V) const;
  bool isFake(const Value *V) const;
  Form formOf(const Value *V) const;
  Function *conversion(bool ToFake, Type *T);
  Value *makeForm(Value *V, Form Wanted, bool ConvertConstants);
  Value *makeFakeHalf(Value *V, bool ConvertConstants = false) {
    return makeForm(V, Fake, ConvertConstants);
  }
  void refuse(const Instruction &I, const Twine &Why);
};

} // namespace

char HalfSupport::ID = 0;

void HalfSupport::clear() {
  Forms.clear();
  Worklist.clear();
  Merging.clear();
  TrueVersions.clear();
  FakeVersions.clear();
  Refusal.clear();
}

void HalfSupport::refuse(const Instruction &I, const Twine &Why) {
  if (!Refusal.empty())
    return;
  std::string Text;
  raw_string_ostream OS(Text);
  I.print(OS);
  Refusal = ("Half values in " + Fn->getName() + ": " + Why + ": " +
             StringRef(OS.str()).ltrim())
                .str();
}

Form HalfSupport::formOf(const Value *V) const {
  auto It = Forms.find(V);
  return It == Forms.end() ? Undecided : It->second;
}

// Constants need no conversion to be read as true halves; a mixed PHI is
// itself the true one.
bool HalfSupport::isTrue(const Value *V) const {
  Form F = formOf(V);
  return isa<Constant>(V) || F == True || F == Mixed;
}

bool HalfSupport::isFake(const Value *V) const { return formOf(V) == Fake; }

// Records the form of a half-typed instruction whose form its kind fixes;
// puts instructions that merge forms, and instructions with half operands,
// on the lists. False when the pass has no rule for the instruction.
bool HalfSupport::classify(Instruction &I) {
  bool HalfOperand = false;
  for (const Use &Op : I.operands())
    HalfOperand |= isHalfTyped(Op.get());

  if (!isHalfTyped(&I)) {
    if (!HalfOperand)
      return true;
    if (isa<StoreInst>(I) || isa<BitCastInst>(I) || isa<CmpInst>(I) ||
        isa<CallInst>(I) || isa<FPExtInst>(I) || isa<ReturnInst>(I) ||
        isa<FPToSIInst>(I) || isa<FPToUIInst>(I) || isa<InsertValueInst>(I)) {
      Worklist.push_back(&I);
      return true;
    }
    refuse(I, "no rule for an instruction with a half operand");
    return false;
  }

  Form F = Undecided;
  bool Merges = false;
  // Aggregates hold their halves as memory does.
  if (isa<LoadInst>(I) || isa<BitCastInst>(I) || isa<FPTruncInst>(I) ||
      isa<ExtractValueInst>(I)) {
    F = True;
  } else if (isa<SIToFPInst>(I) || isa<UIToFPInst>(I)) {
    F = Fake;
  } else if (isa<BinaryOperator>(I) || isa<UnaryOperator>(I)) {
    // fneg is arithmetic like any other.
    F = Fake;
  } else if (auto *Call = dyn_cast<CallInst>(&I)) {
    StringRef Name = calleeName(*Call);
    StringRef Bare = bareCalleeName(*Call);
    if (Name.startswith("llvm."))
      F = kvt::getVxIntrinsic(*Call) == kvt::zrc_loadalias ? True : Fake;
    else if (Bare.startswith("read_imageh"))
      F = Fake;
    else if (Bare.startswith("as_half"))
      F = True;
    else if (Bare.startswith("convert_half"))
      F = Call->arg_size() &&
                  Utility::GetPrimitiveType(Call->getArgOperand(0)->getType())
                      ->isFloatTy()
              ? True
              : Fake;
    else
      F = Fake; // results of calls travel in the fake form
  } else if (isa<PHINode>(I) || isa<SelectInst>(I) ||
             isa<InsertElementInst>(I) || isa<ExtractElementInst>(I) ||
             isa<ShuffleVectorInst>(I) || isa<FreezeInst>(I)) {
    Merges = true;
  } else {
    refuse(I, "no rule for a half-typed instruction");
    return false;
  }

  if (Merges)
    Merging.push_back(&I);
  else
    Forms[&I] = F;
  if (Merges || HalfOperand)
    Worklist.push_back(&I);
  return true;
}

// The form a merging instruction takes from the forms of what it merges as
// far as they are known; Undecided while none is.
Form HalfSupport::computeMergeForm(const Instruction &I) const {
  auto Known = [&](const Value *V) {
    return isa<Constant>(V) || formOf(V) != Undecided;
  };
  if (auto *PN = dyn_cast<PHINode>(&I)) {
    bool AnyTrue = false, AnyFake = false;
    for (const Value *V : PN->incoming_values()) {
      AnyTrue |= isTrue(V);
      AnyFake |= isFake(V);
    }
    if (AnyTrue && AnyFake)
      return Mixed;
    return AnyTrue ? True : AnyFake ? Fake : Undecided;
  }
  if (isa<SelectInst>(I) || isa<ShuffleVectorInst>(I)) {
    const Value *A = I.getOperand(isa<SelectInst>(I) ? 1 : 0);
    const Value *B = I.getOperand(isa<SelectInst>(I) ? 2 : 1);
    if (!Known(A) && !Known(B))
      return Undecided;
    if (!Known(A) || !Known(B)) {
      const Value *K = Known(A) ? A : B;
      return isTrue(K) ? True : Fake;
    }
    return isTrue(A) && isTrue(B) ? True : Fake;
  }
  if (auto *IE = dyn_cast<InsertElementInst>(&I)) {
    const Value *Vec = IE->getOperand(0), *Elt = IE->getOperand(1);
    if (isa<Constant>(Vec)) {
      if (!Known(Elt))
        return Undecided;
      return isTrue(Elt) ? True : Fake;
    }
    if (!Known(Vec))
      return Undecided;
    return isTrue(Vec) ? True : Fake;
  }
  // Element extraction and freeze take their first operand's form.
  const Value *Src = I.getOperand(0);
  if (!Known(Src))
    return Undecided;
  return isTrue(Src) ? True : Fake;
}

void HalfSupport::iterateForms() {
  // Each form only moves up, so this ends after a few rounds.
  for (bool Changed = true; Changed;) {
    Changed = false;
    for (Instruction *I : Merging) {
      Form Old = formOf(I);
      Form New = computeMergeForm(*I);
      if (!isa<PHINode>(I) && New == Mixed)
        New = Fake;
      if (New > Old) {
        Forms[I] = New;
        Changed = true;
      }
    }
  }
  // What merges only undecided values, around a cycle, is fake.
  for (Instruction *I : Merging)
    if (formOf(I) == Undecided)
      Forms[I] = Fake;
}

// The forms the half operands of a worklist instruction must arrive in.
void HalfSupport::needs(Instruction &I, SmallVectorImpl<Need> &Out) const {
  auto All = [&](Form F, bool Constants) {
    for (unsigned K = 0, E = I.getNumOperands(); K != E; ++K)
      if (isHalfTyped(I.getOperand(K)))
        Out.push_back({K, F, Constants});
  };
  Form Own = formOf(&I);
  if (isa<BitCastInst>(I) || isa<StoreInst>(I) || isa<FPExtInst>(I) ||
      isa<InsertValueInst>(I)) {
    // Bits, memory, aggregates and widening start from the 16-bit form.
    All(True, false);
  } else if (isa<BinaryOperator>(I) || isa<UnaryOperator>(I) ||
             isa<CmpInst>(I) || isa<ReturnInst>(I) || isa<FPToSIInst>(I) ||
             isa<FPToUIInst>(I)) {
    All(Fake, false);
  } else if (isa<PHINode>(I)) {
    // A mixed PHI's twin is filled separately.
    All(Own == Fake ? Fake : True, false);
  } else if (isa<SelectInst>(I) || isa<InsertElementInst>(I) ||
             isa<ExtractElementInst>(I) || isa<FreezeInst>(I)) {
    All(Own, false);
  } else if (isa<ShuffleVectorInst>(I)) {
    All(Own, Own == Fake);
  } else if (auto *Call = dyn_cast<CallInst>(&I)) {
    StringRef Bare = bareCalleeName(*Call);
    bool FirstIsHalf = Call->arg_size() && isHalfTyped(Call->getArgOperand(0));
    if (Bare.startswith("convert_half"))
      return;
    if (Bare.startswith("convert_float")) {
      if (FirstIsHalf)
        Out.push_back({0, True, false});
      return;
    }
    if (Bare.startswith("convert_")) {
      if (FirstIsHalf)
        Out.push_back({0, Fake, true});
      return;
    }
    for (unsigned K = 0, E = Call->arg_size(); K != E; ++K)
      if (isHalfTyped(Call->getArgOperand(K)))
        Out.push_back({K, Fake, true});
  }
}

// Every conversion the rewrite will make must have a function; checked
// before anything changes.
bool HalfSupport::checkConversions() {
  auto Check = [&](const Instruction &I, const Value *V, Form Wanted,
                   bool Constants) {
    bool Needed = Wanted == True
                      ? !isTrue(V)
                      : !isFake(V) && (Constants || !isa<Constant>(V));
    if (!Needed)
      return true;
    unsigned Lanes = 1;
    if (auto *VT = dyn_cast<FixedVectorType>(V->getType()))
      Lanes = VT->getNumElements();
    if (!isLaneCountWithFunction(Lanes)) {
      refuse(I, "no conversion for " + std::to_string(Lanes) + " lanes");
      return false;
    }
    if (!conversion(Wanted == Fake, V->getType())) {
      refuse(I, "a conversion function is declared with another type");
      return false;
    }
    return true;
  };
  SmallVector<Need, 4> Ns;
  for (Instruction *I : Worklist) {
    Ns.clear();
    needs(*I, Ns);
    for (const Need &N : Ns)
      if (!Check(*I, I->getOperand(N.Operand), N.Wanted, N.ConvertConstants))
        return false;
    if (auto *PN = dyn_cast<PHINode>(I))
      if (formOf(PN) == Mixed)
        for (Value *V : PN->incoming_values())
          if (!Check(*I, V, Fake, true))
            return false;
  }
  return true;
}

Function *HalfSupport::conversion(bool ToFake, Type *T) {
  Function *&Slot = Conversions[{ToFake ? 1u : 0u, T}];
  if (Slot)
    return Slot;
  std::string Name = ToFake ? "__GetFakeHalf" : "__GetTrueHalf";
  // A one-lane vector is not a scalar: it needs a declaration of its own.
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    Name += (VT->getNumElements() == 1 ? "V" : "") +
            std::to_string(VT->getNumElements());
  else
    Name += "1";
  FunctionCallee C =
      Mod->getOrInsertFunction(Name, FunctionType::get(T, {T}, false));
  auto *F = dyn_cast<Function>(C.getCallee());
  if (!F || F->getFunctionType() != FunctionType::get(T, {T}, false))
    return nullptr;
  F->addFnAttr(Attribute::ReadNone);
  Slot = F;
  return F;
}

// The value to use where the wanted form is needed.
Value *HalfSupport::makeForm(Value *V, Form Wanted, bool ConvertConstants) {
  bool ToFake = Wanted == Fake;
  if (ToFake ? isFake(V) || (isa<Constant>(V) && !ConvertConstants) : isTrue(V))
    return V;
  std::map<Value *, Value *> &Versions = ToFake ? FakeVersions : TrueVersions;
  auto Found = Versions.find(V);
  if (Found != Versions.end())
    return Found->second;
  Function *Callee = conversion(ToFake, V->getType());
  if (!Callee)
    return V; // checked before the rewrite began
  CallInst *C = Utility::CreateCall(Callee, {V}, "",
                                    Utility::InsertionPointAfter(V, *Fn));
  Forms[C] = Wanted;
  Versions[V] = C;
  (ToFake ? TrueVersions : FakeVersions)[C] = V;
  return C;
}

void HalfSupport::rewrite() {
  // Twins first, so that every use of a mixed PHI finds its fake form.
  SmallVector<std::pair<PHINode *, PHINode *>, 8> Twins;
  for (Instruction *I : Merging)
    if (auto *PN = dyn_cast<PHINode>(I))
      if (formOf(PN) == Mixed) {
        PHINode *Twin = PHINode::Create(
            PN->getType(), PN->getNumIncomingValues(), "", PN->getNextNode());
        Forms[Twin] = Fake;
        FakeVersions[PN] = Twin;
        TrueVersions[Twin] = PN;
        Twins.push_back({PN, Twin});
      }
  for (auto &[PN, Twin] : Twins)
    for (unsigned K = 0, E = PN->getNumIncomingValues(); K != E; ++K)
      Twin->addIncoming(makeFakeHalf(PN->getIncomingValue(K), true),
                        PN->getIncomingBlock(K));

  SmallVector<Need, 4> Ns;
  for (Instruction *I : Worklist) {
    Ns.clear();
    needs(*I, Ns);
    for (const Need &N : Ns) {
      Use &U = I->getOperandUse(N.Operand);
      Value *New = makeForm(U.get(), N.Wanted, N.ConvertConstants);
      if (New != U.get())
        U.set(New);
    }
  }
}

bool HalfSupport::runOnFunction(Function &F) {
  clear();
  Fn = &F;
  bool Kernel = CI->IsKernelFunc(&F);
  for (Argument &A : F.args())
    if (isHalfTyped(&A))
      Forms[&A] = Kernel ? True : Fake;

  for (BasicBlock *BB : Utility::TransversalBlockIterator(F, nullptr))
    for (Instruction &I : *BB)
      if (!classify(I))
        break;
  if (Refusal.empty()) {
    iterateForms();
    checkConversions();
  }
  if (!Refusal.empty()) {
    Utility::MarkInvalidInput(F, Refusal);
    return false;
  }
  if (Worklist.empty())
    return false;
  rewrite();
  return true;
}

bool HalfSupport::runOnModule(Module &M) {
  Mod = &M;
  CI = &getAnalysis<ComputeInfo>();
  bool Changed = false;
  for (Function &F : M)
    if (!F.isDeclaration())
      Changed |= runOnFunction(F);
  clear();
  return Changed;
}

ModulePass *llvm::createHalfSupportPass() { return new HalfSupport(); }
