//===- DebugInfoFixture.h - Builders on modules as the generator sees them ===//
//
// The builder is made by the generator on the module the OpenCL pipeline
// hands it. These tests run the same pipeline without its generator over a
// clang-14 -g kernel and build the entry tree with maps of their own.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_DEBUGINFO_DEBUGINFOFIXTURE_H
#define VX_TEST_UNIT_DEBUGINFO_DEBUGINFOFIXTURE_H

#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vxtest {

// The clang options of a -g fixture.
std::vector<std::string> debugClangArgs();

// Runs the OpenCL pipeline up to (not including) the generator.
void runPipelineWithoutGenerator(llvm::Module &M, bool OptimisationOff = false);

// A module, its analysis, the six maps and a builder made on them.
struct DebugModule {
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<llvm::ComputeInfo> CI;
  llvm::VarnexDebugInfoBuilder::OperandMap Values, Images, Samplers, Constants;
  llvm::VarnexDebugInfoBuilder::NumberMap PrivateArrays;
  llvm::VarnexDebugInfoBuilder::LocalNumberMap LocalMemories;
  std::unique_ptr<llvm::VarnexDebugInfoBuilder> Builder;

  // Builds on M as it is.
  void build();
  // The fixture through clang (with -g unless told otherwise) and the
  // pipeline, then the builder.
  void compile(llvm::StringRef ClFile, bool Debug = true);
  // Hand-written IR, then the builder.
  void parse(llvm::StringRef IR);

  llvm::VarnexDebugInfoBuilder &B() { return *Builder; }
  // Every entry reachable from the compile units and kernels.
  std::vector<DebugEntry *> allEntries();
  // The variable entries of this name in identifier order (copies of
  // inlined instances come after their originals).
  std::vector<DebugVariableEntry *> variables(llvm::StringRef Name);
  // The first type entry of this name and tag, and the first subprogram of
  // this name that is no inlined instance.
  DebugTypeEntry *namedType(llvm::StringRef Name, uint32_t Tag);
  DebugSubprogramEntry *subprogram(llvm::StringRef Name);
};

// A source through clang-14 (with -g when asked) and the whole compile
// driver, with the library's debug-information option on either way and the
// driver flag that hands each chain to the shader compiler library; the
// program is released with the object.
struct DriverCompile {
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  ComputeProgram Program = {};

  // False when clang or the driver gave no kernel records.
  bool compile(llvm::StringRef ClFile, llvm::StringRef Standard, bool Debug);
  // The claimed records by kernel name.
  std::map<std::string, VarnexKernelRecord *> records();
  ~DriverCompile();
};

} // namespace vxtest

#endif
