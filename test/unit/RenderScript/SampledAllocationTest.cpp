//===- SampledAllocationTest.cpp - The driver's images of allocations -----===//
//
// A stencil recompiled with its allocation's shape samples the allocation
// as an image: the emulator's RenderScript driver binds it in the format of
// the element the launch gives, and refuses an element that no image
// format has, naming the allocation.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "RSCompile.h"
#include "platform/vxeval/RSDriver.h"
#include "test/common/ClangKernel.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <algorithm>
#include <cstring>

using namespace llvm;

namespace {

// Compiles the script twice for each pointer width, launches the second stream and compares every
// element of the output with a sum computed here. The first stream only supplies the indices of
// the globals; the second is built with the shape of "gIn", which W and H fix for buffers,
// bindings and options alike. The same stream is then launched again with element descriptions
// that must be refused.
constexpr uint32_t W = 16, H = 8;

std::vector<uint8_t> floats(float Start, float Step) {
  std::vector<uint8_t> B(W * H * 4);
  for (uint32_t I = 0; I < W * H; ++I) {
    float F = Start + Step * float(I);
    std::memcpy(&B[4 * I], &F, 4);
  }
  return B;
}

// Coordinates outside the allocation are clamped to the nearest edge, as the stencil's samples
// are: (-1, 8) reads element (0, 7), which starts at byte 448.
float at(const std::vector<uint8_t> &B, int X, int Y) {
  X = std::min(std::max(X, 0), int(W) - 1);
  Y = std::min(std::max(Y, 0), int(H) - 1);
  float F;
  std::memcpy(&F, &B[4 * (Y * W + X)], 4);
  return F;
}

// Arg is the position of the allocation's buffer in the launch's argument list.
vxeval::RSAllocationBinding binding(const char *Global, unsigned Arg) {
  vxeval::RSAllocationBinding B;
  B.Global = Global;
  B.Arg = Arg;
  B.Dims[0] = W;
  B.Dims[1] = H;
  B.ElementSize = 4;
  return B;
}

// The sampled script's stream; empty when the compile fails.
std::vector<uint8_t> compile(const vxadapter::RSOptions &Options) {
  LLVMContext Context;
  std::string Error;
  std::unique_ptr<Module> M = vxadapter::compileRenderScript(
      Context, vxtest::sourcePath("test/diff/rs/sampled.rs"), Options, Error);
  EXPECT_TRUE(M) << Error;
  ZRCTargetMachine::ZRCTMOptions TMOptions = {};
  // The script and the target must agree on the pointer width, so both take it from the same
  // option.
  TMOptions.Pointers32 = Options.Pointers32;
  std::string Text;
  if (!M ||
      !vxtools::compileRenderScriptStream(*M, TargetOptions(), TMOptions, Text))
    return {};
  return std::vector<uint8_t>(Text.begin(), Text.end());
}

TEST(SampledAllocations, DriverBindsTheElementsFormatOrRefusesIt) {
  for (bool Form64 : {true, false}) {
    SCOPED_TRACE(Form64 ? "zrc64" : "zrc");
    // As a driver recompiles: the second stream lists no globals, so
    // their indices are the first's.
    vxadapter::RSOptions Options;
    Options.Pointers32 = !Form64;
    vxeval::RSLaunch L;
    std::string Error;
    ASSERT_TRUE(
        vxeval::readRSGlobalIndices(compile(Options), L.KnownIndices, Error))
        << Error;
    vxadapter::RSRuntimeInfoRow Row;
    Row.Global = "gIn";
    Row.Element = "float";
    // Width, height and depth come first, then the bytes of a row, 16 * 4 = 64, and of the whole
    // allocation, 64 * 8 = 512.
    const unsigned Values[8] = {W, H, 1, W * 4, W * H * 4, 0, 1, 0};
    std::copy(std::begin(Values), std::end(Values), Row.Values);
    Options.RuntimeInfo.push_back(Row);
    Options.HasRecompile = true;
    Options.Recompile[0] = W;
    Options.Recompile[1] = H;
    Options.Recompile[2] = 1;
    std::vector<uint8_t> Stream = compile(Options);
    ASSERT_FALSE(Stream.empty());

    L.Kernel = "box";
    L.Pointers32 = !Form64;
    // The kernel's own allocations, input and output, have no global's name; "gIn" takes the third
    // buffer.
    L.KernelAllocations = {binding("", 0), binding("", 1)};
    L.Globals = {binding("gIn", 2)};
    std::vector<vxeval::LaunchArgument> Args(3);
    for (vxeval::LaunchArgument &A : Args)
      A.Kind = vxeval::LaunchArgument::Buffer;
    // Steps of 0.5 and 0.375 and the sums made from them are exact in a float, so the results can
    // be compared for equality in whatever order the kernel adds.
    Args[0].Bytes = floats(1, 0.5f);
    Args[1].Bytes.assign(W * H * 4, 0);
    Args[2].Bytes = floats(-20, 0.375f);
    // Copied before the launch, so the expected values do not depend on what it leaves in Args.
    const std::vector<uint8_t> In = Args[0].Bytes, Neighbours = Args[2].Bytes;
    ASSERT_TRUE(vxeval::launchRSStream(Stream, L, Args, Error)) << Error;
    for (int Y = 0; Y < int(H); ++Y)
      for (int X = 0; X < int(W); ++X) {
        float S = 0;
        for (int DY = -1; DY <= 1; ++DY)
          for (int DX = -1; DX <= 1; ++DX)
            S += at(Neighbours, X + DX, Y + DY);
        // At (0, 0) clamping takes the corner -20 four times, -19.625 and -14 twice each and
        // -13.625 once, together -160.875; less the input of 1 that is -161.875.
        ASSERT_EQ(at(Args[1].Bytes, X, Y), S - at(In, X, Y))
            << "(" << X << ", " << Y << ")";
      }

    struct Case {
      vxeval::ElementType Type;
      uint32_t Size;
      unsigned Lanes;
      const char *Message;
    } Cases[] = {
        {vxeval::ElementType::Long, 8, 1,
         "allocation 'gIn' of long elements is sampled, and no image format "
         "has 64-bit channels"},
        {vxeval::ElementType::Float, 32, 8,
         "allocation 'gIn' is sampled, and its element of 32 bytes is not "
         "one to four channels of float"},
        {vxeval::ElementType::UShort, 3, 0,
         "allocation 'gIn' is sampled, and its element of 3 bytes is not one "
         "to four channels of ushort"},
    };
    // Only the description of the element changes, so the refusal comes from the launch and not
    // from the compile. The 3 bytes of the last case are no whole number of 2-byte channels.
    for (const Case &C : Cases) {
      L.Globals[0].Type = C.Type;
      L.Globals[0].ElementSize = C.Size;
      L.Globals[0].Lanes = C.Lanes;
      EXPECT_FALSE(vxeval::launchRSStream(Stream, L, Args, Error));
      EXPECT_EQ(Error, C.Message);
    }
  }
}

} // namespace
