//===- Lists.h - Deferred deletion and replacement ------------------------===//
//
// Passes walk use lists and instruction lists while they rewrite them, so
// they never erase or replace a value on the spot: they queue it here during
// the walk and apply the list after it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_LISTS_H
#define VX_INCLUDE_UTILITY_LISTS_H

#include "llvm/ADT/ArrayRef.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace llvm {
class Function;
class Instruction;
class Module;
class Value;
} // namespace llvm

namespace Utility {

// Values to delete, each with everything that depends on it. Whatever is
// still queued when the list goes out of scope is deleted then.
class DeleteList : public std::vector<llvm::Value *> {
public:
  DeleteList() = default;
  DeleteList(const DeleteList &) = delete;
  DeleteList &operator=(const DeleteList &) = delete;
  ~DeleteList() { doIt(); }

  // Deletes every queued value and its users (remaining uses become undef)
  // and the operands this leaves dead. Returns how many distinct values were
  // deleted; the list is empty afterwards.
  unsigned doIt();
};

// (old, new) pairs. Nothing happens unless doIt is called.
class ReplaceList
    : public std::vector<std::pair<llvm::Value *, llvm::Value *>> {
public:
  // Delete the old values through a DeleteList after all pairs are applied,
  // whatever uses they still have, instead of only when trivially dead.
  bool mDeferredDelete = false;

  void add(llvm::Value *Old, llvm::Value *New) { emplace_back(Old, New); }

  // Replaces every old value by its new one, in order; empties the list.
  void doIt();
};

// Replaces every call of F by the value.
void ReplaceAllCalls(llvm::Function &F, llvm::Value *Replacement);

// Erases the given instructions that have no uses and every instruction that
// becomes trivially dead by that; returns how many were erased.
unsigned
RecursivelyDeleteInstructions(llvm::ArrayRef<llvm::Instruction *> Insts);

// Copies every metadata attachment of From, the debug location included, to
// To and to each further instruction.
void CopyMetaData(llvm::Instruction *From, llvm::Instruction *To,
                  llvm::ArrayRef<llvm::Instruction *> More = llvm::None);
// The same with the further instructions counted and passed after N.
void CopyMetaData(llvm::Instruction *From, llvm::Instruction *To, size_t N,
                  ...);

// Drops the module's kernel list, so that none of its kernels is compiled.
void InvalidateModule(llvm::Module &M);

} // namespace Utility

#endif
