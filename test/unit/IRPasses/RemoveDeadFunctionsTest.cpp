//===- RemoveDeadFunctionsTest.cpp - What no kernel reaches goes ----------===//

#include "passes/Passes.h"
#include "test/unit/IRPasses/CallGraphFixture.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace llvm;

namespace {

class RemoveDeadFunctions
    : public vxtest::PassTest<createRemoveDeadFunctionsPass> {
protected:
  std::vector<std::string> functions() const {
    std::vector<std::string> Names;
    for (Function &F : *M)
      Names.push_back(F.getName().str());
    return Names;
  }
};

using Names = std::vector<std::string>;

const char *Graph = R"(
declare void @unused_builtin()
declare void @used_builtin()
define void @leaf() {
  call void @used_builtin()
  ret void
}
define void @dead2() {
  call void @unused_builtin()
  ret void
}
define void @dead1() {
  call void @dead2()
  ret void
}
define void @self() {
  call void @self()
  ret void
}
define void @ping() {
  call void @pong()
  ret void
}
define void @pong() {
  call void @ping()
  ret void
}
define void @k() {
  call void @leaf()
  ret void
}
define void @spare() {
  ret void
}
)";

TEST_F(RemoveDeadFunctions, ChainsGoCyclesStay) {
  EXPECT_TRUE(run(std::string(Graph) + vxtest::openCLKernels({"k", "spare"})));
  EXPECT_EQ(functions(), Names({"used_builtin", "leaf", "self", "ping", "pong",
                                "k", "spare"}));
  // A second run on its own output erases nothing.
  legacy::PassManager PM;
  PM.add(createRemoveDeadFunctionsPass());
  EXPECT_FALSE(PM.run(*M));
  EXPECT_EQ(functions().size(), 7u);
}

TEST_F(RemoveDeadFunctions, NonCallUsesByAPI) {
  // A function whose address is stored is live under OpenCL only; under
  // RenderScript it is a candidate that stays while the use does, and a
  // cast of a kernel that nothing uses is destroyed.
  const std::string Body = R"(
@slot = global void ()* null
define void @stored() {
  ret void
}
define void @k() {
  store void ()* @stored, void ()** @slot
  ret void
}
)";
  EXPECT_TRUE(run(Body + vxtest::openCLKernels({"k"})));
  EXPECT_EQ(functions(), Names({"stored", "k"}));

  run(Body + vxtest::renderScriptKernels({"k"}));
  EXPECT_EQ(functions(), Names({"stored", "k"}));

  M = vxtest::parseIR(Ctx, "define void @k() {\n ret void\n}\n" +
                               vxtest::openCLKernels({"k"}));
  ASSERT_TRUE(M);
  Function *K = M->getFunction("k");
  ConstantExpr::getBitCast(K, Type::getInt8PtrTy(Ctx));
  ASSERT_FALSE(K->use_empty());
  EXPECT_TRUE(vxtest::runPasses(*M, {createRemoveDeadFunctionsPass()}));
  EXPECT_TRUE(K->use_empty());
}

struct LinkageCase {
  const char *Global;
  const char *Name;
  GlobalValue::LinkageTypes Before, OpenCL;
};

TEST_F(RemoveDeadFunctions, GlobalLinkage) {
  // Declarations and LLVM's own globals keep their linkage: an internal
  // declaration or a non-appending llvm.used fails the verifier.
  const LinkageCase Cases[] = {
      {"@ext = addrspace(1) global i32 0", "ext", GlobalValue::ExternalLinkage,
       GlobalValue::InternalLinkage},
      {"@com = common addrspace(1) global i32 0", "com",
       GlobalValue::CommonLinkage, GlobalValue::CommonLinkage},
      {"@priv = private addrspace(1) global i32 0", "priv",
       GlobalValue::PrivateLinkage, GlobalValue::InternalLinkage},
      {"@decl = external addrspace(1) global i32", "decl",
       GlobalValue::ExternalLinkage, GlobalValue::ExternalLinkage},
      {"@llvm.used = appending global [1 x i8*] [i8* bitcast (void ()* @k to "
       "i8*)], section \"llvm.metadata\"",
       "llvm.used", GlobalValue::AppendingLinkage,
       GlobalValue::AppendingLinkage},
  };
  for (const LinkageCase &C : Cases) {
    SCOPED_TRACE(C.Global);
    const std::string IR =
        std::string(C.Global) + "\ndefine void @k() {\n ret void\n}\n";
    EXPECT_EQ(run(IR + vxtest::openCLKernels({"k"})), C.Before != C.OpenCL);
    EXPECT_EQ(M->getNamedGlobal(C.Name)->getLinkage(), C.OpenCL);
    // Outside OpenCL and HSA every linkage stays.
    run(IR + vxtest::renderScriptKernels({"k"}));
    EXPECT_EQ(M->getNamedGlobal(C.Name)->getLinkage(), C.Before);
  }
}

} // namespace
