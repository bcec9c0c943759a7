//===- OpenCLPipeline.cpp - The pass pipeline of an OpenCL compile --------===//

#include "ZRCTargetMachine.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Support/FormattedStream.h"

using namespace llvm;

// The pipeline has no passes yet: the module leaves it as it came.
void ZRCTargetMachine::addPassesToEmitOpenCL(legacy::PassManagerBase &PM,
                                             formatted_raw_ostream &Out) {}
