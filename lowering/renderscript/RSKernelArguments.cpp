//===- RSKernelArguments.cpp - The roles of a RenderScript kernel's params
//-===//
//
// The driver binds a foreach kernel's parameters by role: its input and
// output allocations (kind 1), then its user data and the x, y and z
// coordinates (kind 2048). The roles are taken from the parameters the
// signature names, so that a kernel whose signature lacks some of them
// still gets each parameter's own role; a parameter of no role (the
// context, or one the signature does not name) cannot be bound.
//
//===----------------------------------------------------------------------===//

#include "lowering/LoweringTables.h"

#include "ComputeProgram.h"
#include "analysis/RSMetadata.h"

#include "llvm/IR/Argument.h"
#include "llvm/IR/Function.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace {
enum : uint32_t { KindAllocation = 1, KindOther = 2048 };
enum : uint32_t {
  RoleInput = 1,
  RoleOutput = 2,
  RoleUserData = 3,
  RoleX = 4,
  RoleY = 5,
  RoleZ = 6
};
} // namespace

bool llvm::ClassifyRSKernelArg(VarnexGenerator &, const Argument &A,
                               VarnexKernelArgument &E) {
  Function &F = *const_cast<Function *>(A.getParent());
  RSKernelArguments Args = GetRSKernelArguments(F);
  if (!Args.valid)
    return false;
  uint32_t Kind = KindOther, Role = 0;
  for (const Argument *In : Args.inputs)
    if (In == &A) {
      Kind = KindAllocation;
      Role = RoleInput;
    }
  const struct {
    const Argument *Arg;
    uint32_t Kind, Role;
  } Rows[] = {{Args.output, KindAllocation, RoleOutput},
              {Args.usrData, KindOther, RoleUserData},
              {Args.x, KindOther, RoleX},
              {Args.y, KindOther, RoleY},
              {Args.z, KindOther, RoleZ}};
  for (const auto &Row : Rows)
    if (Row.Arg == &A) {
      Kind = Row.Kind;
      Role = Row.Role;
    }
  if (!Role)
    return false;
  E.IsPointer = A.getType()->isPointerTy();
  E.RSName = strdup(A.getName().str().c_str());
  E.RSKind = Kind;
  E.RSRole = Role;
  // The entry's other fields say whether it was used; an RS entry must
  // carry a non-zero element count to be told from a graphics one.
  E.ElementCount = 1;
  return true;
}
