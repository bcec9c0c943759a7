//===- ProgramPrinterTest.cpp - The stable text of an instruction stream --===//

#include "ZrcTestSupport.h"

#include "ComputeProgram.h"
#include "platform/zrc/ProgramPrinter.h"

#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace zrctest;

namespace {

// Compares the printer's text for hand-built streams, a broken list and a kernel record with exact
// strings. Each case adds records to a Stream, sets through references what the arguments of add
// cannot express, and calls link to get the list the printer walks. The first case also compiles
// the stream it has printed, so its expected text describes a program the library accepts.
TEST(ProgramPrinterTest, GoldenText) {
  Stream S;
  openKernel(S);
  S.add(158, temp(3), 0x3, {bank(18, 0, XYZW)});
  // The reference points into the stream's vector, so edits through it have to come before the
  // next add, which may move the records.
  VarnexInputInst &Mul =
      S.add(4, temp(4, XXXX), 0x1, {temp(3, XXXX), imm(0x3E800000, F32)});
  Mul.Src[0].Modifiers = VX_INPUT_SRC_NEGATE;
  Mul.TypeBits = 0x1100;
  Mul.Dest.ExtraFlag = 1;
  Mul.Line = 7;
  // Opcode 62 is untyped, so add drops the operands' formats and the expected line shows no ":f32"
  // or ":u32".
  S.add(62, temp(5, XXXX), 0x1, {temp(4, XXXX), imm(0xFF)});
  Operand Mem;
  Mem.Type = RtMemory;
  Mem.Swizzle = ZZZZ;
  Mem.Format = U32;
  Mem.Qualifier = 1;
  Mem.Indexed = true;
  Mem.IndexRegister = 7;
  Mem.Width = 2;
  S.add(158, temp(6, XXXX, U32), 0x1, {Mem});
  VarnexInputInst &Add =
      S.add(1, temp(8, XXXX, U32), 0x1,
            {temp(9, XXXX, U32), temp(9, YYYY, U32), imm(16)});
  fill(Add.Dest2, temp(8, YYYY, U32), true);
  Add.Dest2.WriteMask = 0x2;
  S.add(124, {});

  const char *Expected =
      "   0: func(133) <- lbl-1.xxxx\n"
      "   1: label(143) <- lbl0.xxxx\n"
      "   2: mov(158) r3.xy__:f32 <- c0@q18.xyzw:s32\n"
      "   3: mul(4) r4.x___:f32 <- r3.xxxx:f32{m=0x08}, "
      "imm(0x3E800000).xxxx:f32 type=0x1100 extra=1 line=7\n"
      "   4: and(62) r5.x___ <- r4.xxxx, imm(0x000000FF).xxxx\n"
      "   5: mov(158) r6.x___:u32 <- mem0@q1[idx7*2].zzzz:u32\n"
      "   6: add.addr(1) r8.x___:u32, r8._y__:u32 <- r9.xxxx:u32, "
      "r9.yyyy:u32, imm(0x00000010).xxxx:u32\n"
      "   7: ret(124)\n";
  EXPECT_EQ(llvm::printVarnexProgramToString(S.link()), Expected);

  // What the printer shows is what the library accepts.
  Compile C;
  EXPECT_EQ(C.run(S.at(0)), 0u);
}

TEST(ProgramPrinterTest, UnknownOpcodesAndBrokenLists) {
  Stream S;
  S.add(999, {temp(1, XXXX)});
  S.add(124, {});
  VarnexInputInst *First = S.link();
  // Record 0 has a null Prev, so the step back to it fails the link check and ends the text; a
  // walk by Next alone would circle.
  S.at(1)->Next = S.at(0);
  EXPECT_EQ(llvm::printVarnexProgramToString(First),
            "   0: unknown(999) <- r1.xxxx\n"
            "   1: ret(124)\n"
            "   2: <list broken: back link does not match>\n");
  EXPECT_EQ(llvm::printVarnexProgramToString(nullptr), "");
}

TEST(ProgramPrinterTest, KernelHeader) {
  Stream S;
  openKernel(S);
  S.add(124, {});
  VarnexKernelRecord K;
  memset(&K, 0, sizeof(K));
  char Name[] = "vadd";
  K.Name = Name;
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  llvm::printVarnexKernel(OS, K);
  // The kernel record only points at the list, so the stream must outlive the second print.
  K.InputInstructions = S.link();
  llvm::printVarnexKernel(OS, K);
  EXPECT_EQ(OS.str(), "kernel vadd\n"
                      "  <no instructions>\n"
                      "kernel vadd\n"
                      "   0: func(133) <- lbl-1.xxxx\n"
                      "   1: label(143) <- lbl0.xxxx\n"
                      "   2: ret(124)\n");
}

} // namespace
