//===- InvalidInput.cpp - Refusing input before the generator -------------===//

#include "utility/InvalidInput.h"

#include "LogMessage.h"

#include "llvm/IR/Function.h"

#include <string>

using namespace llvm;

void Utility::MarkInvalidInput(Function &F, StringRef Message) {
  std::string Text = Message.str();
  LogMessage(VX_LOG_ERROR, "%s", Text.c_str());
  if (!F.hasFnAttribute(InvalidInputAttribute))
    F.addFnAttr(InvalidInputAttribute, Message);
}

StringRef Utility::GetInvalidInputMessage(const Function &F) {
  return F.getFnAttribute(InvalidInputAttribute).getValueAsString();
}
