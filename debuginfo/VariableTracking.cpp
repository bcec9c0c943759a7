//===- VariableTracking.cpp - Which values hold which variables -----------===//
//
// One walk over every function's instructions: scope entries for every debug
// location, a copy of the callee's subprogram subtree for every place it was
// inlined, and the (value, variable) pairs of the debug intrinsics, carried
// on through PHI nodes. The emission later turns these values into Varnex
// locations per kernel.
//
//===----------------------------------------------------------------------===//

#include "debuginfo/VarnexDebugInfoBuilder.h"

#include "ComputeInfo.h"
#include "generator/VarnexInst.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;

namespace {
const MDNode *scopeOf(const DILocation *Loc) {
  return Loc ? dyn_cast_or_null<DIScope>(Loc->getScope()) : nullptr;
}

// A plain location. On spir targets clang prefixes every expression with
// the address space of the variable's storage, which says nothing more.
bool isPlainExpression(const DIExpression *E) {
  // A missing expression is not plain, while an empty one is. The accepted prefix has four
  // elements, for example constu, 3, swap, xderef; the address space number itself is not checked.
  // Anything longer is refused, so findTrackedVariable drops variables described in fragments or
  // through further arithmetic.
  if (!E)
    return false;
  ArrayRef<uint64_t> Ops = E->getElements();
  if (Ops.empty())
    return true;
  return Ops.size() == 4 && Ops[0] == dwarf::DW_OP_constu &&
         Ops[2] == dwarf::DW_OP_swap && Ops[3] == dwarf::DW_OP_xderef;
}

bool isDeclareLike(const DbgVariableIntrinsic &Call) {
  return isa<DbgDeclareInst>(Call) || isa<DbgAddrIntrinsic>(Call);
}

// The value a debug intrinsic binds; none for argument lists and undef.
const Value *boundValue(const DbgVariableIntrinsic &Call) {
  if (Call.hasArgList() || Call.getNumVariableLocationOps() == 0)
    return nullptr;
  const Value *V = Call.getVariableLocationOp(0);
  // An intrinsic whose value was deleted has no operand left and is handled like undef.
  if (!V || isa<UndefValue>(V))
    return nullptr;
  return V;
}
} // namespace

// Builds the key under which inlined copies are filed. A variable i whose parent has id 12 gives
// "i12", so equal names in different scopes stay apart. E must be a variable entry, as the cast is
// unchecked, and a missing parent counts as 0.
std::string VarnexDebugInfoBuilder::variableKey(const DebugEntry *E) const {
  return static_cast<const DebugVariableEntry *>(E)->name +
         std::to_string(GetEntryId(E->parent));
}

void VarnexDebugInfoBuilder::ProcessFunction(Function &F) {
  // Functions without a subprogram entry are skipped, because inlined instances need P to be
  // listed in.
  auto *P = dyn_entry_cast<DebugSubprogramEntry>(
      getEntryForNode(getSubprogramOf(&F)));
  if (!P)
    return;
  if (F.empty()) {
    PropagateThroughPhis();
    return;
  }
  // Every scope, and every variable an intrinsic names, exists before an
  // inlined instance copies the subtree it belongs to.
  for (Instruction &I : instructions(F)) {
    if (const DILocation *Loc = I.getDebugLoc().get())
      GetScopeEntry(scopeOf(Loc));
    if (auto *Call = dyn_cast<DbgVariableIntrinsic>(&I))
      if (isa<DILocalVariable>(Call->getRawVariable()))
        GetVariableEntry(Call->getVariable());
  }
  for (Instruction &I : instructions(F)) {
    // This runs before the intrinsic of the same instruction is handled, so findTrackedVariable
    // can already find the inlined copy of the variable.
    if (const DILocation *Loc = I.getDebugLoc().get())
      if (const DILocation *At = Loc->getInlinedAt())
        if (const MDNode *Scope = scopeOf(Loc))
          AddInlinedInstance(At, Scope, P);
    auto *Call = dyn_cast<DbgVariableIntrinsic>(&I);
    if (!Call)
      continue;
    if (isa<DbgValueInst>(Call))
      ProcessDbgValue(*Call);
    else if (isDeclareLike(*Call))
      ProcessDbgDeclare(*Call);
  }
  PropagateThroughPhis();
}

void VarnexDebugInfoBuilder::AddInlinedInstance(const DILocation *At,
                                                const MDNode *Scope,
                                                DebugSubprogramEntry *P) {
  // Instructions inlined at one call site share the location At, so the first of them makes the
  // copy and the rest stop here.
  if (getEntryForNode(At))
    return;
  // The location may lie in a nested block, but the whole subprogram is copied, so the walk climbs
  // to it.
  DebugEntry *S = getEntryForNode(Scope);
  while (S && S->kind != DEK_Subprogram)
    S = S->parent;
  if (!S)
    return;
  // The copy's parent is the inlined instance around the call site, if that has been made.
  // Otherwise it is the scope in which the call stands, created if needed.
  DebugEntry *Q = nullptr;
  if (const DILocation *Outer = At->getInlinedAt())
    Q = getEntryForNode(Outer);
  if (!Q)
    Q = getEntryForNode(scopeOf(At));
  if (!Q)
    Q = GetScopeEntry(scopeOf(At));
  DebugEntry *C = CloneForInlinedAt(S, At);
  if (!C)
    return;
  if (auto *Instance = dyn_entry_cast<DebugSubprogramEntry>(C))
    P->inlinedInstances.push_back(Instance);
  if (Q)
    Q->adopt(C);
  // Registering the copy under At ends repeated work for this site and lets calls nested inside it
  // find their parent.
  entriesByNode[At] = C;
}

// Copies E and its children recursively for one call site. Copies are filed under At: scopes by
// their original entry, variables by variableKey. Kinds other than subprogram, block and variable
// give null, which drops them with all their children.
DebugEntry *VarnexDebugInfoBuilder::CloneForInlinedAt(DebugEntry *E,
                                                      const DILocation *At) {
  DebugEntry *C = nullptr;
  switch (E->kind) {
  case DEK_Subprogram: {
    ScopeCopies &Copies = inlinedScopes[At];
    auto *Sub = static_cast<DebugSubprogramEntry *>(E);
    auto *Copy = static_cast<DebugSubprogramEntry *>(CopyEntry(Sub));
    Sub->isInlined = true;
    // An inlined instance carries the line and file of the call, while origin leads back to the
    // subprogram it was copied from.
    Copy->line = At->getLine();
    if (auto *Scope = dyn_cast_or_null<DIScope>(At->getScope()))
      Copy->file = Scope->getFilename().str();
    Copy->origin = Sub;
    Copies[E] = Copy;
    C = Copy;
    break;
  }
  case DEK_LexicalBlock:
    C = CopyEntry(E);
    inlinedScopes[At][E] = C;
    break;
  case DEK_Variable: {
    VariableCopies &Copies = inlinedVariables[At];
    // The key is computed from the original entry, not the copy, because findTrackedVariable also
    // starts from the original. A variable met again at this site reuses its copy.
    DebugEntry *&Known = Copies[variableKey(E)];
    if (!Known) {
      auto *Copy = static_cast<DebugVariableEntry *>(CopyEntry(E));
      // Replaces the argument and automatic tags given by GetVariableEntry.
      Copy->tag = dwarf::DW_TAG_variable;
      Known = Copy;
    }
    C = Known;
    break;
  }
  default:
    return nullptr;
  }
  for (DebugEntry *Child : E->children)
    if (DebugEntry *ChildCopy = CloneForInlinedAt(Child, At))
      C->adopt(ChildCopy);
  return C;
}

DebugVariableEntry *
VarnexDebugInfoBuilder::findTrackedVariable(const DbgVariableIntrinsic &Call) {
  if (!isPlainExpression(Call.getExpression()))
    return nullptr;
  auto *Node = dyn_cast_or_null<DIVariable>(Call.getRawVariable());
  if (!Node)
    return nullptr;
  auto *E = dyn_entry_cast<DebugVariableEntry>(getEntryForNode(Node));
  std::string Key;
  if (E) {
    Key = variableKey(E);
  } else {
    if (!isa<DILocalVariable>(Node) && !isa<DIGlobalVariable>(Node))
      return nullptr;
    // Same form as variableKey, built from metadata when the variable has no entry of its own. It
    // can then match only an inlined copy.
    Key = Node->getName().str() +
          std::to_string(GetEntryId(getEntryForNode(Node->getScope())));
  }
  if (const DILocation *Loc = Call.getDebugLoc().get())
    if (const DILocation *At = Loc->getInlinedAt()) {
      auto Copies = inlinedVariables.find(At);
      if (Copies != inlinedVariables.end()) {
        auto Copy = Copies->second.find(Key);
        // The copy for this call site takes precedence; without one the original entry is
        // returned.
        if (Copy != Copies->second.end())
          E = static_cast<DebugVariableEntry *>(Copy->second);
      }
    }
  return E;
}

void VarnexDebugInfoBuilder::ProcessDbgValue(const DbgVariableIntrinsic &Call) {
  DebugVariableEntry *E = findTrackedVariable(Call);
  const Value *V = boundValue(Call);
  if (!E || !V)
    return;
  // A constant is filed under variablesByValue only, so valuesByVariable does not list it.
  trackPair(V, E, /*RecordValue=*/!isa<Constant>(V));
}

void VarnexDebugInfoBuilder::ProcessDbgDeclare(
    const DbgVariableIntrinsic &Call) {
  DebugVariableEntry *E = findTrackedVariable(Call);
  const Value *A = boundValue(Call);
  if (!E || !A)
    return;
  // The pair is filed under the underlying pointer, the form that GetOriginalPointer gives other
  // lookups, and A itself serves when none is found.
  if (const Value *Original = computeInfo->GetOriginalPointer(A))
    A = Original;
  trackPair(A, E, /*RecordValue=*/true);
  declaredPairs.insert({A, E});
}

// Gives every phi that uses a tracked value the variables of that value. Keys doubles as the
// worklist: from a value a, used by phi p, used by phi q, it grows to a, p, q. A phi that is
// already tracked is skipped, which ends loops of phis and keeps variables bound to it directly.
void VarnexDebugInfoBuilder::PropagateThroughPhis() {
  std::vector<const Value *> Keys;
  Keys.reserve(variablesByValue.size());
  for (auto &Pair : variablesByValue)
    Keys.push_back(Pair.first);
  // Indexed, since the push_back below would invalidate iterators.
  for (size_t I = 0; I < Keys.size(); ++I) {
    const Value *V = Keys[I];
    // A copy, so that inserting the phi's entry cannot disturb the list being read.
    std::vector<DebugVariableEntry *> Variables = variablesByValue[V];
    for (const User *U : V->users()) {
      auto *Phi = dyn_cast<PHINode>(U);
      if (!Phi || variablesByValue.count(Phi))
        continue;
      std::vector<DebugVariableEntry *> &Into = variablesByValue[Phi];
      for (DebugVariableEntry *E : Variables) {
        Into.push_back(E);
        valuesByVariable[E].push_back(Phi);
      }
      Keys.push_back(Phi);
    }
  }
}

// Ties a generated function to its subprogram entry. The link is the first instruction's first
// source, a label operand whose Val is the LLVM function and whose Register is the label number.
// If any step is missing, nothing is attached.
void VarnexDebugInfoBuilder::AttachVarnexFunction(VarnexFunction *VF) {
  if (!VF || VF->Instructions.empty() || !VF->Instructions.front())
    return;
  const VarnexOperand *Label = VF->Instructions.front()->Sources[0];
  if (!Label)
    return;
  auto *F = dyn_cast_or_null<Function>(Label->Val);
  if (!F)
    return;
  auto *Sub =
      dyn_entry_cast<DebugSubprogramEntry>(getEntryForNode(getSubprogramOf(F)));
  if (!Sub)
    return;
  Sub->label = Label->Register;
  Sub->varnexFunction = VF;
  attachedSubprograms.push_back(Sub);
}
