//===- MathTestSupport.cpp ------------------------------------------------===//

#include "MathTestSupport.h"

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "test/common/BuiltinBench.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

using namespace llvm;

namespace mathtest {

// memcpy reads the representation without breaking the aliasing rules. Comparing bits separates
// -0.0f from 0.0f, which == does not.
uint32_t bitsOf(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

float fromBits(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

bool isSubnormal(float F) { return F != 0 && std::fabs(F) < FLT_MIN; }

float flushed(float F) { return isSubnormal(F) ? std::copysign(0.0f, F) : F; }

double ulpError(float Got, long double Ref) {
  if (std::isnan(Got) && std::isnan(Ref))
    return 0;
  if (std::isnan(Got) || std::isnan(Ref))
    return INFINITY;
  // Ref is narrowed first, so a reference too large for float counts as infinite and Got must be
  // that same infinity.
  if (std::isinf(float(Ref)) || std::isinf(Got))
    return Got == float(Ref) ? 0 : INFINITY;
  // The target flushes a result below the normal range.
  if (Got == 0 && std::fabs(double(Ref)) < FLT_MIN)
    return 0;
  int E;
  // frexp returns a fraction in [0.5, 1), so Ref = 1 gives E = 1 and a unit of 2^-23. The clamp at
  // -126 keeps the unit at 2^-149 or above.
  std::frexp(double(Ref), &E);
  return double(((long double)Got - Ref) /
                std::ldexp(1.0L, std::max(E - 1, -126) - 23));
}

void writeClassBodies(Module &M) {
  vxtest::writeClassBodies(M, {&MathClassWriterTable});
}

void writeTableBodies(Module &M, ArrayRef<const BuiltinWriterTable *> Tables) {
  vxtest::WriteOptions O;
  O.Tables = Tables;
  vxtest::writeBuiltins(M, O);
}

} // namespace mathtest
