//===- PointerQueriesTest.cpp - Origins, memories, alignment, spilling ----===//

#include "Analyse.h"

#include "platform/android/log.h"
#include "platform/kvt/VxIntrinsics.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <string>

using namespace llvm;
using vxtest::analyse;

namespace {

constexpr unsigned G = ComputeInfo::PossibleAS::Global;
constexpr unsigned L = ComputeInfo::PossibleAS::Local;
constexpr unsigned P = ComputeInfo::PossibleAS::Private;

const char *GenericModule = R"(
define spir_func void @callee(float addrspace(4)* %p) { ret void }
define spir_func void @recursive(float addrspace(4)* %p, i32 %n) {
  %c = icmp eq i32 %n, 0
  br i1 %c, label %done, label %again
again:
  %m = sub i32 %n, 1
  call spir_func void @recursive(float addrspace(4)* %p, i32 %m)
  br label %done
done:
  ret void
}
define spir_func void @uncalled(float addrspace(4)* %p) { ret void }
define spir_kernel void @k(float addrspace(1)* %g, float addrspace(3)* %l, i1 %c, float addrspace(4)* addrspace(1)* %pp) {
entry:
  %priv = alloca float
  %gl = addrspacecast float addrspace(1)* %g to float addrspace(4)*
  %lo = addrspacecast float addrspace(3)* %l to float addrspace(4)*
  %pr = addrspacecast float* %priv to float addrspace(4)*
  %lgep = getelementptr float, float addrspace(4)* %lo, i32 4
  %ld = load float addrspace(4)*, float addrspace(4)* addrspace(1)* %pp
  %sel = select i1 %c, float addrspace(4)* %gl, float addrspace(4)* %lo
  %bc = bitcast float addrspace(4)* %lo to i32 addrspace(4)*
  %twice = addrspacecast float addrspace(4)* %lo to float addrspace(5)*
  br i1 %c, label %a, label %b
a:
  br label %m
b:
  br label %m
m:
  %phi = phi float addrspace(4)* [ %gl, %a ], [ %pr, %b ]
  call spir_func void @callee(float addrspace(4)* %gl)
  call spir_func void @callee(float addrspace(4)* %lgep)
  call spir_func void @recursive(float addrspace(4)* %gl, i32 3)
  br label %loop
loop:
  %lp = phi float addrspace(4)* [ %lo, %m ], [ %next, %loop ]
  %next = getelementptr float, float addrspace(4)* %lp, i32 1
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
!opencl.ocl.version = !{}
)";

TEST(ComputeInfoPointers, PossibleAddressSpaces) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, GenericModule);
  struct Case {
    const char *Fn, *Value;
    unsigned Bits;
  } Cases[] = {
      {"k", "lo", L},         {"k", "gl", G},        {"k", "pr", P},
      {"k", "lgep", L},       {"k", "ld", 0},        {"k", "sel", G | L},
      {"k", "bc", L},         {"k", "phi", G | P},   {"k", "twice", L},
      {"k", "g", G},          {"k", "l", L},         {"k", "priv", P},
      {"callee", "p", G | L}, {"recursive", "p", G}, {"uncalled", "p", 0},
      {"k", "lp", L},         {"k", "next", L},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(A.CI->getPossibleAS(A.value(C.Fn, C.Value)).bits(), C.Bits)
        << C.Fn << " " << C.Value;
}

// Asked in either order, the values of a loop get the loop's final answer,
// never the provisional one the walk started from.
TEST(ComputeInfoPointers, PossibleAddressSpacesThroughLoops) {
  for (const char *First : {"lp", "next"}) {
    LLVMContext Ctx;
    auto A = analyse(Ctx, GenericModule);
    EXPECT_EQ(A.CI->getPossibleAS(A.value("k", First)).bits(), L) << First;
    EXPECT_EQ(A.CI->getPossibleAS(A.value("k", "next")).bits(), L) << First;
    EXPECT_EQ(A.CI->getPossibleAS(A.value("k", "lp")).bits(), L) << First;
  }
}

TEST(ComputeInfoPointers, PossibleASBits) {
  ComputeInfo::PossibleAS S;
  EXPECT_TRUE(S.empty());
  S |= ComputeInfo::PossibleAS::fromBits(L);
  S |= ComputeInfo::PossibleAS::fromBits(P);
  EXPECT_FALSE(S.MayBeGlobal);
  EXPECT_TRUE(S.MayBeLocal);
  EXPECT_TRUE(S.MayBePrivate);
  EXPECT_EQ(S.bits(), 6u);
}

TEST(ComputeInfoPointers, AllocaRestrict) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@never_escapes = addrspace(1) global [4 x float] zeroinitializer
@escapes = addrspace(1) global float 0.0
@holder = addrspace(1) global float addrspace(1)* @escapes
declare void @use(float*)
declare void @llvm.lifetime.start.p0i8(i64, i8*)
declare void @llvm.lifetime.end.p0i8(i64, i8*)
define spir_kernel void @k(float addrspace(1)* %out, float** %slot, i1 %c) {
entry:
  %passed = alloca float
  call void @use(float* %passed)
  %local = alloca [4 x float]
  %lp = bitcast [4 x float]* %local to i8*
  call void @llvm.lifetime.start.p0i8(i64 16, i8* %lp)
  %e = getelementptr [4 x float], [4 x float]* %local, i32 0, i32 1
  store float 1.0, float* %e
  %v = load float, float* %e
  call void @llvm.lifetime.end.p0i8(i64 16, i8* %lp)
  %stored = alloca float
  store float* %stored, float** %slot
  %asint = alloca float
  %i = ptrtoint float* %asint to i64
  %inphi = alloca float
  %ge = getelementptr [4 x float], [4 x float] addrspace(1)* @never_escapes, i32 0, i32 2
  %gv = load float, float addrspace(1)* %ge
  br label %next
next:
  %ph = phi float* [ %inphi, %entry ]
  ret void
}
!opencl.ocl.version = !{}
)");
  struct Case {
    const char *Value;
    bool Restrict;
  } Cases[] = {
      {"passed", false}, {"local", true},  {"e", true},      {"lp", true},
      {"stored", false}, {"asint", false}, {"inphi", false}, {"out", false},
      {"ge", true},      {"v", false},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(A.CI->IsAllocaRestrict(A.value("k", C.Value)), C.Restrict)
        << C.Value;
  EXPECT_TRUE(A.CI->IsAllocaRestrict(A.global("never_escapes")));
  EXPECT_FALSE(A.CI->IsAllocaRestrict(A.global("escapes")));
  EXPECT_FALSE(A.CI->IsAllocaRestrict(nullptr));
}

const char *AlignmentModule = R"(
%struct.P4 = type { i32 addrspace(4)*, i64 }
define spir_kernel void @k(float addrspace(1)* %f, i32 %i, i1 %c, <4 x float> addrspace(1)* %v4) {
entry:
  %i4 = mul i32 %i, 4
  %g16 = getelementptr float, float addrspace(1)* %f, i32 %i4
  %g0 = getelementptr float, float addrspace(1)* %f, i32 0
  %g1 = getelementptr float, float addrspace(1)* %f, i32 1
  %g2 = getelementptr float, float addrspace(1)* %f, i32 2
  %g3 = getelementptr float, float addrspace(1)* %f, i32 3
  %gm = getelementptr float, float addrspace(1)* %f, i32 -4
  %gi = getelementptr float, float addrspace(1)* %f, i32 %i
  %vi = getelementptr <4 x float>, <4 x float> addrspace(1)* %v4, i32 %i
  %vv = getelementptr <4 x float>, <4 x float> addrspace(1)* %v4, i32 %i, i32 1
  %add = add i32 %i4, 2
  %ga = getelementptr float, float addrspace(1)* %f, i32 %add
  %sh = shl i32 %i, 3
  %gs = getelementptr float, float addrspace(1)* %f, i32 %sh
  %c8 = bitcast float addrspace(1)* %g2 to <4 x float> addrspace(1)*
  %cf = bitcast float addrspace(1)* %f to <4 x float> addrspace(1)*
  %p12 = alloca %struct.P4
  %f3 = alloca <3 x float>
  %g1v = getelementptr float, float addrspace(1)* %f, i32 1
  %off4 = bitcast float addrspace(1)* %g1v to <4 x float> addrspace(1)*
  br i1 %c, label %a, label %b
a:
  br label %m
b:
  br label %m
m:
  %phi = phi float addrspace(1)* [ %g16, %a ], [ %g2, %b ]
  br label %loop
loop:
  %lp = phi <4 x float> addrspace(1)* [ %off4, %m ], [ %lnext, %loop ]
  %lnext = getelementptr <4 x float>, <4 x float> addrspace(1)* %lp, i32 1
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define spir_func void @helper(i8* %p) { ret void }
!opencl.ocl.version = !{}
)";

TEST(ComputeInfoPointers, Alignment) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, AlignmentModule);
  const std::pair<const char *, unsigned> Cases[] = {
      {"f", 64},   // a kernel argument
      {"g16", 16}, // index i*4 into float data
      {"g0", 64},  // index 0 keeps the base's alignment
      {"g1", 4},
      {"g2", 8},
      {"g3", 4},
      {"gm", 16},
      {"gi", 4},
      {"vi", 16},
      {"vv", 4},
      {"ga", 8},
      {"gs", 32}, // i << 3 elements of 4
                  // bytes
      {"c8", 8},  // a cast cannot add alignment its source lacks
      {"cf", 64},
      {"p12", 4}, // a 12-byte alignment is only a multiple of 4
      {"f3", 16},
      {"phi", 8}, // PHI of 16 and 8
      {"lp", 4},
      {"lnext", 4},
  };
  for (const auto &C : Cases) {
    unsigned Align = A.CI->GetAlignment(A.value("k", C.first));
    EXPECT_EQ(Align, C.second) << C.first;
    EXPECT_TRUE(isPowerOf2_32(Align)) << C.first;
  }
  EXPECT_EQ(A.CI->GetAlignment(A.fn("helper")->getArg(0)), 64u);
}

TEST(ComputeInfoPointers, AlignmentThroughLoopsInAnyOrder) {
  for (const char *First : {"lnext", "lp"}) {
    LLVMContext Ctx;
    auto A = analyse(Ctx, AlignmentModule);
    EXPECT_EQ(A.CI->GetAlignment(A.value("k", First)), 4u) << First;
    EXPECT_EQ(A.CI->GetAlignment(A.value("k", "lnext")), 4u) << First;
    EXPECT_EQ(A.CI->GetAlignment(A.value("k", "lp")), 4u) << First;
  }
}

// Every constant offset gives a power of two dividing the byte offset, never
// above the base's alignment.
TEST(ComputeInfoPointers, AlignmentOfConstantOffsets) {
  std::string IR = "define spir_kernel void @k(i16 addrspace(1)* %p) {\n"
                   "  %base = getelementptr i16, i16 addrspace(1)* %p, i32 8\n";
  for (int I = -8; I <= 40; ++I)
    IR += "  %o" + std::to_string(I + 8) +
          " = getelementptr i16, i16 addrspace(1)* %base, i32 " +
          std::to_string(I) + "\n";
  IR += "  ret void\n}\n!opencl.ocl.version = !{}\n";
  LLVMContext Ctx;
  auto A = analyse(Ctx, IR);
  EXPECT_EQ(A.CI->GetAlignment(A.value("k", "base")), 16u);
  for (int I = -8; I <= 40; ++I) {
    unsigned Align =
        A.CI->GetAlignment(A.value("k", "o" + std::to_string(I + 8)));
    unsigned Bytes = static_cast<unsigned>(I * 2);
    unsigned Expected = I == 0 ? 16 : std::min(16u, Bytes & (~Bytes + 1));
    EXPECT_EQ(Align, Expected) << I;
  }
}

TEST(ComputeInfoPointers, RangeNeedsSpilling) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@table = addrspace(2) constant [4 x float] zeroinitializer
@passed = addrspace(2) constant [4 x float] zeroinitializer
declare spir_func i32 @printf(i8 addrspace(2)*, ...)
declare spir_func void @other(float*)
declare spir_func void @otherc(float addrspace(2)*)
define spir_func float* @returns(float* %p) {
  %r = getelementptr float, float* %p, i32 1
  ret float* %r
}
define spir_kernel void @k(float addrspace(1)* %arg, float* addrspace(1)* %gslot, i32 %i) {
  %toPrintf = alloca [4 x float]
  %pp = getelementptr [4 x float], [4 x float]* %toPrintf, i32 0, i32 0
  %n = call spir_func i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* null, float* %pp)
  %toOther = alloca [4 x float]
  %po = getelementptr [4 x float], [4 x float]* %toOther, i32 0, i32 0
  call spir_func void @other(float* %po)
  %floats = alloca [4 x float]
  %asInts = bitcast [4 x float]* %floats to [4 x i32]*
  %fi = getelementptr [4 x i32], [4 x i32]* %asInts, i32 0, i32 %i
  %x = load i32, i32* %fi
  %chars = alloca [4 x i8]
  %asInt = bitcast [4 x i8]* %chars to i32*
  %y = load i32, i32* %asInt
  %escaped = alloca float
  store float* %escaped, float* addrspace(1)* %gslot
  %gp = getelementptr [4 x float], [4 x float] addrspace(2)* @table, i32 0, i32 %i
  %t = load float, float addrspace(2)* %gp
  %gq = getelementptr [4 x float], [4 x float] addrspace(2)* @passed, i32 0, i32 0
  call spir_func void @otherc(float addrspace(2)* %gq)
  %asAddr = ptrtoint float addrspace(1)* %arg to i64
  ret void
}
!opencl.ocl.version = !{}
)");
  struct Case {
    const char *Value;
    bool Spill;
  } Cases[] = {
      {"toPrintf", false}, {"toOther", true}, {"arg", true}, {"floats", false},
      {"chars", true},     {"escaped", true}, {"n", true},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(A.CI->RangeNeedsSpilling(A.value("k", C.Value)), C.Spill)
        << C.Value;
    ASSERT_EQ(A.CI->mSpillCache.count(A.value("k", C.Value)), 1u);
    EXPECT_EQ(A.CI->mSpillCache.lookup(A.value("k", C.Value)), C.Spill);
  }
  EXPECT_FALSE(A.CI->RangeNeedsSpilling(A.global("table")));
  EXPECT_TRUE(A.CI->RangeNeedsSpilling(A.global("passed")));
  // Returned pointers leave the function.
  EXPECT_TRUE(A.CI->RangeNeedsSpilling(A.value("returns", "r")));
}

TEST(ComputeInfoPointers, RenderScriptGlobalsSpillByLayout) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
%struct.rs_allocation = type { i32* }
%struct.mixed = type { float, half }
@alloc = global %struct.rs_allocation zeroinitializer
@floats = global [4 x float] zeroinitializer
@mixed = global %struct.mixed zeroinitializer
define void @root() { ret void }
!\23rs_export_foreach_name = !{!0}
!0 = !{!"root"}
)");
  EXPECT_FALSE(A.CI->RangeNeedsSpilling(A.global("floats")));
  EXPECT_TRUE(A.CI->RangeNeedsSpilling(A.global("mixed")));
}

TEST(ComputeInfoPointers, RenderScriptAddressSpaces) {
  vxlog_set_echo(0);
  vxlog_clear();
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
%struct.rs_allocation = type { i32* }
@script_global = global float 0.0
@alloc = global %struct.rs_allocation zeroinitializer
@gptr = global float* null
@shared = addrspace(3) global float 0.0
declare i8* @_Z22rsGetAllocationBasePtr13rs_allocation(%struct.rs_allocation*)
declare i8* @_Z8makeSomej(i32)
define void @root(float* %in) {
  %base = call i8* @_Z22rsGetAllocationBasePtr13rs_allocation(%struct.rs_allocation* @alloc)
  %gep = getelementptr i8, i8* %base, i32 4
  %sg = getelementptr float, float* @script_global, i32 0
  %loc = alloca [4 x float]
  %lg = getelementptr [4 x float], [4 x float]* %loc, i32 0, i32 1
  %other = call i8* @_Z8makeSomej(i32 0)
  %ld = load float*, float** @gptr
  %sh = getelementptr float, float addrspace(3)* @shared, i32 1
  %in1 = getelementptr float, float* %in, i32 1
  ret void
}
!\23rs_export_foreach_name = !{!0}
!0 = !{!"root"}
)");
  const std::pair<const char *, unsigned> Cases[] = {
      {"gep", 1}, {"sg", 2}, {"lg", 0},  {"other", 0},
      {"ld", 1},  {"sh", 3}, {"in1", 2},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(A.CI->RSGetAddrSpace(A.value("root", C.first)), C.second)
        << C.first;
    EXPECT_EQ(A.CI->RSDecideAddressSpace(A.value("root", C.first)), C.second)
        << C.first;
  }
  // The decisions are traced, never logged.
  EXPECT_EQ(vxlog_count(), 0u);
  vxlog_set_echo(1);
}

TEST(ComputeInfoPointersDeathTest, RenderScriptUnexpectedBase) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        LLVMContext Ctx;
        auto A = analyse(Ctx, R"(
define void @root(float** %pp) {
  %slot = alloca float*
  %p = load float*, float** %slot
  %q = getelementptr float, float* %p, i32 1
  ret void
}
!\23rs_export_foreach_name = !{!0}
!0 = !{!"root"}
)");
        A.CI->RSGetAddrSpace(A.value("root", "q"));
      },
      "Unexpected original pointer");
}

TEST(ComputeInfoPointers, PointerIndependence) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@gv = addrspace(1) global [4 x i32] zeroinitializer
declare void @sink(i32 addrspace(1)*)
define spir_func void @helper(i32 addrspace(1)* %h) {
  %x = load i32, i32 addrspace(1)* %h
  ret void
}
define spir_kernel void @k(i32 addrspace(1)* %in, i32 addrspace(1)* %st,
                           i32 addrspace(1)* addrspace(1)* %slot,
                           i32 addrspace(1)* %atom, i32 addrspace(1)* %called,
                           i32 addrspace(1)* %cast) {
  %g = getelementptr i32, i32 addrspace(1)* %in, i32 1
  %b = bitcast i32 addrspace(1)* %g to float addrspace(1)*
  %v = load float, float addrspace(1)* %b
  store i32 7, i32 addrspace(1)* %in
  store i32 addrspace(1)* %st, i32 addrspace(1)* addrspace(1)* %slot
  %r = atomicrmw add i32 addrspace(1)* %atom, i32 1 seq_cst
  %cx = cmpxchg i32 addrspace(1)* %atom, i32 0, i32 1 seq_cst seq_cst
  call void @sink(i32 addrspace(1)* %called)
  %ac = addrspacecast i32 addrspace(1)* %cast to i32 addrspace(4)*
  %a = alloca i32
  %av = load i32, i32* %a
  %ge = getelementptr [4 x i32], [4 x i32] addrspace(1)* @gv, i32 0, i32 1
  %gl = load i32, i32 addrspace(1)* %ge
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (i32 addrspace(1)*, i32 addrspace(1)*, i32 addrspace(1)* addrspace(1)*, i32 addrspace(1)*, i32 addrspace(1)*, i32 addrspace(1)*)* @k}
)");
  struct Case {
    const char *Fn, *Value;
    bool Independent;
  } Cases[] = {
      {"k", "in", true},      {"k", "st", false},     {"k", "atom", true},
      {"k", "called", false}, {"k", "cast", false},   {"k", "a", false},
      {"k", "g", true},       {"helper", "h", false}, {"k", "slot", true},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(A.CI->isPointerIndependent(A.value(C.Fn, C.Value)), C.Independent)
        << C.Value;
  EXPECT_TRUE(A.CI->isPointerIndependent(A.global("gv")));
}

TEST(ComputeInfoPointers, IndependenceAndBufferSpillThroughLayerIntrinsics) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
define spir_kernel void @k(float addrspace(1)* %in, float addrspace(1)* %unused, float addrspace(1)* %offset) { ret void }
define spir_kernel void @other() { ret void }
!opencl.kernels = !{!0, !1}
!0 = !{void (float addrspace(1)*, float addrspace(1)*, float addrspace(1)*)* @k}
!1 = !{void ()* @other}
)");
  Module &M = *A.M;
  Function *K = A.fn("k");
  Type *F1 = K->getArg(0)->getType();
  Type *F2 = PointerType::get(Type::getFloatTy(Ctx), 2);
  Function *LoadAlias = kvt::getOrDeclareVxIntrinsic(
      M, kvt::zrc_loadalias, {Type::getFloatTy(Ctx), F1});
  Function *PtrAdd = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_ptradd, {F2, F1});
  ASSERT_NE(LoadAlias, nullptr);
  ASSERT_NE(PtrAdd, nullptr);
  IRBuilder<> B(&K->getEntryBlock().front());
  B.CreateCall(LoadAlias, {K->getArg(0)});
  B.CreateCall(PtrAdd, {K->getArg(2), B.getInt32(4)});
  EXPECT_EQ(vxtest::verify(M), "");

  ComputeInfo CI;
  CI.runOnModule(M);
  EXPECT_TRUE(CI.isPointerIndependent(K->getArg(0)));
  EXPECT_TRUE(CI.IsBufferSpilledForFunction(K->getArg(2), K));
  EXPECT_FALSE(CI.IsBufferSpilledForFunction(K->getArg(2), A.fn("other")));
  EXPECT_FALSE(CI.IsBufferSpilledForFunction(K->getArg(0), K));
  // A pointer the address addition takes (not a read) is still independent:
  // any "llvm." call but the value read passes.
  EXPECT_TRUE(CI.isPointerIndependent(K->getArg(2)));
}

TEST(ComputeInfoPointers, OriginalPointers) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@a = addrspace(1) global [4 x float] zeroinitializer
@b = addrspace(1) global [4 x float] zeroinitializer
define spir_kernel void @k(i1 %c) {
entry:
  %pa = getelementptr [4 x float], [4 x float] addrspace(1)* @a, i32 0, i32 1
  %pb = getelementptr [4 x float], [4 x float] addrspace(1)* @b, i32 0, i32 2
  %sel = select i1 %c, float addrspace(1)* %pa, float addrspace(1)* %pb
  %cast = bitcast float addrspace(1)* %sel to i32 addrspace(1)*
  br label %loop
loop:
  %phi = phi float addrspace(1)* [ %pa, %entry ], [ %pnext, %loop ]
  %both = phi float addrspace(1)* [ %pa, %entry ], [ %pb, %loop ]
  %pnext = getelementptr float, float addrspace(1)* %phi, i32 1
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
!opencl.ocl.version = !{}
)");
  EXPECT_EQ(A.CI->GetOriginalPointer(A.value("k", "pnext")), A.global("a"));
  EXPECT_EQ(A.CI->GetOriginalPointer(A.value("k", "sel")), nullptr);
  EXPECT_EQ(A.CI->mOriginalPointerCache.count(A.value("k", "sel")), 1u);

  SmallVector<const Value *, 10> Bases;
  EXPECT_FALSE(A.CI->GetOriginalPointers(A.value("k", "cast"), Bases));
  ASSERT_EQ(Bases.size(), 2u);
  EXPECT_EQ(Bases[0], A.global("a"));
  EXPECT_EQ(Bases[1], A.global("b"));

  Bases.clear();
  EXPECT_FALSE(A.CI->GetOriginalPointers(A.value("k", "both"), Bases));
  EXPECT_EQ(Bases.size(), 2u);

  // A value met twice is reported.
  Bases.clear();
  SmallPtrSet<const Value *, 10> Visited;
  EXPECT_FALSE(A.CI->GetOriginalPointers(A.value("k", "sel"), Bases, Visited));
  EXPECT_TRUE(A.CI->GetOriginalPointers(A.value("k", "sel"), Bases, Visited));
}

void basesOfIntegerAddress() {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
define spir_kernel void @k() {
  %v = load float, float addrspace(1)* inttoptr (i64 64 to float addrspace(1)*)
  ret void
}
!opencl.ocl.version = !{}
)");
  SmallVector<const Value *, 10> Bases;
  auto *LI = cast<LoadInst>(A.value("k", "v"));
  A.CI->GetOriginalPointers(LI->getPointerOperand(), Bases);
}

TEST(ComputeInfoPointersDeathTest, UnhandledBase) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(basesOfIntegerAddress(), "Unhandled instruction");
}

TEST(ComputeInfoPointers, ConstantDynamicUses) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
@init = addrspace(1) global <4 x i32> <i32 5, i32 6, i32 7, i32 8>
define spir_kernel void @k(i32 %i) {
  %d = extractelement <4 x i32> <i32 1, i32 2, i32 3, i32 4>, i32 %i
  %s = extractelement <4 x i32> <i32 9, i32 10, i32 11, i32 12>, i32 1
  ret void
}
!opencl.ocl.version = !{}
)");
  auto *D = cast<ExtractElementInst>(A.value("k", "d"));
  auto *S = cast<ExtractElementInst>(A.value("k", "s"));
  EXPECT_TRUE(A.CI->ConstantHasDynamicUses(D->getVectorOperand()));
  EXPECT_FALSE(A.CI->ConstantHasDynamicUses(S->getVectorOperand()));
  EXPECT_TRUE(A.CI->ConstantHasDynamicUses(A.global("init")->getInitializer()));
}

} // namespace
