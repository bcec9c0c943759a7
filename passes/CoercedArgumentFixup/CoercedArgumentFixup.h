//===- CoercedArgumentFixup.h - RenderScript signatures in real types -----===//
//
// The RenderScript front end lowers the calling convention in the IR: it
// returns structures through a hidden first pointer and passes small
// structures and vectors in coerced types (an integer or array argument
// named "*.coerce") that the body converts back. The pass gives the
// functions their real signatures and rebuilds the calls to match. The
// struct-return and foreach kernel phases live in CoercedArgumentFixup.cpp,
// the rewrite of one mangled function in CoercedFunctionRewrite.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PASSES_COERCEDARGUMENTFIXUP_COERCEDARGUMENTFIXUP_H
#define VX_PASSES_COERCEDARGUMENTFIXUP_COERCEDARGUMENTFIXUP_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/Pass.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace llvm {
class AllocaInst;
class Argument;
class CallInst;
class ComputeInfo;
class Function;
class Instruction;
class Value;
} // namespace llvm

namespace vxpasses {

class CoercedArgumentFixup : public llvm::ModulePass {
public:
  static char ID;
  CoercedArgumentFixup();
  void getAnalysisUsage(llvm::AnalysisUsage &AU) const override;
  bool runOnModule(llvm::Module &M) override;

  // Gives F the parameter types its values really have (for a declaration,
  // those its mangled name gives) and rebuilds its calls.
  void RewriteCoercedFunction(llvm::Function &F);
  // The value standing for a coerced argument in its real type, or A.
  llvm::Value *FindUncoercedValue(llvm::Argument &A);

private:
  llvm::ComputeInfo *mCI = nullptr;
  std::vector<llvm::Value *> *mTemporaries = nullptr;
  std::unordered_map<llvm::AllocaInst *, llvm::Value *> mAllocaMap;
  llvm::SmallVector<llvm::Instruction *, 8> mRecordedStores;
  // Why the function being rewritten cannot be; empty while it can.
  std::string mFailure;

  void fail(const std::string &Message);
  bool rebuildCalls(llvm::Function &F, llvm::Function &G);
};

// A call of G before the old call C, with C's arguments converted to G's
// parameter types; null when C passes too few arguments. C is left to the
// caller.
llvm::CallInst *RebuildCallForSignature(llvm::CallInst *C, llvm::Function *G);

} // namespace vxpasses

#endif
