//===- GLCompile.h - A graphics compile as a driver runs it ---------------===//
//
// A graphics driver makes the target machine itself, builds its own pass
// manager with the graphics pipeline for a flag word and runs it; vxc does
// the same, and so do the tests; each entry record then prints as the
// driver reads it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_COMMON_GLCOMPILE_H
#define VX_TOOLS_COMMON_GLCOMPILE_H

#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"

#include "llvm/Support/raw_ostream.h"

namespace llvm {
class Module;
class TargetOptions;
} // namespace llvm

namespace vxtools {

// Every group of the pipeline: built-ins, inlining, interprocedural, jump
// threading and loops.
constexpr unsigned DefaultGLFlags = 0x15E;

// Runs the graphics pipeline over the module; true when every entry point
// got a record with a program.
bool runGLCompile(llvm::Module &M, ComputeProgram &Program,
                  const llvm::TargetOptions &TargetOpts,
                  const llvm::ZRCTargetMachine::ZRCTMOptions &Options,
                  unsigned Flags);

// The entry records of the program, from their bytes.
void printGLEntryRecords(llvm::raw_ostream &OS, const ComputeProgram &Program);

// What a launch needs of a module before it is compiled: whether its
// entry is a compute shader, and the work-group size it fixes (all 0 when
// it fixes none).
struct GLComputeShape {
  bool Compute = false;
  unsigned Size[3] = {0, 0, 0};
};
GLComputeShape readGLComputeShape(llvm::Module &M);

} // namespace vxtools

#endif
