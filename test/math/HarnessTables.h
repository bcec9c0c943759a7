//===- HarnessTables.h - The tables the harness writes bodies with --------===//

#ifndef VX_TEST_MATH_HARNESSTABLES_H
#define VX_TEST_MATH_HARNESSTABLES_H

namespace vxacc {
// The library's math name table and math class rows, searched in place of
// the API's tables while installed.
void installHarnessTables();
void removeHarnessTables();
} // namespace vxacc

#endif
