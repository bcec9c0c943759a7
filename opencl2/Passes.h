//===- Passes.h - The passes of the OpenCL 2.0 and SPIR features ----------===//

#ifndef VX_OPENCL2_PASSES_H
#define VX_OPENCL2_PASSES_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
class ModulePass;
class TargetMachine;
class Type;

// Accepts a SPIR module the target can compile and retargets it to TM's
// triple; a module the target cannot compile fails its kernels with the
// reason. Without a machine the target is "zrc64".
ModulePass *createSPIRImportPass(const TargetMachine *TM);
ModulePass *createSPIRImportPass(StringRef TargetTriple);

// Whether values of type T can be compiled: no double or wider float, no
// integer wider than 64 bits, no opaque struct outside "opencl.", under any
// layers of arrays, pointers, vectors and struct bodies.
bool IsSupportedType(Type *T);

// Replaces the calls of the C11 atomic built-ins by atomic instructions with
// their orders and "KVT::MemoryScope".
ModulePass *createAtomicFuncSupportPass();

// Gives pipes the runtime's pipe object: re-declares the pipe built-ins and
// clones the functions with pipe parameters to take "opencl.pipe"
// addrspace(1)*.
ModulePass *createPipeSupportPass();

// Clones the functions that take generic pointers once per combination of
// concrete address spaces their calls pass, and redirects those calls.
ModulePass *createGenericAddressSpacePass();

// Moves the copies into local memory that stand before a kernel's first
// local barrier into its coefficient update task. With CoefficientUpdate
// every kernel gets a task, even an empty one.
ModulePass *createCoeffOptPass(bool CoefficientUpdate);

// Device-side enqueue (DeviceEnqueue/): function pointers to dispatch IDs,
// indirect calls through a dispatcher, ND-range objects on the stack.
ModulePass *createLowerIndirectCallsPass();
// Gives each constant kernel ID of the launch functions a copy of its own.
ModulePass *createSpecialiseKernelEnqueuePass();

} // namespace llvm

#endif
