//===- ExecutionBench.h - Run IR functions and kernels on the host --------===//
//
// Text checks say what a pass wrote; the bench says whether it still
// computes the same. It compiles a copy of a module for the host with LLVM's
// JIT, gives the target intrinsics and the OpenCL work-item built-ins host
// models, and calls a function directly or runs a kernel over an NDRange
// with one thread per work-item and a real barrier per work-group:
//
//   vxbench::ExecutionBench Bench(*M);
//   int R = Bench.call<int(int, int)>("f", 3, 4);
//   Bench.launch("k", vxbench::NDRange({8, 4}, {4, 2}), Out, In);
//
// Buffers are host memory: a global or constant pointer argument takes a
// host pointer. Work-groups run one after another, so a local buffer
// argument can be one host array shared by all of them.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_BENCH_EXECUTIONBENCH_H
#define VX_TEST_BENCH_EXECUTIONBENCH_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace llvm {
class Module;
} // namespace llvm

namespace vxbench {

struct NDRange {
  unsigned Dims = 1;
  std::array<size_t, 3> Global = {{1, 1, 1}};
  std::array<size_t, 3> Local = {{1, 1, 1}};
  std::array<size_t, 3> Offset = {{0, 0, 0}};

  NDRange() = default;
  // One to three sizes each; the local size defaults to the global one
  // (one work-group), the offset to zero.
  NDRange(std::initializer_list<size_t> GlobalSize,
          std::initializer_list<size_t> LocalSize = {},
          std::initializer_list<size_t> GlobalOffset = {});
};

// The work-item the calling thread plays: what the work-item queries answer.
struct WorkItem {
  unsigned Dims = 1;
  std::array<size_t, 3> GlobalId = {{0, 0, 0}};
  std::array<size_t, 3> LocalId = {{0, 0, 0}};
  std::array<size_t, 3> GroupId = {{0, 0, 0}};
  std::array<size_t, 3> LocalSize = {{1, 1, 1}};
  std::array<size_t, 3> GlobalSize = {{1, 1, 1}};
  std::array<size_t, 3> GlobalOffset = {{0, 0, 0}};
  std::array<size_t, 3> NumGroups = {{1, 1, 1}};
};

// The work-item of the calling thread outside launch (for call): set it
// before a call of code that asks for ids.
void setCurrentWorkItem(const WorkItem &W);
const WorkItem &getCurrentWorkItem();

// The query numbers the host model of the work-item built-ins reads.
enum class Query : uint32_t {
  GlobalId,
  LocalId,
  GroupId,
  LocalSize,
  GlobalSize,
  GlobalOffset,
  NumGroups,
  WorkDim,
};
// What a work-item query answers for the calling thread; ids outside the
// dimensions answer 0 and sizes 1.
uint64_t queryWorkItem(Query Q, uint32_t Dim);

class ExecutionBench {
public:
  // Compiles a copy of M; M itself is not touched.
  explicit ExecutionBench(const llvm::Module &M);
  ~ExecutionBench();
  ExecutionBench(const ExecutionBench &) = delete;
  ExecutionBench &operator=(const ExecutionBench &) = delete;

  // False when the copy could not be prepared or compiled; error() says why.
  bool ok() const { return Error.empty(); }
  const std::string &error() const { return Error; }

  // The host address of a function, compiling it on first use; null (and
  // error() set) when it does not exist or fails to compile.
  void *lookup(llvm::StringRef Name);

  template <typename Sig> struct Signature;
  template <typename R, typename... P> struct Signature<R(P...)> {
    using Return = R;
    using Pointer = R (*)(P...);
  };

  // Calls the function with the C signature Sig; scalars and pointers map
  // onto their IR types as the host ABI does. A missing function is fatal.
  template <typename Sig, typename... Args>
  typename Signature<Sig>::Return call(llvm::StringRef Name, Args... A) {
    auto Fn =
        reinterpret_cast<typename Signature<Sig>::Pointer>(lookupOrDie(Name));
    return Fn(A...);
  }

  // Runs a kernel over the range: one host thread per work-item of a
  // work-group, the work-groups one after another.
  template <typename... Args>
  void launch(llvm::StringRef Name, const NDRange &Range, Args... A) {
    auto Fn = reinterpret_cast<void (*)(Args...)>(lookupOrDie(Name));
    runNDRange(Range, [&] { Fn(A...); });
  }

  // Runs Body once per work-item of the range, as launch does.
  static void runNDRange(const NDRange &Range, llvm::function_ref<void()> Body);

  // The prepared module as the JIT receives it, for failure messages.
  const std::string &preparedIR() const { return PreparedIR; }

private:
  struct Impl;
  std::unique_ptr<Impl> P;
  std::string Error;
  std::string PreparedIR;
  // Target intrinsics without a host model; calling them cannot work.
  std::string MissingModels;

  void *lookupOrDie(llvm::StringRef Name);
};

// Runs the calling thread with float subnormals flushed, as the target: the
// host's float arithmetic, and the models of the target's float opcodes,
// read a subnormal operand as a zero of its sign and write a zero for a
// subnormal result.
class FlushScope {
public:
  FlushScope();
  ~FlushScope();
  FlushScope(const FlushScope &) = delete;
  FlushScope &operator=(const FlushScope &) = delete;

private:
  unsigned Saved;
};

// Rewrites a module for host execution in place: host calling convention,
// no triple, every defined function visible, host models for the target
// intrinsics and the work-item and barrier built-ins. Returns the names of
// the target intrinsics it has no model for (calls of them cannot run).
std::string prepareForHost(llvm::Module &M);

} // namespace vxbench

#endif
