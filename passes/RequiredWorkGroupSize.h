//===- RequiredWorkGroupSize.h - The work-group size a call runs under ----===//
//
// A call in a helper runs under every kernel that reaches it. A fold that
// depends on the required work-group size is only right when all of those
// kernels require the same one.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PASSES_REQUIREDWORKGROUPSIZE_H
#define VX_PASSES_REQUIREDWORKGROUPSIZE_H

namespace llvm {
class ComputeInfo;
class Instruction;

// The required size (x, y, z) shared by every kernel that reaches I. False
// when no kernel reaches it, when one of them has no required size, or when
// two of them differ.
bool getCommonRequiredWGSize(const ComputeInfo &CI, const Instruction &I,
                             unsigned Size[3]);

} // namespace llvm

#endif
