//===- ImageAndOffsetPassesTest.cpp - What the last passes report ---------===//
//
// The pass manager skips nothing on a false answer, but callers read it: a
// pass that changed the module must say so, and one that did not must not.
//
//===----------------------------------------------------------------------===//

#include "passes/Passes.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Verifier.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <functional>
#include <string>

using namespace llvm;

namespace {

// Text placed ahead of @k in each module. It declares an image read with a sampler and one
// without, and the global @table that the offset cases address, so that a case body holds only
// instructions.
const char *Common = R"(
%opencl.image2d_ro_t = type opaque
@table = addrspace(1) global [4 x i32] zeroinitializer
declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)*, i32, <2 x float>)
declare <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(%opencl.image2d_ro_t addrspace(1)*, <2 x i32>)
)";

// Lists @k as a kernel. The function type written here must match the definition the test builds,
// or the module does not parse.
const char *KernelList = R"(
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!1}
!0 = !{void (%opencl.image2d_ro_t addrspace(1)*, %opencl.image2d_ro_t addrspace(1)*, i32)* @k}
!1 = !{i32 1, i32 2}
)";

struct Case {
  const char *Name;
  // A factory and not a pass object, because the pass manager deletes the passes added to it and
  // the table has to outlive each run.
  std::function<Pass *()> Create;
  const char *Body; // the body of @k(%a, %b, %s)
  bool Changed;
};

// Each pass has at least one case on either side of the answer. The samplerless read counts as a
// change although it passes no sampler. For the offsets, loading @table whole leaves nothing to
// fold, while element 2 of the i32 array lies 8 bytes in.
const Case Cases[] = {
    {"sampler: one image", createDuplicateSamplerObjectsPass,
     "%r = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f("
     "%opencl.image2d_ro_t addrspace(1)* %a, i32 %s, <2 x float> "
     "zeroinitializer)",
     false},
    {"sampler: shared", createDuplicateSamplerObjectsPass,
     "%r = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f("
     "%opencl.image2d_ro_t addrspace(1)* %a, i32 %s, <2 x float> "
     "zeroinitializer)\n"
     "%q = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f("
     "%opencl.image2d_ro_t addrspace(1)* %b, i32 %s, <2 x float> "
     "zeroinitializer)",
     true},
    {"sampler: none", createDuplicateSamplerObjectsPass,
     "%r = call <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i("
     "%opencl.image2d_ro_t addrspace(1)* %a, <2 x i32> zeroinitializer)",
     true},
    {"slots: arguments", CreateLowerImageStackSlots,
     "%r = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f("
     "%opencl.image2d_ro_t addrspace(1)* %a, i32 %s, <2 x float> "
     "zeroinitializer)",
     false},
    {"slots: a slot", CreateLowerImageStackSlots,
     "%slot = alloca i32\nstore i32 %s, i32* %slot\n%l = load i32, i32* %slot\n"
     "%r = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f("
     "%opencl.image2d_ro_t addrspace(1)* %a, i32 %l, <2 x float> "
     "zeroinitializer)",
     true},
    {"offsets: none", createFoldStaticOffsetsPass,
     "%v = load [4 x i32], [4 x i32] addrspace(1)* @table", false},
    {"offsets: element 2", createFoldStaticOffsetsPass,
     "%p = getelementptr [4 x i32], [4 x i32] addrspace(1)* @table, i32 0, i32 "
     "2\n"
     "%v = load i32, i32 addrspace(1)* %p",
     true},
};

TEST(ImageAndOffsetPasses, ReportWhetherTheyChanged) {
  initializeAnalysis(*PassRegistry::getPassRegistry());
  for (const Case &C : Cases) {
    // A fresh context per case keeps the named opaque type from being renamed when the next module
    // declares it again.
    LLVMContext Ctx;
    // The body goes between the braces and "ret void" follows it, so a body must not end its block
    // itself.
    std::string IR = std::string(Common) +
                     "define void @k(%opencl.image2d_ro_t addrspace(1)* %a, "
                     "%opencl.image2d_ro_t addrspace(1)* %b, i32 %s) {\n" +
                     C.Body + "\nret void\n}\n" + KernelList;
    auto M = vxtest::parseIR(Ctx, IR);
    ASSERT_TRUE(M) << C.Name;
    legacy::PassManager PM;
    PM.add(C.Create());
    // With a single transforming pass added, the manager's result is that pass's own answer. It is
    // checked against the table, not against the module's text.
    EXPECT_EQ(PM.run(*M), C.Changed) << C.Name;
    std::string Error;
    raw_string_ostream OS(Error);
    // verifyModule returns true for a broken module, hence EXPECT_FALSE.
    EXPECT_FALSE(verifyModule(*M, &OS)) << C.Name << ": " << OS.str();
  }
}

} // namespace
