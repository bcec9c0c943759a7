//===- RSMetadata.h - A script's exports as its named metadata lists ------===//
//
// A script lists its foreach kernels with their signatures, its invokable
// functions, its exported variables and pragmas, and, when the driver
// recompiles it for a known launch, what it knows of the bound allocations
// and of the launch. These functions read those lists afresh on every call
// and rewrite the foreach rows; they keep no state.
//
//===----------------------------------------------------------------------===//

#ifndef VX_ANALYSIS_RSMETADATA_H
#define VX_ANALYSIS_RSMETADATA_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
class Argument;
class ComputeInfo;
class Constant;
class Function;
class Module;
class Value;
} // namespace llvm

// Bits of a foreach signature.
enum RSForEachBit : uint32_t {
  RSSig_In = 0x01,
  RSSig_Out = 0x02,
  RSSig_UsrData = 0x04,
  RSSig_X = 0x08,
  RSSig_Y = 0x10,
  RSSig_Kernel = 0x20,
  RSSig_Z = 0x40,
  RSSig_Ctxt = 0x80,
};

constexpr uint32_t RSNoIndex = 0xFFFFFFFFu;

struct ForEachSignatureInfo {
  uint32_t inputCount = 0;
  bool in = false, out = false, x = false, y = false, z = false,
       usrData = false, ctxt = false;
};

// One "#rs_global_runtime_info" row; the other fields mean nothing unless
// valid.
struct GlobalRuntimeInfo {
  llvm::Constant *dimX = nullptr, *dimY = nullptr, *dimZ = nullptr;
  llvm::Constant *element = nullptr;
  llvm::Constant *strideX = nullptr, *strideY = nullptr;
  llvm::Constant *flag7 = nullptr, *flag8 = nullptr, *flag9 = nullptr;
  bool valid = false;
};

// A pointer-form kernel's parameters by role.
struct RSKernelArguments {
  llvm::SmallVector<llvm::Argument *, 16> inputs;
  llvm::Argument *output = nullptr, *usrData = nullptr, *ctxt = nullptr;
  llvm::Argument *x = nullptr, *y = nullptr, *z = nullptr;
  bool valid = false;
};

// Row of the name in "#rs_export_foreach_name" ("#rs_export_var");
// RSNoIndex when absent.
uint32_t GetForEachIndex(const llvm::Module &M, const char *Name,
                         size_t Length);
uint32_t GetExportVarIndex(const llvm::Module &M, const char *Name,
                           size_t Length);

uint32_t GetForEachSignature(const llvm::Function &F);
ForEachSignatureInfo DecodeForEachSignature(const llvm::Function &F);
// Rewrites both foreach lists with F's row carrying the new signature; the
// row numbers stay. False when either list is absent.
bool SetForEachSignature(llvm::Function &F, uint32_t Signature);

GlobalRuntimeInfo GetGlobalRuntimeInfo(const llvm::Module &M,
                                       const llvm::ComputeInfo &CI,
                                       const llvm::Value *V);
// Operands 0 to 2 of the first "#rs_recompile_execution_parameters" row
// through the out-pointers that are given; false without the list.
bool GetRecompileExecutionParameters(const llvm::Module &M, llvm::Constant **P0,
                                     llvm::Constant **P1, llvm::Constant **P2);

// The export row that F's global uses are charged to: its own row, else
// that of the export reached through first callers (IsForeach then tells
// which list). RSNoIndex for none, and for a function whose first callers
// lead back to itself.
uint32_t GetExportIndex(const llvm::Module &M, const llvm::Function &F,
                        bool &IsForeach, const llvm::ComputeInfo &CI);

RSKernelArguments GetRSKernelArguments(llvm::Function &F);

#endif
