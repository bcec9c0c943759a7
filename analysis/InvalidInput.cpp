//===- InvalidInput.cpp - Refusing input before the generator -------------===//

#include "utility/InvalidInput.h"

#include "LogMessage.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"

#include <string>

using namespace llvm;

// Records on a function, as an attribute that holds the message, that its input is refused, and
// can spread that mark to the functions that call it. The first message set stays; a later one is
// only logged.
void Utility::MarkInvalidInput(Function &F, StringRef Message) {
  std::string Text = Message.str();
  LogMessage(VX_LOG_ERROR, "%s", Text.c_str());
  if (!F.hasFnAttribute(InvalidInputAttribute))
    F.addFnAttr(InvalidInputAttribute, Message);
}

StringRef Utility::GetInvalidInputMessage(const Function &F) {
  return F.getFnAttribute(InvalidInputAttribute).getValueAsString();
}

void Utility::MarkInvalidInputWithCallers(Function &F, StringRef Message) {
  SmallVector<Function *, 8> Work{&F};
  while (!Work.empty()) {
    Function *G = Work.pop_back_val();
    // A function that already carries a message is passed over, which also ends the walk on
    // recursive calls.
    if (!GetInvalidInputMessage(*G).empty())
      continue;
    MarkInvalidInput(*G, Message);
    for (User *U : G->users())
      if (auto *Call = dyn_cast<CallBase>(U))
        Work.push_back(Call->getFunction());
  }
}
