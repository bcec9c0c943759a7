//===- Analyse.cpp - A module and its ComputeInfo for the tests -----------===//

#include "Analyse.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/ValueSymbolTable.h"

#include "gtest/gtest.h"

using namespace llvm;

// Parses IR text and runs the analysis on it, with lookups by name for the tests; a failed parse
// leaves M null, and the lookups need a module.
vxtest::Analysed vxtest::analyse(LLVMContext &Ctx, StringRef IR) {
  Analysed A;
  A.M = parseIR(Ctx, IR);
  A.CI = std::make_unique<ComputeInfo>();
  if (A.M) {
    // False is the pass convention for an unchanged module: the analysis must not edit the IR.
    EXPECT_FALSE(A.CI->runOnModule(*A.M));
  }
  return A;
}

Value *vxtest::Analysed::value(StringRef FnName, StringRef Name) const {
  Function *F = fn(FnName);
  if (!F)
    return nullptr;
  return F->getValueSymbolTable()->lookup(Name);
}

std::string vxtest::names(const std::vector<Function *> &List) {
  std::string Out;
  for (const Function *F : List) {
    if (!Out.empty())
      Out += ",";
    Out += F->getName().str();
  }
  return Out;
}
