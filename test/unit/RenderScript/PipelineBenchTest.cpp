//===- PipelineBenchTest.cpp - The first RenderScript passes, run ---------===//
//
// A script goes through the pipeline's steps up to the argument processing
// (LLVM's inliners where the pipeline has them; not the coerced-argument
// fix-up, which gives the runtime declarations by-value objects that the
// object lowering does not read) and runs on the IR
// execution bench, its allocation globals bound to host arrays through a
// host model of rsGetElementAt and the dimension queries. Its buffers must
// be those vx-clrun --rs computes for the same script and run file.
//
//===----------------------------------------------------------------------===//

#include "RSFixture.h"

#include "Adapter.h"
#include "RSRunFile.h"
#include "Utility.h"
#include "passes/Passes.h"
#include "renderscript/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Program.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/IPO/AlwaysInliner.h"
#include "llvm/Transforms/Scalar.h"
#include "llvm/Transforms/Scalar/GVN.h"

#include "gtest/gtest.h"

#include <cstring>
#include <fstream>
#include <sstream>

using namespace llvm;

namespace {

void runPipelineSteps(Module &M, bool Form64) {
  legacy::PassManager PM;
  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createAlwaysInlinerLegacyPass());
  PM.add(createRSObjectLoweringPass(Form64));
  PM.add(createFilterscriptFunctionConversionPass());
  PM.add(createFunctionCallInliningPass());
  PM.add(createAlwaysInlinerLegacyPass());
  if (Form64) {
    PM.add(createSROAPass());
  } else {
    PM.add(createGVNPass());
    PM.add(createCFGSimplificationPass());
  }
  PM.add(createRemoveDeadFunctionsPass());
  PM.add(createDeadCodeEliminationPass());
  PM.add(createBreakConstantExpressionsPass());
  PM.add(createArgumentProcessingPass());
  PM.run(M);
}

// Bodies for the element address and dimension queries over a
// HostAllocation, and an entry that calls the kernel with its (now unused)
// parameters.
void addHostModels(Module &M, Function &Kernel) {
  LLVMContext &C = M.getContext();
  Type *I8Ptr = Type::getInt8PtrTy(C), *I32 = Type::getInt32Ty(C);
  StructType *Host =
      StructType::get(C, {I8Ptr, I32, I32, I32, I32}); // HostAllocation
  for (Function &F : M) {
    if (!F.isDeclaration() || F.arg_empty() ||
        !F.getArg(0)->getType()->isPointerTy())
      continue;
    StringRef Name = Utility::DemangleFunctionName(F.getName());
    bool Get = Name == "rsGetElementAt";
    int Dim = Name == "rsAllocationGetDimX"   ? 1
              : Name == "rsAllocationGetDimY" ? 2
              : Name == "rsAllocationGetDimZ" ? 3
                                              : 0;
    if (!Get && !Dim)
      continue;
    IRBuilder<> B(BasicBlock::Create(C, "entry", &F));
    Value *Slot =
        B.CreateBitCast(F.getArg(0), Host->getPointerTo()->getPointerTo());
    Value *A = B.CreateLoad(Host->getPointerTo(), Slot);
    auto Field = [&](unsigned I) {
      return B.CreateLoad(Host->getElementType(I),
                          B.CreateStructGEP(Host, A, I));
    };
    if (Dim) {
      B.CreateRet(Field(Dim));
      continue;
    }
    // x + dimX * (y + dimY * z)
    Value *Offset = B.CreateZExt(F.getArg(F.arg_size() - 1), B.getInt64Ty());
    for (unsigned I = F.arg_size() - 2; I >= 1; --I)
      Offset = B.CreateAdd(
          B.CreateZExt(F.getArg(I), B.getInt64Ty()),
          B.CreateMul(B.CreateZExt(Field(I), B.getInt64Ty()), Offset));
    Value *Bytes = B.CreateMul(Offset, B.CreateZExt(Field(4), B.getInt64Ty()));
    B.CreateRet(B.CreateGEP(B.getInt8Ty(), Field(0), Bytes));
  }
  Function *Entry =
      Function::Create(FunctionType::get(Type::getVoidTy(C), false),
                       GlobalValue::ExternalLinkage, "vx_bench_entry", &M);
  IRBuilder<> B(BasicBlock::Create(C, "entry", Entry));
  SmallVector<Value *, 8> Args;
  for (Argument &A : Kernel.args())
    Args.push_back(Constant::getNullValue(A.getType()));
  B.CreateCall(&Kernel, Args);
  B.CreateRetVoid();
}

std::string readText(StringRef Path) {
  auto Buffer = MemoryBuffer::getFile(Path);
  return Buffer ? (*Buffer)->getBuffer().str() : "";
}

// vx-clrun --rs's printed buffers; empty when it fails.
std::string hostReference(const std::string &RunPath,
                          const std::string &Script) {
#ifdef VX_CLRUN
  SmallString<128> Out;
  sys::fs::createTemporaryFile("vx-rs-reference", "txt", Out);
  FileRemover Remove(Out);
  StringRef Args[] = {VX_CLRUN, "--rs", RunPath, Script};
  Optional<StringRef> Redirects[] = {None, StringRef(Out), None};
  if (sys::ExecuteAndWait(VX_CLRUN, Args, None, Redirects) != 0)
    return "";
  return readText(Out);
#else
  return "";
#endif
}

struct Case {
  const char *Run;
  bool Form64;
};

class RSPipelineBench : public ::testing::TestWithParam<Case> {};

TEST_P(RSPipelineBench, MatchesTheHostReference) {
#ifndef VX_CLRUN
  GTEST_SKIP() << "vx-clrun is not built here";
#endif
  const Case &C = GetParam();
  std::string Script =
      vxtest::sourcePath("test/lit/renderscript/Inputs/scale.rs");
  std::string RunPath =
      vxtest::sourcePath(std::string("test/lit/renderscript/Inputs/") + C.Run);
  vxrs::Launch L;
  std::string Error;
  ASSERT_TRUE(vxrs::parseLaunch(readText(RunPath), L, Error)) << Error;
  std::string Expected = hostReference(RunPath, Script);
  ASSERT_FALSE(Expected.empty()) << "vx-clrun --rs failed on " << C.Run;

  LLVMContext Ctx;
  vxadapter::RSOptions Options;
  Options.Pointers32 = !C.Form64;
  std::unique_ptr<Module> M =
      vxadapter::compileRenderScript(Ctx, Script, Options, Error);
  ASSERT_TRUE(M) << Error;
  runPipelineSteps(*M, C.Form64);
  ASSERT_EQ(vxtest::verify(*M), "");
  Function *Kernel = M->getFunction(L.Run.Kernel);
  ASSERT_NE(Kernel, nullptr);
  addHostModels(*M, *Kernel);
  ASSERT_EQ(vxtest::verify(*M), "");

  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The kernel's elements: inputs in order, then the output.
  unsigned Elements = 0;
  for (unsigned I = 0; M->getGlobalVariable(".input" + std::to_string(I)); ++I)
    ++Elements;
  std::vector<std::pair<std::string, unsigned>> Globals;
  for (unsigned I = 0; I < Elements; ++I)
    Globals.emplace_back(".input" + std::to_string(I), I);
  if (M->getGlobalVariable(".output0"))
    Globals.emplace_back(".output0", Elements);
  for (const vxrs::Binding &B : L.Bindings)
    Globals.emplace_back(B.Global, B.Arg);
  // The host model reads a HostAllocation through the global's first word.
  std::vector<vxrs::HostAllocation> Hosts(Globals.size());
  for (size_t I = 0; I < Globals.size(); ++I) {
    unsigned Arg = Globals[I].second;
    ASSERT_LT(Arg, L.Run.Args.size());
    uint32_t D[3];
    L.dims(Arg, D);
    Hosts[I] = {reinterpret_cast<char *>(L.Run.Args[Arg].Bytes.data()), D[0],
                D[1], D[2], L.elementSize(Arg)};
    auto **Slot =
        static_cast<vxrs::HostAllocation **>(Bench.lookup(Globals[I].first));
    ASSERT_NE(Slot, nullptr) << Globals[I].first;
    *Slot = &Hosts[I];
  }
  for (const vxrs::Setting &S : L.Settings) {
    void *G = Bench.lookup(S.Global);
    ASSERT_NE(G, nullptr) << S.Global;
    std::memcpy(G, S.Bytes.data(), S.Bytes.size());
  }
  unsigned Dims = L.Dims[2] > 1 ? 3 : L.Dims[1] > 1 ? 2 : 1;
  vxbench::NDRange Range;
  Range.Dims = Dims;
  for (unsigned D = 0; D < 3; ++D)
    Range.Global[D] = Range.Local[D] = L.Dims[D];
  Bench.launch("vx_bench_entry", Range);
  EXPECT_EQ(vxeval::printBuffers(L.Run), Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RSPipelineBench,
    ::testing::Values(Case{"scale-2d.run", true}, Case{"scale-2d.run", false},
                      Case{"pairup.run", true}, Case{"pairup.run", false},
                      Case{"widen.run", true}, Case{"widen.run", false}),
    [](const ::testing::TestParamInfo<Case> &I) {
      std::string Name = I.param.Run;
      Name = Name.substr(0, Name.find('.'));
      for (char &Ch : Name)
        if (Ch == '-')
          Ch = '_';
      return Name + (I.param.Form64 ? "_64" : "_32");
    });

} // namespace
