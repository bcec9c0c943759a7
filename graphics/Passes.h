//===- Passes.h - The passes of the graphics shader features --------------===//

#ifndef VX_GRAPHICS_PASSES_H
#define VX_GRAPHICS_PASSES_H

namespace llvm {
class FunctionPass;
class ModulePass;

// Rewrites the ray-tracing calls of shaders (ray emission, the incoming
// ray, vertex reads through it, image accumulation) into ray-word writes
// and reads for the graphics call lowering. Calls lacking what they need
// stay, and their functions are refused with the reason.
ModulePass *createLowerRayTracingPass();

// The graphics pipeline's named stop for the driver's statistics: changes
// nothing.
FunctionPass *createGLSLMetricsPass();

} // namespace llvm

#endif
