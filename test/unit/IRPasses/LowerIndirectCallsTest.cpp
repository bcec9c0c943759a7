//===- LowerIndirectCallsTest.cpp - One pass object, several modules ------===//

#include "opencl2/Passes.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

#include <memory>

using namespace llvm;
using namespace vxtest;

namespace {

const char *const TwoTargets = R"(
define internal void @a(i32 %x) {
  ret void
}
define internal void @b(i32 %x) {
  ret void
}
define void @k(i8** %p, void (i32)* %f) {
  store i8* bitcast (void (i32)* @a to i8*), i8** %p
  store i8* bitcast (void (i32)* @b to i8*), i8** %p
  call void %f(i32 0)
  ret void
}
)";

const char *const OneTarget = R"(
define internal void @c(i32 %x) {
  ret void
}
define void @k(i8** %p, void (i32)* %f) {
  store i8* bitcast (void (i32)* @c to i8*), i8** %p
  call void %f(i32 0)
  ret void
}
)";

// The case values of the module's only dispatcher.
std::vector<uint64_t> dispatchCases(Module &M) {
  std::vector<uint64_t> Cases;
  for (Function &F : M)
    if (F.getName().startswith("KVT::IndirectCallDispatch"))
      for (auto &Case :
           cast<SwitchInst>(F.getEntryBlock().getTerminator())->cases())
        Cases.push_back(Case.getCaseValue()->getZExtValue());
  return Cases;
}

// A pass object reused for a second module starts from empty lists: IDs
// count from 1 again and no dispatcher of the first module leaks into the
// second.
TEST(LowerIndirectCalls, ReusedPassStartsAfresh) {
  LLVMContext C;
  std::unique_ptr<Module> First = parseIR(C, TwoTargets);
  std::unique_ptr<Module> Second = parseIR(C, OneTarget);
  ASSERT_TRUE(First && Second);
  std::unique_ptr<ModulePass> Pass(createLowerIndirectCallsPass());
  EXPECT_TRUE(Pass->runOnModule(*First));
  EXPECT_TRUE(Pass->runOnModule(*Second));
  EXPECT_EQ(verify(*First), "");
  EXPECT_EQ(verify(*Second), "");
  EXPECT_EQ(dispatchCases(*First), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(dispatchCases(*Second), (std::vector<uint64_t>{1}));
  auto *Store = cast<StoreInst>(
      Second->getFunction("k")->getEntryBlock().getFirstNonPHI());
  EXPECT_EQ(cast<ConstantExpr>(Store->getValueOperand())->getOperand(0),
            ConstantInt::get(Type::getInt64Ty(C), 1));
}

} // namespace
