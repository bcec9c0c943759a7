//===- HandOffSupport.h - Kernel records built by hand --------------------===//

#ifndef VX_TEST_UNIT_HANDOFF_HANDOFFSUPPORT_H
#define VX_TEST_UNIT_HANDOFF_HANDOFFSUPPORT_H

#include "CodeGenKernel.h"
#include "ProgramRelease.h"
#include "test/unit/Zrc/ZrcTestSupport.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <cstring>

namespace handofftest {

// A heap copy of the stream, linked, as the generator hands it to a record.
inline VarnexInputInst *ownedStream(zrctest::Stream &S) {
  VarnexInputInst *First = S.link();
  auto *Copy = static_cast<VarnexInputInst *>(
      calloc(S.size() + 1, sizeof(VarnexInputInst)));
  memcpy(Copy, First, S.size() * sizeof(VarnexInputInst));
  for (size_t I = 0; I < S.size(); ++I) {
    Copy[I].Next = I + 1 < S.size() ? &Copy[I + 1] : nullptr;
    Copy[I].Prev = I ? &Copy[I - 1] : nullptr;
  }
  return Copy;
}

inline char *dup(const char *S) { return strdup(S); }

// An argument entry as kernel set-up writes it for OpenCL.
inline void setArgument(VarnexKernelArgument &A, uint32_t FirstRegister,
                        uint32_t Components, bool Pointer,
                        uint32_t Kind = VX_ARG_OTHER, const char *Type = "int",
                        const char *Name = "a") {
  A.FirstRegister = FirstRegister;
  A.Components = Components;
  A.ElementSize = 4;
  A.ElementCount = 1;
  A.IsPointer = Pointer;
  A.Used = 1;
  A.Kind = Kind;
  A.AddressSpace = Pointer ? 1 : 0;
  A.AccessQualifier = 3;
  A.TypeName = dup(Type);
  A.Name = dup(Name);
}

// A program of Count calloc'd kernel records; the test owns it and releases
// every record with GLSLFreeComputeKernel semantics except the array.
class ProgramFixture : public ::testing::Test {
protected:
  ComputeProgram P = {};

  void makeKernels(uint32_t Count) {
    P.KernelCount = Count;
    P.Kernels = static_cast<VarnexKernelRecord *>(
        calloc(Count, sizeof(VarnexKernelRecord)));
  }
  VarnexKernelRecord &kernel(uint32_t I = 0) { return P.Kernels[I]; }

  // Frees what a caller frees: the constant table, the record's buffers and
  // the library memory; the records live in one array, so each is copied to
  // the heap for the release.
  void TearDown() override {
    zrcStandInSetFailure(ZRC_STANDIN_NONE);
    vxtools::releaseProgram(P);
    EXPECT_EQ(zrcStandInLiveOutputs(), 0);
    EXPECT_EQ(zrcStandInLiveContexts(), 0);
  }
};

} // namespace handofftest

#endif
