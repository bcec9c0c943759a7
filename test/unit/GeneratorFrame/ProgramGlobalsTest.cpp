//===- ProgramGlobalsTest.cpp - Layout of program-scope globals -----------===//

#include "FrameFixture.h"

#include <cstring>

using namespace llvm;
using vxtest::FrameTest;

namespace {

// Compiles small LLVM modules through the FrameTest fixture and checks how program-scope globals
// are laid out, initialised and relocated. Each test calls compile, which leaves its result in the
// fixture's Program, then finds records by name and reads buffer bytes at their offsets. Values
// are copied out with memcpy because an offset need not suit the alignment of the type being read.
// The expected offsets build on one another, so resizing or realigning one global in the IR moves
// those placed after it.
uint32_t word(const uint8_t *Data, uint32_t At) {
  uint32_t V;
  memcpy(&V, Data + At, 4);
  return V;
}

// Reads a 64-bit pointer slot whole, so stray bits in its upper half also fail a comparison.
uint64_t dword(const uint8_t *Data, uint32_t At) {
  uint64_t V;
  memcpy(&V, Data + At, 8);
  return V;
}

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0f.
float asFloat(uint32_t Bits) {
  float F;
  memcpy(&F, &Bits, 4);
  return F;
}

// Linear search by the name without its IR @ sign. A missing name gives nullptr, which the first
// test uses to show that @unused was dropped. The result points into P's own table.
const ComputeGlobalRecord *global(const ComputeProgram &P, const char *Name) {
  for (uint32_t I = 0; I < P.GlobalCount; ++I)
    if (!strcmp(P.Globals[I].Name, Name))
      return &P.Globals[I];
  return nullptr;
}

// No call names @later; only the initialiser of @ptr does, so it is kept only if initialisers are
// followed. The declaration order differs from the alignment order, which makes the sorting
// visible.
const char *GlobalsIR = R"(
@small = addrspace(1) global i32 7, align 4
@vec = addrspace(1) global <3 x float> <float 1.0, float 2.0, float 3.0>, align 16
@ptr = addrspace(1) global i32 addrspace(1)* getelementptr ([4 x i32], [4 x i32] addrspace(1)* @later, i64 0, i64 2), align 8
@later = addrspace(1) global [4 x i32] zeroinitializer, align 8
@halves = addrspace(1) global [2 x half] [half 1.0, half 2.0], align 2
@flag = addrspace(1) global i1 true, align 1
@dbl = addrspace(1) global double 2.5, align 8
@unused = addrspace(1) global i32 1, align 4

define void @use(i8 addrspace(1)* %p) {
  ret void
}

define void @k() {
  call void @use(i8 addrspace(1)* bitcast (i32 addrspace(1)* @small to i8 addrspace(1)*))
  call void @use(i8 addrspace(1)* bitcast (<3 x float> addrspace(1)* @vec to i8 addrspace(1)*))
  call void @use(i8 addrspace(1)* bitcast (i32 addrspace(1)* addrspace(1)* @ptr to i8 addrspace(1)*))
  call void @use(i8 addrspace(1)* bitcast ([2 x half] addrspace(1)* @halves to i8 addrspace(1)*))
  call void @use(i8 addrspace(1)* bitcast (i1 addrspace(1)* @flag to i8 addrspace(1)*))
  call void @use(i8 addrspace(1)* bitcast (double addrspace(1)* @dbl to i8 addrspace(1)*))
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void ()* @k}
)";

TEST_F(FrameTest, ProgramGlobalsAndRelocations) {
  compile(GlobalsIR);
  // Fatal on a mismatch, because the loop below indexes seven records without checking the count.
  ASSERT_EQ(Program.GlobalCount, 7u); // @unused has no use
  ASSERT_NE(Program.GlobalData, nullptr);
  EXPECT_EQ(global(Program, "unused"), nullptr);

  // Descending alignment; equal alignments keep module order.
  const char *Order[] = {"vec",   "ptr",    "later", "dbl",
                         "small", "halves", "flag"};
  for (unsigned I = 0; I < 7; ++I)
    EXPECT_STREQ(Program.Globals[I].Name, Order[I]) << I;

  const ComputeGlobalRecord *Vec = global(Program, "vec");
  ASSERT_NE(Vec, nullptr);
  EXPECT_EQ(Vec->Offset, 0u);
  // Three floats need 12 bytes, but the vector occupies 16, so @ptr can follow directly at 16.
  EXPECT_EQ(Vec->Size, 16u);
  EXPECT_EQ(Vec->Alignment, 16u);
  const uint8_t *D = Program.GlobalData;
  EXPECT_EQ(asFloat(word(D, 0)), 1.0f);
  EXPECT_EQ(asFloat(word(D, 4)), 2.0f);
  EXPECT_EQ(asFloat(word(D, 8)), 3.0f);
  EXPECT_EQ(asFloat(word(D, 12)), 1.0f); // element 0 fills the fourth slot

  // A pointer to a later global holds its constant part plus that
  // global's offset once the layout is done.
  const ComputeGlobalRecord *Ptr = global(Program, "ptr");
  const ComputeGlobalRecord *Later = global(Program, "later");
  ASSERT_NE(Ptr, nullptr);
  ASSERT_NE(Later, nullptr);
  EXPECT_EQ(Ptr->Offset, 16u);
  EXPECT_EQ(Later->Offset, 24u);
  // The constant part is index 2 into an i32 array, 8 bytes, so the slot holds 24 + 8 = 32.
  EXPECT_EQ(dword(D, Ptr->Offset), Later->Offset + 8u);
  ASSERT_EQ(Program.RelocationCount, 1u);
  // The relocation gives the place of the slot, 16, not the value 32 stored in it.
  EXPECT_EQ(Program.Relocations[0], Ptr->Offset);

  // Halves and booleans at their byte sizes.
  const ComputeGlobalRecord *Halves = global(Program, "halves");
  ASSERT_NE(Halves, nullptr);
  EXPECT_EQ(Halves->Size, 4u);
  uint16_t H0, H1;
  memcpy(&H0, D + Halves->Offset, 2);
  memcpy(&H1, D + Halves->Offset + 2, 2);
  // IEEE half encodings: biased exponent 15 for 1.0 and 16 for 2.0, with a zero fraction.
  EXPECT_EQ(H0, 0x3C00u);
  EXPECT_EQ(H1, 0x4000u);
  const ComputeGlobalRecord *Flag = global(Program, "flag");
  ASSERT_NE(Flag, nullptr);
  EXPECT_EQ(Flag->Offset, Halves->Offset + 4);
  EXPECT_EQ(D[Flag->Offset], 1u);
  // The buffer ends right after the flag, 56 + 1 = 57, with no tail padding to the largest
  // alignment.
  EXPECT_EQ(Program.GlobalDataSize, Flag->Offset + 1);

  // A double is written as a float and padded to its size.
  const ComputeGlobalRecord *Dbl = global(Program, "dbl");
  ASSERT_NE(Dbl, nullptr);
  EXPECT_EQ(Dbl->Size, 8u);
  EXPECT_EQ(asFloat(word(D, Dbl->Offset)), 2.5f);
  EXPECT_EQ(word(D, Dbl->Offset + 4), 0u);
  // @later covers 24 to 39 and @dbl 40 to 47, so @small lands at 48.
  EXPECT_EQ(global(Program, "small")->Offset, Dbl->Offset + 8);
  EXPECT_EQ(word(D, global(Program, "small")->Offset), 7u);
  EXPECT_EQ(Program.AgentBufferSize, 0u);

  // The kernel reaches every global, @later through @ptr, each an address
  // computed from the one base register.
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  unsigned Adds = 0;
  for (const VarnexInputInst *I : records(*R))
    if (I->Opcode == 1)
      ++Adds;
  EXPECT_EQ(Adds, 7u);
  EXPECT_EQ(R->GlobalDataBaseRegister % 4, 0u);
}

// A slot in the agent buffer is patched there, and the global-data buffer
// stays as written.
TEST_F(FrameTest, AgentBufferFixUpsStayInTheirBuffer) {
  compile(R"(
@agentptr = addrspace(1) global i32 addrspace(1)* @target, align 8
@target = addrspace(1) global i32 0, align 4
@plain = addrspace(1) global i64 0, align 8

define void @use(i8 addrspace(1)* %p) {
  ret void
}

define void @k() {
  call void @use(i8 addrspace(1)* bitcast (i32 addrspace(1)* addrspace(1)* @agentptr to i8 addrspace(1)*))
  call void @use(i8 addrspace(1)* bitcast (i64 addrspace(1)* @plain to i8 addrspace(1)*))
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void ()* @k}
!\23hsa_agent_allocated_vars = !{!1}
!1 = !{i32 addrspace(1)* addrspace(1)* @agentptr}
)");
  const ComputeGlobalRecord *AgentPtr = global(Program, "agentptr");
  const ComputeGlobalRecord *Target = global(Program, "target");
  ASSERT_NE(AgentPtr, nullptr);
  ASSERT_NE(Target, nullptr);
  EXPECT_EQ(AgentPtr->InAgentBuffer, 1u);
  EXPECT_EQ(Target->InAgentBuffer, 0u);
  ASSERT_EQ(Program.AgentBufferSize, 8u);
  // @plain takes bytes 0 to 7 of the global-data buffer, so @target is at 8 and the agent slot
  // must hold 8.
  EXPECT_EQ(dword(Program.AgentBuffer, AgentPtr->Offset), Target->Offset);
  ASSERT_EQ(Program.RelocationCount, 1u);
  // This offset counts from the start of the agent buffer. The same number falls on @plain in the
  // other buffer, so a patch applied there would break the zero check below.
  EXPECT_EQ(Program.Relocations[0], AgentPtr->Offset);
  // Nothing was added to the global-data buffer.
  for (uint32_t I = 0; I < Program.GlobalDataSize; ++I)
    EXPECT_EQ(Program.GlobalData[I], 0u) << I;
  // With @target at 0 a patched slot would look the same as an untouched one, and the check above
  // would prove nothing.
  EXPECT_NE(Target->Offset, 0u); // @plain comes first
}

TEST_F(FrameTest, ThirtyTwoBitPointersWriteFourByteSlots) {
  // Must be set before compile, which reads the options.
  Options.Pointers32 = 1;
  compile(R"(
@p = addrspace(1) global i32 addrspace(1)* @t, align 4
@t = addrspace(1) global i32 0, align 4

define void @use(i8 addrspace(1)* %p) {
  ret void
}

define void @k() {
  call void @use(i8 addrspace(1)* bitcast (i32 addrspace(1)* addrspace(1)* @p to i8 addrspace(1)*))
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void ()* @k}
)");
  ASSERT_EQ(Program.GlobalCount, 2u);
  EXPECT_EQ(Program.GlobalDataSize, 8u);
  // @p fills bytes 0 to 3, so @t starts at 4; an eight-byte slot would have pushed it to 8.
  EXPECT_EQ(word(Program.GlobalData, 0), 4u);
}

} // namespace
