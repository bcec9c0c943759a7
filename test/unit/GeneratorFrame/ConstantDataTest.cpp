//===- ConstantDataTest.cpp - Format strings and static constants ---------===//
//
// printf itself is lowered elsewhere; these tests set a kernel up and
// finalise it without translating its body, so that the printf call does not
// decide the kernel's fate.
//
//===----------------------------------------------------------------------===//

#include "FrameFixture.h"

#include "ComputeInfo.h"

#include <cstring>

using namespace llvm;
using vxtest::FrameTest;

namespace {

const char *PrintfIR = R"(
@.str = private unnamed_addr addrspace(2) constant [6 x i8] c"hi %d\00", align 1
@.raw = private unnamed_addr addrspace(2) constant [5 x i8] c"abcde", align 1
@.other = private unnamed_addr addrspace(2) constant [3 x i8] c"no\00", align 1

declare i32 @printf(i8 addrspace(2)*, ...)

define void @keep(i8 addrspace(2)* %p) {
  ret void
}

define void @k() {
  %f = getelementptr inbounds [6 x i8], [6 x i8] addrspace(2)* @.str, i64 0, i64 0
  %a = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %f, i32 1)
  %g = bitcast [5 x i8] addrspace(2)* @.raw to i8 addrspace(2)*
  %b = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %g)
  %h = getelementptr inbounds [6 x i8], [6 x i8] addrspace(2)* @.str, i64 0, i64 0
  %c = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %h)
  %o = getelementptr inbounds [3 x i8], [3 x i8] addrspace(2)* @.other, i64 0, i64 0
  call void @keep(i8 addrspace(2)* %o)
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void ()* @k}
)";

class ConstantData : public FrameTest {
protected:
  std::unique_ptr<ComputeInfo> CI;
  std::unique_ptr<VarnexGenerator> G;

  // Sets the kernel up and finalises it into a fresh one-record program.
  const VarnexKernelRecord *finaliseWithoutBody(StringRef IR) {
    M = vxtest::parseIR(Ctx, IR);
    EXPECT_TRUE(M);
    if (!M)
      return nullptr;
    makeMachine();
    CI = std::make_unique<ComputeInfo>();
    CI->runOnModule(*M);
    G = std::make_unique<VarnexGenerator>(&machine());
    G->setModule(M.get(), CI.get());
    Function *K = M->getFunction("k");
    G->ResetKernelState(K);
    G->setCurrentKernel(K);
    Program.Kernels = static_cast<VarnexKernelRecord *>(
        calloc(1, sizeof(VarnexKernelRecord)));
    G->SetUpKernel(*K);
    G->SetUpPrologue(*M);
    G->FinalizeKernel(*M);
    EXPECT_EQ(vxtest::verify(*M), "");
    return Program.KernelCount == 1 ? &Program.Kernels[0] : nullptr;
  }
};

TEST_F(ConstantData, FormatStringsReachedThroughInstructions) {
  const VarnexKernelRecord *R = finaliseWithoutBody(PrintfIR);
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->FormatStringCount, 2u);
  EXPECT_STREQ(R->FormatStrings[0], "hi %d");
  // Bounded by the constant and terminated, though it has no terminator.
  EXPECT_STREQ(R->FormatStrings[1], "abcde");
}

TEST_F(ConstantData, ConstantStringsBecomeStaticConstants) {
  const VarnexKernelRecord *R = finaliseWithoutBody(PrintfIR);
  ASSERT_NE(R, nullptr);
  const VarnexStaticConstants &S = R->StaticConstants;
  ASSERT_GT(S.Count, 0u);
  EXPECT_EQ(S.Count % 4, 0u);
  // Each byte is one component; find "hi %d\0" among the words.
  const uint32_t Text[] = {'h', 'i', ' ', '%', 'd', 0};
  bool Found = false;
  for (uint32_t Start = 0; Start + 6 <= S.Count && !Found; Start += 4)
    Found = !memcmp(S.Values + Start, Text, sizeof(Text)) &&
            (S.UsedComponents[Start / 32] >> (Start % 32) & 1);
  EXPECT_TRUE(Found);

  // Each constant string has its range in the static-constant buffer,
  // except one that must live in memory: its bytes go to the record.
  unsigned Pairs = 0;
  for (const VarnexRegisterRangeRecord &Rec : R->RegisterRanges) {
    for (uint32_t I = 0; I < Rec.Count; ++I)
      EXPECT_LT(Rec.Ranges[I].First, Rec.Ranges[I].End);
    Pairs += Rec.Count;
  }
  EXPECT_EQ(Pairs + R->ConstantInitialiserCount, 3u);
  EXPECT_GE(Pairs, 2u);
  for (uint32_t I = 0; I < R->ConstantInitialiserCount; ++I)
    EXPECT_EQ(R->ConstantInitialisers[I].ByteSize, 3u); // "no\0"
}

// The collective functions get their scratch in shared registers: two words
// for the non-scan ones, and for scans two words per 32-item slot.
TEST_F(ConstantData, WorkGroupFunctionScratch) {
  const VarnexKernelRecord *R = finaliseWithoutBody(R"(
declare i32 @_Z14work_group_alli(i32)
declare i32 @_Z29work_group_scan_inclusive_addi(i32)

define void @k(i32 %x) {
  %a = call i32 @_Z14work_group_alli(i32 %x)
  %s = call i32 @_Z29work_group_scan_inclusive_addi(i32 %x)
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i32)* @k, !1}
!1 = !{!"reqd_work_group_size", i32 64, i32 1, i32 1}
)");
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->LocalMemoryCount, 4u);
  const VarnexLocalMemoryEntry *L = R->LocalMemory;
  uint32_t Base = L[0].Size;
  EXPECT_EQ(L[2].Index, 2u);
  EXPECT_EQ(L[2].Size, 4u); // [2 x i32], rounded up
  EXPECT_EQ(L[2].SharedOffset, Base);
  EXPECT_EQ(L[3].Index, 3u);
  EXPECT_EQ(L[3].Size, 4u); // [4 x i32]: two slots of 32 items
  EXPECT_EQ(L[3].SharedOffset, Base + 4);
  EXPECT_EQ(R->SharedRegisterTotal, Base + 8);
}

// Local globals that may be addressed by pointer live in local memory, the
// smaller first, each at a multiple of its element width.
TEST_F(ConstantData, LocalGlobalsInLocalMemory) {
  const VarnexKernelRecord *R = finaliseWithoutBody(R"(
@big = internal addrspace(3) global [8 x i32] undef, align 4
@small = internal addrspace(3) global [3 x i32] undef, align 4

define void @take(i32 addrspace(3)* %p) {
  ret void
}

define void @k(i32 %i) {
  %b = getelementptr [8 x i32], [8 x i32] addrspace(3)* @big, i32 0, i32 %i
  call void @take(i32 addrspace(3)* %b)
  %s = getelementptr [3 x i32], [3 x i32] addrspace(3)* @small, i32 0, i32 %i
  call void @take(i32 addrspace(3)* %s)
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i32)* @k}
)");
  ASSERT_NE(R, nullptr);
  // Both escape into a call, so neither is pointer-independent.
  ASSERT_EQ(R->LocalMemoryCount, 2u);
  EXPECT_EQ(R->LocalMemory[1].Size, 12u); // 3 + 8, rounded up to 4
  EXPECT_EQ(R->DynamicLocalMemorySize, 0u);
}

// Work-item inputs follow the work-item queries the kernel reaches. Mode 1
// serves local ids Y and Z from one input register.
TEST_F(ConstantData, WorkItemInputsFollowTheQueries) {
  const VarnexKernelRecord *R = finaliseWithoutBody(R"(
declare i32 @llvm.zrc.ugetlocalid(i32)
declare i32 @llvm.zrc.ugetgroupid(i32)

define void @helper(i32 %d) {
  %g = call i32 @llvm.zrc.ugetgroupid(i32 %d)
  ret void
}

define void @k(i32 %d) {
  %z = call i32 @llvm.zrc.ugetlocalid(i32 2)
  call void @helper(i32 %d)
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i32)* @k}
)");
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->DispatchMode, 1u);
  const uint16_t *S = R->SpecialRegisters;
  EXPECT_EQ(S[VX_SPECIAL_LOCAL_ID_X], VX_SPECIAL_REGISTER_ABSENT);
  EXPECT_NE(S[VX_SPECIAL_LOCAL_ID_Y], VX_SPECIAL_REGISTER_ABSENT);
  EXPECT_EQ(S[VX_SPECIAL_LOCAL_ID_Z], S[VX_SPECIAL_LOCAL_ID_Y]);
  // A dimension that is not a constant asks for all three group ids.
  for (unsigned D = VX_SPECIAL_GROUP_ID_X; D <= VX_SPECIAL_GROUP_ID_Z; ++D)
    EXPECT_NE(S[D], VX_SPECIAL_REGISTER_ABSENT) << D;
  for (unsigned D = VX_SPECIAL_GLOBAL_ID_X; D <= VX_SPECIAL_GLOBAL_ID_Z; ++D)
    EXPECT_EQ(S[D], VX_SPECIAL_REGISTER_ABSENT) << D;
}

} // namespace
