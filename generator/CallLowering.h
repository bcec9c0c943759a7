//===- CallLowering.h - The hooks the generator is given ------------------===//
//
// The generator hands every call of a declared function to the lowering of
// its API and meets the other API-specific steps only through these hooks,
// which target/ fills when it builds the target machine (as a code
// generator gets its lowering from the target). The generator never names a
// function of lowering/, which builds on it.
//
// A lowering is a table of rows read by one loop: the first row whose prefix
// begins the built-in's demangled name decides, and its handler answers
// whether the call was lowered.
//
//===----------------------------------------------------------------------===//

#ifndef VX_GENERATOR_CALLLOWERING_H
#define VX_GENERATOR_CALLLOWERING_H

#include "ComputeInfo.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/StringRef.h"

struct VarnexFunction;
struct VarnexKernelRecord;
struct VarnexOperand;

namespace llvm {
class CallInst;
class Function;
class GlobalVariable;
class Module;
class Value;
class VarnexDebugInfoBuilder;
class VarnexGenerator;

struct BuiltinLoweringRow {
  const char *Prefix;
  bool (*Handler)(VarnexGenerator &G, const CallInst &I, StringRef Name);
};

struct BuiltinLoweringTable {
  const char *Name; // as the route printer shows it
  ArrayRef<BuiltinLoweringRow> Rows;
  // The built-in's call lowered by the table: its name read as the table
  // reads it, then the rows; true when the call was lowered.
  bool (*Lower)(VarnexGenerator &G, const CallInst &I);
};

// The first row whose prefix begins Name, or null.
const BuiltinLoweringRow *findLoweringRow(ArrayRef<BuiltinLoweringRow> Rows,
                                          StringRef Name);
// A row for calls that need no code: lowered to nothing.
bool lowerToNothing(VarnexGenerator &G, const CallInst &I, StringRef Name);
// The first matching row's answer; false when no row matches.
bool lowerByRows(ArrayRef<BuiltinLoweringRow> Rows, VarnexGenerator &G,
                 const CallInst &I, StringRef Name);

// Module APIs with a lowering table of their own (ComputeInfo::API).
enum : unsigned { NumLoweringAPIs = ComputeInfo::API_GLSL + 1 };

struct GeneratorHooks {
  // Built-ins every API shares, tried first.
  const BuiltinLoweringTable *Common = nullptr;
  // The API's own built-ins, by the module's API. A call that neither
  // lowers fails the kernel in an API without a table.
  const BuiltinLoweringTable *API[NumLoweringAPIs] = {};
  // Slots that later APIs fill; empty ones are not called.
  void (*EmitGraphicsEntryRecords)(VarnexGenerator &G) = nullptr;
  bool (*CompileRenderScript)(VarnexGenerator &G, Module &M) = nullptr;
  // Debug emission: a builder made once the program-scope globals are laid
  // out, on the module and the generator's maps (values, images, samplers,
  // constant ranges, private arrays, shared-register locals), which it reads
  // when a kernel is emitted; told of every function made; asked for each
  // finished kernel's records before the hand-off and, with a null record,
  // told when a kernel's functions are deleted; destroyed at the end of the
  // run.
  VarnexDebugInfoBuilder *(*CreateDebugInfo)(
      Module &M, ComputeInfo &CI,
      DenseMap<const Value *, VarnexOperand *> &Values,
      DenseMap<const Value *, VarnexOperand *> &Images,
      DenseMap<const Value *, VarnexOperand *> &Samplers,
      DenseMap<const Value *, VarnexOperand *> &ConstantRanges,
      DenseMap<const Value *, unsigned> &PrivateArrays,
      MapVector<const GlobalVariable *, unsigned> &SharedRegisterLocals,
      bool OptimisationOff) = nullptr;
  void (*AttachDebugFunction)(VarnexDebugInfoBuilder *B,
                              VarnexFunction *VF) = nullptr;
  void (*EmitKernelDebugInfo)(VarnexDebugInfoBuilder *B, const Function *F,
                              VarnexKernelRecord *Record) = nullptr;
  void (*DestroyDebugInfo)(VarnexDebugInfoBuilder *B) = nullptr;
};

} // namespace llvm

#endif
