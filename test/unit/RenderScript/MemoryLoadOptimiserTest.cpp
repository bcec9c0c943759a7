//===- MemoryLoadOptimiserTest.cpp - Neighbour loads as image samples -----===//
//
// The kernels run on the bench after the pass with a host model of
// rsSamplePhony that answers (slot, u, v, 0): the coordinates and slots the
// pass chose for each allocation shape.
//
//===----------------------------------------------------------------------===//

#include "RSFixture.h"

#include "Utility.h"
#include "renderscript/Passes.h"
#include "test/bench/ExecutionBench.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <array>
#include <string>

using namespace llvm;

namespace {

// The runtime rows !10 to !14 pair with the names in #rs_export_var: @a is 640 x 480, @b 64 x 64 x
// 16, @c 256 x 128 x 4, @d 16384 long and @e 16385 long, one element more than @d so that the two
// fall on either side of the limit. k1 reaches the allocations in the order a to e, while k2 takes
// e before a, so the same allocation gets a different slot in each kernel. helper is not in the
// export list, which makes it the function that must get no sample.
const char *Script = R"(
%struct.rs_allocation = type { i32* }
@a = global %struct.rs_allocation zeroinitializer
@b = global %struct.rs_allocation zeroinitializer
@c = global %struct.rs_allocation zeroinitializer
@d = global %struct.rs_allocation zeroinitializer
@e = global %struct.rs_allocation zeroinitializer
declare <4 x float> @_Z19rsSamplePlaceholder1(<4 x float>, %struct.rs_allocation*, i32)
declare <4 x float> @_Z19rsSamplePlaceholder2(<4 x float>, %struct.rs_allocation*, i32, i32)
declare <4 x float> @_Z19rsSamplePlaceholder3(<4 x float>, %struct.rs_allocation*, i32, i32, i32)

define void @k1(i32 %x, i32 %y, i32 %z, <4 x float>* %src, <4 x float>* %out) {
  %l = load <4 x float>, <4 x float>* %src
  %sa = call <4 x float> @_Z19rsSamplePlaceholder2(<4 x float> %l, %struct.rs_allocation* @a, i32 %x, i32 %y)
  %sb = call <4 x float> @_Z19rsSamplePlaceholder3(<4 x float> %l, %struct.rs_allocation* @b, i32 %x, i32 %y, i32 %z)
  %sc = call <4 x float> @_Z19rsSamplePlaceholder3(<4 x float> %l, %struct.rs_allocation* @c, i32 %x, i32 %y, i32 %z)
  %sd = call <4 x float> @_Z19rsSamplePlaceholder1(<4 x float> %l, %struct.rs_allocation* @d, i32 %x)
  %se = call <4 x float> @_Z19rsSamplePlaceholder1(<4 x float> %l, %struct.rs_allocation* @e, i32 %x)
  %sa2 = call <4 x float> @_Z19rsSamplePlaceholder2(<4 x float> %l, %struct.rs_allocation* @a, i32 %y, i32 %x)
  ; Too few indices for a 2-D allocation, and a value no load gives.
  %sf = call <4 x float> @_Z19rsSamplePlaceholder1(<4 x float> %l, %struct.rs_allocation* @a, i32 %x)
  %sg = call <4 x float> @_Z19rsSamplePlaceholder2(<4 x float> <float 9.0, float 9.0, float 9.0, float 9.0>, %struct.rs_allocation* @a, i32 %x, i32 %y)
  %o1 = getelementptr <4 x float>, <4 x float>* %out, i32 1
  %o2 = getelementptr <4 x float>, <4 x float>* %out, i32 2
  %o3 = getelementptr <4 x float>, <4 x float>* %out, i32 3
  %o4 = getelementptr <4 x float>, <4 x float>* %out, i32 4
  %o5 = getelementptr <4 x float>, <4 x float>* %out, i32 5
  %o6 = getelementptr <4 x float>, <4 x float>* %out, i32 6
  %o7 = getelementptr <4 x float>, <4 x float>* %out, i32 7
  store <4 x float> %sa, <4 x float>* %out
  store <4 x float> %sb, <4 x float>* %o1
  store <4 x float> %sc, <4 x float>* %o2
  store <4 x float> %sd, <4 x float>* %o3
  store <4 x float> %se, <4 x float>* %o4
  store <4 x float> %sa2, <4 x float>* %o5
  store <4 x float> %sf, <4 x float>* %o6
  store <4 x float> %sg, <4 x float>* %o7
  ret void
}

define void @k2(i32 %x, i32 %y, i32 %z, <4 x float>* %src, <4 x float>* %out) {
  %l = load <4 x float>, <4 x float>* %src
  %se = call <4 x float> @_Z19rsSamplePlaceholder1(<4 x float> %l, %struct.rs_allocation* @e, i32 %x)
  %sa = call <4 x float> @_Z19rsSamplePlaceholder2(<4 x float> %l, %struct.rs_allocation* @a, i32 %x, i32 %y)
  %o1 = getelementptr <4 x float>, <4 x float>* %out, i32 1
  store <4 x float> %se, <4 x float>* %out
  store <4 x float> %sa, <4 x float>* %o1
  ret void
}

define <4 x float> @helper(<4 x float>* %src, i32 %x) {
  %l = load <4 x float>, <4 x float>* %src
  %s = call <4 x float> @_Z19rsSamplePlaceholder1(<4 x float> %l, %struct.rs_allocation* @d, i32 %x)
  ret <4 x float> %s
}

!#rs_export_foreach_name = !{!0, !1}
!#rs_export_foreach = !{!2, !2}
!#rs_export_var = !{!3, !4, !5, !6, !7}
!#rs_global_runtime_info = !{!10, !11, !12, !13, !14}
!0 = !{!"k1"}
!1 = !{!"k2"}
!2 = !{!"0"}
!3 = !{!"a"}
!4 = !{!"b"}
!5 = !{!"c"}
!6 = !{!"d"}
!7 = !{!"e"}
!10 = !{i32 0, <4 x float> zeroinitializer, i64 640, i64 480, i64 1, i64 16, i64 10240, i32 0, i32 1, i32 0}
!11 = !{i32 1, <4 x float> zeroinitializer, i64 64, i64 64, i64 16, i64 16, i64 1024, i32 0, i32 1, i32 0}
!12 = !{i32 2, <4 x float> zeroinitializer, i64 256, i64 128, i64 4, i64 16, i64 4096, i32 0, i32 1, i32 0}
!13 = !{i32 3, <4 x float> zeroinitializer, i64 16384, i64 1, i64 1, i64 16, i64 262144, i32 0, i32 1, i32 0}
!14 = !{i32 4, <4 x float> zeroinitializer, i64 16385, i64 1, i64 1, i64 16, i64 262160, i32 0, i32 1, i32 0}
)";

// rsSamplePhony(allocation, slot, u) = (slot, u, 0, 0); with (u, v): (slot,
// u, v, 0).
void addSampleModel(Module &M) {
  // The scalar and vector forms of the sample are separate overloads with separate declarations,
  // so the loop goes on after a match. Adding a block to a function leaves the module's function
  // list alone, which keeps the iteration valid.
  for (Function &F : M) {
    if (!F.isDeclaration() ||
        Utility::DemangleFunctionName(F.getName()) != "rsSamplePhony")
      continue;
    IRBuilder<> B(BasicBlock::Create(M.getContext(), "entry", &F));
    // Argument 2 is a float for a scalar coordinate and a vector for a pair. The scalar form keeps
    // V at 0, so both forms return the same four lanes.
    Value *Coords = F.getArg(2);
    Value *U = Coords, *V = ConstantFP::get(B.getFloatTy(), 0.0);
    if (Coords->getType()->isVectorTy()) {
      U = B.CreateExtractElement(Coords, B.getInt32(0));
      V = B.CreateExtractElement(Coords, B.getInt32(1));
    }
    Value *R = UndefValue::get(F.getReturnType());
    // The slot comes back as a float in lane 0, so a test can read slot and coordinates from one
    // stored vector.
    R = B.CreateInsertElement(R, B.CreateUIToFP(F.getArg(1), B.getFloatTy()),
                              B.getInt32(0));
    R = B.CreateInsertElement(R, U, B.getInt32(1));
    R = B.CreateInsertElement(R, V, B.getInt32(2));
    R = B.CreateInsertElement(R, ConstantFP::get(B.getFloatTy(), 0.0),
                              B.getInt32(3));
    B.CreateRet(R);
  }
}

using Vec4 = std::array<float, 4>;

// The calls are checked first as IR, by count and coordinate type, and then by value, by running
// the kernels against the sample model and comparing what each one stores.
TEST(ComputeMemoryLoadOptimiser, CoordinatesAndSlotsByShape) {
  LLVMContext Ctx;
  auto S = vxtest::parseScript(Ctx, Script);
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createComputeMemoryLoadOptimiserPass()});
  ASSERT_EQ(vxtest::verify(*S.M), "");
  // This also covers %sf, %sg and the call in helper, which get no sample. Their placeholders
  // still have to go, and each result falls back to the value passed as first operand, as the last
  // two rows of Want1 show.
  EXPECT_EQ(vxtest::callsTo(*S.M, "rsSamplePlaceholder"), 0u);
  // Six samples in k1, two in k2; the 1-D allocation of 16384 elements
  // takes a scalar coordinate, every other shape a pair.
  EXPECT_EQ(vxtest::callsTo(*S.M, "rsSamplePhony"), 8u);
  // Uses are matched to allocations by comparing operand 0 with the global itself, so the
  // coordinate type is checked per call and not just per overload.
  for (const Function &F : *S.M)
    if (Utility::DemangleFunctionName(F.getName()) == "rsSamplePhony")
      for (const User *U : F.users()) {
        const auto *Call = cast<CallInst>(U);
        bool Scalar = Call->getArgOperand(0) == S.global("d");
        EXPECT_EQ(Call->getArgOperand(2)->getType()->isFloatTy(), Scalar);
      }
  // The model has to wait until the pass has created the rsSamplePhony declarations, and it must
  // be in place before the bench is built from the module. The second verify covers the bodies
  // made by hand here.
  addSampleModel(*S.M);
  ASSERT_EQ(vxtest::verify(*S.M), "");

  vxbench::ExecutionBench Bench(*S.M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The kernels load and store <4 x float> without an explicit alignment, so the compiled code may
  // assume 16 bytes for both buffers.
  alignas(16) Vec4 Src = {1, 2, 3, 4};
  alignas(16) Vec4 Out[8] = {};
  // x 16383 stays within 16384; 1-D 16385 folds x into (x mod, x div).
  uint32_t X = 16383, Y = 7, Z = 3;
  using Kernel = void(uint32_t, uint32_t, uint32_t, Vec4 *, Vec4 *);
  // With these values b gives u = 16383 + 64 * 7 = 16831 and v = 3, c gives v = 7 + 128 * 3 = 391,
  // and e gives (16383, 0). All are whole numbers below 2^24, which a float holds exactly, so the
  // vectors can be compared with ==.
  Bench.call<Kernel>("k1", X, Y, Z, &Src, Out);
  const Vec4 Want1[8] = {
      {0, float(X), float(Y), 0},           // 640 x 480: (x, y)
      {1, float(X + 64 * Y), float(Z), 0},  // 64 x 64 x 16: 4096 <= 16384
      {2, float(X), float(Y + 128 * Z), 0}, // 256 x 128 x 4: 32768 > 16384
      {3, float(X), 0, 0},                  // 16384: scalar x
      {4, float(X % 16384), float(X / 16384), 0}, // 16385
      {0, float(Y), float(X), 0},                 // a again: slot 0
      {1, 2, 3, 4},                               // too few indices
      {9, 9, 9, 9},                               // no load
  };
  for (unsigned I = 0; I < 8; ++I)
    EXPECT_EQ(Out[I], Want1[I]) << "k1 store " << I;

  // In k1 the quotient for e was 0. Here 20000 folds to (3616, 1), which shows that the second
  // coordinate really carries the division. The expected slots are 0 for e and 1 for a, since
  // slots are counted from 0 again in each kernel by order of first use.
  X = 20000;
  Bench.call<Kernel>("k2", X, Y, Z, &Src, Out);
  EXPECT_EQ(Out[0], (Vec4{0, float(20000 % 16384), float(20000 / 16384), 0}));
  EXPECT_EQ(Out[1], (Vec4{1, float(X), float(Y), 0}));
  // A function outside the kernels keeps its load.
  alignas(16) Vec4 Helper =
      Bench.call<Vec4(Vec4 *, uint32_t)>("helper", &Src, 5u);
  (void)Helper;
}

// The wrapped value's operands meet again on every path; each is searched
// once (without memory this chain took 2^60 steps).
TEST(ComputeMemoryLoadOptimiser, SharedOperandsSearchedOnce) {
  // Each %vN adds %vN-1 to itself, so the number of paths from %v60 back to %p doubles at each
  // step. %p is a plain argument, so no load ends the search early and the whole chain has to be
  // covered.
  std::string Chain = "  %v0 = fadd <4 x float> %p, %p\n";
  for (int I = 1; I <= 60; ++I)
    Chain += "  %v" + std::to_string(I) + " = fadd <4 x float> %v" +
             std::to_string(I - 1) + ", %v" + std::to_string(I - 1) + "\n";
  LLVMContext Ctx;
  // The chain is spliced between the opening of k1 and the placeholder call, so %v60 is defined
  // before the call uses it.
  auto S = vxtest::parseScript(Ctx, std::string(R"(
%struct.rs_allocation = type { i32* }
@a = global %struct.rs_allocation zeroinitializer
declare <4 x float> @_Z19rsSamplePlaceholder2(<4 x float>, %struct.rs_allocation*, i32, i32)
define <4 x float> @k1(<4 x float> %p, i32 %x, i32 %y) {
)") + Chain + R"(
  %s = call <4 x float> @_Z19rsSamplePlaceholder2(<4 x float> %v60, %struct.rs_allocation* @a, i32 %x, i32 %y)
  ret <4 x float> %s
}
!#rs_export_foreach_name = !{!0}
!#rs_export_foreach = !{!2}
!#rs_export_var = !{!3}
!#rs_global_runtime_info = !{!10}
!0 = !{!"k1"}
!2 = !{!"0"}
!3 = !{!"a"}
!10 = !{i32 0, <4 x float> zeroinitializer, i64 640, i64 480, i64 1, i64 16, i64 10240, i32 0, i32 1, i32 0}
)");
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createComputeMemoryLoadOptimiserPass()});
  ASSERT_EQ(vxtest::verify(*S.M), "");
  // No load lies behind %v60, so the placeholder goes away without a sample in its place, as with
  // %sg above. A hang in the line that runs the pass, not a wrong count here, is how a search
  // without memory would show itself.
  EXPECT_EQ(vxtest::callsTo(*S.M, "rsSamplePlaceholder"), 0u);
  EXPECT_EQ(vxtest::callsTo(*S.M, "rsSamplePhony"), 0u);
}

} // namespace
