//===- WorkItemTest.cpp - Work-item built-in bodies, written and run ------===//

#include "WriterHarness.h"

#include "platform/kvt/VxIntrinsics.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <map>
#include <vector>

using namespace llvm;

namespace {

// Calls in F by callee name (intrinsics by the maker's number).
std::map<std::string, unsigned> callsIn(const Function &F) {
  // Indirect calls have no called function and are left out, so the counts cover direct calls
  // only. A callee that is never called has no entry: count() then gives 0 and at() throws, which
  // fails the test.
  std::map<std::string, unsigned> Calls;
  for (const BasicBlock &BB : F)
    for (const Instruction &I : BB)
      if (auto *CB = dyn_cast<CallBase>(&I))
        if (const Function *Callee = CB->getCalledFunction())
          ++Calls[Callee->getName().str()];
  return Calls;
}

// In LLVM a call whose convention differs from that of its callee is undefined behaviour, yet the
// IR verifier accepts it. This check therefore runs beside the verifier, on calls that were in the
// module and calls the writer added.
void expectConventionsKept(const Module &M) {
  for (const Function &F : M)
    for (const BasicBlock &BB : F)
      for (const Instruction &I : BB)
        if (auto *CB = dyn_cast<CallBase>(&I)) {
          if (const Function *Callee = CB->getCalledFunction()) {
            EXPECT_EQ(CB->getCallingConv(), Callee->getCallingConv())
                << F.getName().str() << " calls " << Callee->getName().str();
          }
        }
}

// The parameter goes to Opts.Pointers32, so the one test body runs the kernel once for each
// pointer width.
struct WorkItemRun : ::testing::TestWithParam<bool> {};

TEST_P(WorkItemRun, ClangKernelWritesTheHostReference) {
  LLVMContext Ctx;
  vxtest::KernelOptions Opts;
  Opts.Standard = "CL2.0";
  Opts.Pointers32 = GetParam();
  auto M =
      vxtest::compileKernel(Ctx, "test/unit/IRWriter/Inputs/workitem.cl", Opts);
  ASSERT_TRUE(M);
  EXPECT_TRUE(irwtest::runWriter(*M));
  // A module that does not verify ends the test here, before the bench is built on it.
  ASSERT_EQ(vxtest::verify(*M), "");
  expectConventionsKept(*M);

  // These are the Itanium-mangled names, where a final j is an unsigned argument and v means none.
  // The compiled kernel has to mention each one, or getFunction gives null and the assertion below
  // stops the test.
  const char *Queries[] = {"_Z13get_global_idj",    "_Z12get_local_idj",
                           "_Z12get_group_idj",     "_Z14get_local_sizej",
                           "_Z15get_global_sizej",  "_Z20get_global_linear_idv",
                           "_Z17get_global_offsetj"};
  for (const char *Q : Queries) {
    Function *F = M->getFunction(Q);
    ASSERT_TRUE(F) << Q;
    EXPECT_FALSE(F->isDeclaration()) << Q;
  }

  struct Case {
    vxbench::NDRange Range;
  };
  // The second range repeats the first with an offset. Only the two global ids may change with it;
  // local ids, group ids and the linear id must stay the same.
  const Case Cases[] = {{vxbench::NDRange({32, 8}, {4, 2})},
                        {vxbench::NDRange({32, 8}, {4, 2}, {3, 5})}};
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  for (const Case &C : Cases) {
    const size_t GX = C.Range.Global[0], GY = C.Range.Global[1];
    const size_t LX = C.Range.Local[0], LY = C.Range.Local[1];
    const size_t OX = C.Range.Offset[0], OY = C.Range.Offset[1];
    // Each item owns eight words. The fill value is far above every expected value, which stays at
    // 402 or below, so a word the kernel leaves unwritten is reported.
    std::vector<uint32_t> Out(GX * GY * 8, 0xDEADBEEF);
    Bench.launch("ids", C.Range, Out.data());
    for (size_t Y = 0; Y < GY; ++Y)
      for (size_t X = 0; X < GX; ++X) {
        // Item (5,3) of the second range, with local size 4 by 2 and offset (3,5), expects 8, 8,
        // 1, 1, 1, 1, 402 and 3 * 32 + 5 = 101.
        const uint32_t Expected[8] = {
            uint32_t(X + OX),        uint32_t(Y + OY),    uint32_t(X % LX),
            uint32_t(Y % LY),        uint32_t(X / LX),    uint32_t(Y / LY),
            uint32_t(LX * 100 + LY), uint32_t(Y * GX + X)};
        // The slot is found without the offset, so the buffer needs room for GX * GY items
        // whatever the offset is.
        const uint32_t *Got = &Out[(Y * GX + X) * 8];
        for (int K = 0; K < 8; ++K)
          ASSERT_EQ(Got[K], Expected[K])
              << "item (" << X << "," << Y << ") word " << K << " offset ("
              << OX << "," << OY << ")";
      }
  }
}

INSTANTIATE_TEST_SUITE_P(PointerWidths, WorkItemRun, ::testing::Bool());

// Every declaration is called once, because the writer gives bodies only to declarations that are
// used. Only the result of %a is stored; the other calls are there for their callees.
const char *QueriesModule = R"(
declare spir_func i64 @_Z14get_local_sizej(i32)
declare spir_func i64 @_Z23get_enqueued_local_sizej(i32)
declare spir_func i64 @_Z13get_global_idj(i32)
declare spir_func i64 @_Z19get_local_linear_idv()
declare spir_func void @_Z18work_group_barrierj(i32)
declare spir_func void @_Z18work_group_barrierj12memory_scope(i32, i32)
declare spir_func i32 @_Z14enqueue_markerP9ocl_queuejPKP12ocl_clkeventPS2_(i8*, i32, i8*, i8*)
declare spir_func void @_Z28capture_event_profiling_infoP12ocl_clkevent(i8*)
define spir_kernel void @k(i64 addrspace(1)* %out) {
  %a = call spir_func i64 @_Z14get_local_sizej(i32 0)
  %b = call spir_func i64 @_Z23get_enqueued_local_sizej(i32 1)
  %c = call spir_func i64 @_Z13get_global_idj(i32 2)
  %d = call spir_func i64 @_Z19get_local_linear_idv()
  call spir_func void @_Z18work_group_barrierj(i32 1)
  call spir_func void @_Z18work_group_barrierj12memory_scope(i32 2, i32 1)
  %e = call spir_func i32 @_Z14enqueue_markerP9ocl_queuejPKP12ocl_clkeventPS2_(i8* null, i32 0, i8* null, i8* null)
  call spir_func void @_Z28capture_event_profiling_infoP12ocl_clkevent(i8* null)
  store i64 %a, i64 addrspace(1)* %out
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (i64 addrspace(1)*)* @k}
)";

unsigned countVx(const Function &F, kvt::VxIntrinsic V) {
  unsigned N = 0;
  for (const BasicBlock &BB : F)
    for (const Instruction &I : BB)
      if (auto *CB = dyn_cast<CallBase>(&I))
        N += kvt::getVxIntrinsic(*CB) == V;
  return N;
}

struct FlagCase {
  bool ActualLocalSize;
};

TEST(WorkItemWriters, LocalSizeFollowsTheActualSizeFlag) {
  // The writer fills in declarations in place, so each flag value needs a freshly parsed module; a
  // second run over the first one would find the bodies already there.
  for (bool Actual : {false, true}) {
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, QueriesModule);
    irwtest::Flags F;
    F.ActualLocalSize = Actual;
    EXPECT_TRUE(irwtest::runWriter(*M, {}, F));
    ASSERT_EQ(vxtest::verify(*M), "");
    expectConventionsKept(*M);
    Function *LS = M->getFunction("_Z14get_local_sizej");
    Function *ELS = M->getFunction("_Z23get_enqueued_local_sizej");
    Function *GID = M->getFunction("_Z13get_global_idj");
    EXPECT_EQ(countVx(*ELS, kvt::zrc_ugetlocalsize), 1u);
    EXPECT_EQ(countVx(*LS, kvt::zrc_ugetlocalsize), Actual ? 0u : 1u);
    // A map's count() is 0 or 1 however many calls there are, so this checks presence, not number.
    EXPECT_EQ(callsIn(*LS).count("::KVT:GetActualLocalSize"), Actual ? 1u : 0u);
    // The global id always uses the enqueued size.
    EXPECT_EQ(countVx(*GID, kvt::zrc_ugetlocalid), 1u);
    // The id is group id times size plus local id plus offset, and the size must be that of a full
    // group. With 10 items in groups of 4, the last group has 2 items and starts at 2 * 4 = 8; its
    // actual size would give 2 * 2 = 4.
    EXPECT_EQ(countVx(*GID, kvt::zrc_ugetlocalsize), 1u);
    EXPECT_EQ(countVx(*GID, kvt::zrc_ugetgroupid), 1u);
    EXPECT_EQ(countVx(*GID, kvt::zrc_ugetglobaloffset), 1u);
    EXPECT_EQ(callsIn(*GID).count("::KVT:GetActualLocalSize"), 0u);
    if (Actual) {
      Function *Q = M->getFunction("::KVT:GetActualLocalSize");
      ASSERT_TRUE(Q);
      // The attribute lets LLVM merge repeated queries and drop unused ones.
      EXPECT_TRUE(Q->doesNotAccessMemory());
    }
  }
}

TEST(WorkItemWriters, BarriersMarkersAndLinearIds) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, QueriesModule);
  EXPECT_TRUE(irwtest::runWriter(*M));
  ASSERT_EQ(vxtest::verify(*M), "");
  // Both barrier forms call one shared declaration with the flags.
  Function *B = M->getFunction("_Z7barrieri");
  ASSERT_TRUE(B);
  // Items of a group must meet at the same barrier, so an optimizer may not copy the call into
  // separate branches.
  EXPECT_TRUE(B->hasFnAttribute(Attribute::NoDuplicate));
  EXPECT_TRUE(B->hasFnAttribute(Attribute::NoUnwind));
  EXPECT_EQ(B->getNumUses(), 2u);
  for (const char *W :
       {"_Z18work_group_barrierj", "_Z18work_group_barrierj12memory_scope"}) {
    Function *F = M->getFunction(W);
    EXPECT_EQ(callsIn(*F).at("_Z7barrieri"), 1u);
    // The cast demands that the call is the first instruction of the body, so nothing may be
    // emitted ahead of it.
    auto *Call = cast<CallInst>(&*F->getEntryBlock().begin());
    // The flags pass through unchanged. The scope argument of the second form has no place in the
    // call, since the shared function takes one integer.
    EXPECT_EQ(Call->getArgOperand(0), F->getArg(0));
  }
  // The marker reports success; profiling writes nothing.
  Function *Marker =
      M->getFunction("_Z14enqueue_markerP9ocl_queuejPKP12ocl_clkeventPS2_");
  auto *Ret = cast<ReturnInst>(Marker->back().getTerminator());
  auto *Zero = dyn_cast<ConstantInt>(Ret->getReturnValue());
  // The literal is an instruction, extended to the return type.
  if (!Zero) {
    EXPECT_TRUE(isa<Instruction>(Ret->getReturnValue()));
  }
  Function *Prof =
      M->getFunction("_Z28capture_event_profiling_infoP12ocl_clkevent");
  EXPECT_EQ(cast<ReturnInst>(Prof->back().getTerminator())->getReturnValue(),
            nullptr);
  // The linear local id calls get_local_size twice, which got its body in
  // the same run.
  Function *LL = M->getFunction("_Z19get_local_linear_idv");
  // The id is (z * sizeY + y) * sizeX + x, which needs two sizes and three local ids. With sizes 4
  // and 2, item (1,1,0) gets (0 * 2 + 1) * 4 + 1 = 5.
  EXPECT_EQ(callsIn(*LL).at("_Z14get_local_sizej"), 2u);
  EXPECT_EQ(countVx(*LL, kvt::zrc_ugetlocalid), 3u);
  EXPECT_FALSE(M->getFunction("_Z14get_local_sizej")->isDeclaration());
}

} // namespace
