//===- LaunchBenchTest.cpp - Child launches run against host buffers ------===//
//
// The launch code that enqueue_kernel becomes runs on the IR execution
// bench against host models of the device-enqueue runtime: fake buffers
// with write offsets and sizes, constants for the queries and one table row
// for the child. What it leaves in the control stream and the shared
// registers shows every piece of the ND-range it launched.
//
//===----------------------------------------------------------------------===//

#include "passes/DeviceEnqueue/DeviceEnqueue.h"
#include "passes/Passes.h"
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
)";

// Host models of the runtime: every buffer a global, every write offset
// followed by its buffer's size in bytes.
const char *const Models = R"(
@ctrl = global [256 x i32] zeroinitializer
@pre = global [16 x i32] [i32 7, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 256, i32 15]
@data = global [64 x i32] zeroinitializer
@origData = global [5 x i32] [i32 50, i32 51, i32 52, i32 53, i32 54]
@shared = global [256 x i32] zeroinitializer
@origShared = global [40 x i32] zeroinitializer
@launched = global i32 0
@ctrlRead = global i32 0
@ctrlWrite = global [2 x i32] [i32 0, i32 1024]
@dataWrite = global [2 x i32] [i32 0, i32 256]
@sharedWrite = global [2 x i32] [i32 0, i32 1024]

define i32 addrspace(5)* @as5([0 x i32]* %p) {
  %c = addrspacecast [0 x i32]* %p to i32 addrspace(5)*
  ret i32 addrspace(5)* %c
}
define i32 addrspace(5)* @"::KVT:GetCtrlStreamBase"() {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([256 x i32]* @ctrl to [0 x i32]*))
  ret i32 addrspace(5)* %r
}
define i32 addrspace(5)* @"::KVT:GetPreGeneratedStream"(i32 %k) {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([16 x i32]* @pre to [0 x i32]*))
  ret i32 addrspace(5)* %r
}
define i32 addrspace(5)* @"::KVT:GetLMXDataSegmentBase"(i32 %k) {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([64 x i32]* @data to [0 x i32]*))
  ret i32 addrspace(5)* %r
}
define i32 @"::KVT:GetLMXDataOffset"() {
  ret i32 3
}
define i32 @"::KVT:GetLMXDataSize"(i32 %k) {
  ret i32 5
}
define i32 @"::KVT:GetCtrlStreamSize"(i32 %k) {
  ret i32 16
}
define i32 addrspace(5)* @"::KVT:GetOriginalSharedsFor"(i32 %k) {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([40 x i32]* @origShared to [0 x i32]*))
  ret i32 addrspace(5)* %r
}
define i32 addrspace(5)* @"::KVT:GetOriginalLMXDataAddress"(i32 %k) {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([5 x i32]* @origData to [0 x i32]*))
  ret i32 addrspace(5)* %r
}
define i32 @"::KVT:GetChildSharedSize"(i32 %k) {
  ret i32 40
}
define i32 @"::KVT:GetChildLMXSharedOffset"(i32 %k) {
  ret i32 2
}
define i32 addrspace(5)* @"::KVT:GetEventUpdateAddress"() {
  %r = addrspacecast i32* @launched to i32 addrspace(5)*
  ret i32 addrspace(5)* %r
}
define i32 addrspace(5)* @"::KVT:GetCtrlStreamCBUFReadOffset"() {
  %r = addrspacecast i32* @ctrlRead to i32 addrspace(5)*
  ret i32 addrspace(5)* %r
}
define i32 addrspace(5)* @"::KVT:GetCtrlStreamCBUFWriteOffset"() {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([2 x i32]* @ctrlWrite to [0 x i32]*))
  ret i32 addrspace(5)* %r
}
define i32 @"::KVT:GetMaxNumChildKernels"() {
  ret i32 8
}
define i32 addrspace(5)* @"::KVT:GetLMXDataCBUFWriteOffset"() {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([2 x i32]* @dataWrite to [0 x i32]*))
  ret i32 addrspace(5)* %r
}
define i32 addrspace(5)* @"::KVT:GetSharedsCBUFWriteOffset"() {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([2 x i32]* @sharedWrite to [0 x i32]*))
  ret i32 addrspace(5)* %r
}
; Child arguments at words 0 and 2 (a third has none); work-group
; constant N at word N + 3, but constant 13 has no place.
define i32 @"::KVT:GetArgSharedOffset"(i32 %k, i32 %a) {
  %big = icmp ugt i32 %a, 1
  %w = shl i32 %a, 1
  %r = select i1 %big, i32 -1, i32 %w
  ret i32 %r
}
define i32 @"::KVT:GetWGConstSharedOffset"(i32 %k, i32 %id) {
  %w = add i32 %id, 3
  %none = icmp eq i32 %id, 13
  %r = select i1 %none, i32 -1, i32 %w
  ret i32 %r
}
define i32 addrspace(5)* @"::KVT:GetSharedsBase"() {
  %r = call i32 addrspace(5)* @as5([0 x i32]* bitcast ([256 x i32]* @shared to [0 x i32]*))
  ret i32 addrspace(5)* %r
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

bool addModels(Module &M) {
  std::unique_ptr<Module> H = vxtest::parseIR(M.getContext(), Models);
  if (!H)
    return false;
  H->setDataLayout(M.getDataLayout());
  return !Linker::linkModules(M, std::move(H));
}

// What one run leaves in the fake buffers.
struct Buffers {
  uint32_t *Ctrl, *Data, *Shared, *Launched, *CtrlWrite, *DataWrite,
      *SharedWrite;
  explicit Buffers(vxbench::ExecutionBench &B)
      : Ctrl(get(B, "ctrl")), Data(get(B, "data")), Shared(get(B, "shared")),
        Launched(get(B, "launched")), CtrlWrite(get(B, "ctrlWrite")),
        DataWrite(get(B, "dataWrite")), SharedWrite(get(B, "sharedWrite")) {}
  static uint32_t *get(vxbench::ExecutionBench &B, StringRef Name) {
    return static_cast<uint32_t *>(B.lookup(Name));
  }
  // Work-group constant Id of launch N.
  uint32_t constant(unsigned N, unsigned Id) const {
    return Shared[N * 40 + Id + 3];
  }
};

struct Piece {
  uint32_t Global, Local, Groups, Offset, Flat;
};

// Checks launch N against the piece (x only; y and z are single).
void expectPiece(const Buffers &B, unsigned N, const Piece &P) {
  SCOPED_TRACE("launch " + std::to_string(N));
  const uint32_t *Entry = B.Ctrl + N * 16;
  EXPECT_EQ(Entry[0], 7u); // the prebuilt coefficient count
  EXPECT_EQ(Entry[11], P.Groups - 1);
  EXPECT_EQ(Entry[12], 0u);
  EXPECT_EQ(Entry[13], 0u);
  EXPECT_EQ(Entry[14], 256u);
  EXPECT_EQ(Entry[15], (P.Flat - 1) << 18);
  EXPECT_EQ(Entry[4], 4u); // copied unchanged
  uint64_t DataAddress = reinterpret_cast<uint64_t>(B.Data + N * 8);
  EXPECT_EQ(Entry[3], ((uint32_t(DataAddress) >> 4) << 4) | 2);
  // Fields 0, 7, 3, 6, 4 and 2 in constants 1 to 18.
  EXPECT_EQ(B.constant(N, 1), P.Global);
  EXPECT_EQ(B.constant(N, 2), 1u);
  EXPECT_EQ(B.constant(N, 4), 32u);
  EXPECT_EQ(B.constant(N, 7), P.Local);
  EXPECT_EQ(B.constant(N, 8), 1u);
  EXPECT_EQ(B.constant(N, 10), 4u);
  EXPECT_EQ(B.constant(N, 13), 0u); // no place: not written
  EXPECT_EQ(B.constant(N, 14), 0u);
  EXPECT_EQ(B.constant(N, 16), 0u);
  // The data copy, patched with the address of this launch's registers.
  uint64_t Shared = reinterpret_cast<uint64_t>(B.Shared + N * 40);
  EXPECT_EQ(B.Data[N * 8 + 0], 50u);
  EXPECT_EQ(B.Data[N * 8 + 2], uint32_t(Shared));
  EXPECT_EQ(B.Data[N * 8 + 3], uint32_t(Shared >> 32));
  EXPECT_EQ(B.Data[N * 8 + 4], 54u);
}

// G = {100}, L = {32}: the 96 work-items of three whole groups, then the
// remainder of 4 in a work-group raised to 32.
void expectTwoPieces(vxbench::ExecutionBench &Bench, int V) {
  Buffers B(Bench);
  ASSERT_TRUE(B.Ctrl && B.Shared) << Bench.error();
  int32_t Out = 99;
  Bench.call<void(int, int, int, int32_t *)>("parent", 100, 32, V, &Out);
  EXPECT_EQ(Out, 0);
  EXPECT_EQ(*B.Launched, 2u);
  EXPECT_EQ(B.CtrlWrite[0], 2u * 64);
  EXPECT_EQ(B.DataWrite[0], 2u * 32); // 5 words in 16-byte steps
  EXPECT_EQ(B.SharedWrite[0], 2u * 160);
  expectPiece(B, 0, {96, 32, 3, 0, 32});
  expectPiece(B, 1, {4, 4, 1, 3, 32});
  EXPECT_EQ(B.constant(1, 13), 0u);
  EXPECT_EQ(B.Shared[40 + 16], 0u);
  // The captured value at the child's argument word 0.
  EXPECT_EQ(B.Shared[0], uint32_t(V));
  EXPECT_EQ(B.Shared[40], uint32_t(V));
}

std::unique_ptr<Module> lowered(LLVMContext &C, bool Specialise) {
  auto M = vxtest::parseIR(C, Parent);
  if (!M || !runPasses(*M, Specialise) || !addModels(*M))
    return nullptr;
  return M;
}

TEST(DeviceEnqueueBench, NonUniformRangeLaunchesTwoPieces) {
  LLVMContext C;
  auto M = lowered(C, false);
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  expectTwoPieces(Bench, 1234);
}

// After the optimisers fold the kernel-ID queries every launch calls a copy
// with its ID built in, and the launches are the same.
TEST(DeviceEnqueueBench, SpecialisedLaunchesAreTheSame) {
  LLVMContext C;
  auto M = lowered(C, true);
  ASSERT_TRUE(M);
  unsigned Calls = 0;
  for (Function &F : *M)
    for (User *U : F.users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (F.getName().startswith("::KVT:KernelEnqueue")) {
          ++Calls;
          EXPECT_TRUE(F.getName().endswith("ConstProp"));
          EXPECT_TRUE(isa<UndefValue>(Call->getArgOperand(3)));
        }
  EXPECT_EQ(Calls, 2u);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  expectTwoPieces(Bench, 77);
}

// A full buffer takes nothing, and its error (OpenCL's negative codes)
// stops the pieces still to come.
TEST(DeviceEnqueueBench, FullBuffersReportTheirErrors) {
  struct Case {
    const char *Buffer;
    uint32_t Size;
    int32_t Result;
  } Cases[] = {{"ctrlWrite", 64, enqueue::DeviceQueueFull},
               {"dataWrite", 32, enqueue::OutOfResources},
               {"sharedWrite", 200, enqueue::OutOfResources}};
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Buffer);
    LLVMContext C;
    auto M = lowered(C, false);
    ASSERT_TRUE(M);
    vxbench::ExecutionBench Bench(*M);
    ASSERT_TRUE(Bench.ok()) << Bench.error();
    Buffers B(Bench);
    uint32_t *Offset = Buffers::get(Bench, K.Buffer);
    Offset[1] = K.Size;
    int32_t Out = 99;
    Bench.call<void(int, int, int, int32_t *)>("parent", 100, 32, 5, &Out);
    EXPECT_EQ(Out, K.Result);
    EXPECT_EQ(*B.Launched, 1u);
    // The failed reservation gave its space back.
    EXPECT_LE(Offset[0], K.Size);
  }
}

// A local size of 0 is refused before anything divides by it.
TEST(DeviceEnqueueBench, ZeroLocalSizeIsAnInvalidRange) {
  LLVMContext C;
  auto M = lowered(C, false);
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  Buffers B(Bench);
  int32_t Out = 99;
  Bench.call<void(int, int, int, int32_t *)>("parent", 100, 0, 5, &Out);
  EXPECT_EQ(Out, enqueue::InvalidNDRange);
  EXPECT_EQ(*B.Launched, 0u);
}

// clang-14's own output through the adapter: its ndrange_t and its block
// literal reach the same launches.
TEST(DeviceEnqueueBench, RealClangKernelLaunchesTwoPieces) {
  LLVMContext C;
  vxtest::KernelOptions Options;
  Options.Standard = "CL2.0";
  auto M = vxtest::compileKernel(
      C, "test/unit/DeviceEnqueue/Inputs/enqueue-child.cl", Options);
  ASSERT_TRUE(M);
  // The default queue is not passed on: any value serves.
  if (Function *Q = M->getFunction("_Z17get_default_queuev"))
    for (User *U : make_early_inc_range(Q->users()))
      if (auto *Call = dyn_cast<CallInst>(U)) {
        Call->replaceAllUsesWith(Constant::getNullValue(Call->getType()));
        Call->eraseFromParent();
      }
  ASSERT_TRUE(runPasses(*M, false));
  ASSERT_TRUE(addModels(*M));
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  Buffers B(Bench);
  int32_t Out[2] = {99, 99};
  Bench.call<void(int32_t *, int, int, int)>("parent", Out, 100, 32, 4321);
  EXPECT_EQ(Out[0], 0);
  EXPECT_EQ(*B.Launched, 2u);
  expectPiece(B, 0, {96, 32, 3, 0, 32});
  expectPiece(B, 1, {4, 4, 1, 3, 32});
  // clang's literal holds the output pointer before v: v is argument 1.
  EXPECT_EQ(B.Shared[2], 4321u);
  EXPECT_EQ(B.Shared[40 + 2], 4321u);
}

} // namespace
