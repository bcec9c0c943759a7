//===- MathBench.h - Math bodies written and run on the bench -------------===//

#ifndef VX_TEST_UNIT_MATHWRITERS_MATHBENCH_H
#define VX_TEST_UNIT_MATHWRITERS_MATHBENCH_H

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "test/common/BuiltinBench.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace mathtest {

// FastMath, FiniteMathOnly and OptimiseO3 are the math tests' modes.
using Flags = vxtest::WriteOptions;

// What a compile with -cl-finite-math-only writes.
inline Flags finiteMathOnly() {
  Flags F;
  F.FiniteMathOnly = true;
  return F;
}
// What a compile with -cl-fast-relaxed-math writes, after opt-14 -O3.
inline Flags relaxedO3() {
  Flags F;
  F.FastMath = F.FiniteMathOnly = F.OptimiseO3 = true;
  return F;
}
// Names the two modes of a test run in both.
inline std::string modeName(const Flags &F) {
  return F.FastMath ? "FastMathO3" : "Plain";
}

// The module parsed from IR, its declarations written by the class-writer
// pass (with ClassTables) and the name-table pass (with Tables), verified
// and compiled on the bench.
struct Written : vxtest::WrittenModule {
  Written(const char *IR, llvm::ArrayRef<const BuiltinWriterTable *> Tables,
          llvm::ArrayRef<const BuiltinClassWriterTable *> ClassTables = {},
          Flags F = {})
      : WrittenModule(IR, withTables(F, Tables, ClassTables)) {}

  // Calls of a written float function, with subnormals flushed.
  float call1(const char *Name, float X);
  float call2(const char *Name, float X, float Y);

private:
  static Flags withTables(Flags F,
                          llvm::ArrayRef<const BuiltinWriterTable *> Tables,
                          llvm::ArrayRef<const BuiltinClassWriterTable *> CT) {
    F.Tables = Tables;
    F.ClassWriters = true;
    F.ClassTables = CT;
    return F;
  }
};

inline uint32_t bits(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}
inline float fromBits(uint32_t B) {
  float F;
  std::memcpy(&F, &B, 4);
  return F;
}

using vxbench::FlushScope;

inline float Written::call1(const char *Name, float X) {
  FlushScope Flush;
  return bench().call<float(float)>(Name, X);
}
inline float Written::call2(const char *Name, float X, float Y) {
  FlushScope Flush;
  return bench().call<float(float, float)>(Name, X, Y);
}

} // namespace mathtest

#endif
