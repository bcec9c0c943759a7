//===- RSInvocation.cpp - Running clang-14 on a RenderScript script -------===//
//
// A script is C99 for the ARM ABI of its pointer width: armv7 for "zrc"
// (objects passed as [1 x i32]), AArch64 for "zrc64" (objects over 16
// bytes, passed by pointer to a copy). No system headers: the script sees
// rs_device.h, included ahead of its text, and nothing else.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "AdapterSteps.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MemoryBuffer.h"

using namespace llvm;
using namespace vxadapter;

#ifndef VX_RS_HEADER_DIR
#define VX_RS_HEADER_DIR ""
#endif

namespace {
// Fills the place of the output path in the argument list; compileRenderScript hands the same
// constant to runClang beside that list, so the two texts must stay identical.
constexpr const char *OutputSlot = "<output>";
} // namespace

std::string vxadapter::rsHeaderDirectory() { return VX_RS_HEADER_DIR; }

// The first element is the program itself and comes out empty when no clang is found, which
// compileRenderScript rules out before calling.
std::vector<std::string> vxadapter::rsClangArguments(const RSOptions &Options,
                                                     StringRef Input,
                                                     StringRef Output) {
  ClangOptions Finder;
  Finder.ClangPath = Options.ClangPath;
  // With -O2 the front end does not mark functions optnone, while -disable-llvm-passes still hands
  // over the IR before any optimization has run.
  std::vector<std::string> Args = {
      findClang(Finder),
      "-target",
      Options.Pointers32 ? "armv7-none-linux-gnueabi" : "aarch64-linux-gnu",
      "-std=c99",
      "-ffreestanding",
      "-nostdinc",
      "-fno-discard-value-names",
      "-O2",
      "-Xclang",
      "-disable-llvm-passes",
      "-S",
      "-emit-llvm",
      "-include",
      rsHeaderDirectory() + "/rs_device.h"};
  // The caller's arguments follow the fixed ones, so for options where clang takes the last
  // occurrence, such as -std or -O, the caller's wins.
  Args.insert(Args.end(), Options.ExtraArgs.begin(), Options.ExtraArgs.end());
  // The -x option affects only inputs named after it, so it must precede the file, which is then
  // parsed as C whatever its extension.
  Args.insert(Args.end(), {"-x", "c", Input.str(), "-o", Output.str()});
  return Args;
}

std::vector<std::pair<std::string, std::string>>
vxadapter::readRSPragmas(StringRef Source) {
  std::vector<std::pair<std::string, std::string>> Pragmas;
  SmallVector<StringRef, 64> Lines;
  Source.split(Lines, '\n');
  for (StringRef Line : Lines) {
    Line = Line.trim();
    if (!Line.consume_front("#"))
      continue;
    Line = Line.ltrim();
    if (!Line.consume_front("pragma"))
      continue;
    Line = Line.ltrim();
    // "rs NAME [VALUE]", or a bare "rs_NAME" such as rs_fp_relaxed.
    if (Line.startswith("rs_")) {
      Pragmas.emplace_back(
          Line.take_until([](char C) { return isSpace(C); }).str(), "");
      continue;
    }
    if (!Line.consume_front("rs") || Line.empty() || !isSpace(Line.front()))
      continue;
    Line = Line.ltrim();
    // Without a space or parenthesis this is npos; take_front then yields the whole rest and the
    // value is empty.
    size_t NameEnd =
        Line.find_if([](char C) { return isSpace(C) || C == '('; });
    StringRef Name = Line.take_front(NameEnd);
    StringRef Value = Line.drop_front(Name.size()).trim();
    if (Value.consume_front("(") && Value.consume_back(")"))
      Value = Value.trim();
    if (!Name.empty())
      Pragmas.emplace_back(Name.str(), Value.str());
  }
  return Pragmas;
}

std::unique_ptr<Module> vxadapter::compileRenderScript(LLVMContext &Context,
                                                       StringRef Input,
                                                       const RSOptions &Options,
                                                       std::string &Error) {
  auto Source = MemoryBuffer::getFile(Input);
  if (!Source) {
    Error = "cannot read " + Input.str() + ": " + Source.getError().message();
    return nullptr;
  }
  ClangOptions Finder;
  Finder.ClangPath = Options.ClangPath;
  // Looked up here as well as in rsClangArguments, so that a missing clang gets its own message
  // before anything is launched.
  std::string Clang = findClang(Finder);
  if (Clang.empty()) {
    Error = "clang-14 not found";
    return nullptr;
  }
  std::unique_ptr<Module> M =
      runClang(Context, Clang, Input,
               rsClangArguments(Options, Input, OutputSlot), OutputSlot, Error);
  if (!M)
    return nullptr;
  // The adaptation changes the module in place; if it fails, M is destroyed on return and the
  // caller gets null with Error.
  if (!adaptRenderScriptModule(*M, readRSPragmas((*Source)->getBuffer()),
                               Options, Error))
    return nullptr;
  return M;
}
