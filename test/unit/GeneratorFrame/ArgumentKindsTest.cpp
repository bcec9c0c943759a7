//===- ArgumentKindsTest.cpp - Argument entries of a real clang kernel ----===//

#include "FrameFixture.h"

#include "test/common/ClangKernel.h"

using namespace llvm;
using vxtest::FrameTest;

namespace {

// Compiles an OpenCL C source with clang, runs the generator over the module and compares the
// kernel's argument table with one expected row per argument, in declaration order. The same
// record then serves to check the image tables and the local memory entry.
TEST_F(FrameTest, ArgumentKindsOfAClangKernel) {
  M = vxtest::compileKernel(Ctx,
                            "test/unit/GeneratorFrame/Inputs/arguments.cl");
  // run() dereferences M, so a failed compile has to end the test here.
  ASSERT_TRUE(M);
  run();
  const VarnexKernelRecord *R = kernel("arguments");
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->ArgumentCount, 7u);
  const VarnexKernelArgument *A = R->Arguments;

  // A vector is split into count and element size: v expects 4 elements of 4 bytes, while the
  // scalar n expects 1 of 4.
  static const struct {
    uint32_t Kind, IsPointer, AddressSpace, Access, Qualifiers, ElementCount,
        ElementSize;
    const char *Name;
  } Expected[] = {
      {VX_ARG_IMAGE2D, 0, 1, 0, 0, 8, 0, "src"},
      {VX_ARG_IMAGE3D, 0, 1, 1, 0, 8, 0, "dst"},
      {VX_ARG_SAMPLER, 0, 0, 3, 0, 1, 4, "smp"},
      {VX_ARG_OTHER, 1, 1, 3, VX_ARG_TYPE_CONST | VX_ARG_TYPE_RESTRICT, 1, 4,
       "in"},
      {VX_ARG_OTHER, 1, 3, 3, 0, 1, 4, "scratch"},
      {VX_ARG_OTHER, 0, 0, 3, 0, 1, 4, "n"},
      {VX_ARG_OTHER, 0, 0, 3, 0, 4, 4, "v"},
  };
  for (unsigned I = 0; I < 7; ++I) {
    const auto &E = Expected[I];
    // The trace names the argument in a failure, since the checks share the same source lines for
    // all seven rows.
    SCOPED_TRACE(E.Name);
    EXPECT_EQ(A[I].Kind, E.Kind);
    EXPECT_EQ(A[I].IsPointer, E.IsPointer);
    EXPECT_EQ(A[I].AddressSpace, E.AddressSpace);
    EXPECT_EQ(A[I].AccessQualifier, E.Access);
    EXPECT_EQ(A[I].TypeQualifiers, E.Qualifiers);
    EXPECT_EQ(A[I].ElementCount, E.ElementCount);
    EXPECT_EQ(A[I].ElementSize, E.ElementSize);
    EXPECT_STREQ(A[I].Name, E.Name);
    EXPECT_EQ(A[I].Used, 0u);
  }

  // The images, by register, with their dimensionality.
  ASSERT_EQ(R->ImageCount, 2u);
  // The value is one less than the image's number of dimensions: 1 for the 2D image, 2 for the 3D
  // one.
  EXPECT_EQ(R->ImageParameters[0].Dimensionality, 1u);
  EXPECT_EQ(R->ImageParameters[1].Dimensionality, 2u);
  EXPECT_EQ(R->ImageSources[0], 0u);
  EXPECT_EQ(R->ImageSources[1], 1u);
  // An unused local pointer asks for no dynamic local memory.
  EXPECT_NE(R->LocalMemory[1].Size, 0xFFFFFFFFu);
}

} // namespace
