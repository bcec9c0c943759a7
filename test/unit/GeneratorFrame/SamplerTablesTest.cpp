//===- SamplerTablesTest.cpp - Image and sampler tables of a kernel record ===//
//
// Calls of image built-ins have no lowering yet, so a kernel that makes one
// is never finalised. These tests therefore bind the sampler and image
// operands the way the image lowering will and fill the tables directly;
// one whole-generator case checks what a finished kernel carries.
//
//===----------------------------------------------------------------------===//

#include "FrameFixture.h"

#include "CodeGenKernel.h"
#include "ComputeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <cstdlib>
#include <functional>

using namespace llvm;
using vxtest::FrameTest;

namespace {

const char *Declarations = R"(
%opencl.image2d_ro_t = type opaque

declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)*, i32, <2 x float>)
declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i(%opencl.image2d_ro_t addrspace(1)*, i32, <2 x i32>)
declare i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)
declare i32 @_Z16get_image_height14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)
declare i32 @__DuplicateSampler(i32)
declare i32 @opaque()
)";

// The kernels below write IMG for the image type.
std::string expand(StringRef Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text.substr(I).startswith("IMG")) {
      Out += "%opencl.image2d_ro_t addrspace(1)*";
      I += 2;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

class SamplerTablesTest : public FrameTest {
protected:
  std::unique_ptr<ComputeInfo> CI;
  std::unique_ptr<VarnexGenerator> G;
  VarnexKernelRecord *R = nullptr;

  void TearDown() override {
    GLSLFreeComputeKernel(nullptr, R); // frees every table it was given
    R = nullptr;
    G.reset();
    CI.reset();
  }

  // Parses the kernel list, binds what Bind asks for and fills the tables
  // of kernel K.
  void fill(StringRef Body, StringRef Kernel,
            const std::function<void(VarnexGenerator &, Function &)> &Bind) {
    TearDown();
    M = vxtest::parseIR(Ctx, expand(std::string(Declarations) + Body.str()));
    ASSERT_TRUE(M);
    ASSERT_EQ(vxtest::verify(*M), "");
    makeMachine();
    M->setDataLayout(TM->createDataLayout());
    CI = std::make_unique<ComputeInfo>();
    CI->runOnModule(*M);
    Function *F = M->getFunction(Kernel);
    ASSERT_NE(F, nullptr);
    G = std::make_unique<VarnexGenerator>(&machine(), nullptr);
    G->setModule(M.get(), CI.get());
    G->setCurrentKernel(F);
    for (Argument &A : F->args())
      if (CI->isImage(&A))
        G->GetImageOperand(&A);
    Bind(*G, *F);
    R = static_cast<VarnexKernelRecord *>(calloc(1, sizeof(*R)));
    G->FillImageSamplerTables(*R);
    ASSERT_EQ(vxtest::verify(*M), "");
  }

  // The first call of the kernel whose callee's name contains Text.
  static CallInst *call(Function &F, StringRef Text) {
    for (Instruction &I : instructions(F))
      if (auto *C = dyn_cast<CallInst>(&I))
        if (C->getCalledFunction() &&
            C->getCalledFunction()->getName().contains(Text))
          return C;
    return nullptr;
  }
};

const char *TwoImagesIR = R"(
define void @k(IMG %a, IMG %b, i32 %s, <2 x float> %c) {
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(IMG %b, i32 %s, <2 x float> %c)
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (IMG, IMG, i32, <2 x float>)* @k}
)";

TEST_F(SamplerTablesTest, SamplerArgumentPairsWithTheImageOfItsRead) {
  fill(TwoImagesIR, "k", [](VarnexGenerator &G, Function &F) {
    G.GetSamplerOperand(F.getArg(2));
  });
  ASSERT_EQ(R->ImageCount, 2u);
  ASSERT_EQ(R->SamplerCount, 1u);
  ASSERT_NE(R->SamplerParameters, nullptr);
  EXPECT_EQ(R->SamplerParameters[0].Flag4, 1u);
  EXPECT_EQ(R->SamplerParameters[0].Flag8, 1u);
  EXPECT_EQ(R->SamplerParameters[0].MaxAnisotropy, 1u); // library default
  EXPECT_EQ(R->SamplerSources[0], 2u);                  // argument number
  EXPECT_EQ(R->SamplerImages[0], 1u);                   // image %b
  EXPECT_EQ(R->SamplerIntCoords[0], 0u);                // float coordinate
}

// Constant samplers: the source is the SPIR value with bit 31; integer
// coordinates follow the normalised bit (value 1) and the coordinate type.
struct ConstantCase {
  const char *Name;
  unsigned Value;
  const char *Coordinate; // "i" or "f"
  uint32_t IntCoords;
};

TEST_F(SamplerTablesTest, ConstantSamplersCarryTheirValue) {
  const ConstantCase Cases[] = {
      {"unnormalised, int coordinate", 0x10, "i", 1},
      {"normalised, int coordinate", 0x11, "i", 0},
      {"unnormalised, float coordinate", 0x12, "f", 0},
      {"clamp linear normalised", 0x25, "f", 0},
  };
  for (const ConstantCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    bool Int = Case.Coordinate[0] == 'i';
    std::string CoordTy = Int ? "<2 x i32>" : "<2 x float>";
    std::string IR = std::string("define void @k(IMG %a, ") + CoordTy +
                     " %c) {\n  %v = call <4 x float> "
                     "@_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_" +
                     Case.Coordinate + "(IMG %a, i32 " +
                     std::to_string(Case.Value) + ", " + CoordTy +
                     " %c)\n  ret void\n}\n!opencl.kernels = !{!0}\n"
                     "!0 = !{void (IMG, " +
                     CoordTy + ")* @k}\n";
    fill(IR, "k", [](VarnexGenerator &G, Function &F) {
      G.GetSamplerOperand(call(F, "read_imagef")->getArgOperand(1));
    });
    ASSERT_EQ(R->SamplerCount, 1u);
    EXPECT_EQ(R->SamplerSources[0], Case.Value | 0x80000000u);
    EXPECT_EQ(R->SamplerImages[0], 0u);
    EXPECT_EQ(R->SamplerIntCoords[0], Case.IntCoords);
    EXPECT_EQ(R->ImageIntCoords[0], Case.IntCoords);
  }
}

const char *DuplicateIR = R"(
define void @k(IMG %a, IMG %b, i32 %s, <2 x float> %c) {
  %d = call i32 @__DuplicateSampler(i32 %s)
  %e = call i32 @__DuplicateSampler(i32 16)
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(IMG %b, i32 %d, <2 x float> %c)
  %w = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(IMG %a, i32 %e, <2 x float> %c)
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (IMG, IMG, i32, <2 x float>)* @k}
)";

// The table follows the registers, not the order of the map.
TEST_F(SamplerTablesTest, DuplicatesAreSeenThroughInRegisterOrder) {
  fill(DuplicateIR, "k", [](VarnexGenerator &G, Function &F) {
    CallInst *OfConstant = nullptr;
    for (Instruction &I : instructions(F))
      if (auto *C = dyn_cast<CallInst>(&I))
        if (C->getCalledFunction()->getName() == "__DuplicateSampler")
          OfConstant = C; // the second duplicate
    G.GetSamplerOperand(OfConstant);
    G.GetSamplerOperand(F.getArg(2));
  });
  ASSERT_EQ(R->SamplerCount, 2u);
  // Slot 0: the duplicated constant, read with %a.
  EXPECT_EQ(R->SamplerSources[0], 0x80000010u);
  EXPECT_EQ(R->SamplerImages[0], 0u);
  // Slot 1: the argument, paired through its duplicate with %b.
  EXPECT_EQ(R->SamplerSources[1], 2u);
  EXPECT_EQ(R->SamplerImages[1], 1u);
  EXPECT_EQ(R->SamplerIntCoords[1], 0u);
}

const char *NoValueIR = R"(
define void @k(IMG %a, <2 x float> %c) {
  %s = call i32 @opaque()
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(IMG %a, i32 %s, <2 x float> %c)
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (IMG, <2 x float>)* @k}
)";

TEST_F(SamplerTablesTest, SamplerWithoutValueGetsNoSourceNorImage) {
  fill(NoValueIR, "k", [](VarnexGenerator &G, Function &F) {
    G.GetSamplerOperand(call(F, "opaque"));
  });
  ASSERT_EQ(R->SamplerCount, 1u);
  EXPECT_EQ(R->SamplerSources[0], 0xFFFFFFFFu);
  EXPECT_EQ(R->SamplerImages[0], 0xFFFFFFFFu);
  EXPECT_EQ(R->SamplerIntCoords[0], 1u);
  EXPECT_EQ(R->SamplerParameters[0].Flag4, 1u);
}

// A constant is shared by the whole module: a read in another kernel does
// not pair it with that kernel's image.
const char *SharedConstantIR = R"(
define void @k(IMG %a, i32 %n) {
  %x = add i32 %n, 18
  ret void
}
define void @other(IMG %a, <2 x float> %c) {
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(IMG %a, i32 18, <2 x float> %c)
  ret void
}
!opencl.kernels = !{!0, !1}
!0 = !{void (IMG, i32)* @k}
!1 = !{void (IMG, <2 x float>)* @other}
)";

TEST_F(SamplerTablesTest, ReadsOutsideTheKernelDoNotPair) {
  fill(SharedConstantIR, "k", [](VarnexGenerator &G, Function &F) {
    G.GetSamplerOperand(ConstantInt::get(Type::getInt32Ty(F.getContext()), 18));
  });
  ASSERT_EQ(R->SamplerCount, 1u);
  EXPECT_EQ(R->SamplerSources[0], 0x80000012u);
  EXPECT_EQ(R->SamplerImages[0], 0xFFFFFFFFu);
}

TEST_F(SamplerTablesTest, ReadsInCalledHelpersPair) {
  const char *IR = R"(
define void @helper(IMG %a, <2 x float> %c) {
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(IMG %a, i32 18, <2 x float> %c)
  ret void
}
define void @k(IMG %a, IMG %b, <2 x float> %c) {
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(IMG %b, i32 18, <2 x float> %c)
  call void @helper(IMG %a, <2 x float> %c)
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (IMG, IMG, <2 x float>)* @k}
)";
  fill(IR, "k", [](VarnexGenerator &G, Function &F) {
    G.GetSamplerOperand(ConstantInt::get(Type::getInt32Ty(F.getContext()), 18));
  });
  ASSERT_EQ(R->SamplerCount, 1u);
  // The helper's image is its own parameter, not one of the kernel's
  // images; the kernel's own read pairs with %b.
  EXPECT_EQ(R->SamplerImages[0], 1u);
}

// A sampler argument that is not a compile-time constant takes the
// compile option for integer coordinates.
TEST_F(SamplerTablesTest, NonConstantSamplerFollowsTheOption) {
  const char *IR = R"(
define void @k(IMG %a, i32 %s, <2 x i32> %c) {
  %v = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i(IMG %a, i32 %s, <2 x i32> %c)
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (IMG, i32, <2 x i32>)* @k}
)";
  for (uint8_t Option : {0, 1}) {
    SCOPED_TRACE(Option);
    Options.NonConstantSamplerIntCoords = Option;
    fill(IR, "k", [](VarnexGenerator &G, Function &F) {
      G.GetSamplerOperand(F.getArg(1));
    });
    ASSERT_EQ(R->SamplerCount, 1u);
    EXPECT_EQ(R->SamplerSources[0], 1u);
    EXPECT_EQ(R->SamplerIntCoords[0], Option);
    EXPECT_EQ(R->ImageIntCoords[0], Option);
  }
}

TEST_F(SamplerTablesTest, SizeQueriesSetUsesBits) {
  struct {
    const char *Calls;
    uint32_t Bits;
  } Cases[] = {
      {"", 0},
      {"%w = call i32 @_Z15get_image_width14ocl_image2d_ro(IMG %a)", 0x100},
      {"%h = call i32 @_Z16get_image_height14ocl_image2d_ro(IMG %a)", 0x80},
      {"%w = call i32 @_Z15get_image_width14ocl_image2d_ro(IMG %b)\n"
       "%h = call i32 @_Z16get_image_height14ocl_image2d_ro(IMG %a)",
       0x180},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Calls);
    std::string IR = std::string("define void @k(IMG %a, IMG %b) {\n") +
                     Case.Calls +
                     "\nret void\n}\n!opencl.kernels = !{!0}\n"
                     "!0 = !{void (IMG, IMG)* @k}\n";
    fill(IR, "k", [](VarnexGenerator &, Function &) {});
    EXPECT_EQ(R->UsesBits, Case.Bits);
    EXPECT_EQ(R->ImageCount, 2u);
    EXPECT_EQ(R->SamplerCount, 0u);
    EXPECT_EQ(R->SamplerParameters, nullptr);
  }
}

// Through the whole generator: a kernel whose sampler argument reaches no
// image call has an empty sampler table.
TEST_F(FrameTest, FinishedKernelWithoutSamplerOperandsHasNoSamplerTable) {
  compile(R"(
define void @k(i32 %s, i32 addrspace(1)* %p) {
  store i32 1, i32 addrspace(1)* %p
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (i32, i32 addrspace(1)*)* @k, !1, !2, !3}
!1 = !{!"kernel_arg_addr_space", i32 0, i32 1}
!2 = !{!"kernel_arg_access_qual", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"sampler_t", !"int*"}
)");
  const VarnexKernelRecord *R = kernel("k");
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->ArgumentCount, 2u);
  EXPECT_EQ(R->Arguments[0].Kind, uint32_t(VX_ARG_SAMPLER));
  EXPECT_EQ(R->SamplerCount, 0u);
  EXPECT_EQ(R->SamplerParameters, nullptr);
  EXPECT_EQ(R->SamplerSources, nullptr);
  EXPECT_EQ(R->SamplerImages, nullptr);
  EXPECT_EQ(R->SamplerIntCoords, nullptr);
  EXPECT_EQ(R->UsesBits & 0x180u, 0u);
}

} // namespace
