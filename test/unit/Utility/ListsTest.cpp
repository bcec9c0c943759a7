//===- ListsTest.cpp - Deferred deletion, replacement and metadata --------===//

#include "Utility.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// Tests the helpers that delete, replace or annotate IR values in bulk: DeleteList, ReplaceList,
// ReplaceAllCalls, RecursivelyDeleteInstructions, CopyMetaData and InvalidateModule. Each test
// parses a small module into the fixture, applies one helper and then looks instructions up by
// name to see which are left. Most finish by verifying the module, since a dangling use or a
// broken block would show up there.
class Lists : public ::testing::Test {
protected:
  // The context is declared before the module so that it is destroyed after it, as LLVM requires.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;

  void parse(StringRef Text) {
    M = vxtest::parseIR(Ctx, Text);
    ASSERT_TRUE(M);
  }

  // Returns the first instruction with that name in any function, or null if there is none. Tests
  // ask by name after a deletion because a pointer taken earlier may dangle by then.
  Instruction *inst(StringRef Name) {
    for (Function &F : *M)
      for (Instruction &I : instructions(F))
        if (I.getName() == Name)
          return &I;
    return nullptr;
  }

  // The printed module, used to show that a call changed nothing at all.
  std::string text() {
    std::string S;
    raw_string_ostream OS(S);
    M->print(OS, nullptr);
    return OS.str();
  }
};

TEST_F(Lists, DeleteListTakesUsersAlong) {
  parse(R"(
define i32 @f(i32 %x) {
  %a = add i32 %x, 1
  %b = mul i32 %a, 2
  %keep = sub i32 %x, 3
  ret i32 %keep
}
)");
  Utility::DeleteList DL;
  DL.push_back(inst("a"));
  // The same instruction is queued twice on purpose: it must be erased and counted once.
  DL.push_back(inst("a"));
  EXPECT_EQ(DL.doIt(), 2u); // %a once, %b as its user
  EXPECT_TRUE(DL.empty());
  EXPECT_EQ(inst("a"), nullptr);
  EXPECT_EQ(inst("b"), nullptr);
  EXPECT_NE(inst("keep"), nullptr);
  EXPECT_EQ(vxtest::verify(*M), "");
  // The first run emptied the list, so a second one finds nothing to do.
  EXPECT_EQ(DL.doIt(), 0u);
}

TEST_F(Lists, DeleteListFollowsDeadOperands) {
  parse(R"(
@out = global i32 0
define void @f(i32 %x) {
  %a = add i32 %x, 1
  %b = mul i32 %a, 2
  store i32 %b, i32* @out
  %c = add i32 %x, 5
  store i32 %c, i32* @out
  ret void
}
)");
  // Stores have no name to look up, so the first one is found by walking the function.
  StoreInst *First = nullptr;
  for (Instruction &I : instructions(*M->getFunction("f")))
    if (!First)
      First = dyn_cast<StoreInst>(&I);
  {
    Utility::DeleteList DL;
    // Erasing this store leaves %b unused, and erasing %b does the same to %a. The second store
    // still uses %c, which keeps it. The global @out loses a user but is not removed as a dead
    // operand.
    DL.push_back(First);
  } // applied when it goes out of scope
  EXPECT_EQ(inst("a"), nullptr);
  EXPECT_EQ(inst("b"), nullptr);
  EXPECT_NE(inst("c"), nullptr);
  EXPECT_NE(M->getGlobalVariable("out"), nullptr);
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, DeletingAGlobalDeletesItsUsers) {
  parse(R"(
@g = global i32 7
@arr = global [4 x i32] zeroinitializer
@ptr = global i32* getelementptr ([4 x i32], [4 x i32]* @arr, i32 0, i32 1)
@out = global i32 0
define void @f() {
  %v = load i32, i32* @g
  %w = add i32 %v, 1
  store i32 %w, i32* @out
  %e = load i32, i32* getelementptr ([4 x i32], [4 x i32]* @arr, i32 0, i32 2)
  store i32 %e, i32* @out
  %other = load i32, i32* @out
  ret void
}
)");
  Utility::DeleteList DL;
  DL.push_back(M->getGlobalVariable("g"));
  DL.push_back(M->getGlobalVariable("arr"));
  // From @g the deletion runs through %v and %w to the first store. From @arr it runs through
  // constant expressions to @ptr, whose initialiser holds one, and to %e and the second store.
  // %other only reads @out, so it stays.
  DL.doIt();
  EXPECT_EQ(M->getGlobalVariable("g"), nullptr);
  EXPECT_EQ(M->getGlobalVariable("arr"), nullptr);
  EXPECT_EQ(M->getGlobalVariable("ptr"), nullptr); // its initialiser used @arr
  EXPECT_NE(M->getGlobalVariable("out"), nullptr);
  EXPECT_EQ(inst("v"), nullptr);
  EXPECT_EQ(inst("w"), nullptr);
  EXPECT_EQ(inst("e"), nullptr);
  EXPECT_NE(inst("other"), nullptr);
  unsigned Stores = 0;
  for (Instruction &I : instructions(*M->getFunction("f")))
    Stores += isa<StoreInst>(I);
  EXPECT_EQ(Stores, 0u);
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, DeletingAFunctionDeletesItsCalls) {
  parse(R"(
define internal i32 @callee() {
  ret i32 1
}
define i32 @caller() {
  %r = call i32 @callee()
  %s = add i32 %r, 1
  ret i32 2
}
)");
  Utility::DeleteList DL;
  DL.push_back(M->getFunction("callee"));
  // The caller returns a constant, so it uses neither deleted value and stays valid.
  EXPECT_EQ(DL.doIt(), 3u); // the function, the call and the add
  EXPECT_EQ(M->getFunction("callee"), nullptr);
  EXPECT_EQ(inst("r"), nullptr);
  EXPECT_EQ(inst("s"), nullptr);
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, ReplaceListNamesAndDeletion) {
  parse(R"(
declare i32 @effect()
define i32 @f(i32 %x) {
  %old = add i32 %x, 1
  %named = add i32 %x, 2
  %old2 = add i32 %x, 3
  %unnamed.src = add i32 %x, 4
  %call = call i32 @effect()
  %sum = add i32 %old, %old2
  %sum2 = add i32 %sum, %call
  ret i32 %sum2
}
)");
  Instruction *Old = inst("old"), *Named = inst("named"), *Old2 = inst("old2");
  // The product is created without a name, so that it can take over the name of the value it
  // replaces. It is inserted before %call and thus ahead of %sum, which will use it.
  Instruction *Fresh = BinaryOperator::CreateMul(
      inst("unnamed.src"), inst("unnamed.src"), "", inst("call"));
  Instruction *Call = inst("call");
  Utility::ReplaceList RL;
  RL.add(Old, Named);
  RL.add(Old2, Fresh);
  // The replacement may be a constant, which cannot take over a name.
  RL.add(Call, ConstantInt::get(Type::getInt32Ty(Ctx), 9));
  RL.doIt();
  EXPECT_TRUE(RL.empty());
  EXPECT_EQ(inst("old"), nullptr);
  EXPECT_EQ(Named->getName(), "named"); // kept its own name
  EXPECT_EQ(Fresh->getName(), "old2");  // took the old one
  // A call with side effects is not dead and stays without the flag.
  EXPECT_EQ(inst("call"), Call);
  EXPECT_TRUE(Call->use_empty());
  // The first operand of %sum was %old.
  EXPECT_EQ(cast<Instruction>(inst("sum"))->getOperand(0), Named);
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, ReplaceListDeferredDeletesWhateverUsesRemain) {
  parse(R"(
declare i32 @effect()
define i32 @f(i32 %x) {
entry:
  %call = call i32 @effect()
  br label %loop
loop:
  %p = phi i32 [ 0, %entry ], [ %p.next, %loop ]
  %p.next = add i32 %p, %call
  %c = icmp slt i32 %p.next, 10
  br i1 %c, label %loop, label %exit
exit:
  ret i32 %x
}
)");
  Instruction *Call = inst("call");
  Utility::ReplaceList RL;
  // The flag must be set before doIt. With it the call is erased although it may have side
  // effects, whereas the test above shows such a call staying without it.
  RL.mDeferredDelete = true;
  RL.add(Call, ConstantInt::get(Type::getInt32Ty(Ctx), 1));
  // The PHI's only other user is itself through %p.next: replacing its uses
  // leaves it live without the flag, deleted with it.
  RL.add(inst("p"), ConstantInt::get(Type::getInt32Ty(Ctx), 0));
  RL.doIt();
  EXPECT_EQ(inst("call"), nullptr);
  EXPECT_EQ(inst("p"), nullptr);
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, ReplaceListSkipsPairsWhoseValueWasTakenAlong) {
  parse(R"(
define i32 @f(i32 %x) {
  %a = add i32 %x, 1
  %b = add i32 %a, 2
  ret i32 %b
}
)");
  Utility::ReplaceList RL;
  // Replacing %b leaves %a dead, so it is erased before its own pair runs.
  RL.add(inst("b"), ConstantInt::get(Type::getInt32Ty(Ctx), 3));
  RL.add(inst("a"), ConstantInt::get(Type::getInt32Ty(Ctx), 4));
  // The first pair turns the return value into 3 and erases %b, which takes the now unused %a
  // along. The second pair must notice that its value is gone and not touch the freed instruction.
  RL.doIt();
  EXPECT_EQ(inst("a"), nullptr);
  EXPECT_EQ(inst("b"), nullptr);
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, ReplaceAllCalls) {
  parse(R"(
declare i32 @target(i32) readnone nounwind willreturn
declare i32 @effect(i32)
declare void @take(i32 (i32)*)
define i32 @f(i32 %x) {
  %a = call i32 @target(i32 %x)
  %b = call i32 @target(i32 %a)
  call void @take(i32 (i32)* @target)
  %e = call i32 @effect(i32 %b)
  ret i32 %e
}
define void @unused() {
  ret void
}
)");
  std::string Before = text();
  // A function without callers is the empty case: the module text must stay the same.
  Utility::ReplaceAllCalls(*M->getFunction("unused"),
                           UndefValue::get(Type::getVoidTy(Ctx)));
  EXPECT_EQ(text(), Before);

  // The attributes on @target make an unused call to it removable, so both calls vanish once their
  // uses read 5. This includes %b, whose argument was the result of %a.
  Utility::ReplaceAllCalls(*M->getFunction("target"),
                           ConstantInt::get(Type::getInt32Ty(Ctx), 5));
  EXPECT_EQ(inst("a"), nullptr);
  EXPECT_EQ(inst("b"), nullptr);
  // Passing the function along is no call of it.
  EXPECT_FALSE(M->getFunction("target")->use_empty());

  // A call that may have effects loses its uses but stays.
  Instruction *Effect = inst("e");
  Utility::ReplaceAllCalls(*M->getFunction("effect"),
                           ConstantInt::get(Type::getInt32Ty(Ctx), 6));
  EXPECT_EQ(inst("e"), Effect);
  EXPECT_TRUE(Effect->use_empty());
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, RecursivelyDeleteInstructions) {
  parse(R"(
declare i32 @effect()
define i32 @f(i32 %x) {
  %call = call i32 @effect()
  %a = add i32 %call, 1
  %b = add i32 %x, 2
  %c = mul i32 %b, 3
  %live = add i32 %x, 4
  %d = add i32 %live, 5
  ret i32 %live
}
)");
  // %call is listed before its user and is not trivially dead: it goes in a
  // second pass. %b goes as a dead operand of %c; %live is still used.
  Instruction *List[] = {inst("call"), inst("a"), inst("c"), inst("live"),
                         inst("d")};
  // In the first pass %call is still used by %a and stays, %a goes, %c goes with its operand %b,
  // and %d goes. The second pass takes %call, now unused. That makes five, with %b counted
  // although it was not listed, while %live is kept by the return.
  EXPECT_EQ(Utility::RecursivelyDeleteInstructions(List), 5u);
  for (const char *Name : {"call", "a", "b", "c", "d"})
    EXPECT_EQ(inst(Name), nullptr) << Name;
  EXPECT_NE(inst("live"), nullptr);
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, CopyMetaData) {
  parse(R"(
define i32 @f(i32 %x) !dbg !4 {
  %src = add i32 %x, 1, !dbg !8, !kvt.tag !9
  %plain = add i32 %x, 2
  %d0 = add i32 %x, 3
  %d1 = add i32 %x, 4, !kvt.tag !10
  %d2 = add i32 %x, 5
  %d3 = add i32 %x, 6
  ret i32 %src, !dbg !8
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, producer: "t", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!8 = !DILocation(line: 3, column: 7, scope: !4)
!9 = !{!"a"}
!10 = !{!"b"}
)");
  // Custom metadata kinds are numbered per context, so the number is looked up by name.
  unsigned Tag = Ctx.getMDKindID("kvt.tag");
  Instruction *Src = inst("src"), *Plain = inst("plain");
  Instruction *D0 = inst("d0"), *D1 = inst("d1"), *D2 = inst("d2"),
              *D3 = inst("d3");

  // Nothing to copy: the destination keeps what it has.
  MDNode *D1Tag = D1->getMetadata(Tag);
  ASSERT_NE(D1Tag, nullptr);
  // %plain has neither a tag nor a debug location, so the tag on %d1 must not be cleared.
  Utility::CopyMetaData(Plain, D1);
  EXPECT_EQ(D1->getMetadata(Tag), D1Tag);
  EXPECT_FALSE(D1->getDebugLoc());

  // The count gives the number of further destinations after the first, here %d1 and %d2, and must
  // match the arguments that follow. The tag that %d1 already had is overwritten by that of %src.
  Utility::CopyMetaData(Src, D0, 2, D1, D2);
  for (Instruction *D : {D0, D1, D2}) {
    EXPECT_EQ(D->getMetadata(Tag), Src->getMetadata(Tag)) << D->getName().str();
    EXPECT_EQ(D->getDebugLoc(), Src->getDebugLoc()) << D->getName().str();
  }
  // An instruction not named as a destination stays untouched.
  EXPECT_EQ(D3->getMetadata(Tag), nullptr);
  // This form takes the further destinations as an array; an empty one still leaves %d3 to be
  // filled.
  Utility::CopyMetaData(Src, D3, ArrayRef<Instruction *>());
  EXPECT_EQ(D3->getDebugLoc(), Src->getDebugLoc());
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(Lists, InvalidateModule) {
  parse(R"(
define void @k() {
  ret void
}
!opencl.kernels = !{!0}
!opencl.ocl.version = !{!1}
!0 = !{void ()* @k}
!1 = !{i32 1, i32 2}
)");
  // Only the kernel list is removed; other named metadata, such as the version, stays.
  Utility::InvalidateModule(*M);
  EXPECT_EQ(M->getNamedMetadata("opencl.kernels"), nullptr);
  EXPECT_NE(M->getNamedMetadata("opencl.ocl.version"), nullptr);
  std::string Before = text();
  // With the list already gone, a second call must do nothing.
  Utility::InvalidateModule(*M);
  EXPECT_EQ(text(), Before);
}

} // namespace
