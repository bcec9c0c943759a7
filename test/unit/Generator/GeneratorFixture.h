//===- GeneratorFixture.h - A generator bound to one parsed module --------===//

#ifndef VX_TEST_UNIT_GENERATOR_GENERATORFIXTURE_H
#define VX_TEST_UNIT_GENERATOR_GENERATORFIXTURE_H

#include "ComputeInfo.h"
#include "ZRCTargetMachine.h"
#include "generator/VarnexGenerator.h"
#include "test/common/ParseIR.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <memory>

namespace vxtest {

// A module, its analysis and a generator positioned at the start of one
// kernel, with the kernel's function as the instruction sink.
class GeneratorFixture : public ::testing::Test {
protected:
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<llvm::ComputeInfo> CI;
  std::unique_ptr<llvm::TargetMachine> TM;
  std::unique_ptr<llvm::VarnexGenerator> G;
  llvm::Function *Kernel = nullptr;
  VarnexFunction *VF = nullptr;

  // Makes the thread's current target machine; Pointers32 as asked.
  void makeTargetMachine(bool Pointers32) {
    llvm::InitialiseVXWriter();
    const char *Name = Pointers32 ? "zrc" : "zrc64";
    const llvm::Target *T = llvm::FindTargetByName(Name);
    ASSERT_NE(T, nullptr);
    TM.reset(T->createTargetMachine(Name, "", "CL", llvm::TargetOptions(),
                                    llvm::None, llvm::None));
    llvm::ZRCTargetMachine::ZRCTMOptions Options = {};
    Options.Pointers32 = Pointers32;
    zrcMachine()->setOptions(Options);
  }

  llvm::ZRCTargetMachine *zrcMachine() {
    return static_cast<llvm::ZRCTargetMachine *>(TM.get());
  }

  // Parses the module and starts kernel KernelName (none when empty).
  void load(llvm::StringRef IR, llvm::StringRef KernelName = "k") {
    M = parseIR(Ctx, IR);
    ASSERT_TRUE(M);
    ASSERT_EQ(verify(*M), "");
    CI = std::make_unique<llvm::ComputeInfo>();
    CI->runOnModule(*M);
    G = std::make_unique<llvm::VarnexGenerator>(zrcMachine());
    G->setModule(M.get(), CI.get());
    Kernel = KernelName.empty() ? nullptr : M->getFunction(KernelName);
    G->setCurrentKernel(Kernel);
    G->ResetKernelState(Kernel);
    if (Kernel) {
      VF = G->CreateVarnexFunction(Kernel);
      G->setCurrentVarnexFunction(VF);
    }
  }

  // The first instruction of Kernel named Name.
  llvm::Instruction *inst(llvm::StringRef Name) {
    for (llvm::Instruction &I : llvm::instructions(*Kernel))
      if (I.getName() == Name)
        return &I;
    ADD_FAILURE() << "no instruction " << Name.str();
    return nullptr;
  }

  llvm::Argument *arg(unsigned N) { return Kernel->getArg(N); }
};

} // namespace vxtest

#endif
