//===- PipelineBenchTest.cpp - RenderScript pipelines, run ----------------===//
//
// A script goes through the pipeline's steps up to the argument processing
// (LLVM's inliners where the pipeline has them; not the coerced-argument
// fix-up), or through the whole pipeline up to the generator with the
// verifier after every pass, and runs on the IR execution bench, its
// allocation globals bound to host arrays through host models of
// rsGetElementAt, the allocation queries and rsSamplePhony. Its buffers
// must be those vx-clrun --rs computes for the same script and run file.
//
//===----------------------------------------------------------------------===//

#include "RSFixture.h"

#include "Adapter.h"
#include "RSRunFile.h"
#include "Utility.h"
#include "ZRCTargetMachine.h"
#include "passes/Passes.h"
#include "renderscript/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "utility/InvalidInput.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Verifier.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Program.h"
#include "llvm/Target/TargetOptions.h"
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

// The pipeline's passes up to the generator, or up to the pass named
// StopAfter, the verifier after each.
class UpToTheGenerator : public legacy::PassManagerBase {
public:
  // Holds the passes that were kept. The target machine only ever sees the outer object, and the
  // caller runs this manager once the target has finished adding.
  legacy::PassManager PM;
  // Null means that no pass ends the list early; otherwise the text must equal the pass's
  // getPassName().
  const char *StopAfter = nullptr;
  bool Stopped = false;
  // A pass manager owns what is added to it, so a pass that is turned away has to be deleted here
  // or it would leak.
  void add(Pass *P) override {
    if (Stopped || P->getPassName() == "Varnex generator") {
      delete P;
      return;
    }
    // The flag is set before the pass is added, so the named pass itself still runs, and every
    // later one is dropped by the test at the top.
    Stopped = StopAfter && P->getPassName() == StopAfter;
    PM.add(P);
    // The verifier aborts on broken IR by default, so a failure points at the pass that ran just
    // before it.
    PM.add(createVerifierPass());
  }
};

// A failed ASSERT returns from this function only. The caller goes on with a module that has not
// been through the pipeline.
void runWholePipeline(Module &M, bool Form64, const char *StopAfter = nullptr) {
  InitialiseVXWriter();
  // A target can only be found by name once it has been registered, so the initialisation has to
  // precede the lookup.
  const char *Triple = Form64 ? "zrc64" : "zrc";
  const Target *T = FindTargetByName(Triple);
  ASSERT_NE(T, nullptr);
  std::unique_ptr<TargetMachine> TM(
      T->createTargetMachine(Triple, "", "RS", TargetOptions(), None, None));
  // The target wants an output stream although the generator that would use it is dropped. The
  // string, both streams and the target machine are declared before Steps, so they outlive the
  // passes that may refer to them.
  std::string Ignored;
  raw_string_ostream OS(Ignored);
  formatted_raw_ostream Out(OS);
  UpToTheGenerator Steps;
  Steps.StopAfter = StopAfter;
  static_cast<ZRCTargetMachine &>(*TM).addPassesToEmitRS(Steps, Out);
  // The call above only collects passes; nothing touches the module until this point.
  Steps.PM.run(M);
}

// Object lowering gives the runtime functions forwarding bodies, so inlining runs once before it
// and again after it, the second time to dissolve those forwarders into the kernel. Argument
// processing comes last and moves the kernel's parameters into the .inputN and .output0 globals
// that the tests bind. The two forms differ in the clean-up after inlining: SROA for 64-bit, GVN
// and CFG simplification for 32-bit.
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

// Bodies for the element address, allocation queries and samples over a
// HostAllocation, and an entry that calls the kernel with its (now unused)
// parameters.
void addHostModels(Module &M, Function &Kernel) {
  LLVMContext &C = M.getContext();
  Type *I8Ptr = Type::getInt8PtrTy(C), *I32 = Type::getInt32Ty(C);
  // The field order is a contract with vxrs::HostAllocation as the tests fill it: data pointer,
  // dimX, dimY, dimZ, element size in bytes. Changing one side without the other makes every model
  // read the wrong word.
  StructType *Host =
      StructType::get(C, {I8Ptr, I32, I32, I32, I32}); // HostAllocation
  // Only declarations whose first parameter is a pointer get a body. A function that takes its
  // allocation by value is passed over, because the models find the host data through that
  // pointer.
  for (Function &F : M) {
    if (!F.isDeclaration() || F.arg_empty() ||
        !F.getArg(0)->getType()->isPointerTy())
      continue;
    StringRef Name = Utility::DemangleFunctionName(F.getName());
    enum {
      None,
      Get,
      Dim,
      Size,
      Base,
      StrideX,
      StrideY,
      Sample
    } Kind = Name == "rsGetElementAt"                    ? Get
             : Name.startswith("rsAllocationGetDim")     ? Dim
             : Name == "rsAllocationGetElementSize"      ? Size
             : Name.startswith("rsGetAllocationBasePtr") ? Base
             : Name == "rsAllocationGetStrideX"          ? StrideX
             : Name == "rsAllocationGetStrideY"          ? StrideY
             : Name == "rsSamplePhony"                   ? Sample
                                                         : None;
    if (Kind == None)
      continue;
    IRBuilder<> B(BasicBlock::Create(C, "entry", &F));
    // Two loads lie between the argument and the data: the argument is the address of the
    // allocation global, whose first word holds the address of the HostAllocation. The tests store
    // that address before the launch.
    Value *Slot =
        B.CreateBitCast(F.getArg(0), Host->getPointerTo()->getPointerTo());
    Value *A = B.CreateLoad(Host->getPointerTo(), Slot);
    // Each use emits a fresh load at the builder's current position, so the shape is read at run
    // time and one model serves allocations of any size.
    auto Field = [&](unsigned I) {
      return B.CreateLoad(Host->getElementType(I),
                          B.CreateStructGEP(Host, A, I));
    };
    // The same query may be declared with a 32-bit or a 64-bit result, so the 32-bit field is
    // fitted to whatever the declaration returns.
    auto Int = [&](Value *V) {
      return B.CreateZExtOrTrunc(V, F.getReturnType());
    };
    switch (Kind) {
    case Dim:
      // The last letter of the name picks the field: X gives 1, Y gives 2 and Z gives 3, which are
      // the places of the dimensions in the struct.
      B.CreateRet(Int(Field(Name.back() - 'X' + 1)));
      continue;
    case Size:
      B.CreateRet(Int(Field(4)));
      continue;
    case Base:
      B.CreateRet(B.CreatePointerCast(Field(0), F.getReturnType()));
      continue;
    case StrideX:
      // Rows are packed, so the stride is dimX times the element size: 640 elements of 16 bytes
      // give 10240.
      B.CreateRet(Int(B.CreateMul(Field(1), Field(4))));
      continue;
    case StrideY:
      // This is the size of a whole slice, dimX * dimY elements, and not of a single row.
      B.CreateRet(Int(B.CreateMul(B.CreateMul(Field(1), Field(2)), Field(4))));
      continue;
    case Sample: {
      // The image the folding describes: u + v * width, where width is
      // dimX for 2-D and for 3-D with dimX * dimY > 16384, dimX * dimY for
      // other 3-D, 16384 for long 1-D.
      Value *Coords = F.getArg(2);
      Value *U = Coords, *V = ConstantFP::get(B.getFloatTy(), 0.0);
      if (Coords->getType()->isVectorTy()) {
        U = B.CreateExtractElement(Coords, B.getInt32(0));
        V = B.CreateExtractElement(Coords, B.getInt32(1));
      }
      Value *X = Field(1), *Y = Field(2), *Z = Field(3);
      Value *XY = B.CreateMul(X, Y);
      Value *One = B.getInt32(1), *Max = B.getInt32(16384);
      // For 64 x 64 x 16 the product 4096 is within the limit, so the width is 4096 and u = x + 64
      // * y, v = z lands on x + 64 * y + 4096 * z. For 256 x 128 x 4 the product 32768 is above
      // it, so the width is 256 and v = y + 128 * z gives x + 256 * y + 32768 * z. For a short 1-D
      // allocation v is 0 and the width does not matter.
      Value *Width =
          B.CreateSelect(B.CreateICmpNE(Z, One),
                         B.CreateSelect(B.CreateICmpUGT(XY, Max), X, XY),
                         B.CreateSelect(B.CreateICmpEQ(Y, One), Max, X));
      Value *Index = B.CreateAdd(B.CreateFPToUI(U, I32),
                                 B.CreateMul(B.CreateFPToUI(V, I32), Width));
      // The byte offset is computed in 64 bits, so multiplying by the element size cannot wrap at
      // 32 bits.
      Value *Bytes = B.CreateMul(B.CreateZExt(Index, B.getInt64Ty()),
                                 B.CreateZExt(Field(4), B.getInt64Ty()));
      Value *P = B.CreateGEP(B.getInt8Ty(), Field(0), Bytes);
      B.CreateRet(
          B.CreateLoad(F.getReturnType(),
                       B.CreateBitCast(P, F.getReturnType()->getPointerTo())));
      continue;
    }
    default:
      break;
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
  // The bench launches an entry by name without arguments. Null values are enough for the kernel's
  // parameters, because its elements now travel through the bound globals.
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

// A file that cannot be read yields an empty string, the same as an empty file. For the reference
// output the test asserts that the text is not empty.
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
  // Deletes the temporary file on every way out. The text is copied into a string by readText
  // before that happens.
  FileRemover Remove(Out);
  StringRef Args[] = {VX_CLRUN, "--rs", RunPath, Script};
  // The three entries stand for stdin, stdout and stderr. Only stdout goes to the file, so the
  // tool's error messages still reach the test's own output.
  Optional<StringRef> Redirects[] = {None, StringRef(Out), None};
  // A negative result, for a program that could not be started or crashed, counts as failure just
  // like a non-zero exit code.
  if (sys::ExecuteAndWait(VX_CLRUN, Args, None, Redirects) != 0)
    return "";
  return readText(Out);
#else
  return "";
#endif
}

// One parameter set of the bench. Case{Run, Form64} alone means scale.rs through the first steps
// without runtime rows; the function whole() below sets the rest.
struct Case {
  const char *Run;
  bool Form64;
  const char *Script = "scale.rs";
  // The whole pipeline instead of its first steps.
  bool Whole = false;
  // Runtime rows for every bound allocation and the launch's size, as the
  // driver's recompile gives them.
  bool Described = false;
};

class RSPipelineBench : public ::testing::TestWithParam<Case> {};

// The run file is used twice: the host tool reads it to make the expected text, and the parsed
// launch L supplies the buffers, settings and size for the bench. The compiled kernel writes
// straight into L's buffers, which are printed at the end in the tool's format.
TEST_P(RSPipelineBench, MatchesTheHostReference) {
#ifndef VX_CLRUN
  GTEST_SKIP() << "vx-clrun is not built here";
#endif
  const Case &C = GetParam();
  std::string Script = vxtest::sourcePath(
      std::string("test/lit/renderscript/Inputs/") + C.Script);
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
  if (C.Described) {
    for (const vxrs::Binding &B : L.Bindings) {
      vxadapter::RSRuntimeInfoRow Row;
      Row.Global = B.Global;
      Row.Element = "float";
      uint32_t Size = L.elementSize(B.Arg);
      // The row and slice sizes are in bytes. A 64 x 64 binding of 4-byte elements gives 64 * 4 =
      // 256 per row and 64 * 64 * 4 = 16384 per slice.
      unsigned V[8] = {B.Dims[0],
                       B.Dims[1],
                       B.Dims[2],
                       B.Dims[0] * Size,
                       B.Dims[0] * B.Dims[1] * Size,
                       0,
                       1,
                       0};
      std::copy(std::begin(V), std::end(V), Row.Values);
      Options.RuntimeInfo.push_back(Row);
    }
    // The launch size goes in together with the rows, so a described case compiles for exactly the
    // shape it is then run with.
    Options.HasRecompile = true;
    std::copy(std::begin(L.Dims), std::end(L.Dims), Options.Recompile);
  }
  std::unique_ptr<Module> M =
      vxadapter::compileRenderScript(Ctx, Script, Options, Error);
  ASSERT_TRUE(M) << Error;
  if (C.Whole)
    runWholePipeline(*M, C.Form64);
  else
    runPipelineSteps(*M, C.Form64);
  ASSERT_EQ(vxtest::verify(*M), "");
  if (C.Whole) {
    // Calls to these functions must be replaced or inlined by the time the generator would start.
    // This is checked for both forms, before the 32-bit case ends.
    for (const char *Gone : {"rsGetElementAt", "rsSetElementAt",
                             "rsSamplePlaceholder", "__rsGetLocalBuffer"})
      EXPECT_EQ(vxtest::callsTo(*M, Gone), 0u) << Gone;
    // Described neighbour reads become samples.
    if (C.Described)
      EXPECT_GT(vxtest::callsTo(*M, "rsSamplePhony"), 0u);
    // The 32-bit form passes allocations by value in the device's layout,
    // which the host models do not read: "zrc" is checked up to here.
    if (!C.Form64)
      return;
  }
  Function *Kernel = M->getFunction(L.Run.Kernel);
  ASSERT_NE(Kernel, nullptr);
  // The models must be added before the bench is built, because it compiles the module as it
  // stands at that moment.
  addHostModels(*M, *Kernel);
  ASSERT_EQ(vxtest::verify(*M), "");

  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The kernel's elements: inputs in order, then the output.
  unsigned Elements = 0;
  // The inputs are numbered without gaps, so the first missing name ends the count.
  for (unsigned I = 0; M->getGlobalVariable(".input" + std::to_string(I)); ++I)
    ++Elements;
  // Pairs each global with the index of its launch argument. With two inputs, .input0 and .input1
  // take arguments 0 and 1 and .output0 takes 2; script globals bring their own index from the run
  // file. A kernel without .output0 simply gets no such pair.
  std::vector<std::pair<std::string, unsigned>> Globals;
  for (unsigned I = 0; I < Elements; ++I)
    Globals.emplace_back(".input" + std::to_string(I), I);
  if (M->getGlobalVariable(".output0"))
    Globals.emplace_back(".output0", Elements);
  for (const vxrs::Binding &B : L.Bindings)
    Globals.emplace_back(B.Global, B.Arg);
  // The host model reads a HostAllocation through the global's first word.
  std::vector<vxrs::HostAllocation> Hosts(Globals.size());
  // Hosts has its final size before the loop. The globals keep the addresses of its elements, so
  // it must not grow or go away until the launch is over.
  for (size_t I = 0; I < Globals.size(); ++I) {
    unsigned Arg = Globals[I].second;
    ASSERT_LT(Arg, L.Run.Args.size());
    uint32_t D[3];
    L.dims(Arg, D);
    // The data pointer refers to the argument's own bytes and not to a copy, which is how the
    // kernel's writes become visible to printBuffers.
    Hosts[I] = {reinterpret_cast<char *>(L.Run.Args[Arg].Bytes.data()), D[0],
                D[1], D[2], L.elementSize(Arg)};
    auto **Slot =
        static_cast<vxrs::HostAllocation **>(Bench.lookup(Globals[I].first));
    ASSERT_NE(Slot, nullptr) << Globals[I].first;
    *Slot = &Hosts[I];
  }
  // Settings are plain script variables, so their bytes are copied over the global itself instead
  // of going through a HostAllocation.
  for (const vxrs::Setting &S : L.Settings) {
    void *G = Bench.lookup(S.Global);
    ASSERT_NE(G, nullptr) << S.Global;
    std::memcpy(G, S.Bytes.data(), S.Bytes.size());
  }
  // The highest dimension larger than 1 decides: 64 x 1 x 4 still needs 3, while 64 x 1 x 1 needs
  // 1.
  unsigned Dims = L.Dims[2] > 1 ? 3 : L.Dims[1] > 1 ? 2 : 1;
  vxbench::NDRange Range;
  Range.Dims = Dims;
  // Local equals global in each dimension, so the whole launch is a single work-group.
  for (unsigned D = 0; D < 3; ++D)
    Range.Global[D] = Range.Local[D] = L.Dims[D];
  Bench.launch("vx_bench_entry", Range);
  EXPECT_EQ(vxeval::printBuffers(L.Run), Expected);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within a suite: scale-2d.run in the 64-bit form becomes scale_2d_64. The script is not part of
// the name, so two cases of one suite must not differ by script alone.
std::string caseName(const ::testing::TestParamInfo<Case> &I) {
  std::string Name = I.param.Run;
  Name = Name.substr(0, Name.find('.'));
  for (char &Ch : Name)
    if (Ch == '-')
      Ch = '_';
  return Name + (I.param.Described ? "_described" : "") +
         (I.param.Form64 ? "_64" : "_32");
}

// These cases take the short list of passes, and both forms are run on the bench and compared with
// the reference.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RSPipelineBench,
    ::testing::Values(Case{"scale-2d.run", true}, Case{"scale-2d.run", false},
                      Case{"pairup.run", true}, Case{"pairup.run", false},
                      Case{"widen.run", true}, Case{"widen.run", false}),
    caseName);

// Through the whole pipeline up to the generator.
Case whole(const char *Run, bool Form64, bool Described = false,
           const char *Script = "pipeline.rs") {
  // The default script here is pipeline.rs, not the scale.rs of a bare Case, so the scale cases
  // below have to name theirs.
  Case C{Run, Form64, Script};
  C.Whole = true;
  C.Described = Described;
  return C;
}

// The 32-bit cases end after the IR checks, so only the 64-bit ones compare buffers. box and vol
// appear both with and without runtime rows; the described variants must also contain at least one
// sample.
INSTANTIATE_TEST_SUITE_P(
    WholePipeline, RSPipelineBench,
    ::testing::Values(whole("scale-2d.run", true, false, "scale.rs"),
                      whole("scale-2d.run", false, false, "scale.rs"),
                      whole("pairup.run", true, false, "scale.rs"),
                      whole("twice.run", true), whole("twice.run", false),
                      whole("box.run", true), whole("box.run", false),
                      whole("box.run", true, true),
                      whole("box.run", false, true), whole("taps.run", true),
                      whole("taps.run", false), whole("vol.run", true),
                      whole("vol.run", false), whole("vol.run", true, true),
                      whole("vol.run", false, true), whole("poke.run", true),
                      whole("poke.run", false)),
    caseName);

// The nine taps are unrolled by the pipeline's own unroller, before LLVM's
// optimisers run.
TEST(RSWholePipeline, NineTapsUnrolledByTheUnroller) {
  // Each stop compiles the script afresh, as the passes change the module in place. Stopping
  // before and after the unroller shows that this pass, and no earlier one, removes the loop.
  for (bool Form64 : {true, false})
    for (const char *Stop :
         {"Induction Variable Simplification", "RS Loop Unroll Pass"}) {
      SCOPED_TRACE(std::string(Form64 ? "zrc64 " : "zrc ") + Stop);
      LLVMContext Ctx;
      vxadapter::RSOptions Options;
      Options.Pointers32 = !Form64;
      std::string Error;
      std::unique_ptr<Module> M = vxadapter::compileRenderScript(
          Ctx, vxtest::sourcePath("test/lit/renderscript/Inputs/pipeline.rs"),
          Options, Error);
      ASSERT_TRUE(M) << Error;
      runWholePipeline(*M, Form64, Stop);
      Function *Taps = M->getFunction("taps");
      ASSERT_NE(Taps, nullptr);
      DominatorTree DT(*Taps);
      LoopInfo LI(DT);
      bool Unrolled = std::string(Stop) == "RS Loop Unroll Pass";
      // After induction variable simplification the loop must still exist; after the unroller none
      // may be left in taps.
      EXPECT_EQ(LI.empty(), Unrolled);
      // An element address asks for the element size once, so counting those queries counts the
      // addresses. Indirect calls have no called function and add nothing.
      unsigned Addresses = 0;
      for (Instruction &I : instructions(*Taps))
        if (auto *Call = dyn_cast<CallInst>(&I))
          Addresses += Call->getCalledFunction() &&
                       Utility::DemangleFunctionName(
                           Call->getCalledFunction()->getName()) ==
                           "rsAllocationGetElementSize";
      // One element address per tap once unrolled.
      if (Unrolled)
        EXPECT_GE(Addresses, 9u);
    }
}

// What the pipeline cannot compile fails the kernel with a message and the
// process goes on; the kernel beside them compiles and runs.
TEST(RSWholePipeline, RefusedKernelsAndALocalBuffer) {
  // All kernels sit in one module, so a refusal must neither stop the pipeline nor spoil its
  // neighbours.
  for (bool Form64 : {true, false}) {
    SCOPED_TRACE(Form64 ? "zrc64" : "zrc");
    LLVMContext Ctx;
    vxadapter::RSOptions Options;
    Options.Pointers32 = !Form64;
    std::string Error;
    std::unique_ptr<Module> M = vxadapter::compileRenderScript(
        Ctx, vxtest::sourcePath("test/lit/renderscript/Inputs/refused.rs"),
        Options, Error);
    ASSERT_TRUE(M) << Error;
    runWholePipeline(*M, Form64);
    ASSERT_EQ(vxtest::verify(*M), "");
    // Each message is expected on the kernel's own function, which has to survive the pipeline for
    // the lookup below to find it.
    struct Refusal {
      const char *Kernel, *Message;
    } const Refusals[] = {
        {"countFromGlobal",
         "__rsGetLocalBuffer needs a constant element count"},
        {"countZero", "__rsGetLocalBuffer needs an element count above 0"},
        {"noBase",
         "Unable to determine original pointer for rsSetElementAt(x)."},
    };
    for (const Refusal &R : Refusals) {
      Function *K = M->getFunction(R.Kernel);
      ASSERT_NE(K, nullptr) << R.Kernel;
      EXPECT_EQ(Utility::GetInvalidInputMessage(*K), R.Message) << R.Kernel;
    }
    Function *Staged = M->getFunction("staged");
    ASSERT_NE(Staged, nullptr);
    // An empty message is how a kernel that was not refused is recognised.
    EXPECT_EQ(Utility::GetInvalidInputMessage(*Staged), "");
    // Counts the globals in address space 3, where local memory lives. Exactly one is expected for
    // the whole module, so the refused requests must not leave a buffer behind.
    unsigned Local = 0;
    for (GlobalVariable &G : M->globals())
      Local += G.getAddressSpace() == 3;
    EXPECT_EQ(Local, 1u);
    // As in the parameterised test, the 32-bit form takes allocations by value, which the host
    // models cannot serve.
    if (!Form64)
      continue;

    // out = 4 * in + 6 from each work item's own slice. The refused
    // kernels keep calls that have no host model; the generator would not
    // compile them either.
    for (const Refusal &R : Refusals)
      M->getFunction(R.Kernel)->deleteBody();
    // The emptied kernels are now declarations, but their names match none of the models, so they
    // stay without a body.
    addHostModels(*M, *Staged);
    vxbench::ExecutionBench Bench(*M);
    ASSERT_TRUE(Bench.ok()) << Bench.error();
    // The inputs run from -2 to 5.5 in steps of 0.5, so the results run from -2 to 28. All of
    // these are exact in a float, which allows the comparison with ==.
    std::vector<float> In(16), Out(16, 0.0f);
    for (unsigned I = 0; I < 16; ++I)
      In[I] = 0.5f * I - 2.0f;
    // Both hosts describe 16 x 1 x 1 elements of 4 bytes, and the vectors behind them must keep
    // their storage until the launch has finished.
    vxrs::HostAllocation Hosts[2] = {
        {reinterpret_cast<char *>(In.data()), 16, 1, 1, 4},
        {reinterpret_cast<char *>(Out.data()), 16, 1, 1, 4}};
    const char *Names[2] = {".input0", ".output0"};
    for (unsigned I = 0; I < 2; ++I) {
      auto **Slot =
          static_cast<vxrs::HostAllocation **>(Bench.lookup(Names[I]));
      ASSERT_NE(Slot, nullptr) << Names[I];
      *Slot = &Hosts[I];
    }
    vxbench::NDRange Range;
    // All 16 work items form one group and therefore share the local buffer, so a wrong slice
    // offset would let them overwrite each other.
    Range.Global[0] = Range.Local[0] = 16;
    Bench.launch("vx_bench_entry", Range);
    for (unsigned I = 0; I < 16; ++I)
      EXPECT_EQ(Out[I], 4 * In[I] + 6) << I;
  }
}

} // namespace
