//===- PendingHandlers.cpp - Instructions without a translation yet -------===//
//
// Translations that are still to be written stop the compile here.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "LogMessage.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/ErrorHandling.h"

using namespace llvm;

// An intrinsic without a translation cannot be compiled at all.
void VarnexGenerator::TranslateIntrinsicCall(const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  LogMessage(VX_LOG_ERROR, "Could not find intrinsic of name %s",
             Callee ? Callee->getName().str().c_str() : "");
  report_fatal_error("Unimplemented intrinsic");
}
