//===- RSTypes.h - Recognising the RenderScript object types --------------===//
//
// RenderScript objects reach the back end as named structs
// ("struct.rs_allocation" and its kin); a module linked from several
// scripts may carry renamed copies ("struct.rs_allocation.1"), which are the
// same object type.
//
//===----------------------------------------------------------------------===//

#ifndef VX_ANALYSIS_RSTYPES_H
#define VX_ANALYSIS_RSTYPES_H

namespace llvm {
class Type;
} // namespace llvm

bool IsRSAllocationType(const llvm::Type *T);
bool IsRSSamplerType(const llvm::Type *T);
bool IsRSElementType(const llvm::Type *T);
bool IsRSScriptType(const llvm::Type *T);

// A pointer whose element type is an rs_allocation.
bool IsRSAllocationPointerType(const llvm::Type *T);

#endif
