//===- RunVarnexGenerator.cpp - One OpenCL or RenderScript compile --------===//
//
// Makes the target machine for the api and pointer width, assembles a legacy
// pass manager with the target's library information and cost model, lets
// the caller add passes, adds the api's pipeline and runs it. Assembling
// costs more than running the pipeline on a small kernel, so a pipeline
// without the caller's passes is kept per thread and option set and run
// again; its passes start clean on every module. One that has compiled a
// large function is not kept, so that the tables its passes grew go with it.
//
//===----------------------------------------------------------------------===//

#include "ComputeProgram.h"
#include "LogMessage.h"
#include "ZRCTargetMachine.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/FormattedStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using namespace llvm;

namespace {
enum class ApiKind { OpenCL, RenderScript, Unknown };

ApiKind classifyApi(StringRef Api) {
  if (Api == "CL")
    return ApiKind::OpenCL;
  if (Api == "RS")
    return ApiKind::RenderScript;
  return ApiKind::Unknown;
}

// OpenCL: the last kernel record must hold a program. A kernel that failed
// translation claims no record, so the last one stays empty.
bool lastKernelHasProgram(const ComputeProgram &Program) {
  if (Program.KernelCount == 0)
    return true;
  if (!Program.Kernels)
    return false;
  return Program.Kernels[Program.KernelCount - 1].InputInstructions != nullptr;
}

// The passes assume verified IR, and some crash on a module that is not (a
// self-referencing instruction sends GVN into unbounded recursion). The
// verifier takes about 0.1 ms on a differential kernel of 200 to 300
// instructions, some 0.2 % of its compile, so every module is checked.
bool moduleVerifies(const Module &M) {
  std::string Broken;
  raw_string_ostream OS(Broken);
  if (!verifyModule(M, &OS))
    return true;
  OS.flush();
  LogMessage(VX_LOG_ERROR, "The module does not verify: %s",
             StringRef(Broken).trim().split('\n').first.str().c_str());
  return false;
}

// A value takes a register component per lane (two for 64-bit lanes), and
// the passes and the generator hold every lane of it: a few bytes of IR
// naming a vector of 2^24 lanes would ask for gigabytes. Wider vectors are
// refused before the pipeline.
constexpr uint64_t MaxVectorComponents = 65536;

uint64_t vectorComponents(Type *T, DenseMap<Type *, uint64_t> &Seen) {
  if (!isa<VectorType>(T) && !isa<ArrayType>(T) && !isa<StructType>(T))
    return 0;
  auto It = Seen.find(T);
  if (It != Seen.end())
    return It->second;
  uint64_t Widest = 0;
  if (auto *V = dyn_cast<FixedVectorType>(T))
    Widest =
        uint64_t(V->getNumElements()) * (V->getScalarSizeInBits() > 32 ? 2 : 1);
  else if (isa<VectorType>(T))
    Widest = MaxVectorComponents + 1; // scalable: no fixed register count
  else
    for (Type *E : T->subtypes())
      Widest = std::max(Widest, vectorComponents(E, Seen));
  Seen[T] = Widest;
  return Widest;
}

bool vectorsFit(const Module &M) {
  DenseMap<Type *, uint64_t> Seen;
  uint64_t Widest = 0;
  for (const GlobalVariable &G : M.globals())
    Widest = std::max(Widest, vectorComponents(G.getValueType(), Seen));
  for (const Function &F : M) {
    Widest = std::max(Widest, vectorComponents(F.getReturnType(), Seen));
    for (const Argument &A : F.args())
      Widest = std::max(Widest, vectorComponents(A.getType(), Seen));
    for (const Instruction &I : instructions(F)) {
      Widest = std::max(Widest, vectorComponents(I.getType(), Seen));
      for (const Value *Op : I.operand_values())
        Widest = std::max(Widest, vectorComponents(Op->getType(), Seen));
    }
  }
  if (Widest <= MaxVectorComponents)
    return true;
  LogMessage(VX_LOG_ERROR,
             "A vector of %llu register components is wider than the %llu "
             "the target takes",
             static_cast<unsigned long long>(Widest),
             static_cast<unsigned long long>(MaxVectorComponents));
  return false;
}

// One target machine with its pipeline.
struct Pipeline {
  std::unique_ptr<TargetMachine> Machine;
  // Whatever a pipeline prints is discarded.
  formatted_raw_ostream Discard{nulls()};
  legacy::PassManager PM;
  ApiKind Kind = ApiKind::Unknown;
  TargetOptions TargetOpts;
  ZRCTargetMachine::ZRCTMOptions Options = {};
  bool Running = false;

  ZRCTargetMachine &machine() {
    return static_cast<ZRCTargetMachine &>(*Machine);
  }
};

// What the pipeline's make-up may depend on: the api, every option of the
// library and the floating-point options of the target.
bool sameOptionSet(const Pipeline &P, ApiKind Kind, const TargetOptions &TO,
                   const ZRCTargetMachine::ZRCTMOptions &O) {
  const TargetOptions &A = P.TargetOpts;
  return P.Kind == Kind && std::memcmp(&P.Options, &O, sizeof(O)) == 0 &&
         A.UnsafeFPMath == TO.UnsafeFPMath &&
         A.NoInfsFPMath == TO.NoInfsFPMath &&
         A.NoNaNsFPMath == TO.NoNaNsFPMath &&
         A.NoTrappingFPMath == TO.NoTrappingFPMath &&
         A.NoSignedZerosFPMath == TO.NoSignedZerosFPMath &&
         A.ApproxFuncFPMath == TO.ApproxFuncFPMath &&
         A.HonorSignDependentRoundingFPMathOption ==
             TO.HonorSignDependentRoundingFPMathOption &&
         A.AllowFPOpFusion == TO.AllowFPOpFusion &&
         A.FloatABIType == TO.FloatABIType;
}

std::unique_ptr<Pipeline>
makePipeline(ApiKind Kind, StringRef Api, const TargetOptions &TargetOpts,
             const ZRCTargetMachine::ZRCTMOptions &Options,
             ComputeProgram &Program, const PassCallback &Callback) {
  StringRef TripleName = Options.Pointers32 ? "zrc" : "zrc64";
  const Target *T = FindTargetByName(TripleName);
  // A "zrc" registered by other code makes machines of another class, which
  // this driver cannot drive.
  if (!T || !T->hasTargetMachine() ||
      (T != &TheZRCTarget && T != &TheZRC64Target))
    return nullptr;

  auto P = std::make_unique<Pipeline>();
  P->Machine.reset(T->createTargetMachine(
      TripleName, /*CPU=*/"", Api, TargetOpts, None, None, CodeGenOpt::None));
  if (!P->Machine)
    return nullptr;
  P->Kind = Kind;
  P->TargetOpts = TargetOpts;
  P->Options = Options;
  ZRCTargetMachine &TM = P->machine();
  TM.setOptions(Options);
  // The caller's passes see the machine as the compile will run it.
  TM.setProgram(&Program);

  legacy::PassManager &PM = P->PM;
  PM.add(new TargetLibraryInfoWrapperPass(TM.getLibraryInfo()));
  PM.add(createTargetTransformInfoWrapperPass(TM.getTargetIRAnalysis()));
  if (Callback)
    Callback(PM, TM);
  if (Kind == ApiKind::OpenCL)
    TM.addPassesToEmitOpenCL(PM, P->Discard);
  else
    TM.addPassesToEmitRS(PM, P->Discard);
  return P;
}

// The calling thread's pipelines, the most recently used last. A driver uses
// a few option sets; past this many the least recently used one goes.
constexpr size_t MaxKeptPipelines = 4;
thread_local std::vector<std::unique_ptr<Pipeline>> KeptPipelines;

Pipeline *findKeptPipeline(ApiKind Kind, const TargetOptions &TO,
                           const ZRCTargetMachine::ZRCTMOptions &O) {
  for (size_t I = KeptPipelines.size(); I-- > 0;) {
    if (KeptPipelines[I]->Running ||
        !sameOptionSet(*KeptPipelines[I], Kind, TO, O))
      continue;
    std::unique_ptr<Pipeline> P = std::move(KeptPipelines[I]);
    KeptPipelines.erase(KeptPipelines.begin() + I);
    KeptPipelines.push_back(std::move(P));
    return KeptPipelines.back().get();
  }
  return nullptr;
}

// LLVM's passes keep the capacity of their tables from one function to the
// next (GVN's value and leader tables, for one), and a kept pipeline never
// dies: a function of 24k instructions left 16 MB behind. After a module with
// a function this large the pipeline goes; building a new one costs a few
// percent of compiling such a function.
constexpr unsigned MaxKeptFunctionSize = 2048;

bool hasLargeFunction(const Module &M) {
  for (const Function &F : M)
    if (F.getInstructionCount() > MaxKeptFunctionSize)
      return true;
  return false;
}

void dropKeptPipeline(Pipeline *P) {
  for (size_t I = 0; I < KeptPipelines.size(); ++I)
    if (KeptPipelines[I].get() == P) {
      KeptPipelines.erase(KeptPipelines.begin() + I);
      return;
    }
}

Pipeline *keepPipeline(std::unique_ptr<Pipeline> P) {
  // Only an idle pipeline may go: a running one is in a caller's frame
  // further up this thread.
  if (KeptPipelines.size() >= MaxKeptPipelines)
    for (size_t I = 0; I < KeptPipelines.size(); ++I)
      if (!KeptPipelines[I]->Running) {
        KeptPipelines.erase(KeptPipelines.begin() + I);
        break;
      }
  KeptPipelines.push_back(std::move(P));
  return KeptPipelines.back().get();
}
} // namespace

bool llvm::RunVarnexGenerator(Module &M, ComputeProgram &Program, StringRef Api,
                              const TargetOptions &TargetOpts,
                              const ZRCTargetMachine::ZRCTMOptions &Options,
                              PassCallback Callback) {
  ApiKind Kind = classifyApi(Api);
  if (Kind == ApiKind::Unknown)
    return false;
  if (!moduleVerifies(M) || !vectorsFit(M))
    return false;

  static std::once_flag Registered;
  std::call_once(Registered, InitialiseVXWriter);

  // A pipeline with the caller's passes is the caller's alone.
  std::unique_ptr<Pipeline> Own;
  Pipeline *P =
      Callback ? nullptr : findKeptPipeline(Kind, TargetOpts, Options);
  if (!P) {
    Own = makePipeline(Kind, Api, TargetOpts, Options, Program, Callback);
    if (!Own)
      return false;
    P = Callback ? Own.get() : keepPipeline(std::move(Own));
  }

  ZRCTargetMachine &TM = P->machine();
  TM.makeCurrent();
  TM.setProgram(&Program);
  TM.setOptions(Options);
  TM.TargetMachine::Options = TargetOpts;
  M.setDataLayout(TM.createDataLayout());

  // A kept machine still carries the previous module's verdict.
  TM.clearCompileFailed();
  P->Running = true;
  P->PM.run(M);
  P->Running = false;
  TM.setProgram(nullptr);
  bool Failed = TM.compileFailed();
  if (!Callback && hasLargeFunction(M))
    dropKeptPipeline(P);
  if (Failed)
    return false;

  // A RenderScript kernel that cannot be compiled stops the compile, and its
  // records go to the kernel stream, not to the caller's array.
  if (Kind == ApiKind::RenderScript)
    return true;
  return lastKernelHasProgram(Program);
}

size_t llvm::KeptVarnexPipelineCount() { return KeptPipelines.size(); }
