//===- ZRCTargetMachine.cpp - Target registration and target machine ------===//
//
// Registers the two targets by name and builds the target machine of one
// compile. Stock LLVM has no architecture numbers for the target's triples,
// so the targets carry an architecture test that never matches and are
// always looked up by name.
//
//===----------------------------------------------------------------------===//

#include "ZRCTargetMachine.h"
#include "target/GeneratorHooks.h"

#include "platform/kvt/ZrcTriple.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"

using namespace llvm;

Target llvm::TheZRCTarget;
Target llvm::TheZRC64Target;

namespace {
thread_local ZRCTargetMachine *CurrentTargetMachine = nullptr;

bool matchesNoArch(Triple::ArchType) { return false; }

TargetMachine *allocateTargetMachine(const Target &T, const Triple &TT,
                                     StringRef CPU, StringRef FS,
                                     const TargetOptions &Options,
                                     Optional<Reloc::Model> RM,
                                     Optional<CodeModel::Model> CM,
                                     CodeGenOpt::Level OL, bool JIT) {
  return new ZRCTargetMachine(T, TT, CPU, FS, Options, RM, CM, OL, JIT);
}

struct LayoutRow {
  StringRef Feature; // the whole feature string; empty row is the default
  StringRef Layout32;
  StringRef Layout64;
};

// Under "VK" the three-element vectors are aligned to their element; under
// "RS" 64-bit integers are aligned to 8 bytes.
const LayoutRow LayoutTable[] = {
    {"VK",
     "e-p:32:32:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:32:64-"
     "f16:16:16-f32:32:32-f64:32:64-n8:16:32-v24:8:8-v48:16:16-v96:32:32-"
     "v192:64:64",
     "e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:32:64-"
     "f16:16:16-f32:32:32-f64:32:64-n8:16:32:64-v24:8:8-v48:16:16-v96:32:32-"
     "v192:64:64"},
    {"RS",
     "e-p:32:32:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-"
     "f16:16:16-f32:32:32-f64:32:64-n8:16:32",
     "e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-"
     "f16:16:16-f32:32:32-f64:32:64-n8:16:32:64"},
    {"",
     "e-p:32:32:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:32:64-"
     "f16:16:16-f32:32:32-f64:32:64-n8:16:32",
     "e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:32:64-"
     "f16:16:16-f32:32:32-f64:32:64-n8:16:32:64"},
};
} // namespace

StringRef ZRCTargetMachine::getDataLayoutFor(StringRef FeatureString,
                                             bool Is64Bit) {
  const LayoutRow *Row = &LayoutTable[std::size(LayoutTable) - 1];
  for (const LayoutRow &R : LayoutTable)
    if (!R.Feature.empty() && R.Feature == FeatureString) {
      Row = &R;
      break;
    }
  return Is64Bit ? Row->Layout64 : Row->Layout32;
}

const Target *llvm::FindTargetByName(StringRef Name) {
  for (const Target &T : TargetRegistry::targets())
    if (Name == T.getName())
      return &T;
  return nullptr;
}

void llvm::InitialiseVXWriter() {
  if (FindTargetByName("zrc"))
    return;
  TargetRegistry::RegisterTarget(TheZRCTarget, "zrc", "VXWriter", "VXWriter",
                                 matchesNoArch, /*HasJIT=*/false);
  TargetRegistry::RegisterTarget(TheZRC64Target, "zrc64", "VXWriter 64bit",
                                 "VXWriter", matchesNoArch, /*HasJIT=*/false);
  TargetRegistry::RegisterTargetMachine(TheZRCTarget, allocateTargetMachine);
  TargetRegistry::RegisterTargetMachine(TheZRC64Target, allocateTargetMachine);
}

bool llvm::IsAgentAllocatedGlobal(const GlobalVariable &GV) {
  const Module *M = GV.getParent();
  const NamedMDNode *Vars =
      M ? M->getNamedMetadata("#hsa_agent_allocated_vars") : nullptr;
  if (!Vars)
    return false;
  for (const MDNode *Node : Vars->operands()) {
    if (Node->getNumOperands() == 0)
      continue;
    if (auto *VM = dyn_cast_or_null<ValueAsMetadata>(Node->getOperand(0)))
      if (VM->getValue()->stripPointerCasts() == &GV)
        return true;
  }
  return false;
}

// The feature, processor and scheduling tables are empty: nothing of the
// subtarget is consulted beyond LLVM's defaults.
ZRCTargetMachine::VarnexSubTarget::VarnexSubTarget(const Triple &TT,
                                                   StringRef CPU, StringRef FS)
    : TargetSubtargetInfo(TT, CPU, /*TuneCPU=*/CPU, FS, None, None, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr) {}

ZRCTargetMachine::VarnexSubTarget::~VarnexSubTarget() = default;

ZRCTargetMachine::ZRCTargetMachine(const Target &T, const Triple &TT,
                                   StringRef CPU, StringRef FS,
                                   const TargetOptions &Opts,
                                   Optional<Reloc::Model>,
                                   Optional<CodeModel::Model>,
                                   CodeGenOpt::Level, bool)
    : TargetMachine(T, getDataLayoutFor(FS, kvt::isZrc64Triple(TT)), TT, CPU,
                    FS, Opts),
      SubTarget(TT, CPU, FS), LibraryInfo(TT), TripleCopy(TT), Options(),
      Hooks(&getZRCGeneratorHooks()) {
  Options.OptionWord = 500;
  LibraryInfo.disableAllFunctions();
  makeCurrent();
}

ZRCTargetMachine::~ZRCTargetMachine() {
  // Nothing may find a machine that no longer exists.
  if (CurrentTargetMachine == this) {
    CurrentTargetMachine = nullptr;
    Utility::SetTargetPointerRegs(2);
  }
}

ZRCTargetMachine *ZRCTargetMachine::getCurrent() {
  return CurrentTargetMachine;
}

// The type layout of analysis/ lays pointers out at the current machine's
// width.
void ZRCTargetMachine::makeCurrent() {
  CurrentTargetMachine = this;
  Utility::SetTargetPointerRegs(Options.Pointers32 ? 1 : 2);
}

void ZRCTargetMachine::setOptions(const ZRCTMOptions &O) {
  Options = O;
  if (CurrentTargetMachine == this)
    makeCurrent();
}
