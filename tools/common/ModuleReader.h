//===- ModuleReader.h - Read a module so that no input ends the process ---===//

#ifndef VX_TOOLS_COMMON_MODULEREADER_H
#define VX_TOOLS_COMMON_MODULEREADER_H

#include "llvm/ADT/StringRef.h"

#include <memory>
#include <string>

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace vxtools {

// Reads a module from a text or bitcode file ("-" for standard input) and
// verifies it. LLVM 14's readers end the process on some broken input
// (report_fatal_error, or an allocation sized by a field of the file), so
// the file is first read in a child process under a memory and time bound,
// with the bitstream's counts checked against its length; only input that
// read cleanly there is read again here. Null with a one-line message in
// Error for input that is not a valid module.
std::unique_ptr<llvm::Module> readModule(llvm::StringRef Path,
                                         llvm::LLVMContext &Context,
                                         std::string &Error);

} // namespace vxtools

#endif
