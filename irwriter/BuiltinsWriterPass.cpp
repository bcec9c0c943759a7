//===- BuiltinsWriterPass.cpp - Writing bodies of declared built-ins ------===//
//
// Walks the module's growing function list: writers may declare further
// built-ins by their mangled names or generate helpers, and those are
// reached later in the same walk.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "LogMessage.h"
#include "Utility.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <cstring>
#include <string>

using namespace llvm;
using DSLFunction = LLVMIRWriter::Internal::Function;

// Gives bodies to used declarations that a table row matches, by running the row's writer with the
// function on top of a shared stack. Writers emit into whatever GetCurrentFunction finds there,
// and GetBuiltin nests further entries when a writer asks for a helper. InstallWriterState must
// have filled the shared pointers before a writer runs, which runOnModule sees to. A writer
// refuses its body by raising one flag; the code that ran it reads the flag afterwards and deletes
// what was emitted.
char BuiltinsWriterPass::ID = 0;

BuiltinsWriterPass::TLStack<BuiltinsWriterPass::WriterFlags>
    BuiltinsWriterPass::mFlags;
BuiltinsWriterPass::TLStack<BuiltinsWriterPass::FunctionStack>
    BuiltinsWriterPass::sFunctionStack;
BuiltinsWriterPass::TLStack<BuiltinsWriterPass::WrittenFunctions>
    BuiltinsWriterPass::m_writtenFunctions;
BuiltinsWriterPass::ThreadLocalPtr<Module> BuiltinsWriterPass::currentModule;
BuiltinsWriterPass::ThreadLocalPtr<ComputeInfo> BuiltinsWriterPass::psCI;

namespace {
// Null means the API's own tables apply; a non-null but empty vector is still an override, under
// which no row matches.
thread_local std::vector<const BuiltinWriterTable *> *TableOverride = nullptr;
thread_local bool Declined = false;

// A class row's name belongs to the class writers, also when its writer
// declined: a name-table prefix ("fma" of "fmax") must not take it.
bool isClassRowName(StringRef Bare) {
  const BuiltinClassWriterTable *const *Tables;
  uint64_t Count;
  std::tie(Tables, Count) = GetBuiltinClassWriterTables();
  for (uint64_t T = 0; T < Count; ++T)
    for (uint64_t R = 0; R < Tables[T]->count; ++R)
      if (Bare == Tables[T]->rows[R].name)
        return true;
  return false;
}
} // namespace

void DeclineBuiltinBody() { Declined = true; }

// Reading also clears the flag, so a call before a writer runs drops a pending decline and the
// call after it sees that writer's answer.
bool TakeBuiltinDecline() {
  bool D = Declined;
  Declined = false;
  return D;
}

void BuiltinsWriterPass::InstallWriterState(bool FastMath, bool FiniteMathOnly,
                                            bool ActualLocalSize) {
  ReleaseWriterState();
  auto *Flags = new WriterFlags();
  Flags->FastMath = FastMath;
  Flags->FiniteMathOnly = FiniteMathOnly;
  Flags->ActualLocalSize = ActualLocalSize;
  mFlags.set(Flags);
  sFunctionStack.set(new FunctionStack());
  m_writtenFunctions.set(new WrittenFunctions());
}

// Nulling each pointer lets GetFlags fall back to cleared flags, GetCurrentFunction return null,
// and a repeated release delete nothing.
void BuiltinsWriterPass::ReleaseWriterState() {
  delete mFlags.get();
  mFlags.set(nullptr);
  delete sFunctionStack.get();
  sFunctionStack.set(nullptr);
  delete m_writtenFunctions.get();
  m_writtenFunctions.set(nullptr);
}

// Flags are read at construction, so InstallWriterState has to run before the pass is created for
// its options to count.
BuiltinsWriterPass::BuiltinsWriterPass() : ModulePass(ID), Flags(GetFlags()) {}

BuiltinsWriterPass::~BuiltinsWriterPass() { ReleaseWriterState(); }

void BuiltinsWriterPass::getAnalysisUsage(AnalysisUsage &AU) const {
  AU.addRequired<ComputeInfo>();
  AU.addPreserved<ComputeInfo>();
}

const BuiltinsWriterPass::WriterFlags &BuiltinsWriterPass::GetFlags() {
  static const WriterFlags None;
  return mFlags.get() ? *mFlags.get() : None;
}

bool BuiltinsWriterPass::runOnModule(Module &M) {
  // Functions written for an earlier module, and the flags of another
  // pipeline on this thread, must not reach this one. A pass made without the
  // pipeline's set-up (a tool, a test) writes with cleared flags.
  InstallWriterState(Flags.FastMath, Flags.FiniteMathOnly,
                     Flags.ActualLocalSize);
  currentModule.set(&M);
  psCI.set(&getAnalysis<ComputeInfo>());

  bool Changed = false;
  for (auto It = M.begin(); It != M.end(); ++It) {
    llvm::Function &F = *It;
    // Helpers from GetBuiltin already have bodies and fail the declaration test here; a built-in
    // that a writer merely declared passes it.
    if (F.isDeclaration() && !F.use_empty() && !F.isIntrinsic())
      Changed |= RunOnFunction(F);
  }
  return Changed;
}

bool BuiltinsWriterPass::RunOnFunction(llvm::Function &F) {
  StringRef Demangled =
      Utility::DemangleFunctionName(F.getName(), true, nullptr);
  // Longer names than the tables ever carry match no row.
  char Name[255];
  // Room is kept for the terminator: 254 characters still fit, 255 are turned away.
  if (Demangled.size() >= sizeof(Name))
    return false;
  // The matcher walks to a terminating zero, which a StringRef does not promise, hence the copy.
  std::memcpy(Name, Demangled.data(), Demangled.size());
  Name[Demangled.size()] = '\0';

  const BuiltinWriterTable *const *Tables;
  uint64_t Count;
  if (TableOverride) {
    Tables = TableOverride->data();
    Count = TableOverride->size();
  } else {
    std::tie(Tables, Count) = GetBuiltinTables(*psCI.get());
  }

  const BuiltinWriterEntry *Row = nullptr;
  // The first match in table order, then row order, wins. Patterns match prefixes, so "fma" also
  // accepts "fmax" and a longer name's row must come before it.
  for (uint64_t T = 0; T < Count && !Row; ++T)
    for (uint64_t R = 0; R < Tables[T]->count; ++R)
      if (MatchBuiltinPattern(Name, Tables[T]->rows[R].pattern)) {
        Row = &Tables[T]->rows[R];
        break;
      }
  if (!Row)
    return false;
  ComputeInfo::API Api = psCI.get() ? psCI->mAPI : ComputeInfo::API_None;
  // The graphics pipeline has no class-writer pass.
  if (Api != ComputeInfo::API_None && Api != ComputeInfo::API_GLSL &&
      isClassRowName(Utility::DemangleFunctionName(F.getName())))
    return false;

  // Set aside any decline pending from outside, so that the check after the writer sees this
  // body's answer alone; it is put back afterwards.
  bool Outer = TakeBuiltinDecline();
  {
    // The scopes fix the order: the final return needs the function still on the stack, the stack
    // entry goes before DSLFunc does, and DSLFunc is gone before the body may be deleted.
    DSLFunction DSLFunc(F, Row->relaxedPrecision == 1);
    {
      // The constructor runs the whole writer, so the body is complete once this statement ends.
      ScopedFunctionWriter Writer(*Row, DSLFunc);
      // A body whose last If returned on every branch already ends in that
      // If's branch; a return after it would follow a terminator.
      if (!DSLFunc.GetLLVMBlock()->getTerminator())
        LLVMIRWriter::Inst::Return();
      // If the writer declined, deleteBody below turns the linkage back to external, as a
      // declaration needs.
      F.setLinkage(GlobalValue::PrivateLinkage);
    }
  }
  bool Gave = !TakeBuiltinDecline();
  Declined = Outer;
  if (!Gave)
    F.deleteBody();
  return Gave;
}

DSLFunction *BuiltinsWriterPass::GetCurrentFunction() {
  FunctionStack *S = sFunctionStack.get();
  return S && !S->empty() ? S->back() : nullptr;
}

llvm::Function *BuiltinsWriterPass::GetIntrinsic(kvt::VxIntrinsic V,
                                                 ArrayRef<Type *> Types) {
  return kvt::getOrDeclareVxIntrinsic(*currentModule.get(), V, Types);
}

// Returns one helper per distinct request, or null when Writer declines.
llvm::Function *
BuiltinsWriterPass::GetBuiltin(BuiltinWriterFn Writer, Type *ReturnType,
                               const std::vector<Type *> &ParameterTypes,
                               bool Relaxed, uint32_t UnsignedParameters) {
  FunctionType *FT = FunctionType::get(ReturnType, ParameterTypes, false);
  WrittenFunctions &Map = *m_writtenFunctions.get();
  // LLVM integers carry no sign, so the mask must be part of the key: masks 0 and 1 over the same
  // int signature give two functions. Function types are unique per context, so comparing pointers
  // is enough.
  auto Key = std::make_tuple(Writer, FT, Relaxed, UnsignedParameters);
  auto Found = Map.find(Key);
  if (Found != Map.end())
    return Found->second;

  std::string Name =
      "__KVT_GeneratedBuiltinFunction" + std::to_string(Map.size());
  auto *NewF = cast<llvm::Function>(
      currentModule->getOrInsertFunction(Name, FT).getCallee());
  // Entered before the body so that a writer asking for itself gets a call.
  Map[Key] = NewF;
  bool Outer = TakeBuiltinDecline();
  {
    // Unlike RunOnFunction, no return is appended here, so Writer has to end the body itself.
    DSLFunction DSLFunc(*NewF, Relaxed);
    ScopedFunctionWriter W(Writer, DSLFunc, UnsignedParameters);
  }
  if (!TakeBuiltinDecline()) {
    Declined = Outer;
    return NewF;
  }
  // The asking body declines with it.
  Declined = true;
  // Without this, a later request with the same key would get the bodiless function instead of a
  // decline.
  Map.erase(Key);
  // Deleting the body first drops the helper's calls to itself; if uses remain elsewhere, it stays
  // as a declaration.
  NewF->deleteBody();
  if (NewF->use_empty())
    NewF->eraseFromParent();
  return nullptr;
}

BuiltinsWriterPass::ScopedFunctionWriter::ScopedFunctionWriter(
    BuiltinWriterFn Writer, DSLFunction &F)
    : unsignedArgs(0), function(&F), writer(Writer) {
  WriteFunction();
}

BuiltinsWriterPass::ScopedFunctionWriter::ScopedFunctionWriter(
    const BuiltinWriterEntry &Row, DSLFunction &F)
    : unsignedArgs(Row.unsignedArgs), function(&F), writer(Row.writer) {
  WriteFunction();
}

BuiltinsWriterPass::ScopedFunctionWriter::ScopedFunctionWriter(
    BuiltinWriterFn Writer, DSLFunction &F, uint32_t UnsignedParameters)
    : unsignedArgs(0), unsignedMask(UnsignedParameters), function(&F),
      writer(Writer) {
  WriteFunction();
}

BuiltinsWriterPass::ScopedFunctionWriter::~ScopedFunctionWriter() {
  sFunctionStack->pop_back();
}

void BuiltinsWriterPass::ScopedFunctionWriter::WriteFunction() {
  // Pushed before the writer runs, since its If, While and similar calls look up their function on
  // the stack.
  sFunctionStack->push_back(function);
  SmallVector<LLVMIRWriter::var, 16> Args;
  // Block records are keyed by a register's address, so the vars must not move while the vector
  // fills.
  Args.reserve(function->GetLLVMFunc()->arg_size());
  for (Argument &A : function->GetLLVMFunc()->args()) {
    LLVMIRWriter::Internal::Register R(&A);
    // A row's unsignedArgs of 1 marks every parameter; otherwise bit i marks parameter i, so mask
    // 5 marks 0 and 2. The bound of 32 avoids an undefined shift.
    if (unsignedArgs == 1 ||
        (A.getArgNo() < 32 && (unsignedMask >> A.getArgNo()) & 1))
      R = R.AsUnsigned();
    Args.emplace_back(R);
  }
  writer(Args);
  // Vars are destroyed last to first, while their function is still on the stack.
  while (!Args.empty())
    Args.pop_back();
}

void BuiltinsWriterPass::SetTableOverride(
    ArrayRef<const BuiltinWriterTable *> Tables) {
  // The list is copied but the tables are not, so they must outlive the override.
  // ClearTableOverride, not an empty list, brings back the API's tables.
  ClearTableOverride();
  TableOverride =
      new std::vector<const BuiltinWriterTable *>(Tables.begin(), Tables.end());
}

void BuiltinsWriterPass::ClearTableOverride() {
  delete TableOverride;
  TableOverride = nullptr;
}

namespace LLVMIRWriter {
namespace Internal {
llvm::Function *GetGeneratedBuiltin(BuiltinWriterFn Writer, llvm::Type *Ret,
                                    const std::vector<llvm::Type *> &Params,
                                    bool Relaxed, uint32_t UnsignedParams) {
  return BuiltinsWriterPass::GetBuiltin(Writer, Ret, Params, Relaxed,
                                        UnsignedParams);
}
} // namespace Internal
} // namespace LLVMIRWriter

void FailBuiltinBody(llvm::Function &F, const Twine &Message) {
  std::string Text = Message.str();
  LogMessage(VX_LOG_ERROR, "%s: %s", F.getName().str().c_str(), Text.c_str());
  // The first message is kept as the attribute, and the class-writer pass skips functions that
  // carry it.
  if (!F.hasFnAttribute("vx-invalid"))
    F.addFnAttr("vx-invalid", Text);
}
