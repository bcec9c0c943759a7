//===- FunctionCallInliningTest.cpp - Which helpers become always-inline --===//

#include "passes/Passes.h"
#include "test/unit/IRPasses/CallGraphFixture.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

class FunctionCallInlining
    : public vxtest::PassTest<createFunctionCallInliningPass> {
protected:
  bool inlined(StringRef Name) {
    Function *F = M->getFunction(Name);
    EXPECT_TRUE(F) << Name.str();
    return F && F->hasFnAttribute(Attribute::AlwaysInline);
  }
};

const char *Helpers = R"(
define i32 @h(i32 %x) {
  %r = add i32 %x, 1
  ret i32 %r
}
)";

TEST_F(FunctionCallInlining, OneKernel) {
  // Called twice by the only kernel: left alone.
  std::string Twice = std::string(Helpers) + R"(
define void @k(i32* %p) {
  %a = call i32 @h(i32 1)
  %b = call i32 @h(i32 2)
  store i32 %a, i32* %p
  ret void
}
)" + vxtest::openCLKernels({"k"}, "void (i32*)*");
  EXPECT_FALSE(run(Twice));
  EXPECT_FALSE(inlined("h"));
  EXPECT_FALSE(inlined("k"));

  std::string Once = std::string(Helpers) + R"(
define void @k(i32* %p) {
  %a = call i32 @h(i32 1)
  store i32 %a, i32* %p
  ret void
}
)" + vxtest::openCLKernels({"k"}, "void (i32*)*");
  EXPECT_TRUE(run(Once));
  EXPECT_TRUE(inlined("h"));
  EXPECT_FALSE(inlined("k"));
}

// Callers a and b of one helper, by how often each calls it.
struct CallerCase {
  unsigned FromA, FromB;
  bool Marked, Duplicated;
};

TEST_F(FunctionCallInlining, TwoKernels) {
  const CallerCase Cases[] = {
      {1, 1, true, false},
      {1, 2, false, true},
      {2, 2, false, false},
  };
  for (const CallerCase &C : Cases) {
    std::string IR = Helpers;
    for (auto Caller :
         {std::make_pair("a", C.FromA), std::make_pair("b", C.FromB)}) {
      IR += std::string("define void @") + Caller.first + "(i32* %p) {\n";
      for (unsigned K = 0; K < Caller.second; ++K)
        IR += "  %c" + std::to_string(K) + " = call i32 @h(i32 " +
              std::to_string(K) + ")\n";
      IR += "  ret void\n}\n";
    }
    IR += vxtest::openCLKernels({"a", "b"}, "void (i32*)*");
    SCOPED_TRACE(std::to_string(C.FromA) + " " + std::to_string(C.FromB));
    EXPECT_EQ(run(IR), C.Marked || C.Duplicated);
    EXPECT_EQ(inlined("h"), C.Marked);
    Function *Dup = M->getFunction("h__inline_duplicate");
    ASSERT_EQ(Dup != nullptr, C.Duplicated);
    if (!Dup)
      continue;
    EXPECT_TRUE(Dup->hasFnAttribute(Attribute::AlwaysInline));
    EXPECT_EQ(&M->getFunctionList().back(), Dup);
    // a calls the copy; b keeps calling h.
    for (User *U : Dup->users())
      EXPECT_EQ(cast<CallInst>(U)->getFunction()->getName(), "a");
    for (User *U : M->getFunction("h")->users())
      EXPECT_EQ(cast<CallInst>(U)->getFunction()->getName(), "b");
  }
}

TEST_F(FunctionCallInlining, CallsFromOrdinaryFunctions) {
  // g is called twice by a and once by b, so it stays a function; h is
  // called only from g and is passed over in every walk.
  std::string IR = std::string(Helpers) + R"(
define i32 @g(i32 %x) {
  %r = call i32 @h(i32 %x)
  %s = call i32 @h(i32 %r)
  ret i32 %s
}
define void @a() {
  %1 = call i32 @g(i32 1)
  %2 = call i32 @g(i32 2)
  ret void
}
define void @b() {
  %1 = call i32 @g(i32 1)
  %2 = call i32 @g(i32 2)
  ret void
}
)" + vxtest::openCLKernels({"a", "b"});
  EXPECT_FALSE(run(IR));
  EXPECT_FALSE(inlined("h"));
  EXPECT_FALSE(inlined("g"));

  // h is called once by g and once by a: passed over while g may still be
  // inlined, marked once g is (g has one call from each kernel).
  IR = std::string(Helpers) + R"(
define i32 @g(i32 %x) {
  %r = call i32 @h(i32 %x)
  ret i32 %r
}
define void @a() {
  %1 = call i32 @g(i32 1)
  %2 = call i32 @h(i32 2)
  ret void
}
define void @b() {
  %1 = call i32 @g(i32 1)
  ret void
}
)" + vxtest::openCLKernels({"a", "b"});
  EXPECT_TRUE(run(IR));
  EXPECT_TRUE(inlined("g"));
  EXPECT_TRUE(inlined("h"));
}

TEST_F(FunctionCallInlining, Recursion) {
  std::string Self = R"(
define i32 @r(i32 %x) {
  %c = icmp eq i32 %x, 0
  br i1 %c, label %done, label %more
more:
  %y = sub i32 %x, 1
  %z = call i32 @r(i32 %y)
  ret i32 %z
done:
  ret i32 0
}
)";
  // Its own call as its only use: the single-use rule.
  EXPECT_TRUE(run(Self +
                  "define void @a() {\n ret void\n}\n"
                  "define void @b() {\n ret void\n}\n" +
                  vxtest::openCLKernels({"a", "b"})));
  EXPECT_TRUE(inlined("r"));
  // With kernels calling it too, its own call blocks the caller analysis.
  EXPECT_FALSE(run(Self + R"(
define void @a() {
  %1 = call i32 @r(i32 1)
  ret void
}
define void @b() {
  %1 = call i32 @r(i32 1)
  ret void
}
)" + vxtest::openCLKernels({"a", "b"})));
  EXPECT_FALSE(inlined("r"));
}

TEST_F(FunctionCallInlining, KernelsAndImages) {
  // A kernel is never marked, whoever calls it; a helper taking an image is
  // marked however many calls it has.
  std::string IR = R"(
%opencl.image2d_ro_t = type opaque
define i32 @img(%opencl.image2d_ro_t addrspace(1)* %i) {
  ret i32 0
}
define void @k(%opencl.image2d_ro_t addrspace(1)* %i) {
  %1 = call i32 @img(%opencl.image2d_ro_t addrspace(1)* %i)
  %2 = call i32 @img(%opencl.image2d_ro_t addrspace(1)* %i)
  ret void
}
define void @m(%opencl.image2d_ro_t addrspace(1)* %i) {
  call void @k(%opencl.image2d_ro_t addrspace(1)* %i)
  ret void
}
)" + vxtest::openCLKernels({"k", "m"},
                           "void (%opencl.image2d_ro_t addrspace(1)*)*");
  EXPECT_TRUE(run(IR));
  EXPECT_TRUE(inlined("img"));
  EXPECT_FALSE(inlined("k"));
  EXPECT_FALSE(inlined("m"));
}

TEST_F(FunctionCallInlining, NoInline) {
  // Left alone; but a no-inline helper that takes a function pointer is
  // treated like any other, and the output still verifies (always-inline
  // beside no-inline or optnone would not).
  std::string Plain = R"(
define i32 @n(i32 %x) noinline {
  ret i32 %x
}
define void @k() {
  %1 = call i32 @n(i32 1)
  ret void
}
)" + vxtest::openCLKernels({"k"});
  EXPECT_FALSE(run(Plain));
  EXPECT_FALSE(inlined("n"));

  std::string Forced = R"(
define i32 @id(i32 %x) {
  ret i32 %x
}
define i32 @n(i32 (i32)* %f) noinline optnone {
  %r = call i32 %f(i32 1)
  ret i32 %r
}
define void @k() {
  %1 = call i32 @n(i32 (i32)* @id)
  ret void
}
)" + vxtest::openCLKernels({"k"});
  EXPECT_TRUE(run(Forced));
  EXPECT_TRUE(inlined("n"));
  EXPECT_FALSE(M->getFunction("n")->hasFnAttribute(Attribute::NoInline));
}

TEST_F(FunctionCallInlining, RenderScript) {
  std::string IR = R"(
%struct.rs_allocation = type { i32* }
declare i32* @_Z17rsGetElementAt_int13rs_allocationjj(%struct.rs_allocation*, i32, i32)
declare void @_Z17rsSetElementAt_int13rs_allocationPKvjj(%struct.rs_allocation*, i8*, i32, i32)
define void @helper() noinline {
  ret void
}
define void @root() {
  call void @helper()
  ret void
}
)" + vxtest::renderScriptKernels({"root"});
  EXPECT_TRUE(run(IR));
  EXPECT_TRUE(inlined("helper"));
  EXPECT_TRUE(inlined("root"));
  EXPECT_FALSE(M->getFunction("helper")->hasFnAttribute(Attribute::NoInline));
  Function *Get = M->getFunction("_Z17rsGetElementAt_int13rs_allocationjj");
  Function *Set = M->getFunction("_Z17rsSetElementAt_int13rs_allocationPKvjj");
  EXPECT_TRUE(Get->hasFnAttribute(Attribute::ReadNone));
  EXPECT_TRUE(Get->hasFnAttribute(Attribute::NoUnwind));
  EXPECT_FALSE(Set->hasFnAttribute(Attribute::ReadNone));
  EXPECT_FALSE(Set->hasFnAttribute(Attribute::NoUnwind));
}

TEST_F(FunctionCallInlining, GraphicsWithoutVyraMarksEveryCandidate) {
  std::string IR = std::string(Helpers) + R"(
define void @glsl_main() {
  %1 = call i32 @h(i32 1)
  %2 = call i32 @h(i32 2)
  ret void
}
!glsl.shader_type = !{}
)";
  EXPECT_TRUE(run(IR));
  EXPECT_TRUE(inlined("h"));
}

TEST_F(FunctionCallInlining, NothingToDo) {
  EXPECT_FALSE(run(""));
  EXPECT_FALSE(run("declare i32 @f(i32)\n" + vxtest::openCLKernels({})));
}

} // namespace
