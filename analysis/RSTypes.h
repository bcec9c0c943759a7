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
class CallInst;
class Module;
class PointerType;
class Type;
} // namespace llvm

bool IsRSAllocationType(const llvm::Type *T);
bool IsRSSamplerType(const llvm::Type *T);
bool IsRSElementType(const llvm::Type *T);
bool IsRSScriptType(const llvm::Type *T);

// A pointer whose element type is an rs_allocation.
bool IsRSAllocationPointerType(const llvm::Type *T);
bool IsRSSamplerPointerType(const llvm::Type *T);
bool IsRSElementPointerType(const llvm::Type *T);
bool IsRSScriptPointerType(const llvm::Type *T);
// A pointer to any of the four object structs.
bool IsRSObjectPointerType(const llvm::Type *T);
bool IsPointerToPointerType(const llvm::Type *T);

// The kind number of a script global's type, as the driver reads it.
enum RSTypeKind : unsigned {
  RSKind_Other = 0,
  RSKind_Allocation = 2,
  RSKind_Sampler = 3,
  RSKind_Pointer = 4,
  RSKind_Script = 5,
  RSKind_Element = 6,
  RSKind_Array = 7,
  RSKind_Vector = 8,
  RSKind_Scalar = 9,
  RSKind_Struct = 10,
};
unsigned GetRSTypeKind(const llvm::Type *T);

// The type of the module's first global that holds an rs_allocation
// (rs_sampler) struct, a pointer to that struct; null when there is none.
llvm::PointerType *FindRSAllocationPointerType(const llvm::Module &M);
llvm::PointerType *FindRSSamplerPointerType(const llvm::Module &M);

// The words of an __rsDebug (id, text, values...) record that hold its
// values, which a driver reads back by the call's id: one for a pointer,
// one per register component otherwise.
unsigned GetRSDebugValueWords(const llvm::CallInst &Call);

#endif
