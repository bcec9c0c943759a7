//===- GLSLWriterTest.cpp - Image, sampling and matrix operations ---------===//

#include "WriterHarness.h"

#include "LLVMIRWriter.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

using namespace llvm;
using namespace LLVMIRWriter;
using Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

// A[0] is the sampler argument, and 166 is the same number as the string in the !baselvls node of
// Header. That match ties this body to the table @_I8baselvls, where the tests expect to find its
// result.
void baseLevel(Args &A) {
  Inst::Return(Inst::CallKVTSampleBaseLevelIndex(A[0], 166));
}
void imageStore(Args &A) { Inst::Imagestore(A[0], A[1], A[2], A[3]); }
void imageLoad(Args &A) { Inst::Return(Inst::Imageload(A[0], A[1], A[2])); }
void imageSize(Args &A) { Inst::Return(Inst::Imagesize(A[0], false)); }
void imageAdd(Args &A) {
  Inst::Return(Inst::Imageatomicadd(A[0], A[1], A[2], A[3]));
}
// The arguments go through in the order of the declaration. The exchange of A[2] and A[3] that the
// image test checks happens inside Imageatomiccompswap, so swapping them here as well would undo
// it.
void imageSwap(Args &A) {
  Inst::Return(Inst::Imageatomiccompswap(A[0], A[1], A[2], A[3], A[4]));
}
// The "LOD." string becomes part of the generated name: the image test looks for
// __KVT_Sample.LOD.samplelod.
void sampleLod(Args &A) {
  Inst::Return(Inst::CallKVTSampleFunc("LOD.", {A[0], A[1], A[2]}, false));
}
void quantize(Args &A) { Inst::Return(Inst::CallKVTQuantizeToF16Func(A[0])); }

// Each row pairs a builtin's name with the function that writes its body. The tests declare these
// names in their IR, so a renamed row leaves its declaration without a writer.
const BuiltinWriterEntry Rows[] = {
    {"baselevel", baseLevel, 0, 0}, {"imgstore", imageStore, 0, 0},
    {"imgload", imageLoad, 0, 0},   {"imgsize", imageSize, 0, 0},
    {"imgadd", imageAdd, 0, 0},     {"imgswap", imageSwap, 0, 0},
    {"samplelod", sampleLod, 0, 0}, {"quant", quantize, 0, 0},
};
const BuiltinWriterTable Table{Rows, std::size(Rows)};

// IR text that two kinds of test share, each appending its own declarations. The entries 10, 20
// and 30 of @_I8baselvls are distinct and follow the order of @s0, @s1 and @s2, so a wrong index
// shows up as a wrong number. @_I6layers plays the same part for images.
const char *Header = R"(
%sampler_s2d = type opaque
%image_I2d = type opaque
%image_uI2d = type opaque
%image_I3d = type opaque
%image_iIb = type opaque
%image = type opaque
@s0 = global %sampler_s2d* null
@s1 = global %sampler_s2d* null
@s2 = global %sampler_s2d* null
@_I8baselvls = global [3 x { i32 }] [{ i32 } { i32 10 }, { i32 } { i32 20 }, { i32 } { i32 30 }]
@_I6layers = global [2 x { i32 }] [{ i32 } { i32 5 }, { i32 } { i32 6 }]
!baselvls = !{!1}
!layers = !{!2}
!1 = !{!"166"}
!2 = !{!"165"}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

// A shared body read the first caller's sampler for every caller.
TEST(GLSLWriters, EachCallerReadsItsOwnSamplerEntry) {
  LLVMContext Ctx;
  // @third stands before @second, so an index taken from the order of the callers rather than from
  // the sampler global would give 20 for third and 30 for second.
  auto M = vxtest::parseIR(Ctx, std::string(Header) + R"(
declare i32 @baselevel(%sampler_s2d**)
define i32 @first() {
  %r = call i32 @baselevel(%sampler_s2d** @s0)
  ret i32 %r
}
define i32 @third() {
  %r = call i32 @baselevel(%sampler_s2d** @s2)
  ret i32 %r
}
define i32 @second() {
  %r = call i32 @baselevel(%sampler_s2d** @s1)
  ret i32 %r
}
)");
  ASSERT_TRUE(M);
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table}));
  ASSERT_EQ(vxtest::verify(*M), "");
  // The attribute marks a body that could not be written, as the next test shows. It is checked
  // before the bench runs so that a failed body is reported as such and not as a wrong value.
  EXPECT_FALSE(M->getFunction("baselevel")->hasFnAttribute("vx-invalid"));
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  EXPECT_EQ(Bench.call<int()>("first"), 10);
  EXPECT_EQ(Bench.call<int()>("second"), 20);
  EXPECT_EQ(Bench.call<int()>("third"), 30);
}

// Here the sampler is a parameter of @odd, so no global tells which entry to read. The run still
// succeeds and the module still verifies; only the attribute on the builtin reports the failure.
TEST(GLSLWriters, SamplerThatIsNoGlobalFailsTheBody) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, std::string(Header) + R"(
declare i32 @baselevel(%sampler_s2d**)
define i32 @odd(%sampler_s2d** %p) {
  %r = call i32 @baselevel(%sampler_s2d** %p)
  ret i32 %r
}
)");
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table}));
  EXPECT_EQ(vxtest::verify(*M), "");
  EXPECT_TRUE(M->getFunction("baselevel")->hasFnAttribute("vx-invalid"));
}

// Looks up a function that the writer should have created and returns its type. A missing one
// gives null, and EXPECT_TRUE records the failure without ending the test, so a caller has to stop
// by itself before using a null type.
FunctionType *declared(Module &M, StringRef Name) {
  Function *F = M.getFunction(Name);
  EXPECT_TRUE(F) << Name.str();
  return F ? F->getFunctionType() : nullptr;
}

TEST(GLSLWriters, ImageOperationsCallTheirGeneratedFunctions) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, std::string(Header) + R"(
declare void @imgstore(%image_I2d*, <2 x i16>, <4 x float>, i32)
declare void @imgstore2(%image_I2d*, <2 x i16>, <4 x float>, i32)
declare void @imgstore3(%image_iIb*, i32, <4 x float>, i32)
declare <4 x i32> @imgload(%image_uI2d*, <2 x i32>, i32)
declare <4 x float> @imgload3(%image_I3d*, <3 x i16>, i32)
declare <2 x i16> @imgsize(%image_I2d*)
declare i32 @imgadd(%image*, i32, i32, i32)
declare i32 @imgswap(%image_iIb*, i32, i32, i32, i32)
declare <4 x float> @samplelod(%sampler_s2d*, <2 x float>, float)
declare float @quant(float)
define void @main(%image_I2d* %i, %image_uI2d* %u, %image_I3d* %v, %image* %n,
                  %image_iIb* %b, %sampler_s2d* %s) {
  call void @imgstore(%image_I2d* %i, <2 x i16> <i16 1, i16 2>, <4 x float> zeroinitializer, i32 1)
  call void @imgstore2(%image_I2d* %i, <2 x i16> <i16 1, i16 2>, <4 x float> zeroinitializer, i32 0)
  call void @imgstore3(%image_iIb* %b, i32 7, <4 x float> zeroinitializer, i32 0)
  %a = call <4 x i32> @imgload(%image_uI2d* %u, <2 x i32> zeroinitializer, i32 0)
  %c = call <4 x float> @imgload3(%image_I3d* %v, <3 x i16> zeroinitializer, i32 0)
  %d = call <2 x i16> @imgsize(%image_I2d* %i)
  %e = call i32 @imgadd(%image* %n, i32 1, i32 2, i32 0)
  %f = call i32 @imgswap(%image_iIb* %b, i32 1, i32 2, i32 3, i32 0)
  %g = call <4 x float> @samplelod(%sampler_s2d* %s, <2 x float> zeroinitializer, float 0.0)
  %h = call float @quant(float 1.0)
  ret void
}
)");
  ASSERT_TRUE(M);
  // Only the declarations the rows name get bodies; the others share them.
  BuiltinWriterEntry More[] = {{"imgstore", imageStore, 0, 0},
                               {"imgload", imageLoad, 0, 0}};
  BuiltinWriterTable MoreTable{More, 2};
  // The second table repeats two names of the first, and the run has to accept both together.
  ASSERT_TRUE(irwtest::runWriter(*M, {&Table, &MoreTable}));
  ASSERT_EQ(vxtest::verify(*M), "");
  LLVMContext &C = Ctx;
  Type *I32 = Type::getInt32Ty(C), *F32 = Type::getFloatTy(C);
  Type *F4 = FixedVectorType::get(F32, 4), *I4 = FixedVectorType::get(I32, 4);

  // The stored value is <4 x float>, and the pack function for this image type is expected to
  // return the same type.
  FunctionType *Pack = declared(*M, "__KVT_ProgPack_I2d");
  EXPECT_EQ(Pack->getReturnType(), F4);
  FunctionType *Write = declared(*M, "__KVT_TexWrite_I2d");
  ASSERT_TRUE(Write);
  EXPECT_TRUE(Write->getReturnType()->isVoidTy());
  // The declared coordinate is <2 x i16>. It is widened to i32 and gains a third lane, so (1, 2)
  // arrives as (1, 2, layer); the load count further down checks where that lane comes from.
  EXPECT_EQ(Write->getParamType(1), FixedVectorType::get(I32, 3));
  EXPECT_EQ(Write->getParamType(3), I32);
  // One use comes from imgstore and one from imgstore2, since both take %image_I2d. imgstore3
  // takes %image_iIb and so calls a function of its own.
  EXPECT_EQ(M->getFunction("__KVT_TexWrite_I2d")->getNumUses(), 2u);
  // A buffer image keeps its coordinate.
  EXPECT_EQ(declared(*M, "__KVT_TexWrite_iIb")->getParamType(1), I32);
  EXPECT_EQ(declared(*M, "__KVT_Sample.LOD._uI2d")->getReturnType(), I4);
  // The coordinate already has three lanes, so it is only widened from i16 to i32 and needs no
  // layer entry.
  FunctionType *Load3 = declared(*M, "__KVT_Sample.LOD._I3d");
  EXPECT_EQ(Load3->getReturnType(), F4);
  EXPECT_EQ(Load3->getNumParams(), 8u);
  EXPECT_EQ(Load3->getParamType(1), FixedVectorType::get(I32, 3));
  // The .i16 suffix goes with the declared <2 x i16> result, which the generated function returns
  // directly.
  EXPECT_EQ(declared(*M, "__KVT_ImageDim_I2d.i16")->getReturnType(),
            FixedVectorType::get(Type::getInt16Ty(C), 2));
  // The plain %image type has no suffix after its name, and neither has the function generated for
  // it.
  EXPECT_TRUE(declared(*M, "__KVT_AtomicAdd"));
  EXPECT_EQ(declared(*M, "__KVT_Sample.LOD.samplelod")->getReturnType(), F4);
  EXPECT_TRUE(declared(*M, "__KVT_QuantizeToF16"));

  // The 2-D store's third lane is the image's layer entry.
  Function *Store = M->getFunction("imgstore");
  unsigned LayerLoads = 0;
  // Counts the loads whose address is computed from @_I6layers. GEPOperator matches address
  // computations that are instructions as well as those folded into constants, so the count does
  // not depend on which form the index takes. The isa test must come first because cast requires a
  // match.
  for (Instruction &I : instructions(*Store))
    if (auto *L = dyn_cast<LoadInst>(&I))
      LayerLoads += isa<GEPOperator>(L->getPointerOperand()) &&
                    cast<GEPOperator>(L->getPointerOperand())
                            ->getPointerOperand()
                            ->getName() == "_I6layers";
  EXPECT_EQ(LayerLoads, 1u);

  // Compare-and-swap passes the data before the compare value.
  for (Instruction &I : instructions(*M->getFunction("imgswap")))
    if (auto *CB = dyn_cast<CallBase>(&I)) {
      // Operand 2 of the generated call has to be argument 3 of the builtin, and operand 3
      // argument 2. Both are i32, so the verifier would not notice if they were passed straight
      // through.
      Function *Swap = M->getFunction("imgswap");
      EXPECT_EQ(CB->getCalledFunction()->getName(), "__KVT_AtomicCompSwap_iIb");
      EXPECT_EQ(CB->getArgOperand(2), Swap->getArg(3));
      EXPECT_EQ(CB->getArgOperand(3), Swap->getArg(2));
    }
}

void matrix(Args &A, unsigned Columns, unsigned Rows, bool Std140,
            bool Packed) {
  // Each lane holds its own index, so a misplaced lane can be recognised by its value. Columns are
  // stored one after another: with three rows, column 1 holds 3, 4 and 5.
  vector V(Columns * Rows);
  for (unsigned I = 0; I < Columns * Rows; ++I)
    V[I] = Register(float(I));
  // The conversion takes rows before columns, the reverse of this helper's own parameters. With
  // 4x4 and 2x2 a mix-up would go unnoticed; only mat43 can reveal it.
  Inst::Return(V.convertToMatrixRegister(Rows, Columns, Std140, Packed));
}
// The two flags have to agree with the struct name that the test module declares: std140 here,
// neither flag for mat44, and both for mat22, whose struct is matrix2x2std140packed.
void mat43(Args &A) { matrix(A, 4, 3, true, false); }
void mat44(Args &A) { matrix(A, 4, 4, false, false); }
void mat22(Args &A) { matrix(A, 2, 2, true, true); }

TEST(GLSLWriters, StackVectorsBecomeTheModulesMatrixStructs) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
%col3 = type { <3 x float>, float }
%col4 = type { <4 x float> }
%col2 = type { <2 x float> }
%matrix4x3std140 = type { [4 x %col3] }
%matrix4x4 = type { [4 x %col4] }
%matrix2x2std140packed = type { [2 x %col2] }
declare %matrix4x3std140 @mat43()
declare %matrix4x4 @mat44()
declare %matrix2x2std140packed @mat22()
define void @run(%matrix4x3std140* %out, %matrix4x4* %out4, %matrix2x2std140packed* %out2) {
  %m = call %matrix4x3std140 @mat43()
  store %matrix4x3std140 %m, %matrix4x3std140* %out
  %n = call %matrix4x4 @mat44()
  store %matrix4x4 %n, %matrix4x4* %out4
  %o = call %matrix2x2std140packed @mat22()
  store %matrix2x2std140packed %o, %matrix2x2std140packed* %out2
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)");
  BuiltinWriterEntry Mats[] = {{"mat43", mat43, 0, 0},
                               {"mat44", mat44, 0, 0},
                               {"mat22", mat22, 0, 0}};
  BuiltinWriterTable MatTable{Mats, 3};
  ASSERT_TRUE(irwtest::runWriter(*M, {&MatTable}));
  ASSERT_EQ(vxtest::verify(*M), "");
  for (const char *F : {"mat43", "mat44", "mat22"})
    EXPECT_FALSE(M->getFunction(F)->hasFnAttribute("vx-invalid")) << F;

  // One load of the whole stack vector feeds every extract.
  SmallPtrSet<Value *, 2> Sources;
  // mat44 is the case counted here. Its 16 scalars need 16 extracts and 16 inserts into four-lane
  // columns.
  unsigned Extracts = 0, Inserts = 0, InsertValues = 0;
  for (Instruction &I : instructions(*M->getFunction("mat44"))) {
    if (auto *E = dyn_cast<ExtractElementInst>(&I)) {
      Sources.insert(E->getVectorOperand());
      ++Extracts;
    }
    // The width test keeps inserts into vectors of any other length out of the count.
    Inserts += isa<InsertElementInst>(I) &&
               cast<FixedVectorType>(I.getType())->getNumElements() == 4;
    InsertValues += isa<InsertValueInst>(I);
  }
  // This must hold before the next line dereferences the first element of the set.
  ASSERT_EQ(Sources.size(), 1u);
  EXPECT_TRUE(isa<LoadInst>(*Sources.begin()));
  EXPECT_EQ(Extracts, 16u);
  EXPECT_EQ(Inserts, 16u);
  // Four inserts put a vector into a %col4, four put a column into the array, and one puts the
  // array into %matrix4x4: 4 + 4 + 1 = 9.
  EXPECT_EQ(InsertValues, 9u);

  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // A column of three rows has the padding of its struct.
  const unsigned Stride =
      M->getDataLayout().getTypeAllocSize(
          StructType::getTypeByName(Ctx, "col3")) / 4;
  // The IR stores name no alignment, so they assume that of the struct, which contains four-lane
  // vectors. The alignas covers all three arrays.
  alignas(16) float Out[64], Out4[16], Out2[4];
  Bench.call<void(float *, float *, float *)>("run", Out, Out4, Out2);
  // Only the three rows of each column are compared, as the padding has no defined value. If %col3
  // took 32 bytes, Stride would be 8 and column 1 would start at Out[8].
  for (unsigned Col = 0; Col < 4; ++Col)
    for (unsigned Row = 0; Row < 3; ++Row)
      EXPECT_EQ(Out[Col * Stride + Row], float(Col * 3 + Row)) << Col << Row;
  for (unsigned I = 0; I < 16; ++I)
    EXPECT_EQ(Out4[I], float(I));
  // Columns of two floats have no padding in the packed form, so the four values lie next to each
  // other.
  for (unsigned I = 0; I < 4; ++I)
    EXPECT_EQ(Out2[I], float(I));
}

} // namespace
