//===- ConversionShapeTest.cpp - The records each conversion form becomes -===//

#include "test/unit/Handlers/HandlerFixture.h"

#include <string>

using namespace llvm;
using namespace vxtest;

namespace {

// Lowers one conversion call at a time and looks at the records it became, without running them.
// The mangled name matters as much as the types: i32 has no sign in LLVM IR, so the trailing i or
// j alone tells int from uint.
class ConversionShapes : public HandlerFixture {
protected:
  std::string lower(const std::string &Name, const char *Dest,
                    const char *Source) {
    translate(std::string("declare ") + Dest + " @" + Name + "(" + Source +
              ")\ndefine void @k(" + Source + " %x) {\n  %r = call " + Dest +
              " @" + Name + "(" + Source + " %x)\n  ret void\n}\n");
    // An EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(G->isKernelValid());
    return opcodes();
  }
};

TEST_F(ConversionShapes, Forms) {
  // The opcode column is compared as a whole, so order and count matter. Rounding down an unsigned
  // source equals rounding toward zero, so rtnj expects the same plain move as rtzi.
  struct {
    const char *Name, *Dest, *Source, *Opcodes;
  } Rows[] = {
      {"_Z11convert_inti", "i32", "i32", "mov(158)"},
      {"_Z15convert_int_sati", "i32", "i32", "mov(158)"},
      {"_Z15convert_int_rtef", "i32", "float", "mov(158) mov.rne(159)"},
      {"_Z15convert_int_rtpf", "i32", "float", "ceil(21) mov(158) mov(158)"},
      {"_Z17convert_uchar_satf", "i8", "float", "mov(158) mov(158)"},
      {"_Z17convert_float_rtnj", "float", "i32", "mov(158)"},
      {"_Z17convert_float_rtei", "float", "i32", "mov.rne(159)"},
      {"_Z17convert_float_rtzi", "float", "i32", "mov(158)"},
      {"_Z13convert_floati", "float", "i32", "mov.rne(159)"},
      {"_Z12convert_halff", "half", "float", "mov(158) pack(168) mov(158)"},
      {"_Z16convert_half_rtzf", "half", "float", "mov(158) pack(168) mov(158)"},
      {"_Z12convert_longm", "i64", "i64", "mov(158) mov(158)"},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(lower(R.Name, R.Dest, R.Source), R.Opcodes);
  }
}

// Half conversions: to nearest even unless a direction is asked for.
TEST_F(ConversionShapes, HalfFinalFlag) {
  struct {
    const char *Name;
    uint32_t Flag;
  } Rows[] = {{"_Z12convert_halff", 0},
              {"_Z16convert_half_rtef", 0},
              {"_Z16convert_half_rtzf", 1},
              {"_Z16convert_half_rtpf", 1}};
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.Name);
    lower(R.Name, "half", "float");
    // The pack is the last record but one, since a half conversion ends in pack and a move.
    const VarnexInst *Pack = VF->Instructions[VF->Instructions.size() - 2];
    ASSERT_EQ(Pack->Opcode, 168u);
    EXPECT_EQ(Pack->Sources[1]->Register, 14u);
    // The flag only tells nearest from directed rounding here: rtz and rtp both expect 1.
    EXPECT_EQ(Pack->Sources[3]->Register, R.Flag);
  }
}

TEST_F(ConversionShapes, SaturatingModifierAndSixtyFourBitLimits) {
  lower("_Z17convert_uchar_satf", "i8", "float");
  EXPECT_EQ(VF->Instructions.back()->DestModifier, 3u);
  lower("_Z11convert_intf", "i32", "float");
  EXPECT_EQ(VF->Instructions.back()->DestModifier, 0u);
  for (const char *Name : {"_Z16convert_long_satm", "_Z17convert_ulong_satl"}) {
    SCOPED_TRACE(Name);
    std::string Ops = lower(Name, "i64", "i64");
    // Both names contain "long_sat"; the final m, an unsigned source, is what marks the signed
    // destination.
    bool ToSigned = std::string(Name).find("long_satm") != std::string::npos;
    EXPECT_NE(Ops.find(ToSigned ? "(261)" : "(260)"), std::string::npos) << Ops;
  }
  // One two-word conversion per element of a long2.
  std::string Ops = lower("_Z12convert_int2Dv2_l", "<2 x i32>", "<2 x i64>");
  // Position 0 means that the list starts with these two moves; what follows is left open.
  EXPECT_EQ(Ops.find("mov(158) mov(158)"), 0u) << Ops;
}

} // namespace
