//===- CoercedArgumentFixupTest.cpp - Real signatures, same results -------===//

#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/unit/IRPasses/CallGraphFixture.h"

#include "utility/InvalidInput.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <cstring>

using namespace llvm;

namespace {

// Hand-written RenderScript-style functions, each called from a plain
// function with a host-friendly signature.
const char *Coerced = R"(
target datalayout = "e-m:e-i64:64-i128:128-n32:64-S128"
%struct.T = type { float, float, float }

; An i64 standing for a float2, read back through a temporary.
define float @_Z3sumDv2_f(i64 %v.coerce) {
  %tmp = alloca i64, align 8
  store i64 %v.coerce, i64* %tmp, align 8
  %c = bitcast i64* %tmp to <2 x float>*
  %v = load <2 x float>, <2 x float>* %c, align 8
  %x = extractelement <2 x float> %v, i32 0
  %y = extractelement <2 x float> %v, i32 1
  %y2 = fmul float %y, 2.0
  %s = fadd float %x, %y2
  ret float %s
}
define float @call_sum(i64 %a) {
  %r = call float @_Z3sumDv2_f(i64 %a)
  ret float %r
}

; A 12-byte structure stored through a cast into its own temporary, with
; an argument that nothing uses after it.
define float @_Z4dot31Ti([3 x float] %t.coerce, i32 %unused) {
  %t = alloca %struct.T, align 4
  %c = bitcast %struct.T* %t to [3 x float]*
  store [3 x float] %t.coerce, [3 x float]* %c, align 4
  %px = getelementptr %struct.T, %struct.T* %t, i32 0, i32 0
  %pz = getelementptr %struct.T, %struct.T* %t, i32 0, i32 2
  %x = load float, float* %px
  %z = load float, float* %pz
  %s = fsub float %x, %z
  ret float %s
}
define float @call_dot3(float %a, float %b, float %c) {
  %1 = insertvalue [3 x float] undef, float %a, 0
  %2 = insertvalue [3 x float] %1, float %b, 1
  %3 = insertvalue [3 x float] %2, float %c, 2
  %r = call float @_Z4dot31Ti([3 x float] %3, i32 0)
  ret float %r
}

; The truncation is read twice: the argument keeps its type.
define i32 @_Z5lowerDv2_s(i64 %v.coerce) {
  %t = trunc i64 %v.coerce to i32
  %b = bitcast i32 %t to <2 x i16>
  %e = extractelement <2 x i16> %b, i32 1
  %z = zext i16 %e to i32
  %r = add i32 %z, %t
  ret i32 %r
}
define i32 @call_lower(i64 %a) {
  %r = call i32 @_Z5lowerDv2_s(i64 %a)
  ret i32 %r
}

; The coerced argument is not the first and carries attributes of its own.
define void @_Z5scalePfDv2_f(float* nocapture %out, i64 noundef %v.coerce) {
  %v = bitcast i64 %v.coerce to <2 x float>
  %x = extractelement <2 x float> %v, i32 0
  %y = extractelement <2 x float> %v, i32 1
  %p = fmul float %x, %y
  store float %p, float* %out
  ret void
}
define void @call_scale(float* %out, i64 %a) {
  call void @_Z5scalePfDv2_f(float* %out, i64 %a)
  ret void
}
)";

// Copies the bits without converting them. Lo takes the low word, which is element 0 of a <2 x
// float> in the little-endian layout of the module: (1.5f, 2.0f) gives 0x400000003FC00000.
uint64_t packFloats(float Lo, float Hi) {
  uint32_t A, B;
  std::memcpy(&A, &Lo, 4);
  std::memcpy(&B, &Hi, 4);
  return uint64_t(A) | uint64_t(B) << 32;
}

// Rewrites M in place and expects it to verify afterwards; the result says whether the pass
// reported a change.
bool fixup(Module &M) {
  return vxtest::runPasses(M, {createCoercedArgumentFixupPass()});
}

// Calls go through the call_ wrappers, whose own signatures need no coercion, so the same host
// call works on both benches even though the callees change type. Results are checked against
// values computed here as well as against the old module, so a mistake shared by both benches
// would still show.
TEST(CoercedArgumentFixup, SameResultsOnTheBench) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, Coerced);
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Before(*M);
  ASSERT_TRUE(Before.ok()) << Before.error();
  // Before has to be compiled by now, since this changes the module it was built from.
  ASSERT_TRUE(fixup(*M));
  vxbench::ExecutionBench After(*M);
  ASSERT_TRUE(After.ok()) << After.error();

  // The first pair gives 5.5 from call_sum, 3 from call_scale and -0.5 from call_dot3. In the last
  // pair the product overflows to minus infinity, which still compares equal.
  const float Pairs[][2] = {{1.5f, 2.0f}, {-3.0f, 0.25f}, {1e30f, -1e30f}};
  for (auto &P : Pairs) {
    uint64_t V = packFloats(P[0], P[1]);
    // Doubling only the second element makes the order count: 1.5 and 2.0 give 5.5, but swapped
    // halves would give 5.
    EXPECT_EQ(After.call<float(uint64_t)>("call_sum", V), P[0] + P[1] * 2);
    EXPECT_EQ(After.call<float(uint64_t)>("call_sum", V),
              Before.call<float(uint64_t)>("call_sum", V));
    float OutBefore = 0, OutAfter = 0;
    Before.call<void(float *, uint64_t)>("call_scale", &OutBefore, V);
    After.call<void(float *, uint64_t)>("call_scale", &OutAfter, V);
    EXPECT_EQ(OutAfter, P[0] * P[1]);
    EXPECT_EQ(OutAfter, OutBefore);
    // The callee reads fields 0 and 2 only, so 7.0f must not show in the result; it would if the
    // fields moved by one.
    EXPECT_EQ(
        After.call<float(float, float, float)>("call_dot3", P[0], 7.0f, P[1]),
        P[0] - P[1]);
  }
  // The first value has a zero low word and must give 0, which shows that the high word stays out.
  // For the second, T is 0x90abcdef, and adding its upper half 0x90ab gives 0x90ac5e9a.
  for (uint64_t V : {0x0003000500000000ull, 0x1234567890abcdefull}) {
    uint32_t T = uint32_t(V);
    EXPECT_EQ(After.call<uint32_t(uint64_t)>("call_lower", V), (T >> 16) + T);
    EXPECT_EQ(After.call<uint32_t(uint64_t)>("call_lower", V),
              Before.call<uint32_t(uint64_t)>("call_lower", V));
  }
}

TEST(CoercedArgumentFixup, SignaturesAndAttributes) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, Coerced);
  ASSERT_TRUE(M);
  ASSERT_TRUE(fixup(*M));
  // Looks the function up by name at each call, so the rewritten function has to keep the name of
  // the old one.
  auto Params = [&](StringRef Name) {
    std::string S;
    raw_string_ostream OS(S);
    M->getFunction(Name)->getFunctionType()->print(OS);
    return OS.str();
  };
  EXPECT_EQ(Params("_Z3sumDv2_f"), "float (<2 x float>)");
  EXPECT_EQ(Params("_Z4dot31Ti"), "float (%struct.T, i32)");
  EXPECT_EQ(Params("_Z5lowerDv2_s"), "i32 (i64)");
  EXPECT_EQ(Params("_Z5scalePfDv2_f"), "void (float*, <2 x float>)");

  // Parameter attributes stay where the type did: the first parameter's
  // stay its own, the retyped one has none.
  Function *Scale = M->getFunction("_Z5scalePfDv2_f");
  EXPECT_TRUE(Scale->hasParamAttribute(0, Attribute::NoCapture));
  // In the source noundef sits on the second parameter. Finding it here would mean that the
  // attributes had slipped by one place.
  EXPECT_FALSE(Scale->hasParamAttribute(0, Attribute::NoUndef));
  EXPECT_FALSE(Scale->getAttributes().getParamAttrs(1).hasAttributes());

  // The structure arrives through its own temporary, stored at the
  // temporary's alignment (its size, 12, is none).
  Function *Dot = M->getFunction("_Z4dot31Ti");
  for (Instruction &I : instructions(*Dot))
    if (auto *S = dyn_cast<StoreInst>(&I)) {
      // The whole structure is stored in one piece, straight from the retyped argument, with no
      // array value in between.
      EXPECT_EQ(S->getValueOperand(), Dot->getArg(0));
      EXPECT_EQ(S->getAlign().value(), 4u);
    }
}

struct DeclarationCase {
  // Declared is a list of IR parameter types, pasted both into the declaration and into the
  // caller's own parameter list. After is the complete function type as LLVM prints it.
  const char *Name, *Declared, *After;
};

// The mangled name decides over the declared type. In _Z3fooDv3_fS_, Dv3_f is a vector of three
// floats and S_ refers back to it, so two declared <4 x float> parameters both become <3 x float>.
TEST(CoercedArgumentFixup, DeclarationsTakeTheirMangledTypes) {
  // Substitutions, address spaces and qualifiers are read; a structure the
  // module does not name, or a name that cannot be read, keeps the declared
  // type.
  const DeclarationCase Cases[] = {
      {"_Z3fooDv3_fS_", "<4 x float>, <4 x float>",
       "void (<3 x float>, <3 x float>)"},
      {"_Z3barPU3AS1Kii", "i8*, i32", "void (i32 addrspace(1)*, i32)"},
      {"_Z3use1S", "i64", "void (%struct.S)"},
      {"_Z3baz7Unknowni", "i64, i32", "void (i64, i32)"},
      {"_Z3oddQi", "i64, i32", "void (i64, i32)"},
      {"plain", "i64", "void (i64)"},
      // A runtime function's object stays a pointer for the object lowering.
      {"_Z19rsAllocationGetDimX13rs_allocation", "%struct.rs_allocation*",
       "void (%struct.rs_allocation*)"},
  };
  for (const DeclarationCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh context for each case: struct names are unique within a context, so a second
    // %struct.S would be renamed and the printed type would no longer match.
    LLVMContext Ctx;
    std::string Decl =
        std::string("declare void @") + C.Name + "(" + C.Declared + ")\n";
    auto M = vxtest::parseIR(Ctx, "%struct.S = type { i32, i32 }\n"
                                  "%struct.rs_allocation = type { i32* }\n" +
                                      Decl + "define void @caller(" +
                                      C.Declared + ") {\n  ret void\n}\n");
    ASSERT_TRUE(M);
    // The caller passes its own arguments on.
    Function *Caller = M->getFunction("caller");
    // The caller has the same parameter types as the declaration, so its arguments fit the call
    // without casts.
    std::vector<Value *> Pass;
    for (Argument &A : Caller->args())
      Pass.push_back(&A);
    // Inserted ahead of the return, the only instruction in the block so far.
    CallInst::Create(M->getFunction(C.Name), Pass, "",
                     &Caller->getEntryBlock().front());
    // The result is not checked, because some cases are meant to keep their type. The module still
    // has to verify, including the call whose callee may have changed.
    fixup(*M);
    std::string Type;
    raw_string_ostream OS(Type);
    // Fetched again by name: a function's type is fixed when it is created, so a new signature
    // means a new Function.
    M->getFunction(C.Name)->getFunctionType()->print(OS);
    EXPECT_EQ(OS.str(), C.After);
  }
}

TEST(CoercedArgumentFixup, CallsThroughCastsAndOtherUses) {
  // A call through a cast is rebuilt like a direct call; the stored address
  // cannot be, and the rewrite stops with a message instead of looping.
  LLVMContext Ctx;
  // Appended to the shared module so that both new functions refer to the _Z3sumDv2_f defined
  // there. The double is as wide as the i64 it stands in for.
  auto M = vxtest::parseIR(Ctx, std::string(Coerced) + R"(
@slot = global i8* null
define float @call_cast(double %d) {
  %r = call float bitcast (float (i64)* @_Z3sumDv2_f to float (double)*)(double %d)
  ret float %r
}
define void @keep() {
  store i8* bitcast (float (i64)* @_Z3sumDv2_f to i8*), i8** @slot
  ret void
}
)");
  ASSERT_TRUE(M);
  fixup(*M);
  // Looked up after the pass, so this is the retyped function, and the message below has to be
  // attached to it.
  Function *Sum = M->getFunction("_Z3sumDv2_f");
  ASSERT_TRUE(Sum);
  EXPECT_EQ(Sum->getFunctionType()->getParamType(0)->isVectorTy(), true);
  // Counted from the end of the block, since a conversion of the argument may come before the
  // call. The instruction just ahead of the return has to be the call.
  auto *Call =
      M->getFunction("call_cast")->getEntryBlock().back().getPrevNode();
  ASSERT_TRUE(isa<CallInst>(Call));
  // getCalledFunction() gives null when the callee is a cast expression, so equality shows that
  // the call is now direct.
  EXPECT_EQ(cast<CallInst>(Call)->getCalledFunction(), Sum);
  // The remaining use is reported by name in the message kept for the function.
  EXPECT_NE(Utility::GetInvalidInputMessage(*Sum).find("_Z3sumDv2_f"),
            std::string::npos);
}

TEST(CoercedArgumentFixup, UnexpectedSequenceFailsTheFunction) {
  // The temporary is read back in its own type, not through a cast: the
  // function is refused with the message, and the process goes on.
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
define i64 @_Z3ownDv2_f(i64 %v.coerce) {
  %tmp = alloca i64, align 8
  store i64 %v.coerce, i64* %tmp, align 8
  %v = load i64, i64* %tmp
  ret i64 %v
}
define i64 @caller(i64 %a) {
  %r = call i64 @_Z3ownDv2_f(i64 %a)
  ret i64 %r
}
)");
  ASSERT_TRUE(M);
  // Also expects the module to verify, so a refused function must still be valid IR.
  fixup(*M);
  Function *F = M->getFunction("_Z3ownDv2_f");
  ASSERT_TRUE(F);
  EXPECT_EQ(Utility::GetInvalidInputMessage(*F),
            "Unable to find expected sequence");
  // Refusal leaves the parameter as the declared i64, although the name asks for a vector of two
  // floats.
  EXPECT_EQ(F->getFunctionType()->getParamType(0)->isIntegerTy(64), true);
  // No instruction of this name may stay behind in the body once the rewrite has been given up.
  for (Instruction &I : instructions(*F))
    EXPECT_NE(I.getName(), "placeholder");
}

} // namespace
