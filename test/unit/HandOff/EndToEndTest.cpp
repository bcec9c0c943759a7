//===- EndToEndTest.cpp - From a module to hardware code ------------------===//
//
// Hand-written kernels in the driver's layout go through the compile driver
// with the OpenCL pipeline, then through CodeGenKernel; the constant table
// names what the driver must load, and the records release cleanly.
//
//===----------------------------------------------------------------------===//

#include "CodeGenKernel.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"

#include "platform/zrc/zrc.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Three global float buffers indexed by the global id, composed from the
// target's work-item intrinsics; or, without them, by a value computed from
// a fourth argument.
std::string kernelModule(const std::string &Body, const std::string &Extra = "",
                         bool WorkItemIds = true) {
  // The argument types as they appear in the kernel's metadata. They must match Params below in
  // number and order, or the reference to @k has the wrong type and the module does not parse.
  std::string Types = "float addrspace(1)*, float addrspace(1)*, "
                      "float addrspace(1)*";
  // Rebuilds the global id as group * local size + local id + offset: group 2 of size 64, local id
  // 5 and offset 0 give 133.
  std::string Index = R"(
  %lid = call i32 @llvm.zrc.ugetlocalid(i32 0)
  %lsz = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  %grp = call i32 @llvm.zrc.ugetgroupid(i32 0)
  %off = call i32 @llvm.zrc.ugetglobaloffset(i32 0)
  %base = mul i32 %grp, %lsz
  %local = add i32 %base, %lid
  %gid = add i32 %local, %off
)";
  // Each list has one item per argument after its name, so a new argument needs an item in all
  // six.
  std::string Lists = R"(
!1 = !{!"kernel_arg_addr_space", i32 1, i32 1, i32 1}
!2 = !{!"kernel_arg_access_qual", !"none", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"float*", !"float*", !"float*"}
!4 = !{!"kernel_arg_type_qual", !"", !"", !""}
!5 = !{!"kernel_arg_name", !"a", !"b", !"c"}
!6 = !{!"kernel_arg_base_type", !"float*", !"float*", !"float*"}
)";
  // The fourth argument has to be added in step to the types, the six lists and the parameters.
  if (!WorkItemIds) {
    Types += ", i32";
    // The bodies use %gid by name, so this version defines it too, from %n and without any call.
    Index = "  %gid = mul i32 %n, 3\n";
    Lists = R"(
!1 = !{!"kernel_arg_addr_space", i32 1, i32 1, i32 1, i32 0}
!2 = !{!"kernel_arg_access_qual", !"none", !"none", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"float*", !"float*", !"float*", !"int"}
!4 = !{!"kernel_arg_type_qual", !"", !"", !"", !""}
!5 = !{!"kernel_arg_name", !"a", !"b", !"c", !"n"}
!6 = !{!"kernel_arg_base_type", !"float*", !"float*", !"float*", !"int"}
)";
  }
  std::string Params = "float addrspace(1)* %a, float addrspace(1)* %b, "
                       "float addrspace(1)* %c";
  if (!WorkItemIds)
    Params += ", i32 %n";
  // Mind the raw strings: in the piece that ends with the kernel's type, the last parenthesis
  // belongs to the string's own delimiter, so the text produced is an open "void (" that Types
  // then fills.
  return R"(
target triple = "spir64-unknown-unknown"
declare i32 @llvm.zrc.ugetlocalid(i32) #0
declare i32 @llvm.zrc.ugetlocalsize(i32) #0
declare i32 @llvm.zrc.ugetgroupid(i32) #0
declare i32 @llvm.zrc.ugetglobaloffset(i32) #0
)" + Extra +
         "\ndefine void @k(" + Params + ") {\nentry:\n" + Index + R"(
  %pa = getelementptr inbounds float, float addrspace(1)* %a, i32 %gid
  %pb = getelementptr inbounds float, float addrspace(1)* %b, i32 %gid
  %pc = getelementptr inbounds float, float addrspace(1)* %c, i32 %gid
)" + Body +
         R"(
}

attributes #0 = { nounwind readnone willreturn nosync nofree }

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!7}
!opencl.spir.version = !{!7}
!0 = !{void ()" +
         Types + ")* @k, !1, !2, !3, !4, !5, !6}" + Lists +
         "!7 = !{i32 1, i32 2}\n";
}

// A body starts inside the entry block with %pa, %pb, %pc and %gid already defined, and has to
// supply its own return.
const char *AddBody = R"(
  %x = load float, float addrspace(1)* %pa, align 4
  %y = load float, float addrspace(1)* %pb, align 4
  %s = fadd float %x, %y
  store float %s, float addrspace(1)* %pc, align 4
  ret void
)";

// Sums a[gid .. gid + cnt) with cnt read from b[0].
const char *LoopBody = R"(
  %nf = load float, float addrspace(1)* %b, align 4
  %cnt = fptosi float %nf to i32
  %any = icmp sgt i32 %cnt, 0
  br i1 %any, label %loop, label %done
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %acc = phi float [ 0.0, %entry ], [ %acc2, %loop ]
  %j = add i32 %gid, %i
  %p = getelementptr inbounds float, float addrspace(1)* %a, i32 %j
  %v = load float, float addrspace(1)* %p, align 4
  %acc2 = fadd float %acc, %v
  %next = add i32 %i, 1
  %more = icmp slt i32 %next, %cnt
  br i1 %more, label %loop, label %done
done:
  %r = phi float [ 0.0, %entry ], [ %acc2, %loop ]
  store float %r, float addrspace(1)* %pc, align 4
  ret void
)";

// The arms compute different things from %x, so the result is no mere choice between constants.
// %sel runs from 0 to 7, and the values without a case, such as 3, store %x unchanged. The kernel
// never reads %b.
const char *SwitchBody = R"(
  %x = load float, float addrspace(1)* %pa, align 4
  %sel = and i32 %gid, 7
  switch i32 %sel, label %d [ i32 0, label %s0
                              i32 1, label %s1
                              i32 2, label %s2
                              i32 5, label %s5 ]
s0:
  %v0 = fadd float %x, 1.0
  br label %out
s1:
  %v1 = fmul float %x, 3.0
  br label %out
s2:
  %v2 = fsub float %x, 7.0
  br label %out
s5:
  %v5 = fdiv float %x, 5.0
  br label %out
d:
  br label %out
out:
  %r = phi float [ %v0, %s0 ], [ %v1, %s1 ], [ %v2, %s2 ], [ %v5, %s5 ], [ %x, %d ]
  store float %r, float addrspace(1)* %pc, align 4
  ret void
)";

// 64-bit arithmetic with a constant whose halves differ.
const char *Int64Body = R"(
  %x = load float, float addrspace(1)* %pa, align 4
  %xi = fptosi float %x to i64
  %g = zext i32 %gid to i64
  %m = add i64 %g, 4294967299
  %s = mul i64 %m, %xi
  %h = lshr i64 %s, 17
  %r = sitofp i64 %h to float
  store float %r, float addrspace(1)* %pc, align 4
  ret void
)";

// The index is known only when the kernel runs, but gid & 1 is 0 or 1, so the load reads one of
// the two elements that were written.
const char *PrivateArrayBody = R"(
  %arr = alloca [8 x float], align 4
  %x = load float, float addrspace(1)* %pa, align 4
  %y = load float, float addrspace(1)* %pb, align 4
  %e0 = getelementptr [8 x float], [8 x float]* %arr, i32 0, i32 0
  store float %x, float* %e0
  %e1 = getelementptr [8 x float], [8 x float]* %arr, i32 0, i32 1
  store float %y, float* %e1
  %k = and i32 %gid, 1
  %ek = getelementptr [8 x float], [8 x float]* %arr, i32 0, i32 %k
  %v = load float, float* %ek
  store float %v, float addrspace(1)* %pc, align 4
  ret void
)";

// The two halves of the added constant differ, so it is a true vector constant and not one
// repeated value.
const char *VectorConstantBody = R"(
  %va = bitcast float addrspace(1)* %pa to <2 x i32> addrspace(1)*
  %vc = bitcast float addrspace(1)* %pc to <2 x i32> addrspace(1)*
  %v = load <2 x i32>, <2 x i32> addrspace(1)* %va, align 8
  %w = add <2 x i32> %v, <i32 1, i32 2>
  %m = mul <2 x i32> %w, %v
  store <2 x i32> %m, <2 x i32> addrspace(1)* %vc, align 8
  ret void
)";

class EndToEnd : public ::testing::Test {
public:
  LLVMContext Ctx;
  // Starts zeroed and owns the compiled records until TearDown releases them.
  ComputeProgram P = {};

  void TearDown() override {
    vxtools::releaseProgram(P);
    // Runs after every test, so an output that the release misses is reported by the test that
    // made it.
    EXPECT_EQ(zrcStandInLiveOutputs(), 0);
  }

  // Compiles the module and kernel 0; the kernel's table afterwards.
  const VarnexKernelRecord *compile(const std::string &IR,
                                    ZRCTargetMachine::ZRCTMOptions Options = {},
                                    PassCallback Callback = PassCallback()) {
    // The module dies when this function returns, so the records in P must not depend on it any
    // more. The pointer returned is into P and is good until TearDown.
    auto M = vxtest::parseIR(Ctx, IR);
    if (!M)
      return nullptr;
    EXPECT_TRUE(
        RunVarnexGenerator(*M, P, "CL", TargetOptions(), Options, Callback));
    EXPECT_EQ(P.KernelCount, 1u);
    // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned,
    // hence the separate check. Callers have to test for null.
    if (P.KernelCount != 1)
      return nullptr;
    EXPECT_EQ(CodeGenKernel(&P, 0), 0u);
    return &P.Kernels[0];
  }

  // Goes through the register and memory sections together and compares Kind, A and B but not C.
  // The table must exist. It is static so that checkCompiled, which is no member of the fixture,
  // can call it.
  static unsigned count(const VarnexKernelRecord &K, uint32_t Kind, uint32_t A,
                        uint32_t B) {
    unsigned N = 0;
    for (uint32_t I = 0;
         I < K.ConstantRegisterEntries + K.ConstantMemoryEntries; ++I)
      N += K.ConstantTable[I].Kind == Kind && K.ConstantTable[I].A == A &&
           K.ConstantTable[I].B == B;
    return N;
  }
  static unsigned countKind(const VarnexKernelRecord &K, uint32_t Kind) {
    unsigned N = 0;
    for (uint32_t I = 0;
         I < K.ConstantRegisterEntries + K.ConstantMemoryEntries; ++I)
      N += K.ConstantTable[I].Kind == Kind;
    return N;
  }
  static bool hasStaticValue(const VarnexKernelRecord &K, uint32_t Value) {
    for (uint32_t I = 0;
         I < K.ConstantRegisterEntries + K.ConstantMemoryEntries; ++I)
      if (K.ConstantTable[I].Kind == 2 && K.ConstantTable[I].A == Value)
        return true;
    return false;
  }
};

struct Case {
  const char *Name;
  const char *Body;
  // The pointer arguments whose address the body really uses; the others may have no entry in the
  // table.
  std::vector<uint32_t> PointerArguments;
  bool NeedsStaticConstant;
  uint32_t RequiredOpcode; // 0 when none
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// case.
void PrintTo(const Case &C, std::ostream *OS) { *OS << C.Name; }

// Int64 adds 4294967299, which is 2^32 + 3, so its halves are 1 and 3. That case and
// VectorConstant are the two that must show an entry of kind 2.
const Case Cases[] = {
    {"Add", AddBody, {0, 1, 2}, false, 0},
    {"Loop", LoopBody, {0, 1, 2}, false, 0},
    // The switch reaches the generator as a switch: a switch block.
    {"Switch", SwitchBody, {0, 2}, false, 149},
    {"Int64", Int64Body, {0, 2}, true, 0},
    {"PrivateArray", PrivateArrayBody, {0, 1, 2}, false, 0},
    {"VectorConstant", VectorConstantBody, {0, 2}, true, 0},
};

// Adds the parameter to the fixture, so each case gets a fresh context and program.
class EndToEndKernels : public EndToEnd,
                        public ::testing::WithParamInterface<Case> {};

// What every kernel of the table must show once compiled.
void checkCompiled(const Case &C, const VarnexKernelRecord *K,
                   bool WorkItemIds) {
  // A failed ASSERT leaves only this function, which is enough because the callers do nothing
  // after it.
  ASSERT_NE(K, nullptr);
  ASSERT_NE(K->InputInstructions, nullptr);
  EXPECT_NE(K->HwOutput.LibraryMemory, nullptr);
  EXPECT_GT(DXMVarnexWriteHWBinary(nullptr, &K->HwOutput), 0u);
  ASSERT_NE(K->ConstantTable, nullptr);
  // Each pointer argument the kernel reads gives both of its words.
  for (uint32_t Arg : C.PointerArguments)
    for (uint32_t Word : {0u, 1u})
      EXPECT_EQ(EndToEnd::count(*K, 1, Arg, Word), 1u)
          << "argument " << Arg << " word " << Word;
  // The local size and the global offset are work-group constants.
  if (WorkItemIds) {
    EXPECT_GE(EndToEnd::countKind(*K, 13), 1u);
  }
  if (C.NeedsStaticConstant) {
    EXPECT_GE(EndToEnd::countKind(*K, 2), 1u);
  }
  if (C.RequiredOpcode) {
    bool Found = false;
    // Walks the record's linked list of instructions and stops at the first match.
    for (const VarnexInputInst *R = K->InputInstructions; R && !Found;
         R = R->Next)
      Found = R->Opcode == C.RequiredOpcode;
    EXPECT_TRUE(Found) << "no opcode " << C.RequiredOpcode;
  }
}

TEST_P(EndToEndKernels, CompileAndTable) {
  const Case &C = GetParam();
  checkCompiled(C, compile(kernelModule(C.Body, "", /*WorkItemIds=*/false)),
                false);
}

// Needs the generator's translation of the work-item intrinsics.
TEST_P(EndToEndKernels, CompileAndTableWithWorkItemIds) {
  const Case &C = GetParam();
  checkCompiled(C, compile(kernelModule(C.Body)), true);
}

// Runs both parameterised tests on each of the six cases, which makes twelve. The names become
// part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Kernels, EndToEndKernels, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case> &I) {
                           return std::string(I.param.Name);
                         });

// Preset work-group constants come first in the register section.
TEST_F(EndToEnd, PresetWorkGroupConstants) {
  ZRCTargetMachine::ZRCTMOptions Options = {};
  Options.PresetWorkGroupConstants = 1;
  // Without work-item ids the body reads no work-group constant itself, so the entries of kind 13
  // checked below come from the presets.
  const VarnexKernelRecord *K =
      compile(kernelModule(AddBody, "", /*WorkItemIds=*/false), Options);
  ASSERT_NE(K, nullptr);
  ASSERT_EQ(K->PresetConstantSlots, 6u);
  ASSERT_NE(K->ConstantTable, nullptr);
  // Six presets, then at least two words for each of the three pointers and one for the int: 6 + 7
  // = 13.
  ASSERT_GE(K->ConstantRegisterEntries, 6u + 7u);
  const uint32_t Ids[] = {
      CL_WGCONST_ENQUEUED_LSIZE0, CL_WGCONST_ENQUEUED_LSIZE1,
      CL_WGCONST_ENQUEUED_LSIZE2, CL_WGCONST_GOFFSET0,
      CL_WGCONST_GOFFSET1,        CL_WGCONST_GOFFSET2};
  for (uint32_t I = 0; I < 6; ++I) {
    EXPECT_EQ(K->ConstantTable[I].Kind, 13u);
    EXPECT_EQ(K->ConstantTable[I].A, Ids[I]);
  }
  // Argument 3 is %n, a single word, and must still be listed once behind the presets.
  EXPECT_EQ(count(*K, 1, 3, 0), 1u);
}

// Runs where the caller's callback put it and notes what it saw.
class Marker : public ModulePass {
public:
  // LLVM tells passes apart by the address of this member; its value does not matter.
  static char ID;
  // Point at flags in the test, because the pass manager owns the pass and destroys it before the
  // flags are checked.
  bool *SawMemcpy, *SawUnused;
  Marker(bool *SawMemcpy, bool *SawUnused)
      : ModulePass(ID), SawMemcpy(SawMemcpy), SawUnused(SawUnused) {}
  StringRef getPassName() const override { return "marker"; }
  bool runOnModule(Module &M) override {
    *SawUnused = M.getFunction("unused") != nullptr;
    for (Function &F : M)
      if (F.getName().startswith("llvm.memcpy") && !F.use_empty())
        *SawMemcpy = true;
    // Reports that the module was not changed.
    return false;
  }
};
char Marker::ID = 0;

// The callback's pass runs before the pipeline's first pass: it still sees
// the memcpy that the intrinsics lowering expands and the unused function
// that LLVM's pipeline deletes.
TEST_F(EndToEnd, CallbackPassRunsFirst) {
  const char *CopyBody = R"(
  %d = bitcast float addrspace(1)* %pc to i8 addrspace(1)*
  %s = bitcast float addrspace(1)* %pa to i8 addrspace(1)*
  call void @llvm.memcpy.p1i8.p1i8.i32(i8 addrspace(1)* %d, i8 addrspace(1)* %s, i32 8, i1 false)
  ret void
)";
  // Internal linkage is what allows the pipeline to delete the unused function; an external one
  // would have to stay.
  const char *Extra = R"(
declare void @llvm.memcpy.p1i8.p1i8.i32(i8 addrspace(1)*, i8 addrspace(1)*, i32, i1)
define internal void @unused() {
  ret void
}
)";
  bool SawMemcpy = false, SawUnused = false;
  auto M = vxtest::parseIR(Ctx, kernelModule(CopyBody, Extra, false));
  ASSERT_TRUE(M);
  ZRCTargetMachine::ZRCTMOptions Options = {};
  RunVarnexGenerator(*M, P, "CL", TargetOptions(), Options,
                     [&](legacy::PassManager &PM, ZRCTargetMachine &) {
                       // The pass manager takes ownership of the new pass, and the place of this
                       // call among the other additions decides when it runs.
                       PM.add(new Marker(&SawMemcpy, &SawUnused));
                     });
  EXPECT_TRUE(SawMemcpy);
  EXPECT_TRUE(SawUnused);
  // Together with SawUnused this shows the order: the function was there for the marker and gone
  // by the end.
  EXPECT_EQ(M->getFunction("unused"), nullptr);
  for (Function &F : *M)
    if (F.getName().startswith("llvm.memcpy")) {
      // The declaration may remain after the lowering, but no call to it may be left.
      EXPECT_TRUE(F.use_empty());
    }
}

} // namespace
