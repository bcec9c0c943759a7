//===- BreakConstantExpressions.cpp - Constant expressions as instructions ===//
//
// The passes after it and the generator meet casts, address computations
// and vector builds only as instructions. Every constant expression operand,
// and every constant vector holding one, is computed once per function at
// the top of the entry block; the expressions left without uses are then
// destroyed.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <map>

using namespace llvm;

namespace {

class BreakConstantExpressions : public ModulePass {
public:
  static char ID;
  BreakConstantExpressions() : ModulePass(ID) {}
  ~BreakConstantExpressions() override = default;
  StringRef getPassName() const override {
    return "Break constant expressions";
  }
  bool runOnModule(Module &M) override;

private:
  bool runOnFunction(Function &F);
};

// Metadata (a debug value's operand) does not count as a use, yet destroying
// the constant would empty it.
bool isDead(Constant *C) {
  return C->use_empty() && !ValueAsMetadata::getIfExists(C);
}

// Vectors are accepted whatever they hold; process() later drops those without an expression.
bool isCandidate(const Value *V) {
  return isa<ConstantExpr>(V) || isa<ConstantVector>(V);
}

// Looking one level deep is enough, since a vector's elements cannot be vectors themselves.
bool holdsExpression(const ConstantVector *CV) {
  for (const Use &Op : CV->operands())
    if (isa<ConstantExpr>(Op.get()))
      return true;
  return false;
}

// Working state for one function. The worklist is filled first, process() runs until it is empty,
// then order() and destroyDeadConstants() follow in that sequence.
struct FunctionState {
  explicit FunctionState(Function &F) : Entry(F.getEntryBlock()) {}

  BasicBlock &Entry;
  SmallVector<Use *, 16> Worklist;
  // Maps a constant to the instruction that yields its value, for a vector the last insert of its
  // chain. Repeated uses in the function share that one instruction.
  std::map<Constant *, Instruction *> Cache;

  Instruction *insertionPoint() {
    // Looked up afresh each time, so a new instruction lands above those made earlier. A nested
    // expression, converted after its user, thus ends up above it unless it was already cached.
    return Entry.getFirstNonPHIOrDbgOrLifetime();
  }

  void pushOperands(Instruction *I) {
    for (Use &Op : I->operands())
      if (isCandidate(Op.get()))
        Worklist.push_back(&Op);
  }

  Instruction *convert(ConstantExpr *CE) {
    auto Found = Cache.find(CE);
    if (Found != Cache.end())
      return Found->second;
    Instruction *I = CE->getAsInstruction();
    I->insertBefore(insertionPoint());
    Cache[CE] = I;
    pushOperands(I);
    return I;
  }

  void process(Use &U) {
    Value *V = U.get();
    if (auto *CE = dyn_cast<ConstantExpr>(V)) {
      // The entry block dominates every use, including those on phi edges. Two phi entries for one
      // predecessor must agree, and they do because both receive the cached instruction.
      U.set(convert(CE));
      return;
    }
    auto *CV = cast<ConstantVector>(V);
    if (!holdsExpression(CV))
      return;
    auto Found = Cache.find(CV);
    if (Found != Cache.end()) {
      U.set(Found->second);
      return;
    }
    // Fixed before the loop so that the inserts follow one another in chain order, while the
    // elements converted on the way go in above them.
    Instruction *IP = insertionPoint();
    Type *I32 = Type::getInt32Ty(CV->getContext());
    // Plain elements are inserted too: a vector of 7 and a cast becomes two inserts, the first
    // into undef and the second into the first's result.
    Value *Chain = UndefValue::get(CV->getType());
    for (unsigned I = 0, E = CV->getNumOperands(); I != E; ++I) {
      Value *Elem = CV->getOperand(I);
      if (auto *CE = dyn_cast<ConstantExpr>(Elem))
        Elem = convert(CE);
      Chain = InsertElementInst::Create(Chain, Elem, ConstantInt::get(I32, I),
                                        "", IP);
    }
    auto *Last = cast<Instruction>(Chain);
    Cache[CV] = Last;
    U.set(Last);
  }

  // Reused instructions may stand below a later user among the new ones:
  // place every new instruction after the new ones it uses, all of them
  // still above the function's own instructions.
  void order() {
    DenseSet<Instruction *> Made;
    // The cache knows just the last insert of a vector, so the earlier ones are reached through
    // operand 0 until the chain ends at undef.
    for (auto &E : Cache)
      for (Instruction *I = E.second; I && Made.insert(I).second;)
        I = isa<InsertElementInst>(I) ? dyn_cast<Instruction>(I->getOperand(0))
                                      : nullptr;
    // The first old instruction below the new ones, before which they are all moved. It stays null
    // when nothing was made, as when the worklist held only plain vectors.
    Instruction *Anchor = nullptr;
    for (Instruction &I : Entry)
      if (Made.count(&I)) {
        for (Instruction *N = I.getNextNode(); N; N = N->getNextNode())
          if (!Made.count(N)) {
            Anchor = N;
            break;
          }
        break;
      }
    if (!Anchor)
      return;
    DenseSet<Instruction *> Placed;
    SmallVector<std::pair<Instruction *, unsigned>, 16> Stack;
    SmallVector<Instruction *, 16> Roots;
    // Copied out first because moving instructions would disturb a walk over the block.
    for (Instruction &I : Entry)
      if (Made.count(&I))
        Roots.push_back(&I);
    for (Instruction *Root : Roots) {
      if (Placed.count(Root))
        continue;
      Stack.push_back({Root, 0});
      Placed.insert(Root);
      while (!Stack.empty()) {
        // These references point into the stack and may dangle after a push. Next is therefore
        // advanced beforehand, and nothing reads them again until the following round.
        auto &[I, Next] = Stack.back();
        if (Next < I->getNumOperands()) {
          auto *Op = dyn_cast<Instruction>(I->getOperand(Next++));
          if (Op && Made.count(Op) && Placed.insert(Op).second)
            Stack.push_back({Op, 0});
          continue;
        }
        // All new operands have been moved by now, so this lands below them: if a uses b and
        // stands above it, b moves first and then a.
        I->moveBefore(Anchor);
        Stack.pop_back();
      }
    }
  }

  void destroyDeadConstants() {
    // Destroying an outer expression can leave an inner one without uses, so the scan starts over
    // after each removal. Constants still used elsewhere, say by another function, stay.
    bool Again = true;
    while (Again) {
      Again = false;
      for (auto It = Cache.begin(); It != Cache.end(); ++It)
        if (isDead(It->first)) {
          It->first->destroyConstant();
          Cache.erase(It);
          Again = true;
          break;
        }
    }
  }
};

bool isDebugDeclareOrValue(const Instruction &I) {
  return isa<DbgDeclareInst>(I) || isa<DbgValueInst>(I);
}

// Destroys C when nothing but dead expressions uses it.
bool sweepDeadConstant(ConstantExpr *C) {
  // True when C or an expression built on it was destroyed. The caller must then treat C as gone
  // and restart its walk, since the use list has changed.
  bool Removed = false;
  for (bool Restart = true; Restart;) {
    Restart = false;
    for (User *U : C->users())
      if (auto *CE = dyn_cast<ConstantExpr>(U))
        if (sweepDeadConstant(CE)) {
          Removed = Restart = true;
          break;
        }
  }
  if (isDead(C)) {
    C->destroyConstant();
    return true;
  }
  return Removed;
}

} // namespace

char BreakConstantExpressions::ID = 0;

bool BreakConstantExpressions::runOnFunction(Function &F) {
  if (F.isDeclaration())
    return false;
  FunctionState S(F);
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      if (isDebugDeclareOrValue(I))
        continue;
      for (Use &Op : I.operands())
        if (isCandidate(Op.get()))
          S.Worklist.push_back(&Op);
    }
  if (S.Worklist.empty())
    return false;
  while (!S.Worklist.empty())
    S.process(*S.Worklist.pop_back_val());
  // Ordering has to come first: it finds the new instructions through the cache, and the
  // destruction step erases entries from it.
  S.order();
  S.destroyDeadConstants();
  return true;
}

bool BreakConstantExpressions::runOnModule(Module &M) {
  bool Changed = false;
  for (Function &F : M)
    Changed |= runOnFunction(F);
  // Catches dead expressions over globals that never entered a function's cache, such as ones
  // already unused before the pass ran.
  for (GlobalVariable &GV : M.globals())
    for (bool Restart = true; Restart;) {
      Restart = false;
      for (User *U : GV.users())
        if (auto *CE = dyn_cast<ConstantExpr>(U))
          if (sweepDeadConstant(CE)) {
            Changed = Restart = true;
            break;
          }
    }
  return Changed;
}

ModulePass *llvm::createBreakConstantExpressionsPass() {
  return new BreakConstantExpressions();
}
