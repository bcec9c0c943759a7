//===- WrittenKernels.h - A real kernel file, written and on the bench ----===//
//
// The differential kernels under test/diff call families of built-ins; the
// writer tests compile the same file with clang, write its built-ins with
// the class writers and the API's tables and run it on the bench.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_IRWRITER_WRITTENKERNELS_H
#define VX_TEST_UNIT_IRWRITER_WRITTENKERNELS_H

#include "BuiltinClassWriter.h"
#include "WriterHarness.h"

#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace irwtest {

struct WrittenKernels {
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  std::string Problem;

  explicit WrittenKernels(llvm::StringRef ClFile,
                          std::vector<std::string> ClangArgs = {}) {
    vxtest::KernelOptions Opts;
    Opts.Standard = "CL2.0";
    Opts.ClangArgs = std::move(ClangArgs);
    M = vxtest::compileKernel(Ctx, ClFile, Opts);
    if (!M) {
      Problem = ClFile.str() + " does not compile";
      return;
    }
    // The class writers first, as the OpenCL pipeline runs them.
    {
      llvm::legacy::PassManager PM;
      PM.add(createBuiltinClassWritersPass());
      PM.run(*M);
    }
    runWriter(*M);
    Problem = vxtest::verify(*M);
    if (!Problem.empty()) {
      Problem = "the written module does not verify: " + Problem;
      return;
    }
    Bench = std::make_unique<vxbench::ExecutionBench>(*M);
    Problem = Bench->error();
  }
  bool ok() const { return Bench && Problem.empty(); }
};

// The calls in the body of the function named Name, by callee; helpers
// generated for a writer count under "__KVT_GeneratedBuiltinFunction".
inline std::map<std::string, unsigned> callsOf(const llvm::Module &M,
                                               llvm::StringRef Name) {
  std::map<std::string, unsigned> Calls;
  if (const llvm::Function *F = M.getFunction(Name))
    for (const llvm::BasicBlock &BB : *F)
      for (const llvm::Instruction &I : BB)
        if (auto *C = llvm::dyn_cast<llvm::CallBase>(&I))
          if (const llvm::Function *Callee = C->getCalledFunction()) {
            llvm::StringRef N = Callee->getName();
            if (N.startswith("__KVT_GeneratedBuiltinFunction"))
              N = "__KVT_GeneratedBuiltinFunction";
            ++Calls[N.str()];
          }
  return Calls;
}

// The kernels load whole vectors, which the host aligns to their size.
template <typename T> struct Aligned {
  using value_type = T;
  Aligned() = default;
  template <typename U> Aligned(const Aligned<U> &) {}
  T *allocate(size_t N) {
    return static_cast<T *>(
        std::aligned_alloc(64, (N * sizeof(T) + 63) & ~size_t(63)));
  }
  void deallocate(T *P, size_t) { std::free(P); }
  template <typename U> bool operator==(const Aligned<U> &) const {
    return true;
  }
  template <typename U> bool operator!=(const Aligned<U> &) const {
    return false;
  }
};
template <typename T> using Buffer = std::vector<T, Aligned<T>>;

// The first few elements that differ, each placed by Where(index).
template <typename T, typename Place>
void expectSameElements(const Buffer<T> &Want, const Buffer<T> &Got,
                        Place Where) {
  unsigned Reported = 0;
  for (size_t E = 0; E < Want.size() && Reported < 8; ++E) {
    if (Want[E] == Got[E])
      continue;
    ++Reported;
    using U = std::make_unsigned_t<T>;
    ADD_FAILURE() << Where(E) << ": want 0x" << llvm::utohexstr(U(Want[E]))
                  << ", got 0x" << llvm::utohexstr(U(Got[E]));
  }
}

} // namespace irwtest

#endif
