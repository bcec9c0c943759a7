//===- WriterHarness.cpp --------------------------------------------------===//

#include "WriterHarness.h"

#include "llvm/IR/LegacyPassManager.h"

using namespace llvm;

namespace irwtest {

bool runWriter(Module &M, ArrayRef<const BuiltinWriterTable *> Tables,
               Flags F) {
  BuiltinsWriterPass::InstallWriterState(F.FastMath, F.FiniteMathOnly,
                                         F.ActualLocalSize);
  if (!Tables.empty())
    BuiltinsWriterPass::SetTableOverride(Tables);
  // The pass manager takes ownership of P and deletes it when the inner block ends.
  auto *P = new BuiltinsWriterPass();
  bool Changed = false;
  {
    // The analysis changes nothing, so the run reports the writer.
    legacy::PassManager PM;
    PM.add(P);
    Changed = PM.run(M);
  }
  // The override is cleared once the pass is gone, so tables given for one run do not reach the
  // next.
  BuiltinsWriterPass::ClearTableOverride();
  return Changed;
}

} // namespace irwtest
