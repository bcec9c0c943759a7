//===- GLEntryRecordTest.cpp - Graphics entry records, from their bytes ---===//
//
// Each shader runs through the graphics pipeline as a driver runs it; its
// records are read at the driver's byte offsets, not through the library's
// structures.
//
//===----------------------------------------------------------------------===//

#include "ComputeProgram.h"
#include "GLCompile.h"
#include "GLEntryReader.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"
#include "platform/android/log.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <map>
#include <string>

using namespace llvm;
using vxtools::GLEntryView;
using vxtools::GLGlobalView;

namespace {

// Compiles GLSL-style LLVM modules through the graphics pipeline and checks the entry records that
// come out. The compile helper parses the IR, runs the pipeline, turns each named kernel record
// into a GLEntryView and releases the program before it returns. Tests therefore work on the views
// alone, first checking Ok and the number of entries, then looking at globals, input layout and
// the end of address space 11. Register positions are counted in groups of four components, which
// is behind most of the expected numbers.
struct Compiled {
  bool Ok = false;
  std::vector<GLEntryView> Entries;
};

// The context is declared before the module, so it is destroyed after it, as LLVM requires. The
// returned views outlive the program, the module and the context, so they must own whatever they
// hold.
Compiled compile(StringRef IR) {
  LLVMContext Context;
  std::unique_ptr<Module> M = vxtest::parseIR(Context, IR);
  // Not an ASSERT, since those need a function returning void. On a parse failure Ok stays false,
  // and the caller's ASSERT_TRUE(C.Ok) ends the test.
  EXPECT_TRUE(M);
  Compiled C;
  if (!M)
    return C;
  ComputeProgram Program = {};
  ZRCTargetMachine::ZRCTMOptions Options = {};
  C.Ok = vxtools::runGLCompile(*M, Program, TargetOptions(), Options,
                               vxtools::DefaultGLFlags);
  // Runs even when the compile failed, so the table may be null; records without a name are
  // skipped and do not count towards Entries.size().
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    if (Program.Kernels[I].Name)
      C.Entries.push_back(vxtools::readGLEntryRecord(&Program.Kernels[I]));
  // Must come after the loop, which still reads the records, and is reached on success and failure
  // alike.
  vxtools::releaseProgram(Program);
  return C;
}

// Indexes the globals by name and, on the way, checks that the fields a record stores twice agree.
// Two globals with the same name would collapse into the last one, and listing order is lost, so a
// test that cares about either must walk E.Globals itself.
std::map<std::string, GLGlobalView> byName(const GLEntryView &E) {
  std::map<std::string, GLGlobalView> Globals;
  for (const GLGlobalView &G : E.Globals) {
    EXPECT_TRUE(G.ReservedZero) << G.Name;
    EXPECT_EQ(G.Qualifier, G.Qualifier2) << G.Name;
    EXPECT_EQ(G.Components, G.Components2) << G.Name;
    Globals[G.Name] = G;
  }
  return Globals;
}

// Symbols are written as _I, the length of the name, then the name: @_I5fetch is listed as
// "fetch". The load of @_I4priv is volatile so that it is not optimised away, which leaves the
// variable's kind, not a lack of uses, as the reason it is absent from the record. @_I6unused is
// never loaded.
const char *FragmentIR = R"(
%sampler_s2d = type opaque
%sampler_is2dMS = type opaque
%struct.f_po = type { <4 x float> }

@_I5fetch = global %sampler_s2d* null
@_I6gather = global %sampler_s2d* null
@_I2ms = global %sampler_is2dMS* null
@_I4four = global [4 x %sampler_s2d*] zeroinitializer
@_I4colr = addrspace(11) global <4 x float> zeroinitializer
@_I5idx = addrspace(11) global i32 0
@_I6unused = addrspace(11) global <4 x float> zeroinitializer
@_I4priv = global <4 x float> zeroinitializer
@_I2uv = addrspace(13) global <2 x float> zeroinitializer
@_I2o0 = addrspace(16) global <4 x float> zeroinitializer
@_I2o1 = addrspace(16) global <4 x i32> zeroinitializer

declare <4 x float> @"texelFetch_s2d_iv2_i:h"(%sampler_s2d**, <2 x i32>, i32)
declare <4 x i32> @"texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS**, <2 x i32>, i32)
declare <4 x float> @"textureGather_s2d_v2_i:h"(%sampler_s2d**, <2 x float>, i32)
declare <4 x float> @"texture_s2d_v2:h"(%sampler_s2d**, <2 x float>)

define %struct.f_po @glsl_main() {
entry:
  %uv = load <2 x float>, <2 x float> addrspace(13)* @_I2uv
  %i = fptosi <2 x float> %uv to <2 x i32>
  %p = load volatile <4 x float>, <4 x float>* @_I4priv
  %c = load <4 x float>, <4 x float> addrspace(11)* @_I4colr
  %k = load i32, i32 addrspace(11)* @_I5idx
  %a = call <4 x float> @"texelFetch_s2d_iv2_i:h"(%sampler_s2d** @_I5fetch, <2 x i32> %i, i32 2)
  %b = call <4 x i32> @"texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS** @_I2ms, <2 x i32> %i, i32 1)
  %g = call <4 x float> @"textureGather_s2d_v2_i:h"(%sampler_s2d** @_I6gather, <2 x float> %uv, i32 0)
  %e = getelementptr [4 x %sampler_s2d*], [4 x %sampler_s2d*]* @_I4four, i32 0, i32 %k
  %t = call <4 x float> @"texture_s2d_v2:h"(%sampler_s2d** %e, <2 x float> %uv)
  %s1 = fadd <4 x float> %a, %g
  %s2 = fadd <4 x float> %s1, %t
  %s3 = fadd <4 x float> %s2, %c
  %s4 = fadd <4 x float> %s3, %p
  store <4 x float> %s4, <4 x float> addrspace(16)* @_I2o0
  store <4 x i32> %b, <4 x i32> addrspace(16)* @_I2o1
  ret %struct.f_po zeroinitializer
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

} // namespace

TEST(GLEntryRecord, GlobalEntriesOfAFragmentShader) {
  Compiled C = compile(FragmentIR);
  ASSERT_TRUE(C.Ok);
  ASSERT_EQ(C.Entries.size(), 1u);
  const GLEntryView &E = C.Entries[0];
  EXPECT_EQ(E.Name, "glsl_main");
  EXPECT_TRUE(E.HasInstructions);
  auto Globals = byName(E);

  // Private and unreached variables are not the driver's to bind.
  EXPECT_EQ(Globals.count("priv"), 0u);
  EXPECT_EQ(Globals.count("unused"), 0u);

  // Expected fields per global. The register type follows the kind of variable: 4 for samplers, 3
  // for address space 11, 17 for 13 and 8 for 16. Sampler flags follow the call that uses the
  // sampler, so the plain texture call on "four" gives 0.
  struct Row {
    const char *Name;
    uint32_t RegisterType, ArraySize, Components, SamplerFlags;
  } Rows[] = {
      // texelFetch at an explicit level of a 2D texture.
      {"fetch", 4, 0, 1, 4},
      // texelFetch of a multisample texture: no flag.
      {"ms", 4, 0, 1, 0},
      {"gather", 4, 0, 1, 2},
      // An array of four samplers: one component per element.
      {"four", 4, 4, 1, 0},
      // A four-component uniform is no array.
      {"colr", 3, 0, 4, 0},
      {"uv", 17, 0, 2, 0},
      {"o0", 8, 0, 4, 0},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    // Stops before the lookup below, because operator[] on a missing name would insert an empty
    // view and report misleading field mismatches.
    ASSERT_EQ(Globals.count(R.Name), 1u);
    const GLGlobalView &G = Globals[R.Name];
    EXPECT_EQ(G.RegisterType, R.RegisterType);
    EXPECT_EQ(G.ArraySize, R.ArraySize);
    EXPECT_EQ(G.Components, R.Components);
    EXPECT_EQ(G.SamplerFlags, R.SamplerFlags);
    EXPECT_EQ(G.StartComponent, G.Register * 4);
  }
  // The index follows the four-component uniform in register 1.
  EXPECT_EQ(Globals["idx"].Register, 1u);
  // @_I4colr fills components 0 to 3, so the index starts at component 4.
  EXPECT_EQ(Globals["idx"].StartComponent, 4u);
  // A fragment entry has its own layout entry only.
  ASSERT_EQ(E.InputLayout.size(), 1u);
  EXPECT_EQ(E.InputLayout[0].Second, 3u);
  EXPECT_EQ(E.InputLayout[0].Third, 0u);
  // The address-space-11 variables end after the packed index.
  EXPECT_EQ(E.AddressSpace11End, 4 * 1 + 1u);
}

// Both vertex entries live in one module and share the output o0, while each reads a uniform of
// its own. A list built for the whole module would show a and b under both names.
TEST(GLEntryRecord, EachEntryPointListsItsOwnGlobals) {
  Compiled C = compile(R"(
@_I1a = addrspace(11) global <4 x float> zeroinitializer
@_I1b = addrspace(11) global <4 x float> zeroinitializer
@_I2o0 = addrspace(14) global <4 x float> zeroinitializer
%struct.v_vo = type { <4 x float> }

define %struct.v_vo @first() {
  %a = load <4 x float>, <4 x float> addrspace(11)* @_I1a
  store <4 x float> %a, <4 x float> addrspace(14)* @_I2o0
  ret %struct.v_vo zeroinitializer
}
define %struct.v_vo @second() {
  %b = load <4 x float>, <4 x float> addrspace(11)* @_I1b
  store <4 x float> %b, <4 x float> addrspace(14)* @_I2o0
  ret %struct.v_vo zeroinitializer
}

!SPV.EntryPoints = !{!0, !1}
!0 = !{%struct.v_vo ()* @first, !2}
!1 = !{%struct.v_vo ()* @second, !2}
!2 = !{!"ExeModel", !"Vertex"}
)");
  ASSERT_TRUE(C.Ok);
  ASSERT_EQ(C.Entries.size(), 2u);
  std::map<std::string, std::vector<std::string>> Listed;
  // Collects names into vectors rather than through byName, so that order and repeats stay
  // visible: the uniform must come before the output, and each must appear once.
  for (const GLEntryView &E : C.Entries)
    for (const GLGlobalView &G : E.Globals)
      Listed[E.Name].push_back(G.Name);
  EXPECT_EQ(Listed["first"], (std::vector<std::string>{"a", "o0"}));
  EXPECT_EQ(Listed["second"], (std::vector<std::string>{"b", "o0"}));
}

// The shader never loads @_I4coef; it is tied in only by the coef metadata, yet it must still get
// a layout entry.
TEST(GLEntryRecord, ComputeInputLayoutAndBarrierCoefficients) {
  Compiled C = compile(R"(
@_I2u0 = addrspace(11) global <3 x float> zeroinitializer
@_I2u1 = addrspace(11) global <2 x float> zeroinitializer
@_I3out = addrspace(14) global <3 x float> zeroinitializer
@_I4coef = addrspace(11) global <2 x i32> zeroinitializer

declare void @barrier()

define void @glsl_main() {
  %a = load <3 x float>, <3 x float> addrspace(11)* @_I2u0
  call void @barrier()
  %b = load <2 x float>, <2 x float> addrspace(11)* @_I2u1
  %c = shufflevector <2 x float> %b, <2 x float> undef, <3 x i32> <i32 0, i32 1, i32 1>
  %s = fadd <3 x float> %a, %c
  store <3 x float> %s, <3 x float> addrspace(14)* @_I3out
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!GLSL.API.work_group_size = !{!1}
!1 = !{!"64", !"1", !"1"}
!coef = !{!2}
!2 = !{!"188", !"0"}
)");
  ASSERT_TRUE(C.Ok);
  ASSERT_EQ(C.Entries.size(), 1u);
  const GLEntryView &E = C.Entries[0];
  // The entry's own entry, then the barrier coefficients' at position 1.
  ASSERT_EQ(E.InputLayout.size(), 2u);
  EXPECT_EQ(E.InputLayout[0].Index, 0u);
  EXPECT_EQ(E.InputLayout[0].Second, 3u);
  EXPECT_EQ(E.InputLayout[1].Index, 1u);
  EXPECT_EQ(E.InputLayout[1].Second, 2u);
  EXPECT_EQ(E.InputLayout[1].Third, 4u);
  EXPECT_EQ(E.InputLayout[1].Fourth, 0u);
  auto Globals = byName(E);
  // u0 takes register 0 (three components), u1 register 1: the end of the
  // last is register 1 x 4 + its two components.
  EXPECT_EQ(Globals["u1"].Register, 1u);
  // Packed tightly the two uniforms would end at 3 + 2 = 5; starting u1 on a new register gives 4
  // + 2 = 6. The coefficients, though in the same address space, do not extend the end.
  EXPECT_EQ(E.AddressSpace11End, 6u);
}
