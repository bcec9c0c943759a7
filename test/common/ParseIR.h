//===- ParseIR.h - Inline IR text for unit tests --------------------------===//

#ifndef VX_TEST_COMMON_PARSEIR_H
#define VX_TEST_COMMON_PARSEIR_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <memory>

namespace vxtest {

// Parses the text as a module; the test fails (and the result is null) when
// the text does not parse.
std::unique_ptr<llvm::Module> parseIR(llvm::LLVMContext &Context,
                                      llvm::StringRef Text);

// Runs LLVM's verifier; empty when the module is well formed, else the report.
std::string verify(const llvm::Module &M);

} // namespace vxtest

#endif
