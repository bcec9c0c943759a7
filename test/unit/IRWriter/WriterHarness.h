//===- WriterHarness.h - Running the writing pass with test tables --------===//

#ifndef VX_TEST_UNIT_IRWRITER_WRITERHARNESS_H
#define VX_TEST_UNIT_IRWRITER_WRITERHARNESS_H

#include "BuiltinsWriterPass.h"
#include "test/common/BuiltinBench.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/Module.h"

namespace irwtest {

using Flags = vxtest::WriteOptions;

// Runs the writing pass over M; with tables given they replace the API's
// list for this run. Returns the pass's result.
inline bool runWriter(llvm::Module &M,
                      llvm::ArrayRef<const BuiltinWriterTable *> Tables = {},
                      Flags F = {}) {
  F.Tables = Tables;
  return vxtest::writeBuiltins(M, F);
}

// A one-row table whose pattern matches every name.
struct OneRow {
  BuiltinWriterEntry Row;
  BuiltinWriterTable Table;
  explicit OneRow(BuiltinWriterFn W, const char *Pattern = "",
                  uint32_t Relaxed = 0, uint8_t UnsignedArgs = 0)
      : Row{Pattern, W, UnsignedArgs, Relaxed}, Table{&Row, 1} {}
};

} // namespace irwtest

#endif
