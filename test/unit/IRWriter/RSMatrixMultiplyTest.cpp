//===- RSMatrixMultiplyTest.cpp - rsMatrixMultiply from clang-14 ----------===//
//
// Inputs/rs-matrix.c calls every matrix-vector overload and the
// matrix-matrix one; clang-14 compiles it for both script targets, the
// coerced-argument fix-up gives float3 back its type, and the written
// bodies run on the bench against the script library's definition: the
// vector extended with 0, and with 1 in lane 3 of a four-by-four matrix.
//
//===----------------------------------------------------------------------===//

#include "WriterHarness.h"

#include "Adapter.h"
#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"
#include "utility/InvalidInput.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/SourceMgr.h"

#include "gtest/gtest.h"

#include <cstring>
#include <random>

using namespace llvm;

namespace {

std::unique_ptr<Module> compileScript(LLVMContext &Ctx, StringRef Triple) {
  std::string Clang = vxadapter::findClang({});
  if (Clang.empty()) {
    ADD_FAILURE() << "clang-14 not found";
    return nullptr;
  }
  SmallString<128> Out;
  sys::fs::createTemporaryFile("rs-matrix", "ll", Out);
  std::string Source =
      vxtest::sourcePath("test/unit/IRWriter/Inputs/rs-matrix.c");
  std::string Target = Triple.str();
  std::string Include = "-I" + vxtest::sourcePath("tools/rs");
  StringRef Args[] = {
      Clang,       "-target", Target, "-std=c99", "-ffreestanding",
      "-nostdinc", Include,   "-O1",  "-S",       "-emit-llvm",
      "-o",        Out,       Source};
  int Status = sys::ExecuteAndWait(Clang, Args);
  EXPECT_EQ(Status, 0) << "clang failed for " << Target;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseIRFile(Out, Err, Ctx);
  sys::fs::remove(Out);
  EXPECT_TRUE(M) << Err.getMessage().str();
  if (!M)
    return nullptr;
  // A script module: the fix-up and the table list go by the API.
  M->getOrInsertNamedMetadata("#rs_export_func")
      ->addOperand(MDNode::get(Ctx, MDString::get(Ctx, "m44v4")));
  // The bench runs the functions on the host's processor, with its floats.
  for (Function &F : *M)
    F.setAttributes(AttributeList());
  legacy::PassManager PM;
  PM.add(createCoercedArgumentFixupPass());
  PM.run(*M);
  return M;
}

// "run_<f>"(float *m, float *v, float *out): calls clang's function f with
// the matrix at m and the vector read from v in f's own parameter type.
void addRunner(Module &M, Function &F) {
  LLVMContext &Ctx = M.getContext();
  Type *FloatPtr = Type::getFloatPtrTy(Ctx);
  auto *Runner =
      Function::Create(FunctionType::get(Type::getVoidTy(Ctx),
                                         {FloatPtr, FloatPtr, FloatPtr}, false),
                       GlobalValue::ExternalLinkage, "run_" + F.getName(), M);
  IRBuilder<> B(BasicBlock::Create(Ctx, "", Runner));
  Value *Mat = B.CreateBitCast(Runner->getArg(0), F.getArg(0)->getType());
  auto *VT = cast<FixedVectorType>(F.getArg(1)->getType());
  unsigned Lanes = VT->getNumElements();
  // clang passes float3 as four i32 lanes: the three floats and one more.
  Value *V = UndefValue::get(FixedVectorType::get(B.getFloatTy(), Lanes));
  unsigned Read = VT->getElementType()->isIntegerTy() ? 3 : Lanes;
  for (unsigned I = 0; I < Read; ++I)
    V = B.CreateInsertElement(
        V,
        B.CreateLoad(B.getFloatTy(), B.CreateConstGEP1_32(
                                         B.getFloatTy(), Runner->getArg(1), I)),
        B.getInt32(I));
  V = B.CreateBitCast(V, VT);
  Value *R = B.CreateCall(&F, {Mat, V});
  unsigned Out = cast<FixedVectorType>(R->getType())->getNumElements();
  for (unsigned I = 0; I < Out; ++I)
    B.CreateStore(B.CreateExtractElement(R, B.getInt32(I)),
                  B.CreateConstGEP1_32(B.getFloatTy(), Runner->getArg(2), I));
  B.CreateRetVoid();
}

// The script library's definition, each lane summed from 0.0 in order.
void reference(unsigned D, unsigned N, const float *M, const float *V,
               float *Out) {
  for (unsigned I = 0; I < D; ++I) {
    float Lane = 0.0f;
    for (unsigned K = 0; K < D; ++K) {
      if (K < N)
        Lane = Lane + M[K * D + I] * V[K];
      else if (K == 3)
        Lane = Lane + M[12 + I];
    }
    Out[I] = Lane;
  }
}

class RSMatrixMultiply : public ::testing::TestWithParam<const char *> {};

TEST_P(RSMatrixMultiply, EveryMatrixVectorOverloadMatchesTheDefinition) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = compileScript(Ctx, GetParam());
  ASSERT_TRUE(M);
  irwtest::runWriter(*M, {&RSMatrixBuiltinTable});
  ASSERT_EQ(vxtest::verify(*M), "");

  const struct {
    const char *Fn;
    unsigned D, N;
  } Cases[] = {{"m44v4", 4, 4}, {"m44v3", 4, 3}, {"m44v2", 4, 2},
               {"m33v3", 3, 3}, {"m33v2", 3, 2}, {"m22v2", 2, 2}};
  for (const auto &C : Cases) {
    Function *F = M->getFunction(C.Fn);
    ASSERT_TRUE(F);
    auto *Call = cast<CallInst>(
        &*std::find_if(F->getEntryBlock().begin(), F->getEntryBlock().end(),
                       [](Instruction &I) { return isa<CallInst>(I); }));
    Function *Callee = Call->getCalledFunction();
    ASSERT_TRUE(Callee);
    EXPECT_FALSE(Callee->isDeclaration()) << Callee->getName().str();
    addRunner(*M, *F);
  }

  // The matrix-times-matrix overload is refused by name.
  Function *MM = M->getFunction("_Z16rsMatrixMultiplyP12rs_matrix4x4PKS_");
  ASSERT_TRUE(MM);
  EXPECT_TRUE(MM->isDeclaration());
  std::string Message = Utility::GetInvalidInputMessage(*MM).str();
  EXPECT_NE(Message.find("_Z16rsMatrixMultiplyP12rs_matrix4x4PKS_"),
            std::string::npos)
      << Message;
  EXPECT_NE(Message.find("no float vector"), std::string::npos) << Message;

  // The refused overload cannot run.
  M->getFunction("m44m44")->eraseFromParent();
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  std::mt19937 G(43);
  std::uniform_real_distribution<float> U(-4, 4);
  for (const auto &C : Cases)
    for (unsigned Round = 0; Round < 20; ++Round) {
      SCOPED_TRACE(C.Fn);
      float Mat[16], V[4], Got[4] = {}, Want[4] = {};
      for (float &X : Mat)
        X = U(G);
      for (float &X : V)
        X = U(G);
      Bench.call<void(float *, float *, float *)>(std::string("run_") + C.Fn,
                                                  Mat, V, Got);
      reference(C.D, C.N, Mat, V, Want);
      for (unsigned I = 0; I < C.D; ++I)
        EXPECT_EQ(std::memcmp(&Got[I], &Want[I], 4), 0)
            << "lane " << I << ": " << Got[I] << " for " << Want[I];
    }
}

INSTANTIATE_TEST_SUITE_P(ScriptTargets, RSMatrixMultiply,
                         ::testing::Values("armv7-none-linux-gnueabi",
                                           "aarch64-linux-gnu"));

// A second struct of the same name (".N") counts the same; other pointees
// and scalar vectors are refused with the overload's name.
TEST(RSMatrixMultiplyShapes, SuffixedTypesAreMatricesOthersAreRefused) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
%struct.rs_matrix2x2.3 = type { [4 x float] }
%struct.rs_matrix4x4x = type { [16 x float] }
%struct.rs_matrix3x3 = type { [9 x float] }
declare <2 x float> @_Z16rsMatrixMultiplyA(%struct.rs_matrix2x2.3*, <2 x float>)
declare <4 x float> @_Z16rsMatrixMultiplyB(%struct.rs_matrix4x4x*, <4 x float>)
declare <3 x float> @_Z16rsMatrixMultiplyC(%struct.rs_matrix3x3*, float)
declare <3 x float> @_Z16rsMatrixMultiplyD(%struct.rs_matrix3x3*, <8 x float>)
define void @use(%struct.rs_matrix2x2.3* %a, %struct.rs_matrix4x4x* %b, %struct.rs_matrix3x3* %c) {
  %1 = call <2 x float> @_Z16rsMatrixMultiplyA(%struct.rs_matrix2x2.3* %a, <2 x float> zeroinitializer)
  %2 = call <4 x float> @_Z16rsMatrixMultiplyB(%struct.rs_matrix4x4x* %b, <4 x float> zeroinitializer)
  %3 = call <3 x float> @_Z16rsMatrixMultiplyC(%struct.rs_matrix3x3* %c, float 0.0)
  %4 = call <3 x float> @_Z16rsMatrixMultiplyD(%struct.rs_matrix3x3* %c, <8 x float> zeroinitializer)
  ret void
}
)");
  ASSERT_TRUE(M);
  irwtest::runWriter(*M, {&RSMatrixBuiltinTable});
  EXPECT_EQ(vxtest::verify(*M), "");
  EXPECT_FALSE(M->getFunction("_Z16rsMatrixMultiplyA")->isDeclaration());
  for (const char *Name : {"_Z16rsMatrixMultiplyB", "_Z16rsMatrixMultiplyC",
                           "_Z16rsMatrixMultiplyD"}) {
    Function *F = M->getFunction(Name);
    EXPECT_TRUE(F->isDeclaration()) << Name;
    EXPECT_NE(Utility::GetInvalidInputMessage(*F).find(Name), StringRef::npos)
        << Name << ": " << Utility::GetInvalidInputMessage(*F).str();
  }
}

} // namespace
