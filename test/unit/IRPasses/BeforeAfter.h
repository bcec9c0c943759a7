//===- BeforeAfter.h - A module on the bench before and after a pass ------===//

#ifndef VX_TEST_UNIT_IRPASSES_BEFOREAFTER_H
#define VX_TEST_UNIT_IRPASSES_BEFOREAFTER_H

#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vxtest {

// The module before and after one pass, both compiled for the host.
struct BeforeAfter {
  // Declared ahead of M: members are destroyed in reverse order, and a module has to go before its
  // context.
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Before, After;

  // The pass manager takes ownership of P. Before is built ahead of the run because the pass
  // rewrites *M in place.
  BeforeAfter(const char *IR, llvm::Pass *P) {
    M = parseIR(Ctx, IR);
    if (!M)
      return;
    Before = std::make_unique<vxbench::ExecutionBench>(*M);
    llvm::legacy::PassManager PM;
    PM.add(P);
    Changed = PM.run(*M);
    Verify = verify(*M);
    After = std::make_unique<vxbench::ExecutionBench>(*M);
  }
  // After a failed parse both benches are null, so M is tested first and short-circuits the rest.
  bool ok() const { return M && Before->ok() && After->ok(); }
  bool Changed = false;
  std::string Verify;

  // Needs ok(). Sig is given explicitly, as in float(uint64_t). A NaN result fails even when both
  // sides return it.
  template <typename Sig, typename... Args>
  void expectSame(const char *Name, Args... A) {
    auto Old = Before->call<Sig>(Name, A...);
    auto New = After->call<Sig>(Name, A...);
    EXPECT_EQ(New, Old) << Name << argsText(A...);
  }

private:
  // For messages only: 1.5 prints as 1.
  template <typename... Args> static std::string argsText(Args... A) {
    std::string S = "(";
    ((S += std::to_string(int64_t(A)) + " "), ...);
    return S + ")";
  }
};

// A macro, so that ASSERT_TRUE returns from the test itself before expectSame can dereference a
// null bench.
#define ASSERT_PREPARED(B)                                                     \
  do {                                                                         \
    ASSERT_TRUE((B).ok());                                                     \
    EXPECT_TRUE((B).Changed);                                                  \
    EXPECT_EQ((B).Verify, "");                                                 \
  } while (0)

template <typename T> std::vector<T> edges() {
  using L = std::numeric_limits<T>;
  // Some values coincide: for uint8_t, T(-1) / 3 is 255 / 3 = 0x55, and for signed types it is 0.
  return {T(0),
          T(1),
          T(-1),
          T(2),
          T(5),
          T(-7),
          L::min(),
          L::max(),
          T(L::min() + 1),
          T(L::max() - 1),
          T(0x55),
          T(T(-1) / 3)};
}

} // namespace vxtest

#endif
