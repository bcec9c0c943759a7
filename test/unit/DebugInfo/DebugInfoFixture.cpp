//===- DebugInfoFixture.cpp - Builders on pipeline output -----------------===//

#include "DebugInfoFixture.h"

#include "ComputeProgram.h"
#include "ProgramRelease.h"
#include "ZRCTargetMachine.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/FormattedStream.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <set>

using namespace llvm;

namespace {
// Passes everything on but the generator.
class WithoutGenerator : public legacy::PassManagerBase {
public:
  // Inner is held by reference, so it must outlive the filter. A pass manager owns the passes
  // added to it; the generator is not forwarded, so add() has to delete it itself.
  explicit WithoutGenerator(legacy::PassManager &Inner) : Inner(Inner) {}
  void add(Pass *P) override {
    if (P->getPassName() == "Varnex generator")
      delete P;
    else
      Inner.add(P);
  }

private:
  legacy::PassManager &Inner;
};

// Parents come before their children. Seen is shared between calls, so an entry reachable from
// several roots is appended once, at its first place in the walk, and a child leading back to an
// ancestor ends the recursion.
void collect(DebugEntry *E, std::set<DebugEntry *> &Seen,
             std::vector<DebugEntry *> &Out) {
  if (!E || !Seen.insert(E).second)
    return;
  Out.push_back(E);
  for (DebugEntry *Child : E->children)
    collect(Child, Seen, Out);
}
} // namespace

std::vector<std::string> vxtest::debugClangArgs() {
  return {"-debug-info-kind=limited", "-dwarf-version=4"};
}

void vxtest::runPipelineWithoutGenerator(Module &M, bool OptimisationOff) {
  InitialiseVXWriter();
  std::unique_ptr<TargetMachine> TM(
      FindTargetByName("zrc64")->createTargetMachine(
          "zrc64", "", "CL", TargetOptions(), None, None, CodeGenOpt::None));
  ASSERT_TRUE(TM);
  // The cast is unchecked and relies on the zrc64 target creating a ZRCTargetMachine.
  auto &ZTM = static_cast<ZRCTargetMachine &>(*TM);
  ZRCTargetMachine::ZRCTMOptions Options = {};
  Options.DisableOptimisation = OptimisationOff;
  ZTM.setOptions(Options);
  ComputeProgram Program = {};
  ZTM.setProgram(&Program);
  ZTM.makeCurrent();
  M.setDataLayout(ZTM.createDataLayout());

  legacy::PassManager PM;
  PM.add(new TargetLibraryInfoWrapperPass(ZTM.getLibraryInfo()));
  PM.add(createTargetTransformInfoWrapperPass(ZTM.getTargetIRAnalysis()));
  // The target's passes go through Filter into PM, behind the two analysis wrappers added
  // directly. PM is what runs, and text written to Out is discarded.
  WithoutGenerator Filter(PM);
  formatted_raw_ostream Out(nulls());
  ZTM.addPassesToEmitOpenCL(Filter, Out);
  PM.run(M);
  // Program is declared after TM and therefore destroyed before it, so the machine is told to drop
  // the pointer while it is still valid.
  ZTM.setProgram(nullptr);
  ASSERT_FALSE(ZTM.compileFailed());
  ASSERT_EQ(verify(M), "");
}

void vxtest::DebugModule::build() {
  // The analysis comes first because the builder is constructed from a reference to it.
  // OptimisationOff is false below to match the default that compile() leaves to
  // runPipelineWithoutGenerator().
  CI = std::make_unique<ComputeInfo>();
  CI->runOnModule(*M);
  Builder = std::make_unique<VarnexDebugInfoBuilder>(
      *M, *CI, Values, Images, Samplers, Constants, PrivateArrays,
      LocalMemories, /*OptimisationOff=*/false);
}

void vxtest::DebugModule::compile(StringRef ClFile, bool Debug) {
  KernelOptions Options;
  if (Debug)
    Options.ClangArgs = debugClangArgs();
  M = compileKernel(Ctx, ClFile, Options);
  // Without a module the function returns before build(), so a fresh object's Builder stays null.
  ASSERT_TRUE(M);
  runPipelineWithoutGenerator(*M);
  build();
}

void vxtest::DebugModule::parse(StringRef IR) {
  M = parseIR(Ctx, IR);
  ASSERT_TRUE(M);
  ASSERT_EQ(verify(*M), "");
  build();
}

std::vector<DebugEntry *> vxtest::DebugModule::allEntries() {
  std::set<DebugEntry *> Seen;
  std::vector<DebugEntry *> Out;
  for (DebugEntry *Unit : Builder->getCompileUnits())
    collect(Unit, Seen, Out);
  for (DebugKernelEntry *Kernel : Builder->getKernels())
    collect(Kernel, Seen, Out);
  return Out;
}

std::vector<DebugVariableEntry *>
vxtest::DebugModule::variables(StringRef Name) {
  std::vector<DebugVariableEntry *> Out;
  for (DebugEntry *E : allEntries())
    if (auto *V = dyn_entry_cast<DebugVariableEntry>(E))
      if (V->name == Name)
        Out.push_back(V);
  // allEntries() gives the order of the walk, which need not follow the identifiers.
  std::sort(Out.begin(), Out.end(), [&](DebugEntry *A, DebugEntry *B) {
    return Builder->GetEntryId(A) < Builder->GetEntryId(B);
  });
  return Out;
}

// Of several matches the lowest identifier wins, whatever the walk order: matches met as 12, 5 and
// 9 give the entry with 5. Null when nothing matches.
DebugTypeEntry *vxtest::DebugModule::namedType(StringRef Name, uint32_t Tag) {
  DebugTypeEntry *Found = nullptr;
  for (DebugEntry *E : allEntries())
    if (auto *T = dyn_entry_cast<DebugTypeEntry>(E))
      if (T->name == Name && T->tag == Tag &&
          (!Found || Builder->GetEntryId(T) < Builder->GetEntryId(Found)))
        Found = T;
  return Found;
}

// An entry with an origin is an inlined instance and is passed over, even if its identifier is
// lower.
DebugSubprogramEntry *vxtest::DebugModule::subprogram(StringRef Name) {
  DebugSubprogramEntry *Found = nullptr;
  for (DebugEntry *E : allEntries())
    if (auto *S = dyn_entry_cast<DebugSubprogramEntry>(E))
      if (S->name == Name && !S->origin &&
          (!Found || Builder->GetEntryId(S) < Builder->GetEntryId(Found)))
        Found = S;
  return Found;
}

bool vxtest::DriverCompile::compile(StringRef ClFile, StringRef Standard,
                                    bool Debug) {
  KernelOptions Options;
  Options.Standard = Standard.str();
  if (Debug)
    Options.ClangArgs = debugClangArgs();
  M = compileKernel(Ctx, ClFile, Options);
  if (!M)
    return false;
  ZRCTargetMachine::ZRCTMOptions Opts = {};
  Opts.DebugInformation = 1;
  Program.DriverFlags = VX_DRIVER_DEBUG_INFO;
  RunVarnexGenerator(*M, Program, "CL", TargetOptions(), Opts);
  return Program.Kernels != nullptr;
}

std::map<std::string, VarnexKernelRecord *> vxtest::DriverCompile::records() {
  std::map<std::string, VarnexKernelRecord *> Out;
  // A null Kernels gives an empty map whatever KernelCount says. Unnamed records are left out, and
  // of two with the same name the later one stays. The pointers lead into Program, so they must
  // not be used after the object is gone.
  for (uint32_t I = 0; Program.Kernels && I < Program.KernelCount; ++I)
    if (Program.Kernels[I].Name)
      Out[Program.Kernels[I].Name] = &Program.Kernels[I];
  return Out;
}

vxtest::DriverCompile::~DriverCompile() { vxtools::releaseProgram(Program); }
