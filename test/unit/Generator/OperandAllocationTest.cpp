//===- OperandAllocationTest.cpp - Values, constants and derived operands -===//

#include "GeneratorFixture.h"

#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

#include <functional>
#include <type_traits>
#include <utility>

using namespace llvm;

namespace {

// Checks how the generator turns IR values into operands: which register file, register, starting
// channel, width and format each one gets. The fixture loads one kernel whose arguments and named
// instructions cover the pointer kinds, vectors, images and samplers, and the tests look them up
// with arg() and inst(). Register counters are shared by the operands of a file, so many expected
// register numbers depend on the order of the calls within a test. Later tests derive new operands
// from existing ones by resizing, picking components or indexing arrays and memory, and count the
// instructions emitted on the way. Pointer comparisons show whether a record was reused or newly
// made.
const char *KernelIR = R"(
%opencl.image2d_t = type opaque

declare <4 x float> @_Z11read_imagef11ocl_image2d11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)*, i32, <2 x float>)
declare void @helper()
declare void @use(float addrspace(2)*)

@tbl = addrspace(2) constant [4 x float] zeroinitializer
@tbl2 = addrspace(2) constant [4 x float] zeroinitializer
declare void @__KVT_CoefficientUpdateTask_k()

define void @k(float addrspace(1)* %gp, i32 addrspace(3)* %lp, float addrspace(2)* %cp,
               float addrspace(4)* %generic, float* %pp, <4 x i32> %v, i64 %w,
               %opencl.image2d_t addrspace(1)* %img, i32 %smp) {
entry:
  %a = alloca [4 x float], align 4
  %ap = getelementptr [4 x float], [4 x float]* %a, i32 0, i32 1
  %sum = add <4 x i32> %v, %v
  %f = fadd float 1.0, 2.0
  %h = fadd half 1.0, 2.0
  %cg = getelementptr [4 x float], [4 x float] addrspace(2)* @tbl, i32 0, i32 1
  %cl = load float, float addrspace(2)* %cg
  %cs = getelementptr [4 x float], [4 x float] addrspace(2)* @tbl2, i32 0, i32 1
  call void @use(float addrspace(2)* %cs)
  %px = call <4 x float> @_Z11read_imagef11ocl_image2d11ocl_samplerDv2_f(%opencl.image2d_t addrspace(1)* %img, i32 %smp, <2 x float> zeroinitializer)
  br label %next
next:
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (float addrspace(1)*, i32 addrspace(3)*, float addrspace(2)*, float addrspace(4)*, float*, <4 x i32>, i64, %opencl.image2d_t addrspace(1)*, i32)* @k}
)";

// GoogleTest builds a new fixture object for each test, so counters and value bindings do not
// carry over from one test to the next.
class OperandTest : public vxtest::GeneratorFixture {
protected:
  // Loading here means G, VF, Kernel and M are ready when a test body starts. A test that needs
  // another target machine has to load again.
  void SetUp() override { load(KernelIR); }

  Type *i32() { return Type::getInt32Ty(Ctx); }
  Type *i64() { return Type::getInt64Ty(Ctx); }
};

//===----------------------------------------------------------------------===//
// Constants and immediates
//===----------------------------------------------------------------------===//

// Formats are typed: a bare number is no format, so these calls do not
// compile.
template <typename G, typename = void>
struct TempTakesBareFormat : std::false_type {};
// Chosen when the call with plain numbers is well formed; otherwise substitution fails quietly and
// the primary template answers false. The call sits inside decltype, so it is never executed.
template <typename G>
struct TempTakesBareFormat<
    G, std::void_t<decltype(std::declval<G &>().NewTempOperand(5u, 1u))>>
    : std::true_type {};
template <typename G, typename = void>
struct ImmediateTakesBareFormat : std::false_type {};
// The same detection for GetImmediateOperand, where the format is the second argument, hence the
// pattern 0u comes first and the bare number 5u second.
template <typename G>
struct ImmediateTakesBareFormat<
    G, std::void_t<decltype(std::declval<G &>().GetImmediateOperand(0u, 5u))>>
    : std::true_type {};
// Rules out the implicit conversion itself; the two checks after it rule out overloads that would
// accept a number some other way.
static_assert(!std::is_convertible<unsigned, agVX_REGFORMAT>::value,
              "a number is not a format");
static_assert(!TempTakesBareFormat<VarnexGenerator>::value,
              "NewTempOperand takes a format, not a number");
static_assert(!ImmediateTakesBareFormat<VarnexGenerator>::value,
              "GetImmediateOperand takes a format, not a number");
// The positive counterpart: without it, the negative check on NewTempOperand would also pass if
// the method were missing or took different arguments.
static_assert(std::is_same<decltype(std::declval<VarnexGenerator &>()
                                        .NewTempOperand(VXFMT_U32, 1u)),
                           VarnexOperand *>::value,
              "a named format does");

// GetConstantBits succeeds when one 32-bit pattern can stand for the whole constant. Narrow
// integers are zero-extended, so i16 -2 gives 0xFFFE. An i64 fits when its two halves are equal:
// 0x0000000100000001 gives 1, while 0x0000000100000002 fails. Vectors and arrays fit when they
// repeat one such pattern; a struct does not fit even with equal members.
TEST_F(OperandTest, ConstantBits) {
  LLVMContext &C = Ctx;
  auto I32 = [&](uint64_t V) { return ConstantInt::get(i32(), V); };
  auto Vec = [&](ArrayRef<Constant *> E) { return ConstantVector::get(E); };
  struct Row {
    const char *Name;
    // A callable instead of a finished constant, so each constant is built when its row is run.
    // The lambdas capture locals by reference and must not outlive this test.
    std::function<Constant *()> Make;
    bool Fits;
    uint32_t Bits;
  } Rows[] = {
      {"i32 7", [&] { return I32(7); }, true, 7},
      {"i1 true", [&] { return ConstantInt::getTrue(C); }, true, 1},
      {"i1 false", [&] { return ConstantInt::getFalse(C); }, true, 0},
      {"i8 -1", [&] { return ConstantInt::get(Type::getInt8Ty(C), 255); }, true,
       0xFF},
      {"i16 -2",
       [&] { return ConstantInt::getSigned(Type::getInt16Ty(C), -2); }, true,
       0xFFFE},
      {"i64 equal halves",
       [&] { return ConstantInt::get(i64(), 0x0000000100000001ull); }, true, 1},
      {"i64 -1", [&] { return ConstantInt::getSigned(i64(), -1); }, true,
       0xFFFFFFFFu},
      {"i64 unequal halves",
       [&] { return ConstantInt::get(i64(), 0x0000000100000002ull); }, false,
       0},
      {"i48", [&] { return ConstantInt::get(Type::getIntNTy(C, 48), 5); },
       false, 0},
      {"i128", [&] { return ConstantInt::get(Type::getInt128Ty(C), 1); }, false,
       0},
      {"float 1.0", [&] { return ConstantFP::get(Type::getFloatTy(C), 1.0); },
       true, 0x3F800000},
      {"half 1.0", [&] { return ConstantFP::get(Type::getHalfTy(C), 1.0); },
       true, 0x3C00},
      // Rounded toward zero: the nearest float of 0.1 is 0x3DCCCCCD.
      {"double 0.1", [&] { return ConstantFP::get(Type::getDoubleTy(C), 0.1); },
       true, 0x3DCCCCCC},
      {"undef float", [&] { return UndefValue::get(Type::getFloatTy(C)); },
       true, 0x7FC00000},
      {"undef half", [&] { return UndefValue::get(Type::getHalfTy(C)); }, true,
       0x7E00},
      {"undef i32", [&] { return UndefValue::get(i32()); }, true, 0},
      {"poison i32", [&] { return PoisonValue::get(i32()); }, true, 0},
      {"zero vector",
       [&] {
         return ConstantAggregateZero::get(FixedVectorType::get(i32(), 4));
       },
       true, 0},
      {"null", [&] { return ConstantPointerNull::get(Type::getInt8PtrTy(C)); },
       true, 0},
      {"splat <4 x i32> 7",
       [&] {
         return ConstantVector::getSplat(ElementCount::getFixed(4), I32(7));
       },
       true, 7},
      {"<2 x i32> <1, 2>",
       [&] {
         return ConstantDataVector::get(C, ArrayRef<uint32_t>{1, 2});
       },
       false, 0},
      {"<4 x i32> <7, undef, 7, 7>",
       [&] {
         // The undef lane does not spoil the integer splat, whereas the float pair with an undef
         // lane in the next row is expected not to fit.
         return Vec({I32(7), UndefValue::get(i32()), I32(7), I32(7)});
       },
       true, 7},
      {"<2 x float> <1.0, undef>",
       [&] {
         Type *F = Type::getFloatTy(C);
         return Vec({ConstantFP::get(F, 1.0), UndefValue::get(F)});
       },
       false, 0},
      {"[3 x i32] [5, 5, 5]",
       [&] {
         return ConstantDataArray::get(C, ArrayRef<uint32_t>{5, 5, 5});
       },
       true, 5},
      {"[2 x i32] [1, 2]",
       [&] {
         return ConstantDataArray::get(C, ArrayRef<uint32_t>{1, 2});
       },
       false, 0},
      {"splat <2 x i64> unequal halves",
       [&] {
         return ConstantVector::getSplat(
             ElementCount::getFixed(2),
             ConstantInt::get(i64(), 0x0000000100000002ull));
       },
       false, 0},
      {"struct",
       [&] {
         return ConstantStruct::getAnon({I32(1), I32(1)});
       },
       false, 0},
  };
  for (const Row &R : Rows) {
    // A marker value, so that a call which reports success without writing the result is caught.
    uint32_t Bits = 0xDEADBEEF;
    EXPECT_EQ(GetConstantBits(R.Make(), Bits), R.Fits) << R.Name;
    // On failure the output is left unchecked, so callers should not rely on what it holds then.
    if (R.Fits) {
      EXPECT_EQ(Bits, R.Bits) << R.Name;
    }
  }
}

// An immediate is identified by its bit pattern together with its format. The same 7 asked for as
// signed and as unsigned gives two records, and asking again with the same pair returns the
// existing one, whether the request comes from a constant or from raw bits.
TEST_F(OperandTest, ImmediatesArePerPatternAndFormat) {
  Constant *Seven = ConstantInt::get(i32(), 7);
  VarnexOperand *S = G->GetValueOperand(Seven, VXFMT_S32);
  VarnexOperand *U = G->GetValueOperand(Seven, VXFMT_U32);
  EXPECT_NE(S, U);
  EXPECT_EQ(G->GetValueOperand(Seven, VXFMT_S32), S);
  EXPECT_EQ(G->GetImmediateOperand(7, VXFMT_S32), S);
  EXPECT_EQ(S->RegisterType, VRT_Immediate);
  EXPECT_EQ(S->Register, 7u);
  EXPECT_EQ(S->ComponentCount, 1u);
  EXPECT_EQ(S->Swizzle, VX_SWIZZLE_XXXX);
  // One record serves any constant with the same bits, as the splat further down shows, so it is
  // not tied to a particular IR value.
  EXPECT_EQ(S->Val, nullptr);
  EXPECT_EQ(U->Format, VXFMT_U32);
  // Immediates never enter the value map.
  EXPECT_EQ(G->FindValueOperand(Seven), nullptr);

  // Format 8 asks for the type's own format, by the sign mode.
  EXPECT_EQ(G->GetValueOperand(Seven, VXFMT_UNTYPED, 1), S);
  // Sign mode 0 picks the unsigned format; modes 1 and 2 both pick the signed one for this i32.
  EXPECT_EQ(G->GetValueOperand(Seven, VXFMT_UNTYPED, 0), U);
  EXPECT_EQ(G->GetValueOperand(Seven, VXFMT_UNTYPED, 2), S);

  Constant *Splat = ConstantVector::getSplat(ElementCount::getFixed(4),
                                             ConstantInt::get(i32(), 7));
  // A vector that repeats 7 shrinks to the scalar immediate, so even the pointer is the same.
  EXPECT_EQ(G->GetValueOperand(Splat, VXFMT_UNTYPED, 1), S);

  VarnexOperand *NaN =
      G->GetValueOperand(UndefValue::get(Type::getFloatTy(Ctx)));
  EXPECT_EQ(NaN->Register, 0x7FC00000u);
  EXPECT_EQ(NaN->Format, VXFMT_F32);
  EXPECT_EQ(G->GetValueOperand(UndefValue::get(i32()))->Register, 0u);
  EXPECT_EQ(G->GetValueOperand(ConstantInt::get(i64(), 0x0000000100000001ull))
                ->Register,
            1u);
}

// Constants that do not fit one 32-bit pattern get registers of their own, are listed in order of
// creation and are reused when the same constant is asked for again.
TEST_F(OperandTest, StaticConstants) {
  Constant *Pair = ConstantDataVector::get(Ctx, ArrayRef<uint32_t>{1, 2});
  VarnexOperand *P = G->GetValueOperand(Pair);
  EXPECT_EQ(P->RegisterType, VRT_Banked);
  EXPECT_EQ(P->Qualifier, 18);
  EXPECT_EQ(P->ComponentCount, 2u);
  EXPECT_EQ(P->Swizzle, VX_SWIZZLE_XYXY);
  EXPECT_EQ(P->Register, 0u);
  // Two components were used, but the counter moves on to the register boundary at 4.
  EXPECT_EQ(G->getRegisterCounter(GRF_StaticConstant), 4u);
  EXPECT_EQ(G->GetValueOperand(Pair), P);

  VarnexOperand *Wide =
      G->GetValueOperand(ConstantInt::get(i64(), 0x0000000100000002ull));
  // The counter stood at 4, and 4 / 4 is register 1. The i64 lands here because its halves, 1 and
  // 2, differ.
  EXPECT_EQ(Wide->Register, 1u);
  EXPECT_EQ(Wide->ComponentCount, 2u);

  // Three requests but two entries, since the repeated request for Pair added nothing.
  ASSERT_EQ(G->getStaticConstants().size(), 2u);
  EXPECT_EQ(G->getStaticConstants()[0], P);
  EXPECT_EQ(G->getStaticConstants()[1], Wide);
}

//===----------------------------------------------------------------------===//
// Temporaries and register files
//===----------------------------------------------------------------------===//

TEST_F(OperandTest, TemporaryCounterRule) {
  // (components, register of the temporary, counter after it), from 0.
  struct Row {
    // The counter counts channels, four to a register. After an allocation it moves to the first
    // multiple of 4 strictly beyond the last channel used plus one, so a width divisible by 4
    // leaves a spare register: from 8, four components end at 12, the counter becomes 16 and the
    // next temporary is register 4. From 24, five components end at 29 and the counter becomes 32.
    uint32_t Components, Register, CounterAfter;
    uint16_t Swizzle;
  } Rows[] = {{1, 0, 4, 0},    {1, 1, 8, 0},     {4, 2, 16, 1672},
              {2, 4, 20, 520}, {3, 5, 24, 1160}, {5, 6, 32, 1672},
              {8, 8, 44, 1672}};
  // The rows form one running sequence, so the start has to be fixed and the rows must keep their
  // order.
  G->setRegisterCounter(GRF_Temporary, 0);
  for (const Row &R : Rows) {
    VarnexOperand *T = G->NewTempOperand(VXFMT_F32, R.Components);
    EXPECT_EQ(T->Register, R.Register) << R.Components;
    EXPECT_EQ(T->Swizzle, R.Swizzle) << R.Components;
    EXPECT_EQ(T->RegisterType, VRT_Temporary);
    EXPECT_EQ(G->getRegisterCounter(GRF_Temporary), R.CounterAfter);
  }
}

// Unlike temporaries, these files are packed: the counter stops right after the last channel used,
// and the next operand may start inside a register if its alignment allows it.
TEST_F(OperandTest, AllocateAlignAndNextIndex) {
  G->setRegisterCounter(GRF_Argument, 1);
  VarnexOperand *A = G->AllocateRegisterOperand(GRF_Argument, VXFMT_S32, 2);
  EXPECT_EQ(A->Register, 0u);
  EXPECT_EQ(A->Swizzle, VX_SWIZZLE_ZZZZ); // aligned to 2: channel z
  // Counter 1 is rounded up to 2 and the two components end at 4, so channel y stays unused.
  EXPECT_EQ(G->getRegisterCounter(GRF_Argument), 4u);
  EXPECT_EQ(A->RegisterType, VRT_Banked);
  EXPECT_EQ(A->Qualifier, 0);

  // Three components never start inside a register.
  G->setRegisterCounter(GRF_Argument, 5);
  VarnexOperand *Three = G->AllocateRegisterOperand(GRF_Argument, VXFMT_F32, 3);
  EXPECT_EQ(Three->Register, 2u);
  EXPECT_EQ(Three->Swizzle, VX_SWIZZLE_XXXX);
  // Counter 5 is rounded up to 8, which is register 2, and 8 + 3 = 11 with no rounding afterwards.
  EXPECT_EQ(G->getRegisterCounter(GRF_Argument), 11u);

  VarnexOperand *W =
      G->AllocateRegisterOperand(GRF_WorkGroupConstant, VXFMT_U32, 1);
  EXPECT_EQ(W->Qualifier, 1);
  VarnexOperand *B =
      G->AllocateRegisterOperand(GRF_FirstBlockBank + 3, VXFMT_F32, 4);
  EXPECT_EQ(B->Qualifier, 7);

  // Samplers are counted one by one, not in channels: dividing 3 by 4 would have given register 0.
  G->setRegisterCounter(GRF_Sampler, 3);
  VarnexOperand *S = G->AllocateRegisterOperand(GRF_Sampler, VXFMT_F32, 1);
  EXPECT_EQ(S->Register, 3u); // plain index
  EXPECT_EQ(S->RegisterType, VRT_Sampler);

  G->setRegisterCounter(GRF_ImageState, 5);
  // Looks ahead without reserving: 5 is rounded up to 8, but the counter still reads 5 afterwards.
  EXPECT_EQ(G->NextRegisterIndex(GRF_ImageState), 8u);
  EXPECT_EQ(G->getRegisterCounter(GRF_ImageState), 5u);
  EXPECT_EQ(G->NextRegisterIndex(GRF_Sampler), 4u);
  // The return value is the number of channels skipped, not the new position: from 5 to 8 that is
  // 3, and a second call finds nothing left to skip.
  EXPECT_EQ(G->AlignRegisterCounter(GRF_ImageState, 4), 3u);
  EXPECT_EQ(G->AlignRegisterCounter(GRF_ImageState, 4), 0u);
  EXPECT_EQ(G->getRegisterCounter(GRF_ImageState), 8u);
}

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

TEST_F(OperandTest, KernelArgumentsAndPointerKinds) {
  // The pointer kind depends on the address space and on where the pointer comes from, and the
  // width follows it: in these rows an offset takes one component, an address two and a generic
  // pointer three.
  struct Row {
    unsigned Arg;
    uint32_t Components, PointerKind;
  } Rows[] = {
      {0, 2, VPK_Address}, // global pointer
      {1, 1, VPK_Offset},  // local pointer: one component
      {2, 2, VPK_Address}, // constant pointer based on an argument
      {3, 3, VPK_Generic}, // generic pointer
      {4, 2, VPK_Address}, // private pointer argument of the kernel
  };
  // Counts along with the rows, so the arguments must be requested in this order without a gap.
  uint32_t Register = 0;
  for (const Row &R : Rows) {
    VarnexOperand *Op = G->GetValueOperand(arg(R.Arg));
    EXPECT_EQ(Op->RegisterType, VRT_Banked) << R.Arg;
    EXPECT_EQ(Op->Register, Register) << R.Arg;
    EXPECT_EQ(Op->ComponentCount, R.Components) << R.Arg;
    EXPECT_EQ(Op->PointerKind, R.PointerKind) << R.Arg;
    EXPECT_EQ(Op->Format, VXFMT_S32) << R.Arg;
    EXPECT_EQ(Op->Val, arg(R.Arg));
    ++Register; // each argument ends at a register boundary
  }
  // Sign mode 0 makes the vector unsigned; the pointers above were requested without a mode and
  // came out signed.
  VarnexOperand *V = G->GetValueOperand(arg(5), VXFMT_UNTYPED, 0);
  EXPECT_EQ(V->ComponentCount, 4u);
  EXPECT_EQ(V->Swizzle, VX_SWIZZLE_XYZW);
  EXPECT_EQ(V->Format, VXFMT_U32);
  VarnexOperand *W = G->GetValueOperand(arg(6));
  EXPECT_EQ(W->ComponentCount, 2u);
  EXPECT_EQ(W->Swizzle, VX_SWIZZLE_XYXY);
  // The four components of V fill one register, so the i64 argument starts in the next one.
  EXPECT_EQ(W->Register, V->Register + 1);

  // A private pointer that is not an argument is an offset.
  VarnexOperand *AP = G->GetValueOperand(inst("ap"));
  EXPECT_EQ(AP->RegisterType, VRT_Temporary);
  EXPECT_EQ(AP->PointerKind, VPK_Offset);

  // Constant data stays in registers unless its range must be spilled.
  EXPECT_EQ(G->GetValueOperand(inst("cg"))->PointerKind, VPK_Offset);
  EXPECT_EQ(G->GetValueOperand(inst("cs"))->PointerKind, VPK_Address);
}

TEST_F(OperandTest, PointersTakeOneComponentWith32BitPointers) {
  // SetUp has already loaded the kernel with the earlier machine, so the module is loaded again
  // after the switch. Values and operands must be fetched after that second load.
  makeTargetMachine(true);
  load(KernelIR);
  VarnexOperand *GP = G->GetValueOperand(arg(0));
  EXPECT_EQ(GP->ComponentCount, 1u);
  EXPECT_EQ(GP->PointerKind, VPK_Address);
  EXPECT_EQ(GP->Swizzle, VX_SWIZZLE_XXXX);
  // Address spaces 4 and 5 keep their own widths.
  EXPECT_EQ(G->GetValueOperand(arg(3))->ComponentCount, 3u);
}

// The first request binds a value to a register; later requests with another format or sign give a
// different view of that same register. When nothing would change, the bound record itself comes
// back, which is why the checks compare pointers.
TEST_F(OperandTest, ValueMapRetypesAndSigns) {
  VarnexOperand *Sum = G->GetValueOperand(inst("sum"), VXFMT_UNTYPED, 1);
  EXPECT_EQ(Sum->Format, VXFMT_S32);
  EXPECT_EQ(Sum->RegisterType, VRT_Temporary);
  // Without an explicit format or sign the existing binding wins, so Sum stays signed.
  EXPECT_EQ(G->GetValueOperand(inst("sum")), Sum);
  EXPECT_EQ(G->GetValueOperand(inst("sum"), VXFMT_UNTYPED, 1), Sum);

  VarnexOperand *U = G->GetValueOperand(inst("sum"), VXFMT_UNTYPED, 0);
  EXPECT_NE(U, Sum);
  EXPECT_EQ(U->Format, VXFMT_U32);
  // A separate record, but the same register: changing the sign reinterprets the bits and moves no
  // data.
  EXPECT_EQ(U->Register, Sum->Register);

  VarnexOperand *F = G->GetValueOperand(inst("sum"), VXFMT_F32);
  EXPECT_EQ(F->Format, VXFMT_F32);
  EXPECT_EQ(G->RetypeOperand(Sum, VXFMT_S32), Sum);
  EXPECT_EQ(G->SetOperandSignedness(Sum, true), Sum);
  EXPECT_EQ(G->SetOperandSignedness(F, false), F); // a float has no sign

  // The sign changes while the width stays: U16 becomes S16, never S32. F16 goes through
  // unchanged.
  struct Row {
    agVX_REGFORMAT From;
    bool Signed;
    uint32_t To;
  } Rows[] = {{VXFMT_S32, false, VXFMT_U32},
              {VXFMT_U16, true, VXFMT_S16},
              {VXFMT_S8, false, VXFMT_U8},
              {VXFMT_U8, true, VXFMT_S8},
              {VXFMT_F16, true, VXFMT_F16}};
  for (const Row &R : Rows) {
    VarnexOperand *Op = G->NewTempOperand(R.From, 1);
    EXPECT_EQ(G->SetOperandSignedness(Op, R.Signed)->Format, R.To);
  }

  VarnexOperand *H = G->GetValueOperand(inst("h"));
  EXPECT_EQ(H->Format, VXFMT_F16);
}

TEST_F(OperandTest, SetValueOperandCopiesIntoAnExistingBinding) {
  VarnexOperand *T = G->NewTempOperand(VXFMT_F32, 1);
  // The value was not bound yet, so it gets a record of its own that shares the register of T. T
  // itself is left without the value.
  VarnexOperand *Bound = G->SetValueOperand(inst("f"), T);
  EXPECT_NE(Bound, T);
  EXPECT_EQ(Bound->Val, inst("f"));
  EXPECT_EQ(Bound->Register, T->Register);
  EXPECT_EQ(G->GetValueOperand(inst("f")), Bound);
  // Taken after the first binding, so the difference below counts just what the second call emits.
  size_t Before = VF->Instructions.size();

  VarnexOperand *Other = G->NewTempOperand(VXFMT_F32, 1);
  // Earlier instructions may already refer to the bound record, so the binding is kept and the new
  // contents are moved into its register instead.
  EXPECT_EQ(G->SetValueOperand(inst("f"), Other), Bound);
  ASSERT_EQ(VF->Instructions.size(), Before + 1);
  VarnexInst *Copy = VF->Instructions.back();
  EXPECT_EQ(Copy->Opcode, 158u);
  EXPECT_EQ(Copy->Sources[0], Other);
  EXPECT_EQ(Copy->Dest, Bound);
}

// Blocks and ordinary functions draw numbers from one label counter in the order they are first
// asked for, while the kernel and its coefficient task use fixed register numbers.
TEST_F(OperandTest, LabelsAndFunctions) {
  // The kernel's label record names the kernel itself.
  const VarnexOperand *Self = VF->getLabelOperand();
  ASSERT_NE(Self, nullptr);
  EXPECT_EQ(Self->Register, VX_KERNEL_FUNCTION_REGISTER);
  EXPECT_EQ(Self->ComponentCount, 0u);
  EXPECT_EQ(Self->RegisterType, VRT_Label);

  VarnexOperand *Entry = G->GetValueOperand(&Kernel->getEntryBlock());
  VarnexOperand *Next =
      G->GetValueOperand(inst("f")->getParent()->getNextNode());
  VarnexOperand *Helper = G->GetValueOperand(M->getFunction("helper"));
  VarnexOperand *Task =
      G->GetValueOperand(M->getFunction("__KVT_CoefficientUpdateTask_k"));
  EXPECT_EQ(Entry->Register, 0u);
  EXPECT_EQ(Next->Register, 1u);
  EXPECT_EQ(Helper->Register, 2u);
  EXPECT_EQ(Helper->ComponentCount, 1u);
  EXPECT_EQ(Task->Register, VX_COEFF_TASK_FUNCTION_REGISTER);
  EXPECT_EQ(Task->ComponentCount, 0u);
  // Entry, Next and Helper took 0, 1 and 2. The kernel and the task drew no number, or the counter
  // would be higher.
  EXPECT_EQ(G->getRegisterCounter(GRF_Label), 3u);
  EXPECT_EQ(G->GetValueOperand(&Kernel->getEntryBlock()), Entry);
}

// One image argument can own three separate operands: the write operand, the image state and the
// image itself. Each is cached on its own, so asking for one does not return another.
TEST_F(OperandTest, ImagesAndSamplers) {
  VarnexOperand *Write = G->GetImageWriteOperand(arg(7));
  EXPECT_EQ(Write->Register, 0u);
  EXPECT_EQ(Write->ComponentCount, 1u);
  EXPECT_EQ(Write->Format, VXFMT_U32);
  EXPECT_EQ(G->GetImageWriteOperand(arg(7)), Write);

  // Image state takes two whole registers, after the write operand's.
  VarnexOperand *State = G->GetValueOperand(arg(7));
  EXPECT_EQ(State->RegisterType, VRT_Banked);
  EXPECT_EQ(State->Qualifier, 2);
  EXPECT_EQ(State->ComponentCount, 8u);
  EXPECT_EQ(State->Format, VXFMT_S32);
  EXPECT_EQ(State->Register, 1u);
  // The write operand used channel 0, the counter was rounded up to 4, and eight components of
  // state end at 12.
  EXPECT_EQ(G->getRegisterCounter(GRF_ImageState), 12u);

  VarnexOperand *Img = G->GetImageOperand(arg(7));
  EXPECT_EQ(Img->RegisterType, VRT_Image);
  EXPECT_EQ(Img->Register, 0u);
  EXPECT_EQ(Img->Swizzle, VX_SWIZZLE_XYZW);
  EXPECT_EQ(G->GetImageOperand(arg(7)), Img);
  // Image registers are handed out per value in order of first request; the repeated request for
  // argument 7 did not use one up.
  EXPECT_EQ(G->GetImageOperand(arg(0))->Register, 1u);
  EXPECT_EQ(G->getRegisterCounter(GRF_Image), 2u);

  VarnexOperand *Smp = G->GetValueOperand(arg(8));
  EXPECT_EQ(Smp->RegisterType, VRT_Sampler);
  EXPECT_EQ(Smp->Register, 0u);
  EXPECT_EQ(G->GetSamplerOperand(arg(8)), Smp);
}

//===----------------------------------------------------------------------===//
// Derived operands
//===----------------------------------------------------------------------===//

TEST_F(OperandTest, ResizeOperand) {
  // The new swizzle starts at the first selector of the old one, counts upward modulo 4 and
  // repeats after the given number of components. From z with two components that is z, w, z, w;
  // with three it is z, w, x, z. A count of 0 gives the same pattern as 3.
  struct Row {
    uint16_t From;
    uint32_t Components;
    // A Given of 0 means that the swizzle is to be derived. Since 0 is also the encoding of .xxxx,
    // that swizzle cannot be forced through this argument.
    uint16_t Given, Expected;
  } Rows[] = {
      {1170, 2, 0, 1690}, // .zwzw
      {1672, 1, 0, 0},
      {585, 1, 0, 585},
      {585, 2, 0, 1 | 2 << 3 | 1 << 6 | 2 << 9},
      {0, 3, 0, 136},
      {0, 0, 0, 136},     // .xyzx
      {1755, 4, 0, 1091}, // .wxyz
      {1170, 3, 0, 2 | 3 << 3 | 0 << 6 | 2 << 9},
      {1169, 1, 0, 585},     // a packed operand starting at y
      {1672, 2, 1690, 1690}, // a given swizzle is kept
  };
  for (const Row &R : Rows) {
    VarnexOperand *Op = G->NewTempOperand(VXFMT_F32, 4);
    // A fresh four-component temporary starts at x, so other starting channels have to be set by
    // hand.
    Op->Swizzle = R.From;
    VarnexOperand *Resized = G->ResizeOperand(Op, R.Components, R.Given);
    EXPECT_NE(Resized, Op);
    EXPECT_EQ(Resized->ComponentCount, R.Components);
    EXPECT_EQ(Resized->Swizzle, R.Expected) << R.From << " " << R.Components;
    EXPECT_EQ(Resized->Register, Op->Register);
  }
}

TEST_F(OperandTest, ComponentOperandsAreCachedAndStayInsideTheirRegister) {
  VarnexOperand *Imm = G->GetImmediateOperand(3, VXFMT_S32);
  // An immediate has no channels to choose from, so even component 2 is the operand itself.
  EXPECT_EQ(G->GetComponentOperand(Imm, 2), Imm);
  VarnexOperand *One = G->NewTempOperand(VXFMT_S32, 1);
  EXPECT_EQ(G->GetComponentOperand(One, 0), One);

  VarnexOperand *Wide = G->GetValueOperand(inst("sum"));
  VarnexOperand *Z = G->GetComponentOperand(Wide, 2);
  EXPECT_EQ(Z->Register, Wide->Register);
  EXPECT_EQ(Z->Swizzle, VX_SWIZZLE_ZZZZ);
  EXPECT_EQ(Z->ComponentCount, 1u);
  // The part still names the IR value it was cut from.
  EXPECT_EQ(Z->Val, inst("sum"));
  EXPECT_EQ(G->GetComponentOperand(Wide, 2), Z);

  // Operands that start inside a register carry into the next one; no
  // component ever names a channel past w.
  for (unsigned Start = 0; Start < 4; ++Start) {
    for (unsigned Components = 2; Components <= 8; ++Components) {
      VarnexOperand *Op = G->NewTempOperand(VXFMT_F32, Components);
      // Overrides the register-aligned start that a new temporary has, to reach the cases that
      // cross into the next register.
      Op->Swizzle = GetStartChannelSwizzle(Start);
      for (unsigned C = 0; C < Components; ++C) {
        VarnexOperand *Part = G->GetCachedComponentOperand(Op, C);
        unsigned Channel = Part->Swizzle & 7;
        EXPECT_EQ(Part->Swizzle, GetStartChannelSwizzle(Channel));
        // Compares flat channel positions, register times 4 plus channel. With start 3 and
        // component 2 the position is 5 past the base register's first channel: one register
        // further, channel y.
        EXPECT_EQ(Part->Register * 4 + Channel, Op->Register * 4 + Start + C)
            << Start << " " << Components << " " << C;
      }
    }
  }

  // One component per register.
  VarnexOperand *Single = G->NewTempOperand(VXFMT_F32, 3);
  // For this register type a component step moves to the next register and keeps the channel, so
  // component 2 is two registers on and still .yyyy.
  Single->RegisterType = VRT_Output14;
  Single->Swizzle = VX_SWIZZLE_YYYY;
  VarnexOperand *Third = G->GetComponentOperand(Single, 2);
  EXPECT_EQ(Third->Register, Single->Register + 2);
  EXPECT_EQ(Third->Swizzle, VX_SWIZZLE_YYYY);
}

// The element position is offset plus width times index. An immediate index is folded into
// register and channel, a temporary is attached as it is, and another kind of operand, here a
// kernel argument, is first copied into a temporary.
TEST_F(OperandTest, ArrayElements) {
  VarnexOperand *Array = G->AllocateRegisterOperand(GRF_Enqueue, VXFMT_S32, 16);
  // Register and qualifier are set by hand so that the expected values below start from a base
  // other than 0 and show that both are carried over.
  Array->Register = 2;
  Array->Qualifier = 3;

  VarnexOperand *Folded = G->GetArrayElementOperand(
      Array, G->GetImmediateOperand(3, VXFMT_U32), 1, VXFMT_UNTYPED, 2);
  EXPECT_EQ(Folded->IndexOperand, nullptr);
  EXPECT_EQ(Folded->Register, 3u); // 2 + (1 + 2 * 3) / 4
  // The position is 1 + 2 * 3 = 7, and 7 % 4 = 3 is channel w.
  EXPECT_EQ(Folded->Swizzle, VX_SWIZZLE_WWWW);
  // No format was asked for, so the element takes the format of the array.
  EXPECT_EQ(Folded->Format, VXFMT_S32);
  EXPECT_EQ(Folded->Qualifier, 3);
  EXPECT_EQ(Folded->ElementWidth, 2u);
  EXPECT_EQ(Folded->RegisterType, VRT_Banked);

  VarnexOperand *Temp = G->NewTempOperand(VXFMT_U32, 1);
  size_t Before = VF->Instructions.size();
  VarnexOperand *Direct =
      G->GetArrayElementOperand(Array, Temp, 0, VXFMT_U32, 1);
  EXPECT_EQ(Direct->IndexOperand, Temp);
  EXPECT_EQ(Direct->Format, VXFMT_U32);
  // The index was already a temporary, so no move is needed.
  EXPECT_EQ(VF->Instructions.size(), Before);

  VarnexOperand *Arg = G->GetValueOperand(arg(6));
  VarnexOperand *Copied =
      G->GetArrayElementOperand(Array, Arg, 0, VXFMT_UNTYPED, 1);
  ASSERT_NE(Copied->IndexOperand, nullptr);
  EXPECT_TRUE(Copied->IndexOperand->isTemporary());
  ASSERT_EQ(VF->Instructions.size(), Before + 1);
  EXPECT_EQ(VF->Instructions.back()->Opcode, 158u);
  EXPECT_EQ(VF->Instructions.back()->Sources[0], Arg);
}

TEST_F(OperandTest, MemoryOperands) {
  VarnexOperand *Folded = G->GetMemoryOperand(
      G->GetImmediateOperand(3, VXFMT_S32), 0, VXFMT_S32, 2);
  EXPECT_EQ(Folded->RegisterType, VRT_Memory);
  // Index 3 times width 2 plus offset 0 is channel 6: register 1, channel z. With everything
  // folded, no index operand remains.
  EXPECT_EQ(Folded->Register, 1u);
  EXPECT_EQ(Folded->Swizzle, VX_SWIZZLE_ZZZZ);
  EXPECT_EQ(Folded->IndexOperand, nullptr);
  EXPECT_EQ(Folded->ElementWidth, 2u);
  EXPECT_EQ(Folded->ComponentCount, 1u);
  EXPECT_EQ(Folded->Qualifier, 1);
  EXPECT_EQ(Folded->Val, nullptr);
  EXPECT_EQ(Folded->PointerKind, VPK_None);

  VarnexOperand *Temp = G->NewTempOperand(VXFMT_S32, 1);
  size_t Before = VF->Instructions.size();
  VarnexOperand *Indexed = G->GetMemoryOperand(Temp, 5, VXFMT_F32, 1);
  EXPECT_EQ(Indexed->IndexOperand, Temp);
  // With a run-time index only the constant offset can be encoded: 5 is register 1, channel y.
  EXPECT_EQ(Indexed->Register, 1u);
  EXPECT_EQ(Indexed->Swizzle, VX_SWIZZLE_YYYY);
  EXPECT_EQ(VF->Instructions.size(), Before);

  // A kernel argument is copied into a temporary first; its pointee decides
  // format and width.
  VarnexOperand *GP = G->GetValueOperand(arg(0));
  VarnexOperand *FromArg = G->GetMemoryOperand(GP, 0, VXFMT_UNTYPED, 0);
  ASSERT_EQ(VF->Instructions.size(), Before + 1);
  EXPECT_EQ(VF->Instructions.back()->Opcode, 158u);
  EXPECT_EQ(VF->Instructions.back()->Sources[0], GP);
  EXPECT_EQ(FromArg->IndexOperand, VF->Instructions.back()->Dest);
  EXPECT_EQ(FromArg->Format, VXFMT_F32);
  EXPECT_EQ(FromArg->ElementWidth, 1u);
}

// With no format and a width of 0, both come from the pointee. The width counts 32-bit words of
// one element: double takes 2, a three-component float vector takes 4 like a four-component one,
// and i16 still takes 1. For an array the element type decides, not the whole array.
TEST_F(OperandTest, MemoryElementWidthFromThePointee) {
  struct Row {
    Type *Pointee;
    uint32_t Width, Format;
  } Rows[] = {
      {Type::getFloatTy(Ctx), 1, VXFMT_F32},
      {FixedVectorType::get(Type::getFloatTy(Ctx), 3), 4, VXFMT_F32},
      {FixedVectorType::get(Type::getFloatTy(Ctx), 2), 2, VXFMT_F32},
      {Type::getDoubleTy(Ctx), 2, VXFMT_F32},
      {i64(), 2, VXFMT_S32},
      {FixedVectorType::get(i64(), 2), 4, VXFMT_S32},
      {Type::getInt16Ty(Ctx), 1, VXFMT_S16},
      {ArrayType::get(FixedVectorType::get(Type::getFloatTy(Ctx), 4), 3), 4,
       VXFMT_F32},
  };
  for (const Row &R : Rows) {
    // A global in address space 1 is a handy pointer value with the wanted pointee. Passing the
    // module inserts the global there and hands over ownership, so there is no delete, and LLVM
    // renames the repeated "p".
    auto *P = new GlobalVariable(*M, R.Pointee, false,
                                 GlobalValue::ExternalLinkage, nullptr, "p",
                                 nullptr, GlobalValue::NotThreadLocal, 1);
    // The global is attached to the temporary as its value, which is how GetMemoryOperand gets to
    // see the pointee type.
    VarnexOperand *Address = G->NewTempOperand(VXFMT_S32, 1, P);
    VarnexOperand *Op = G->GetMemoryOperand(Address, 0, VXFMT_UNTYPED, 0);
    EXPECT_EQ(Op->ElementWidth, R.Width);
    EXPECT_EQ(Op->Format, R.Format);
  }
}

TEST_F(OperandTest, PrivateMemoryOperands) {
  // Must be entered before the lookup: the generator follows %ap back to the alloca %a and puts
  // the number stored here into the qualifier.
  G->getPrivateArrays()[inst("a")] = 3;
  VarnexOperand *AP = G->GetValueOperand(inst("ap"));
  size_t Before = VF->Instructions.size();
  VarnexOperand *Elem = G->GetPrivateMemoryOperand(AP, VXFMT_F32, 6);
  EXPECT_EQ(Elem->RegisterType, VRT_RegisterArray);
  EXPECT_EQ(Elem->Qualifier, 3);
  EXPECT_EQ(Elem->IndexOperand, AP);
  // Offset 6 is register 1, channel z. The index from %ap stays separate and is already a
  // temporary, so nothing is copied.
  EXPECT_EQ(Elem->Register, 1u);
  EXPECT_EQ(Elem->Swizzle, VX_SWIZZLE_ZZZZ);
  EXPECT_EQ(VF->Instructions.size(), Before);

  // Immediates are copied too: the element is always indexed.
  VarnexOperand *Imm = G->GetPrivateMemoryOperand(
      G->GetImmediateOperand(2, VXFMT_S32), VXFMT_F32, 0);
  ASSERT_NE(Imm->IndexOperand, nullptr);
  EXPECT_TRUE(Imm->IndexOperand->isTemporary());
  // An immediate leads back to no alloca, so there is no array number to find and the qualifier is
  // 0.
  EXPECT_EQ(Imm->Qualifier, 0);
  EXPECT_EQ(VF->Instructions.size(), Before + 1);
}

// Puts something into the temporaries, static constants, images and work-group constants first,
// because checking for empty state proves nothing unless it was filled before.
TEST_F(OperandTest, ResetKernelStateStartsAgain) {
  G->NewTempOperand(VXFMT_F32, 4);
  G->GetValueOperand(ConstantDataVector::get(Ctx, ArrayRef<uint32_t>{1, 2}));
  G->GetImageOperand(arg(7));
  // The accessor gives access to the stored slot, so the operand can be assigned through it and
  // the reset has something to clear.
  G->workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0) =
      G->AllocateRegisterOperand(GRF_WorkGroupConstant, VXFMT_U32, 1);
  G->ResetKernelState(Kernel);
  for (unsigned F = 0; F < GRF_Count; ++F)
    EXPECT_EQ(G->getRegisterCounter(F), 0u) << F;
  EXPECT_TRUE(G->getStaticConstants().empty());
  EXPECT_EQ(G->workGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0), nullptr);
  // The value map is emptied as well, including any label bound to the kernel.
  EXPECT_EQ(G->FindValueOperand(Kernel), nullptr);
  EXPECT_EQ(G->GetImageOperand(arg(7))->Register, 0u);
}

//===----------------------------------------------------------------------===//
// Graphics formats
//===----------------------------------------------------------------------===//

TEST_F(OperandTest, GLSLVariableFormat) {
  Type *F32 = Type::getFloatTy(Ctx);
  Type *I8 = Type::getInt8Ty(Ctx), *I16 = Type::getInt16Ty(Ctx);
  // The members differ in type on purpose. An array of this struct goes by its first member and
  // gives a signed integer format, whereas the bare struct gives VXFMT_F32, even with fast-math
  // value 32.
  StructType *S = StructType::create({i32(), F32}, "block");
  struct Row {
    Type *T;
    // Fast-math value 32 turns float and float vectors into VXFMT_F16 but leaves i32 alone. The
    // address space matters for i8: 11 widens it to 16 bits, and 13 with an unsigned request gives
    // VXFMT_U8_GLSL.
    unsigned AddrSpace, FastMath;
    // Ignored by the float rows, and by i1, which comes out as VXFMT_U32 although a signed format
    // was asked for.
    bool Signed;
    uint32_t Format;
  } Rows[] = {
      {F32, 0, 0, true, VXFMT_F32},
      {F32, 0, 32, true, VXFMT_F16},
      {FixedVectorType::get(F32, 4), 0, 32, false, VXFMT_F16},
      {PointerType::get(ArrayType::get(FixedVectorType::get(F32, 2), 4), 11),
       11, 0, false, VXFMT_F32},
      {ArrayType::get(S, 2), 0, 0, true, VXFMT_S32}, // first member of a struct
      {S, 0, 32, true, VXFMT_F32},
      {Type::getInt1Ty(Ctx), 0, 0, true, VXFMT_U32},
      {I8, 11, 0, true, VXFMT_S16},
      {I8, 0, 0, true, VXFMT_S8},
      {I16, 0, 0, true, VXFMT_S16},
      {i32(), 0, 0, true, VXFMT_S32},
      {I8, 11, 0, false, VXFMT_U16},
      {I8, 0, 0, false, VXFMT_U8},
      {I8, 13, 0, false, VXFMT_U8_GLSL},
      {FixedVectorType::get(I16, 2), 0, 0, false, VXFMT_U16},
      {i32(), 0, 32, false, VXFMT_U32},
      {ArrayType::get(i32(), 4), 0, 0, false, VXFMT_U32},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(GetGLSLVariableFormat(R.T, R.AddrSpace, R.FastMath, R.Signed),
              R.Format);
}

} // namespace
