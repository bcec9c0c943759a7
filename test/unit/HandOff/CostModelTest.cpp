//===- CostModelTest.cpp - The target's cost model ------------------------===//

#include "ZRCTargetMachine.h"

#include "platform/kvt/VxIntrinsics.h"
#include "test/common/ParseIR.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/PassManager.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Target/TargetOptions.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/IPO/PassManagerBuilder.h"

#include "gtest/gtest.h"

#include <map>
#include <memory>

using namespace llvm;

namespace {

// Checks the costs the target gives to instructions, first by asking directly and then through
// LLVM's own optimisation pipeline. Machines come from makeMachine, which registers the target
// before looking it up by name. The first two tests compare ZRCUserCost with fixed numbers, and
// one of them also compares it with the answer from TargetTransformInfo. The last test runs a
// level-3 pipeline with that model installed and looks at what became of a switch.
std::unique_ptr<TargetMachine> makeMachine() {
  InitialiseVXWriter();
  return std::unique_ptr<TargetMachine>(
      FindTargetByName("zrc64")->createTargetMachine(
          "zrc64", "", "CL", TargetOptions(), None, None));
}

// Has one load for each address space. The value names are the keys of the expected costs below;
// the helper call, the store and the return have no name and are checked separately.
const char *CostKernel = R"(
declare i32 @llvm.zrc.ugetlocalid(i32)
declare i32 @llvm.zrc.ugetglobalid(i32)
declare float @llvm.fabs.f32(float)
declare void @helper()

define void @k(float addrspace(1)* %g, float addrspace(3)* %l,
               float addrspace(2)* %c, float addrspace(4)* %gen,
               float addrspace(5)* %o, float* %p) {
  %lg = load float, float addrspace(1)* %g
  %ll = load float, float addrspace(3)* %l
  %lc = load float, float addrspace(2)* %c
  %lgen = load float, float addrspace(4)* %gen
  %lo = load float, float addrspace(5)* %o
  %lp = load float, float* %p
  %bc = bitcast float* %p to i32*
  %id = call i32 @llvm.zrc.ugetlocalid(i32 0)
  %gid = call i32 @llvm.zrc.ugetglobalid(i32 0)
  %abs = call float @llvm.fabs.f32(float %lg)
  call void @helper()
  %add = fadd float %ll, %lc
  %gep = getelementptr float, float* %p, i32 %id
  store float %add, float* %gep
  ret void
}
)";

TEST(CostModel, UserCostTable) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, CostKernel);
  ASSERT_TRUE(M);
  // Loads from address spaces 1 and 4 cost 4 and the load from space 5 costs 1, while those from
  // spaces 0, 2 and 3 are free.
  const std::map<std::string, unsigned> Expected = {
      {"lg", 4}, {"ll", 0}, {"lc", 0},  {"lgen", 4}, {"lo", 1},  {"lp", 0},
      {"bc", 0}, {"id", 0}, {"gid", 0}, {"abs", 1},  {"add", 1}, {"gep", 1},
  };
  auto TM = makeMachine();
  // The cast relies on the zrc64 target creating a ZRCTargetMachine.
  auto &ZTM = static_cast<ZRCTargetMachine &>(*TM);
  Function &F = *M->getFunction("k");
  FunctionAnalysisManager FAM;
  TargetTransformInfo TTI = ZTM.getTargetIRAnalysis().run(F, FAM);
  // Counts the named instructions that were met, so that a name in the table with no instruction
  // behind it fails the test.
  unsigned Seen = 0;
  for (Instruction &I : instructions(F)) {
    unsigned Cost = ZRCUserCost(&I);
    auto It = Expected.find(I.getName().str());
    if (It != Expected.end()) {
      EXPECT_EQ(Cost, It->second) << I.getName().str();
      ++Seen;
    } else {
      // The call of an ordinary function, the store, the return.
      EXPECT_EQ(Cost, 1u);
    }
    // LLVM's passes ask through this interface, so it has to agree with the direct function for
    // every instruction in the kernel.
    EXPECT_EQ(TTI.getUserCost(&I, TargetTransformInfo::TCK_SizeAndLatency),
              Cost);
  }
  EXPECT_EQ(Seen, Expected.size());
  // This answer keeps switches from becoming tables, which the pipeline test below sees from the
  // outside.
  EXPECT_FALSE(TTI.shouldBuildLookupTables());
}

TEST(CostModel, DearAndFreeTargetIntrinsics) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  FunctionType *FT = FunctionType::get(Type::getVoidTy(Ctx), false);
  Function *Caller = Function::Create(FT, Function::ExternalLinkage, "c", M);
  BasicBlock *BB = BasicBlock::Create(Ctx, "entry", Caller);
  struct Case {
    kvt::VxIntrinsic V;
    unsigned Cost;
  } Cases[] = {{kvt::zrc_ugetlocalsize, 0},
               {kvt::zrc_ugetgroupid, 0},
               {kvt::zrc_ugetglobalsize, 0},
               {kvt::zrc_ugetglobaloffset, 0}};
  for (const Case &C : Cases) {
    // The name is taken from the intrinsic's number, so the declaration matches what the cost
    // function recognises.
    std::string Name = kvt::getVxIntrinsicName(C.V, {});
    FunctionCallee F = M.getOrInsertFunction(Name, I32, I32);
    CallInst *Call = CallInst::Create(F, {ConstantInt::get(I32, 0)}, "", BB);
    EXPECT_EQ(ZRCUserCost(Call), C.Cost) << Name;
  }
  // A function named only "llvm." is no intrinsic.
  FunctionCallee Bare = M.getOrInsertFunction("llvm.", FT);
  // The prefix alone must not make a call free: this one costs 1, like any ordinary call.
  EXPECT_EQ(ZRCUserCost(CallInst::Create(Bare, {}, "", BB)), 1u);
  ReturnInst::Create(Ctx, BB);
}

// The five arms do nothing but choose a constant for %v, and the cases 0 to 3 are dense. That is
// the shape LLVM likes to replace with a load from a constant array.
const char *LoopAndSwitch = R"(
define void @k(i32 addrspace(1)* %out, i32 %n, i32 %sel) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  %acc = phi i32 [ 0, %entry ], [ %acc2, %latch ]
  switch i32 %sel, label %d [ i32 0, label %a
                              i32 1, label %b
                              i32 2, label %c
                              i32 3, label %e ]
a:
  br label %latch
b:
  br label %latch
c:
  br label %latch
e:
  br label %latch
d:
  br label %latch
latch:
  %v = phi i32 [ 7, %a ], [ 13, %b ], [ 2, %c ], [ 99, %e ], [ 41, %d ]
  %acc2 = add i32 %acc, %v
  %next = add i32 %i, 1
  %p = getelementptr i32, i32 addrspace(1)* %out, i32 %i
  store i32 %acc2, i32 addrspace(1)* %p
  %done = icmp sge i32 %next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

// LLVM's level-3 pipeline queries the model everywhere; the switch must
// reach the generator as a switch, not as a lookup table.
TEST(CostModel, LevelThreePipelineKeepsTheSwitch) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, LoopAndSwitch);
  ASSERT_TRUE(M);
  auto TM = makeMachine();
  auto &ZTM = static_cast<ZRCTargetMachine &>(*TM);
  M->setDataLayout(ZTM.createDataLayout());
  legacy::PassManager PM;
  // Both analyses are added before the builder's passes; otherwise the pipeline would fall back on
  // LLVM's default cost model and the test would say nothing about this target.
  PM.add(new TargetLibraryInfoWrapperPass(ZTM.getLibraryInfo()));
  PM.add(createTargetTransformInfoWrapperPass(ZTM.getTargetIRAnalysis()));
  PassManagerBuilder Builder;
  Builder.OptLevel = 3;
  Builder.LoopVectorize = false;
  Builder.SLPVectorize = false;
  // The builder hands the inliner to the pass manager, which then owns it.
  Builder.Inliner = createFunctionInliningPass(50);
  Builder.populateModulePassManager(PM);
  PM.run(*M);
  EXPECT_EQ(vxtest::verify(*M), "");
  bool HasSwitch = false;
  // The whole function is searched, because the pipeline may move the switch out of the loop.
  for (Instruction &I : instructions(*M->getFunction("k")))
    HasSwitch |= isa<SwitchInst>(I);
  EXPECT_TRUE(HasSwitch);
  // LLVM gives its generated lookup tables this name prefix.
  for (GlobalVariable &G : M->globals())
    EXPECT_FALSE(G.getName().startswith("switch.table")) << G.getName().str();
}

} // namespace
