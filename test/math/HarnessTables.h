//===- HarnessTables.h - The tables the harness writes bodies with --------===//

#ifndef VX_TEST_MATH_HARNESSTABLES_H
#define VX_TEST_MATH_HARNESSTABLES_H

namespace vxmath {
// The math name and class tables, searched in place of the API's while
// installed.
void installHarnessTables();
void removeHarnessTables();
} // namespace vxmath

#endif
