//===- RSDebugCalls.cpp - What each rsDebug record of a script holds ------===//
//
// A debug record carries its call's id, not its length: a driver reads the
// records back with the front end's account of each id, the value words
// its call passes. Two calls of one id that pass different words would make
// the records unreadable, so the script is refused.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "analysis/RSTypes.h"
#include "utility/Names.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

bool vxadapter::rsDebugLayouts(const Module &M,
                               std::map<uint32_t, uint32_t> &Words,
                               std::string &Error) {
  for (const Function &F : M) {
    if (Utility::DemangleFunctionName(F.getName()) != "__rsDebug")
      continue;
    for (const User *U : F.users()) {
      const auto *Call = dyn_cast<CallInst>(U);
      const auto *Id = Call && Call->arg_size() >= 2
                           ? dyn_cast<ConstantInt>(Call->getArgOperand(0))
                           : nullptr;
      if (!Id)
        continue; // the compile refuses the call
      uint32_t N = GetRSDebugValueWords(*Call);
      uint32_t Key = uint32_t(Id->getZExtValue());
      auto Known = Words.emplace(Key, N);
      if (!Known.second && Known.first->second != N) {
        Error = "two rsDebug calls with id " + std::to_string(Key) +
                " pass values of different sizes: put them on lines of "
                "their own";
        return false;
      }
    }
  }
  return true;
}
