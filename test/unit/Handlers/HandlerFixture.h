//===- HandlerFixture.h - Translating single instructions -----------------===//

#ifndef VX_TEST_UNIT_HANDLERS_HANDLERFIXTURE_H
#define VX_TEST_UNIT_HANDLERS_HANDLERFIXTURE_H

#include "test/unit/Generator/GeneratorFixture.h"

#include "VarnexInputInst.h"
#include "platform/vxeval/Evaluator.h"
#include "platform/zrc/ProgramPrinter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vxtest {

class HandlerFixture : public GeneratorFixture {
protected:
  VarnexInputInst *Program = nullptr;

  void TearDown() override { std::free(Program); }

  // Parses the module, then sends every instruction of @k but its
  // terminators through the generator's dispatch.
  void translate(llvm::StringRef IR, bool Pointers32 = false,
                 llvm::TargetOptions *Options = nullptr) {
    makeTargetMachine(Pointers32);
    if (Options)
      TM->Options = *Options;
    load(IR);
    for (llvm::Instruction &I : llvm::instructions(*Kernel))
      if (!I.isTerminator())
        G->TranslateInstruction(I);
  }

  // Drops the records of the kernel's function after its first Keep (the
  // function record), so that a call can be translated again afresh.
  // The dropped records stay in the function's arena until it goes.
  void keepInstructions(size_t Keep) { VF->Instructions.resize(Keep); }

  // The printed program, the function record excluded.
  std::string text() {
    std::free(Program);
    Program = nullptr;
    uint32_t Return = 0;
    G->EmitProgram(&Program, &Return);
    if (!Program)
      return "";
    std::string All = llvm::printVarnexProgramToString(Program);
    std::string::size_type Line = All.find('\n');
    return Line == std::string::npos ? "" : All.substr(Line + 1);
  }

  // Only the opcode names, one after another: "and(62) mov(158)".
  std::string opcodes() {
    std::istringstream In(text());
    std::string Line, Out;
    while (std::getline(In, Line)) {
      std::string::size_type Colon = Line.find(": ");
      if (Colon == std::string::npos)
        continue;
      std::string Rest = Line.substr(Colon + 2);
      std::string Name = Rest.substr(0, Rest.find(' '));
      if (Name == "ret(124)")
        continue;
      Out += Out.empty() ? Name : " " + Name;
    }
    return Out;
  }

  // One component of an operand in the evaluator.
  static void poke(vxeval::Machine &Mach, const VarnexOperand *Op, unsigned K,
                   uint32_t Bits) {
    unsigned Channel = Op->startChannel() + K;
    Mach.set(Op->RegisterType, Op->Register + Channel / 4, Channel % 4, Bits,
             Op->Qualifier);
  }
  static uint32_t peek(const vxeval::Machine &Mach, const VarnexOperand *Op,
                       unsigned K) {
    unsigned Channel = Op->startChannel() + K;
    return Mach.get(Op->RegisterType, Op->Register + Channel / 4, Channel % 4,
                    Op->Qualifier);
  }

  // The 32-bit components of a constant, 64-bit lanes as two words.
  static void flatten(const llvm::Constant *C, std::vector<uint32_t> &Out) {
    if (const auto *CI = llvm::dyn_cast<llvm::ConstantInt>(C)) {
      uint64_t V = CI->getZExtValue();
      Out.push_back(uint32_t(V));
      if (CI->getBitWidth() > 32)
        Out.push_back(uint32_t(V >> 32));
      return;
    }
    if (const auto *CF = llvm::dyn_cast<llvm::ConstantFP>(C)) {
      Out.push_back(
          uint32_t(CF->getValueAPF().bitcastToAPInt().getZExtValue()));
      return;
    }
    llvm::Type *T = C->getType();
    unsigned N = 0;
    if (auto *VT = llvm::dyn_cast<llvm::FixedVectorType>(T))
      N = VT->getNumElements();
    else if (T->isArrayTy())
      N = T->getArrayNumElements();
    else if (T->isStructTy())
      N = T->getStructNumElements();
    for (unsigned K = 0; K < N; ++K)
      flatten(C->getAggregateElement(K), Out);
  }

  // Runs the program with the static constants in place; fails the test
  // when the evaluator cannot.
  void run(vxeval::Machine &Mach) {
    for (const VarnexOperand *Op : G->getStaticConstants())
      if (const auto *C = llvm::dyn_cast_or_null<llvm::Constant>(Op->Val)) {
        std::vector<uint32_t> Words;
        flatten(C, Words);
        for (unsigned K = 0; K < Words.size(); ++K)
          poke(Mach, Op, K, Words[K]);
      }
    // The prologue that the fixture does not translate starts the stack.
    if (VF && VF->StackOperand)
      poke(Mach, VF->StackOperand, 0, 0);
    text();
    ASSERT_NE(Program, nullptr);
    std::string Error;
    ASSERT_TRUE(Mach.run(Program, &Error))
        << Error << "\n"
        << llvm::printVarnexProgramToString(Program);
  }
};

} // namespace vxtest

#endif
