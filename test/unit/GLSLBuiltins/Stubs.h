//===- Stubs.h - Recording stand-ins for the generated graphics calls -----===//
//
// The sampling, size, interpolation and image functions the GLSL writers
// call have no body; the lowering gives them meaning. On the bench each
// gets a stub that hands every operand lane to the host (as a double) and
// asks the host for each lane of its result. The target's derivative and
// float saturating-add intrinsics are routed the same way, so the host
// models them.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_GLSLBUILTINS_STUBS_H
#define VX_TEST_UNIT_GLSLBUILTINS_STUBS_H

#include "test/bench/ExecutionBench.h"
#include "test/common/BuiltinBench.h"

#include "llvm/IR/Module.h"

#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glsltest {

struct Call {
  std::string Name;
  std::vector<std::vector<double>> Args; // lanes per operand; pointers empty
};

// The calls the stubs saw on this thread while it lives, and the results
// they give (the default models without one). With no recorder alive a
// result lane is 0.
class Recorder {
public:
  using Model = std::function<double(const Call &, unsigned Lane)>;
  Recorder();
  ~Recorder();
  std::vector<Call> Calls;
  Model Result;
  // Calls whose name begins with the prefix.
  std::vector<Call> named(const std::string &Prefix) const;
};

// The default models: dFdx(v) lane i = v * 0.5 + DsXTable[i], dFdy(v) lane
// i = v * 0.25 - DsYTable[i] (computed in float); saturating add clamps
// a + b to [0, 1].
float modelDsX(float V, unsigned Lane);
float modelDsY(float V, unsigned Lane);

// Gives every body-less "__KVT_" function, llvm.zrc.dsx/dsy and the float
// llvm.zrc.addsat of M a recording stub.
void stubGeneratedCalls(llvm::Module &M);

// Parses the text, runs the writing pass with the GLSL tables and checks the
// result verifies.
std::unique_ptr<llvm::Module> writeModule(llvm::LLVMContext &Ctx,
                                          const std::string &Text);

// A written module with its stubs, compiled on the bench.
struct WrittenBench : vxtest::WrittenModule {
  explicit WrittenBench(const std::string &Text);
  const std::string &error() const { return Error; }
};

uint32_t bitsOf(float X);
// The IR type and the front end's name code of a float of N lanes.
std::string floatType(unsigned N);
std::string floatCode(unsigned N);

} // namespace glsltest

#endif
