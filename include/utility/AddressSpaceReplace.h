//===- AddressSpaceReplace.h - Moving a pointer to another address space --===//
//
// A pointer cannot simply be replaced by one in another address space:
// every instruction that uses it has a type that names the address space.
// The whole use tree of the old pointer is rebuilt for the new one instead,
// and the old users are deleted.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_ADDRESSSPACEREPLACE_H
#define VX_INCLUDE_UTILITY_ADDRESSSPACEREPLACE_H

#include <map>
#include <utility>
#include <vector>

namespace llvm {
class PHINode;
class Value;
} // namespace llvm

namespace Utility {

class DeleteList;

// Rewrites every use of Old (a pointer) for New (a pointer to the same type
// in another address space). Old users left without uses go to the delete
// list, which the caller applies; without one they are deleted before the
// call returns. A PHI map spans several calls so that PHI cycles are rebuilt
// once; without one a local map is used. Old goes with its old users only
// when it is an instruction they leave dead.
void AddressSpaceReplace(
    llvm::Value *Old, llvm::Value *New, DeleteList *Deleted = nullptr,
    std::map<llvm::PHINode *, llvm::PHINode *> *PHIMap = nullptr);

// (old pointer, new pointer) pairs, applied together.
class AddressSpaceReplaceList
    : public std::vector<std::pair<llvm::Value *, llvm::Value *>> {
public:
  void add(llvm::Value *Old, llvm::Value *New) { emplace_back(Old, New); }

  // For each pair in order: copies Old's metadata to New when both are
  // instructions, replaces, and gives New Old's name when it has none. Then
  // deletes the old users of all pairs and empties the list.
  void doIt();
};

} // namespace Utility

#endif
