//===- Refusal.cpp - Input a pass cannot handle fails its kernels ---------===//

#include "utility/Refusal.h"
#include "LogMessage.h"

#include "llvm/IR/Function.h"

#include <string>

using namespace llvm;

void Utility::RefuseFunction(Function &F, StringRef Message) {
  std::string Text = Message.str();
  LogMessage(VX_LOG_ERROR, "%s: %s", F.getName().str().c_str(), Text.c_str());
  // The first refusal keeps its text in the attribute; later ones are only logged.
  if (!F.hasFnAttribute(InvalidFunctionAttr))
    F.addFnAttr(InvalidFunctionAttr, Text);
}

// Empty when the function was not refused. The returned text lives in the attribute, not in a
// copy.
StringRef Utility::GetRefusal(const Function &F) {
  if (!F.hasFnAttribute(InvalidFunctionAttr))
    return StringRef();
  return F.getFnAttribute(InvalidFunctionAttr).getValueAsString();
}
