//===- ScanTest.cpp - API decision, entry points, sizes, numbering --------===//

#include "Analyse.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Metadata.h"
#include "llvm/PassInfo.h"
#include "llvm/PassRegistry.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace llvm;
using vxtest::analyse;

namespace {

TEST(ComputeInfoRegistration, RegisteredAsAnalysisAtLoad) {
  const PassInfo *PI =
      PassRegistry::getPassRegistry()->getPassInfo(StringRef("ComputeInfo"));
  ASSERT_NE(PI, nullptr);
  EXPECT_EQ(PI->getPassName(), "Compute Info Pass");
  EXPECT_EQ(PI->getTypeInfo(), &ComputeInfo::ID);
  EXPECT_TRUE(PI->isAnalysis());
  EXPECT_FALSE(PI->isCFGOnlyPass());
  std::unique_ptr<Pass> P(PI->createPass());
  EXPECT_EQ(P->getPassName(), "Compute program analysis");
}

// A pass that requires the analysis gets it from the pass manager.
struct NeedsComputeInfo : public ModulePass {
  static char ID;
  ComputeInfo::API Seen = ComputeInfo::API_None;
  size_t Kernels = 0;
  NeedsComputeInfo() : ModulePass(ID) {}
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &) override {
    ComputeInfo &CI = getAnalysis<ComputeInfo>();
    Seen = CI.mAPI;
    Kernels = CI.mKernels.size();
    return false;
  }
};
char NeedsComputeInfo::ID = 0;

TEST(ComputeInfoRegistration, ScheduledByThePassManager) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
define spir_kernel void @k() { ret void }
!opencl.kernels = !{!0}
!0 = !{void ()* @k}
)");
  ASSERT_TRUE(M);
  legacy::PassManager PM;
  auto *P = new NeedsComputeInfo();
  PM.add(P);
  PM.run(*M);
  EXPECT_EQ(P->Seen, ComputeInfo::API_OpenCL);
  EXPECT_EQ(P->Kernels, 1u);
}

struct APICase {
  std::vector<const char *> Keys;
  ComputeInfo::API Expected;
};

class APIDecision : public ::testing::TestWithParam<APICase> {};

TEST_P(APIDecision, FirstKeyInPrecedenceDecides) {
  std::string IR;
  for (const char *Key : GetParam().Keys)
    IR += std::string("!") + Key + " = !{}\n";
  LLVMContext Ctx;
  auto A = analyse(Ctx, IR);
  ASSERT_TRUE(A.M);
  EXPECT_EQ(ComputeInfo::GetModuleAPI(*A.M), GetParam().Expected);
  EXPECT_EQ(A.CI->mAPI, GetParam().Expected);
  EXPECT_TRUE(A.CI->mKernels.empty());
}

// A '#' in a named-metadata name is written escaped.
#define Q(S) "\\23" S
INSTANTIATE_TEST_SUITE_P(
    ComputeInfo, APIDecision,
    ::testing::Values(
        APICase{{}, ComputeInfo::API_None},
        APICase{{"glsl.shader_type"}, ComputeInfo::API_GLSL},
        APICase{{"SPV.EntryPoints"}, ComputeInfo::API_GLSL},
        APICase{{"opencl.kernels"}, ComputeInfo::API_OpenCL},
        APICase{{"opencl.ocl.version"}, ComputeInfo::API_OpenCL},
        APICase{{"hsa.kernels"}, ComputeInfo::API_HSA},
        APICase{{Q("hsa_agent_allocated_vars")}, ComputeInfo::API_HSA},
        APICase{{Q("rs_export_func")}, ComputeInfo::API_RenderScript},
        APICase{{Q("rs_export_foreach_name")}, ComputeInfo::API_RenderScript},
        APICase{{Q("rs_export_reduce")}, ComputeInfo::API_RenderScript},
        APICase{{"opencl.kernels", "SPV.EntryPoints"}, ComputeInfo::API_GLSL},
        APICase{{"opencl.ocl.version", "glsl.shader_type"},
                ComputeInfo::API_GLSL},
        APICase{{"hsa.kernels", "opencl.ocl.version"}, ComputeInfo::API_OpenCL},
        APICase{{Q("rs_export_func"), Q("hsa_agent_allocated_vars")},
                ComputeInfo::API_HSA},
        APICase{{"unrelated.key"}, ComputeInfo::API_None}));
#undef Q

TEST(ComputeInfoScan, OpenCLKernelsSortedByName) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
define spir_kernel void @b() { ret void }
define spir_kernel void @a() { ret void }
define spir_kernel void @ab() { ret void }
define spir_kernel void @helper_not_listed() { ret void }
!opencl.kernels = !{!0, !1, !2}
!0 = !{void ()* @b}
!1 = !{void ()* @a}
!2 = !{void ()* @ab}
)");
  EXPECT_EQ(vxtest::names(A.CI->mKernels), "a,ab,b");
  EXPECT_EQ(A.CI->getEntryPointSlot(A.fn("ab")), 1u);
  EXPECT_TRUE(A.CI->IsKernelFunc(A.fn("b")));
  EXPECT_FALSE(A.CI->IsKernelFunc(A.fn("helper_not_listed")));
}

TEST(ComputeInfoScan, HSAKernelsKeepListOrder) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
define void @b() { ret void }
define void @a() { ret void }
define void @ab() { ret void }
!hsa.kernels = !{!0, !1, !2}
!0 = !{void ()* @b}
!1 = !{void ()* @a}
!2 = !{void ()* @ab}
)");
  EXPECT_EQ(vxtest::names(A.CI->mKernels), "b,a,ab");
}

TEST(ComputeInfoScan, EnqueuedKernelsInListOrder) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
define spir_kernel void @k() { ret void }
define void @child2() { ret void }
define void @child1() { ret void }
!opencl.kernels = !{!0}
!opencl.enqueued_kernels = !{!1, !2}
!0 = !{void ()* @k}
!1 = !{void ()* @child2}
!2 = !{void ()* @child1}
)");
  EXPECT_EQ(vxtest::names(A.CI->mEnqueuedKernels), "child2,child1");
  EXPECT_TRUE(A.CI->isEnqueued(A.fn("child1")));
  EXPECT_FALSE(A.CI->isEnqueued(A.fn("k")));
}

struct SizeCase {
  const char *Name;
  const char *Properties; // metadata operands after the function
  unsigned X, Y, Z, Flat;
};

class RequiredSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RequiredSize, OnlyReqdWorkGroupSizeRequires) {
  const SizeCase &C = GetParam();
  std::string IR = std::string(R"(
define spir_kernel void @k(i32 %n) { ret void }
!opencl.kernels = !{!0}
!0 = !{void (i32)* @k)") +
                   C.Properties + "}\n" + R"(
!10 = !{!"reqd_work_group_size", i32 8, i32 8, i32 1}
!11 = !{!"work_group_size_hint", i32 4, i32 4, i32 1}
!12 = !{!"reqd_work_group_size", i32 2, i32 3, i32 4}
!13 = !{!"reqd_work_group_size", i32 2, i32 3}
!14 = !{!"reqd_work_group_size", i32 2, i32 3, !"four"}
!15 = !{!"vec_type_hint", float undef, i32 1, i32 2}
)";
  LLVMContext Ctx;
  auto A = analyse(Ctx, IR);
  unsigned X = 99, Y = 99, Z = 99;
  A.CI->GetRequiredWGSize(A.fn("k"), X, Y, Z);
  EXPECT_EQ(X, C.X);
  EXPECT_EQ(Y, C.Y);
  EXPECT_EQ(Z, C.Z);
  EXPECT_EQ(A.CI->GetFlatRequiredWGSize(A.fn("k")), C.Flat);
}

INSTANTIATE_TEST_SUITE_P(
    ComputeInfo, RequiredSize,
    ::testing::Values(SizeCase{"none", "", 0, 0, 0, 0},
                      SizeCase{"reqd", ", !10", 8, 8, 1, 64},
                      SizeCase{"hintAlone", ", !11", 0, 0, 0, 0},
                      SizeCase{"reqdThenHint", ", !10, !11", 8, 8, 1, 64},
                      SizeCase{"hintThenReqd", ", !11, !10", 8, 8, 1, 64},
                      SizeCase{"laterReqdWins", ", !10, !12", 2, 3, 4, 24},
                      SizeCase{"threeOperandsIgnored", ", !13", 0, 0, 0, 0},
                      SizeCase{"nonConstantKeepsEarlier", ", !12, !14", 2, 3, 4,
                               24},
                      SizeCase{"otherProperty", ", !15", 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SizeCase> &I) {
      return std::string(I.param.Name);
    });

TEST(ComputeInfoScan, HSAPropertiesNamedByValues) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@reqd_work_group_size = external global i32
@work_group_size_hint = external global i32
define void @k1() { ret void }
define void @k2() { ret void }
!hsa.kernels = !{!0, !1}
!0 = !{void ()* @k1, !2}
!1 = !{void ()* @k2, !3}
!2 = !{i32* @reqd_work_group_size, i32 16, i32 2, i32 1}
!3 = !{i32* @work_group_size_hint, i32 16, i32 2, i32 1}
)");
  EXPECT_EQ(A.CI->GetFlatRequiredWGSize(A.fn("k1")), 32u);
  EXPECT_EQ(A.CI->GetFlatRequiredWGSize(A.fn("k2")), 0u);
}

TEST(ComputeInfoScan, OpenCLNumbersUsedGlobalAddressSpaceGlobals) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@g0 = addrspace(1) global i32 0
@unused = addrspace(1) global i32 0
@local = addrspace(3) global i32 undef
@g1 = addrspace(1) global float 0.0
@private = global i32 0
@g2 = addrspace(1) global i32 0
define spir_kernel void @k() {
  %a = load i32, i32 addrspace(1)* @g0
  %b = load float, float addrspace(1)* @g1
  %c = load i32, i32 addrspace(1)* @g2
  %d = load i32, i32 addrspace(3)* @local
  %e = load i32, i32* @private
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void ()* @k}
)");
  const auto &Idx = A.CI->mGlobalIndices;
  ASSERT_EQ(Idx.size(), 3u);
  ASSERT_EQ(Idx.count(A.global("g0")), 1u);
  EXPECT_EQ(Idx.lookup(A.global("g0")), 0u);
  EXPECT_EQ(Idx.lookup(A.global("g1")), 1u);
  EXPECT_EQ(Idx.lookup(A.global("g2")), 2u);
  EXPECT_EQ(Idx.count(A.global("unused")), 0u);
}

TEST(ComputeInfoScan, RenderScriptListsAndNumbers) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@first = global i32 0
@second = global i32 0
@third = global i32 0
@".rs.obj_KeyA" = global i32 0
@".rs.obj_KeyC" = global i32 0
@fourth = internal global i32 0
define void @invoke() { ret void }
define void @root() { ret void }
define void @other_root() { ret void }
!\23rs_export_var = !{!0, !1}
!\23rs_export_func = !{!2, !3}
!\23rs_export_foreach_name = !{!4, !5, !6}
!\23rs_global_runtime_info = !{!7}
!0 = !{!"second", !"int"}
!1 = !{!"first", !"int"}
!2 = !{!"invoke"}
!3 = !{!"missing"}
!4 = !{!"other_root"}
!5 = !{!"root"}
!6 = !{!"absent"}
!7 = !{!"x"}
)");
  ComputeInfo &CI = *A.CI;
  EXPECT_EQ(CI.mAPI, ComputeInfo::API_RenderScript);
  EXPECT_EQ(vxtest::names(CI.mKernels), "invoke,other_root,root");
  EXPECT_EQ(vxtest::names(CI.mInvokableFunctions), "invoke");
  EXPECT_EQ(vxtest::names(CI.mForeachKernels), "other_root,root");
  EXPECT_EQ(CI.mUnresolvedExportCount, 2u);
  EXPECT_EQ(CI.mUnresolvedExportCount + CI.mKernels.size(), 5u);
  EXPECT_TRUE(CI.IsForeachable(A.fn("root")));
  EXPECT_FALSE(CI.IsForeachable(A.fn("invoke")));
  // Slots count the foreach names only.
  EXPECT_EQ(CI.getEntryPointSlot(A.fn("other_root")), 0u);
  EXPECT_EQ(CI.getEntryPointSlot(A.fn("root")), 1u);
  EXPECT_TRUE(CI.mHasRSGlobalRuntimeInfo);

  ASSERT_EQ(CI.mGlobalIndices.count(A.global("second")), 1u);
  EXPECT_EQ(CI.mGlobalIndices.lookup(A.global("second")), 0u);
  EXPECT_EQ(CI.mGlobalIndices.lookup(A.global("first")), 1u);
  EXPECT_EQ(CI.mGlobalIndices.lookup(A.global("third")), 2u);
  EXPECT_EQ(CI.mGlobalIndices.lookup(A.global("fourth")), 3u);
  EXPECT_EQ(CI.mGlobalIndices.count(A.global(".rs.obj_KeyA")), 0u);
  EXPECT_EQ(CI.mGlobalIndices.count(A.global(".rs.obj_KeyC")), 0u);
  EXPECT_EQ(CI.getArgOrGlobalIndex(A.fn("root"), A.global("third")), 2u);

  // The unlisted globals were appended to the extra list, in order.
  const NamedMDNode *Extra = A.M->getNamedMetadata("#rs_extra_export_var");
  ASSERT_NE(Extra, nullptr);
  ASSERT_EQ(Extra->getNumOperands(), 2u);
  EXPECT_EQ(cast<MDString>(Extra->getOperand(0)->getOperand(0))->getString(),
            "third");
  EXPECT_EQ(cast<MDString>(Extra->getOperand(1)->getOperand(0))->getString(),
            "fourth");
  EXPECT_EQ(vxtest::verify(*A.M), "");

  // Run again over the changed module: the numbers stay.
  ComputeInfo Again;
  Again.runOnModule(*A.M);
  EXPECT_EQ(Again.mGlobalIndices.lookup(A.global("third")), 2u);
  EXPECT_EQ(Again.mGlobalIndices.lookup(A.global("fourth")), 3u);
  EXPECT_EQ(A.M->getNamedMetadata("#rs_extra_export_var")->getNumOperands(),
            2u);
}

TEST(ComputeInfoScan, RenderScriptWithoutRuntimeInfo) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
define void @root() { ret void }
!\23rs_export_foreach_name = !{!0}
!\23rs_global_runtime_info = !{}
!0 = !{!"root"}
)");
  EXPECT_FALSE(A.CI->mHasRSGlobalRuntimeInfo);
  EXPECT_EQ(A.CI->mUnresolvedExportCount, 0u);
}

TEST(ComputeInfoScan, GraphicsEntryPointsAndWorkGroupSize) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
define void @entry() { ret void }
define void @glsl_main() { ret void }
!SPV.EntryPoints = !{!0}
!GLSL.API.work_group_size = !{!1}
!0 = !{void ()* @entry, !2}
!1 = !{!"8", !"4", !"x"}
!2 = !{!"ExeModel", !"GLCompute"}
)");
  EXPECT_EQ(vxtest::names(A.CI->mKernels), "entry,glsl_main");
  unsigned X, Y, Z;
  A.CI->GetRequiredWGSize(A.fn("entry"), X, Y, Z);
  EXPECT_EQ(X, 8u);
  EXPECT_EQ(Y, 4u);
  EXPECT_EQ(Z, 0u);
  A.CI->GetRequiredWGSize(A.fn("glsl_main"), X, Y, Z);
  EXPECT_EQ(X, 0u);
  EXPECT_EQ(A.CI->mExecutionModel, 3u);
}

TEST(ComputeInfoScan, ExecutionModelNames) {
  const std::pair<const char *, unsigned> Names[] = {
      {"Vertex", 1},
      {"Fragment", 2},
      {"GLCompute", 3},
      {"Geometry", 4},
      {"TessellationControl", 5},
      {"TessellationEvaluation", 6},
      {"Frame", 8},
      {"Ray", 9},
      {"", 0},
      {"vertex", 0},
      {"Kernel", 0},
      {"FragmentX", 0},
  };
  for (const auto &N : Names)
    EXPECT_EQ(ComputeInfo::GetExecutionModelByName(N.first), N.second)
        << N.first;
}

struct ModelCase {
  const char *Name;
  const char *Metadata;
  unsigned Model;
};

class ExecutionModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ExecutionModel, ReadFromEntryPointsOrShaderType) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, std::string("define void @e() { ret void }\n") +
                            GetParam().Metadata);
  EXPECT_EQ(A.CI->mAPI, ComputeInfo::API_GLSL);
  EXPECT_EQ(A.CI->mExecutionModel, GetParam().Model);
}

INSTANTIATE_TEST_SUITE_P(
    ComputeInfo, ExecutionModel,
    ::testing::Values(ModelCase{"frame", R"(
!SPV.EntryPoints = !{!0}
!0 = !{void ()* @e, !1, !2}
!1 = !{!"Other", !"Vertex"}
!2 = !{!"ExeModel", !"Frame"}
)",
                                8},
                      ModelCase{"noExeModelNode", R"(
!SPV.EntryPoints = !{!0}
!0 = !{void ()* @e, !1}
!1 = !{!"Other", !"Vertex"}
)",
                                0},
                      ModelCase{"entryPointsWinOverShaderType", R"(
!SPV.EntryPoints = !{!0}
!glsl.shader_type = !{!1}
!0 = !{void ()* @e}
!1 = !{!"Fragment"}
)",
                                0},
                      ModelCase{"shaderType", R"(
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)",
                                2}),
    [](const ::testing::TestParamInfo<ModelCase> &I) {
      return std::string(I.param.Name);
    });

// Keys 2 (three members, one used) and 5 (two members) in address space 11,
// key 7 without any use, and one member of key 2 in address space 12.
const char *InterfaceBlocks = R"(
@_I4zeta = addrspace(11) global i32 0
@_I5alpha = addrspace(11) global i32 0
@_I4beta = addrspace(11) global i32 0
@_I5five2 = addrspace(11) global i32 0
@_I5five1 = addrspace(11) global i32 0
@_I6unused = addrspace(11) global i32 0
@_I7nometa0 = addrspace(11) global i32 0
@_I5other = addrspace(12) global i32 0
define void @glsl_main() {
  %a = load i32, i32 addrspace(11)* @_I4beta
  %b = load i32, i32 addrspace(11)* @_I5five1
  %c = load i32, i32 addrspace(12)* @_I5other
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!zeta = !{!10}
!alpha = !{!11}
!beta = !{!12}
!five2 = !{!13}
!five1 = !{!14}
!unused = !{!15}
!other = !{!16}
!10 = !{!"0", !"2", !{}}
!11 = !{!"0", !"2", !{}}
!12 = !{!"0", !"2", !{}}
!13 = !{!"0", !"5", !{}}
!14 = !{!"0", !"5", !{}}
!15 = !{!"0", !"7", !{}}
!16 = !{!"0", !"2", !{}}
)";

TEST(ComputeInfoScan, InterfaceBlockGroups) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, InterfaceBlocks);
  const auto &G11 = A.CI->mInterfaceBlocks11;
  ASSERT_EQ(G11.size(), 3u);
  auto Names = [](const SmallVectorImpl<const GlobalVariable *> &Group) {
    std::string Out;
    for (const GlobalVariable *G : Group)
      Out += G->getName().str() + " ";
    return Out;
  };
  EXPECT_EQ(Names(G11.at(2)), "_I4beta _I4zeta _I5alpha ");
  EXPECT_EQ(Names(G11.at(5)), "_I5five1 _I5five2 ");
  EXPECT_TRUE(G11.at(7).empty());
  ASSERT_EQ(A.CI->mInterfaceBlocks12.size(), 1u);
  EXPECT_EQ(Names(A.CI->mInterfaceBlocks12.at(2)), "_I5other ");
}

struct BlockIndexCase {
  const char *Global;
  unsigned First, Index, Count;
};

TEST(ComputeInfoScan, InterfaceBlockArrayIndex) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, InterfaceBlocks);
  const BlockIndexCase Cases[] = {
      {"_I4beta", 0, 0, 3},    {"_I4zeta", 0, 1, 3},  {"_I5alpha", 0, 2, 3},
      {"_I5five1", 3, 3, 2},   {"_I5five2", 3, 4, 2}, {"_I6unused", 5, 5, 0},
      {"_I7nometa0", 0, 0, 0}, {"_I5other", 0, 0, 1},
  };
  for (const BlockIndexCase &C : Cases) {
    unsigned First = 9, Index = 9, Count = 9;
    A.CI->getInterfaceBlockArrayIndex(A.global(C.Global), First, Index, Count);
    EXPECT_EQ(First, C.First) << C.Global;
    EXPECT_EQ(Index, C.Index) << C.Global;
    EXPECT_EQ(Count, C.Count) << C.Global;
  }
}

TEST(ComputeInfoScan, ApiNoneHasNothing) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@g = addrspace(1) global i32 0
define void @f() {
  %x = load i32, i32 addrspace(1)* @g
  ret void
}
)");
  EXPECT_EQ(A.CI->mAPI, ComputeInfo::API_None);
  EXPECT_TRUE(A.CI->mKernels.empty());
  EXPECT_TRUE(A.CI->mGlobalIndices.empty());
  EXPECT_FALSE(A.CI->isImage(A.global("g")));
  EXPECT_FALSE(A.CI->isSampler(A.global("g")));
}

} // namespace
