//===- WorkGroupPassesTest.cpp - Work-group folds and splits run the same -===//

#include "BeforeAfter.h"
#include "passes/Passes.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <vector>

using namespace llvm;

namespace {

// Runs two small OpenCL kernels before and after a work-group pass and expects the same results
// from both versions. Each test hands IR text and one pass to BeforeAfter, uses countCallsTo to
// see that the rewritten module no longer holds the calls to be replaced, then launches the kernel
// on both benches and compares the output with values worked out by hand. The count looks at call
// instructions alone, so a leftover declaration does not matter, and an indirect call is skipped
// because it has no called function.
unsigned countCallsTo(Module &M, StringRef Prefix) {
  unsigned N = 0;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (auto *CI = dyn_cast<CallInst>(&I))
        if (CI->getCalledFunction() &&
            CI->getCalledFunction()->getName().startswith(Prefix))
          ++N;
  return N;
}

// Each work-item reads back, after the barrier, elements other work-items
// copied: the split copy must have filled the whole buffer.
const char *const AsyncCopyKernel = R"(
  declare i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)*, float addrspace(1)*, i32)
  declare i64 @_Z12get_local_idj(i32)
  declare void @_Z7barrierj(i32)
  define void @copy(float addrspace(1)* %in, float addrspace(1)* %out, float addrspace(3)* %tmp) {
    %l = getelementptr float, float addrspace(3)* %tmp, i32 4
    %g = getelementptr float, float addrspace(1)* %in, i32 1
    %e = call i32 @llvm.zrc.asynccopy.p3f32.p1f32(float addrspace(3)* %l, float addrspace(1)* %g, i32 64)
    call void @_Z7barrierj(i32 1)
    %lid64 = call i64 @_Z12get_local_idj(i32 0)
    %lid = trunc i64 %lid64 to i32
    %base = mul i32 %lid, 4
    br label %loop
  loop:
    %j = phi i32 [ 0, %0 ], [ %j1, %loop ]
    %i = add i32 %base, %j
    %r = sub i32 63, %i
    %rp = getelementptr float, float addrspace(3)* %l, i32 %r
    %v = load float, float addrspace(3)* %rp
    %ev = sitofp i32 %e to float
    %s = fadd float %v, %ev
    %op = getelementptr float, float addrspace(1)* %out, i32 %i
    store float %s, float addrspace(1)* %op
    %j1 = add i32 %j, 1
    %done = icmp eq i32 %j1, 4
    br i1 %done, label %exit, label %loop
  exit:
    ret void
  }
  !opencl.kernels = !{!0}
  !0 = !{void (float addrspace(1)*, float addrspace(1)*, float addrspace(3)*)* @copy, !1}
  !1 = !{!"reqd_work_group_size", i32 16, i32 1, i32 1}
)";

TEST(AsyncCopyLower, SplitCopyFillsTheGroupBufferBeforeTheBarrier) {
  vxtest::BeforeAfter B(AsyncCopyKernel, createAsyncCopyLowerPass());
  ASSERT_PREPARED(B);
  EXPECT_EQ(countCallsTo(*B.M, "llvm.zrc.asynccopy"), 0u);

  // The kernel copies 64 floats starting at In[1], so the input needs 65 elements.
  std::vector<float> In(65);
  for (unsigned I = 0; I < In.size(); ++I)
    In[I] = float(I) * 1.5f - 7.0f;
  for (vxbench::ExecutionBench *Bench : {B.Before.get(), B.After.get()}) {
    // The local buffer holds the 4 floats that %l skips plus the 64 copied ones. Out starts at -1
    // and Local at 0, so an element that is not copied or not written shows up as a mismatch.
    std::vector<float> Out(64, -1.0f), Local(68, 0.0f);
    Bench->launch("copy", vxbench::NDRange({16}, {16}), In.data(), Out.data(),
                  Local.data());
    // Out[0] comes from work-item 0, which reads element 63 of %l, filled from In[64] = 89. The
    // kernel also adds the event as a float, so these exact comparisons hold only if the event is
    // 0.
    for (unsigned I = 0; I < 64; ++I)
      EXPECT_EQ(Out[I], In[1 + 63 - I])
          << (Bench == B.Before.get() ? "before " : "after ") << I;
  }
}

// Sizes for every dimension asked at run time, and the ids of size-1
// dimensions, under (8, 4, 1); dimensions past the third answer 1 and 0.
const char *const SizeKernel = R"(
  declare i32 @llvm.zrc.ugetlocalsize(i32) nounwind readnone willreturn
  declare i32 @llvm.zrc.ugetlocalid(i32) nounwind readnone willreturn
  declare i64 @_Z12get_local_idj(i32) nounwind readnone willreturn
  define void @sizes(i32 addrspace(1)* %out) {
    %x = call i32 @llvm.zrc.ugetlocalid(i32 0)
    %y = call i32 @llvm.zrc.ugetlocalid(i32 1)
    %z = call i32 @llvm.zrc.ugetlocalid(i32 2)
    %z64 = call i64 @_Z12get_local_idj(i32 2)
    %z2 = trunc i64 %z64 to i32
    %zz = add i32 %z, %z2
    %row = mul i32 %y, 8
    %item = add i32 %row, %x
    %base = mul i32 %item, 8
    br label %loop
  loop:
    %d = phi i32 [ 0, %0 ], [ %d1, %loop ]
    %s = call i32 @llvm.zrc.ugetlocalsize(i32 %d)
    %sz = add i32 %s, %zz
    %i = add i32 %base, %d
    %p = getelementptr i32, i32 addrspace(1)* %out, i32 %i
    store i32 %sz, i32 addrspace(1)* %p
    %d1 = add i32 %d, 1
    %done = icmp eq i32 %d1, 8
    br i1 %done, label %exit, label %loop
  exit:
    ret void
  }
  !opencl.kernels = !{!0}
  !0 = !{void (i32 addrspace(1)*)* @sizes, !1}
  !1 = !{!"reqd_work_group_size", i32 8, i32 4, i32 1}
)";

TEST(ExpandWorkGroupSizeQueries, FoldedSizesAnswerAsTheQueries) {
  vxtest::BeforeAfter B(SizeKernel, createExpandWorkGroupSizeQueriesPass());
  ASSERT_PREPARED(B);
  EXPECT_EQ(countCallsTo(*B.M, "llvm.zrc.ugetlocalsize"), 0u);
  // The kernel asks get_local_id for dimension 2 alone, whose size is 1, so that call can become
  // 0. The ids of dimensions 0 and 1 vary, which is why ugetlocalid is not counted here.
  EXPECT_EQ(countCallsTo(*B.M, "_Z12get_local_idj"), 0u);

  const unsigned Expected[8] = {8, 4, 1, 1, 1, 1, 1, 1};
  for (vxbench::ExecutionBench *Bench : {B.Before.get(), B.After.get()}) {
    // Each of the 8 * 4 work-items writes one slot per queried dimension, 0 to 7.
    std::vector<int32_t> Out(32 * 8, -1);
    Bench->launch("sizes", vxbench::NDRange({8, 4}, {8, 4}), Out.data());
    // I % 8 is the dimension: work-item (3, 2) is item 19 with base 152, so Out[153] holds the
    // size of dimension 1, which is 4. The size-1 ids are added to each value and must be 0.
    for (unsigned I = 0; I < Out.size(); ++I)
      EXPECT_EQ(Out[I], int32_t(Expected[I % 8]))
          << (Bench == B.Before.get() ? "before " : "after ") << I;
  }
}

} // namespace
