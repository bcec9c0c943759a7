//===- PendingLowerings.cpp - Built-in lowerings not written yet ----------===//
//
// Until the built-in lowerings exist, no call of a declared function is
// handled: an OpenCL or HSA kernel that makes one gets no program.
//
//===----------------------------------------------------------------------===//

#include "lowering/Lowering.h"

#include "LogMessage.h"
#include "generator/VarnexGenerator.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

bool llvm::LowerBuiltinCall(VarnexGenerator &, const CallInst &) {
  return false;
}

bool llvm::EmitBuiltinCall(VarnexGenerator &G, const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  LogMessage(VX_LOG_ERROR, "No lowering for %s",
             Callee ? Callee->getName().str().c_str() : "an indirect call");
  G.InvalidateKernel("Unknown builtin");
  return false;
}
