//===- RealKernelTest.cpp - clang-14 -g kernels through the whole compile -===//
//
// Real kernels compiled with debug information by the compile driver and
// handed to the shader compiler library as a driver would: every chain is
// read back by the byte-offset walker, every input instruction with a source
// scope names a record of its kernel's chain, the programs are those of the
// same kernels compiled without debug information, and the library accepts
// each chain and refuses a broken one.
//
//===----------------------------------------------------------------------===//

#include "ChainWalker.h"
#include "DebugInfoFixture.h"

#include "CodeGenKernel.h"
#include "ComputeProgram.h"
#include "VarnexCompile.h"
#include "VarnexDebugRecord.h"
#include "platform/android/log.h"
#include "platform/zrc/ProgramPrinter.h"
#include "test/common/ClangKernel.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Regex.h"

#include "gtest/gtest.h"

#include <map>
#include <set>
#include <string>

using namespace llvm;
using namespace vxtest;

namespace {

struct Source {
  const char *Path;
  const char *Standard;
};

// The debug-entries fixture and kernels of the differential suite: loops,
// local tiles, structs, calls kept and inlined, constant tables.
const Source Sources[] = {
    {"test/unit/DebugInfo/Inputs/tree.cl", "CL1.2"},
    {"test/diff/matmul.cl", "CL1.2"},
    {"test/diff/nbody.cl", "CL1.2"},
    {"test/diff/reduce.cl", "CL1.2"},
    {"test/diff/callgraph.cl", "CL1.2"},
    {"test/diff/structs.cl", "CL1.2"},
    {"test/diff/locals.cl", "CL1.2"},
    {"test/diff/consttables.cl", "CL1.2"},
};

// The program's text without what only debug information gives: the source
// lines and the record identifiers.
std::string programWithoutDebugFields(const VarnexKernelRecord &K) {
  Regex Fields(" (line|die)=[0-9]+");
  SmallVector<StringRef, 0> Lines;
  std::string Program = printVarnexProgramToString(K.InputInstructions);
  StringRef(Program).split(Lines, '\n');
  std::string Text;
  for (StringRef Line : Lines) {
    std::string Kept = Line.str();
    while (Fields.match(Kept)) // a record has each field once
      Kept = Fields.sub("", Kept);
    Text += Kept + "\n";
  }
  return Text;
}

bool logHas(StringRef Text) {
  for (size_t I = 0, E = vxlog_count(); I < E; ++I)
    if (StringRef(vxlog_line(I)).contains(Text))
      return true;
  return false;
}

class RealKernels : public ::testing::TestWithParam<Source> {};

TEST_P(RealKernels, ChainsAreWholeStampedAndChangeNoCode) {
  DriverCompile WithDebug, Without;
  ASSERT_TRUE(WithDebug.compile(GetParam().Path, GetParam().Standard, true));
  ASSERT_TRUE(Without.compile(GetParam().Path, GetParam().Standard, false));
  std::map<std::string, VarnexKernelRecord *> Plain = Without.records();
  ASSERT_FALSE(Plain.empty());

  for (auto &Pair : WithDebug.records()) {
    SCOPED_TRACE(Pair.first);
    VarnexKernelRecord &K = *Pair.second;
    ASSERT_TRUE(K.DebugInfo);
    std::vector<std::string> Errors;
    std::vector<WalkedRecord> Chain = walkChain(*K.DebugInfo, Errors);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    ASSERT_FALSE(Chain.empty());
    std::set<uint32_t> Ids;
    for (const WalkedRecord &R : Chain)
      Ids.insert(R.Id);

    unsigned Scoped = 0;
    for (const VarnexInputInst *I = K.InputInstructions; I; I = I->Next) {
      if (!I->Scope)
        continue;
      ++Scoped;
      EXPECT_TRUE(Ids.count(I->DebugInfoId))
          << "record " << I->Opcode << " names " << I->DebugInfoId;
    }
    EXPECT_GT(Scoped, 0u);

    // Debug information changes no instruction.
    ASSERT_TRUE(Plain.count(Pair.first));
    EXPECT_FALSE(Plain[Pair.first]->DebugInfo);
    EXPECT_EQ(programWithoutDebugFields(K),
              programWithoutDebugFields(*Plain[Pair.first]));

    // The library is given the chain, and accepts it.
    VarnexCompileOptions Options;
    FillKernelCompileOptions(WithDebug.Program, K, Options);
    EXPECT_EQ(Options.DebugInfo, K.DebugInfo);
    EXPECT_TRUE(Options.CompileFlags2 & VX_COMPILE_FLAGS2_DEBUG_INFO);
    EXPECT_EQ(CodeGenKernel(&WithDebug.Program,
                            uint32_t(&K - WithDebug.Program.Kernels)),
              uint32_t(VX_CODEGEN_OK));
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, RealKernels, ::testing::ValuesIn(Sources),
                         [](const ::testing::TestParamInfo<Source> &Info) {
                           std::string Name = Info.param.Path;
                           Name = Name.substr(Name.rfind('/') + 1);
                           return Name.substr(0, Name.find('.'));
                         });

VARNEX_DIE_ATTRIBUTE *firstReference(VARNEX_DIE *First) {
  for (VARNEX_DIE *R = First; R; R = R->Next)
    for (VARNEX_DIE_ATTRIBUTE *A = R->Attributes; A; A = A->Next)
      if (A->ValueKind == VX_DIE_REFERENCE && A->Value.Reference)
        return A;
  return nullptr;
}

TEST(RealKernelChains, BrokenChainsFailTheKernelWithAMessage) {
  DriverCompile C;
  ASSERT_TRUE(C.compile(Sources[1].Path, Sources[1].Standard, true));
  VarnexKernelRecord &K = C.Program.Kernels[0];
  ASSERT_TRUE(K.DebugInfo && *K.DebugInfo && (*K.DebugInfo)->Next);
  VARNEX_DIE *First = *K.DebugInfo, *Second = First->Next;
  VARNEX_DIE_ATTRIBUTE *Reference = firstReference(First);
  ASSERT_TRUE(Reference);

  struct Case {
    const char *Name;
    uint32_t *Field;
    uint32_t Broken;
    const char *Message;
  } Cases[] = {
      {"out of order", &Second->Id, First->Id, "identifiers must ascend"},
      {"no such record", &Reference->Value.Reference, 0x7FFFFFFF,
       "names no record"},
  };
  for (const Case &X : Cases) {
    SCOPED_TRACE(X.Name);
    uint32_t Kept = *X.Field;
    *X.Field = X.Broken;
    vxlog_clear();
    EXPECT_EQ(CodeGenKernel(&C.Program, 0), uint32_t(VX_CODEGEN_FAILED));
    EXPECT_TRUE(logHas(X.Message));
    EXPECT_FALSE(K.HwOutput.LibraryMemory);
    *X.Field = Kept;
  }
  EXPECT_EQ(CodeGenKernel(&C.Program, 0), uint32_t(VX_CODEGEN_OK));
}

} // namespace
