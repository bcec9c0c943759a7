//===- Adapter.h - clang-14 OpenCL output into the driver's layout --------===//
//
// The library reads modules in the layout the driver's own front end made.
// clang-14 writes another one: kernel properties as function attachments,
// samplers as pointers made by __translate_sampler_initializer, image and
// pipe types named after their access qualifier, pipe built-ins with packet
// size and alignment appended, and memory orders numbered as in C11. The
// adapter rewrites such a module in place; it also runs clang for the tools
// and the tests. It is no part of the library itself.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_ADAPTER_ADAPTER_H
#define VX_TOOLS_ADAPTER_ADAPTER_H

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace vxadapter {

// Rewrites clang-14 output into the driver's layout. A module that already
// has "opencl.kernels" is taken to be in that layout and left alone, so the
// rewrite never runs twice; false then. The triple, the data layout and the
// version metadata stay as clang wrote them.
bool adaptClangModule(llvm::Module &M);

// True for clang's own output not yet adapted: kernels with the spir_kernel
// convention and no "opencl.kernels".
bool needsAdapting(const llvm::Module &M);

// How clang is run on an OpenCL C source.
struct ClangOptions {
  std::string Standard = "CL1.2"; // -cl-std=
  bool Pointers32 = false;        // spir instead of spir64
  // Passed on as given: -D, -I and the like.
  std::vector<std::string> ExtraArgs;
  // Empty: the clang-14 found at build time, else on the PATH.
  std::string ClangPath;
  // Parse clang's whole opencl-c.h instead of declaring the built-ins from
  // clang's own tables (which gives the same module, several times faster).
  bool FullHeader = false;
};

// The argument vector of one clang run, program name first.
std::vector<std::string> clangArguments(const ClangOptions &Options,
                                        llvm::StringRef Input,
                                        llvm::StringRef Output);

// The clang-14 to run; empty when there is none.
std::string findClang(const ClangOptions &Options);

// Compiles the source with clang and reads clang's module (not yet adapted).
// On failure returns null and says why in Error; clang's own diagnostics go
// to standard error.
std::unique_ptr<llvm::Module> compileOpenCL(llvm::LLVMContext &Context,
                                            llvm::StringRef Input,
                                            const ClangOptions &Options,
                                            std::string &Error);

// A RenderScript script: C99 against tools/rs/rs_device.h, compiled by
// clang-14 for the 32-bit ("zrc") or 64-bit ("zrc64") object form.
struct RSRuntimeInfoRow {
  std::string Global;  // an exported variable
  std::string Element; // "float", "int", "uchar", ...: the element's type
  unsigned Values[8] = {0, 0, 0, 0, 0, 0, 0, 0}; // dims x y z, strides x y,
                                                 // flags 7 8 9
};

struct RSOptions {
  bool Pointers32 = false;
  std::vector<std::string> ExtraArgs; // -D, -I and the like
  std::string ClangPath;              // as for ClangOptions
  // "#rs_global_runtime_info" rows and the one
  // "#rs_recompile_execution_parameters" row, when the caller asks for them.
  std::vector<RSRuntimeInfoRow> RuntimeInfo;
  bool HasRecompile = false;
  unsigned Recompile[3] = {0, 0, 0};
};

// The "#pragma rs NAME [VALUE]" lines of a script (and bare "#pragma rs_..."
// lines), in order, as (name, value) pairs: clang drops them.
std::vector<std::pair<std::string, std::string>>
readRSPragmas(llvm::StringRef Source);

// Passes the float each of a script's printf arguments was promoted from
// (and a double constant as a float) instead of the double; true when a
// call changed.
bool narrowPrintfArguments(llvm::Module &M);

// The value words of each id's rsDebug records (the id is the call's line),
// as a driver reads the records back. False with the reason when calls of
// one id pass different words.
bool rsDebugLayouts(const llvm::Module &M, std::map<uint32_t, uint32_t> &Words,
                    std::string &Error);

// Turns clang's output for a script into the driver's layout: the export
// lists from the markers' annotations and the parameter names, the pragma
// rows, the caller's rows; then drops the annotations, the triple, the data
// layout and the ARM processor's function attributes; printf's arguments are
// narrowed as above. False, with the reason, for a marked function whose
// parameters the lists cannot describe.
bool adaptRenderScriptModule(
    llvm::Module &M,
    const std::vector<std::pair<std::string, std::string>> &Pragmas,
    const RSOptions &Options, std::string &Error);

// The argument vector of the clang run for a script, program name first.
std::vector<std::string> rsClangArguments(const RSOptions &Options,
                                          llvm::StringRef Input,
                                          llvm::StringRef Output);

// Compiles the script and adapts it.
std::unique_ptr<llvm::Module> compileRenderScript(llvm::LLVMContext &Context,
                                                  llvm::StringRef Input,
                                                  const RSOptions &Options,
                                                  std::string &Error);

// The directory of rs_device.h and rs_host.h.
std::string rsHeaderDirectory();

} // namespace vxadapter

#endif
