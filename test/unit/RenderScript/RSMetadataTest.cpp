//===- RSMetadataTest.cpp - Script metadata and object type queries -------===//

#include "RSFixture.h"

#include "analysis/RSMetadata.h"
#include "analysis/RSTypes.h"
#include "platform/android/log.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"

#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace llvm;
using vxtest::parseScript;

namespace {

// Checks the queries on script types and on the metadata lists that describe a script's exports.
// The metadata tests build a small module from text, where parseScript also runs the ComputeInfo
// analysis that the export and runtime queries take, and compare the answers with tables or
// literals. The lists of kernel names and signatures belong together by row number: row N of one
// goes with row N of the other. The log is shared state, so it is cleared before a query whose
// messages are checked.
std::string typeText(Type *T) {
  std::string S;
  raw_string_ostream OS(S);
  T->print(OS);
  return OS.str();
}

TEST(RSTypes, StructNamesAndKinds) {
  LLVMContext Ctx;
  // Each named struct gets the same i32 body, so only the name can tell the kinds apart.
  auto Named = [&](const char *Name) {
    Type *Body[] = {Type::getInt32Ty(Ctx)};
    return StructType::create(Ctx, Body, Name);
  };
  // A name counts with or without the ".12" kind of suffix that LLVM adds when a struct name is
  // already taken. Other trailing text does not count: "struct.rs_allocationX" gets kind 10, like
  // the unnamed struct. A pointer to an allocation has a kind of its own, 4, and is not itself an
  // allocation type.
  struct Case {
    Type *T;
    bool Allocation;
    unsigned Kind;
  } Cases[] = {
      {Named("struct.rs_allocation"), true, 2},
      {Named("struct.rs_allocation.12"), true, 2},
      {Named("struct.rs_allocationX"), false, 10},
      {StructType::get(Ctx, {Type::getInt32Ty(Ctx), Type::getInt8Ty(Ctx)}),
       false, 10},
      {Named("struct.rs_sampler"), false, 3},
      {Named("struct.rs_element"), false, 6},
      {Named("struct.rs_script.3"), false, 5},
      {Type::getDoubleTy(Ctx), false, 0},
      {Type::getHalfTy(Ctx), false, 9},
      {Type::getInt1Ty(Ctx), false, 9},
      {Named("struct.rs_allocation.7")->getPointerTo(), false, 4},
      {FixedVectorType::get(Type::getFloatTy(Ctx), 4), false, 8},
      {ArrayType::get(Type::getFloatTy(Ctx), 4), false, 7},
      {Type::getVoidTy(Ctx), false, 0},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(IsRSAllocationType(C.T), C.Allocation) << typeText(C.T);
    EXPECT_EQ(GetRSTypeKind(C.T), C.Kind) << typeText(C.T);
  }
  // The pointer queries look one level down: a pointer to a sampler is an object pointer but no
  // allocation pointer, and it takes one more level to make a pointer to a pointer.
  Type *SamplerPtr = Named("struct.rs_sampler.2")->getPointerTo();
  EXPECT_TRUE(IsRSSamplerPointerType(SamplerPtr));
  EXPECT_TRUE(IsRSObjectPointerType(SamplerPtr));
  EXPECT_FALSE(IsRSAllocationPointerType(SamplerPtr));
  EXPECT_TRUE(IsPointerToPointerType(SamplerPtr->getPointerTo()));
  EXPECT_FALSE(IsPointerToPointerType(SamplerPtr));
}

TEST(RSTypes, FirstObjectGlobalGivesThePointerType) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
%struct.rs_allocation = type { i32* }
%struct.rs_allocation.1 = type { i32* }
@n = global i32 0
@b = global %struct.rs_allocation.1 zeroinitializer
@a = global %struct.rs_allocation zeroinitializer
)");
  ASSERT_TRUE(S.M);
  // The search follows the module's order, not the names: @n is no object and is passed over, and
  // @b comes before @a. The result is therefore the pointer to the suffixed type, which differs
  // from the type of @a.
  EXPECT_EQ(FindRSAllocationPointerType(*S.M), S.global("b")->getType());
  EXPECT_EQ(FindRSSamplerPointerType(*S.M), nullptr);
}

// The signature texts of one kernel with three parameters.
TEST(RSMetadata, SignatureTexts) {
  // The text must be an unsigned decimal that fits 32 bits: 4294967295 is taken and one more is
  // refused, as are a sign, a hex prefix and empty text. A refused text gives 0 and one log line.
  // Without the list the signature comes from the parameter count, one low bit for each, so three
  // parameters give 7.
  struct Case {
    const char *Text; // null: the module has no "#rs_export_foreach"
    uint32_t Signature;
    bool Logs;
  } Cases[] = {
      {"4294967295", 0xFFFFFFFFu, false},
      {"4294967296", 0, true},
      {"-1", 0, true},
      {"0x10", 0, true},
      {"", 0, true},
      {"43", 43, false},
      {nullptr, 7, false},
  };
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    std::string IR = R"(
define void @k(i32* %in, i32* %out, i32 %x) { ret void }
define void @other(i32 %a) { ret void }
!\23rs_export_foreach_name = !{!0}
!0 = !{!"k"}
)";
    if (C.Text)
      IR += std::string("!\\23rs_export_foreach = !{!1}\n!1 = !{!\"") + C.Text +
            "\"}\n";
    auto S = parseScript(Ctx, IR);
    ASSERT_TRUE(S.M);
    // Drops what earlier cases logged, so the count and the text below belong to this query alone.
    vxlog_clear();
    EXPECT_EQ(GetForEachSignature(*S.fn("k")), C.Signature)
        << (C.Text ? C.Text : "no list");
    EXPECT_EQ(vxlog_count() != 0, C.Logs) << vxtest::logText();
    if (C.Logs) {
      EXPECT_EQ(vxtest::logText(),
                std::string("Non-integer signature value '") + C.Text +
                    "' from function 'k'\n");
    }
    // A function the list does not name has signature 0.
    EXPECT_EQ(GetForEachSignature(*S.fn("other")), C.Text ? 0u : 1u);
  }
}

TEST(RSMetadata, DefaultSignatureOfManyParameters) {
  LLVMContext Ctx;
  std::string IR;
  // The default sets one low bit per parameter, so 31 parameters leave the top bit clear and 32
  // fill the word. With 33 the result has to stay at all ones; shifting a 32-bit value by 32 or
  // more would be undefined.
  for (int N : {31, 32, 33}) {
    IR += "define void @k" + std::to_string(N) + "(";
    for (int I = 0; I < N; ++I)
      IR += std::string(I ? ", " : "") + "i32";
    IR += ") { ret void }\n";
  }
  auto S = parseScript(Ctx, IR);
  ASSERT_TRUE(S.M);
  EXPECT_EQ(GetForEachSignature(*S.fn("k31")), 0x7FFFFFFFu);
  EXPECT_EQ(GetForEachSignature(*S.fn("k32")), 0xFFFFFFFFu);
  EXPECT_EQ(GetForEachSignature(*S.fn("k33")), 0xFFFFFFFFu);
}

TEST(RSMetadata, DecodedSignaturesAndKernelArguments) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
define void @a(float* %in, i32 %x, i32 %y) { ret void }
define void @b(float* %in, float* %out, i32 %x, i32 %y) { ret void }
define float @c(float* %in, i32 %x, i32 %y) { ret float 0.0 }
define void @d(float* %in, float* %out, i8* %usr, i32 %x) { ret void }
define void @e() { ret void }
define void @f(i32 %in, float* %out) { ret void }
!\23rs_export_foreach_name = !{!0, !1, !2, !3, !4, !5}
!\23rs_export_foreach = !{!6, !7, !7, !8, !7, !9}
!0 = !{!"a"}
!1 = !{!"b"}
!2 = !{!"c"}
!3 = !{!"d"}
!4 = !{!"e"}
!5 = !{!"f"}
!6 = !{!"25"}
!7 = !{!"27"}
!8 = !{!"15"}
!9 = !{!"3"}
)");
  ASSERT_TRUE(S.M);
  // The signature is a set of bits: 1 input, 2 output, 4 usrData, 8 x, 16 y. So 25 is input, x and
  // y, 27 adds the output, and 15 is input, output, usrData and x. The invalid kernels do not fit
  // theirs: "c" has three parameters where 27 names four, "e" has none at all, and "f" takes its
  // input as an i32 and not through a pointer.
  struct Case {
    const char *Fn;
    uint32_t Inputs;
    bool Valid;
    const char *Roles; // output, usrData, x, y: '-' absent
  } Cases[] = {
      {"a", 1, true, "--xy"}, {"b", 1, true, "o-xy"}, {"c", 1, false, ""},
      {"d", 1, true, "oux-"}, {"e", 0, false, ""},    {"f", 1, false, ""},
  };
  for (const Case &C : Cases) {
    Function &F = *S.fn(C.Fn);
    EXPECT_EQ(DecodeForEachSignature(F).inputCount, C.Inputs) << C.Fn;
    vxlog_clear();
    RSKernelArguments A = GetRSKernelArguments(F);
    EXPECT_EQ(A.valid, C.Valid) << C.Fn;
    // The argument pointers have a meaning only in a valid result, so the roles of an invalid one
    // are not compared.
    if (!C.Valid)
      continue;
    EXPECT_EQ(A.inputs.size(), C.Inputs);
    std::string Roles = {A.output ? 'o' : '-', A.usrData ? 'u' : '-',
                         A.x ? 'x' : '-', A.y ? 'y' : '-'};
    EXPECT_EQ(Roles, C.Roles) << C.Fn;
  }
  // Asks again for "e" alone, because the loop cleared its message before the next kernel.
  vxlog_clear();
  GetRSKernelArguments(*S.fn("e"));
  EXPECT_EQ(vxtest::logText(), "This function has no arguments!\n");
  ForEachSignatureInfo B = DecodeForEachSignature(*S.fn("b"));
  EXPECT_TRUE(B.in && B.out && B.x && B.y && !B.z && !B.usrData && !B.ctxt);
}

TEST(RSMetadata, SetSignatureKeepsRowNumbers) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
define void @k0(i32* %in) { ret void }
define void @k1(i32* %in) { ret void }
define void @k2(i32* %in) { ret void }
!\23rs_export_foreach_name = !{!0, !1, !2}
!\23rs_export_foreach = !{!3, !4, !5}
!0 = !{!"k0"}
!1 = !{!"k1"}
!2 = !{!"k2"}
!3 = !{!"1"}
!4 = !{!"43"}
!5 = !{!"9"}
)");
  ASSERT_TRUE(S.M);
  // Rewriting row 1 from 43 to 11 must leave rows 0 and 2 in place. If the row moved to the end of
  // the list, "k2" would read the signature of another kernel.
  EXPECT_TRUE(SetForEachSignature(*S.fn("k1"), 11));
  EXPECT_EQ(GetForEachSignature(*S.fn("k0")), 1u);
  EXPECT_EQ(GetForEachSignature(*S.fn("k1")), 11u);
  EXPECT_EQ(GetForEachSignature(*S.fn("k2")), 9u);
  for (unsigned I = 0; I < 3; ++I) {
    std::string Name = "k" + std::to_string(I);
    EXPECT_EQ(GetForEachIndex(*S.M, Name.data(), Name.size()), I);
  }
  // Reads the list itself, since GetForEachSignature also gives 0 for a function that has no row.
  // The row has to remain, holding the text "0".
  EXPECT_TRUE(SetForEachSignature(*S.fn("k2"), 0));
  EXPECT_EQ(vxtest::mdOperand(*S.M, "#rs_export_foreach", 2, 0), "0");

  LLVMContext Ctx2;
  auto T = parseScript(Ctx2, "define void @k(i32* %in) { ret void }\n"
                             "!\\23rs_export_func = !{!0}\n!0 = !{!\"k\"}\n");
  // "k" is listed as an invokable and not as a kernel, so there is no row to write: the call
  // reports false and must not create the signature list on the way.
  EXPECT_FALSE(SetForEachSignature(*T.fn("k"), 3));
  EXPECT_EQ(T.M->getNamedMetadata("#rs_export_foreach"), nullptr);
}

TEST(RSMetadata, ExportIndexThroughFirstCallers) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
define void @helper() { ret void }
define void @.helper_inv() { call void @helper() ret void }
define void @k0() { ret void }
define void @k2() { call void @plain() ret void }
define void @plain() { ret void }
define void @root() { call void @orphan() ret void }
define void @orphan() { ret void }
define void @cycA() { call void @cycB() ret void }
define void @cycB() { call void @cycA() ret void }
define void @unused() { ret void }
!\23rs_export_func = !{!0}
!\23rs_export_foreach_name = !{!1, !2, !3}
!0 = !{!"inv"}
!1 = !{!"k0"}
!2 = !{!"absent"}
!3 = !{!"k2"}
)");
  ASSERT_TRUE(S.M);
  // A function without a row takes the row of its first caller: "plain" gets 2 through "k2", and
  // "helper" gets 0 through ".helper_inv", which the row "inv" stands for. The row "absent" names
  // no function but still counts, so "k2" is 2 and not 1. An unlisted caller gives no index, and
  // neither does having no caller; "cycA" and "cycB" call each other, so the walk must also end on
  // a cycle.
  struct Case {
    const char *Fn;
    bool AskForeach;
    uint32_t Row;
    bool Foreach;
  } Cases[] = {
      {"plain", false, 2, true},         {"k2", true, 2, true},
      {".helper_inv", false, 0, false},  {"helper", true, 0, false},
      {"root", false, RSNoIndex, false}, {"orphan", false, RSNoIndex, false},
      {"cycA", false, RSNoIndex, false}, {"unused", false, RSNoIndex, false},
  };
  for (const Case &C : Cases) {
    // The flag goes in as the question and comes back as the list that the row belongs to:
    // "helper" enters with true and leaves with false. It is compared only when a row was found.
    bool Foreach = C.AskForeach;
    EXPECT_EQ(GetExportIndex(*S.M, *S.fn(C.Fn), Foreach, *S.CI), C.Row) << C.Fn;
    if (C.Row != RSNoIndex) {
      EXPECT_EQ(Foreach, C.Foreach) << C.Fn;
    }
  }
}

TEST(RSMetadata, RuntimeInfoAndRecompileParameters) {
  LLVMContext Ctx;
  auto S = parseScript(Ctx, R"(
%struct.rs_allocation = type { i32* }
@a = global %struct.rs_allocation zeroinitializer
@b = global %struct.rs_allocation zeroinitializer
@.a_KeyA = private constant [1 x i32] [i32 0]
define void @k(i32* %in) { ret void }
!\23rs_export_foreach_name = !{!0}
!\23rs_export_var = !{!1, !2}
!\23rs_global_runtime_info = !{!3, !4}
!\23rs_recompile_execution_parameters = !{!5, !6}
!0 = !{!"k"}
!1 = !{!"b"}
!2 = !{!"a"}
!3 = !{i32 1, float 0.0, i32 64, i32 8, i32 1, i32 256, i32 2048, i32 1, i32 0, i32 0}
!4 = !{i32 2, i32 0, i32 4, i32 1, i32 1, i32 16, i32 16, i32 0, i32 0, i32 0}
!5 = !{i32 7, i32 5, i32 1}
!6 = !{i32 9, i32 9, i32 9}
)");
  ASSERT_TRUE(S.M);
  // "a" is entry 1 of the exported variables, so the row whose first operand is 1 describes it,
  // although that row is number 0 in its own list. The flags are named by operand position,
  // counted from 0: operand 7 is 1 and operand 8 is 0.
  GlobalRuntimeInfo A = GetGlobalRuntimeInfo(*S.M, *S.CI, S.global("a"));
  ASSERT_TRUE(A.valid);
  EXPECT_TRUE(A.element->getType()->isFloatTy());
  EXPECT_EQ(cast<ConstantInt>(A.dimX)->getZExtValue(), 64u);
  EXPECT_EQ(cast<ConstantInt>(A.dimY)->getZExtValue(), 8u);
  EXPECT_EQ(cast<ConstantInt>(A.strideY)->getZExtValue(), 2048u);
  EXPECT_TRUE(A.flag7->isOneValue() && A.flag8->isNullValue());
  // b (index 0) has no row; a key global never has one, whatever its index.
  EXPECT_FALSE(GetGlobalRuntimeInfo(*S.M, *S.CI, S.global("b")).valid);
  EXPECT_FALSE(GetGlobalRuntimeInfo(*S.M, *S.CI, S.global(".a_KeyA")).valid);
  EXPECT_FALSE(GetGlobalRuntimeInfo(*S.M, *S.CI, S.fn("k")).valid);

  Constant *P1 = nullptr, *P2 = nullptr;
  // The first row supplies the values, 7, 5 and 1, and the second row of nines is not used. A
  // caller passes null for a value it does not want, here the first.
  ASSERT_TRUE(GetRecompileExecutionParameters(*S.M, nullptr, &P1, &P2));
  EXPECT_EQ(cast<ConstantInt>(P1)->getZExtValue(), 5u);
  EXPECT_EQ(cast<ConstantInt>(P2)->getZExtValue(), 1u);
  S.M->eraseNamedMetadata(
      S.M->getNamedMetadata("#rs_recompile_execution_parameters"));
  // With the list gone the query reports failure.
  EXPECT_FALSE(GetRecompileExecutionParameters(*S.M, &P1, nullptr, nullptr));
}

} // namespace
