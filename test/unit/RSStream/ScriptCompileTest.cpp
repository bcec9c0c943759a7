//===- ScriptCompileTest.cpp - Whole script compiles that must fail -------===//
//
// A RenderScript compile that cannot finish a kernel fails with the reason
// logged and gives every record and library output back.
//
//===----------------------------------------------------------------------===//

#include "RSStreamSupport.h"

#include "Adapter.h"
#include "ComputeProgram.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"
#include "platform/zrc/zrc.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetOptions.h"

using namespace llvm;
using namespace rsstest;

namespace {

// Compiles RenderScript source to a module and runs the generator on it where a kernel cannot be
// finished. compileScript() goes through a temporary file because the front end takes a path. The
// tests clear the log just before the generator runs, so that the messages they look for come from
// it, and release the program afterwards even though the run failed.
std::unique_ptr<Module> compileScript(LLVMContext &Context, StringRef Source) {
  SmallString<128> Path;
  int FD;
  if (sys::fs::createTemporaryFile("script", "rs", FD, Path))
    return nullptr;
  {
    // The inner scope closes the stream, and so flushes the source to disk, before the front end
    // opens the file.
    raw_fd_ostream OS(FD, /*shouldClose=*/true);
    OS << Source;
  }
  vxadapter::RSOptions Options;
  std::string Error;
  std::unique_ptr<Module> M =
      vxadapter::compileRenderScript(Context, Path, Options, Error);
  sys::fs::remove(Path);
  EXPECT_TRUE(M) << Error;
  return M;
}

TEST(ScriptCompile, LibraryFailureFailsTheCompile) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileScript(
      Context,
      "void RS_FOREACH twice(const float *in, float *out) { *out = *in * 2; }");
  ASSERT_TRUE(M);
  // Set only after the front end has succeeded, so the failure hits the generator's library call.
  zrcStandInSetFailure(ZRC_STANDIN_FAIL_RESOURCES);
  vxlog_clear();
  ComputeProgram Program = {};
  ZRCTargetMachine::ZRCTMOptions Options = {};
  bool Ok = RunVarnexGenerator(*M, Program, "RS", TargetOptions(), Options);
  // Turned off before the checks, so that a failing check cannot leave it on for later tests.
  zrcStandInSetFailure(ZRC_STANDIN_NONE);
  EXPECT_FALSE(Ok);
  EXPECT_TRUE(logged("DXMVarnexCompileToBTQBin failed."));
  EXPECT_TRUE(logged("Unable to generate the binary."));
  EXPECT_EQ(Program.Kernels, nullptr);
  EXPECT_EQ(zrcStandInLiveOutputs(), 0);
  EXPECT_EQ(zrcStandInLiveContexts(), 0);
  vxtools::releaseProgram(Program);
}

// The kernel itself is valid; its third parameter, the context pointer, is what the generator
// refuses.
TEST(ScriptCompile, ContextArgumentFailsTheCompile) {
  LLVMContext Context;
  std::unique_ptr<Module> M =
      compileScript(Context, "void RS_FOREACH k(const int *in, int *out, "
                             "const void *ctxt) { *out = *in; }");
  ASSERT_TRUE(M);
  vxlog_clear();
  ComputeProgram Program = {};
  ZRCTargetMachine::ZRCTMOptions Options = {};
  EXPECT_FALSE(RunVarnexGenerator(*M, Program, "RS", TargetOptions(), Options));
  EXPECT_TRUE(logged("Unexpected argument found"));
  vxtools::releaseProgram(Program);
}

} // namespace
