//===- MathBench.h - Math bodies written and run on the bench -------------===//

#ifndef VX_TEST_UNIT_MATHWRITERS_MATHBENCH_H
#define VX_TEST_UNIT_MATHWRITERS_MATHBENCH_H

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "test/bench/ExecutionBench.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace mathtest {

struct Flags {
  bool FastMath = false;
  bool FiniteMathOnly = false;
  // The written module goes through opt-14 -O3 before the bench compiles
  // it, as LLVM's optimisers take it in a compile.
  bool OptimiseO3 = false;
};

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
// and compiled on the bench. Error() says what went wrong, if anything.
struct Written {
  Written(const char *IR, llvm::ArrayRef<const BuiltinWriterTable *> Tables,
          llvm::ArrayRef<const BuiltinClassWriterTable *> ClassTables = {},
          Flags F = {});
  ~Written();

  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  std::string Error;

  vxbench::ExecutionBench &bench() { return *Bench; }
  // Calls of a written float function, with subnormals flushed.
  float call1(const char *Name, float X);
  float call2(const char *Name, float X, float Y);
  // True when the named function got a body.
  bool written(const char *Name) const;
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
