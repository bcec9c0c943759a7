//===- RSFixture.cpp - Script modules and their analysis for the tests ----===//

#include "RSFixture.h"

#include "Utility.h"
#include "platform/android/log.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Turns what the passes leave behind, in the module and in the log, into plain strings and counts
// that a test can compare with literals. The helpers only read: none changes the module or clears
// the log, so a test clears the log itself before the step it watches.
std::string vxtest::logText() {
  std::string Text;
  for (size_t I = 0, E = vxlog_count(); I < E; ++I)
    Text += std::string(vxlog_line(I)) + "\n";
  return Text;
}

std::string vxtest::mdOperand(const Module &M, StringRef List, unsigned R,
                              unsigned I) {
  const NamedMDNode *N = M.getNamedMetadata(List);
  // The conditions run left to right, so a missing list or row is never asked for its operands.
  if (!N || R >= N->getNumOperands() || I >= N->getOperand(R)->getNumOperands())
    return "?";
  const Metadata *MD = N->getOperand(R)->getOperand(I);
  if (!MD)
    return "null";
  if (const auto *S = dyn_cast<MDString>(MD))
    return S->getString().str();
  if (auto *C = mdconst::dyn_extract<ConstantInt>(MD))
    return std::to_string(C->getZExtValue());
  return "?";
}

std::string vxtest::bodyText(const Function &F) {
  std::string Text;
  raw_string_ostream OS(Text);
  for (const Instruction &I : instructions(F))
    OS << I << "\n";
  return OS.str();
}

unsigned vxtest::countLoads(const Function &F) {
  unsigned N = 0;
  for (const Instruction &I : instructions(F))
    N += isa<LoadInst>(I);
  return N;
}

unsigned vxtest::callsTo(const Module &M, StringRef Identifier) {
  // Overloads share a demangled name, so the uses of each one add up; an unused declaration adds
  // 0.
  unsigned N = 0;
  for (const Function &F : M)
    if (Utility::DemangleFunctionName(F.getName()) == Identifier)
      N += F.getNumUses();
  return N;
}
