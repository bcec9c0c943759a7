//===- MathTestSupport.h - Writing and scoring the math bodies ------------===//
//
// The math tests write their modules' declarations with the library's
// tables and score results in ulp of a long double reference.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_MATH_MATHTESTSUPPORT_H
#define VX_TEST_UNIT_MATH_MATHTESTSUPPORT_H

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class Module;
}
struct BuiltinWriterTable;

namespace mathtest {

uint32_t bitsOf(float F);
float fromBits(uint32_t B);
bool isSubnormal(float F);
// A subnormal as the target flushes it: a zero of its sign.
float flushed(float F);

// (Got - Ref) in units of the last place of Ref, as the conformance tests
// score: NaN matches NaN, an overflowing Ref must be met exactly, and a
// Ref below the normal range may come back as a zero.
double ulpError(float Got, long double Ref);

// Runs the class-writer pass with the math class rows over M.
void writeClassBodies(llvm::Module &M);
// Runs the name-table pass with these tables in place of the API's.
void writeTableBodies(llvm::Module &M,
                      llvm::ArrayRef<const BuiltinWriterTable *> Tables);

} // namespace mathtest

#endif
