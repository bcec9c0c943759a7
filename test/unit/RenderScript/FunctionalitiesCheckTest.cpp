//===- FunctionalitiesCheckTest.cpp - Which entry points the GPU keeps ----===//

#include "RSFixture.h"

#include "renderscript/Passes.h"
#include "renderscript/RSFunctionLists.h"

#include "llvm/IR/Function.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <set>

using namespace llvm;
using vxtest::parseScript;

namespace {

// Pins down which functions the module check lets run as GPU kernels. The first test covers the
// lookup of supported library names, by whole name or by prefix. The others give the checking pass
// modules whose metadata lists kernels and invokables, then look each function up by its old name.
// A rejected entry point is not deleted: it is renamed to start with KVT::UnsupportedKernel and
// made internal, so a null lookup means rejection.
TEST(RSFunctionLists, SortedNamesAndPrefixes) {
  ArrayRef<StringRef> Names = GetRSSupportedFunctionNames();
  // Adding or removing a supported name means updating this count, and possibly the first and last
  // names below.
  EXPECT_EQ(Names.size(), 143u);
  EXPECT_TRUE(std::is_sorted(Names.begin(), Names.end()));
  // Byte order puts the underscore before lowercase letters, so the names that begin with two
  // underscores come first.
  EXPECT_EQ(Names.front(), "__rsBurstLoad");
  EXPECT_EQ(Names.back(), "trunc");
  EXPECT_EQ(GetRSSupportedFunctionPrefixes().size(), 4u);
  // The name list is sorted and ends at trunc, so vload4 and vstore_half, which sort after it,
  // cannot be in it. They are accepted through a prefix, which makes this loop cover both ways to
  // match.
  for (StringRef N : {"rsYuvToRGBA_uchar4", "sin", "llvm.zrc.abs.f32",
                      "__rsGetLocalBuffer", "vload4", "vstore_half"})
    EXPECT_TRUE(IsRSSupportedFunctionName(N)) << N.str();
  // sin is accepted and sinx is not, so sin counts as a whole name and not as a prefix.
  for (StringRef N : {"rsGetElementAtYuv_uchar_Y", "sinx", "rsSampl", ""})
    EXPECT_FALSE(IsRSSupportedFunctionName(N)) << N.str();
}

// One kernel per row: its name stays when the check keeps it.
TEST(ModuleFunctionalitiesChecking, KeepsAndRejectsKernels) {
  LLVMContext Ctx;
  // Many kernels form pairs that mark the edge of a rule. A 64-bit integer may appear inside a
  // body (k_long) but not as the input element (k_long_input). @plain may be read (k_reads_plain)
  // but not stored to or updated atomically. Its address may go to printf or rsMatrixMultiply
  // (k_printf) but not to the defined function takes. The external @alloc may be queried, the
  // internal @static_alloc may not. k_usrdata is the one row with signature 7 instead of 3.
  auto S = parseScript(Ctx, R"(
%struct.rs_allocation = type { i32* }
@plain = global i32 0
@table = constant [4 x float] [float 1.0, float 2.0, float 3.0, float 4.0]
@alloc = global %struct.rs_allocation zeroinitializer
@static_alloc = internal global %struct.rs_allocation zeroinitializer

declare float @_Z3sinf(float)
declare i32 @printf(i8*, ...)
declare void @_Z16rsMatrixMultiplyPfS_(float*, float*)
declare void @_Z10rsgDrawboxv()
declare i8* @_Z17rsGetElementAtYuv13rs_allocationj(%struct.rs_allocation*, i32)
declare i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation*)
declare float @llvm.fmuladd.f32(float, float, float)
declare void @llvm.assume(i1)
declare void @unknown_decl()

define void @k_sin(float* %in, float* %out) {
  %v = load float, float* %in
  %s = call float @_Z3sinf(float %v)
  store float %s, float* %out
  ret void
}
define void @k_fmuladd(float* %in, float* %out) {
  %v = load float, float* %in
  %s = call float @llvm.fmuladd.f32(float %v, float %v, float 1.0)
  call void @llvm.assume(i1 true)
  store float %s, float* %out
  ret void
}
define void @k_calls_invokable(float* %in, float* %out) {
  call void @inv()
  ret void
}
define void @inv() {
  store i32 1, i32* @plain
  ret void
}
define void @k_double_param(float* %in, float* %out, double %d) { ret void }
define void @k_double_inst(float* %in, float* %out) {
  %v = load float, float* %in
  %d = fpext float %v to double
  ret void
}
define void @k_long(float* %in, float* %out) {
  %v = load float, float* %in
  %l = fptosi float %v to i64
  ret void
}
define void @k_i128(float* %in, float* %out) {
  %w = zext i32 0 to i128
  ret void
}
define void @k_long_input(i64* %in, float* %out) { ret void }
define void @k_float4_input(<4 x float>* %in, <4 x float>* %out) { ret void }
define void @k_double_output(float* %in, double* %out) { ret void }
define void @k_store_plain(float* %in, float* %out) {
  store i32 2, i32* @plain
  ret void
}
define void @k_atomic_plain(float* %in, float* %out) {
  %old = atomicrmw add i32* @plain, i32 1 seq_cst
  %first = icmp eq i32 %old, 0
  ret void
}
define void @k_reads_plain(float* %in, float* %out) {
  %v = load i32, i32* @plain
  %t = getelementptr [4 x float], [4 x float]* @table, i32 0, i32 %v
  %f = load float, float* %t
  store float %f, float* %out
  ret void
}
define void @k_printf(float* %in, float* %out) {
  %p = bitcast i32* @plain to i8*
  %r = call i32 (i8*, ...) @printf(i8* %p)
  %q = bitcast i32* @plain to float*
  call void @_Z16rsMatrixMultiplyPfS_(float* %q, float* %q)
  ret void
}
define void @k_passes_to_defined(float* %in, float* %out) {
  call void @takes(i32* @plain)
  ret void
}
define void @takes(i32* %p) { ret void }
define void @k_static_alloc(float* %in, float* %out) {
  %d = call i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation* @static_alloc)
  ret void
}
define void @k_alloc(float* %in, float* %out) {
  %d = call i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation* @alloc)
  ret void
}
define void @k_rsg(float* %in, float* %out) {
  call void @_Z10rsgDrawboxv()
  ret void
}
define void @k_yuv(float* %in, float* %out) {
  %p = call i8* @_Z17rsGetElementAtYuv13rs_allocationj(%struct.rs_allocation* @alloc, i32 0)
  ret void
}
define void @k_unknown(float* %in, float* %out) {
  call void @unknown_decl()
  ret void
}
define void @k_usrdata(float* %in, float* %out, i8* %usrData) {
  %b = load i8, i8* %usrData
  ret void
}

!#rs_export_func = !{!100}
!#rs_export_foreach_name = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10, !11, !12, !13, !14, !15, !16, !17, !18, !19, !20, !21}
!#rs_export_foreach = !{!50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !50, !51, !50}
!100 = !{!"inv"}
!0 = !{!"k_sin"}
!1 = !{!"k_fmuladd"}
!2 = !{!"k_calls_invokable"}
!3 = !{!"k_double_param"}
!4 = !{!"k_double_inst"}
!5 = !{!"k_long"}
!6 = !{!"k_i128"}
!7 = !{!"k_long_input"}
!8 = !{!"k_float4_input"}
!9 = !{!"k_double_output"}
!10 = !{!"k_store_plain"}
!11 = !{!"k_atomic_plain"}
!12 = !{!"k_reads_plain"}
!13 = !{!"k_printf"}
!14 = !{!"k_passes_to_defined"}
!15 = !{!"k_static_alloc"}
!16 = !{!"k_alloc"}
!17 = !{!"k_rsg"}
!18 = !{!"k_yuv"}
!19 = !{!"k_unknown"}
!20 = !{!"k_usrdata"}
!21 = !{!"k_absent"}
!50 = !{!"3"}
!51 = !{!"7"}
)");
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createModuleFunctionalitiesCheckingPass()});
  EXPECT_EQ(vxtest::verify(*S.M), "");
  // k_absent is listed in the metadata but has no function. It belongs to neither list, and the
  // pass has to step over it.
  const char *Kept[] = {"k_sin",          "k_fmuladd",     "k_long",
                        "k_float4_input", "k_reads_plain", "k_printf",
                        "k_alloc"};
  // inv is here although it is an invokable, not a kernel: entry points of both kinds are checked
  // and renamed.
  const char *Rejected[] = {"inv",
                            "k_calls_invokable",
                            "k_double_param",
                            "k_double_inst",
                            "k_i128",
                            "k_long_input",
                            "k_double_output",
                            "k_store_plain",
                            "k_atomic_plain",
                            "k_passes_to_defined",
                            "k_static_alloc",
                            "k_rsg",
                            "k_yuv",
                            "k_unknown",
                            "k_usrdata"};
  for (const char *K : Kept)
    EXPECT_NE(S.fn(K), nullptr) << K << " was rejected";
  for (const char *R : Rejected)
    EXPECT_EQ(S.fn(R), nullptr) << R << " was kept";
  // Every rejected entry point has a name of its own.
  std::set<std::string> Names;
  // Counted apart from the set, because a set drops repeats: the two sizes agree only if the names
  // differ.
  unsigned Renamed = 0;
  for (Function &F : *S.M)
    if (F.getName().startswith("KVT::UnsupportedKernel")) {
      ++Renamed;
      Names.insert(F.getName().str());
      // Internal linkage takes the rejected function out of the module's exported symbols, while
      // the calls to it inside the module stay valid.
      EXPECT_TRUE(F.hasInternalLinkage());
    }
  // Fifteen are expected: fourteen kernels and inv. Equality also shows that no function outside
  // the Rejected list was renamed, so a new rejected kernel needs an entry there.
  EXPECT_EQ(Renamed, std::size(Rejected));
  EXPECT_EQ(Names.size(), Renamed);
  // The allocation global keeps its linkage; a called defined function is no
  // entry point and keeps its name.
  EXPECT_TRUE(S.global("static_alloc")->hasInternalLinkage());
  EXPECT_NE(S.fn("takes"), nullptr);
}

TEST(ModuleFunctionalitiesChecking, InvokableWriteDoesNotRejectOthers) {
  LLVMContext Ctx;
  // Both functions use @g, but only inv writes it. The verdict on a write belongs to the function
  // that makes it, so root, which just reads @g, must stay an entry point.
  auto S = parseScript(Ctx, R"(
@g = global i32 0
define void @inv() {
  store i32 1, i32* @g
  ret void
}
define void @root(i32* %in, i32* %out) {
  %v = load i32, i32* @g
  store i32 %v, i32* %out
  ret void
}
!#rs_export_func = !{!0}
!#rs_export_foreach_name = !{!1}
!#rs_export_foreach = !{!2}
!0 = !{!"inv"}
!1 = !{!"root"}
!2 = !{!"3"}
)");
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createModuleFunctionalitiesCheckingPass()});
  EXPECT_NE(S.fn("root"), nullptr);
  EXPECT_EQ(S.fn("inv"), nullptr);
}

TEST(ModuleFunctionalitiesChecking, NothingToRejectChangesNothing) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
define void @root(i32* %in, i32* %out) { ret void }
!#rs_export_foreach_name = !{!1}
!#rs_export_foreach = !{!2}
!1 = !{!"root"}
!2 = !{!"3"}
)");
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createModuleFunctionalitiesCheckingPass()});
  // The kernel has no body to object to and plain i32 pointers for input and output, so finding it
  // under its old name shows that it was not renamed.
  EXPECT_NE(S.fn("root"), nullptr);
}

} // namespace
