//===- GLSLMetricsPass.cpp - The graphics pipeline's metrics stop ---------===//
//
// The graphics driver looks for this pass by name in the pipeline it builds
// to break its statistics down; it reads nothing and changes nothing, and it
// keeps the control-flow graph so that the analyses around it stay valid.
//
//===----------------------------------------------------------------------===//

#include "graphics/Passes.h"

#include "llvm/IR/Function.h"
#include "llvm/Pass.h"

using namespace llvm;

namespace {
class GLSLMetricsPass : public FunctionPass {
public:
  static char ID;
  GLSLMetricsPass() : FunctionPass(ID) {}
  StringRef getPassName() const override {
    return "GLSL metrics pass to break down non aligned";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.setPreservesCFG();
  }
  bool runOnFunction(Function &) override { return false; }
};
} // namespace

char GLSLMetricsPass::ID = 0;

FunctionPass *llvm::createGLSLMetricsPass() { return new GLSLMetricsPass(); }
