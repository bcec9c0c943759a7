//===- BuiltinBench.h - Built-in bodies written and run on the bench ------===//
//
// The one way the tests write a module's built-in declarations and run the
// bodies: the class-writer pass and the name-table pass with the tables a
// test chooses, optionally LLVM's -O3 as a compile would give it, then the
// IR execution bench.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_COMMON_BUILTINBENCH_H
#define VX_TEST_COMMON_BUILTINBENCH_H

#include "test/bench/ExecutionBench.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <functional>
#include <memory>
#include <string>

struct BuiltinWriterTable;
struct BuiltinClassWriterTable;

namespace vxtest {

struct WriteOptions {
  bool FastMath = false;
  bool FiniteMathOnly = false;
  // The written module goes through opt-14 -O3 before the bench compiles
  // it, as LLVM's optimisers take it in a compile.
  bool OptimiseO3 = false;
  bool ActualLocalSize = false;
  // Run the class-writer pass first, with ClassTables (the library's rows
  // when empty).
  bool ClassWriters = false;
  llvm::ArrayRef<const BuiltinClassWriterTable *> ClassTables;
  // Replace the API's name tables for the run when not empty.
  llvm::ArrayRef<const BuiltinWriterTable *> Tables;
};

// Writes M's declarations as the options say. Returns whether the
// name-table pass changed M.
bool writeBuiltins(llvm::Module &M, const WriteOptions &O);

// The class-writer pass alone, with these rows (the library's when empty).
void writeClassBodies(llvm::Module &M,
                      llvm::ArrayRef<const BuiltinClassWriterTable *> Tables,
                      bool FastMath = false, bool FiniteMathOnly = false);

// M after opt-14 -O3 in Ctx, or null with Error set.
std::unique_ptr<llvm::Module>
optimiseO3(llvm::Module &M, llvm::LLVMContext &Ctx, std::string &Error);

// The module parsed from IR, written, verified, given to Prepare (stubs for
// what the bench cannot run) and compiled on the bench. Error says what
// went wrong, if anything.
struct WrittenModule {
  WrittenModule(const std::string &IR, const WriteOptions &O,
                const std::function<void(llvm::Module &)> &Prepare = {});
  ~WrittenModule();

  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  std::string Error;

  bool ok() const { return Error.empty(); }
  vxbench::ExecutionBench &bench() { return *Bench; }
  // True when the named function got a body.
  bool written(const char *Name) const;
};

} // namespace vxtest

#endif
