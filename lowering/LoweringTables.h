//===- LoweringTables.h - The built-in lowering table of each API ---------===//
//
// target/ hands these to the generator through its hooks; tests walk them.
//
//===----------------------------------------------------------------------===//

#ifndef VX_LOWERING_LOWERINGTABLES_H
#define VX_LOWERING_LOWERINGTABLES_H

#include "generator/CallLowering.h"

namespace llvm {

// Every source API (lowering/common/).
extern const BuiltinLoweringTable CommonLoweringTable;
// OpenCL, and HSA with its fbarriers first (lowering/opencl/); a name
// neither knows fails the kernel.
extern const BuiltinLoweringTable OpenCLLoweringTable;
extern const BuiltinLoweringTable HSALoweringTable;
// RenderScript's runtime functions (lowering/renderscript/); a name it
// does not know fails the compile.
extern const BuiltinLoweringTable RenderScriptLoweringTable;
// The fbarrier rows alone, which HSA tries before the OpenCL ones.
extern const BuiltinLoweringTable FBarrierLoweringTable;

// The RenderScript entry of a kernel argument: kind and role by the
// kernel's parameters; false for a parameter of no role.
bool ClassifyRSKernelArg(VarnexGenerator &G, const Argument &A,
                         VarnexKernelArgument &E);

// GLSL and SPIR-V (lowering/graphics/): one ordered list of name tests; a
// name none accepts fails the entry.
extern const BuiltinLoweringTable GLSLLoweringTable;

// The tables' own entry points: true when the call was lowered.
bool LowerBuiltinCall(VarnexGenerator &G, const CallInst &I);
bool EmitBuiltinCall(VarnexGenerator &G, const CallInst &I);
void LowerGLBuiltinCall(VarnexGenerator &G, const CallInst &I);

// Claims and fills the record of the graphics entry just translated.
void GenerateGLEntry(VarnexGenerator &G);

} // namespace llvm

#endif
