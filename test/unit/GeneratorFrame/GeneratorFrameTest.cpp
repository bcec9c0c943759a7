//===- GeneratorFrameTest.cpp - Kernels through the whole generator -------===//

#include "FrameFixture.h"

#include "platform/android/log.h"

#include "llvm/IR/LegacyPassManager.h"

#include <algorithm>
#include <cstring>

using namespace llvm;
using vxtest::FrameTest;

namespace {

// Feeds small IR modules to the generator and checks the program it fills: argument tables,
// registers, dispatch mode, metadata and the opcodes of the instruction records. All tests but one
// go through compile(), then look a kernel up by name where they need its record; the remaining
// one calls RunVarnexGenerator to see its return value. Where instructions matter, the record list
// is flattened and compared from a chosen opcode on. Opcodes are written as plain numbers, so a
// change in their numbering or in the order of emission fails here.
size_t count(const std::vector<uint32_t> &Ops, uint32_t Op) {
  return std::count(Ops.begin(), Ops.end(), Op);
}

// The opcodes from the first record with opcode First on.
std::vector<uint32_t> from(const std::vector<uint32_t> &Ops, uint32_t First) {
  // If First does not occur the result is empty, and the size assertions in the callers fail
  // before anything is indexed.
  auto It = std::find(Ops.begin(), Ops.end(), First);
  return std::vector<uint32_t>(It, Ops.end());
}

// Searches for a substring, so a test can name the telling part of a message without its full
// wording.
bool logHas(const char *Text) {
  for (size_t I = 0, E = vxlog_count(); I < E; ++I)
    if (strstr(vxlog_line(I), Text))
      return true;
  return false;
}

// Both pointers are passed to a call so that they count as used; an argument without uses gets no
// register.
const char *LocalPointerIR = R"(
define void @usel(i32 addrspace(3)* %p) {
  ret void
}

define void @k(i32 addrspace(3)* %a, i32 addrspace(3)* %b) {
  call void @usel(i32 addrspace(3)* %a)
  call void @usel(i32 addrspace(3)* %b)
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i32 addrspace(3)*, i32 addrspace(3)*)* @k}
)";

// A local pointer argument's register brings in a size, and the kernel turns the sizes into
// offsets at run time. With sizes 64 and 32, a becomes 0, b becomes 64 and the base ends at 96.
TEST_F(FrameTest, LocalPointerArgumentsTakeRunningBases) {
  compile(LocalPointerIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->ArgumentCount, 2u);
  EXPECT_EQ(R->Arguments[0].IsPointer, 1u);
  EXPECT_EQ(R->Arguments[0].AddressSpace, 3u);
  EXPECT_EQ(R->Arguments[0].Used, 1u);
  // Dynamic local memory: entry 1 has no size of its own.
  ASSERT_GE(R->LocalMemoryCount, 2u);
  // All ones marks a size known only at run time. An empty kernel has 0 in the same field.
  EXPECT_EQ(R->LocalMemory[1].Size, 0xFFFFFFFFu);
  EXPECT_EQ(R->LocalMemory[1].Flag, 1u);
  // base = 0; a = base; base += size of a; b = base; base += size of b.
  std::vector<const VarnexInputInst *> Recs = records(*R);
  // Opcode 0 is the add, and this kernel has no arithmetic of its own, so the adds found are the
  // ones that advance the base.
  std::vector<const VarnexInputInst *> Adds;
  for (const VarnexInputInst *I : Recs)
    if (I->Opcode == 0)
      Adds.push_back(I);
  // One add per argument: the base is advanced after b as well, although no third pointer reads
  // it.
  ASSERT_EQ(Adds.size(), 2u);
  EXPECT_EQ(Adds[0]->Src[1].Register, R->Arguments[0].FirstRegister);
  EXPECT_EQ(Adds[1]->Src[1].Register, R->Arguments[1].FirstRegister);
  // The sum goes back into the register it was read from, which is what makes the base a running
  // one.
  EXPECT_EQ(Adds[0]->Dest.Register, Adds[0]->Src[0].Register);
}

// The metadata lists run parallel to the parameters, one operand for each of the four. The last
// parameter has no use, to contrast its entry with the others.
const char *CallsIR = R"(
define i32 @twice(i32 %a) {
  ret i32 %a
}

define void @use(i32 %a, float addrspace(1)* %b, <4 x float> %c) {
  ret void
}

define void @k(i32 %n, float addrspace(1)* %out, <4 x float> %v,
               i32 %unused) {
entry:
  %r = call i32 @twice(i32 %n)
  %s = call i32 @twice(i32 %r)
  %t = call i32 @twice(i32 %s)
  call void @use(i32 %n, float addrspace(1)* %out, <4 x float> %v)
  ret void
}

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!6}
!0 = !{void (i32, float addrspace(1)*, <4 x float>, i32)* @k, !1, !2, !3, !4, !5}
!1 = !{!"kernel_arg_addr_space", i32 0, i32 1, i32 0, i32 0}
!2 = !{!"kernel_arg_access_qual", !"none", !"none", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"int", !"float*", !"float4", !"int"}
!4 = !{!"kernel_arg_type_qual", !"", !"const volatile", !"", !""}
!5 = !{!"kernel_arg_name", !"n", !"out", !"v", !"unused"}
!6 = !{i32 1, i32 2}
)";

TEST_F(FrameTest, ArgumentEntriesOfAKernelWithCalls) {
  compile(CallsIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->ArgumentCount, 4u);
  const VarnexKernelArgument *A = R->Arguments;

  EXPECT_EQ(A[0].Kind, (uint32_t)VX_ARG_OTHER);
  EXPECT_EQ(A[0].IsPointer, 0u);
  EXPECT_EQ(A[0].ElementSize, 4u);
  EXPECT_EQ(A[0].ElementCount, 1u);
  EXPECT_EQ(A[0].Used, 1u);
  EXPECT_EQ(A[0].Components, 1u);
  EXPECT_STREQ(A[0].Name, "n");
  EXPECT_STREQ(A[0].TypeName, "int");
  EXPECT_EQ(A[0].AccessQualifier, 3u);

  EXPECT_EQ(A[1].IsPointer, 1u);
  EXPECT_EQ(A[1].AddressSpace, 1u);
  EXPECT_EQ(A[1].ElementSize, 4u);
  // The qualifier string holds two words, and each sets its own bit.
  EXPECT_EQ(A[1].TypeQualifiers, VX_ARG_TYPE_CONST | VX_ARG_TYPE_VOLATILE);
  EXPECT_EQ(A[1].Used, 1u);

  EXPECT_EQ(A[2].ElementCount, 4u);
  EXPECT_EQ(A[2].ElementSize, 4u);
  EXPECT_EQ(A[2].Components, 4u);

  // An unused argument keeps its entry and its name, so positions still match the signature. Its
  // register field stays 0, which means nothing unless Used is 1.
  EXPECT_EQ(A[3].Used, 0u);
  EXPECT_EQ(A[3].FirstRegister, 0u);
  EXPECT_STREQ(A[3].Name, "unused");

  // Arguments live in distinct registers.
  EXPECT_NE(A[0].FirstRegister, A[2].FirstRegister);

  std::vector<uint32_t> Ops = opcodes(*R);
  // Three calls of @twice and one of @use; each callee translated once.
  EXPECT_EQ(count(Ops, 122), 4u);
  // Four calls but three functions in the module: this count does not grow with the number of
  // calls.
  EXPECT_EQ(count(Ops, 133), 3u);
  // Per call of @twice: argument copy, call, result copy.
  std::vector<uint32_t> Body = from(Ops, 143);
  // After the erase 14 opcodes remain: 143; 158, 122, 158 twice; 158, 122; three times 158; 122
  // and 124. The result of the third call has no user in the IR, and exactly three copies stand
  // between that call and the call of @use, one for each of its arguments.
  std::vector<uint32_t> Expected = {143, 158, 122, 158, 158, 122, 158, 158,
                                    122, 158, 158, 158, 158, 122, 124};
  Expected.erase(Expected.begin() + 10); // @use takes three arguments
  ASSERT_GE(Body.size(), Expected.size());
  // Body runs to the end of the record list, so only its leading part is compared.
  EXPECT_EQ(std::vector<uint32_t>(Body.begin(), Body.begin() + Expected.size()),
            Expected);
}

const char *SimpleIR = R"(
define void @k() {
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void ()* @k}
)";

TEST_F(FrameTest, TablesOfAnEmptyKernel) {
  compile(SimpleIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->ArgumentCount, 0u);
  EXPECT_EQ(R->Arguments, nullptr);
  // The table is not empty even without arrays: entry 0 is present with size 0.
  EXPECT_EQ(R->IndexableArrayCount, 1u);
  ASSERT_NE(R->IndexableArrays, nullptr);
  EXPECT_EQ(R->IndexableArrays[0].Number, 0u);
  EXPECT_EQ(R->IndexableArrays[0].Size, 0u);
  // Entries 0 and 1 exist in every kernel looked at here, so entries for a kernel's own needs
  // start at index 2.
  EXPECT_EQ(R->LocalMemoryCount, 2u);
  EXPECT_EQ(R->LocalMemory[1].Index, 1u);
  EXPECT_EQ(R->LocalMemory[1].Size, 0u);
  // All ones in the offset means that no shared registers are assigned, which differs from offset
  // 0, a valid position.
  EXPECT_EQ(R->LocalMemory[1].SharedOffset, 0xFFFFFFFFu);
  EXPECT_EQ(R->DispatchMode, 1u);
  EXPECT_EQ(R->BarrierCoefficientRegister, 0xFFFFFFFFu);
  // The kernel makes no work-item query and runs in mode 1, so no input is requested.
  for (uint16_t Slot : R->SpecialRegisters)
    EXPECT_EQ(Slot, VX_SPECIAL_REGISTER_ABSENT);
  EXPECT_EQ(R->StaticConstants.Count, 0u);
  EXPECT_EQ(R->FormatStringCount, 0u);
}

TEST_F(FrameTest, ModuleWithoutKernelsGetsNoArray) {
  compile("define void @f() {\n  ret void\n}\n");
  // kernel() relies on this pair: it tests the array pointer before it looks at the first slot.
  EXPECT_EQ(Program.Kernels, nullptr);
  EXPECT_EQ(Program.KernelCount, 0u);
}

// Mode 2 splits the flat local index with exact integer division.
TEST_F(FrameTest, ModeTwoDecodesLocalIdsExactly) {
  // Must precede compile(), which hands the options to the machine. Without it the same IR gets
  // mode 1 and no local-id inputs.
  Options.WorkGroupsSpanTasks = 1;
  compile(SimpleIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->DispatchMode, 2u);
  std::vector<uint32_t> Ops = opcodes(*R);
  // One division gives both a quotient and a remainder, so two of them are enough to split one
  // flat index into three ids.
  EXPECT_EQ(count(Ops, 177), 2u);
  EXPECT_EQ(count(Ops, 10), 0u); // no float reciprocal
  EXPECT_EQ(count(Ops, 17), 0u); // no floor
  EXPECT_EQ(count(Ops, 153), 1u);
  // The three local-id inputs have registers, Z its own.
  for (unsigned S = 0; S < 3; ++S)
    EXPECT_NE(R->SpecialRegisters[S], VX_SPECIAL_REGISTER_ABSENT) << S;
  // In mode 1 Y and Z may share an input register; here each id is computed separately and needs
  // its own.
  EXPECT_NE(R->SpecialRegisters[1], R->SpecialRegisters[2]);
  // Both quotient and remainder are written.
  for (const VarnexInputInst *I : records(*R))
    if (I->Opcode == 177) {
      // Dest2 is the second result of the division. An empty write mask would mean that one of the
      // two results is dropped.
      EXPECT_NE(I->Dest2.WriteMask, 0u);
    }
}

// 24 x 2 x 1 makes 48 work-items, and the Z size of 1 makes one of the two divisions needless.
const char *RequiredSizeIR = R"(
define void @k() {
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void ()* @k, !1}
!1 = !{!"reqd_work_group_size", i32 24, i32 2, i32 1}
)";

TEST_F(FrameTest, RequiredSizeChoosesModeAndDivisions) {
  // Options stay at their defaults, so mode 2 can only come from the required size.
  compile(RequiredSizeIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  // 48 work-items do not fill whole tasks.
  EXPECT_EQ(R->DispatchMode, 2u);
  EXPECT_EQ(R->ReqdWorkGroupSize[0], 24u);
  EXPECT_EQ(R->ReqdWorkGroupSize[1], 2u);
  EXPECT_EQ(R->ReqdWorkGroupSize[2], 1u);
  // Z is 1: only the Y/X division.
  EXPECT_EQ(count(opcodes(*R), 177), 1u);
}

// On the back edge x takes the old y and y takes the old x. Copying in place would lose a value:
// from x = 1, y = 2, the copy x = y gives 2 and y = x then gives 2 again instead of 1.
const char *PhiSwapIR = R"(
define void @k(i32 %a, i32 %b, i1 %c) {
entry:
  br label %loop
loop:
  %x = phi i32 [ %a, %entry ], [ %y, %loop ]
  %y = phi i32 [ %b, %entry ], [ %x, %loop ]
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i32, i32, i1)* @k}
)";

TEST_F(FrameTest, SwappedPhisCopyThroughTemporaries) {
  compile(PhiSwapIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  std::vector<const VarnexInputInst *> Recs = records(*R);
  // The back edge sits in the conditional block's first arm.
  auto Open = std::find_if(Recs.begin(), Recs.end(),
                           [](const auto *I) { return I->Opcode == 148; });
  ASSERT_NE(Open, Recs.end());
  // Open[0] to Open[5] are read below: the opening record, four copies and the jump that ends the
  // arm.
  ASSERT_GE(Recs.end() - Open, 6);
  // In1 fetches the incoming value of x, which is y, and In2 that of y, which is x. From x = 1, y
  // = 2 this gives t1 = 2 and t2 = 1, then y = 1 and x = 2. Both reads come before the first
  // write, and that order makes the swap right.
  const VarnexInputInst *In1 = Open[1], *In2 = Open[2], *Out1 = Open[3],
                        *Out2 = Open[4];
  for (const auto *I : {In1, In2, Out1, Out2})
    EXPECT_EQ(I->Opcode, 158u);
  EXPECT_EQ(Open[5]->Opcode, 142u);
  // In: x into t1, y into t2. Out, last first: t2 into y, t1 into x.
  EXPECT_EQ(Out1->Src[0].Register, In2->Dest.Register);
  // The temporaries are emptied in the reverse of the order in which they were filled, hence the
  // crossed pairs.
  EXPECT_EQ(Out2->Src[0].Register, In1->Dest.Register);
  EXPECT_EQ(Out1->Dest.Register, In1->Src[0].Register); // y
  EXPECT_EQ(Out2->Dest.Register, In2->Src[0].Register); // x
  // If x and y shared one register the checks above could still hold while the swap did nothing.
  EXPECT_NE(Out1->Dest.Register, Out2->Dest.Register);
}

// The PHI gets a different value on each edge, so each arm needs its own copy, placed in the
// predecessor block before its jump.
const char *BranchIR = R"(
define void @k(i1 %c, i32 %a, i32 %b) {
entry:
  br i1 %c, label %t, label %f
t:
  br label %join
f:
  br label %join
join:
  %p = phi i32 [ %a, %t ], [ %b, %f ]
  call void @sink(i32 %p)
  ret void
}

define void @sink(i32 %v) {
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i1, i32, i32)* @k}
)";

TEST_F(FrameTest, ConditionalBranchOnArgument) {
  compile(BranchIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  std::vector<const VarnexInputInst *> Recs = records(*R);
  auto Open = std::find_if(Recs.begin(), Recs.end(),
                           [](const auto *I) { return I->Opcode == 148; });
  ASSERT_NE(Open, Recs.end());
  // The block opens on the argument's register itself.
  ASSERT_NE(R->Arguments, nullptr);
  EXPECT_EQ((*Open)->Src[0].Register, R->Arguments[0].FirstRegister);
  EXPECT_EQ((*Open)->Src[0].RegisterType, (uint32_t)VRT_Banked);
  std::vector<uint32_t> Ops = from(opcodes(*R), 148);
  // 148 opens the conditional, 120 divides its arms and 121 closes it, with one jump (142) in each
  // arm. Every block then starts with its label, 143. Even a single PHI takes two copies, into a
  // temporary and out of it.
  std::vector<uint32_t> Expected = {148, 142, 120, 142, 121,
                                    143, 158, 158, 142, // t: PHI copy
                                    143, 158, 158, 142, // f: PHI copy
                                    143, 158, 122, 124};
  ASSERT_GE(Ops.size(), Expected.size());
  EXPECT_EQ(std::vector<uint32_t>(Ops.begin(), Ops.begin() + Expected.size()),
            Expected);
}

// A compare of a 32-bit value with 0 opens the block on the value itself;
// equality exchanges the two arms.
TEST_F(FrameTest, BranchOnCompareWithZeroUsesTheValue) {
  // The two kernels differ only in the predicate, so any difference in the arms comes from it.
  compile(R"(
define void @sink(i32 %v) {
  ret void
}

define void @ne(i32 %a) {
entry:
  %c = icmp ne i32 %a, 0
  br i1 %c, label %t, label %f
t:
  call void @sink(i32 1)
  ret void
f:
  ret void
}

define void @eq(i32 %a) {
entry:
  %c = icmp eq i32 %a, 0
  br i1 %c, label %t, label %f
t:
  call void @sink(i32 1)
  ret void
f:
  ret void
}

!opencl.kernels = !{!0, !1}
!0 = !{void (i32)* @ne}
!1 = !{void (i32)* @eq}
)");
  for (const char *Name : {"ne", "eq"}) {
    const VarnexKernelRecord *R = kernel(Name);
    ASSERT_NE(R, nullptr) << Name;
    std::vector<const VarnexInputInst *> Recs = records(*R);
    auto Open = std::find_if(Recs.begin(), Recs.end(),
                             [](const auto *I) { return I->Opcode == 148; });
    ASSERT_NE(Open, Recs.end()) << Name;
    // The operand is the argument's own register and not a register holding the result of a
    // compare.
    EXPECT_EQ((*Open)->Src[0].RegisterType, (uint32_t)VRT_Banked) << Name;
    EXPECT_EQ((*Open)->Src[0].Register, R->Arguments[0].FirstRegister);
    // Labels in block order: entry, t, f. The first arm goes to t for ne
    // and to f for eq.
    std::vector<uint32_t> Labels;
    for (const VarnexInputInst *I : Recs)
      if (I->Opcode == 143)
        Labels.push_back(I->Src[0].Register);
    // The list may go on with labels of the called function, so only a lower bound is checked.
    ASSERT_GE(Labels.size(), 3u);
    // The record right after the opening one is the jump of the first arm, and its operand is the
    // target label.
    uint32_t FirstArm = Open[1]->Src[0].Register;
    // The first arm is taken when the value is not zero. For a = 5, ne is true and goes to t,
    // while eq is false and goes to f.
    EXPECT_EQ(FirstArm, std::string(Name) == "ne" ? Labels[1] : Labels[2]);
  }
}

// The default target is also the join block, so the default edge itself carries a PHI value. The
// case -1 shows how a negative value is written.
const char *SwitchIR = R"(
define void @k(i32 %s, i32 %a, i32 %b) {
entry:
  switch i32 %s, label %d [ i32 0, label %c0
                            i32 -1, label %c1
                            i32 7, label %c2 ]
c0:
  br label %d
c1:
  br label %d
c2:
  br label %d
d:
  %p = phi i32 [ %a, %entry ], [ %b, %c0 ], [ %b, %c1 ], [ %a, %c2 ]
  call void @sink(i32 %p)
  ret void
}

define void @sink(i32 %v) {
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i32, i32, i32)* @k}
)";

TEST_F(FrameTest, SwitchOnArgument) {
  compile(SwitchIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  std::vector<uint32_t> Ops = from(opcodes(*R), 149);
  // Each case is 150, a jump and 130. The default arm, 151, has two copies before its jump because
  // it enters the join directly; the cases jump to their own blocks, which do their copies there.
  std::vector<uint32_t> Expected = {149, 150, 142, 130, 150, 142, 130, 150,
                                    142, 130, 151, 158, 158, 142, 130, 152};
  ASSERT_GE(Ops.size(), Expected.size());
  EXPECT_EQ(std::vector<uint32_t>(Ops.begin(), Ops.begin() + Expected.size()),
            Expected);
  // Case values are unsigned immediates of the sign-extended value.
  std::vector<uint32_t> Values;
  for (const VarnexInputInst *I : records(*R))
    if (I->Opcode == 150)
      Values.push_back(I->Src[0].Register);
  // The values keep the order of the cases in the IR, and -1 appears as 0xFFFFFFFF.
  EXPECT_EQ(Values, (std::vector<uint32_t>{0u, 0xFFFFFFFFu, 7u}));
}

// The debug call is the only instruction before the branch, so a record written for it would stand
// right after the entry label.
const char *TerminatorsIR = R"(
declare void @llvm.dbg.value(metadata, metadata, metadata)

define void @k(i1 %c) {
entry:
  call void @llvm.dbg.value(metadata i1 %c, metadata !2, metadata !DIExpression()), !dbg !8
  br i1 %c, label %u, label %r
u:
  unreachable
r:
  ret void
}

!opencl.kernels = !{!0}
!llvm.module.flags = !{!7}
!llvm.dbg.cu = !{!3}
!0 = !{void (i1)* @k}
!2 = !DILocalVariable(name: "c", scope: !5, file: !4)
!3 = distinct !DICompileUnit(language: DW_LANG_C99, file: !4, emissionKind: FullDebug)
!4 = !DIFile(filename: "k.cl", directory: "/")
!5 = distinct !DISubprogram(name: "k", scope: !4, file: !4, unit: !3, spFlags: DISPFlagDefinition)
!7 = !{i32 2, !"Debug Info Version", i32 3}
!8 = !DILocation(line: 3, scope: !5)
)";

TEST_F(FrameTest, DebugValueAppendsNothingUnreachableIsUnsupported) {
  compile(TerminatorsIR);
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  std::vector<uint32_t> Ops = from(opcodes(*R), 143);
  // 148 follows the first 143 directly, so the debug call left no trace. The block u is a label
  // and 157, the block r a label and the return, 124.
  std::vector<uint32_t> Expected = {143, 148, 142, 120, 142,
                                    121, 143, 157, 143, 124};
  ASSERT_GE(Ops.size(), Expected.size());
  EXPECT_EQ(std::vector<uint32_t>(Ops.begin(), Ops.begin() + Expected.size()),
            Expected);
}

// The failing kernel is listed first, so the test also shows that the kernel after it is still
// generated.
const char *FailingIR = R"(
declare i32 @undefined_function(i32)

define void @a(i32 %x) {
  %r = call i32 @undefined_function(i32 %x)
  ret void
}

define void @b() {
  ret void
}

!opencl.kernels = !{!0, !1}
!0 = !{void (i32)* @a}
!1 = !{void ()* @b}
)";

TEST_F(FrameTest, KernelCallingUndefinedFunctionGetsNoProgram) {
  // The log may hold lines from earlier tests, and logHas() searches all of them.
  vxlog_clear();
  compile(FailingIR);
  // The count covers both kernels of the metadata, although only one has a finished record.
  EXPECT_EQ(Program.KernelCount, 2u);
  EXPECT_EQ(kernel("a"), nullptr);
  const VarnexKernelRecord *B = kernel("b");
  ASSERT_NE(B, nullptr);
  // Finished records are packed from the front: b is second in the metadata but takes slot 0, and
  // the slot left over stays at the end without instructions.
  EXPECT_EQ(B, &Program.Kernels[0]);
  EXPECT_NE(B->InputInstructions, nullptr);
  EXPECT_EQ(Program.Kernels[1].InputInstructions, nullptr);
  EXPECT_TRUE(logHas("Unknown builtin"));
}

// The dispatch sends each instruction to its handler: an add writes an
// add record between the block's label and the call that uses it.
TEST_F(FrameTest, DispatchReachesTheHandlers) {
  compile(R"(
define void @sink(i32 %v) {
  ret void
}
define void @k(i32 %a) {
  %s = add i32 %a, 1
  call void @sink(i32 %s)
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (i32)* @k}
)");
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  std::vector<uint32_t> Ops = from(opcodes(*R), 143);
  ASSERT_GE(Ops.size(), 4u);
  // Body order: label, add (0), argument copy (158), call (122).
  EXPECT_EQ(Ops[1], 0u);
  EXPECT_EQ(Ops[2], 158u);
  EXPECT_EQ(Ops[3], 122u);
}

// b carries a size hint with only two values, and c has no size hint at all. The uses lists sit at
// module level and name the kernels they apply to.
const char *MetadataIR = R"(
define void @a() {
  ret void
}

define void @b() {
  ret void
}

define void @c() {
  ret void
}

!opencl.kernels = !{!0, !3, !6}
!uses_local_id = !{!9}
!uses_global_size = !{!10}
!0 = !{void ()* @a, !1, !2}
!1 = !{!"vec_type_hint", <4 x float> undef, i32 1}
!2 = !{!"work_group_size_hint", i32 4, i32 2, i32 1}
!3 = !{void ()* @b, !4, !5}
!4 = !{!"vec_type_hint", double undef, i32 1}
!5 = !{!"work_group_size_hint", i32 4, i32 2}
!6 = !{void ()* @c, !7}
!7 = !{!"vec_type_hint", <8 x i16> undef, i32 0}
!9 = !{void ()* @a, void ()* @c}
!10 = !{void ()* @c}
)";

TEST_F(FrameTest, KernelMetadata) {
  compile(MetadataIR);
  const VarnexKernelRecord *A = kernel("a"), *B = kernel("b"), *C = kernel("c");
  ASSERT_TRUE(A && B && C);
  // The name is made from the element type and the lane count: <4 x float> gives float4, and a
  // scalar such as double gets no number.
  EXPECT_STREQ(A->VecTypeHint, "float4");
  EXPECT_STREQ(B->VecTypeHint, "double");
  EXPECT_STREQ(C->VecTypeHint, "short8");
  EXPECT_EQ(A->WorkGroupSizeHint[0], 4u);
  EXPECT_EQ(A->WorkGroupSizeHint[1], 2u);
  EXPECT_EQ(A->WorkGroupSizeHint[2], 1u);
  for (uint32_t V : B->WorkGroupSizeHint)
    EXPECT_EQ(V, 0u); // two values are no hint
  // Each list a kernel appears in adds one bit: a is in one list, c in both and b in none.
  EXPECT_EQ(A->UsesBits, VX_USES_LOCAL_ID);
  EXPECT_EQ(B->UsesBits, 0u);
  EXPECT_EQ(C->UsesBits, VX_USES_LOCAL_ID | VX_USES_GLOBAL_SIZE);
}

const char *EnqueuedIR = R"(
define void @child() {
  ret void
}

define void @parent() {
  ret void
}

!opencl.kernels = !{!0}
!opencl.enqueued_kernels = !{!1}
!0 = !{void ()* @parent}
!1 = !{void ()* @child}
)";

// The enqueued list is read from its own named metadata and fills the first slots, ahead of the
// ordinary kernels.
TEST_F(FrameTest, EnqueuedKernelsComeFirst) {
  compile(EnqueuedIR);
  ASSERT_EQ(Program.KernelCount, 2u);
  ASSERT_NE(Program.Kernels[0].Name, nullptr);
  EXPECT_STREQ(Program.Kernels[0].Name, "child");
  EXPECT_EQ(Program.Kernels[0].IsEnqueued, 1u);
  // Neither an option nor a required size asks for mode 2 here. It comes with being an enqueued
  // kernel, since an empty ordinary kernel gets mode 1.
  EXPECT_EQ(Program.Kernels[0].DispatchMode, 2u);
  ASSERT_NE(Program.Kernels[1].Name, nullptr);
  EXPECT_STREQ(Program.Kernels[1].Name, "parent");
  EXPECT_EQ(Program.Kernels[1].IsEnqueued, 0u);
}

// The driver reports the failed last kernel, and keeps the other's record.
TEST_F(FrameTest, DriverReturnsFalseForAFailedKernel) {
  // The failing kernel is listed last, so the good one is already finished when the failure
  // happens.
  M = vxtest::parseIR(Ctx, R"(
declare void @missing()

define void @a() {
  ret void
}

define void @z() {
  call void @missing()
  ret void
}

!opencl.kernels = !{!0, !1}
!opencl.ocl.version = !{!2}
!0 = !{void ()* @a}
!1 = !{void ()* @z}
!2 = !{i32 1, i32 2}
)");
  ASSERT_TRUE(M);
  ZRCTargetMachine::ZRCTMOptions Opts = {};
  // The driver supplies the target machine and the pass manager, and the callback adds the
  // generator to it. That is why neither run() nor makeMachine() is called.
  bool Ok =
      RunVarnexGenerator(*M, Program, "CL", TargetOptions(), Opts,
                         [](legacy::PassManager &PM, ZRCTargetMachine &TM) {
                           PM.add(new VarnexGenerator(&TM, nullptr));
                         });
  EXPECT_FALSE(Ok);
  // As with compile(), the failed kernel still counts, so callers have to look for a record by
  // name.
  EXPECT_EQ(Program.KernelCount, 2u);
  ASSERT_NE(kernel("a"), nullptr);
  EXPECT_EQ(kernel("z"), nullptr);
  EXPECT_EQ(vxtest::verify(*M), "");
}

} // namespace

// A collective indexes the shared area by the flat local id: the kernel gets
// every local-id input although it reads none itself.
TEST_F(FrameTest, CollectivesGetEveryLocalId) {
  compile(R"(
declare spir_func i32 @_Z20work_group_broadcastjjj(i32, i32, i32)
define void @k(i32 %v) {
  %b = call spir_func i32 @_Z20work_group_broadcastjjj(i32 %v, i32 0, i32 1)
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (i32)* @k}
)");
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  // The first three special registers are the local ids X, Y and Z.
  for (unsigned S = 0; S < 3; ++S)
    EXPECT_NE(R->SpecialRegisters[S], VX_SPECIAL_REGISTER_ABSENT) << S;
}
