//===- ReaderTest.cpp - The tests' reader refuses broken streams ----------===//
//
// The reader is what the other tests trust, so it must see a broken rule
// wherever one is: each case breaks one field of a good stream.
//
//===----------------------------------------------------------------------===//

#include "RSStreamSupport.h"

#include "handoff/renderscript/RSKernelStream.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <cstring>
#include <functional>

using namespace llvm;
using namespace rsstest;

namespace {

// The module records of a script without kernels, and one global of 12
// bytes with initial data.
std::string goodStream() {
  LLVMContext Context;
  Module M("script", Context);
  ComputeGlobalMap Globals;
  auto *G = new ComputeGlobal();
  G->Name = strdup("gText");
  G->Index = 3;
  G->Kind = 7;
  G->ByteSize = 12;
  G->ElementSize = 1;
  G->InitialData = static_cast<uint8_t *>(calloc(1, 12));
  Globals[3] = G;
  std::string Bytes;
  raw_string_ostream OS(Bytes);
  WriteRSStreamHeader(0, 1, &OS);
  WriteGlobalRuntimeInfo(M, &OS);
  WriteWorkGroupShapeTable(&OS);
  WriteExportCounts(M, &OS, false);
  WriteGlobalUsages(M, &OS, false);
  WriteComputeGlobals(Globals, &OS, false);
  OS.flush();
  ReleaseComputeGlobals(Globals);
  return Bytes;
}

void putWord(std::string &S, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    S[At + I] = static_cast<char>(V >> (8 * I));
}

TEST(StreamReader, RefusesEveryBrokenRule) {
  std::string Good = goodStream();
  rsstream::Stream S;
  ASSERT_TRUE(reads(Good, S));
  // Offsets: magic 0, length 4, signature 8, build string 28.
  size_t Build = 32 + strlen(RSStreamBuildIdentification);
  size_t Shape = Build + 4 + 4; // kernel count, runtime row count
  size_t Globals = Shape + 732 + 4 * 5;
  ASSERT_EQ(Good[Globals], 1);
  ASSERT_EQ(Good[Shape + 12], 1); // the first row's x
  struct Case {
    const char *What;
    std::function<void(std::string &)> Break;
  } Cases[] = {
      {"magic", [](std::string &B) { B[3] = 'X'; }},
      {"signature length", [](std::string &B) { putWord(B, 4, 16); }},
      {"kernel count", [&](std::string &B) { putWord(B, Build, 1); }},
      {"shape row", [&](std::string &B) { putWord(B, Shape + 12, 3); }},
      {"shape float", [&](std::string &B) { putWord(B, Shape + 28, 1); }},
      {"initial data size",
       [&](std::string &B) { putWord(B, B.size() - 16, 8); }},
      {"global count", [&](std::string &B) { putWord(B, Globals, 2); }},
      {"trailing byte", [](std::string &B) { B.push_back(0); }},
      {"cut short", [](std::string &B) { B.pop_back(); }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    std::string Bad = Good;
    C.Break(Bad);
    rsstream::Stream T;
    EXPECT_FALSE(reads(Bad, T));
  }
}

} // namespace
