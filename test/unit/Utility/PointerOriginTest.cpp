//===- PointerOriginTest.cpp - Samplers, pointer bases, spilling ----------===//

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

// Runs Utility's sampler lookup, pointer base search and spill decision over values of one small
// IR function, with constants built by hand where the IR has none. The fixture parses the IR text
// afresh for each test, value() turns a name into a Value, and tables pair these with expected
// answers. A missing base is a null pointer and an unknown sampler is 0xFFFFFFFF. The str helper
// prints a value as IR, so a failing row shows the instruction concerned.
std::string str(const Value *V) {
  std::string S;
  raw_string_ostream OS(S);
  V->print(OS);
  return OS.str();
}

// The value names are the tables' keys, so renaming one here means renaming it there.
const char *Fixture = R"(
@g1 = global [4 x i32] zeroinitializer
@g2 = global [4 x i32] zeroinitializer
@out = global i32* null

declare i32 @__DuplicateSampler(i32)
declare i32 @other(i32)
declare void @sink(i32*)

define void @f(i32 %smp, i1 %c, i32* %arg) {
entry:
  %d1 = call i32 @__DuplicateSampler(i32 20)
  %d2 = call i32 @__DuplicateSampler(i32 %d1)
  %dn = call i32 @__DuplicateSampler(i32 %smp)
  %o = call i32 @other(i32 7)
  %cast = bitcast [4 x i32]* @g1 to i8*
  %gep = getelementptr i8, i8* %cast, i32 4
  %a = alloca [8 x i32]
  %a0 = getelementptr [8 x i32], [8 x i32]* %a, i32 0, i32 0
  %a1 = getelementptr [8 x i32], [8 x i32]* %a, i32 0, i32 1
  %b = alloca [8 x i32]
  %b0 = getelementptr [8 x i32], [8 x i32]* %b, i32 0, i32 0
  %sel.diff = select i1 %c, [4 x i32]* @g1, [4 x i32]* @g2
  %sel.same = select i1 %c, i32* %a0, i32* %a1
  %as = addrspacecast i32* %a1 to i32 addrspace(4)*
  %cexpr = getelementptr i32, i32* getelementptr ([4 x i32], [4 x i32]* @g2, i32 0, i32 1), i32 1
  %only.load = getelementptr [8 x i32], [8 x i32]* %a, i32 0, i32 2
  %v = load i32, i32* %only.load
  %to.call = getelementptr [8 x i32], [8 x i32]* %b, i32 0, i32 3
  call void @sink(i32* %to.call)
  br i1 %c, label %left, label %right
left:
  br label %join
right:
  br label %join
join:
  %phi.same = phi i32* [ %a0, %left ], [ %a1, %right ]
  %phi.diff = phi i32* [ %a0, %left ], [ %b0, %right ]
  %phi.undef = phi i32* [ undef, %left ], [ %a1, %right ]
  store i32 1, i32* %phi.diff
  br label %loop
loop:
  %p = phi i32* [ %a0, %join ], [ %p.next, %loop ]
  %q = phi i32* [ %a1, %join ], [ %p, %loop ]
  %p.next = getelementptr i32, i32* %q, i32 1
  %x = load i32, i32* %p
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

class PointerOrigin : public ::testing::Test {
protected:
  LLVMContext Ctx;
  // Declared after Ctx because it is built in that context and has to be destroyed before it.
  std::unique_ptr<Module> M = vxtest::parseIR(Ctx, Fixture);

  // Looks among the globals first, then the arguments of f, then its instructions, so a global
  // hides a local of the same name.
  const Value *value(StringRef Name) {
    if (const GlobalVariable *GV = M->getGlobalVariable(Name))
      return GV;
    Function *F = M->getFunction("f");
    for (Argument &A : F->args())
      if (A.getName() == Name)
        return &A;
    for (Instruction &I : instructions(*F))
      if (I.getName() == Name)
        return &I;
    // The failure has to be recorded, because a null base is also a valid expectation and a
    // misspelt name could otherwise pass.
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
};

TEST_F(PointerOrigin, FixtureIsValid) {
  ASSERT_TRUE(M);
  EXPECT_EQ(vxtest::verify(*M), "");
}

// d2 duplicates d1, which duplicates 20, so the lookup goes through both calls to 0x14. An
// argument or a call to another function gives 0xFFFFFFFF, as does 1 shifted left by 100, which
// does not fit in 64 bits.
TEST_F(PointerOrigin, SamplerValues) {
  Type *I32 = Type::getInt32Ty(Ctx), *I64 = Type::getInt64Ty(Ctx);
  struct Row {
    const Value *V;
    unsigned Expected;
  } Rows[] = {
      {value("d1"), 0x14},
      {value("d2"), 0x14},
      {value("dn"), 0xFFFFFFFF},
      {value("smp"), 0xFFFFFFFF},
      {value("o"), 0xFFFFFFFF},
      {ConstantInt::get(I32, 0), 0},
      {ConstantInt::get(I32, 0x22), 0x22},
      {ConstantInt::get(I32, -1), 0xFFFFFFFF},
      {ConstantInt::get(I64, 0xFFFFFFFEu), 0xFFFFFFFE},
      {ConstantInt::get(I64, 0x1FFFFFFFFull), 0xFFFFFFFF},
      {ConstantInt::get(Type::getInt128Ty(Ctx), APInt(128, 1).shl(100)),
       0xFFFFFFFF},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::GetSamplerValue(R.V), R.Expected) << str(R.V);
}

TEST_F(PointerOrigin, OriginalPointers) {
  Type *I32P = Type::getInt32PtrTy(Ctx);
  // An address made from the number 64 belongs to no object, so neither it nor an offset from it
  // has a base.
  Constant *IntToPtr = ConstantExpr::getIntToPtr(
      ConstantInt::get(Type::getInt64Ty(Ctx), 64), I32P);
  // p comes from a0 or p.next, p.next from q, and q from a1 or p. The search must end on this
  // cycle and still find a, where a0 and a1 both lead.
  struct Row {
    const Value *V;
    const Value *Base;
  } Rows[] = {
      {value("gep"), value("g1")},
      {value("a0"), value("a")},
      {value("as"), value("a")},
      {value("sel.diff"), nullptr},
      {value("sel.same"), value("a")},
      {value("cexpr"), value("g2")},
      {value("phi.same"), value("a")},
      {value("phi.diff"), nullptr},
      {value("phi.undef"), value("a")},
      {value("p"), value("a")}, // loop-carried through two PHIs
      {value("q"), value("a")},
      {value("p.next"), value("a")},
      {value("arg"), value("arg")},
      {value("v"), value("v")},
      {IntToPtr, nullptr},
      {ConstantExpr::getGetElementPtr(
           Type::getInt32Ty(Ctx), IntToPtr,
           ConstantInt::get(Type::getInt32Ty(Ctx), 1)),
       nullptr},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::GetOriginalPointer(R.V), R.Base) << str(R.V);
}

// arg must spill although f never uses it, while g1 must not, although a select mixes it with g2.
TEST_F(PointerOrigin, RangeNeedsSpilling) {
  struct Row {
    const char *Name;
    bool Spill;
  } Rows[] = {
      {"only.load", false},               // only loaded from
      {"to.call", true},                  // passed to a call
      {"arg", true},        {"a", true},  // reaches a PHI without a single base
      {"g1", false},        {"p", false}, // a PHI cycle whose users only load
      {"b", true},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::RangeNeedsSpilling(value(R.Name)), R.Spill) << R.Name;
}

} // namespace
