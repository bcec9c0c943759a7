//===- PointerOrigin.cpp - Sampler constants and pointer bases ------------===//

#include "utility/KernelList.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace {

// Traces values through the IR for three queries: the constant behind a sampler, the one object a
// pointer is derived from, and whether a value's uses call for spilling. The first two walk
// backwards through operands; the third walks forward through users and asks the second about the
// PHIs it meets. The sets that stop endless walks are local to a call, so nothing carries over
// between queries.
const unsigned NoSampler = 0xFFFFFFFFu;

using PHISet = SmallPtrSet<const PHINode *, 8>;

const Value *findBase(const Value *V, PHISet &Visiting) {
  for (;;) {
    if (isa<GetElementPtrInst>(V) || isa<BitCastInst>(V) ||
        isa<AddrSpaceCastInst>(V)) {
      V = cast<User>(V)->getOperand(0);
      continue;
    }
    if (auto *CE = dyn_cast<ConstantExpr>(V)) {
      unsigned Op = CE->getOpcode();
      if (Op != Instruction::GetElementPtr && Op != Instruction::BitCast &&
          Op != Instruction::AddrSpaceCast)
        return nullptr;
      V = CE->getOperand(0);
      continue;
    }
    break;
  }

  if (auto *Sel = dyn_cast<SelectInst>(V)) {
    const Value *T = findBase(Sel->getTrueValue(), Visiting);
    const Value *F = findBase(Sel->getFalseValue(), Visiting);
    // Arms with different bases have no single origin, which null reports.
    return T == F ? T : nullptr;
  }

  auto *PN = dyn_cast<PHINode>(V);
  if (!PN)
    return V;
  // Meeting a PHI that is still being walked closes a loop. Returning the PHI itself ends the
  // recursion, and the loop over incoming values below skips it.
  if (Visiting.count(PN))
    return PN;
  Visiting.insert(PN);
  const Value *Common = nullptr;
  bool Failed = false;
  for (const Value *In : PN->incoming_values()) {
    if (isa<UndefValue>(In))
      continue;
    const Value *Base = findBase(In, Visiting);
    // A PHI on the way here stands for a cycle back to it, not for a base.
    if (auto *BasePN = dyn_cast_or_null<PHINode>(Base))
      if (Visiting.count(BasePN))
        continue;
    if (!Base || (Common && Base != Common)) {
      Failed = true;
      break;
    }
    Common = Base;
  }
  // The set holds only the PHIs on the current path, so one reached again by another route is
  // walked anew.
  Visiting.erase(PN);
  return Failed ? nullptr : Common;
}

bool needsSpilling(const Value *V, SmallPtrSetImpl<const Value *> &Visited) {
  if (isa<Argument>(V))
    return true;
  // A value seen before adds nothing here: its first visit reports any reason to spill.
  if (!Visited.insert(V).second)
    return false;
  for (const User *U : V->users()) {
    if (isa<CallBase>(U))
      return true;
    if (isa<LoadInst>(U) || isa<ExtractElementInst>(U) ||
        isa<ExtractValueInst>(U))
      continue;
    if (isa<PHINode>(U) && !Utility::GetOriginalPointer(U))
      return true;
    if (needsSpilling(U, Visited))
      return true;
  }
  return false;
}

} // namespace

unsigned Utility::GetSamplerValue(const Value *V) {
  while (auto *CI = dyn_cast<CallInst>(V)) {
    const Function *Callee = CI->getCalledFunction();
    if (!Callee || Callee->getName() != "__DuplicateSampler" ||
        CI->arg_size() == 0)
      break;
    V = CI->getArgOperand(0);
  }
  auto *C = dyn_cast<ConstantInt>(V);
  if (!C || C->getValue().getActiveBits() > 64)
    return NoSampler;
  uint64_t Value = C->getZExtValue();
  // Without the bound, 0x100000000 would be cut to 0 and pass for a real sampler value.
  return Value >= NoSampler ? NoSampler : unsigned(Value);
}

const Value *Utility::GetOriginalPointer(const Value *V) {
  PHISet Visiting;
  return findBase(V, Visiting);
}

bool Utility::RangeNeedsSpilling(const Value *V) {
  SmallPtrSet<const Value *, 16> Visited;
  return needsSpilling(V, Visited);
}
