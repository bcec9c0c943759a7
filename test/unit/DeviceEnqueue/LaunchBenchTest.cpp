//===- LaunchBenchTest.cpp - Child launches run against host buffers ------===//
//
// The launch code that enqueue_kernel becomes runs on the IR execution
// bench against host models of the device-enqueue runtime: fake buffers
// with write offsets and sizes, constants for the queries and one table row
// for the child. What it leaves in the control stream and the shared
// registers shows every piece of the ND-range it launched.
//
//===----------------------------------------------------------------------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"
#include "opencl2/Passes.h"
#include "passes/Passes.h"
#include "platform/devqueue/DeviceQueue.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Linker/Linker.h"
#include "llvm/Pass.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/InstCombine/InstCombine.h"
#include "llvm/Transforms/Scalar.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <set>
#include <vector>

using namespace llvm;

namespace {

// The block captures v and the output pointer; the parent stores the
// enqueue's result.
const char *const Parent = R"(
%opencl.ndrange_t = type opaque
%opencl.queue_t = type opaque
%lit = type { i8*, i32, i32, i8*, i8*, i32, i32* }

declare %opencl.ndrange_t* @_Z10ndrange_1Djj(i32, i32)
declare %opencl.ndrange_t* @_Z10ndrange_3DPKjS1_(i32*, i32*)
declare i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(%opencl.queue_t*, i32, %opencl.ndrange_t*, i8*)

define internal void @block(%lit* %l) {
  %vp = getelementptr inbounds %lit, %lit* %l, i32 0, i32 5
  %v = load i32, i32* %vp
  %op = getelementptr inbounds %lit, %lit* %l, i32 0, i32 6
  %o = load i32*, i32** %op
  store i32 %v, i32* %o
  ret void
}

define void @parent(i32 %g, i32 %l, i32 %v, i32* %out) {
  %literal = alloca %lit
  %f3 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 3
  store i8* bitcast (void (%lit*)* @block to i8*), i8** %f3
  %f5 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 5
  store i32 %v, i32* %f5
  %f6 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 6
  store i32* %out, i32** %f6
  %r = call %opencl.ndrange_t* @_Z10ndrange_1Djj(i32 %g, i32 %l)
  %b = bitcast %lit* %literal to i8*
  %e = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(%opencl.queue_t* null, i32 0, %opencl.ndrange_t* %r, i8* %b)
  store i32 %e, i32* %out
  ret void
}

define void @parent3(i32* %g, i32* %l, i32 %v, i32* %out) {
  %literal = alloca %lit
  %f3 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 3
  store i8* bitcast (void (%lit*)* @block to i8*), i8** %f3
  %f5 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 5
  store i32 %v, i32* %f5
  %f6 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 6
  store i32* %out, i32** %f6
  %r = call %opencl.ndrange_t* @_Z10ndrange_3DPKjS1_(i32* %g, i32* %l)
  %b = bitcast %lit* %literal to i8*
  %e = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(%opencl.queue_t* null, i32 0, %opencl.ndrange_t* %r, i8* %b)
  store i32 %e, i32* %out
  ret void
}
)";

// Host models of the runtime over the driver's stand-in: its buffers, its
// work-group constants and its table row for the one child. Where the child
// expects its arguments and work-group constants is the child compile's
// business; here arguments 0 and 1 sit at words 0 and 2 (a third has none)
// and constant N at word N + 3, but constant 18 has no place.
std::string models(const vxdevqueue::DeviceQueue &Q) {
  using namespace vxdevqueue;
  std::string S;
  auto Pair = [&](unsigned High) {
    return (uint64_t(Q.workGroupConstant(High)) << 32) |
           Q.workGroupConstant(High + 1);
  };
  auto Pointer = [&](const char *Name, const char *Params, uint64_t A) {
    S += std::string("define i32 addrspace(5)* @\"") + Name + "\"(" + Params +
         ") {\n  ret i32 addrspace(5)* inttoptr (i64 " + std::to_string(A) +
         " to i32 addrspace(5)*)\n}\n";
  };
  auto Word = [&](const char *Name, const char *Params, uint64_t V) {
    S += std::string("define i32 @\"") + Name + "\"(" + Params +
         ") {\n  ret i32 " + std::to_string(uint32_t(V)) + "\n}\n";
  };
  Pointer("::KVT:GetCtrlStreamBase", "", Pair(CtrlStreamBaseHigh));
  Pointer("::KVT:GetPreGeneratedStream", "i32 %k",
          Q.childField(0, PreGeneratedStream));
  Pointer("::KVT:GetLMXDataSegmentBase", "i32 %k",
          Pair(LMXDataSegmentBaseHigh));
  Word("::KVT:GetLMXDataOffset", "", Q.workGroupConstant(LMXDataOffset));
  Word("::KVT:GetLMXDataSize", "i32 %k", Q.childField(0, LMXDataSize));
  Word("::KVT:GetCtrlStreamSize", "i32 %k", Q.childField(0, CtrlStreamSize));
  Pointer("::KVT:GetOriginalSharedsFor", "i32 %k",
          Q.childField(0, OriginalShareds));
  Pointer("::KVT:GetOriginalLMXDataAddress", "i32 %k",
          Q.childField(0, OriginalLMXData));
  Word("::KVT:GetChildSharedSize", "i32 %k", Q.childField(0, ChildSharedSize));
  Word("::KVT:GetChildLMXSharedOffset", "i32 %k",
       Q.childField(0, ChildLMXSharedOffset));
  Pointer("::KVT:GetEventUpdateAddress", "", Pair(EventUpdateAddressHigh));
  Pointer("::KVT:GetCtrlStreamCBUFReadOffset", "",
          Pair(CtrlStreamReadOffsetHigh));
  Pointer("::KVT:GetCtrlStreamCBUFWriteOffset", "",
          Pair(CtrlStreamWriteOffsetHigh));
  Word("::KVT:GetMaxNumChildKernels", "",
       Q.workGroupConstant(MaxNumChildKernels));
  Pointer("::KVT:GetLMXDataCBUFWriteOffset", "", Pair(LMXDataWriteOffsetHigh));
  Pointer("::KVT:GetSharedsCBUFWriteOffset", "", Pair(SharedsWriteOffsetHigh));
  Pointer("::KVT:GetSharedsBase", "", Pair(SharedsBaseHigh));
  S += R"(
define i32 @"::KVT:GetArgSharedOffset"(i32 %k, i32 %a) {
  %big = icmp ugt i32 %a, 1
  %w = shl i32 %a, 1
  %r = select i1 %big, i32 -1, i32 %w
  ret i32 %r
}
define i32 @"::KVT:GetWGConstSharedOffset"(i32 %k, i32 %id) {
  %w = add i32 %id, 3
  %none = icmp eq i32 %id, 18
  %r = select i1 %none, i32 -1, i32 %w
  ret i32 %r
}
define i32 @"::KVT:GetLowPart"(i8 addrspace(5)* %p) {
  %i = ptrtoint i8 addrspace(5)* %p to i64
  %r = trunc i64 %i to i32
  ret i32 %r
}
define i32 @"::KVT:GetHighPart"(i8 addrspace(5)* %p) {
  %i = ptrtoint i8 addrspace(5)* %p to i64
  %s = lshr i64 %i, 32
  %r = trunc i64 %s to i32
  ret i32 %r
}
define void @"::KVT:MutexLock"(i32 %n) {
  ret void
}
define void @"::KVT:MutexRelease"(i32 %n) {
  ret void
}
)";
  return S;
}

// A queue with room for eight launches of the child: a 16-word entry, 5
// data words and 40 shared words.
std::unique_ptr<vxdevqueue::DeviceQueue> makeQueue() {
  auto Q = std::make_unique<vxdevqueue::DeviceQueue>(256, 64, 256);
  vxdevqueue::ChildImage Child;
  Child.CtrlStream = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 256, 15};
  Child.LMXData = {50, 51, 52, 53, 54};
  Child.Shareds.assign(40, 0);
  Child.Shareds[18 + 3] = 0xABCD; // where constant 18 would go
  Child.LMXSharedOffset = 2;
  Q->addChild(Child);
  return Q;
}

bool runPasses(Module &M, bool Specialise) {
  legacy::PassManager PM;
  PM.add(createLowerIndirectCallsPass());
  if (Specialise) {
    PM.add(createFunctionInliningPass(25));
    PM.add(createInstructionCombiningPass());
    PM.add(createCFGSimplificationPass());
    PM.add(createSpecialiseKernelEnqueuePass());
  }
  PM.run(M);
  return !verifyModule(M, &errs());
}

bool addModels(Module &M, const vxdevqueue::DeviceQueue &Q) {
  std::unique_ptr<Module> H = vxtest::parseIR(M.getContext(), models(Q));
  if (!H)
    return false;
  H->setDataLayout(M.getDataLayout());
  return !Linker::linkModules(M, std::move(H));
}

// Work-group constant Id of launch N.
uint32_t constant(const vxdevqueue::DeviceQueue &Q, unsigned N, unsigned Id) {
  return Q.shareds()[N * 40 + Id + 3];
}

struct Piece {
  uint32_t Global, Local, Groups, Offset, Flat;
};

// Checks launch N against the piece (x only; y and z are single).
void expectPiece(const vxdevqueue::DeviceQueue &Q, unsigned N, const Piece &P) {
  SCOPED_TRACE("launch " + std::to_string(N));
  vxdevqueue::DecodedEntry E = Q.decode(N * 16);
  EXPECT_EQ(E.Coefficients, 7u); // the prebuilt coefficient count
  EXPECT_EQ(E.Groups[0], P.Groups);
  EXPECT_EQ(E.Groups[1], 1u);
  EXPECT_EQ(E.Groups[2], 1u);
  EXPECT_EQ(E.GroupSize[0], P.Flat);
  EXPECT_EQ(E.GroupSize[1], 1u);
  EXPECT_EQ(E.Word14, 256u);
  EXPECT_EQ(Q.ctrlStream()[N * 16 + 4], 4u); // copied unchanged
  EXPECT_EQ(Q.ctrlStream()[N * 16 + 3] & 0xF, 2u);
  EXPECT_EQ(E.LMXDataAddress,
            reinterpret_cast<uint64_t>(Q.lmxData() + N * 8) & ~uint64_t(0xF));
  // Fields 0, 7, 3, 6, 4 and 2 in constants 1 to 18.
  EXPECT_EQ(constant(Q, N, 1), P.Global);
  EXPECT_EQ(constant(Q, N, 2), 1u);
  EXPECT_EQ(constant(Q, N, 4), 32u);
  EXPECT_EQ(constant(Q, N, 7), P.Local);
  EXPECT_EQ(constant(Q, N, 8), 1u);
  EXPECT_EQ(constant(Q, N, 10), 4u);
  EXPECT_EQ(constant(Q, N, 13), P.Offset);
  EXPECT_EQ(constant(Q, N, 14), 0u);
  EXPECT_EQ(constant(Q, N, 15), 0u);
  EXPECT_EQ(constant(Q, N, 16), 0u);
  // Constant 18 has no place: its word stays as the copy left it.
  EXPECT_EQ(constant(Q, N, 18), 0xABCDu);
  // The data copy, patched with the address of this launch's registers.
  uint64_t Shared = reinterpret_cast<uint64_t>(Q.shareds() + N * 40);
  const uint32_t *Data = Q.lmxData() + N * 8;
  EXPECT_EQ(Data[0], 50u);
  EXPECT_EQ(Data[2], uint32_t(Shared));
  EXPECT_EQ(Data[3], uint32_t(Shared >> 32));
  EXPECT_EQ(Data[4], 54u);
}

// G = {100}, L = {32}: the 96 work-items of three whole groups, then the
// remainder of 4 in a work-group raised to 32.
void expectTwoPieces(const vxdevqueue::DeviceQueue &Q, int32_t Out, int V) {
  EXPECT_EQ(Out, 0);
  EXPECT_EQ(Q.launched(), 2u);
  EXPECT_EQ(Q.ctrlStreamUsed(), 2u * 64);
  EXPECT_EQ(Q.lmxDataUsed(), 2u * 32); // 5 words in 16-byte steps
  EXPECT_EQ(Q.sharedsUsed(), 2u * 160);
  // Both see the whole range's global size.
  expectPiece(Q, 0, {100, 32, 3, 0, 32});
  expectPiece(Q, 1, {100, 4, 1, 3, 32});
}

struct Lowered {
  LLVMContext C;
  std::unique_ptr<vxdevqueue::DeviceQueue> Q = makeQueue();
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
  int32_t run(int G, int L, int V) {
    int32_t Out = 99;
    Bench->call<void(int, int, int, int32_t *)>("parent", G, L, V, &Out);
    return Out;
  }
};

// Lowered, optionally specialised, with the models added; null Bench when
// any step failed.
void lower(Lowered &R, bool Specialise) {
  R.M = vxtest::parseIR(R.C, Parent);
  if (!R.M || !runPasses(*R.M, Specialise) || !addModels(*R.M, *R.Q))
    return;
  R.Bench = std::make_unique<vxbench::ExecutionBench>(*R.M);
}

#define ASSERT_LOWERED(R)                                                      \
  ASSERT_TRUE(R.Bench &&R.Bench->ok()) << (R.Bench ? R.Bench->error() : "")

TEST(DeviceEnqueueBench, NonUniformRangeLaunchesTwoPieces) {
  Lowered R;
  lower(R, false);
  ASSERT_LOWERED(R);
  expectTwoPieces(*R.Q, R.run(100, 32, 1234), 1234);
  // The captured value at the child's argument word 0.
  EXPECT_EQ(R.Q->shareds()[0], 1234u);
  EXPECT_EQ(R.Q->shareds()[40], 1234u);
}

// After the optimisers fold the kernel-ID queries every launch calls a copy
// with its ID built in, and the launches are the same.
TEST(DeviceEnqueueBench, SpecialisedLaunchesAreTheSame) {
  Lowered R;
  lower(R, true);
  ASSERT_LOWERED(R);
  // Two launches in each parent, all of the one child: one copy.
  unsigned Calls = 0;
  std::set<Function *> Callees;
  for (Function &F : *R.M)
    for (User *U : F.users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (F.getName().startswith("::KVT:KernelEnqueue")) {
          ++Calls;
          Callees.insert(&F);
          EXPECT_TRUE(F.getName().endswith("ConstProp"));
          EXPECT_TRUE(isa<UndefValue>(Call->getArgOperand(3)));
        }
  EXPECT_EQ(Calls, 4u);
  EXPECT_EQ(Callees.size(), 1u);
  expectTwoPieces(*R.Q, R.run(100, 32, 77), 77);
}

// A full buffer takes nothing, and its error (OpenCL's negative codes)
// stops the pieces still to come.
TEST(DeviceEnqueueBench, FullBuffersReportTheirErrors) {
  struct Case {
    uint32_t Ctrl, Data, Shared;
    int32_t Result;
  } Cases[] = {{64, 256, 1024, enqueue::DeviceQueueFull},
               {1024, 32, 1024, enqueue::OutOfResources},
               {1024, 256, 200, enqueue::OutOfResources}};
  for (const Case &K : Cases) {
    SCOPED_TRACE(std::to_string(K.Result));
    Lowered R;
    R.Q->setCapacities(K.Ctrl, K.Data, K.Shared);
    lower(R, false);
    ASSERT_LOWERED(R);
    EXPECT_EQ(R.run(100, 32, 5), K.Result);
    EXPECT_EQ(R.Q->launched(), 1u);
    // The failed reservation gave its space back.
    EXPECT_LE(R.Q->ctrlStreamUsed(), K.Ctrl);
    EXPECT_LE(R.Q->lmxDataUsed(), K.Data);
    EXPECT_LE(R.Q->sharedsUsed(), K.Shared);
  }
}

// A local size of 0 is refused before anything divides by it.
TEST(DeviceEnqueueBench, ZeroLocalSizeIsAnInvalidRange) {
  Lowered R;
  lower(R, false);
  ASSERT_LOWERED(R);
  EXPECT_EQ(R.run(100, 0, 5), enqueue::InvalidNDRange);
  EXPECT_EQ(R.Q->launched(), 0u);
}

// The pieces of 2D and 3D ranges, x outer, the whole groups before the
// remainder: per piece its local size, group counts, group
// offset and flattened work-group size.
TEST(DeviceEnqueueBench, PiecesOfRanges) {
  struct Launch {
    uint32_t Local[3], Groups[3], Offset[3], Flat;
  };
  struct Case {
    uint32_t G[3], L[3], Total[3];
    std::vector<Launch> Launches;
  } Cases[] = {
      // No whole group: only the remainder.
      {{20, 1, 1},
       {32, 1, 1},
       {1, 1, 1},
       {{{20, 1, 1}, {1, 1, 1}, {0, 0, 0}, 32}}},
      // Uniform: one launch, the size flattened to x.
      {{64, 64, 1},
       {8, 8, 1},
       {8, 8, 1},
       {{{8, 8, 1}, {8, 8, 1}, {0, 0, 0}, 64}}},
      {{10, 10, 1},
       {5, 5, 1},
       {2, 2, 1},
       {{{5, 5, 1}, {2, 2, 1}, {0, 0, 0}, 32}}},
      // Remainders in x and y: four pieces.
      {{10, 7, 1},
       {4, 4, 1},
       {3, 2, 1},
       {{{4, 4, 1}, {2, 1, 1}, {0, 0, 0}, 32},
        {{4, 3, 1}, {2, 1, 1}, {0, 1, 0}, 32},
        {{2, 4, 1}, {1, 1, 1}, {2, 0, 0}, 32},
        {{2, 3, 1}, {1, 1, 1}, {2, 1, 0}, 32}}},
      // A remainder in z only.
      {{4, 4, 3},
       {4, 4, 2},
       {1, 1, 2},
       {{{4, 4, 2}, {1, 1, 1}, {0, 0, 0}, 32},
        {{4, 4, 1}, {1, 1, 1}, {0, 0, 1}, 32}}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(std::to_string(K.G[0]) + "x" + std::to_string(K.G[1]) + "x" +
                 std::to_string(K.G[2]));
    Lowered R;
    lower(R, false);
    ASSERT_LOWERED(R);
    int32_t Out = 99;
    R.Bench->call<void(const uint32_t *, const uint32_t *, int, int32_t *)>(
        "parent3", K.G, K.L, 5, &Out);
    EXPECT_EQ(Out, 0);
    ASSERT_EQ(R.Q->launched(), K.Launches.size());
    for (unsigned N = 0; N != K.Launches.size(); ++N) {
      SCOPED_TRACE("launch " + std::to_string(N));
      const Launch &P = K.Launches[N];
      vxdevqueue::DecodedEntry E = R.Q->decode(N * 16);
      EXPECT_EQ(E.GroupSize[0], P.Flat);
      EXPECT_EQ(E.GroupSize[1], 1u);
      EXPECT_EQ(E.GroupSize[2], 1u);
      for (unsigned D = 0; D != 3; ++D) {
        SCOPED_TRACE("dimension " + std::to_string(D));
        EXPECT_EQ(E.Groups[D], P.Groups[D]);
        // Every piece sees the whole range's global size.
        EXPECT_EQ(constant(*R.Q, N, 1 + D), K.G[D]);
        EXPECT_EQ(constant(*R.Q, N, 4 + D), K.L[D]);
        EXPECT_EQ(constant(*R.Q, N, 7 + D), P.Local[D]);
        EXPECT_EQ(constant(*R.Q, N, 10 + D), K.Total[D]);
        EXPECT_EQ(constant(*R.Q, N, 13 + D), P.Offset[D]);
      }
    }
  }
}

// clang-14's own output through the adapter: its ndrange_t and its block
// literal reach the same launches.
TEST(DeviceEnqueueBench, RealClangKernelLaunchesTwoPieces) {
  Lowered R;
  vxtest::KernelOptions Options;
  Options.Standard = "CL2.0";
  R.M = vxtest::compileKernel(
      R.C, "test/unit/DeviceEnqueue/Inputs/enqueue-child.cl", Options);
  ASSERT_TRUE(R.M);
  // The default queue is not passed on: any value serves.
  if (Function *Q = R.M->getFunction("_Z17get_default_queuev"))
    for (User *U : make_early_inc_range(Q->users()))
      if (auto *Call = dyn_cast<CallInst>(U)) {
        Call->replaceAllUsesWith(Constant::getNullValue(Call->getType()));
        Call->eraseFromParent();
      }
  ASSERT_TRUE(runPasses(*R.M, false));
  ASSERT_TRUE(addModels(*R.M, *R.Q));
  R.Bench = std::make_unique<vxbench::ExecutionBench>(*R.M);
  ASSERT_LOWERED(R);
  int32_t Out[2] = {99, 99};
  R.Bench->call<void(int32_t *, int, int, int)>("parent", Out, 100, 32, 4321);
  expectTwoPieces(*R.Q, Out[0], 4321);
  // clang's literal holds the output pointer before v: v is argument 1.
  EXPECT_EQ(R.Q->shareds()[2], 4321u);
  EXPECT_EQ(R.Q->shareds()[40 + 2], 4321u);
}

} // namespace
