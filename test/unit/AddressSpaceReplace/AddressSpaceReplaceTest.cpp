//===- AddressSpaceReplaceTest.cpp - Moving pointers to another space -----===//
//
// Each case moves %old (mostly a generic pointer made from a global one) to
// %new in address space 1; every result must verify, and apart from the
// users that must keep a cast back, nothing generic may remain.
//
//===----------------------------------------------------------------------===//

#include "Utility.h"
#include "test/common/ParseIR.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/ValueSymbolTable.h"

#include "gtest/gtest.h"

#include <functional>

using namespace llvm;
using namespace vxtest;

namespace {

// Looks a value up in the function's own symbol table, which holds arguments, blocks and
// instructions but not globals. The result is null when no value has that name, so most checks
// wrap it in dyn_cast_or_null. After a replacement a name such as "p" is expected to lead to the
// rebuilt instruction, which is how the checks find it without keeping pointers from before the
// run.
Value *named(Function &F, StringRef Name) {
  return F.getValueSymbolTable()->lookup(Name);
}

// Adds one for each instruction with this opcode, so old and rebuilt copies count alike. The
// checks use that to show that the old instruction went away: a leftover load would make the count
// 2 instead of 1.
unsigned countOpcode(Function &F, unsigned Opcode) {
  unsigned N = 0;
  for (Instruction &I : instructions(F))
    N += I.getOpcode() == Opcode;
  return N;
}

// Instructions whose own type or pointer operand is in the generic space.
unsigned genericValues(Function &F) {
  // Address space 4 is the generic space in these modules. A vector of pointers is not a pointer
  // type and is not counted.
  auto Generic = [](Type *T) {
    return T->isPointerTy() && T->getPointerAddressSpace() == 4;
  };
  unsigned N = 0;
  for (Instruction &I : instructions(F)) {
    // An instruction adds at most one: a load that yields a generic pointer is counted for its
    // result and its address is not looked at. Stores have no result, so just their address
    // counts, not a generic pointer they store. Function arguments, compares and void calls with
    // generic operands add nothing themselves, but an instruction that feeds them, such as a
    // remaining %old, does.
    if (Generic(I.getType()))
      ++N;
    else if (auto *L = dyn_cast<LoadInst>(&I))
      N += Generic(L->getPointerOperandType());
    else if (auto *S = dyn_cast<StoreInst>(&I))
      N += Generic(S->getPointerOperandType());
  }
  return N;
}

// One row of the parameterized test. Body is parsed right after Common, so it may call what Common
// declares and must not define those names again.
struct Case {
  // Becomes the last part of the gtest name, so it has to be unique in the table and made of
  // letters, digits and underscores.
  const char *Name;
  const char *Body; // defines @f with %old and %new
  // Generic values allowed to remain (casts back for callers that want one).
  unsigned GenericLeft;
  // Runs after the module was verified and the generic values were counted. An ASSERT in it ends
  // just this function, not the test that called it.
  std::function<void(Function &)> Check;
};

// Declarations put in front of each Body. The vload4 and vstore4 names carry the generic space in
// their mangling (PU3AS4), so moving their pointer argument needs another declaration, while use
// and printf keep theirs.
const char *const Common = R"(
declare spir_func void @use(float addrspace(4)*)
declare spir_func i32 @printf(i8 addrspace(2)*, ...)
@fmt = internal addrspace(2) constant [3 x i8] c"%p\00"
declare spir_func <4 x float> @_Z6vload4mPU3AS4Kf(i64, float addrspace(4)*)
declare spir_func void @_Z7vstore4Dv4_fmPU3AS4f(<4 x float>, i64, float addrspace(4)*)
)";

// Each row pairs one kind of user of %old with the shape expected after the move. The third field
// is the exact number genericValues must return, so a row with 0 also proves that %old itself was
// erased.
const Case Cases[] = {
    {"GEPLoadStore",
     R"(
define spir_func void @f(float addrspace(1)* %new, i64 %i) {
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  %p = getelementptr inbounds float, float addrspace(4)* %old, i64 %i
  %v = load float, float addrspace(4)* %p, align 4, !tbaa !0
  %w = fadd float %v, 1.0
  store volatile float %w, float addrspace(4)* %p, align 8
  ret void
}
!0 = !{!1, !1, i64 0}
!1 = !{!"float", !2, i64 0}
!2 = !{!"root"}
)",
     0,
     [](Function &F) {
       // The name p now belongs to the rebuilt GEP. Its base must be %new directly, and flags that
       // are not part of the operands, here inbounds, have to be carried over by hand when an
       // instruction is created anew.
       auto *P = dyn_cast_or_null<GetElementPtrInst>(named(F, "p"));
       ASSERT_TRUE(P);
       EXPECT_EQ(P->getPointerOperand(), named(F, "new"));
       EXPECT_TRUE(P->isInBounds());
       auto *V = dyn_cast_or_null<LoadInst>(named(F, "v"));
       ASSERT_TRUE(V);
       EXPECT_EQ(V->getPointerOperand(), P);
       EXPECT_TRUE(V->getMetadata(LLVMContext::MD_tbaa));
       // The load asks for 4 and the store for 8, so an alignment taken from the type or from the
       // other access would show up in one of the two checks.
       EXPECT_EQ(V->getAlign().value(), 4u);
       // A store has no name to look up, so the function is searched for it. The loop keeps the
       // last one found, and the store count of 1 below shows that it is the only one.
       StoreInst *S = nullptr;
       for (Instruction &I : instructions(F))
         if (auto *SI = dyn_cast<StoreInst>(&I))
           S = SI;
       ASSERT_TRUE(S);
       EXPECT_TRUE(S->isVolatile());
       EXPECT_EQ(S->getAlign().value(), 8u);
       EXPECT_EQ(S->getPointerOperand(), P);
       EXPECT_EQ(countOpcode(F, Instruction::GetElementPtr), 1u);
       EXPECT_EQ(countOpcode(F, Instruction::Load), 1u);
       EXPECT_EQ(countOpcode(F, Instruction::Store), 1u);
     }},
    {"LoopCarriedPHI",
     R"(
define spir_func float @f(float addrspace(1)* %new, i64 %n) {
entry:
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  br label %loop
loop:
  %p = phi float addrspace(4)* [ %old, %entry ], [ %next, %loop ]
  %i = phi i64 [ 0, %entry ], [ %i1, %loop ]
  %s = phi float [ 0.0, %entry ], [ %s1, %loop ]
  %v = load float, float addrspace(4)* %p
  %s1 = fadd float %s, %v
  %next = getelementptr float, float addrspace(4)* %p, i64 1
  %i1 = add i64 %i, 1
  %c = icmp ult i64 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret float %s1
}
)",
     0,
     [](Function &F) {
       // The phi uses %next and %next uses the phi, so neither can be finished before the other.
       // The rebuilt pair must close the same loop: %new comes in from the entry block, the new
       // GEP over the back edge, and that GEP starts from the new phi.
       auto *P = dyn_cast_or_null<PHINode>(named(F, "p"));
       ASSERT_TRUE(P);
       EXPECT_EQ(P->getType()->getPointerAddressSpace(), 1u);
       EXPECT_EQ(P->getIncomingValueForBlock(&F.getEntryBlock()),
                 named(F, "new"));
       auto *Next = dyn_cast_or_null<GetElementPtrInst>(named(F, "next"));
       ASSERT_TRUE(Next);
       EXPECT_EQ(P->getIncomingValueForBlock(P->getParent()), Next);
       EXPECT_EQ(Next->getPointerOperand(), P);
       EXPECT_EQ(countOpcode(F, Instruction::AddrSpaceCast), 0u);
       // The phis are %p, %i and %s. A fourth would be the old %p, kept alive by the old GEP in
       // its cycle.
       EXPECT_EQ(countOpcode(F, Instruction::PHI), 3u);
     }},
    {"PHICycleThroughTwoNodes",
     R"(
define spir_func void @f(float addrspace(1)* %new, i1 %c) {
entry:
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  br label %a
a:
  %pa = phi float addrspace(4)* [ %old, %entry ], [ %pb, %b ]
  store float 1.0, float addrspace(4)* %pa
  br label %b
b:
  %pb = phi float addrspace(4)* [ %pa, %a ]
  br i1 %c, label %a, label %exit
exit:
  ret void
}
)",
     0,
     [](Function &F) {
       // Here the cycle consists of phis alone. The old %pa and %pb use each other, so their use
       // counts never drop to zero by themselves, and erasing just the values without uses would
       // leave both behind.
       auto *PA = dyn_cast_or_null<PHINode>(named(F, "pa"));
       auto *PB = dyn_cast_or_null<PHINode>(named(F, "pb"));
       ASSERT_TRUE(PA && PB);
       EXPECT_EQ(PB->getIncomingValue(0), PA);
       EXPECT_EQ(PA->getIncomingValueForBlock(PB->getParent()), PB);
       // The old cycle went with the rest.
       EXPECT_EQ(countOpcode(F, Instruction::PHI), 2u);
     }},
    {"CompareAgainstNullAndOther",
     R"(
define spir_func i1 @f(float addrspace(1)* %new, float addrspace(4)* %q) {
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  %isnull = icmp eq float addrspace(4)* %old, null
  %same = icmp ne float addrspace(4)* %q, %old
  %r = and i1 %isnull, %same
  ret i1 %r
}
)",
     0,
     [](Function &F) {
       // Both operands of a compare must have the same type, so the null has to be made again as a
       // null of address space 1.
       auto *N = dyn_cast_or_null<ICmpInst>(named(F, "isnull"));
       ASSERT_TRUE(N);
       EXPECT_EQ(N->getOperand(0), named(F, "new"));
       auto *Null = dyn_cast<ConstantPointerNull>(N->getOperand(1));
       ASSERT_TRUE(Null);
       EXPECT_EQ(Null->getType()->getAddressSpace(), 1u);
       // The other side, %q, is a generic argument that does not come from %old. It is cast down
       // to space 1 to match %new. The result of that cast is not generic, so the row still
       // expects 0. Predicate and operand order stay as they were.
       auto *S = dyn_cast_or_null<ICmpInst>(named(F, "same"));
       ASSERT_TRUE(S);
       EXPECT_EQ(S->getPredicate(), ICmpInst::ICMP_NE);
       EXPECT_EQ(S->getOperand(1), named(F, "new"));
       auto *Q = dyn_cast<AddrSpaceCastInst>(S->getOperand(0));
       ASSERT_TRUE(Q);
       EXPECT_EQ(Q->getPointerOperand(), named(F, "q"));
     }},
    // The select's users are rebuilt first: its compare with the old pointer
    // takes the new one, not a cast of the old one that keeps it alive.
    {"SelectComparedWithTheOldPointer",
     R"(
define spir_func i1 @f(float addrspace(1)* %new, i1 %c) {
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  %s = select i1 %c, float addrspace(4)* null, float addrspace(4)* %old
  %same = icmp eq float addrspace(4)* %s, %old
  ret i1 %same
  uselistorder float addrspace(4)* %old, { 1, 0 }
}
)",
     0,
     [](Function &F) {
       // The uselistorder line in the body swaps the two uses of %old, so the select is reached
       // before the compare. The compare uses both the select and %old and must end up with the
       // rebuilt select on the left and %new on the right.
       auto *S = dyn_cast_or_null<ICmpInst>(named(F, "same"));
       ASSERT_TRUE(S);
       EXPECT_EQ(S->getOperand(0), named(F, "s"));
       EXPECT_EQ(S->getOperand(1), named(F, "new"));
     }},
    {"PHIComparedWithTheOldPointer",
     R"(
define spir_func i1 @f(float addrspace(1)* %new, i1 %c) {
entry:
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  br i1 %c, label %then, label %join
then:
  br label %join
join:
  %m = phi float addrspace(4)* [ null, %then ], [ %old, %entry ]
  %same = icmp eq float addrspace(4)* %m, %old
  ret i1 %same
  uselistorder float addrspace(4)* %old, { 1, 0 }
}
)",
     0,
     [](Function &F) {
       // The same order of uses as for the select, with a phi as the first user. Its other
       // incoming value is a null, which also has to change to address space 1 for the phi to
       // verify.
       auto *S = dyn_cast_or_null<ICmpInst>(named(F, "same"));
       ASSERT_TRUE(S);
       EXPECT_EQ(S->getOperand(0), named(F, "m"));
       EXPECT_EQ(S->getOperand(1), named(F, "new"));
     }},
    {"VLoadAndVStoreAreRedeclared",
     R"(
define spir_func void @f(float addrspace(1)* %new, i64 %i) {
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  %v = call spir_func <4 x float> @_Z6vload4mPU3AS4Kf(i64 %i, float addrspace(4)* %old)
  call spir_func void @_Z7vstore4Dv4_fmPU3AS4f(<4 x float> %v, i64 %i, float addrspace(4)* %old)
  ret void
}
)",
     0,
     [](Function &F) {
       auto *V = dyn_cast_or_null<CallInst>(named(F, "v"));
       ASSERT_TRUE(V);
       Function *Load = V->getCalledFunction();
       // The expected name is computed from the callee's own type, so name and signature must
       // agree: a declaration that takes a space 1 pointer under the old PU3AS4 name would fail
       // here.
       EXPECT_EQ(Load->getName(),
                 Utility::GetMangledName("vload4", Load->getFunctionType()));
       EXPECT_EQ(V->getArgOperand(1), named(F, "new"));
       // The convention is checked on the call and on the callee. LLVM treats a call whose
       // convention differs from its callee's as undefined behaviour, and the verifier does not
       // report it.
       EXPECT_EQ(V->getCallingConv(), CallingConv::SPIR_FUNC);
       EXPECT_EQ(Load->getCallingConv(), CallingConv::SPIR_FUNC);
       // vstore4 returns void and has no name, so it is found as the call that is not V. An old
       // vstore4 left behind would keep %old alive, which the expected count of 0 rules out.
       CallInst *Store = nullptr;
       for (Instruction &I : instructions(F))
         if (auto *CI = dyn_cast<CallInst>(&I))
           if (CI != V)
             Store = CI;
       ASSERT_TRUE(Store);
       EXPECT_EQ(Store->getCalledFunction()->getName(),
                 Utility::GetMangledName(
                     "vstore4", Store->getCalledFunction()->getFunctionType()));
       // The stored vector must be the result of the rebuilt vload4, so the uses of the old call's
       // result were moved over too.
       EXPECT_EQ(Store->getArgOperand(0), V);
       EXPECT_EQ(Store->getArgOperand(2), named(F, "new"));
     }},
    {"OtherCalleesGetACastBack",
     R"(
define spir_func void @f(float addrspace(1)* %new) {
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  call spir_func void @use(float addrspace(4)* %old)
  ret void
}
)",
     2, // the cast back, and %old, which no rebuilt user left dead
     [](Function &F) {
       // The callee keeps its generic parameter, so the call needs a generic pointer made from
       // %new. The body's %old is itself a cast of %new and would satisfy the operand check below;
       // the expected count of 2 is what shows that a separate cast was added.
       CallInst *Use = nullptr;
       for (Instruction &I : instructions(F))
         if (auto *CI = dyn_cast<CallInst>(&I))
           Use = CI;
       ASSERT_TRUE(Use);
       EXPECT_EQ(Use->getCalledFunction()->getName(), "use");
       auto *Back = dyn_cast<AddrSpaceCastInst>(Use->getArgOperand(0));
       ASSERT_TRUE(Back);
       EXPECT_EQ(Back->getPointerOperand(), named(F, "new"));
     }},
    {"PrintfTakesTheNewPointer",
     R"(
define spir_func void @f(float addrspace(1)* %new) {
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  %r = call spir_func i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr ([3 x i8], [3 x i8] addrspace(2)* @fmt, i64 0, i64 0), float addrspace(4)* %old)
  ret void
}
)",
     0,
     [](Function &F) {
       auto *R = dyn_cast_or_null<CallInst>(named(F, "r"));
       ASSERT_TRUE(R);
       // Variadic arguments need no new declaration.
       EXPECT_EQ(R->getCalledFunction()->getName(), "printf");
       // Argument 0 is the format, the one fixed parameter. Argument 1 falls under the ellipsis,
       // so its type may change without touching the declaration.
       EXPECT_EQ(R->getArgOperand(1), named(F, "new"));
     }},
    {"SelectCastsAndStoredPointer",
     R"(
define spir_func float addrspace(4)* @f(float addrspace(1)* %new, float addrspace(4)* %q, i1 %c, i32 addrspace(4)* addrspace(1)* %slot) {
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  %s = select i1 %c, float addrspace(4)* %old, float addrspace(4)* %q
  %b = bitcast float addrspace(4)* %s to i32 addrspace(4)*
  %x = load i32, i32 addrspace(4)* %b
  %n = ptrtoint float addrspace(4)* %old to i64
  store i32 addrspace(4)* %b, i32 addrspace(4)* addrspace(1)* %slot
  %back = addrspacecast float addrspace(4)* %old to float addrspace(1)*
  store float 0.0, float addrspace(1)* %back
  ret float addrspace(4)* %old
}
)",
     2, // the stored %b and the returned pointer, cast back
     [](Function &F) {
       // The select mixes %old with the unrelated %q. It moves to space 1 as a whole, and so does
       // the bitcast %b that the load reads through.
       auto *S = dyn_cast_or_null<SelectInst>(named(F, "s"));
       ASSERT_TRUE(S);
       EXPECT_EQ(S->getTrueValue(), named(F, "new"));
       EXPECT_EQ(S->getType()->getPointerAddressSpace(), 1u);
       auto *B = dyn_cast_or_null<BitCastInst>(named(F, "b"));
       ASSERT_TRUE(B);
       EXPECT_EQ(B->getType()->getPointerAddressSpace(), 1u);
       // The integer is taken from %new itself, with no cast back to the generic space first.
       auto *N = dyn_cast_or_null<PtrToIntInst>(named(F, "n"));
       ASSERT_TRUE(N);
       EXPECT_EQ(N->getPointerOperand(), named(F, "new"));
       // The cast to the new space is the new pointer itself.
       EXPECT_FALSE(named(F, "back"));
       // The function's return type is still generic, so the return must get %new through a cast.
       // The other generic value left is the one made for the store into %slot, whose element type
       // is a generic pointer as well.
       auto *Ret = cast<ReturnInst>(F.back().getTerminator());
       auto *RetCast = dyn_cast<AddrSpaceCastInst>(Ret->getReturnValue());
       ASSERT_TRUE(RetCast);
       EXPECT_EQ(RetCast->getPointerOperand(), named(F, "new"));
     }},
    {"AtomicsFollowThePointer",
     R"(
define spir_func i32 @f(i32 addrspace(1)* %new) {
  %old = addrspacecast i32 addrspace(1)* %new to i32 addrspace(4)*
  %x = cmpxchg weak volatile i32 addrspace(4)* %old, i32 0, i32 1 syncscope("workgroup") acq_rel monotonic
  %y = atomicrmw umax i32 addrspace(4)* %old, i32 7 seq_cst
  %z = load atomic i32, i32 addrspace(4)* %old acquire, align 4
  %x0 = extractvalue { i32, i1 } %x, 0
  %r0 = add i32 %x0, %y
  %r = add i32 %r0, %z
  ret i32 %r
}
)",
     0,
     [](Function &F) {
       // A cmpxchg has many properties beside its operands, and each would quietly fall back to a
       // default if the rebuild forgot it: weak, volatile, two separate orderings and the
       // synchronization scope.
       auto *X = dyn_cast_or_null<AtomicCmpXchgInst>(named(F, "x"));
       ASSERT_TRUE(X);
       EXPECT_EQ(X->getPointerOperand(), named(F, "new"));
       EXPECT_TRUE(X->isWeak());
       EXPECT_TRUE(X->isVolatile());
       EXPECT_EQ(X->getSuccessOrdering(), AtomicOrdering::AcquireRelease);
       EXPECT_EQ(X->getFailureOrdering(), AtomicOrdering::Monotonic);
       // The number given to the "workgroup" scope is assigned by the context, so the check just
       // rules out System, the scope an instruction has when none is given.
       EXPECT_NE(X->getSyncScopeID(), SyncScope::System);
       auto *Y = dyn_cast_or_null<AtomicRMWInst>(named(F, "y"));
       ASSERT_TRUE(Y);
       EXPECT_EQ(Y->getOperation(), AtomicRMWInst::UMax);
       EXPECT_EQ(Y->getOrdering(), AtomicOrdering::SequentiallyConsistent);
       // The load is atomic, so its ordering must survive; a plain load from %new would verify
       // just as well.
       auto *Z = dyn_cast_or_null<LoadInst>(named(F, "z"));
       ASSERT_TRUE(Z);
       EXPECT_EQ(Z->getOrdering(), AtomicOrdering::Acquire);
     }},
};

// Holds no state of its own. It exists to bind the Case parameter to the test below.
class AddressSpaceReplaceCase : public ::testing::TestWithParam<Case> {};

// Runs each case twice, once letting AddressSpaceReplace erase the old users itself and once with
// a list that the caller runs. Both ways must end in the same function, so the same expectations
// serve for both.
TEST_P(AddressSpaceReplaceCase, RebuildsForTheNewSpaceAndVerifies) {
  for (bool CallerList : {false, true}) {
    SCOPED_TRACE(CallerList ? "caller's delete list" : "local delete list");
    // Context and module are made anew for each round because the replacement changes the module
    // in place. The context is declared first so that it is destroyed last, after the module that
    // refers to it.
    LLVMContext C;
    auto M = parseIR(C, std::string(Common) + GetParam().Body);
    ASSERT_TRUE(M);
    Function &F = *M->getFunction("f");
    // Old may be erased by the replacement, so it is not used again after the call. Later checks
    // look values up by name instead.
    Value *Old = named(F, "old"), *New = named(F, "new");
    ASSERT_TRUE(Old && New);
    if (CallerList) {
      Utility::DeleteList Deleted;
      Utility::AddressSpaceReplace(Old, New, &Deleted);
      // Has to run before the checks. Until then the old users are still in the function and would
      // be counted as leftovers.
      Deleted.doIt();
    } else {
      Utility::AddressSpaceReplace(Old, New);
    }
    // verify returns the verifier's message, so an empty string means the module is well formed
    // and a failure prints the reason.
    EXPECT_EQ(verify(*M), "");
    EXPECT_EQ(genericValues(F), GetParam().GenericLeft);
    GetParam().Check(F);
  }
}

INSTANTIATE_TEST_SUITE_P(Users, AddressSpaceReplaceCase,
                         ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case> &I) {
                           // Uses the case name in place of an index, which gives test names such
                           // as
                           // Users/AddressSpaceReplaceCase.RebuildsForTheNewSpaceAndVerifies/LoopCarriedPHI.
                           return std::string(I.param.Name);
                         });

// Fixes what a caller may rely on when it passes a list: old instructions stay valid until doIt. A
// caller that is walking the function can therefore replace pointers without losing its place.
TEST(AddressSpaceReplace, OldUsersWaitForTheCallersList) {
  LLVMContext C;
  auto M = parseIR(C, R"(
define spir_func float @f(float addrspace(1)* %new) {
  %old = addrspacecast float addrspace(1)* %new to float addrspace(4)*
  %p = getelementptr float, float addrspace(4)* %old, i64 2
  %v = load float, float addrspace(4)* %p
  ret float %v
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  Utility::DeleteList Deleted;
  Utility::AddressSpaceReplace(named(F, "old"), named(F, "new"), &Deleted);
  // Both old users are still there, without uses, until the list runs.
  EXPECT_EQ(countOpcode(F, Instruction::GetElementPtr), 2u);
  // Two loads are the old one and its rebuilt copy. After doIt one of each is left, and the cast
  // %old has gone as well.
  EXPECT_EQ(countOpcode(F, Instruction::Load), 2u);
  Deleted.doIt();
  EXPECT_EQ(countOpcode(F, Instruction::GetElementPtr), 1u);
  EXPECT_EQ(countOpcode(F, Instruction::Load), 1u);
  EXPECT_EQ(countOpcode(F, Instruction::AddrSpaceCast), 0u);
  EXPECT_EQ(verify(*M), "");
}

// Covers users that are constant expressions rather than instructions. Such expressions are
// uniqued and immutable, so their operand cannot just be swapped: new ones have to be formed and
// put into the load and the store. The old pointer is in address space 0 here, so the replacement
// is not tied to the generic space.
TEST(AddressSpaceReplace, ConstantGEPOfAReplacedGlobal) {
  LLVMContext C;
  auto M = parseIR(C, R"(
@old = internal global [4 x float] zeroinitializer
@new = internal addrspace(1) global [4 x float] zeroinitializer
define spir_func float @f() {
  %v = load float, float* getelementptr inbounds ([4 x float], [4 x float]* @old, i64 0, i64 2)
  store float %v, float* bitcast ([4 x float]* @old to float*)
  ret float %v
}
)");
  ASSERT_TRUE(M);
  // The second argument admits globals with internal linkage; without it the lookup returns null
  // for both of these.
  GlobalVariable *Old = M->getGlobalVariable("old", true);
  GlobalVariable *New = M->getGlobalVariable("new", true);
  Utility::AddressSpaceReplace(Old, New);
  EXPECT_EQ(verify(*M), "");
  // The old expressions are gone once nothing uses them.
  EXPECT_TRUE(Old->use_empty());
  Function &F = *M->getFunction("f");
  auto *V = cast<LoadInst>(named(F, "v"));
  // GEPOperator matches a constant expression as well as an instruction, so the check holds
  // whichever form the new address takes.
  auto *GEP = dyn_cast<GEPOperator>(V->getPointerOperand());
  ASSERT_TRUE(GEP);
  EXPECT_EQ(GEP->getPointerOperand(), New);
  EXPECT_EQ(V->getPointerAddressSpace(), 1u);
}

// Covers intrinsics that are overloaded on their pointer types. The parsed text is just a frame;
// the three calls are added through the API because their declarations come from
// getOrDeclareVxIntrinsic for the types given.
TEST(AddressSpaceReplace, AsyncCopyIsRedeclaredAndPtrAddBitcastStays) {
  LLVMContext C;
  auto M = parseIR(C, R"(
define spir_func i32 @f(i32 addrspace(1)* %new, i32 addrspace(3)* %local) {
  %old = addrspacecast i32 addrspace(1)* %new to i32 addrspace(4)*
  %keep = bitcast i32 addrspace(4)* %old to i8 addrspace(4)*
  ret i32 0
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  Value *Old = named(F, "old"), *New = named(F, "new");
  Value *Local = named(F, "local");
  Instruction *Ret = F.getEntryBlock().getTerminator();
  // Declared for the types the call has now, a local destination and a generic source. After the
  // move the source type differs, so another declaration of the same intrinsic is needed.
  Function *Copy = kvt::getOrDeclareVxIntrinsic(
      *M, kvt::zrc_asynccopy, {Local->getType(), Old->getType()});
  ASSERT_TRUE(Copy);
  Type *I32 = Type::getInt32Ty(C);
  auto *Event = CallInst::Create(Copy, {Local, Old, ConstantInt::get(I32, 16)},
                                 "event", Ret);
  // Gives the event a use. The test later finds the new call through the return, which shows that
  // uses of the old result were redirected.
  Ret->setOperand(0, Event);
  auto *Keep = cast<Instruction>(named(F, "keep"));
  Type *I8P2 = PointerType::get(Type::getInt8Ty(C), 2);
  Function *PtrAdd = kvt::getOrDeclareVxIntrinsic(*M, kvt::zrc_ptradd,
                                                  {I8P2, Keep->getType()});
  ASSERT_TRUE(PtrAdd);
  CallInst::Create(PtrAdd, {Keep, ConstantInt::get(I32, 0)}, "ro", Ret);
  auto *I32x16 = FixedVectorType::get(I32, 16);
  // This intrinsic is overloaded on its result as well as its pointer, so redeclaring it must keep
  // the 16-element vector type while the pointer type changes.
  Function *Burst = kvt::getOrDeclareVxIntrinsic(*M, kvt::zrc_burstload,
                                                 {I32x16, Old->getType()});
  ASSERT_TRUE(Burst);
  CallInst::Create(Burst,
                   {Old, ConstantInt::get(I32, 4), ConstantInt::get(I32, 0)},
                   "words", Ret);
  // Checks the hand-built calls before the replacement, so that an error reported afterwards comes
  // from the replacement.
  ASSERT_EQ(verify(*M), "");

  Utility::AddressSpaceReplace(Old, New);
  EXPECT_EQ(verify(*M), "");
  auto *NewEvent =
      dyn_cast<CallInst>(F.getEntryBlock().getTerminator()->getOperand(0));
  ASSERT_TRUE(NewEvent);
  EXPECT_EQ(NewEvent->getName(), "event");
  EXPECT_EQ(kvt::getVxIntrinsic(*NewEvent), kvt::zrc_asynccopy);
  EXPECT_EQ(NewEvent->getArgOperand(0), Local);
  EXPECT_EQ(NewEvent->getArgOperand(1), New);
  // Operands that are not the moved pointer have to pass through unchanged.
  EXPECT_EQ(cast<ConstantInt>(NewEvent->getArgOperand(2))->getZExtValue(), 16u);
  auto *Words = dyn_cast_or_null<CallInst>(named(F, "words"));
  ASSERT_TRUE(Words);
  EXPECT_EQ(kvt::getVxIntrinsic(*Words), kvt::zrc_burstload);
  EXPECT_EQ(Words->getArgOperand(0), New);
  EXPECT_EQ(Words->getType(), I32x16);
  // The bit cast that only feeds the pointer addition keeps the old pointer.
  EXPECT_EQ(named(F, "keep"), Keep);
  // Keep and Old may still be used here because this bitcast was left in place, and its operand in
  // turn keeps Old alive.
  EXPECT_EQ(Keep->getOperand(0), Old);
}

// Queues two pairs and applies them with one doIt, which also empties the list. The first new
// pointer already has a name; the second is unnamed and its old value carries metadata.
TEST(AddressSpaceReplaceList, AppliesPairsWithNamesAndMetadata) {
  LLVMContext C;
  auto M = parseIR(C, R"(
define spir_func float @f(float addrspace(1)* %a1, float addrspace(1)* %b1) {
  %a = addrspacecast float addrspace(1)* %a1 to float addrspace(4)*
  %b = addrspacecast float addrspace(1)* %b1 to float addrspace(4)*, !note !0
  %x = load float, float addrspace(4)* %a
  %y = load float, float addrspace(4)* %b
  %s = fadd float %x, %y
  ret float %s
}
!0 = !{!"moved"}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  Argument *B1 = F.getArg(1);
  // An unnamed new pointer takes the old one's name.
  IRBuilder<> Builder(cast<Instruction>(named(F, "b"))->getNextNode());
  Value *Fresh =
      Builder.CreateGEP(Type::getFloatTy(C), B1, Builder.getInt64(0));
  // Guards the setup: the name check below means something just because Fresh starts without one.
  ASSERT_FALSE(Fresh->hasName());
  Utility::AddressSpaceReplaceList List;
  List.add(named(F, "a"), F.getArg(0));
  List.add(named(F, "b"), Fresh);
  List.doIt();
  EXPECT_TRUE(List.empty());
  EXPECT_EQ(verify(*M), "");
  EXPECT_EQ(genericValues(F), 0u);
  // Names are unique within a function, so Fresh can be called exactly "b" only after the old cast
  // has given that name up.
  EXPECT_EQ(Fresh->getName(), "b");
  EXPECT_EQ(cast<LoadInst>(named(F, "x"))->getPointerOperand(), F.getArg(0));
  EXPECT_EQ(cast<LoadInst>(named(F, "y"))->getPointerOperand(), Fresh);
  // The note was attached to the old %b, so it must have been copied to its replacement.
  EXPECT_TRUE(cast<Instruction>(Fresh)->getMetadata("note"));
}

} // namespace
