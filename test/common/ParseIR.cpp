//===- ParseIR.cpp - Inline IR text for unit tests ------------------------===//

#include "test/common/ParseIR.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace llvm;

std::unique_ptr<Module> vxtest::parseIR(LLVMContext &Context, StringRef Text) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Err, Context);
  if (!M) {
    std::string Message;
    raw_string_ostream OS(Message);
    // "test" is printed as the program name in front of the diagnostic.
    Err.print("test", OS);
    ADD_FAILURE() << OS.str();
  }
  return M;
}

std::string vxtest::verify(const Module &M) {
  std::string Report;
  raw_string_ostream OS(Report);
  // The boolean result is not needed: the verifier writes to the stream only when it finds
  // something wrong, so a well-formed module leaves Report empty.
  verifyModule(M, &OS);
  return OS.str();
}
