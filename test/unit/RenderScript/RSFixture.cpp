//===- RSFixture.cpp - Script modules and their analysis for the tests ----===//

#include "RSFixture.h"

#include "platform/android/log.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;

std::string vxtest::logText() {
  std::string Text;
  for (size_t I = 0, E = vxlog_count(); I < E; ++I)
    Text += std::string(vxlog_line(I)) + "\n";
  return Text;
}

std::string vxtest::mdOperand(const Module &M, StringRef List, unsigned R,
                              unsigned I) {
  const NamedMDNode *N = M.getNamedMetadata(List);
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
