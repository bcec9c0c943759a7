//===- Analyse.h - A module and its ComputeInfo for the tests -------------===//

#ifndef VX_TEST_UNIT_COMPUTEINFO_ANALYSE_H
#define VX_TEST_UNIT_COMPUTEINFO_ANALYSE_H

#include "ComputeInfo.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Module.h"

#include <memory>
#include <string>

namespace vxtest {

struct Analysed {
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<llvm::ComputeInfo> CI;

  llvm::Function *fn(llvm::StringRef Name) const {
    return M->getFunction(Name);
  }
  llvm::GlobalVariable *global(llvm::StringRef Name) const {
    return M->getGlobalVariable(Name, /*AllowInternal=*/true);
  }
  // The instruction or argument of that name inside the function.
  llvm::Value *value(llvm::StringRef FnName, llvm::StringRef Name) const;
};

// Parses the text and runs the analysis over it, as the pass manager would.
Analysed analyse(llvm::LLVMContext &Ctx, llvm::StringRef IR);

// Names of the functions in the list, in order, joined with ",".
std::string names(const std::vector<llvm::Function *> &List);

} // namespace vxtest

#endif
