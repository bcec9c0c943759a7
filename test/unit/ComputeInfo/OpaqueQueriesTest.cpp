//===- OpaqueQueriesTest.cpp - Images, samplers, pipes, events per API ----===//

#include "Analyse.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <string>

using namespace llvm;
using vxtest::analyse;

namespace {

// One row of the name table: an opaque type name and what the queries must answer for a pointer to
// it. Dimension is compared for non-images too, so a row with Image false still needs a real
// expected value, not a filler.
struct ImageCase {
  const char *Type;
  bool Image, Array, Buffer;
  unsigned Dimension;
};

// Needs no members, because each run builds its own context and module from the row's type name.
class OpenCLImageNames : public ::testing::TestWithParam<ImageCase> {};

// The names the front-end adapter writes (one type per image kind), and
// names with the access qualifier still in them.
TEST_P(OpenCLImageNames, DimensionArrayBufferFromTheName) {
  const ImageCase &C = GetParam();
  // %T stands for the type in both its definition and the kernel parameter, so the two uses must
  // be replaced together; a leftover %T in one of them would refer to a type that is not defined.
  std::string IR = std::string("%T = type opaque\n") +
                   "define spir_kernel void @k(%T addrspace(1)* %img) {\n"
                   "  ret void\n}\n!opencl.ocl.version = !{}\n";
  // Give the opaque type the case's name.
  std::string Named = IR;
  // Each pass searches from the start again. It still ends, because the inserted text begins with
  // a percent sign and a quote and so cannot match %T: with opencl.image2d_t, both places become
  // %"opencl.image2d_t" and the third search finds nothing. A case name that itself contained %T
  // would keep the loop going forever.
  for (size_t P; (P = Named.find("%T")) != std::string::npos;)
    Named.replace(P, 2, std::string("%\"") + C.Type + "\"");
  // Declared before the analysis result so that it is destroyed after it: LLVM types, constants
  // and modules must not outlive their context. The other tests keep the same order.
  LLVMContext Ctx;
  auto A = analyse(Ctx, Named);
  Argument *Img = A.fn("k")->getArg(0);
  EXPECT_EQ(A.CI->isImage(Img), C.Image);
  EXPECT_EQ(A.CI->isImageArray(Img), C.Array);
  EXPECT_EQ(A.CI->isImageBuffer(Img), C.Buffer);
  // Checked without looking at C.Image, unlike the HSA and graphics tests below. The queue row
  // therefore pins the answer 1 for an OpenCL type that is no image.
  EXPECT_EQ(A.CI->getImageDimension(Img), C.Dimension);
  EXPECT_FALSE(A.CI->isSampler(Img));
  EXPECT_FALSE(A.CI->isPipe(Img));
  // The dimensionality code stays 0 for all these OpenCL names, even for real images;
  // GraphicsTypes below has the types that yield other codes.
  EXPECT_EQ(A.CI->getImageDimensionalityType(Img), 0u);
  // Holds for the queue row as well: being an OpenCL API type is wider than being an image. The
  // argument is a pointer in address space 1, while the table in the next test uses address space
  // 0, so both spaces are covered.
  EXPECT_TRUE(ComputeInfo::isAPIType(ComputeInfo::API_OpenCL, Img->getType()));
}

// Depth and access suffixes must not disturb the other answers: image2d_array_depth_t is still an
// array of dimension 2, and image1d_buffer_ro_t is still a buffer of dimension 1. The last two
// rows cover names without a digit: both give dimension 1, but only opencl.image counts as an
// image.
INSTANTIATE_TEST_SUITE_P(
    ComputeInfo, OpenCLImageNames,
    ::testing::Values(
        ImageCase{"opencl.image1d_t", true, false, false, 1},
        ImageCase{"opencl.image1d_array_t", true, true, false, 1},
        ImageCase{"opencl.image1d_buffer_t", true, false, true, 1},
        ImageCase{"opencl.image2d_t", true, false, false, 2},
        ImageCase{"opencl.image2d_array_t", true, true, false, 2},
        ImageCase{"opencl.image2d_depth_t", true, false, false, 2},
        ImageCase{"opencl.image2d_array_depth_t", true, true, false, 2},
        ImageCase{"opencl.image3d_t", true, false, false, 3},
        ImageCase{"opencl.image2d_ro_t", true, false, false, 2},
        ImageCase{"opencl.image2d_array_wo_t", true, true, false, 2},
        ImageCase{"opencl.image1d_buffer_ro_t", true, false, true, 1},
        ImageCase{"opencl.image", true, false, false, 1},
        ImageCase{"opencl.queue_t", false, false, false, 1}));

// Works with near-identical names to pin down how exact the matching is, first through kernel
// arguments and then through the static isAPIType, which needs only an API and a type.
TEST(ComputeInfoOpaque, PipesEventsAndAPITypes) {
  LLVMContext Ctx;
  // The struct types that no function mentions are here for the table below: parsing the text
  // registers them by name in Ctx, where getTypeByName finds them.
  auto A = analyse(Ctx, R"(
%opencl.pipe = type <{ i64, i32, i32, i32, i32, i32 }>
%opencl.pipe_t = type opaque
%opencl.clk_event_t = type opaque
%opencl.event_t = type opaque
%struct.plain = type opaque
%struct.rs_allocation = type { i32* }
%struct.rs_sampler.2 = type { i32* }
%struct.rs_script = type { i32* }
%struct.rs_element = type { i32* }
%struct.rs_allocationX = type { i32* }
define spir_kernel void @k(%opencl.pipe addrspace(1)* %p,
                           %opencl.pipe_t addrspace(1)* %q,
                           %opencl.clk_event_t* %e,
                           %opencl.event_t* %ev) { ret void }
!opencl.ocl.version = !{}
)");
  Function *K = A.fn("k");
  // The struct with a body, opencl.pipe, is the pipe; the opaque opencl.pipe_t is not, although
  // its name is closer to the other OpenCL type names.
  EXPECT_TRUE(A.CI->isPipe(K->getArg(0)));
  EXPECT_FALSE(A.CI->isPipe(K->getArg(1)));
  // Only the clk_event_t pointer counts as an event here. The event_t pointer does not, even
  // though the table below expects isAPIType to accept that type under HSA.
  EXPECT_TRUE(A.CI->isEventTy(K->getArg(2)->getType()));
  EXPECT_FALSE(A.CI->isEventTy(K->getArg(3)->getType()));
  EXPECT_FALSE(A.CI->isEventTy(K->getArg(0)->getType()));

  // Builds the pointer type that isAPIType expects, in address space 0. The name must be defined
  // in the module text above, since getTypeByName returns null for an unknown name and a pointer
  // to null cannot be formed.
  auto Ptr = [&](const char *Name) {
    return PointerType::get(StructType::getTypeByName(Ctx, Name), 0);
  };
  // Pairs an API with a type, because the answer depends on both: opencl.event_t is accepted for
  // HSA and refused for RenderScript, GLSL and API_None. A body rules out opencl.pipe, yet the
  // accepted RenderScript structs all have one. A numeric suffix such as the .2 in rs_sampler.2,
  // which LLVM appends when struct names collide in a context, is tolerated, while the extra
  // letter in rs_allocationX is not.
  struct Case {
    ComputeInfo::API Api;
    const char *Type;
    bool Expected;
  } Cases[] = {
      {ComputeInfo::API_OpenCL, "opencl.clk_event_t", true},
      {ComputeInfo::API_HSA, "opencl.event_t", true},
      {ComputeInfo::API_OpenCL, "opencl.pipe", false}, // has a body
      {ComputeInfo::API_OpenCL, "struct.plain", false},
      {ComputeInfo::API_RenderScript, "opencl.event_t", false},
      {ComputeInfo::API_RenderScript, "struct.rs_allocation", true},
      {ComputeInfo::API_RenderScript, "struct.rs_sampler.2", true},
      {ComputeInfo::API_RenderScript, "struct.rs_script", true},
      {ComputeInfo::API_RenderScript, "struct.rs_element", true},
      {ComputeInfo::API_RenderScript, "struct.rs_allocationX", false},
      {ComputeInfo::API_GLSL, "opencl.event_t", false},
      {ComputeInfo::API_None, "opencl.event_t", false},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(ComputeInfo::isAPIType(C.Api, Ptr(C.Type)), C.Expected)
        << C.Api << " " << C.Type;
  // Passes the struct itself instead of a pointer to it. The name alone is not enough; the type
  // has to be a pointer.
  EXPECT_FALSE(
      ComputeInfo::isAPIType(ComputeInfo::API_OpenCL,
                             StructType::getTypeByName(Ctx, "opencl.event_t")));
}

// Samplers reach the library as i32 values: kernel arguments, constants and
// (after sampler duplication) calls of "__DuplicateSampler".
const char *SamplerModule = R"(
%opencl.image2d_t = type opaque
@gsampler = addrspace(2) constant i32 18
declare spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)*, i32, <2 x float>)
declare i32 @__DuplicateSampler(i32)
define spir_func <4 x float> @_Z11read_imagefDefined(%opencl.image2d_t addrspace(1)* %i, i32 %s, <2 x float> %c) {
  ret <4 x float> zeroinitializer
}
define spir_kernel void @k(%opencl.image2d_t addrspace(1)* %img, i32 %used, i32 %unused, i32 %count, i32 %first, i32 %viaDefined) {
  %a = call spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)* %img, i32 %used, <2 x float> zeroinitializer)
  %d = call i32 @__DuplicateSampler(i32 %used)
  %b = call spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)* %img, i32 %d, <2 x float> zeroinitializer)
  %g = load i32, i32 addrspace(2)* @gsampler
  %w = call spir_func <4 x float> @_Z11read_imagefDefined(%opencl.image2d_t addrspace(1)* %img, i32 %viaDefined, <2 x float> zeroinitializer)
  %x = add i32 %first, 1
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (%opencl.image2d_t addrspace(1)*, i32, i32, i32, i32, i32)* @k, !1, !2, !3, !4, !5}
!1 = !{!"kernel_arg_addr_space", i32 1, i32 0, i32 0, i32 0, i32 0, i32 0}
!2 = !{!"kernel_arg_access_qual", !"read_only", !"none", !"none", !"none", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"image2d_t", !"sampler_t", !"sampler_t", !"int", !"sampler_t", !"sampler_t"}
!4 = !{!"kernel_arg_type_qual", !"", !"", !"", !"", !"", !""}
!5 = !{!"kernel_arg_name", !"img", !"used", !"unused", !"count", !"first", !"viaDefined"}
)";

// Covers two ways for an i32 argument to be a sampler: its use as the sampler operand of a
// declared read, and, when it has no uses at all, its entry in kernel_arg_type. Element 0 of that
// node is its title, so argument N is described by element N + 1: %unused is argument 2 and finds
// sampler_t at element 3.
TEST(ComputeInfoOpaque, OpenCLSamplers) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, SamplerModule);
  Function *K = A.fn("k");
  EXPECT_TRUE(A.CI->isSampler(K->getArg(1)));  // read with it
  EXPECT_TRUE(A.CI->isSampler(K->getArg(2)));  // unused, typed sampler_t
  EXPECT_FALSE(A.CI->isSampler(K->getArg(3))); // unused, typed int
  // Used, but not by a read: the type list is not consulted.
  EXPECT_FALSE(A.CI->isSampler(K->getArg(4)));
  // Passed to a read that has a body.
  EXPECT_FALSE(A.CI->isSampler(K->getArg(5)));
  // The result of the duplication call is a sampler in its own right; %b reads with it instead of
  // with %used.
  EXPECT_TRUE(A.CI->isSampler(A.value("k", "d")));
  EXPECT_FALSE(A.CI->isSampler(A.value("k", "a")));
  EXPECT_FALSE(A.CI->isSampler(A.value("k", "g")));
  // A load is none of the kinds a sampler can be.
  EXPECT_FALSE(A.CI->isImage(K->getArg(1)));
}

// Under HSA, images and samplers are both plain i32 handles, so the argument types say nothing.
// The expected kinds follow from the built-in that receives the value, its operand position, and
// the image kind or coordinate type in the mangled name.
TEST(ComputeInfoOpaque, HSAImagesAndSamplers) {
  LLVMContext Ctx;
  // The argument types are listed here through globals named kernel_arg_type and sampler_t, not
  // through metadata strings. After the title come eight zeros for arguments 0 to 7, which puts
  // sampler_t at element 9, the entry of argument 8. The nodes !1 and !2 keep the type list at
  // operand 3 of the kernel node, the same place as in SamplerModule.
  auto A = analyse(Ctx, R"(
@gsampler = global i32 0
declare i32 @_Z15get_image_width2d(i32)
declare <4 x float> @_Z11read_imagefjjDv2_f(i32, i32, <2 x float>)
declare <4 x float> @_Z11read_imagefjjDv3_f(i32, i32, <3 x float>)
declare void @_Z12write_imagefjDv2_iDv4_f(i32, <2 x i32>, <4 x float>)
declare i32 @_Z15get_image_width13image2d_array(i32)
declare i32 @_Z15get_image_width14image1d_buffer(i32)
declare i32 @__DuplicateSampler(i32)
define void @k(i32 %w, i32 %r, i32 %s, i32 %r3, i32 %wr, i32 %arr, i32 %buf, i32 %plain, i32 %unusedS) {
  %a = call i32 @_Z15get_image_width2d(i32 %w)
  %b = call <4 x float> @_Z11read_imagefjjDv2_f(i32 %r, i32 %s, <2 x float> zeroinitializer)
  %c = call <4 x float> @_Z11read_imagefjjDv2_f(i32 %r, i32 ptrtoint (i32* @gsampler to i32), <2 x float> zeroinitializer)
  %d = call <4 x float> @_Z11read_imagefjjDv3_f(i32 %r3, i32 %s, <3 x float> zeroinitializer)
  call void @_Z12write_imagefjDv2_iDv4_f(i32 %wr, <2 x i32> zeroinitializer, <4 x float> zeroinitializer)
  %e = call i32 @_Z15get_image_width13image2d_array(i32 %arr)
  %f = call i32 @_Z15get_image_width14image1d_buffer(i32 %buf)
  %x = add i32 %plain, 1
  %dup = call i32 @__DuplicateSampler(i32 %s)
  ret void
}
@kernel_arg_type = external global i32
@sampler_t = external global i32
!hsa.kernels = !{!0}
!0 = !{void (i32, i32, i32, i32, i32, i32, i32, i32, i32)* @k, !1, !2, !3}
!1 = !{!"a"}
!2 = !{!"b"}
!3 = !{i32* @kernel_arg_type, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0, i32* @sampler_t}
)");
  Function *K = A.fn("k");
  // One row per kernel argument. Dimension is meaningful only where Image is true; the 0 in the
  // other rows is a filler that is not compared.
  struct Case {
    unsigned Arg;
    bool Image, Array, Buffer;
    unsigned Dimension;
    bool Sampler;
  } Cases[] = {
      {0, true, false, false, 2, false}, // get_image_width on a 2d image
      {1, true, false, false, 2, false}, // read_imagef with float2
      {2, false, false, false, 0, true}, // the sampler of the reads
      {3, true, false, false, 3, false}, // read_imagef with float3
      {4, true, false, false, 2, false}, // write_imagef with int2
      // "array" and "buffer" count only past the identifier: position 20
      {5, true, true, false, 2, false},
      {6, true, false, true, 1, false},
      {7, false, false, false, 0, false},
      {8, false, false, false, 0, true}, // unused, listed as sampler_t
  };
  for (const Case &C : Cases) {
    Argument *V = K->getArg(C.Arg);
    EXPECT_EQ(A.CI->isImage(V), C.Image) << C.Arg;
    EXPECT_EQ(A.CI->isImageArray(V), C.Array) << C.Arg;
    EXPECT_EQ(A.CI->isImageBuffer(V), C.Buffer) << C.Arg;
    // The dimension is queried for images only, so this test makes no statement about what the
    // call returns for samplers or for the plain integer.
    if (C.Image) {
      EXPECT_EQ(A.CI->getImageDimension(V), C.Dimension) << C.Arg;
    }
    EXPECT_EQ(A.CI->isSampler(V), C.Sampler) << C.Arg;
  }
  // A global read as a sampler is one under OpenCL, not under HSA.
  EXPECT_FALSE(A.CI->isSampler(A.global("gsampler")));
  // Unlike %d in SamplerModule, this duplicate is not passed to any read, so the call to
  // __DuplicateSampler is enough by itself.
  EXPECT_TRUE(A.CI->isSampler(A.value("k", "dup")));
}

// The read takes the address of the global directly as its sampler operand. In SamplerModule the
// global is loaded first, and in the HSA module its address goes through ptrtoint; neither of
// those makes a sampler.
TEST(ComputeInfoOpaque, OpenCLGlobalSampler) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
%opencl.image2d_t = type opaque
@gsampler = addrspace(2) global i32 0
declare <4 x float> @_Z11read_imagef11ocl_image2d11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)*, i32 addrspace(2)*, <2 x float>)
define spir_kernel void @k(%opencl.image2d_t addrspace(1)* %img) {
  %b = call <4 x float> @_Z11read_imagef11ocl_image2d11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)* %img, i32 addrspace(2)* @gsampler, <2 x float> zeroinitializer)
  ret void
}
!opencl.ocl.version = !{}
)");
  EXPECT_TRUE(A.CI->isSampler(A.global("gsampler")));
}

// Shows that a dimension and being an image are separate answers here: an allocation gets its
// dimension from the coordinate type of the rsSample call that uses it, but isImage stays false
// for all five arguments.
TEST(ComputeInfoOpaque, RenderScriptSamplersAndDimensions) {
  LLVMContext Ctx;
  // In the metadata name, \23 is LLVM's hexadecimal escape for the # character. The raw string
  // literal passes the backslash through untouched, so the IR parser is what decodes it.
  auto A = analyse(Ctx, R"(
%struct.rs_allocation = type { i32* }
%struct.rs_sampler = type { i32* }
declare <4 x float> @_Z8rsSample13rs_allocation10rs_samplerDv2_f(%struct.rs_allocation*, i32, <2 x float>)
declare <4 x float> @_Z8rsSample13rs_allocation10rs_samplerf(%struct.rs_allocation*, i32, float)
define void @root(%struct.rs_allocation* %a2, %struct.rs_allocation* %a1, i32 %s, %struct.rs_sampler* %typed, i32 %plain) {
  %x = call <4 x float> @_Z8rsSample13rs_allocation10rs_samplerDv2_f(%struct.rs_allocation* %a2, i32 %s, <2 x float> zeroinitializer)
  %y = call <4 x float> @_Z8rsSample13rs_allocation10rs_samplerf(%struct.rs_allocation* %a1, i32 %s, float 0.0)
  ret void
}
!\23rs_export_foreach_name = !{!0}
!0 = !{!"root"}
)");
  Function *Root = A.fn("root");
  // Both allocations have the same type, so only the calls can tell them apart: %a2 is sampled
  // with <2 x float> and gives 2, %a1 with a single float and gives 1. The unused integer gives 0.
  EXPECT_EQ(A.CI->getImageDimension(Root->getArg(0)), 2u);
  EXPECT_EQ(A.CI->getImageDimension(Root->getArg(1)), 1u);
  EXPECT_EQ(A.CI->getImageDimension(Root->getArg(4)), 0u);
  for (unsigned I = 0; I != 5; ++I)
    EXPECT_FALSE(A.CI->isImage(Root->getArg(I))) << I;
  // Argument 2 is a bare i32 and qualifies through its use in rsSample. Argument 3 has no uses and
  // qualifies through its rs_sampler type. Argument 4, an i32 with no uses, has neither.
  EXPECT_TRUE(A.CI->isSampler(Root->getArg(2)));
  EXPECT_TRUE(A.CI->isSampler(Root->getArg(3)));
  EXPECT_FALSE(A.CI->isSampler(Root->getArg(4)));
  EXPECT_FALSE(A.CI->isSampler(Root->getArg(0)));
}

// For graphics the kind is read from the opaque type's name, including the letters after the
// dimension: s2dAS is an array and a shadow sampler, while s2dMS is multisampled and not shadow,
// although it also ends in S.
TEST(ComputeInfoOpaque, GraphicsTypes) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
%sampler_sc = type opaque
%sampler_s2dAS = type opaque
%sampler_s2dMS = type opaque
%image_I2dA = type opaque
%image_I3d = type opaque
%struct.wrap = type { %image_I2dA* }
declare <4 x float> @texture_sampler_sc(%sampler_sc*)
define void @glsl_main(%sampler_sc* %cube, %sampler_s2dAS* %shadow, %sampler_s2dMS* %ms, %image_I2dA* %img, %image_I3d* %img3, [2 x %struct.wrap]* %arr) {
  %t = call <4 x float> @texture_sampler_sc(%sampler_sc* %cube)
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)");
  Function *F = A.fn("glsl_main");
  // DimCode is an encoding, not a count: the 2d types give 1, the 3d type 2 and sampler_sc 3.
  // Dimension does count the array layer here, so image_I2dA gives 3, where the OpenCL
  // image2d_array_t above gives 2. Argument 5 points to an array of structs that hold an
  // image_I2dA pointer, and its row equals that of argument 3: the queries must look through
  // pointer, array and struct.
  struct Case {
    unsigned Arg;
    bool Image, Sampler, Array, Shadow, MS;
    unsigned Dimension, DimCode;
  } Cases[] = {
      {0, false, true, false, false, false, 0, 3},
      {1, false, true, true, true, false, 0, 1},
      {2, false, true, false, false, true, 0, 1},
      {3, true, false, true, false, false, 3, 1},
      {4, true, false, false, false, false, 3, 2},
      {5, true, false, true, false, false, 3, 1},
  };
  for (const Case &C : Cases) {
    Argument *V = F->getArg(C.Arg);
    EXPECT_EQ(A.CI->isImage(V), C.Image) << C.Arg;
    EXPECT_EQ(A.CI->isSampler(V), C.Sampler) << C.Arg;
    EXPECT_EQ(A.CI->isImageArray(V), C.Array) << C.Arg;
    EXPECT_EQ(A.CI->isShadowSampler(V), C.Shadow) << C.Arg;
    EXPECT_EQ(A.CI->isMultiSampler(V), C.MS) << C.Arg;
    // Skipped for the samplers, whose Dimension of 0 is only a filler; their dimensionality code
    // is still checked below.
    if (C.Image) {
      EXPECT_EQ(A.CI->getImageDimension(V), C.Dimension) << C.Arg;
    }
    EXPECT_EQ(A.CI->getImageDimensionalityType(V), C.DimCode) << C.Arg;
    EXPECT_FALSE(A.CI->isImageBuffer(V));
    EXPECT_FALSE(A.CI->isPipe(V));
  }
  // The text may match anywhere in the name of a function that takes the sampler:
  // texture_sampler_sc contains both texture and _sc. The last check fails for another reason:
  // %shadow is not passed to any call, so no name can match.
  EXPECT_TRUE(A.CI->SamplerIsArgumentInFunction(F->getArg(0), "texture"));
  EXPECT_TRUE(A.CI->SamplerIsArgumentInFunction(F->getArg(0), "_sc"));
  EXPECT_FALSE(A.CI->SamplerIsArgumentInFunction(F->getArg(0), "texelFetch"));
  EXPECT_FALSE(A.CI->SamplerIsArgumentInFunction(F->getArg(1), "texture"));
}

// Integer coordinates, decided for constant samplers by the normalised bit
// (value 1) of the sampler value.
struct CoordCase {
  // Becomes part of the gtest test name, so it must be unique and use only characters allowed
  // there. The x-names give the sampler value in hexadecimal, while Sampler holds it in decimal:
  // x12 goes with 18.
  const char *Name;
  // Pasted into the IR as the operand of an i32 parameter, so it is either a decimal literal or
  // %arg, the second kernel parameter.
  const char *Sampler; // the sampler operand
  const char *Coord;   // "<2 x i32>" or "<2 x float>"
  // The fallback handed to both queries. In the rows with a constant sampler it is the opposite of
  // Expected, so an implementation that merely returned its default would fail; only the %arg rows
  // expect it back.
  bool Default;
  bool Expected;
};

class IntCoords : public ::testing::TestWithParam<CoordCase> {};

// Asks about the sampler and about the image it reads, in both orders. The two answers must agree,
// since an image and its sampler have to use the same kind of coordinate.
TEST_P(IntCoords, SamplerAndImageAgreeWhicheverIsAskedFirst) {
  const CoordCase &C = GetParam();
  // The coordinate type selects the whole signature. Float coordinates go with read_imagef and <4
  // x float>, integer ones with read_imagei and <4 x i32>; the declaration and the call are built
  // from the same strings so that their types match.
  bool FloatCoord = std::string(C.Coord).find("float") != std::string::npos;
  std::string Read = FloatCoord
                         ? "@_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f"
                         : "@_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i";
  std::string Result = FloatCoord ? "<4 x float>" : "<4 x i32>";
  std::string IR = "%opencl.image2d_t = type opaque\n"
                   "declare spir_func " +
                   Result + " " + Read +
                   "(%opencl.image2d_t addrspace(1)*, i32, " + C.Coord + ")\n" +
                   "define spir_kernel void @k(%opencl.image2d_t addrspace(1)* "
                   "%img, i32 %arg) {\n"
                   "  %r = call spir_func " +
                   Result + " " + Read +
                   "(%opencl.image2d_t addrspace(1)* %img, i32 " + C.Sampler +
                   ", " + C.Coord +
                   " zeroinitializer)\n  ret void\n}\n"
                   "!opencl.ocl.version = !{}\n";
  // Each order gets a new context, module and analysis, so an answer worked out in one pass cannot
  // carry over and hide a dependence on the order in the other.
  for (bool ImageFirst : {false, true}) {
    LLVMContext Ctx;
    auto A = analyse(Ctx, IR);
    Function *K = A.fn("k");
    auto *Call = cast<CallInst>(A.value("k", "r"));
    // Operand 0 of the read is the image, 1 the sampler and 2 the coordinates. Depending on the
    // row, this is an integer constant or the kernel argument.
    const Value *Sampler = Call->getArgOperand(1);
    bool S, I;
    if (ImageFirst) {
      I = A.CI->ImageUsesIntCoords(K->getArg(0), C.Default);
      S = A.CI->SamplerUsesIntCoords(Sampler, C.Default);
    } else {
      S = A.CI->SamplerUsesIntCoords(Sampler, C.Default);
      I = A.CI->ImageUsesIntCoords(K->getArg(0), C.Default);
    }
    EXPECT_EQ(S, C.Expected) << C.Name << (ImageFirst ? " image first" : "");
    EXPECT_EQ(I, C.Expected) << C.Name << (ImageFirst ? " image first" : "");
  }
}

// Bit 0 decides the constant rows: 16 and 18 have it clear, 17 and 19 have it set, and the other
// bits make no difference. A clear bit is necessary but not sufficient: x12FloatCoords has 18 too,
// but its <2 x float> coordinates rule integers out.
INSTANTIATE_TEST_SUITE_P(
    ComputeInfo, IntCoords,
    ::testing::Values(
        // nearest, unnormalised, no addressing
        CoordCase{"x10", "16", "<2 x i32>", false, true},
        // normalised
        CoordCase{"x11", "17", "<2 x i32>", true, false},
        // unnormalised, clamp to edge: not normalised
        CoordCase{"x12", "18", "<2 x i32>", false, true},
        CoordCase{"x13", "19", "<2 x i32>", true, false},
        CoordCase{"x12FloatCoords", "18", "<2 x float>", true, false},
        CoordCase{"argumentDefaultTrue", "%arg", "<2 x i32>", true, true},
        CoordCase{"argumentDefaultFalse", "%arg", "<2 x i32>", false, false}),
    [](const ::testing::TestParamInfo<CoordCase> &I) {
      return std::string(I.param.Name);
    });

TEST(ComputeInfoOpaque, IntCoordsSharedAcrossImagesAndSamplers) {
  // img1 and img2 share sampler 0x12; img2 is also read with float
  // coordinates, so neither image nor the sampler can use integers, while
  // img3 with its own sampler 0x10 can. A read without a sampler uses the
  // implicit unnormalised one and leaves its image free.
  LLVMContext Ctx;
  // Calls %a and %b share a sampler because LLVM keeps one constant object per value and type in a
  // context, so both i32 18 operands are the same Value. In %c the 18 comes from an add
  // instruction, a different Value, so that read touches %img2 without using the shared constant.
  // In %e the i32 5 is the coordinate, not a sampler.
  auto A = analyse(Ctx, R"(
%opencl.image2d_t = type opaque
%opencl.image1d_t = type opaque
declare spir_func <4 x i32> @_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i(%opencl.image2d_t addrspace(1)*, i32, <2 x i32>)
declare spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)*, i32, <2 x float>)
declare spir_func <4 x float> @_Z11read_imagef14ocl_image1d_roi(%opencl.image1d_t addrspace(1)*, i32)
define spir_kernel void @k(%opencl.image2d_t addrspace(1)* %img1, %opencl.image2d_t addrspace(1)* %img2, %opencl.image2d_t addrspace(1)* %img3, %opencl.image1d_t addrspace(1)* %img4) {
  %a = call spir_func <4 x i32> @_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i(%opencl.image2d_t addrspace(1)* %img1, i32 18, <2 x i32> zeroinitializer)
  %b = call spir_func <4 x i32> @_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i(%opencl.image2d_t addrspace(1)* %img2, i32 18, <2 x i32> zeroinitializer)
  %s = add i32 0, 18
  %c = call spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)* %img2, i32 %s, <2 x float> zeroinitializer)
  %d = call spir_func <4 x i32> @_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i(%opencl.image2d_t addrspace(1)* %img3, i32 16, <2 x i32> zeroinitializer)
  %e = call spir_func <4 x float> @_Z11read_imagef14ocl_image1d_roi(%opencl.image1d_t addrspace(1)* %img4, i32 5)
  ret void
}
!opencl.ocl.version = !{}
)");
  Function *K = A.fn("k");
  // The read of %img1 would allow integers by itself, as row x12 shows. The refusal travels from
  // the float read %c to %img2, from there through %b to the constant 18, and on to %img1. Each
  // default is the opposite of the expected answer, so none of these results can be the fallback.
  EXPECT_FALSE(A.CI->ImageUsesIntCoords(K->getArg(0), true));
  EXPECT_FALSE(A.CI->ImageUsesIntCoords(K->getArg(1), true));
  EXPECT_TRUE(A.CI->ImageUsesIntCoords(K->getArg(2), false));
  EXPECT_TRUE(A.CI->ImageUsesIntCoords(K->getArg(3), false));
  auto *B = cast<CallInst>(A.value("k", "b"));
  // This operand is the constant that %a uses too, so the check covers the sampler in the middle
  // of the chain. The 16 used by %d has no link to that chain and keeps its integer coordinates.
  EXPECT_FALSE(A.CI->SamplerUsesIntCoords(B->getArgOperand(1), true));
  auto *D = cast<CallInst>(A.value("k", "d"));
  EXPECT_TRUE(A.CI->SamplerUsesIntCoords(D->getArgOperand(1), false));
}

// The normalised bit must be found behind the duplication call: 17 has bit 0 set, so both answers
// are false. If %s were treated as an unknown value like %arg, the default true would come back
// instead.
TEST(ComputeInfoOpaque, IntCoordsLookThroughDuplicatedSamplers) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
%opencl.image2d_t = type opaque
declare spir_func <4 x i32> @_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i(%opencl.image2d_t addrspace(1)*, i32, <2 x i32>)
declare i32 @__DuplicateSampler(i32)
define spir_kernel void @k(%opencl.image2d_t addrspace(1)* %img) {
  %s = call i32 @__DuplicateSampler(i32 17)
  %a = call spir_func <4 x i32> @_Z11read_imagei14ocl_image2d_ro11ocl_samplerDv2_i(%opencl.image2d_t addrspace(1)* %img, i32 %s, <2 x i32> zeroinitializer)
  ret void
}
!opencl.ocl.version = !{}
)");
  EXPECT_FALSE(A.CI->ImageUsesIntCoords(A.fn("k")->getArg(0), true));
  EXPECT_FALSE(A.CI->SamplerUsesIntCoords(A.value("k", "s"), true));
}

} // namespace
