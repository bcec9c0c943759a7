//===- GraphicsVariablesTest.cpp - Graphics placement, pairs, enqueue -----===//

#include "GeneratorFixture.h"

#include "platform/kvt/VxFastMath.h"

#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

// Module variables carry their plain name as "_I<length><name>"; the node of
// that name holds (built-in id, interface-block key, layout qualifiers).
const char *GraphicsIR = R"(
%sampler2D_s2d = type opaque
%image2D_I2d = type opaque

@_I2in = addrspace(13) global <3 x float> zeroinitializer
@_I2u2 = addrspace(11) global <2 x float> zeroinitializer
@_I2lq = addrspace(11) global <2 x i32> zeroinitializer
@_I2ba = addrspace(11) global <4 x float> zeroinitializer
@_I2bb = addrspace(11) global <4 x float> zeroinitializer
@_I2sh = addrspace(7) global <4 x float> zeroinitializer
@_I2s2 = addrspace(7) global float 0.0
@_I2ua = addrspace(12) global float 0.0
@_I2ub = addrspace(12) global <4 x float> zeroinitializer
@_I2vo = addrspace(14) global <3 x float> zeroinitializer
@_I2o5 = addrspace(15) global <4 x float> zeroinitializer
@_I2o6 = addrspace(16) global <4 x i16> zeroinitializer
@_I3smp = global [4 x %sampler2D_s2d*] zeroinitializer
@_I3img = global %image2D_I2d* null

define void @glsl_main(i32 %i, %image2D_I2d* %arg) {
entry:
  %ua = load <4 x float>, <4 x float> addrspace(11)* @_I2ba
  %ub = load <4 x float>, <4 x float> addrspace(11)* @_I2bb
  %uu = load float, float addrspace(12)* @_I2ua
  %uv = load <4 x float>, <4 x float> addrspace(12)* @_I2ub
  %e1 = getelementptr [4 x %sampler2D_s2d*], [4 x %sampler2D_s2d*]* @_I3smp, i32 0, i32 1
  %s1 = load %sampler2D_s2d*, %sampler2D_s2d** %e1
  %e2 = getelementptr [4 x %sampler2D_s2d*], [4 x %sampler2D_s2d*]* @_I3smp, i32 0, i32 1
  %s2 = load %sampler2D_s2d*, %sampler2D_s2d** %e2
  %ed = getelementptr [4 x %sampler2D_s2d*], [4 x %sampler2D_s2d*]* @_I3smp, i32 0, i32 %i
  %sd = load %sampler2D_s2d*, %sampler2D_s2d** %ed
  %relaxed = fadd float 1.0, 2.0
  %full = fadd float 1.0, 2.0
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!in = !{!1}
!u2 = !{!1}
!lq = !{!2}
!ba = !{!3}
!bb = !{!3}
!ua = !{!8}
!ub = !{!4}
!1 = !{!"0", !"0"}
!2 = !{!"0", !"0", !5}
!3 = !{!"0", !"2"}
!4 = !{!"0", !"3"}
!5 = !{!6, !7}
!6 = !{!"9", !"1"}
!7 = !{!"10", !"4"}
!8 = !{!"0", !"1"}
)";

// Loads the graphics module afresh for each test, so register counters, input layout and
// image-sampler pairs start from the same state. Tests that need another starting point set a
// counter or add metadata before asking for the first operand.
class GraphicsTest : public vxtest::GeneratorFixture {
protected:
  void SetUp() override { load(GraphicsIR, "glsl_main"); }

  // A missing name is reported by the EXPECT, but null is still returned to the caller.
  GlobalVariable *global(StringRef Name) {
    GlobalVariable *GV = M->getGlobalVariable(Name);
    EXPECT_NE(GV, nullptr) << Name.str();
    return GV;
  }
};

TEST_F(GraphicsTest, PlacementByAddressSpace) {
  ASSERT_TRUE(G->isGraphicsModule());
  // Starting in the middle of a register shows the alignment: 2 is rounded up to 4, which is
  // register 1, and three components then leave the counter at 7.
  G->setRegisterCounter(GRF_Input13, 2);
  VarnexOperand *In = G->GetGlobalOperand(global("_I2in"));
  EXPECT_EQ(In->RegisterType, VRT_Input13);
  EXPECT_EQ(In->Register, 1u);
  EXPECT_EQ(In->ComponentCount, 3u);
  EXPECT_EQ(In->Swizzle, VX_SWIZZLE_XYZZ);
  EXPECT_EQ(In->Format, VXFMT_F32);
  EXPECT_EQ(In->PointerKind, VPK_Offset);
  EXPECT_EQ(In->Val, nullptr);
  EXPECT_EQ(G->getRegisterCounter(GRF_Input13), 7u);

  // The global itself addresses its registers from offset 0.
  VarnexOperand *Address = G->FindValueOperand(global("_I2in"));
  ASSERT_NE(Address, nullptr);
  EXPECT_EQ(Address->RegisterType, VRT_Immediate);
  EXPECT_EQ(Address->Register, 0u);
  EXPECT_EQ(Address->Format, VXFMT_U32);
  EXPECT_EQ(Address->PointerKind, VPK_Offset);

  // Expected placement for one request. Rows run in order against the same generator, so
  // CounterAfter includes what earlier rows took from the same file. Swizzles pack four three-bit
  // selectors, lowest first: 1672 is 0 + 1*8 + 2*64 + 3*512, or .xyzw, and 1160 is .xyzz. The two
  // _I2vo rows show that this file numbers registers in components and advances by a whole four
  // for three components. _I2ub is requested before _I2ua yet has qualifier 1, so that number does
  // not follow request order.
  struct Row {
    const char *Name;
    uint32_t RegisterType, Register, Qualifier, Components;
    uint16_t Swizzle;
    unsigned File;
    uint32_t CounterAfter;
  } Rows[] = {
      {"_I2o5", VRT_Output15, 0, 0, 4, 1672, GRF_Output15, 4},
      {"_I2o6", VRT_Output16, 0, 0, 4, 1672, GRF_Output16, 4},
      {"_I2vo", VRT_Output14, 0, 0, 3, 1160, GRF_Output14, 4},
      {"_I2vo", VRT_Output14, 4, 0, 3, 1160, GRF_Output14, 8},
      {"_I2lq", VRT_Banked, 0, 21, 2, 520, GRF_Bank21, 2},
      {"_I2ba", VRT_Banked, 0, 1, 4, 1672, GRF_WorkGroupConstant, 4},
      {"_I2bb", VRT_Banked, 0, 2, 4, 1672, GRF_ImageState, 4},
      {"_I2sh", VRT_Memory, 0, 0, 4, 1672, GRF_Shared, 0},
      {"_I2s2", VRT_Memory, 0, 1, 1, 0, GRF_Shared, 0},
      {"_I2ub", VRT_Uniform12, 0, 1, 4, 1672, GRF_Uniform12, 0},
      {"_I2ua", VRT_Uniform12, 0, 0, 1, 0, GRF_Uniform12, 0},
  };
  // GetGlobalOperand places the variable anew on each call, which is why the repeated _I2vo row
  // gets a different register.
  for (const Row &R : Rows) {
    VarnexOperand *Op = G->GetGlobalOperand(global(R.Name));
    EXPECT_EQ(Op->RegisterType, R.RegisterType) << R.Name;
    EXPECT_EQ(Op->Register, R.Register) << R.Name;
    EXPECT_EQ(Op->Qualifier, R.Qualifier) << R.Name;
    EXPECT_EQ(Op->ComponentCount, R.Components) << R.Name;
    EXPECT_EQ(Op->Swizzle, R.Swizzle) << R.Name;
    EXPECT_EQ(G->getRegisterCounter(R.File), R.CounterAfter) << R.Name;
  }
  // Still the value left by _I2in: placing variables in the other files must not move this
  // counter.
  EXPECT_EQ(G->getRegisterCounter(GRF_Input13), 7u);

  // Address-space-7 variables are told apart by their input-layout entry.
  ASSERT_EQ(G->getInputLayout().size(), 2u);
  EXPECT_EQ(G->getInputLayout()[0].Index, 0u);
  EXPECT_EQ(G->getInputLayout()[0].Kind, 4u);
  EXPECT_EQ(G->getInputLayout()[0].Size, 0xFFFFFFFFu);
  EXPECT_EQ(G->getInputLayout()[1].Index, 1u);
  EXPECT_EQ(G->getInputLayout()[1].Kind, 1u);

  // One entry for each of _I2lq, _I2ba and _I2bb, the address-space-11 variables requested in this
  // test.
  EXPECT_EQ(G->getAddressSpace11Operands().size(), 3u);
}

// Two-component uniforms are packed by component. A request continues in the current register if
// it fits there and otherwise starts the next one, and the swizzle selects the components it was
// given.
TEST_F(GraphicsTest, PackedUniformsShareARegister) {
  // With one component taken, the next two are y and z of register 0, and the counter goes from 1
  // to 3.
  G->setRegisterCounter(GRF_Argument, 1);
  VarnexOperand *U = G->GetGlobalOperand(global("_I2u2"));
  EXPECT_EQ(U->RegisterType, VRT_Banked);
  EXPECT_EQ(U->Qualifier, 0);
  EXPECT_EQ(U->Register, 0u);
  EXPECT_EQ(U->Swizzle, 1169); // .yzzz
  EXPECT_EQ(G->getRegisterCounter(GRF_Argument), 3u);

  // Two more components do not fit behind it: the next register.
  VarnexOperand *Next = G->GetGlobalOperand(global("_I2u2"));
  EXPECT_EQ(Next->Register, 1u);
  EXPECT_EQ(Next->Swizzle, VX_SWIZZLE_XYXY);
  // From 3, two components would cross the boundary at 4, so the counter skips to 4 and ends at 6.
  EXPECT_EQ(G->getRegisterCounter(GRF_Argument), 6u);
  VarnexOperand *Third = G->GetGlobalOperand(global("_I2u2"));
  // Components 6 and 7 are z and w of register 1, so the third request fills up the register that
  // the second one opened.
  EXPECT_EQ(Third->Register, 1u);
  EXPECT_EQ(Third->Swizzle, 1754); // .zwww
}

TEST_F(GraphicsTest, VertexOutputsPackedOnRequest) {
  // The node is left empty, so its presence alone switches packing on. Three-component outputs
  // then follow each other directly at 0 and 3, where the default leaves a gap and puts the second
  // at 4.
  M->getOrInsertNamedMetadata("GLSL.PackedVertexOutput");
  VarnexOperand *A = G->GetGlobalOperand(global("_I2vo"));
  VarnexOperand *B = G->GetGlobalOperand(global("_I2vo"));
  EXPECT_EQ(A->Register, 0u);
  EXPECT_EQ(B->Register, 3u);
  EXPECT_EQ(G->getRegisterCounter(GRF_Output14), 6u);
}

// Follows the pair table as it grows: four pairs for the array, one for a dynamic index into it
// and one for a single image. The order of requests matters, because the expected counts and
// registers build on each other.
TEST_F(GraphicsTest, ImageSamplerPairs) {
  LoadInst *S1 = cast<LoadInst>(inst("s1"));
  VarnexGenerator::ImageSamplerPair P1 = G->GetImageSamplerPair(S1);
  // Asking for one element creates the pairs of the whole array, so elements 0 to 3 get
  // consecutive registers and element 1 is register 1.
  EXPECT_EQ(G->getImageSamplerPairs().size(), 4u);
  EXPECT_EQ(G->getRegisterCounter(GRF_Sampler), 4u);
  EXPECT_EQ(P1.first->RegisterType, VRT_Sampler);
  EXPECT_EQ(P1.second->RegisterType, VRT_Image);
  EXPECT_EQ(P1.first->Register, 1u);
  EXPECT_EQ(P1.second->Register, 1u);
  EXPECT_EQ(P1.first->Swizzle, VX_SWIZZLE_XYZW);
  EXPECT_EQ(P1.first->ComponentCount, 1u);
  EXPECT_EQ(P1.first->Format, VXFMT_F32);

  // The same element through another load is the same pair.
  VarnexGenerator::ImageSamplerPair P2 = G->GetImageSamplerPair(inst("s2"));
  EXPECT_EQ(P2, P1);
  EXPECT_EQ(G->getImageSamplerPairs().size(), 4u);
  EXPECT_EQ(G->GetSamplerOperand(S1), P1.first);
  EXPECT_EQ(G->GetImageOperand(S1), P1.second);
  // The element's address is bound once, to the image-side operand.
  VarnexOperand *Bound = G->FindValueOperand(inst("e1"));
  ASSERT_NE(Bound, nullptr);
  EXPECT_EQ(Bound->RegisterType, VRT_Image);
  EXPECT_EQ(Bound->Register, 1u);

  // A dynamic index makes one new pair that carries the index temporary.
  size_t Before = VF->Instructions.size();
  VarnexGenerator::ImageSamplerPair D = G->GetImageSamplerPair(inst("sd"));
  EXPECT_EQ(G->getImageSamplerPairs().size(), 5u);
  // Register 0 is the base of the array; the element is chosen at run time through the index
  // operand, which both halves of the pair share.
  EXPECT_EQ(D.first->Register, 0u);
  EXPECT_EQ(D.second->Register, 0u);
  EXPECT_EQ(D.first->PointerKind, VPK_Offset);
  ASSERT_NE(D.first->IndexOperand, nullptr);
  EXPECT_EQ(D.first->IndexOperand, D.second->IndexOperand);
  EXPECT_TRUE(D.first->IndexOperand->isTemporary());
  EXPECT_EQ(D.first->IndexOperand->Format, VXFMT_U32);
  // The single added instruction copies %i into the unsigned index temporary.
  ASSERT_EQ(VF->Instructions.size(), Before + 1);
  EXPECT_EQ(VF->Instructions.back()->Opcode, 158u);
  EXPECT_EQ(VF->Instructions.back()->Dest, D.first->IndexOperand);

  // Asked again, the pair stays and its index is copied in once more.
  EXPECT_EQ(G->GetImageSamplerPair(inst("sd")), D);
  EXPECT_EQ(G->getImageSamplerPairs().size(), 5u);
  EXPECT_EQ(VF->Instructions.size(), Before + 2);
  // The dynamic pair reuses the array's registers, so it must not advance the sampler counter.
  EXPECT_EQ(G->getRegisterCounter(GRF_Sampler), 4u);

  // A single image gets one pair of its own.
  VarnexGenerator::ImageSamplerPair I =
      G->GetImageSamplerPair(global("_I3img"));
  // Registers 0 to 3 belong to the array, so the image gets 4. The pairs now number 4 + 1 + 1 = 6.
  EXPECT_EQ(I.first->Register, 4u);
  EXPECT_EQ(G->getImageSamplerPairs().size(), 6u);
}

TEST_F(GraphicsTest, GraphicsValueOperands) {
  // Graphics kernel arguments are temporaries; a load of a pointer stands
  // for its address.
  VarnexOperand *I = G->GetValueOperand(arg(0));
  EXPECT_EQ(I->RegisterType, VRT_Temporary);
  Instruction *Relaxed = inst("relaxed");
  // The two additions have identical operands, so this flag alone accounts for the half-precision
  // format of the first and the full precision of the second.
  kvt::setVxFastMath(*Relaxed, kvt::VXFM_RelaxedPrecision);
  EXPECT_EQ(G->GetValueOperand(Relaxed)->Format, VXFMT_F16);
  EXPECT_EQ(G->GetValueOperand(inst("full"))->Format, VXFMT_F32);
  // The image argument is image state.
  VarnexOperand *Img = G->GetValueOperand(arg(1));
  EXPECT_EQ(Img->ComponentCount, 8u);
  EXPECT_EQ(Img->Qualifier, 2);
}

const char *FragmentIR = R"(
define void @glsl_main() {
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!blend.reserve_temp = !{}
)";

const char *FrameIR = R"(
define void @glsl_main() {
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Frame"}
)";

// Checks where the register counters stand after a reset for two shader types. Each load replaces
// the module, the analysis and the generator made in SetUp, so nothing carries over between the
// two halves.
TEST_F(GraphicsTest, ResetByExecutionModel) {
  load(FragmentIR, "glsl_main");
  EXPECT_EQ(CI->mExecutionModel, ComputeInfo::EM_Fragment);
  uint32_t Reserved = CI->getStackSizeRequirements(Kernel);
  EXPECT_GE(Reserved, 4u);
  EXPECT_EQ(G->getRegisterCounter(GRF_Input13), 0u);
  // Loading has already reset the state once. The second reset shows that the counter is set to
  // the reserved amount and not increased by it again.
  G->ResetKernelState(Kernel);
  // The reserve is rounded up to whole registers so that the first temporary starts on a fresh
  // one. A reserve of 5 components, for example, would give a counter of 8 and a first temporary
  // in register 2.
  EXPECT_EQ(G->getRegisterCounter(GRF_Temporary), alignTo(Reserved, 4));
  EXPECT_EQ(G->NewTempOperand(VXFMT_F32, 1)->Register,
            alignTo(Reserved, 4) / 4);

  load(FrameIR, "glsl_main");
  G->ResetKernelState(Kernel);
  // The Frame type begins with three input components already taken, where Fragment begins with
  // none, and it reserves no temporaries.
  EXPECT_EQ(G->getRegisterCounter(GRF_Input13), 3u);
  EXPECT_EQ(G->getRegisterCounter(GRF_Temporary), 0u);
}

//===----------------------------------------------------------------------===//
// Device-side enqueue tables
//===----------------------------------------------------------------------===//

const char *EnqueueIR = R"(
define void @e1(i32 %a, i32 %b) {
  ret void
}
define void @e2(float addrspace(1)* %p) {
  ret void
}
define void @k(i32 %i) {
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (i32)* @k}
!opencl.enqueued_kernels = !{!1, !2}
!1 = !{void (i32, i32)* @e1}
!2 = !{void (float addrspace(1)*)* @e2}
)";

// Runs one set of checks on the enqueue tables for both pointer widths. The first request
// allocates all the tables, and later ones only form operands that point into them.
class EnqueueTest : public vxtest::GeneratorFixture {
protected:
  void check(bool Pointers32) {
    // This has to precede load, which passes the machine to the generator's constructor. In the
    // 64-bit case no machine is made, so the generator is given a null one and its default width
    // applies.
    if (Pointers32)
      makeTargetMachine(true);
    load(EnqueueIR);
    ASSERT_EQ(CI->mEnqueuedKernels.size(), 2u);
    // Components per pointer, at 32 bits each.
    unsigned P = Pointers32 ? 1 : 2;
    VarnexOperand *Index = G->GetImmediateOperand(1, VXFMT_S32);
    // The first argument picks the enqueued kernel and the second the table slot. Slot numbers are
    // six below the numbers getEnqueueTable takes, so slot 3 is table 9.
    VarnexOperand *E = G->AllocateEnqueuedKernelRegisters(Index, 0);

    // The three address tables hold 64-bit device addresses whatever the
    // pointer width.
    const uint32_t Sizes[] = {4, 4, 4, 2 * P, 2, 2, 2, 36, 3};
    uint32_t Register = 0;
    for (unsigned K = 0; K < VarnexGenerator::NumEnqueueTables; ++K) {
      VarnexOperand *T = G->getEnqueueTable(6 + K);
      ASSERT_NE(T, nullptr);
      EXPECT_EQ(T->ComponentCount, Sizes[K]) << K;
      EXPECT_EQ(T->Register, Register) << K;
      EXPECT_EQ(T->Swizzle, VX_SWIZZLE_XXXX) << K; // a whole register
      EXPECT_EQ(T->RegisterType, VRT_Banked);
      EXPECT_EQ(T->Qualifier, 3);
      EXPECT_EQ(T->Format, VXFMT_S32);
      // Each table starts on a fresh register, so its size is rounded up to fours: 2 components
      // take one register and 36 take nine.
      Register += (Sizes[K] + 3) / 4;
    }
    // The numbers just outside the range of tables, 6 to 14, must give null.
    EXPECT_EQ(G->getEnqueueTable(5), nullptr);
    EXPECT_EQ(G->getEnqueueTable(15), nullptr);

    // Kernel 1 of the first address table: one address further.
    EXPECT_EQ(E->ComponentCount, 2u);
    // An address spans two components, so kernel 1 starts at component 1 * 2 = 2 of register 0.
    // That is swizzle 1690, or .zwzw, and since the constant index is folded into it no index
    // operand is needed.
    EXPECT_EQ(E->ElementWidth, 2u);
    EXPECT_EQ(E->Register, 0u);
    EXPECT_EQ(E->IndexOperand, nullptr);
    EXPECT_EQ(E->Swizzle, 1690);

    // The other slots read one component per element.
    VarnexOperand *Fourth = G->AllocateEnqueuedKernelRegisters(Index, 3);
    EXPECT_EQ(Fourth->ElementWidth, 1u);
    EXPECT_EQ(Fourth->Register, G->getEnqueueTable(9)->Register);
    // With one component per element, index 1 is the y component of the table's first register.
    EXPECT_EQ(Fourth->Swizzle, VX_SWIZZLE_YYYY);
    VarnexOperand *Count = G->AllocateEnqueuedKernelRegisters(Index, 6);
    EXPECT_EQ(Count->Register, G->getEnqueueTable(12)->Register);
    EXPECT_EQ(Count->ComponentCount, 1u);

    // Later requests reuse the tables.
    uint32_t Counter = G->getRegisterCounter(GRF_Enqueue);
    G->AllocateEnqueuedKernelRegisters(Index, 1);
    EXPECT_EQ(G->getRegisterCounter(GRF_Enqueue), Counter);

    // A dynamic index stays an index.
    VarnexOperand *Temp = G->NewTempOperand(VXFMT_S32, 1);
    VarnexOperand *Dyn = G->AllocateEnqueuedKernelRegisters(Temp, 2);
    // A temporary's value is unknown here, so it cannot be folded into register and swizzle as the
    // constant was; the register stays at the start of the table.
    EXPECT_EQ(Dyn->IndexOperand, Temp);
    EXPECT_EQ(Dyn->Register, G->getEnqueueTable(8)->Register);
  }
};

TEST_F(EnqueueTest, TablesWith64BitPointers) { check(false); }
TEST_F(EnqueueTest, TablesWith32BitPointersHoldWholeAddresses) { check(true); }

} // namespace
