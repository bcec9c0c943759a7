//===- vx-rs-stream.cpp - Check a RenderScript kernel stream and print it -===//
//
//   vx-rs-stream [--signature-size N] STREAM
//
// Reads the whole stream with the tests' own reader, checks it and prints
// what it holds, one fact a line. --signature-size N checks that the header
// carries the test checksum library's signature cut to N bytes (0: zeros).
// Exit 1 with the broken rule for a stream that does not read.
//
//===----------------------------------------------------------------------===//

#include "RSStreamReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace rsstream;

namespace {

// Kinds 4 and 10 have no case of their own and, like every number above 11, come out as "unused".
// The words are part of the printed output, so a changed one changes what a reader of that output
// has to match.
const char *kindName(uint32_t Kind) {
  switch (Kind) {
  case 0:
    return "static";
  case 1:
    return "runtime";
  case 2:
    return "program-offset";
  case 3:
    return "work-group";
  case 5:
    return "sampler-state";
  case 6:
    return "image-state";
  case 7:
    return "constant-buffer";
  case 8:
    return "temporary-buffer";
  case 9:
    return "allocation";
  case 11:
    return "pointer-global";
  default:
    return "unused";
  }
}

// Values is indexed with the entry's own index, so it must hold at least as many elements as
// Entries. Shared and Samplers are only counted, not listed.
void printTable(const char *What, const ConstantTable &T) {
  printf("  %s %zu bytes %zu", What, T.Bytes, T.Entries.size());
  printf(" shared %zu samplers %zu\n", T.Shared.size(), T.Samplers.size());
  for (size_t I = 0; I < T.Entries.size(); ++I) {
    const ConstantEntry &E = T.Entries[I];
    printf("    %zu %s", I, kindName(E.Words[0]));
    // The number after w is the index in Words, so a skipped filler leaves a gap: words 0, 5,
    // 0xFBFBFBFB, 7, 0xFBFBFBFB print as "static w1=5 w3=7".
    for (unsigned W = 1; W < 5; ++W)
      if (E.Words[W] != 0xFBFBFBFBu)
        printf(" w%u=%u", W, E.Words[W]);
    // Values are left out on a different pattern from the one used for the words, so the two
    // constants must not be merged.
    if (T.Values[I] != 0xFCFCFCFCu)
      printf(" value=0x%08x", T.Values[I]);
    printf("\n");
  }
}

} // namespace

int main(int argc, char **argv) {
  // -1 stands for "no check asked for"; 0 cannot, because it is a valid size that asks for a
  // signature of zeros.
  int SignatureSize = -1;
  const char *Path = nullptr;
  for (int I = 1; I < argc; ++I) {
    // An argument that is not the option followed by a value is taken as the path, and the last
    // such argument wins.
    if (!strcmp(argv[I], "--signature-size") && I + 1 < argc)
      SignatureSize = atoi(argv[++I]);
    else
      Path = argv[I];
  }
  // A missing path exits with 2, while a stream that cannot be opened, read or matched exits with
  // 1, so a caller can tell the cases apart.
  if (!Path) {
    fprintf(stderr, "usage: vx-rs-stream [--signature-size N] STREAM\n");
    return 2;
  }
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    fprintf(stderr, "vx-rs-stream: cannot read %s\n", Path);
    return 1;
  }
  // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
  // iterators take the bytes as they are, without skipping white space.
  std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                             std::istreambuf_iterator<char>());
  Stream S;
  std::string Error;
  // Standard output stays empty until the stream has been read in full and any signature check has
  // passed, so a failing run leaves no partial listing there.
  if (!readStream(Bytes.data(), Bytes.size(), S, Error)) {
    fprintf(stderr, "vx-rs-stream: %s: %s\n", Path, Error.c_str());
    return 1;
  }
  if (SignatureSize >= 0) {
    uint8_t Expected[20];
    // Expected has room for 20 bytes, so a larger size is passed on as 0: a size of 32 asks for
    // the same zeros as a size of 0.
    testLibrarySignature(SignatureSize > 20 ? 0 : SignatureSize, Expected);
    if (memcmp(Expected, S.Signature, 20) != 0) {
      fprintf(stderr, "vx-rs-stream: %s: not the expected signature\n", Path);
      return 1;
    }
  }
  printf("stream %zu bytes\n", Bytes.size());
  printf("signature");
  for (uint8_t B : S.Signature)
    printf(" %02x", B);
  printf("\nbuild '%s'\nkernels %u\n", S.Build.c_str(), S.KernelCount);
  printf("runtime information %zu\n", S.RuntimeInfo.size());
  for (const RuntimeRow &R : S.RuntimeInfo)
    printf(
        "  global %u element %u dims %u %u %u strides %u %u flags %u %u %u\n",
        R.Index, R.ElementSize, R.Dims[0], R.Dims[1], R.Dims[2], R.Strides[0],
        R.Strides[1], R.Flags[0], R.Flags[1], R.Flags[2]);
  printf("shape table %zu bytes\n", S.ShapeTableBytes);
  printf("foreach %u export variables %u extra %zu\n", S.ForeachCount,
         S.ExportVarCount, S.ExtraVars.size());
  for (const std::string &V : S.ExtraVars)
    printf("  extra %s\n", V.c_str());
  printf("function usages %zu\n", S.FunctionUsages.size());
  // Two pairs print as "n 2 0:1 3:4". Relaxed is left out here because only the foreach entries
  // below carry it.
  for (const Usage &U : S.FunctionUsages) {
    printf("  n %zu", U.Pairs.size());
    for (const auto &P : U.Pairs)
      printf(" %u:%u", P.first, P.second);
    printf("\n");
  }
  printf("foreach usages %zu\n", S.ForeachUsages.size());
  for (const Usage &U : S.ForeachUsages) {
    printf("  relaxed %u n %zu", U.Relaxed, U.Pairs.size());
    for (const auto &P : U.Pairs)
      printf(" %u:%u", P.first, P.second);
    printf("\n");
  }
  // Log and the arguments' Second are not printed, so two streams that differ only there give the
  // same listing.
  for (const Kernel &K : S.Kernels) {
    printf("kernel %s signature 0x%x index %u mode %u printf %u rsdebug %u "
           "debug %u\n",
           K.Name.c_str(), K.Signature, K.Index, K.Mode, K.UsesPrintf,
           K.UsesDebug, K.DebugWord);
    for (const Argument &A : K.Arguments)
      printf("  argument %s pointer %u kind %u role %u\n", A.Name.c_str(),
             A.IsPointer, A.Kind, A.Role);
    printf("  special inputs");
    for (uint16_t I : K.SpecialInputs)
      printf(" %u", I);
    printf("\n  binary %zu bytes\n", K.Binary.size());
    printTable("registers", K.Registers);
    printTable("memory", K.Memory);
  }
  printf("globals %zu\n", S.Globals.size());
  for (const Global &G : S.Globals)
    printf("  global %s kind %u index %u element %u size %u spill %u "
           "string %u data %zu\n",
           G.Name.c_str(), G.Kind, G.Index, G.ElementSize, G.ByteSize,
           G.NeedsSpilling, G.StringNumber, G.Data.size());
  return 0;
}
