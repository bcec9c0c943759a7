//===- OpcodeTableTest.cpp - Every opcode row reaches every reader --------===//
//
// Walks include/VarnexOpcodes.def: each row must have the stand-in's
// descriptor with the row's counts and flags, a printed name the printer
// uses, and either semantics in the emulator, run by the handler of the
// row's family, or, when the row says NOT_EMULATED, the emulator's refusal
// of exactly that opcode.
//
//===----------------------------------------------------------------------===//

#include "platform/vxeval/Evaluator.h"
#include "platform/zrc/ProgramPrinter.h"
#include "platform/zrc/zrc.h"

#include "gtest/gtest.h"

#include <set>
#include <string>

namespace {

enum Emulation { EMULATED, NOT_EMULATED };
using vxeval::OpcodeFamily;

struct Row {
  uint32_t Number;
  uint32_t Enumerator;
  const char *Printed;
  uint32_t Dests, Sources, Flags;
  Emulation Emulated;
  OpcodeFamily Family;
};

const Row Rows[] = {
#define VX_OPCODE_IN_FAMILY(Number, Name, Printed, Dests, Sources, Flags,      \
                            Emulation, Family)                                 \
  {Number,  VXOP_##Name, Printed,   Dests,                                     \
   Sources, Flags,       Emulation, OpcodeFamily::Family},
#include "VarnexOpcodes.def"
};

TEST(OpcodeTable, EveryRowHasItsDescriptorAndName) {
  std::set<std::string> Names;
  uint32_t Previous = 0;
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Printed);
    EXPECT_EQ(R.Enumerator, R.Number);
    if (&R != Rows)
      EXPECT_GT(R.Number, Previous) << "rows ascend by number";
    Previous = R.Number;
    const VarnexInputInstDesc *D = DXMVarnexGetInputInstDesc(R.Number);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->Opcode, R.Number);
    EXPECT_EQ(D->HasDest, R.Dests);
    EXPECT_EQ(D->SourceCount, R.Sources);
    EXPECT_EQ(D->Flags, R.Flags);
    ASSERT_NE(R.Printed[0], '\0');
    EXPECT_STREQ(DXMVarnexGetOpcodeName(R.Number), R.Printed);
    EXPECT_TRUE(Names.insert(R.Printed).second) << "printed name used twice";
  }
  uint32_t Count = 0;
  zrcStandInDescriptors(&Count);
  EXPECT_EQ(Count, std::size(Rows)) << "a descriptor without a row";
}

// The machine dispatches a record by its row's family, so an emulated row
// needs its family's handler; an opcode without a row has no family.
TEST(OpcodeTable, EveryEmulatedRowHasItsFamilysHandler) {
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Printed);
    OpcodeFamily Family;
    ASSERT_TRUE(vxeval::opcodeFamily(R.Number, Family));
    EXPECT_EQ(Family, R.Family);
    if (R.Emulated == EMULATED) {
      EXPECT_TRUE(vxeval::Machine::handlesFamily(R.Family));
    }
  }
  OpcodeFamily Family;
  EXPECT_FALSE(vxeval::opcodeFamily(14, Family));
  EXPECT_FALSE(vxeval::opcodeFamily(0xFFFF, Family));
}

TEST(OpcodeTable, ThePrinterNamesEveryRow) {
  for (const Row &R : Rows) {
    VarnexInputInst I = {};
    I.Opcode = R.Number;
    std::string Text = llvm::printVarnexProgramToString(&I);
    EXPECT_NE(Text.find(std::string(R.Printed) + "(" +
                        std::to_string(R.Number) + ")"),
              std::string::npos)
        << Text;
  }
}

// One record of the opcode alone: immediate sources (14, the one code the
// pack and unpack records know), a temporary destination.
TEST(OpcodeTable, EmulatedRowsRunAndTheOthersAreRefused) {
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Printed);
    VarnexInputInst I = {};
    I.Opcode = R.Number;
    for (unsigned K = 0; K < R.Sources && K < 8; ++K) {
      I.Src[K].RegisterType = VRT_Immediate;
      I.Src[K].Register = 14;
      I.Src[K].Format = VXFMT_U32;
      I.Src[K].ElementWidth = 1;
    }
    if (R.Dests) {
      I.Dest.RegisterType = VRT_Temporary;
      I.Dest.Format = VXFMT_U32;
      I.Dest.WriteMask = 1;
    }
    vxeval::Machine M;
    std::string Error;
    bool Ok = M.run(&I, &Error);
    std::string Refusal = "no semantics for opcode " + std::to_string(R.Number);
    if (R.Emulated == EMULATED) {
      EXPECT_NE(Error, Refusal) << "the row says EMULATED";
    } else {
      EXPECT_FALSE(Ok);
      EXPECT_EQ(Error, Refusal) << "the row says NOT_EMULATED";
    }
  }
}

} // namespace
