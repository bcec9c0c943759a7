//===- BuiltinsWriterPass.h - Writing bodies of declared built-ins -------===//
//
// A module only declares the built-ins of its source language. The writing
// pass finds each declared and used one, matches its demangled name against
// the name tables of the module's API and writes its body with the first
// matching row's writer. It also owns the per-thread state of the
// LLVMIRWriter language: the stack of functions under construction, the
// per-compile writer flags and the cache of generated helper functions.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_BUILTINSWRITERPASS_H
#define VX_INCLUDE_BUILTINSWRITERPASS_H

#include "LLVMIRWriter.h"
#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/Pass.h"

#include <cstdint>
#include <deque>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace llvm {
class ComputeInfo;
class Function;
class Twine;
class FunctionType;
class Module;
class Type;
} // namespace llvm

struct BuiltinWriterEntry {
  const char *pattern;
  BuiltinWriterFn writer;
  uint8_t unsignedArgs;
  uint32_t relaxedPrecision; // only 1 means relaxed
};

// The two rows of a GLSL name: "NAME:m" relaxed, its "NAME:h" twin not,
// both written by one writer.
#define VX_GLSL_ROW_PAIR(Name, Writer)                                         \
  {Name ":m", Writer, 0, 1}, { Name ":h", Writer, 0, 0 }

struct BuiltinWriterTable {
  const BuiltinWriterEntry *rows;
  uint64_t count;
};

struct BuiltinClassWriterArgs;
struct BuiltinClassWriterEntry {
  const char *name;
  void (*entry)(BuiltinClassWriterArgs *);
};

struct BuiltinClassWriterTable {
  const BuiltinClassWriterEntry *rows;
  uint64_t count;
};

// A body that cannot be written: logs the message and marks the function
// "vx-invalid" with it (the first message stays), so that every kernel
// reaching it fails with the message.
void FailBuiltinBody(llvm::Function &F, const llvm::Twine &Message);

// A writer that has no body to give calls this and returns: the built-in
// stays a declaration, for the generator's built-in call lowering, and so
// does every body that asked for it as a generated helper.
void DeclineBuiltinBody();
// Whether the writer that just ran declined; reading clears it.
bool TakeBuiltinDecline();

// One call of "__KVT_GetDeviceLockAddress" (declared when missing) at the
// current position: the address of the driver's four-word lock record.
LLVMIRWriter::Internal::Register EmitGetDeviceLockAddress();

// True when the pattern matches a prefix of the name.
bool MatchBuiltinPattern(const char *Name, const char *Pattern);

// The name-table list of the module's API; empty for a module of no API.
std::pair<const BuiltinWriterTable *const *, uint64_t>
GetBuiltinTables(const llvm::ComputeInfo &CI);

// The class-writer tables, searched by the class-writer pass.
std::pair<const BuiltinClassWriterTable *const *, uint64_t>
GetBuiltinClassWriterTables();

// The tables of the families, filled by each family's static initialiser.
extern BuiltinWriterTable WorkItemBuiltinTable;
extern BuiltinWriterTable MathBuiltinTable;
extern BuiltinWriterTable GeometricBuiltinTable;
extern BuiltinWriterTable IntegerBuiltinTable;
extern BuiltinWriterTable RelationalBuiltinTable;
extern BuiltinWriterTable AtomicBuiltinTable;
extern BuiltinWriterTable MemoryBuiltinTable;
extern BuiltinWriterTable AsTypeBuiltinTable;
extern BuiltinWriterTable PipeBuiltinTable;
extern BuiltinWriterTable KVTKernelBuiltinTable;
extern BuiltinWriterTable KVTVectorKernelBuiltinTable;
extern BuiltinWriterTable RSMatrixBuiltinTable;
extern BuiltinWriterTable GLSLMathBuiltinTable;
extern BuiltinWriterTable GLSLRelationalBuiltinTable;
extern BuiltinWriterTable GLSLImageBuiltinTable;
extern BuiltinWriterTable GLSLIntegerBuiltinTable;
extern BuiltinWriterTable GLSLTextureBuiltinTable;
extern BuiltinWriterTable GLSLAtomicBuiltinTable;
extern BuiltinWriterTable GLSLCommonBuiltinTable;
extern BuiltinWriterTable GLSLGeometricBuiltinTable;
extern BuiltinWriterTable GLSLMatrixBuiltinTable;
extern BuiltinClassWriterTable MathClassWriterTable;
extern BuiltinClassWriterTable CommonClassWriterTable;
extern BuiltinClassWriterTable KVTKernelClassWriterTable;

namespace llvm {

class BuiltinsWriterPass : public ModulePass {
public:
  static char ID;

  struct WriterFlags {
    uint8_t FastMath = 0;        // every block builder gets word 31
    uint8_t FiniteMathOnly = 0;  // leave NaN and infinity cases out
    uint8_t ActualLocalSize = 0; // get_local_size asks the runtime
  };

  using FunctionStack = std::deque<LLVMIRWriter::Internal::Function *>;
  // Keyed by precision too, so that a relaxed body never serves a precise
  // call, and by the parameters' signedness (bit i: parameter i unsigned).
  using WrittenFunctions =
      std::map<std::tuple<BuiltinWriterFn, FunctionType *, bool, uint32_t>,
               Function *>;

  // One pointer per thread; releases only the slot, never the object.
  template <typename T> class ThreadLocalPtr {
  public:
    T *get() const { return Slot; }
    void set(T *P) { Slot = P; }
    T *operator->() const { return Slot; }

  private:
    static thread_local T *Slot;
  };
  template <typename T> using TLStack = ThreadLocalPtr<T>;

  static TLStack<WriterFlags> mFlags;
  static TLStack<FunctionStack> sFunctionStack;
  static TLStack<WrittenFunctions> m_writtenFunctions;
  static ThreadLocalPtr<Module> currentModule;
  static ThreadLocalPtr<ComputeInfo> psCI;

  // The per-compile state of the calling thread: the pipeline calls this
  // just before it adds the pass, which keeps the flags and installs them
  // afresh on every module it runs on; the pass's destructor deletes the
  // state. Earlier state of the thread is replaced and deleted.
  static void InstallWriterState(bool FastMath, bool FiniteMathOnly,
                                 bool ActualLocalSize);
  static void ReleaseWriterState();

  BuiltinsWriterPass();
  ~BuiltinsWriterPass() override;

  StringRef getPassName() const override { return "Built-in function writing"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override;
  bool runOnModule(Module &M) override;
  bool RunOnFunction(Function &F);

  static LLVMIRWriter::Internal::Function *GetCurrentFunction();
  // A declaration in the current module; the types are one per operand,
  // the layer keeps the overload slots.
  static Function *GetIntrinsic(kvt::VxIntrinsic V, ArrayRef<Type *> Types);
  // Null when the writer declined (DeclineBuiltinBody stays set).
  static Function *GetBuiltin(BuiltinWriterFn Writer, Type *ReturnType,
                              const std::vector<Type *> &ParameterTypes,
                              bool Relaxed, uint32_t UnsignedParameters = 0);
  static const WriterFlags &GetFlags();

  // Writes the body at once; destroying it pops the function stack.
  class ScopedFunctionWriter {
  public:
    ScopedFunctionWriter(BuiltinWriterFn Writer,
                         LLVMIRWriter::Internal::Function &F);
    ScopedFunctionWriter(const BuiltinWriterEntry &Row,
                         LLVMIRWriter::Internal::Function &F);
    // Parameter i is marked unsigned when bit i is set.
    ScopedFunctionWriter(BuiltinWriterFn Writer,
                         LLVMIRWriter::Internal::Function &F,
                         uint32_t UnsignedParameters);
    ~ScopedFunctionWriter();

  private:
    void WriteFunction();

    uint8_t unsignedArgs;
    uint32_t unsignedMask = 0;
    LLVMIRWriter::Internal::Function *function;
    BuiltinWriterFn writer;
  };

  // For tests and tools: the tables searched instead of the API's list
  // while set (null restores the list).
  static void SetTableOverride(ArrayRef<const BuiltinWriterTable *> Tables);
  static void ClearTableOverride();

private:
  // The flags installed when the pass was made.
  WriterFlags Flags;
};

template <typename T>
thread_local T *BuiltinsWriterPass::ThreadLocalPtr<T>::Slot = nullptr;

} // namespace llvm

#endif
