//===- EndToEnd.cpp - The whole road against the bench --------------------===//
//
// A small kernel per function runs through vxc --run on the emulator; its
// results must be the bench's bit for bit, since both run the same bodies
// on the same hardware models. Both flush subnormal operands and results
// of their float operations, but the bench's host code may pass a subnormal
// on where the target's opcode flushes it (fabs, say): a subnormal result
// counts as its signed zero, and either zero passes where the sign of a zero
// is open.
//
//===----------------------------------------------------------------------===//

#include "test/math/MathAccuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vxacc {

namespace {

bool sameBits(float A, float B) {
  uint32_t X, Y;
  std::memcpy(&X, &A, 4);
  std::memcpy(&Y, &B, 4);
  if ((X & 0x7F800000u) == 0)
    X &= 0x80000000u;
  if ((Y & 0x7F800000u) == 0)
    Y &= 0x80000000u;
  return X == Y || (std::isnan(A) && std::isnan(B));
}

// The operands a shape passes as floats in the kernel, or -1 when the
// harness does not drive this shape end to end.
int floatOperands(Shape S) {
  switch (S) {
  case Shape::F_F:
    return 1;
  case Shape::F_FF:
    return 2;
  case Shape::F_FFF:
    return 3;
  default:
    return -1;
  }
}

} // namespace

int runEndToEnd(const Bodies &B, const std::string &Vxc, uint64_t Count,
                const std::vector<std::string> &Only) {
  char Dir[] = "/tmp/vx-mathacc-XXXXXX";
  if (!mkdtemp(Dir)) {
    std::fprintf(stderr, "vx-mathacc: no temporary directory\n");
    return 2;
  }
  bool Failed = false;
  for (const Function &F : functions()) {
    int N = floatOperands(F.Sig);
    if (N < 0 || !B.has(F))
      continue;
    if (!Only.empty() &&
        std::find(Only.begin(), Only.end(), F.Name) == Only.end())
      continue;
    std::vector<Input> In = sampleInputs(F, Count, 0xe2e);
    std::string Base = std::string(Dir) + "/" + F.Name;
    {
      std::ofstream K(Base + ".cl");
      K << "__kernel void k(__global const float *a, __global const float "
           "*b, __global const float *c, __global float *o) {\n"
           "  size_t i = get_global_id(0);\n  o[i] = "
        << F.Name << "(a[i]" << (N > 1 ? ", b[i]" : "")
        << (N > 2 ? ", c[i]" : "") << ");\n}\n";
      std::ofstream R(Base + ".run");
      R << "kernel k\nglobal " << In.size() << "\n";
      const char *Names = "abc";
      for (int Arg = 0; Arg < 3; ++Arg) {
        R << "arg " << Arg << " buffer float " << In.size() << " values";
        for (const Input &I : In) {
          float V = Arg == 0 ? I.A : Arg == 1 ? I.B : I.C;
          char Buf[40];
          std::snprintf(Buf, sizeof Buf, " %a", double(V));
          R << Buf;
        }
        R << "\n";
        (void)Names;
      }
      R << "arg 3 buffer float " << In.size() << " zero\nprint 3\n";
    }
    std::string Cmd = Vxc + " --run " + Base + ".run " + Base + ".cl 2>&1";
    FILE *P = popen(Cmd.c_str(), "r");
    std::vector<float> Got;
    std::string Log;
    char Line[256];
    bool Values = false;
    while (P && std::fgets(Line, sizeof Line, P)) {
      if (std::strncmp(Line, "buffer 3 ", 9) == 0) {
        Values = true;
        continue;
      }
      if (Values)
        Got.push_back(std::strtof(Line, nullptr));
      else
        Log += Line;
    }
    int Status = P ? pclose(P) : -1;
    uint64_t Mismatches = 0;
    std::string First;
    if (Status != 0 || Got.size() != In.size()) {
      std::printf("%-10s end to end: vxc --run failed\n%s", F.Name,
                  Log.c_str());
      Failed = true;
      continue;
    }
    for (size_t K = 0; K < In.size(); ++K) {
      float Bench = float(B.run(F, In[K]).F);
      if (sameBits(Bench, Got[K]))
        continue;
      if (std::fabs(Bench) < 0x1p-126f && std::fabs(Got[K]) < 0x1p-126f &&
          zeroSignIsOpen(F, In[K], Bench))
        continue;
      if (Mismatches++ == 0) {
        char Buf[96];
        std::snprintf(Buf, sizeof Buf, ": bench %a, emulator %a", double(Bench),
                      double(Got[K]));
        First = describe(F, In[K]) + Buf;
      }
    }
    std::printf(
        "%-10s end to end: %zu inputs, %llu differ from the bench%s%s\n",
        F.Name, In.size(), static_cast<unsigned long long>(Mismatches),
        Mismatches ? ", first " : "", First.c_str());
    Failed |= Mismatches != 0;
  }
  std::string Clean = std::string("rm -rf ") + Dir;
  if (std::system(Clean.c_str()) != 0)
    std::fprintf(stderr, "vx-mathacc: %s stays\n", Dir);
  return Failed ? 1 : 0;
}

} // namespace vxacc
