//===- RSFixture.h - Script modules and their analysis for the tests ------===//

#ifndef VX_TEST_UNIT_RENDERSCRIPT_RSFIXTURE_H
#define VX_TEST_UNIT_RENDERSCRIPT_RSFIXTURE_H

#include "ComputeInfo.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <memory>
#include <string>
#include <vector>

namespace vxtest {

struct Script {
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<llvm::ComputeInfo> CI;

  llvm::Function *fn(llvm::StringRef Name) const {
    return M->getFunction(Name);
  }
  llvm::GlobalVariable *global(llvm::StringRef Name) const {
    return M->getGlobalVariable(Name, /*AllowInternal=*/true);
  }
  // Analyses the module again after a change.
  void reanalyse() {
    CI.reset(new llvm::ComputeInfo());
    CI->runOnModule(*M);
  }
};

// Named lists may be written "!#rs_..." for "!\23rs_...".
inline Script parseScript(llvm::LLVMContext &Ctx, llvm::StringRef IR) {
  std::string Text = IR.str();
  for (size_t At = Text.find("!#"); At != std::string::npos;
       At = Text.find("!#", At))
    Text.replace(At, 2, "!\\23");
  Script S;
  S.M = parseIR(Ctx, Text);
  if (S.M)
    S.reanalyse();
  return S;
}

// Runs the passes over the module; the pass manager owns them.
inline void runPasses(llvm::Module &M, std::vector<llvm::Pass *> Passes) {
  llvm::legacy::PassManager PM;
  for (llvm::Pass *P : Passes)
    PM.add(P);
  PM.run(M);
}

// The function's instructions, one a line.
std::string bodyText(const llvm::Function &F);
// Loads in the function.
unsigned countLoads(const llvm::Function &F);
// Calls in the module of functions whose demangled name is Identifier.
unsigned callsTo(const llvm::Module &M, llvm::StringRef Identifier);

// The log's lines since the last vxlog_clear, joined with newlines.
std::string logText();

// Operand I of row R of a named list as text: a string, a decimal integer,
// "null", or "?" for anything else.
std::string mdOperand(const llvm::Module &M, llvm::StringRef List, unsigned R,
                      unsigned I);

} // namespace vxtest

#endif
