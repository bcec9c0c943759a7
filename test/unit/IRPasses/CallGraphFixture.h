//===- CallGraphFixture.h - Modules for the call-graph pass tests ---------===//
//
// The call-graph passes read the kernel list, so each test module names its
// kernels the way its API does; these heads give the list and the API keys.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_IRPASSES_CALLGRAPHFIXTURE_H
#define VX_TEST_UNIT_IRPASSES_CALLGRAPHFIXTURE_H

#include "test/common/ParseIR.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace vxtest {

// Named metadata that lists the kernels (OpenCL: function references).
inline std::string openCLKernels(std::initializer_list<const char *> Kernels,
                                 const char *Type = "void ()*") {
  std::string Text = "!opencl.kernels = !{";
  std::string Nodes;
  unsigned N = 0;
  for (const char *K : Kernels) {
    Text += (N ? ", !" : "!") + std::to_string(100 + N);
    Nodes += "!" + std::to_string(100 + N) + " = !{" + Type + " @" + K + "}\n";
    ++N;
  }
  return Text + "}\n" + Nodes;
}

// RenderScript lists foreach kernels by name.
inline std::string
renderScriptKernels(std::initializer_list<const char *> Kernels) {
  std::string Text = "!\\23rs_export_foreach_name = !{";
  std::string Nodes;
  unsigned N = 0;
  for (const char *K : Kernels) {
    Text += (N ? ", !" : "!") + std::to_string(200 + N);
    Nodes += "!" + std::to_string(200 + N) + " = !{!\"" + K + "\"}\n";
    ++N;
  }
  return Text + "}\n" + Nodes;
}

// Runs the passes in order, then checks that the module verifies. Returns
// whether any pass reported a change.
inline bool runPasses(llvm::Module &M,
                      std::initializer_list<llvm::Pass *> Passes) {
  llvm::legacy::PassManager PM;
  for (llvm::Pass *P : Passes)
    PM.add(P);
  bool Changed = PM.run(M);
  EXPECT_EQ(verify(M), "");
  return Changed;
}

// A test that parses a module and runs one pass over it.
template <llvm::ModulePass *(*Create)()>
class PassTest : public ::testing::Test {
protected:
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;

  // Parses the text into M and runs the pass; the result is the pass's.
  bool run(const std::string &IR) {
    M = parseIR(Ctx, IR);
    if (!M) {
      ADD_FAILURE();
      return false;
    }
    return runPasses(*M, {Create()});
  }
};

} // namespace vxtest

#endif
