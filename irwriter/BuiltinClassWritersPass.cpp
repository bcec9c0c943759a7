//===- BuiltinClassWritersPass.cpp - Bodies from the class writers --------===//
//
// Runs before the table writers: a declaration whose bare name is a class
// row becomes a definition here, so exact class rows win over every table
// pattern. Writers declare further built-ins (the scalar form of a vector
// one, helpers), so the pass sweeps again until a sweep writes nothing.
//
//===----------------------------------------------------------------------===//

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "utility/Names.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <vector>

using namespace llvm;

namespace {

thread_local std::vector<const BuiltinClassWriterTable *> *TableOverride =
    nullptr;

thread_local unsigned LastSweeps = 0;

// A chain of writers deeper than this is a writer declaring without end.
constexpr unsigned MaxSweeps = 64;

class BuiltinClassWritersPass : public ModulePass {
public:
  static char ID;
  BuiltinClassWritersPass(uint8_t FastMath, uint8_t FiniteMathOnly,
                          uint8_t ActualLocalSize)
      : ModulePass(ID), FastMath(FastMath), FiniteMathOnly(FiniteMathOnly),
        ActualLocalSize(ActualLocalSize) {}

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.setPreservesCFG();
    AU.addRequired<ComputeInfo>();
    AU.addPreserved<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;

private:
  const BuiltinClassWriterEntry *findRow(StringRef Bare) const;

  // Recorded only: the writers take their options from the argument block.
  uint8_t FastMath, FiniteMathOnly, ActualLocalSize;
  ComputeInfo *CI = nullptr;
};

} // namespace

char BuiltinClassWritersPass::ID = 0;

const BuiltinClassWriterEntry *
BuiltinClassWritersPass::findRow(StringRef Bare) const {
  const BuiltinClassWriterTable *const *Tables;
  uint64_t Count;
  if (TableOverride) {
    Tables = TableOverride->data();
    Count = TableOverride->size();
  } else {
    if (CI->mAPI == ComputeInfo::API_None)
      return nullptr;
    std::tie(Tables, Count) = GetBuiltinClassWriterTables();
  }
  for (uint64_t T = 0; T < Count; ++T)
    for (uint64_t R = 0; R < Tables[T]->count; ++R)
      if (Bare == Tables[T]->rows[R].name)
        return &Tables[T]->rows[R];
  return nullptr;
}

bool BuiltinClassWritersPass::runOnModule(Module &M) {
  CI = &getAnalysis<ComputeInfo>();
  bool Changed = false;
  SmallPtrSet<Function *, 16> Written, Declined;
  LastSweeps = 0;
  for (unsigned Sweep = 0;; ++Sweep) {
    ++LastSweeps;
    SmallVector<Function *, 16> Declarations;
    for (Function &F : M)
      if (F.isDeclaration() && !F.isIntrinsic())
        Declarations.push_back(&F);
    if (Declarations.empty())
      break;

    bool Wrote = false;
    for (Function *F : Declarations) {
      if (F->use_empty() || F->hasFnAttribute("vx-invalid") ||
          Declined.count(F))
        continue;
      const BuiltinClassWriterEntry *Row =
          findRow(Utility::DemangleFunctionName(F->getName()));
      if (!Row)
        continue;
      if (Written.count(F) || Sweep >= MaxSweeps) {
        // Writing it again would sweep for ever.
        FailBuiltinBody(
            *F, Written.count(F)
                    ? "its class writer left the built-in without a body"
                    : "the class writers declare built-ins without end");
        continue;
      }
      BuiltinClassWriterArgs Args;
      Args.function = F;
      Args.computeInfo = CI;
      TakeBuiltinDecline();
      Row->entry(&Args);
      if (TakeBuiltinDecline()) {
        // Left to the generator's built-in lowering, as if no row named it.
        if (!F->isDeclaration())
          F->deleteBody();
        Declined.insert(F);
        continue;
      }
      Written.insert(F);
      if (!F->isDeclaration())
        F->setLinkage(GlobalValue::PrivateLinkage);
      Wrote = true;
    }
    if (!Wrote)
      break;
    Changed = true;
  }
  return Changed;
}

ModulePass *createBuiltinClassWritersPass(uint8_t FastMath,
                                          uint8_t FiniteMathOnly,
                                          uint8_t ActualLocalSize) {
  return new BuiltinClassWritersPass(FastMath, FiniteMathOnly, ActualLocalSize);
}

void SetClassWriterTableOverride(
    ArrayRef<const BuiltinClassWriterTable *> Tables) {
  delete TableOverride;
  TableOverride = nullptr;
  if (!Tables.empty())
    TableOverride = new std::vector<const BuiltinClassWriterTable *>(
        Tables.begin(), Tables.end());
}

unsigned GetLastClassWriterSweeps() { return LastSweeps; }
