//===- ZRCTargetMachine.h - The target machine and the compile driver -----===//
//
// The library is an LLVM target named "zrc" (32-bit pointers) and "zrc64"
// (64-bit pointers). A target machine carries the data layout that the source
// API and the pointer width choose, target library information with every
// library function disabled, the program the compile fills and the compile's
// options; the pass pipelines are its members.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_ZRCTARGETMACHINE_H
#define VX_INCLUDE_ZRCTARGETMACHINE_H

#include "llvm/ADT/Optional.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Triple.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/Support/CodeGen.h"
#include "llvm/Target/TargetMachine.h"

#include <cstdint>
#include <functional>

struct ComputeProgram;

namespace llvm {
class Module;
class Target;
class TargetIRAnalysis;
class TargetTransformInfo;
class User;
class GlobalVariable;
class formatted_raw_ostream;
namespace legacy {
class PassManager;
class PassManagerBase;
} // namespace legacy

extern Target TheZRCTarget;
extern Target TheZRC64Target;

// Registers "zrc" and "zrc64" unless some code registered "zrc" before.
void InitialiseVXWriter();

// Looks a registered target up by its name ("zrc", "zrc64"); null when absent.
const Target *FindTargetByName(StringRef Name);

// True when the global's module lists it in "#hsa_agent_allocated_vars".
bool IsAgentAllocatedGlobal(const GlobalVariable &GV);

struct GeneratorHooks;

class ZRCTargetMachine : public TargetMachine {
public:
  // The options of one compile; the caller's record is copied over the
  // target machine's whole.
  struct ZRCTMOptions {
    uint8_t DisableOptimisation;
    uint8_t CoefficientOptimisation;
    uint8_t PlaceLocalsInSharedRegisters;
    uint8_t WorkGroupsSpanTasks;
    uint8_t NonConstantSamplerIntCoords;
    uint8_t PresetWorkGroupConstants;
    uint8_t EnableCoefficientUpdate;
    uint8_t DebugInformation;
    uint8_t Pointers32;
    uint8_t Reserved[3];
    uint32_t OptionWord; // carried, read by nothing
  };

  class VarnexSubTarget : public TargetSubtargetInfo {
  public:
    VarnexSubTarget(const Triple &TT, StringRef CPU, StringRef FS);
    ~VarnexSubTarget() override;
  };

  ZRCTargetMachine(const Target &T, const Triple &TT, StringRef CPU,
                   StringRef FS, const TargetOptions &Options,
                   Optional<Reloc::Model> RM, Optional<CodeModel::Model> CM,
                   CodeGenOpt::Level OL, bool JIT);
  ~ZRCTargetMachine() override;

  const TargetSubtargetInfo *getSubtargetImpl(const Function &) const override {
    return &SubTarget;
  }

  // The machine most recently made or made current on the calling thread,
  // while it lives.
  static ZRCTargetMachine *getCurrent();
  void makeCurrent();

  // The data layout for an API (the feature string) and pointer width.
  static StringRef getDataLayoutFor(StringRef FeatureString, bool Is64Bit);

  const TargetLibraryInfoImpl &getLibraryInfo() const { return LibraryInfo; }
  const Triple &getZRCTriple() const { return TripleCopy; }

  ComputeProgram *getProgram() const { return Program; }
  void setProgram(ComputeProgram *P) { Program = P; }

  const ZRCTMOptions &getOptions() const { return Options; }
  void setOptions(const ZRCTMOptions &O);

  // Set by a pass that refuses the whole module (the log says why).
  void setCompileFailed() { CompileFailed = true; }
  void clearCompileFailed() { CompileFailed = false; }
  bool compileFailed() const { return CompileFailed; }

  // The target's cost model for a function, and the analysis that hands it
  // out (the base class's is not virtual: this one hides it).
  TargetTransformInfo getTargetTransformInfo(const Function &F) override;
  TargetIRAnalysis getTargetIRAnalysis();

  // The pass pipelines. Their output stream takes what a pipeline prints.
  void addPassesToEmitOpenCL(legacy::PassManagerBase &PM,
                             formatted_raw_ostream &Out);
  void addPassesToEmitRS(legacy::PassManagerBase &PM,
                         formatted_raw_ostream &Out);
  // The graphics pipeline; the flag word chooses its optional groups. The
  // caller runs the pass manager.
  void addPassesToEmitOpenGL(legacy::PassManagerBase &PM, unsigned Flags);
  // The lowering the Varnex generator is given, as target/ builds it.
  const GeneratorHooks *getGeneratorHooks() const { return Hooks; }

private:
  VarnexSubTarget SubTarget;
  TargetLibraryInfoImpl LibraryInfo;
  Triple TripleCopy;
  ComputeProgram *Program = nullptr;
  ZRCTMOptions Options;
  const GeneratorHooks *Hooks;
  bool CompileFailed = false;
};

static_assert(sizeof(ZRCTargetMachine::ZRCTMOptions) == 16, "options size");
static_assert(offsetof(ZRCTargetMachine::ZRCTMOptions, Pointers32) == 8,
              "Pointers32");
static_assert(offsetof(ZRCTargetMachine::ZRCTMOptions, OptionWord) == 12,
              "OptionWord");

// The cost of one instruction in the target's cost model: 0 free, 1 basic,
// 4 expensive.
unsigned ZRCUserCost(const User *U);

using PassCallback =
    std::function<void(legacy::PassManager &, ZRCTargetMachine &)>;

// Runs one OpenCL ("CL") or RenderScript ("RS") compile of the module into
// the program. The module is verified first; one that does not verify is
// refused with the verifier's message. False when no target machine could be
// made, for any other api, for a module that does not verify, when a pass
// refused the module, or when the last kernel record got no
// Varnex program. Without a callback the target machine and the pipeline are
// made once per thread and option set and run again on later modules.
bool RunVarnexGenerator(Module &M, ComputeProgram &Program, StringRef Api,
                        const TargetOptions &TargetOpts,
                        const ZRCTargetMachine::ZRCTMOptions &Options,
                        PassCallback Callback = PassCallback());

// How many pipelines the calling thread keeps. A pipeline that has just
// compiled a function of more than a few thousand instructions is not kept.
size_t KeptVarnexPipelineCount();

} // namespace llvm

#endif
