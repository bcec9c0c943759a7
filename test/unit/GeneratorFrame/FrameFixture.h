//===- FrameFixture.h - Run the generator over a module into a program ----===//

#ifndef VX_TEST_UNIT_GENERATORFRAME_FRAMEFIXTURE_H
#define VX_TEST_UNIT_GENERATORFRAME_FRAMEFIXTURE_H

#include "ComputeProgram.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"
#include "generator/VarnexGenerator.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vxtest {

// Runs the generator over one module per test and leaves its output in Program for the test to
// inspect. compile() parses IR into M and calls run(), which builds the target machine, gives M
// that machine's data layout and runs the generator as the sole pass; a test that fills M itself
// calls run() directly. Options reach the machine in makeMachine(), so they must be set before
// either call. The accessors return pointers into Program, which the destructor releases.
class FrameTest : public ::testing::Test {
protected:
  // Declared before M so that it is destroyed after it: a module must not outlive its context.
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<llvm::TargetMachine> TM;
  ComputeProgram Program = {};
  llvm::ZRCTargetMachine::ZRCTMOptions Options = {};

  ~FrameTest() override { vxtools::releaseProgram(Program); }

  llvm::ZRCTargetMachine &machine() {
    // Valid only after makeMachine() has filled TM.
    return static_cast<llvm::ZRCTargetMachine &>(*TM);
  }

  void makeMachine() {
    llvm::InitialiseVXWriter();
    const char *Name = Options.Pointers32 ? "zrc" : "zrc64";
    const llvm::Target *T = llvm::FindTargetByName(Name);
    ASSERT_NE(T, nullptr);
    TM.reset(T->createTargetMachine(Name, "", "CL", llvm::TargetOptions(),
                                    llvm::None, llvm::None));
    // The machine gets the address of the fixture's Program, which is how the generator's records
    // end up where kernel() looks for them.
    machine().setProgram(&Program);
    machine().setOptions(Options);
  }

  // Parses the module and runs the generator alone over it.
  void compile(llvm::StringRef IR) {
    M = parseIR(Ctx, IR);
    ASSERT_TRUE(M);
    run();
  }

  // Runs the generator alone over M.
  void run() {
    ASSERT_EQ(verify(*M), "");
    makeMachine();
    M->setDataLayout(TM->createDataLayout());
    llvm::formatted_raw_ostream Discard(llvm::nulls());
    llvm::legacy::PassManager PM;
    // The pass manager takes ownership of the pass and deletes it.
    PM.add(new llvm::VarnexGenerator(&machine(), &Discard));
    PM.run(*M);
    ASSERT_EQ(verify(*M), "");
  }

  const VarnexKernelRecord *kernel(llvm::StringRef Name) const {
    // Kernels is null when the module has no kernels, and a slot without a name is skipped, so a
    // kernel that left no record yields null.
    for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
      if (Program.Kernels[I].Name && Name == Program.Kernels[I].Name)
        return &Program.Kernels[I];
    return nullptr;
  }

  // The opcodes of a kernel's input records, in program order.
  static std::vector<uint32_t> opcodes(const VarnexKernelRecord &R) {
    std::vector<uint32_t> Out;
    for (const VarnexInputInst *I = R.InputInstructions; I; I = I->Next)
      Out.push_back(I->Opcode);
    return Out;
  }

  // The records from the first label of the kernel's body on.
  static std::vector<const VarnexInputInst *>
  records(const VarnexKernelRecord &R) {
    std::vector<const VarnexInputInst *> Out;
    for (const VarnexInputInst *I = R.InputInstructions; I; I = I->Next)
      Out.push_back(I);
    return Out;
  }
};

} // namespace vxtest

#endif
