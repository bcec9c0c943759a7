//===- IntrinsicRecordTest.cpp - Records of the intrinsic translation -----===//

#include "test/unit/Handlers/HandlerFixture.h"

#include "ComputeInfo.h"

#include <cstdint>
#include <string>

using namespace llvm;
using namespace vxtest;

namespace {

// Feeds small IR kernels through the generator and checks the records that pile up in
// VF->Instructions: opcode, source and destination formats, and immediates. The usual path is the
// fixture's translate with IR text, then a look at the records from index 1 on. Tests that depend
// on the API set CI->mAPI after the module is loaded and then call TranslateInstruction
// themselves, since the choice is read during translation.
class IntrinsicRecords : public HandlerFixture {};

// Bit by bit, the plain way.
uint32_t referenceReverse(uint32_t V) {
  uint32_t R = 0;
  for (unsigned K = 0; K < 32; ++K)
    if (V & (uint32_t(1) << K))
      R |= uint32_t(1) << (31 - K);
  return R;
}

TEST_F(IntrinsicRecords, ConstantBitReversalFolds) {
  for (uint32_t V : {0u, 1u, 0xFFu, 0x80000000u, 0x12345678u, 0xDEADBEEFu,
                     0xFFFFFFFFu, 0x00010000u}) {
    // The constant is written as signed decimal, so 0xFFFFFFFF appears as -1 and 0x80000000 as
    // -2147483648, both inside the i32 range.
    translate("define void @k() {\n"
              "  %r = call i32 @llvm.bitreverse.i32(i32 " +
              std::to_string(int32_t(V)) +
              ")\n  ret void\n}\n"
              "declare i32 @llvm.bitreverse.i32(i32)\n");
    // Fatal on purpose: the next line indexes record 1, which must exist.
    ASSERT_EQ(VF->Instructions.size(), 2u) << V;
    const VarnexInst *I = VF->Instructions[1];
    EXPECT_EQ(I->Opcode, 158u);
    ASSERT_TRUE(I->Sources[0]->isImmediate());
    EXPECT_EQ(I->Sources[0]->Register, referenceReverse(V)) << V;
  }
}

TEST_F(IntrinsicRecords, GraphicsModulesTakeTheirOwnTrigAndLog) {
  const struct {
    const char *Name;
    uint32_t OpenCL, Graphics;
  } Rows[] = {{"cos", 36, 32}, {"sin", 35, 31}, {"log2", 230, 13}};
  for (const auto &Row : Rows)
    for (bool Graphics : {false, true}) {
      std::string N = Row.Name;
      // Runs on each pass because the count below expects exactly two records, so nothing from an
      // earlier row or API may remain.
      makeTargetMachine(false);
      load("define void @k(float %f) {\n  %r = call float @llvm." + N +
           ".f32(float %f)\n  ret void\n}\ndeclare float @llvm." + N +
           ".f32(float)\n");
      // Must come between load and TranslateInstruction. The other pass keeps the API that the
      // setup left and expects the OpenCL column.
      if (Graphics)
        CI->mAPI = ComputeInfo::API_GLSL;
      G->TranslateInstruction(*inst("r"));
      ASSERT_EQ(VF->Instructions.size(), 2u);
      EXPECT_EQ(VF->Instructions[1]->Opcode,
                Graphics ? Row.Graphics : Row.OpenCL)
          << N;
    }
}

TEST_F(IntrinsicRecords, SignModesOfTheTable) {
  translate("define void @k(i32 %a) {\n"
            "  %r = call i32 @llvm.zrc.dsx.i32(i32 %a)\n"
            "  %s = call i32 @llvm.zrc.frac.i32(i32 %a)\n"
            "  ret void\n}\n"
            "declare i32 @llvm.zrc.dsx.i32(i32)\n"
            "declare i32 @llvm.zrc.frac.i32(i32)\n");
  ASSERT_EQ(VF->Instructions.size(), 3u);
  // Both calls take and return plain i32, which has no sign in IR, so the signedness in these
  // formats can only come from the intrinsic itself.
  EXPECT_EQ(VF->Instructions[1]->Sources[0]->Format, uint32_t(VXFMT_U32));
  EXPECT_EQ(VF->Instructions[1]->Dest->Format, uint32_t(VXFMT_U32));
  EXPECT_EQ(VF->Instructions[2]->Sources[0]->Format, uint32_t(VXFMT_S32));
  EXPECT_EQ(VF->Instructions[2]->Dest->Format, uint32_t(VXFMT_S32));
}

// Constant copies of narrow elements whose bytes end inside a word: the
// burst takes that word too and every element is spread.
TEST_F(IntrinsicRecords, NarrowConstantCopyKeepsTrailingBytes) {
  // Words is the byte length rounded up to whole 4-byte words: five i8 are 5 bytes and three i16
  // are 6, both giving 2. Eight i8 fill 2 words exactly, the case with no tail.
  const struct {
    const char *Type;
    unsigned Count, Words, Elements;
  } Rows[] = {{"i8", 5, 2, 5}, {"i16", 3, 2, 3}, {"i8", 8, 2, 8}};
  for (const auto &Row : Rows) {
    std::string T = Row.Type;
    translate("define void @k(" + T + " addrspace(3)* %l, " + T +
              " addrspace(1)* align 4 %g) {\n"
              "  %e = call i32 @llvm.zrc.asynccopy.p3" +
              T + ".p1" + T + "(" + T + " addrspace(3)* %l, " + T +
              " addrspace(1)* %g, i32 " + std::to_string(Row.Count) +
              ")\n  ret void\n}\n"
              "declare i32 @llvm.zrc.asynccopy.p3" +
              T + ".p1" + T + "(" + T + " addrspace(3)*, " + T +
              " addrspace(1)*, i32)\n");
    CI->mAPI = ComputeInfo::API_RenderScript; // bursts whatever the shape
    keepInstructions(1);
    G->TranslateInstruction(*inst("e"));
    unsigned Bursts = 0, Spread = 0;
    uint32_t Words = 0;
    // Words keeps the value of the last burst seen, so it is meaningful only together with the
    // check that there was exactly one. Records that read the register they write are not counted
    // as spreads, which leaves one per element.
    for (const VarnexInst *I : VF->Instructions) {
      if (I->Opcode == 232) {
        ++Bursts;
        Words = I->Sources[2]->Register;
      }
      // Every element's component is written once by its last record.
      if ((I->Opcode == 62 || I->Opcode == 67) && I->Dest &&
          I->Dest->RegisterType == VRT_Memory && I->Sources[0] != I->Dest)
        ++Spread;
    }
    EXPECT_EQ(Bursts, 1u) << T << " x " << Row.Count;
    EXPECT_EQ(Words, Row.Words) << T << " x " << Row.Count;
    EXPECT_EQ(Spread, Row.Elements) << T << " x " << Row.Count;
  }
}

} // namespace
