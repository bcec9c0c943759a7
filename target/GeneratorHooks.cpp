//===- GeneratorHooks.cpp - The lowering the target gives the generator ---===//
//
// The generator meets the API-specific lowering only through these hooks,
// so that it never calls into lowering/, which builds on it.
//
//===----------------------------------------------------------------------===//

#include "target/GeneratorHooks.h"

#include "debuginfo/VarnexDebugInfoBuilder.h"
#include "lowering/LoweringTables.h"

using namespace llvm;

namespace {

GeneratorHooks makeHooks() {
  GeneratorHooks H;
  H.Common = &CommonLoweringTable;
  H.API[ComputeInfo::API_OpenCL] = &OpenCLLoweringTable;
  H.API[ComputeInfo::API_HSA] = &HSALoweringTable;
  H.CreateDebugInfo = &CreateDebugInfoBuilder;
  H.AttachDebugFunction = &AttachDebugFunction;
  H.EmitKernelDebugInfo = &EmitKernelDebugInfo;
  H.DestroyDebugInfo = &DestroyDebugInfoBuilder;
  // RenderScript and graphics built-ins, graphics entry records and the
  // RenderScript compile come with their APIs.
  return H;
}

} // namespace

const GeneratorHooks &llvm::getZRCGeneratorHooks() {
  static const GeneratorHooks Hooks = makeHooks();
  return Hooks;
}
