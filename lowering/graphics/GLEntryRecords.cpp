//===- GLEntryRecords.cpp - The record of a graphics entry point ----------===//
//
// Where an OpenCL kernel record lists its arguments, a graphics entry's
// lists the module variables the entry uses, one 88-byte entry each: the
// register file, register and component the driver binds the variable to,
// its array shape and how a sampler is used. The instruction stream and the
// indexable-array, static-constant and image/sampler tables are written as
// for kernels. A compute entry also carries what a launch reads: dispatch
// mode, work-item inputs and barrier coefficients.
//
//===----------------------------------------------------------------------===//

#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"
#include "generator/VarnexGenerator.h"
#include "lowering/LoweringTables.h"
#include "utility/Names.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

using namespace llvm;

static_assert(sizeof(VarnexGLGlobalEntry) == 88, "GL global entry size");
static_assert(offsetof(VarnexGLGlobalEntry, Name) == 32, "name");
static_assert(offsetof(VarnexGLGlobalEntry, Qualifier) == 40, "qualifier");
static_assert(offsetof(VarnexGLGlobalEntry, RegisterType) == 44, "type");
static_assert(offsetof(VarnexGLGlobalEntry, Register) == 48, "register");
static_assert(offsetof(VarnexGLGlobalEntry, ArraySize) == 52, "array size");
static_assert(offsetof(VarnexGLGlobalEntry, ComponentsPerElement) == 56,
              "components");
static_assert(offsetof(VarnexGLGlobalEntry, ComponentsPerElement2) == 60,
              "components again");
static_assert(offsetof(VarnexGLGlobalEntry, StartComponent) == 64, "start");
static_assert(offsetof(VarnexGLGlobalEntry, SamplerUseFlags) == 76, "flags");
static_assert(offsetof(VarnexGLGlobalEntry, Qualifier2) == 80,
              "qualifier again");
static_assert(sizeof(VarnexInputLayoutEntry) == 16, "input layout entry");

namespace {
template <typename T> T *allocateArray(size_t N) {
  auto *P = static_cast<T *>(calloc(N, sizeof(T)));
  if (!P)
    report_fatal_error("Out of memory!");
  return P;
}

char *copyName(StringRef Text) {
  char *Copy = allocateArray<char>(Text.size() + 1);
  memcpy(Copy, Text.data(), Text.size());
  return Copy;
}
} // namespace

void llvm::GenerateGLEntry(VarnexGenerator &G) {
  ComputeProgram *Program = G.getProgram();
  const Function *Kernel = G.getCurrentKernel();
  if (!Program || !Program->Kernels || !Kernel)
    return;
  VarnexKernelRecord &R = Program->Kernels[Program->KernelCount++];

  G.FillIndexableArrayTable(R);
  std::vector<VarnexGLGlobalEntry> &Entries = G.getGLGlobalEntries();
  Entries.clear();
  for (const GlobalVariable &GV : G.getModule()->globals())
    G.DescribeGLGlobal(&GV);
  G.EmitProgram(&R.InputInstructions, &R.GLEntryReturnIndex);
  R.Name = copyName(Utility::DemangleFunctionName(Kernel->getName()));

  R.ArgumentCount = static_cast<uint32_t>(Entries.size());
  if (!Entries.empty()) {
    R.GLGlobals = allocateArray<VarnexGLGlobalEntry>(Entries.size());
    memcpy(R.GLGlobals, Entries.data(),
           Entries.size() * sizeof(VarnexGLGlobalEntry));
  }
  // The record owns the names from here.
  Entries.clear();

  G.FillStaticConstantBuffer(R);
  G.FillImageSamplerTables(R);

  const auto &Layout = G.getInputLayout();
  if (!Layout.empty()) {
    R.GLInputLayoutCount = static_cast<uint32_t>(Layout.size());
    R.GLInputLayout = allocateArray<VarnexInputLayoutEntry>(Layout.size());
    for (size_t K = 0; K < Layout.size(); ++K)
      R.GLInputLayout[K] = {Layout[K].Index, Layout[K].Kind, Layout[K].Size, 0};
  }
  // A variable packed behind another ends past its start channel.
  const auto &AS11 = G.getAddressSpace11Operands();
  if (!AS11.empty())
    R.GLAddressSpace11End = AS11.back()->Register * 4 +
                            AS11.back()->startChannel() +
                            AS11.back()->ComponentCount;

  // What a launch of a compute entry reads, as a kernel's record has it.
  if (G.getComputeInfo()->mExecutionModel == ComputeInfo::EM_GLCompute) {
    R.DispatchMode = G.getDispatchMode();
    R.BarrierCoefficientRegister =
        G.getBarrierCoefficientShared()
            ? G.getBarrierCoefficientShared()->Register
            : 0xFFFFFFFFu;
    G.FillSpecialRegisters(R);
  }

  // A step above may have failed the entry: it claims no record then.
  if (!G.isKernelValid())
    G.ReleaseFailedRecord(R);
}
