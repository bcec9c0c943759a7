//===- Inlining.h - What the inlining passes share ------------------------===//

#ifndef VX_PASSES_INLINING_H
#define VX_PASSES_INLINING_H

namespace llvm {
class Function;
} // namespace llvm

namespace vxpasses {

// Gives F always-inline. No-inline and optnone go: the verifier refuses
// always-inline beside the one, and the other requires no-inline.
void markAlwaysInline(llvm::Function &F);

} // namespace vxpasses

#endif
