//===- AtomicTablesTest.cpp - The OpenCL 1.x and GLSL atomic bodies -------===//

#include "WriterHarness.h"

#include "test/common/ParseIR.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// The one atomic a written body holds, with its body's other instructions.
struct Body {
  // Holds the last atomic found, or null if there is none. It stands for the whole body only when
  // Atomics is 1, so tests that rely on a single atomic check the count first.
  const Instruction *Atomic = nullptr;
  unsigned Atomics = 0;
};

// Anything that is not an integer constant counts as not zero, so a value known only at run time
// gives false.
bool isZero(const Value *V) {
  const auto *C = dyn_cast<ConstantInt>(V);
  return C && C->isZero();
}

// Only read-modify-write and compare-exchange instructions are counted; atomic loads, atomic
// stores and fences are passed over.
Body bodyOf(const Function &F) {
  Body B;
  for (const Instruction &I : instructions(F))
    if (isa<AtomicRMWInst>(I) || isa<AtomicCmpXchgInst>(I)) {
      B.Atomic = &I;
      ++B.Atomics;
    }
  return B;
}

// Each mangled declaration with the operation its body performs: the
// unsigned overloads (element codes j and m) of min and max compare unsigned.
TEST(AtomicBuiltinTable, EachNameGetsOneMonotonicAtomic) {
  // Operand is empty when the body must use its own value argument, and "1" when the builtin takes
  // no value and the body supplies the constant, as for inc and dec.
  const struct {
    const char *Name, *Type;
    int Operation; // -1 for the compare-exchange
    const char *Operand;
  } Cases[] = {
      {"_Z10atomic_addPU3AS1Vii", "i32 addrspace(1)*", AtomicRMWInst::Add, ""},
      {"_Z8atom_addPU3AS1Vii", "i32 addrspace(1)*", AtomicRMWInst::Add, ""},
      {"_Z10atomic_subPU3AS3Vjj", "i32 addrspace(3)*", AtomicRMWInst::Sub, ""},
      {"_Z10atomic_andPU3AS1Vii", "i32 addrspace(1)*", AtomicRMWInst::And, ""},
      {"_Z9atomic_orPU3AS1Vii", "i32 addrspace(1)*", AtomicRMWInst::Or, ""},
      {"_Z10atomic_xorPU3AS1Vii", "i32 addrspace(1)*", AtomicRMWInst::Xor, ""},
      {"_Z11atomic_xchgPU3AS1Vff", "float addrspace(1)*", AtomicRMWInst::Xchg,
       ""},
      {"_Z10atomic_minPU3AS1Vii", "i32 addrspace(1)*", AtomicRMWInst::Min, ""},
      {"_Z10atomic_minPU3AS1Vjj", "i32 addrspace(1)*", AtomicRMWInst::UMin, ""},
      {"_Z10atomic_maxPU3AS3Vii", "i32 addrspace(3)*", AtomicRMWInst::Max, ""},
      {"_Z10atomic_maxPU3AS3Vjj", "i32 addrspace(3)*", AtomicRMWInst::UMax, ""},
      {"_Z8atom_maxPU3AS1Vmm", "i64 addrspace(1)*", AtomicRMWInst::UMax, ""},
      {"_Z10atomic_incPU3AS3Vi", "i32 addrspace(3)*", AtomicRMWInst::Add, "1"},
      {"_Z10atomic_decPU3AS1Vj", "i32 addrspace(1)*", AtomicRMWInst::Sub, "1"},
      {"_Z14atomic_cmpxchgPU3AS1Viii", "i32 addrspace(1)*", -1, ""},
  };
  for (const auto &C : Cases) {
    // The text before the first space is the element type: "i32 addrspace(1)*" gives "i32".
    std::string Elt = StringRef(C.Type).split(' ').first.str();
    std::string Params = std::string(C.Type);
    std::string Args = std::string(C.Type) + " %p";
    StringRef Name(C.Name);
    // Compare-exchange takes two values after the pointer, inc and dec take none, and the other
    // operations take one.
    unsigned Values = C.Operation == -1 ? 2 : (*C.Operand ? 0 : 1);
    for (unsigned K = 0; K < Values; ++K) {
      Params += ", " + Elt;
      Args += ", " + Elt + " %v";
    }
    // The module declares the builtin and calls it from @k. For atomic_add the call reads "%r =
    // call i32 @_Z10atomic_addPU3AS1Vii(i32 addrspace(1)* %p, i32 %v)".
    std::string IR = "declare " + Elt + " @" + Name.str() + "(" + Params +
                     ")\ndefine " + Elt + " @k(" + C.Type + " %p, " + Elt +
                     " %v) {\n  %r = call " + Elt + " @" + Name.str() + "(" +
                     Args + ")\n  ret " + Elt + " %r\n}\n";
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, IR);
    ASSERT_TRUE(M) << IR;
    EXPECT_TRUE(irwtest::runWriter(*M, {&AtomicBuiltinTable})) << C.Name;
    EXPECT_EQ(vxtest::verify(*M), "") << C.Name;
    // The body is written into the builtin's own declaration, so that function is examined and not
    // its caller @k.
    Function *F = M->getFunction(C.Name);
    ASSERT_FALSE(F->isDeclaration()) << C.Name;
    Body B = bodyOf(*F);
    ASSERT_EQ(B.Atomics, 1u) << C.Name;
    if (C.Operation == -1) {
      const auto *X = dyn_cast<AtomicCmpXchgInst>(B.Atomic);
      ASSERT_TRUE(X) << C.Name;
      EXPECT_EQ(X->getSuccessOrdering(), AtomicOrdering::Monotonic);
      // The caller passes %v twice, but inside the body the two values are separate arguments, so
      // swapping the compare and the new value would be caught.
      EXPECT_EQ(X->getCompareOperand(), F->getArg(1));
      EXPECT_EQ(X->getNewValOperand(), F->getArg(2));
      // The checks below need an AtomicRMWInst, which a compare-exchange is not.
      continue;
    }
    const auto *R = dyn_cast<AtomicRMWInst>(B.Atomic);
    ASSERT_TRUE(R) << C.Name;
    EXPECT_EQ(int(R->getOperation()), C.Operation) << C.Name;
    EXPECT_EQ(R->getOrdering(), AtomicOrdering::Monotonic) << C.Name;
    EXPECT_FALSE(R->hasMetadata("KVT::MemoryScope")) << C.Name;
    if (*C.Operand) {
      // A decrement is therefore a Sub of 1, not an Add of -1.
      const auto *One = dyn_cast<ConstantInt>(R->getValOperand());
      ASSERT_TRUE(One) << C.Name;
      EXPECT_EQ(One->getZExtValue(), 1u) << C.Name;
    } else {
      EXPECT_EQ(R->getValOperand(), F->getArg(1)) << C.Name;
    }
  }
}

// The C11 names belong to the C11 lowering, not to these rows.
TEST(AtomicBuiltinTable, C11NamesMatchNoRow) {
  // The names are given without the "_Z" and length in front. Each is tried against every row, so
  // a match further down the table fails as well.
  for (const char *N :
       {"atomic_fetch_addPU3AS4VU7_Atomicii", "atomic_loadPU3AS4VU7_Atomici",
        "atomic_exchangePU3AS4VU7_Atomicii"})
    for (uint64_t R = 0; R < AtomicBuiltinTable.count; ++R)
      EXPECT_FALSE(MatchBuiltinPattern(N, AtomicBuiltinTable.rows[R].pattern))
          << N << " " << AtomicBuiltinTable.rows[R].pattern;
}

// "atomicCounter" is a prefix of the two longer counter names.
TEST(GLSLAtomicBuiltinTable, CounterRowsComeFirst) {
  // Searches from row 0 and returns the first match, or -1 if no row matches. With overlapping
  // patterns the row order decides the answer.
  auto RowOf = [](const char *Name) -> int {
    for (uint64_t R = 0; R < GLSLAtomicBuiltinTable.count; ++R)
      if (MatchBuiltinPattern(Name, GLSLAtomicBuiltinTable.rows[R].pattern))
        return int(R);
    return -1;
  };
  EXPECT_EQ(RowOf("atomicCounterIncrement"), 9);
  EXPECT_EQ(RowOf("atomicCounterDecrement"), 10);
  // The plain counter pattern sits in the last of the 12 rows; ahead of rows 9 and 10 it would
  // claim the increment and decrement names too.
  EXPECT_EQ(RowOf("atomicCounter"), 11);
  EXPECT_EQ(RowOf("atomicCompSwap"), 3);
  // The row numbers above and both counts are fixed, so adding or moving a row means updating this
  // test.
  EXPECT_EQ(GLSLAtomicBuiltinTable.count, 12u);
  EXPECT_EQ(AtomicBuiltinTable.count, 11u);
}

// The counter decrement returns the new value, the counter read adds 0.
TEST(GLSLAtomicBuiltinTable, CounterBodies) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i32 @_Z22atomicCounterDecrementPU3AS1j(i32 addrspace(1)*)
declare i32 @_Z13atomicCounterPU3AS1j(i32 addrspace(1)*)
define i32 @k(i32 addrspace(1)* %p) {
  %a = call i32 @_Z22atomicCounterDecrementPU3AS1j(i32 addrspace(1)* %p)
  %b = call i32 @_Z13atomicCounterPU3AS1j(i32 addrspace(1)* %p)
  %r = add i32 %a, %b
  ret i32 %r
}
)");
  ASSERT_TRUE(M);
  EXPECT_TRUE(irwtest::runWriter(*M, {&GLSLAtomicBuiltinTable}));
  EXPECT_EQ(vxtest::verify(*M), "");
  Function *Dec = M->getFunction("_Z22atomicCounterDecrementPU3AS1j");
  // The cast also accepts null, so a body without any atomic fails the assertion below instead of
  // crashing.
  const auto *Sub = dyn_cast_or_null<AtomicRMWInst>(bodyOf(*Dec).Atomic);
  ASSERT_TRUE(Sub);
  EXPECT_EQ(Sub->getOperation(), AtomicRMWInst::Sub);
  // atomicrmw yields the value from before the operation, so the body needs a second, ordinary
  // subtraction. For a counter of 5 the atomic yields 5 and stores 4, and the function returns 5 -
  // 1 = 4.
  const auto *Ret = cast<ReturnInst>(Dec->back().getTerminator());
  const auto *New = dyn_cast<BinaryOperator>(Ret->getReturnValue());
  ASSERT_TRUE(New);
  EXPECT_EQ(New->getOpcode(), Instruction::Sub);
  EXPECT_EQ(New->getOperand(0), Sub);
  Function *Read = M->getFunction("_Z13atomicCounterPU3AS1j");
  const auto *Add = dyn_cast_or_null<AtomicRMWInst>(bodyOf(*Read).Atomic);
  ASSERT_TRUE(Add);
  EXPECT_EQ(Add->getOperation(), AtomicRMWInst::Add);
  // Adding 0 leaves the counter as it was, and the old value that the atomic yields is then the
  // current one.
  EXPECT_TRUE(isZero(Add->getValOperand()));
}

} // namespace
