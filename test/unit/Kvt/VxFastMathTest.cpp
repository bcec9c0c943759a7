//===- VxFastMathTest.cpp - The fast-math word and its carriers -----------===//

#include "platform/kvt/VxFastMath.h"

#include "test/common/ParseIR.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace llvm;
using namespace llvm::kvt;

namespace {

// Checks how a fast-math word is stored on an instruction and read back. Five of its bits map to
// LLVM's own flags, while relaxed precision and precise travel as metadata, which also works on
// integer operations. One table of words drives both the pure conversion tests and the
// set-then-get tests on parsed IR. Later tests cover replacing an earlier word, keeping contract
// and afn, and surviving a print and reparse.
static_assert(VXFM_Fast == (VXFM_UnsafeAlgebra | VXFM_NoNaNs | VXFM_NoInfs |
                            VXFM_NoSignedZeros | VXFM_AllowReciprocal),
              "fast is the five LLVM flags");

// The LLVM flags a word writes, as LLVM prints them.
struct FlagCase {
  unsigned Word;
  const char *Flags;
  unsigned ReadBack;
};

// VXFM_UnsafeAlgebra alone turns on all five flags and therefore reads back as VXFM_Fast. The
// relaxed and precise bits have no LLVM flag and read back as 0. Word 38 is 32 + 6: only the 6
// comes back, as nnan and ninf.
const FlagCase FlagCases[] = {
    {0, "", 0},
    {VXFM_UnsafeAlgebra, "reassoc nnan ninf nsz arcp", VXFM_Fast},
    {VXFM_NoNaNs, "nnan", VXFM_NoNaNs},
    {VXFM_NoInfs, "ninf", VXFM_NoInfs},
    {VXFM_NoSignedZeros, "nsz", VXFM_NoSignedZeros},
    {VXFM_AllowReciprocal, "arcp", VXFM_AllowReciprocal},
    {VXFM_RelaxedPrecision, "", 0},
    {VXFM_Precise, "", 0},
    {VXFM_Fast, "reassoc nnan ninf nsz arcp", VXFM_Fast},
    {63, "reassoc nnan ninf nsz arcp", VXFM_Fast},
    {38, "nnan ninf", 6},
    {127, "reassoc nnan ninf nsz arcp", VXFM_Fast},
};

// LLVM prints a space before each flag, so the text is trimmed to match the table. With all seven
// flags set it would print just "fast".
std::string flagText(FastMathFlags FMF) {
  std::string S;
  raw_string_ostream OS(S);
  FMF.print(OS);
  StringRef Text = StringRef(OS.str()).trim();
  return Text.str();
}

TEST(VxFastMathWord, ToAndFromLLVMFlags) {
  for (const FlagCase &C : FlagCases) {
    FastMathFlags FMF = toFastMathFlags(C.Word);
    EXPECT_EQ(flagText(FMF), C.Flags) << C.Word;
    // Contract and afn stay off even for VXFM_Fast, which is why the table lists five names and
    // not "fast".
    EXPECT_FALSE(FMF.allowContract()) << C.Word;
    EXPECT_FALSE(FMF.approxFunc()) << C.Word;
    EXPECT_EQ(fromFastMathFlags(FMF), C.ReadBack) << C.Word;
  }
}

TEST(VxFastMathWord, ContractAndApproxAreNotTheMakersBits) {
  FastMathFlags Contract, Approx, Fast, Reassoc;
  Contract.setAllowContract();
  Approx.setApproxFunc();
  Fast.setFast();
  Reassoc.setAllowReassoc();
  // Flags without a bit in the word vanish on reading, so LLVM's full fast set gives the same word
  // as the five flags. Reassoc alone reads as VXFM_UnsafeAlgebra without the other four, unlike
  // the widening in the opposite direction.
  EXPECT_EQ(fromFastMathFlags(Contract), 0u);
  EXPECT_EQ(fromFastMathFlags(Approx), 0u);
  EXPECT_EQ(fromFastMathFlags(Fast), VXFM_Fast);
  EXPECT_EQ(fromFastMathFlags(Reassoc), VXFM_UnsafeAlgebra);
}

// Parses one function with a plain, a partly flagged, a fast and an integer operation plus a call,
// and indexes them by name. A fresh module per test lets the tests change instructions freely.
class VxFastMathTest : public ::testing::Test {
protected:
  void SetUp() override {
    M = vxtest::parseIR(Ctx, R"(
define float @k(float %x, i32 %n) {
  %plain = fadd float %x, %x
  %clang = fmul contract afn float %x, %x
  %fast = fsub fast float %x, %x
  %int = add i32 %n, %n
  %call = call float @f(float %x)
  ret float %plain
}
declare float @f(float)
)");
    // A fatal failure in SetUp keeps the test body from running, so no test sees a null module.
    ASSERT_TRUE(M);
    // The return has no name and is left out of the map.
    for (Instruction &I : instructions(M->getFunction("k")))
      if (I.hasName())
        Named[I.getName()] = &I;
  }

  // The name must exist in the parsed function: lookup gives null for an unknown one, and it is
  // dereferenced unchecked.
  Instruction &inst(StringRef Name) { return *Named.lookup(Name); }

  // Declared before M so that it is destroyed after it; a module must not outlive its context.
  // Named holds plain pointers into M and owns nothing.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  StringMap<Instruction *> Named;
};

TEST_F(VxFastMathTest, ReadsFlagsNotContractOrAfn) {
  EXPECT_EQ(getVxFastMath(inst("plain")), 0u);
  EXPECT_EQ(getVxFastMath(inst("clang")), 0u);
  EXPECT_EQ(getVxFastMath(inst("fast")), VXFM_Fast);
  // An integer add is not a floating-point operation and has no flags to ask for, so the reader
  // has to yield 0 for it.
  EXPECT_EQ(getVxFastMath(inst("int")), 0u);
}

TEST_F(VxFastMathTest, WordsRoundTripOnFPOperations) {
  // The call counts as a floating-point operation because it returns float, so it can carry flags
  // like the fadd.
  for (const char *Name : {"plain", "call"}) {
    Instruction &I = inst(Name);
    for (const FlagCase &C : FlagCases) {
      // Words are set one after another on the same instruction without clearing, so each must
      // fully replace the last: after 63, word 38 has to leave only nnan and ninf.
      setVxFastMath(I, C.Word);
      // These two bits come back through metadata, so they are added to what the flags alone
      // return.
      unsigned Carried = C.Word & (VXFM_RelaxedPrecision | VXFM_Precise);
      EXPECT_EQ(getVxFastMath(I), C.ReadBack | Carried)
          << Name << " " << C.Word;
      EXPECT_EQ(flagText(I.getFastMathFlags()), C.Flags)
          << Name << " " << C.Word;
    }
  }
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(VxFastMathTest, SettingKeepsLLVMsOwnFlags) {
  Instruction &I = inst("clang");
  // The word owns only its own bits: contract and afn were in the IR and must remain, though they
  // never show in the word read back.
  setVxFastMath(I, VXFM_NoNaNs | VXFM_Precise);
  FastMathFlags FMF = I.getFastMathFlags();
  EXPECT_TRUE(FMF.allowContract());
  EXPECT_TRUE(FMF.approxFunc());
  EXPECT_TRUE(FMF.noNaNs());
  EXPECT_FALSE(FMF.noInfs());
  EXPECT_EQ(getVxFastMath(I), VXFM_NoNaNs | VXFM_Precise);

  Instruction &Fast = inst("fast");
  // The IR keyword fast sets all seven flags. Writing one bit clears the other four that the word
  // covers, reassoc among them, but leaves contract.
  setVxFastMath(Fast, VXFM_NoInfs);
  EXPECT_EQ(getVxFastMath(Fast), VXFM_NoInfs);
  EXPECT_TRUE(Fast.getFastMathFlags().allowContract());
  EXPECT_FALSE(Fast.getFastMathFlags().allowReassoc());
}

TEST_F(VxFastMathTest, MetadataCarriesRelaxedAndPrecise) {
  // Integer operations have no LLVM flags but still carry the two bits.
  Instruction &I = inst("int");
  // The five flag bits are dropped here without error, as an integer add has nowhere to keep them.
  setVxFastMath(I, VXFM_Fast | VXFM_RelaxedPrecision | VXFM_Precise);
  EXPECT_EQ(getVxFastMath(I), VXFM_RelaxedPrecision | VXFM_Precise);
  MDNode *Relaxed = I.getMetadata("KVT::RelaxedPrecision");
  ASSERT_NE(Relaxed, nullptr);
  // The node is empty: its presence alone is the signal.
  EXPECT_EQ(Relaxed->getNumOperands(), 0u);
  EXPECT_NE(I.getMetadata("KVT::Precise"), nullptr);

  // A bit missing from the new word removes its metadata, so 0 leaves no node behind.
  setVxFastMath(I, VXFM_Precise);
  EXPECT_EQ(I.getMetadata("KVT::RelaxedPrecision"), nullptr);
  EXPECT_EQ(getVxFastMath(I), VXFM_Precise);
  setVxFastMath(I, 0);
  EXPECT_FALSE(I.hasMetadataOtherThanDebugLoc());
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(VxFastMathTest, CarriersSurviveTextRoundTrip) {
  setVxFastMath(inst("plain"), VXFM_NoNaNs | VXFM_RelaxedPrecision);
  setVxFastMath(inst("int"), VXFM_Precise);
  std::string Text;
  raw_string_ostream OS(Text);
  M->print(OS, nullptr);

  // Reparsing in a separate context means nothing can be shared with the first module; flags and
  // metadata have to come from the text. It also has to outlive Copy, hence the order.
  LLVMContext Other;
  std::unique_ptr<Module> Copy = vxtest::parseIR(Other, OS.str());
  ASSERT_TRUE(Copy);
  // Both expected words are nonzero, so an instruction missing from the copy fails the checks
  // instead of passing unnoticed.
  unsigned Plain = 0, Int = 0;
  for (Instruction &I : instructions(Copy->getFunction("k"))) {
    if (I.getName() == "plain")
      Plain = getVxFastMath(I);
    if (I.getName() == "int")
      Int = getVxFastMath(I);
  }
  EXPECT_EQ(Plain, VXFM_NoNaNs | VXFM_RelaxedPrecision);
  EXPECT_EQ(Int, VXFM_Precise);
}

} // namespace
