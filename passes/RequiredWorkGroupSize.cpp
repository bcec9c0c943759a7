//===- RequiredWorkGroupSize.cpp - The work-group size a call runs under --===//

#include "passes/RequiredWorkGroupSize.h"

#include "ComputeInfo.h"

#include "llvm/IR/Instruction.h"

using namespace llvm;

bool llvm::getCommonRequiredWGSize(const ComputeInfo &CI, const Instruction &I,
                                   unsigned Size[3]) {
  bool Found = false;
  for (const Function *K : CI.mKernels) {
    if (!CI.IsUserReachableFromFunction(&I, *K))
      continue;
    unsigned S[3];
    CI.GetRequiredWGSize(K, S[0], S[1], S[2]);
    if (S[0] == 0)
      return false;
    // Found guards the first comparison, when Size is still unset; 8,8,1 followed by 8,4,1 fails
    // on y.
    if (Found && (S[0] != Size[0] || S[1] != Size[1] || S[2] != Size[2]))
      return false;
    for (unsigned D = 0; D < 3; ++D)
      Size[D] = S[D];
    Found = true;
  }
  return Found;
}
