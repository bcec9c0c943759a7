//===- RSCompile.h - A RenderScript compile as a driver runs it -----------===//
//
// The pipeline with the kernel stream as its output, as a RenderScript
// driver compiles a script; vxc does the same, and so do the tests that
// run a stream through the emulator's driver.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_COMMON_RSCOMPILE_H
#define VX_TOOLS_COMMON_RSCOMPILE_H

#include "ZRCTargetMachine.h"

#include <string>

namespace llvm {
class Module;
class TargetOptions;
} // namespace llvm

namespace vxtools {

// True with the stream when the compile succeeded: a failed one leaves an
// incomplete stream, which is not kept.
bool compileRenderScriptStream(
    llvm::Module &M, const llvm::TargetOptions &TargetOpts,
    const llvm::ZRCTargetMachine::ZRCTMOptions &Options, std::string &Stream);

} // namespace vxtools

#endif
