//===- DispatchTest.cpp - Which records each common built-in becomes ------===//

#include "test/unit/Handlers/HandlerFixture.h"

#include "lowering/LoweringTables.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace llvm;
using namespace vxtest;

namespace {

// Lowers small kernels written as IR text and checks the machine records that come out. The
// fixture's translation leaves the emitted records in VF and the generator in G, so expectations
// on opcodes, operands and validity have to follow the translation they belong to. Table rows
// cover calls where the opcode list says enough, and separate tests look into operands where it
// does not, such as a swapped destination. The half tests go further: one runs the records in the
// evaluator, and another sets the API between loading and translating.
struct Row {
  const char *Declare; // declarations the body needs
  const char *Body;    // the kernel's body, without ret
  const char *Opcodes; // the records, in order
};

class CommonDispatch : public HandlerFixture {
protected:
  // Rows may name %x, %y, %n and %v freely because they are parameters of the wrapping kernel. A
  // body that needs other operands has to pass its own Params, and its result has to be called
  // something else than those four.
  std::string lower(const Row &R,
                    const char *Params = "float %x, float %y, "
                                         "i32 %n, <2 x float> %v") {
    translate(std::string(R.Declare) + "\ndefine void @k(" + Params + ") {\n" +
              R.Body + "\n  ret void\n}\n");
    return opcodes();
  }
};

// The fence rows show how the flags argument picks the records: 3 gives the global and the local
// fence, 2 the global one alone, and 0 nothing. A flags value known only at run time, %n, has to
// give both. The tangent and natural logarithm rows expect a division after the basic operation,
// and the two-component sine still takes a single sincos record.
TEST_F(CommonDispatch, MathWorkItemFenceAndHalfRows) {
  const Row Rows[] = {
      {"declare float @_Z10native_cosf(float)",
       "%r = call float @_Z10native_cosf(float %x)", "sincos(30)"},
      {"declare float @_Z8half_cosf(float)",
       "%r = call float @_Z8half_cosf(float %x)", "cos.half(34)"},
      {"declare float @_Z8half_sinf(float)",
       "%r = call float @_Z8half_sinf(float %x)", "sin.half(33)"},
      {"declare float @_Z11native_sqrtf(float)",
       "%r = call float @_Z11native_sqrtf(float %x)", "sqrt(59)"},
      {"declare float @_Z10native_tanf(float)",
       "%r = call float @_Z10native_tanf(float %x)", "sincos(30) div(58)"},
      {"declare float @_Z12native_recipf(float)",
       "%r = call float @_Z12native_recipf(float %x)", "rcp(10)"},
      {"declare float @_Z13native_divideff(float, float)",
       "%r = call float @_Z13native_divideff(float %x, float %y)", "div(58)"},
      {"declare float @_Z11native_log2f(float)",
       "%r = call float @_Z11native_log2f(float %x)", "log2(13)"},
      {"declare float @_Z10native_logf(float)",
       "%r = call float @_Z10native_logf(float %x)", "log2(13) div(58)"},
      {"declare <2 x float> @_Z10native_sinDv2_f(<2 x float>)",
       "%r = call <2 x float> @_Z10native_sinDv2_f(<2 x float> %v)",
       "sincos(30)"},
      {"declare i32 @_Z12get_work_dimv()", "%r = call i32 @_Z12get_work_dimv()",
       "mov(158)"},
      {"declare i64 @_Z14get_num_groupsj(i32)",
       "%r = call i64 @_Z14get_num_groupsj(i32 1)", "mov(158) mov(158)"},
      {"declare void @_Z9mem_fencej(i32)", "call void @_Z9mem_fencej(i32 3)",
       "fence.global(199) fence.local(197)"},
      {"declare void @_Z14read_mem_fencej(i32)",
       "call void @_Z14read_mem_fencej(i32 2)", "fence.global(199)"},
      {"declare void @_Z15write_mem_fencej(i32)",
       "call void @_Z15write_mem_fencej(i32 %n)",
       "fence.global(199) fence.local(197)"},
      {"declare void @_Z9mem_fencej(i32)", "call void @_Z9mem_fencej(i32 0)",
       ""},
  };
  for (const Row &R : Rows) {
    // Names the failing row, since all rows share the expectations below.
    SCOPED_TRACE(R.Body);
    EXPECT_EQ(lower(R), R.Opcodes);
    EXPECT_TRUE(G->isKernelValid());
  }
}

// The sine and cosine pair: sin writes the first destination, cos the
// second.
TEST_F(CommonDispatch, SineAndCosineDestinations) {
  for (bool Cos : {false, true}) {
    translate(std::string("declare float @f(float)\n") +
              "declare float @_Z10native_" + (Cos ? "cos" : "sin") +
              "f(float)\ndefine void @k(float %x) {\n  %r = call float "
              "@_Z10native_" +
              (Cos ? "cos" : "sin") + "f(float %x)\n  ret void\n}\n");
    const VarnexInst *I = VF->Instructions.back();
    // Checked fatally, because the lines below read Dest2, which belongs to the sincos record.
    ASSERT_EQ(I->Opcode, 30u);
    const VarnexOperand *R = G->FindValueOperand(inst("r"));
    EXPECT_EQ((Cos ? I->Dest2 : I->Dest)->Register, R->Register);
    // The unwanted result needs a register of its own. If both destinations named the register of
    // %r, one result would overwrite the other.
    EXPECT_NE((Cos ? I->Dest : I->Dest2)->Register, R->Register);
  }
}

// Names outside the families are left to the API's lowering, and a native_
// letter without a lowering too.
TEST_F(CommonDispatch, UnknownNamesAreNotLowered) {
  for (const char *Name :
       {"_Z10native_expf", "_Z8half_expf", "_Z11native_powrf", "_Z3fooi"}) {
    SCOPED_TRACE(Name);
    translate(std::string("declare float @") + Name +
              "(float)\ndefine void @k(float %x) {\n  %r = call float @" +
              Name + "(float %x)\n  ret void\n}\n");
    // The translation has already dealt with the call once. The count is taken after that, so the
    // direct call below is measured alone: it must return false and leave no half-built records
    // behind.
    size_t Before = VF->Instructions.size();
    EXPECT_FALSE(LowerBuiltinCall(*G, *cast<CallInst>(inst("r"))));
    EXPECT_EQ(VF->Instructions.size(), Before);
  }
}

TEST_F(CommonDispatch, NumGroupsWithVariableDimensionSwitches) {
  // The dimension is unknown here, so two cases and a default write the result in separate arms of
  // a switch. The result is i32 and takes one mov per arm, where the i64 row with constant
  // dimension 1 in the table above takes two.
  translate("declare i32 @_Z14get_num_groupsj(i32)\n"
            "define void @k(i32 %n) {\n"
            "  %r = call i32 @_Z14get_num_groupsj(i32 %n)\n  ret void\n}\n");
  EXPECT_EQ(opcodes(), "switch(149) case(150) mov(158) break(130) case(150) "
                       "mov(158) break(130) default(151) mov(158) break(130) "
                       "endswitch(152)");
}

// A fake half of a truncated float is the float itself: one copy.
// The fake form of a truncation is the half it rounded to, not the float
// it was rounded from: run, the value comes back as that half.
TEST_F(CommonDispatch, FakeHalfOfTruncationIsTheRoundedHalf) {
  translate("declare half @__GetFakeHalf1(half)\n"
            "define void @k(float %x) {\n"
            "  %h = fptrunc float %x to half\n"
            "  %r = call half @__GetFakeHalf1(half %h)\n"
            "  %f = fpext half %r to float\n  ret void\n}\n");
  // The first input lies just above the midpoint between 1 and the next half, 1 + 2^-10, so it
  // rounds up; without the 2^-20 it would be a tie and go to the even 1.0. -3 is exact, 70000 is
  // beyond the largest finite half, 65504, and 1.125 * 2^-25 lies just over half of the smallest
  // subnormal half, 2^-24, so it rounds up to that.
  const struct {
    float In, Half;
  } Cases[] = {{1.0f + 0x1p-11f + 0x1p-20f, 1.0f + 0x1p-10f},
               {-3.0f, -3.0f},
               {70000.0f, INFINITY},
               {0x1.2p-25f, 0x1p-24f}};
  for (const auto &C : Cases) {
    // The kernel is translated once, but each case gets a new machine, so no register value
    // carries over from the case before.
    vxeval::Machine Mach;
    uint32_t In, Want;
    // Inputs and results are compared as bit patterns, which makes the check exact for infinity
    // and for the sign as well.
    std::memcpy(&In, &C.In, 4);
    std::memcpy(&Want, &C.Half, 4);
    poke(Mach, G->GetValueOperand(arg(0)), 0, In);
    run(Mach);
    EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("f")), 0), Want) << C.In;
  }
}

TEST_F(CommonDispatch, HalfWrappersConvertPerComponent) {
  translate("declare <2 x half> @__GetTrueHalf2(<2 x half>)\n"
            "declare <2 x half> @__GetFakeHalf2(<2 x half>)\n"
            "define void @k(<2 x half> %h) {\n"
            "  %t = call <2 x half> @__GetTrueHalf2(<2 x half> %h)\n"
            "  %f = call <2 x half> @__GetFakeHalf2(<2 x half> %h)\n"
            "  ret void\n}\n");
  // Three zeroes are made once per call, not once per component. After them each of the two
  // components takes mov, conversion and mov; the true form packs and the fake form unpacks.
  const std::string Zeroes = "mov(158) mov(158) mov(158) ";
  EXPECT_EQ(opcodes(), Zeroes +
                           "mov(158) pack(168) mov(158) mov(158) "
                           "pack(168) mov(158) " +
                           Zeroes +
                           "mov(158) unpack(166) mov(158) mov(158) "
                           "unpack(166) mov(158)");
}

} // namespace

namespace {

// RenderScript wants values beyond 65505 in magnitude as half infinities,
// and converts with final flag 0.
TEST_F(CommonDispatch, TrueHalfInRenderScriptClampsToInfinity) {
  for (bool RS : {false, true}) {
    SCOPED_TRACE(RS);
    // The steps of a translation are spelled out here because the API has to be changed after the
    // module is loaded and before the first instruction is lowered.
    makeTargetMachine(false);
    load("declare half @__GetTrueHalf1(half)\n"
         "define void @k(half %h) {\n"
         "  %r = call half @__GetTrueHalf1(half %h)\n  ret void\n}\n");
    if (RS)
      CI->mAPI = ComputeInfo::API_RenderScript;
    for (Instruction &I : instructions(*Kernel))
      if (!I.isTerminator())
        G->TranslateInstruction(I);
    // The clamp follows the complete conversion, so the records before it are the same for both
    // APIs and the fixed indices below hold in both rounds.
    std::string Clamp = " lt(54) select(56) abs(28) lt(54) select(56)";
    EXPECT_EQ(opcodes(), "mov(158) mov(158) mov(158) mov(158) pack(168) "
                         "mov(158)" +
                             (RS ? Clamp : std::string()));
    // The label takes index 0 and four movs take 1 to 4, which puts the pack at 5. With the clamp,
    // the mov is 6, the first lt 7 and the first select 8; abs, lt and select follow up to 11.
    const VarnexInst *Pack = VF->Instructions[5]; // after the label record
    ASSERT_EQ(Pack->Opcode, 168u);
    EXPECT_EQ(Pack->Sources[3]->Register, RS ? 0u : 1u);
    if (RS) {
      const VarnexInst *Limit = VF->Instructions[VF->Instructions.size() - 2];
      // These are the bits of 65505.0f: 0x477FE000 is 65504, and one step of the last mantissa bit
      // is 1/256 at this size, so 0x100 steps add 1.
      EXPECT_EQ(Limit->Sources[0]->Register, 0x477FE100u);
      const VarnexInst *Sign = VF->Instructions[8];
      // The two choices are the half bit patterns of minus and plus infinity, in that order.
      EXPECT_EQ(Sign->Sources[1]->Register, 0xFC00u);
      EXPECT_EQ(Sign->Sources[2]->Register, 0x7C00u);
    }
  }
}

} // namespace
