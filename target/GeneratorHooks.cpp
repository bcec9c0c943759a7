//===- GeneratorHooks.cpp - The lowering the target gives the generator ---===//
//
// The generator meets the API-specific lowering only through these hooks,
// so that it never calls into lowering/, which builds on it.
//
//===----------------------------------------------------------------------===//

#include "target/GeneratorHooks.h"

#include "debuginfo/VarnexDebugInfoBuilder.h"
#include "handoff/renderscript/RSStreamHooks.h"
#include "lowering/LoweringTables.h"

using namespace llvm;

namespace {

const RenderScriptHooks RSHooks = {
    WriteRSLeadingSections, CompileRSKernelIntoStream, SerialiseGlobalVariables,
    ClassifyRSKernelArg};

GeneratorHooks makeHooks() {
  GeneratorHooks H;
  H.Common = &CommonLoweringTable;
  H.API[ComputeInfo::API_OpenCL] = &OpenCLLoweringTable;
  H.API[ComputeInfo::API_HSA] = &HSALoweringTable;
  H.API[ComputeInfo::API_RenderScript] = &RenderScriptLoweringTable;
  H.RenderScript = &RSHooks;
  H.API[ComputeInfo::API_GLSL] = &GLSLLoweringTable;
  H.EmitGraphicsEntryRecords = GenerateGLEntry;
  H.CreateDebugInfo = &CreateDebugInfoBuilder;
  H.AttachDebugFunction = &AttachDebugFunction;
  H.EmitKernelDebugInfo = &EmitKernelDebugInfo;
  H.DestroyDebugInfo = &DestroyDebugInfoBuilder;
  return H;
}

} // namespace

const GeneratorHooks &llvm::getZRCGeneratorHooks() {
  static const GeneratorHooks Hooks = makeHooks();
  return Hooks;
}
