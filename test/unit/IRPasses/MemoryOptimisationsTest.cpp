//===- MemoryOptimisationsTest.cpp - Merged accesses compute the same -----===//
//
// Each kernel runs on the bench before and after the pass with the same
// buffers, work-items as threads; the outputs must agree. The kernels are
// the cases where moving, merging or erasing an access would be visible.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace llvm;

namespace {

const StringRef Header = R"(
  declare spir_func i64 @_Z12get_local_idj(i32)
  declare spir_func void @_Z7barrierj(i32)
)";

class MemoryOptimisations : public ::testing::Test {
protected:
  LLVMContext Ctx;
  std::unique_ptr<Module> Before, After;

  // Parses the kernels, lists them as the module's OpenCL kernels and runs
  // the pass over a copy.
  void build(StringRef IR, std::initializer_list<const char *> Kernels,
             StringRef ListName = "opencl.kernels") {
    Before = vxtest::parseIR(Ctx, (Header + IR).str());
    ASSERT_TRUE(Before);
    NamedMDNode *List = Before->getOrInsertNamedMetadata(ListName);
    for (const char *K : Kernels) {
      Function *F = Before->getFunction(K);
      ASSERT_NE(F, nullptr) << K;
      List->addOperand(MDNode::get(Ctx, {ValueAsMetadata::get(F)}));
    }
    After = CloneModule(*Before);
    legacy::PassManager PM;
    PM.add(createMemoryOptimisationsPass());
    PM.run(*After);
    ASSERT_EQ(vxtest::verify(*After), "");
  }

  unsigned count(Module &M, StringRef Fn, unsigned Opcode) {
    unsigned N = 0;
    for (Instruction &I : instructions(*M.getFunction(Fn)))
      N += I.getOpcode() == Opcode;
    return N;
  }

  // Runs Body on a bench of each module; both must produce Expected.
  void expectBoth(
      const std::function<std::vector<int32_t>(vxbench::ExecutionBench &)>
          &Body,
      const std::vector<int32_t> &Expected) {
    for (Module *M : {Before.get(), After.get()}) {
      vxbench::ExecutionBench Bench(*M);
      ASSERT_TRUE(Bench.ok()) << Bench.error();
      EXPECT_EQ(Body(Bench), Expected)
          << (M == Before.get() ? "before" : "after") << " the pass";
    }
  }
};

// A volatile store is observed by another work-item while the first one
// waits: it is neither dropped for the later store to the same word nor
// moved past the wait.
TEST_F(MemoryOptimisations, VolatileStoresStayWhereTheyAre) {
  build(R"(
    define spir_kernel void @handshake(i32 addrspace(1)* noalias %v,
                                       i32 addrspace(1)* noalias %ack,
                                       i32 addrspace(1)* noalias %out) {
    entry:
      %l = call spir_func i64 @_Z12get_local_idj(i32 0)
      %slot = getelementptr inbounds i32, i32 addrspace(1)* %v, i64 %l
      store volatile i32 1, i32 addrspace(1)* %slot, align 4
      %first = icmp eq i64 %l, 0
      br i1 %first, label %wait, label %go
    wait:
      %i = phi i32 [ 0, %entry ], [ %i1, %wait ]
      %a = load volatile i32, i32 addrspace(1)* %ack, align 4
      %i1 = add i32 %i, 1
      %done = icmp ne i32 %a, 0
      %late = icmp ugt i32 %i1, 50000000
      %stop = or i1 %done, %late
      br i1 %stop, label %go, label %wait
    go:
      store volatile i32 2, i32 addrspace(1)* %slot, align 4
      %next = getelementptr inbounds i32, i32 addrspace(1)* %slot, i64 4
      store volatile i32 3, i32 addrspace(1)* %next, align 4
      br i1 %first, label %end, label %watch
    watch:
      %j = phi i32 [ 0, %go ], [ %j1, %watch ]
      %w = load volatile i32, i32 addrspace(1)* %v, align 4
      %j1 = add i32 %j, 1
      %seen = icmp eq i32 %w, 1
      %late2 = icmp ugt i32 %j1, 50000000
      %stop2 = or i1 %seen, %late2
      br i1 %stop2, label %tell, label %watch
    tell:
      store volatile i32 1, i32 addrspace(1)* %ack, align 4
      %r = zext i1 %seen to i32
      store i32 %r, i32 addrspace(1)* %out, align 4
      br label %end
    end:
      ret void
    }
  )",
        {"handshake"});
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> V(8, 0), Ack(1, 0), Out(1, 0);
        B.launch("handshake", vxbench::NDRange({2}), V.data(), Ack.data(),
                 Out.data());
        return std::vector<int32_t>{Out[0], V[0], V[1], V[4], V[5]};
      },
      {1, 2, 2, 3, 3});
}

// A generic pointer reads a word that a pending global store writes.
TEST_F(MemoryOptimisations, GenericLoadsSeePendingStores) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* %p, i32 addrspace(1)* %out) {
      store i32 1, i32 addrspace(1)* %p, align 4
      %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
      %x = load i32, i32 addrspace(4)* %g, align 4
      %p1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
      store i32 2, i32 addrspace(1)* %p1, align 4
      store i32 %x, i32 addrspace(1)* %out, align 4
      ret void
    }
  )",
        {"k"});
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> P = {7, 7}, Out(1, 0);
        B.launch("k", vxbench::NDRange({1}), P.data(), Out.data());
        return std::vector<int32_t>{Out[0], P[0], P[1]};
      },
      {1, 1, 2});
}

// The global is written through a constant address-space cast: it stays
// in global memory.
TEST_F(MemoryOptimisations, WrittenGlobalStaysWritable) {
  build(R"(
    @g = addrspace(1) global [2 x i32] [i32 1, i32 2], align 4
    define spir_kernel void @k(i32 addrspace(1)* %out) {
      store i32 7, i32 addrspace(4)* getelementptr (i32, i32 addrspace(4)* addrspacecast (i32 addrspace(1)* getelementptr ([2 x i32], [2 x i32] addrspace(1)* @g, i32 0, i32 0) to i32 addrspace(4)*), i32 1), align 4
      %v = load i32, i32 addrspace(1)* getelementptr ([2 x i32], [2 x i32] addrspace(1)* @g, i32 0, i32 1), align 4
      store i32 %v, i32 addrspace(1)* %out, align 4
      ret void
    }
  )",
        {"k"});
  GlobalVariable *G = After->getGlobalVariable("g");
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->getAddressSpace(), 1u);
  EXPECT_FALSE(G->isConstant());
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> Out(1, 0);
        B.launch("k", vxbench::NDRange({1}), Out.data());
        return Out;
      },
      {7});
}

// Two buffer arguments read and written without address computations may
// be one buffer: the read one stays a global buffer, its loads are not
// merged across the store.
TEST_F(MemoryOptimisations, ArgumentsAreAskedWithoutDerivedPointers) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* %a, i32 addrspace(1)* %b,
                               i32 addrspace(1)* noalias %out) {
      %x = load i32, i32 addrspace(1)* %a, align 4
      %x1 = add i32 %x, 1
      store i32 %x1, i32 addrspace(1)* %b, align 4
      %y = load i32, i32 addrspace(1)* %a, align 4
      store i32 %y, i32 addrspace(1)* %out, align 4
      ret void
    }
  )",
        {"k"});
  EXPECT_EQ(count(*After, "k", Instruction::Load), 2u);
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> A = {41}, Out(1, 0);
        B.launch("k", vxbench::NDRange({1}), A.data(), A.data(), Out.data());
        return std::vector<int32_t>{Out[0], A[0]};
      },
      {42, 42});
}

// Work-item 1 writes the word between two global fences; work-item 0
// reads it before and after. The fence flags are CLK_GLOBAL_MEM_FENCE (2).
TEST_F(MemoryOptimisations, GlobalFenceSeparatesGlobalLoads) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* noalias %p,
                               i32 addrspace(1)* noalias %out) {
    entry:
      %l = call spir_func i64 @_Z12get_local_idj(i32 0)
      %x = load i32, i32 addrspace(1)* %p, align 4
      call spir_func void @_Z7barrierj(i32 2)
      %y = load i32, i32 addrspace(1)* %p, align 4
      %o = getelementptr inbounds i32, i32 addrspace(1)* %out, i64 %l
      %d = sub i32 %y, %x
      store i32 %d, i32 addrspace(1)* %o, align 4
      call spir_func void @_Z7barrierj(i32 2)
      %one = icmp eq i64 %l, 1
      br i1 %one, label %write, label %end
    write:
      store i32 10, i32 addrspace(1)* %p, align 4
      br label %end
    end:
      ret void
    }
  )",
        {"k"});
  // The load after the fence is not the one before it.
  EXPECT_EQ(count(*After, "k", Instruction::Load), 2u);
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> P = {3}, Out(2, 0);
        B.launch("k", vxbench::NDRange({2}), P.data(), Out.data());
        B.launch("k", vxbench::NDRange({2}), P.data(), Out.data());
        return std::vector<int32_t>{Out[0], Out[1], P[0]};
      },
      {0, 0, 10});
}

// An atomic reads and writes the word: a load after it is a new load, and a
// store before it is written before it.
TEST_F(MemoryOptimisations, AtomicsAreFlushPoints) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* noalias %p,
                               i32 addrspace(1)* noalias %out) {
      %x = load i32, i32 addrspace(1)* %p, align 4
      %old = atomicrmw add i32 addrspace(1)* %p, i32 1 seq_cst
      %y = load i32, i32 addrspace(1)* %p, align 4
      %p1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
      store i32 5, i32 addrspace(1)* %p1, align 4
      %swapped = atomicrmw xchg i32 addrspace(1)* %p1, i32 8 seq_cst
      %p2 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 2
      store i32 9, i32 addrspace(1)* %p2, align 4
      store i32 %x, i32 addrspace(1)* %out, align 4
      %o1 = getelementptr inbounds i32, i32 addrspace(1)* %out, i64 1
      store i32 %y, i32 addrspace(1)* %o1, align 4
      %o2 = getelementptr inbounds i32, i32 addrspace(1)* %out, i64 2
      store i32 %swapped, i32 addrspace(1)* %o2, align 4
      ret void
    }
  )",
        {"k"});
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> P = {1, 0, 0}, Out(3, 0);
        B.launch("k", vxbench::NDRange({1}), P.data(), Out.data());
        return std::vector<int32_t>{Out[0], Out[1], Out[2], P[0], P[1], P[2]};
      },
      {1, 2, 5, 2, 8, 9});
}

// A store through a generic pointer changes a word a pending global load
// read: the load after it reads again.
TEST_F(MemoryOptimisations, StoresInOtherSpacesEndLoadLists) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* noalias %p,
                               i32 addrspace(1)* noalias %out) {
      %x = load i32, i32 addrspace(1)* %p, align 4
      %g = addrspacecast i32 addrspace(1)* %p to i32 addrspace(4)*
      store i32 6, i32 addrspace(4)* %g, align 4
      %y = load i32, i32 addrspace(1)* %p, align 4
      %s = add i32 %x, %y
      store i32 %s, i32 addrspace(1)* %out, align 4
      ret void
    }
  )",
        {"k"});
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> P = {1}, Out(1, 0);
        B.launch("k", vxbench::NDRange({1}), P.data(), Out.data());
        return Out;
      },
      {7});
}

// The early return leaves with p[0] written, though p[1] follows it on
// the other path.
TEST_F(MemoryOptimisations, StoresAreWrittenBeforeAReturn) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* %p, i32 %n) {
    entry:
      store i32 1, i32 addrspace(1)* %p, align 4
      %z = icmp eq i32 %n, 0
      br i1 %z, label %leave, label %more
    leave:
      ret void
    more:
      %p1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
      store i32 2, i32 addrspace(1)* %p1, align 4
      ret void
    }
  )",
        {"k"});
  for (int32_t N : {0, 1})
    expectBoth(
        [N](vxbench::ExecutionBench &B) {
          std::vector<int32_t> P = {0, 0};
          B.launch("k", vxbench::NDRange({1}), P.data(), N);
          return P;
        },
        {1, N ? 2 : 0});
}

// Stores to other bases that may be the same word keep their order.
TEST_F(MemoryOptimisations, StoresThroughOtherBasesKeepTheirOrder) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* %p, i32 addrspace(1)* %q,
                               i64 %i) {
    entry:
      %a = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 %i
      store i32 1, i32 addrspace(1)* %a, align 4
      store i32 2, i32 addrspace(1)* %q, align 4
      %j = add nsw i64 %i, 1
      %b = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 %j
      store i32 3, i32 addrspace(1)* %b, align 4
      %w = bitcast i32 addrspace(1)* %q to i64 addrspace(1)*
      %k = add nsw i64 %i, 2
      %c = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 %k
      store i32 4, i32 addrspace(1)* %c, align 4
      store i64 -1, i64 addrspace(1)* %w, align 4
      %l = add nsw i64 %i, 3
      %d = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 %l
      store i32 5, i32 addrspace(1)* %d, align 4
      ret void
    }
  )",
        {"k"});
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> P(6, 0);
        // q is p[0], and its long covers p[0] and p[1]; the stores start at
        // p[0].
        B.launch("k", vxbench::NDRange({1}), P.data(), P.data(), int64_t(0));
        return P;
      },
      {-1, -1, 4, 5, 0, 0});
}

// Where the lists span blocks (outside OpenCL), a load before a loop is not
// the value the loop reads after its own store.
TEST_F(MemoryOptimisations, LoadsBeforeALoopAreNotTheLoopsLoads) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* %p, i32 %n) {
    entry:
      %x = load i32, i32 addrspace(1)* %p, align 4
      br label %loop
    loop:
      %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
      %y = load i32, i32 addrspace(1)* %p, align 4
      %s = add i32 %y, %x
      store i32 %s, i32 addrspace(1)* %p, align 4
      %i1 = add i32 %i, 1
      %c = icmp ult i32 %i1, %n
      br i1 %c, label %loop, label %exit
    exit:
      ret void
    }
  )",
        {"k"}, "hsa.kernels");
  expectBoth(
      [](vxbench::ExecutionBench &B) {
        std::vector<int32_t> P = {1};
        B.launch("k", vxbench::NDRange({1}), P.data(), 4);
        return P;
      },
      {5});
}

// Nor does a load move out of its block to meet one of a sibling block:
// it would pass the store before it.
TEST_F(MemoryOptimisations, LoadsStayInTheirBlocks) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* noalias %p,
                               i32 addrspace(1)* noalias %out, i32 %c) {
    entry:
      %z = icmp eq i32 %c, 0
      br i1 %z, label %write, label %other
    write:
      store i32 5, i32 addrspace(1)* %p, align 4
      %x = load i32, i32 addrspace(1)* %p, align 4
      br label %join
    other:
      %y = load i32, i32 addrspace(1)* %p, align 4
      br label %join
    join:
      %r = phi i32 [ %x, %write ], [ %y, %other ]
      store i32 %r, i32 addrspace(1)* %out, align 4
      ret void
    }
  )",
        {"k"}, "hsa.kernels");
  for (int32_t C : {0, 1})
    expectBoth(
        [C](vxbench::ExecutionBench &B) {
          std::vector<int32_t> P = {1}, Out = {0};
          B.launch("k", vxbench::NDRange({1}), P.data(), Out.data(), C);
          return Out;
        },
        {C ? 1 : 5});
}

// i | 1 is i + 1 only for an even i: an odd one reads the same word twice.
TEST_F(MemoryOptimisations, OrIsAnOffsetOnlyWhereBitsAreClear) {
  build(R"(
    define spir_kernel void @k(i32 addrspace(1)* noalias %p,
                               i32 addrspace(1)* noalias %out, i64 %i) {
      %a = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 %i
      %x = load i32, i32 addrspace(1)* %a, align 4
      %j = or i64 %i, 1
      %b = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 %j
      %y = load i32, i32 addrspace(1)* %b, align 4
      %d = sub i32 %x, %y
      store i32 %d, i32 addrspace(1)* %out, align 4
      ret void
    }
  )",
        {"k"});
  for (int64_t I : {0, 1})
    expectBoth(
        [I](vxbench::ExecutionBench &B) {
          std::vector<int32_t> P = {10, 20, 30}, Out = {0};
          B.launch("k", vxbench::NDRange({1}), P.data(), Out.data(), I);
          return Out;
        },
        {I ? 0 : -10});
}

} // namespace
