//===- KernelArgumentRolesTest.cpp - Roles by the kernel's parameters -----===//
//
// The driver binds a kernel's parameters by role: each must get its own
// role whatever flags its signature lacks, and one of no role fails.
//
//===----------------------------------------------------------------------===//

#include "RSStreamSupport.h"

#include "ComputeProgram.h"
#include "generator/VarnexGenerator.h"
#include "lowering/LoweringTables.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

#include <cstdlib>
#include <string>

using namespace llvm;

namespace {

struct Case {
  const char *Params;   // the kernel's parameter list
  unsigned Signature;   // its foreach signature
  const char *Expected; // kind:role per parameter, "fail" for none
};

// Kind 1 (allocation) or 2048 and the role of each parameter.
std::string classify(const Case &C) {
  LLVMContext Context;
  std::string Text = std::string("define void @k(") + C.Params +
                     ") { ret void }\n"
                     "!\\23rs_export_foreach_name = !{!0}\n"
                     "!\\23rs_export_foreach = !{!1}\n"
                     "!0 = !{!\"k\"}\n!1 = !{!\"" +
                     std::to_string(C.Signature) + "\"}\n";
  std::unique_ptr<Module> M = vxtest::parseIR(Context, Text);
  if (!M)
    return "no module";
  std::string Out;
  for (const Argument &A : M->getFunction("k")->args()) {
    VarnexKernelArgument E = {};
    VarnexGenerator G;
    if (!ClassifyRSKernelArg(G, A, E))
      return Out + "fail";
    Out += std::to_string(E.RSKind) + ":" + std::to_string(E.RSRole) +
           (E.IsPointer ? "p " : " ");
    free(E.RSName);
  }
  return Out;
}

TEST(KernelArgumentRoles, EachParameterGetsItsOwnRole) {
  const Case Cases[] = {
      // Two inputs and an output pointer.
      {"i32* %a, i32* %b, i32* %out", 0x03 | 0x01, "1:1p 1:1p 1:2p "},
      {"i32* %in, i32* %out, i32 %x, i32 %y", 0x1B, "1:1p 1:2p 2048:4 2048:5 "},
      // Without x, y is still y; without x and y, z is still z.
      {"i32* %in, i32* %out, i32 %y", 0x13, "1:1p 1:2p 2048:5 "},
      {"i32* %in, i32* %out, i32 %z", 0x43, "1:1p 1:2p 2048:6 "},
      // User data alone, and with the coordinates after it.
      {"i32* %in, i32* %out, i8* %usr", 0x07, "1:1p 1:2p 2048:3p "},
      {"i32* %in, i32* %out, i8* %usr, i32 %x", 0x0F,
       "1:1p 1:2p 2048:3p 2048:4 "},
      // A context parameter has no role.
      {"i32* %in, i32* %out, i8* %ctxt", 0x83, "1:1p 1:2p fail"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Params);
    EXPECT_EQ(classify(C), C.Expected);
  }
}

} // namespace
