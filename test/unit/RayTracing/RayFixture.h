//===- RayFixture.h - Ray-tracing shaders on the bench --------------------===//
//
// Hand-written shaders over a payload of 13 fields, run through the
// ray-tracing lowering with the verifier, then on the bench: the calls the
// lowering leaves for the graphics call lowering become calls of a logger
// that appends (kind, word or count, value) to a global array.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_RAYTRACING_RAYFIXTURE_H
#define VX_TEST_UNIT_RAYTRACING_RAYFIXTURE_H

#include "test/bench/ExecutionBench.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace raytest {

// What the logger records.
enum Kind : uint32_t {
  WriteI = 1,
  WriteF = 2,
  Recycle = 3,
  Emit = 4,
  Accum = 5,       // (count, 0)
  AccumElement = 6 // (index, word)
};

struct ModuleOptions {
  bool FrameContext = false; // the module has ".TQLFrameContext"
  bool Masked = false;       // "SPV.MaskOverflowingRayFields"
  std::string MaxScenes = "i32 3";
  std::string Payload = "%payload";
};

// Positions of the fields in a shader's i32 input or output buffer.
constexpr unsigned FieldBase[13] = {0,  3,  4,  7,  8,  9, 10,
                                    12, 13, 14, 15, 16, 18};

// The module text: payload type, globals, logger, declarations, metadata
// ("!95" is a tbaa.struct covering fields 11 and 12), then Body.
std::string rayModule(const std::string &Body, const ModuleOptions &O = {});

// A shader "NAME(i32* %in)" that stores the listed fields from %in into its
// payload and calls Emission (text using %p, the loaded payload).
std::string fillShader(const std::string &Name,
                       const std::set<unsigned> &Fields,
                       const std::string &Emission);
// A shader "NAME(i32* %out)" that unpacks the incoming ray (with the given
// call suffix, e.g. ", !tbaa.struct !95") and stores every field but 1.
std::string unpackShader(const std::string &Name, const std::string &Suffix);

struct Entry {
  uint32_t Kind, A, B;
};

struct RayRun {
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  uint32_t *InWords = nullptr;

  // Parses, lowers with the verifier, rewrites the left calls into logger
  // calls and compiles. Fails the test when any step fails.
  void prepare(const std::string &Text);
  // Runs a shader on the buffer and returns what it logged.
  std::vector<Entry> run(const std::string &Shader, uint32_t *Buffer);
  uint32_t *global(const std::string &Name);
};

// The ray words written, by word index.
std::map<unsigned, uint32_t> wordsOf(const std::vector<Entry> &Log);

} // namespace raytest

#endif
