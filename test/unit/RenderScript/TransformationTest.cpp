//===- TransformationTest.cpp - Element writes, markers and struct copies -===//

#include "RSFixture.h"

#include "renderscript/Passes.h"
#include "utility/InvalidInput.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

#include "gtest/gtest.h"

using namespace llvm;
using vxtest::parseScript;

namespace {

// Runs the RenderScript transformation pass over small IR modules and checks what it leaves of the
// function root. A test joins Header, a body and Footer, parses the text in a context of its own,
// runs the pass alone, verifies the module and then reads the instructions. Accepted writes must
// have become a call, a load and a store; a refused function must keep its write and carry a
// message. Lifetime markers must be gone, and struct copies are judged by the pointer types they
// end with. The bodies may use just the types, globals and functions that Header or they
// themselves declare.
const char *Header = R"(
%struct.rs_allocation = type { i32* }
%struct.P = type { float, i32 }
%struct.Q = type { float, i32 }
@a = global %struct.rs_allocation zeroinitializer
@pa = global %struct.P* null
@pb = global %struct.P* null
declare void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation*, i8*, i32)
declare void @_Z14rsSetElementAt13rs_allocationPvjj(%struct.rs_allocation*, i8*, i32, i32)
declare void @_Z14rsSetElementAt13rs_allocationPvjjj(%struct.rs_allocation*, i8*, i32, i32, i32)
declare void @llvm.lifetime.start.p0i8(i64, i8*)
declare void @llvm.lifetime.end.p0i8(i64, i8*)
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)
)";

// Goes after the body, so the body's functions come before the metadata that names root. It takes
// metadata number 0, which a body must therefore leave free.
const char *Footer = R"(
!#rs_export_foreach_name = !{!0}
!0 = !{!"root"}
)";

// Counts call instructions, not declarations, so the result can be 0 while Header's declarations
// are still in the module. Part may stand anywhere in the callee's name, which lets
// "rsSetElementAt" cover all three mangled overloads. Indirect calls have no called function and
// are passed over.
unsigned callsNamed(Function &F, StringRef Part) {
  unsigned N = 0;
  for (Instruction &I : instructions(F))
    if (auto *C = dyn_cast<CallInst>(&I))
      if (C->getCalledFunction() &&
          C->getCalledFunction()->getName().contains(Part))
        ++N;
  return N;
}

// The written value's type comes from the element the pointer names, with
// one to three indices each under its own declaration.
TEST(RSTransformation, WritesBecomeAddressAndStore) {
  LLVMContext Ctx;
  // The first write goes through a pointer to element 2 of a float array, so its type is float.
  // The other two name the whole vector and give <4 x float>.
  auto S = parseScript(Ctx, std::string(Header) + R"(
define void @root(i32 %x, i32 %y, i32 %z) {
  %v = alloca [4 x float], align 4
  %w = alloca <4 x float>, align 16
  %e2 = getelementptr [4 x float], [4 x float]* %v, i32 0, i32 2
  %b2 = bitcast float* %e2 to i8*
  call void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation* @a, i8* %b2, i32 %x)
  %bw = bitcast <4 x float>* %w to i8*
  call void @_Z14rsSetElementAt13rs_allocationPvjj(%struct.rs_allocation* @a, i8* %bw, i32 %x, i32 %y)
  call void @_Z14rsSetElementAt13rs_allocationPvjjj(%struct.rs_allocation* @a, i8* %bw, i32 %x, i32 %y, i32 %z)
  ret void
}
)" + Footer);
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createRSTransformationPass()});
  ASSERT_EQ(vxtest::verify(*S.M), "");
  Function &F = *S.fn("root");
  EXPECT_EQ(callsNamed(F, "rsSetElementAt"), 0u);
  EXPECT_EQ(Utility::GetInvalidInputMessage(F), "");
  // One row for each write, in the order of the calls in the body. The endings i, ii and iii
  // follow the one, two and three indices.
  struct Want {
    const char *Decl;
    const char *Type;
    unsigned Align;
  } const Wants[] = {
      {"_Z14rsGetElementAtP0cP0struct.rs_allocationi", "float", 4},
      {"_Z14rsGetElementAtP0cP0struct.rs_allocationii", "<4 x float>", 16},
      {"_Z14rsGetElementAtP0cP0struct.rs_allocationiii", "<4 x float>", 16},
  };
  // The body has no store of its own, so each one found was made by the pass. Instructions are
  // visited in program order, which pairs Stores[I] with Wants[I].
  SmallVector<StoreInst *, 3> Stores;
  for (Instruction &I : instructions(F))
    if (auto *St = dyn_cast<StoreInst>(&I))
      Stores.push_back(St);
  ASSERT_EQ(Stores.size(), 3u) << vxtest::bodyText(F);
  for (unsigned I = 0; I < 3; ++I) {
    Function *Decl = S.M->getFunction(Wants[I].Decl);
    ASSERT_NE(Decl, nullptr) << Wants[I].Decl;
    EXPECT_TRUE(Decl->doesNotAccessMemory());
    // The single use is the call that replaced the write; a second use would mean that two
    // overloads share a declaration.
    EXPECT_EQ(Decl->getNumUses(), 1u);
    StoreInst *St = Stores[I];
    std::string T;
    raw_string_ostream OS(T);
    St->getValueOperand()->getType()->print(OS);
    EXPECT_EQ(OS.str(), Wants[I].Type);
    EXPECT_EQ(St->getAlign().value(), Wants[I].Align);
    // The element's value is loaded with its own type before it is stored. Just the first six
    // letters of the name are compared, because LLVM appends digits to keep names distinct.
    auto *Ld = dyn_cast<LoadInst>(St->getValueOperand());
    ASSERT_NE(Ld, nullptr);
    EXPECT_EQ(Ld->getName().substr(0, 6), "ld_sea");
    // The call's result does not reach the store directly: one instruction stands between them and
    // has the call as operand 0.
    auto *Addr = cast<Instruction>(St->getPointerOperand());
    EXPECT_EQ(cast<CallInst>(Addr->getOperand(0))->getCalledFunction(), Decl);
  }
}

// Refused functions keep their writes and carry the message; the process
// goes on.
TEST(RSTransformation, RefusesWhatItCannotType) {
  // The first body picks between two allocas with a select, the second steps 4 bytes into a
  // vector, and the third has a plain float source but already declares the getter with an i32
  // result. Message is compared whole, so a change of wording in the pass must be repeated here.
  struct Case {
    const char *Name, *Body, *Message;
  } const Cases[] = {
      {"NoKnownBase", R"(
define void @root(i32 %x, i1 %c) {
  %p = alloca float
  %q = alloca float
  %s = select i1 %c, float* %p, float* %q
  %b = bitcast float* %s to i8*
  call void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation* @a, i8* %b, i32 %x)
  ret void
})",
       "Unable to determine original pointer for rsSetElementAt(x)."},
      {"BytePointerIntoAVector", R"(
define void @root(i32 %x) {
  %w = alloca <4 x float>, align 16
  %bw = bitcast <4 x float>* %w to i8*
  %b = getelementptr i8, i8* %bw, i32 4
  call void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation* @a, i8* %b, i32 %x)
  ret void
})",
       "Unable to determine original pointer for rsSetElementAt(x)."},
      {"DeclarationClash", R"(
declare i32 @_Z14rsGetElementAtP0cP0struct.rs_allocationi(%struct.rs_allocation*, i32)
define void @root(i32 %x) {
  %v = alloca float
  %b = bitcast float* %v to i8*
  call void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation* @a, i8* %b, i32 %x)
  ret void
})",
       "The module declares _Z14rsGetElementAtP0cP0struct.rs_allocationi "
       "with another type"},
  };
  for (const Case &C : Cases) {
    // A new context for each case keeps the struct names as written; in a shared one LLVM would
    // rename the second %struct.P. It is declared before S so that it outlives the module.
    LLVMContext Ctx;
    auto S = parseScript(Ctx, std::string(Header) + C.Body + Footer);
    ASSERT_TRUE(S.M) << C.Name;
    vxtest::runPasses(*S.M, {createRSTransformationPass()});
    // A refusal must still leave valid IR behind.
    EXPECT_EQ(vxtest::verify(*S.M), "") << C.Name;
    Function &F = *S.fn("root");
    EXPECT_EQ(Utility::GetInvalidInputMessage(F), C.Message) << C.Name;
    EXPECT_EQ(callsNamed(F, "rsSetElementAt"), 1u) << C.Name;
  }
}

// Markers go; struct copies through byte pointers are retyped unless both
// sides are global memory, keeping their alignment.
TEST(RSTransformation, MarkersAndStructCopies) {
  LLVMContext Ctx;
  // The four copies are, in order: argument to %p, %p to %q, one loaded global pointer to another,
  // and %p onto itself. The checks below use these positions as indices into Copies.
  auto S = parseScript(Ctx, std::string(Header) + R"(
define void @root(%struct.P* %in) {
  %p = alloca %struct.P, align 8
  %q = alloca %struct.Q
  %bp = bitcast %struct.P* %p to i8*
  call void @llvm.lifetime.start.p0i8(i64 8, i8* %bp)
  %bi = bitcast %struct.P* %in to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* align 8 %bp, i8* align 4 %bi, i64 8, i1 false)
  %bq = bitcast %struct.Q* %q to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %bq, i8* %bp, i64 8, i1 false)
  %da = load %struct.P*, %struct.P** @pa
  %sa = load %struct.P*, %struct.P** @pb
  %bda = bitcast %struct.P* %da to i8*
  %bsa = bitcast %struct.P* %sa to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %bda, i8* %bsa, i64 8, i1 false)
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %bp, i8* %bp, i64 8, i1 false)
  call void @llvm.lifetime.end.p0i8(i64 8, i8* %bp)
  ret void
}
)" + Footer);
  ASSERT_TRUE(S.M);
  vxtest::runPasses(*S.M, {createRSTransformationPass()});
  ASSERT_EQ(vxtest::verify(*S.M), "");
  Function &F = *S.fn("root");
  EXPECT_EQ(callsNamed(F, "lifetime"), 0u);
  SmallVector<MemCpyInst *, 4> Copies;
  for (Instruction &I : instructions(F))
    if (auto *MC = dyn_cast<MemCpyInst>(&I))
      Copies.push_back(MC);
  ASSERT_EQ(Copies.size(), 4u) << vxtest::bodyText(F);
  // The typed copy stands where the first stood.
  EXPECT_EQ(Copies[0]->getRawDest(), &*F.getEntryBlock().begin());
  // The source is the argument itself, so the typed copy no longer goes through the byte cast %bi.
  EXPECT_EQ(Copies[0]->getRawSource(), F.getArg(0));
  // The two sides differ on purpose: 8 for the alloca and 4 for the argument. Swapped, they would
  // promise more alignment for the source than the input stated.
  EXPECT_EQ(Copies[0]->getDestAlign()->value(), 8u);
  EXPECT_EQ(Copies[0]->getSourceAlign()->value(), 4u);
  EXPECT_EQ(Copies[0]->getCalledFunction()->getName(),
            "llvm.memcpy.p0s_struct.Ps.p0s_struct.Ps.i64");
  // Different structs and both in allocations: unchanged; a copy
  // of one alloca onto itself is a struct copy too.
  EXPECT_TRUE(Copies[1]->getRawDest()->getType()->isPointerTy());
  // P and Q have the same fields but are distinct named types, so this copy stays one of bytes.
  EXPECT_EQ(Copies[1]->getRawDest()->getType()->getPointerElementType(),
            Type::getInt8Ty(Ctx));
  EXPECT_EQ(Copies[2]->getRawDest()->getType()->getPointerElementType(),
            Type::getInt8Ty(Ctx));
  // Named structs belong to the context, so the lookup yields the very type the parsed module uses
  // and pointer equality is enough.
  EXPECT_EQ(Copies[3]->getRawDest()->getType()->getPointerElementType(),
            StructType::getTypeByName(Ctx, "struct.P"));
}

} // namespace
