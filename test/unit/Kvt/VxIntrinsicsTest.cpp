//===- VxIntrinsicsTest.cpp - Numbers, names, declarations, alignment -----===//

#include "platform/kvt/VxIntrinsics.h"

#include "test/common/ParseIR.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/AsmParser/SlotMapping.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::kvt;

// Checks the numbered intrinsic layer from three sides: numbers, names and types written out by
// hand, LLVM's own descriptor table and name mangling, and the IR verifier. The table tests walk
// the rows or look up fixed cases and need no module. The fixture tests share a context, a module
// and a parser that turns IR text into types, so functions declared in one test pile up in its
// module until that test ends. A typical declaration test parses the overload types, asks for the
// function, compares its name and type, maps it back to its number, and may then build calls and
// verify the module.
static_assert(kvt::zrc_abs == 3489 && kvt::zrc_asynccopy == 3494 &&
                  kvt::zrc_ptradd == 3532 && kvt::lifetime_start == 1302 &&
                  kvt::ceil == 374 && kvt::usub_with_overflow == 3563 &&
                  kvt::unnamed3484 == 3484 && kvt::zrc_reserved3501 == 3501 &&
                  kvt::not_intrinsic == 0,
              "enumerators carry the maker's numbers");

namespace {

// Types written as IR text so the case tables read like the declarations.
class TypeParser {
public:
  // Named types resolve to the module's own, not to fresh copies.
  explicit TypeParser(Module &M) : M(M) {
    // The map is filled once, here. A struct that joins the module later is unknown to this
    // parser, and so is one that nothing in the module uses, because LLVM finds these types by
    // walking the module's contents.
    for (StructType *ST : M.getIdentifiedStructTypes())
      if (ST->hasName())
        Slots.NamedTypes[ST->getName()] = ST;
  }
  // Returns null after recording a failure when the text does not parse. EXPECT is used because
  // gtest's ASSERT macros cannot leave a function that returns a value, so the caller goes on with
  // the null.
  Type *operator()(StringRef Text) {
    SMDiagnostic Err;
    Type *T = parseType(Text, Err, M, &Slots);
    EXPECT_NE(T, nullptr) << "bad type " << Text.str();
    return T;
  }
  // Keeps the order of the texts, which matters because overload types are positional: {"float",
  // "float addrspace(1)*"} means result first, pointer second. A text that fails to parse leaves a
  // null entry rather than shortening the list.
  SmallVector<Type *, 4> list(ArrayRef<const char *> Texts) {
    SmallVector<Type *, 4> Tys;
    for (const char *T : Texts)
      Tys.push_back((*this)(T));
    return Tys;
  }

private:
  Module &M;
  SlotMapping Slots;
};

// Gives the type as IR text, such as "i32 (i32)", so a whole signature can be compared with one
// string in a case table.
std::string typeString(Type *T) {
  std::string S;
  raw_string_ostream OS(S);
  T->print(OS);
  return OS.str();
}

class VxIntrinsicsTest : public ::testing::Test {
protected:
  // Member order matters: the context must be built before the module and destroyed after it,
  // since the module's types live in the context.
  LLVMContext Ctx;
  // The global exists to keep %struct.Foo in use. Without it the walk over the module would not
  // find the struct, and TypeParser would have no entry for that name.
  std::unique_ptr<Module> M =
      vxtest::parseIR(Ctx, "%struct.Foo = type { i32, float }\n"
                           "@keep = global %struct.Foo zeroinitializer\n");
  // Initialised last because it dereferences M and reads its struct types at once.
  TypeParser Ty{*M};
};

//===----------------------------------------------------------------------===//
// The registry
//===----------------------------------------------------------------------===//

// Written out from the reference tables, independently of the .def rows.
std::set<unsigned> expectedNumbers() {
  // The gaps are deliberate parts of the expectation: 392, 3474 and 3486, for example, are absent
  // here and are tested below as numbers without a row.
  std::set<unsigned> N = {373,  374,  387,  388,  389,  390,  391,  393,  394,
                          412,  423,  424,  426,  427,  1301, 1302, 1308, 1314,
                          1315, 1316, 1317, 1318, 3473, 3477, 3478, 3479, 3480,
                          3483, 3484, 3485, 3487, 3488, 3563};
  // Both ends are included, which adds 74 numbers to the 33 listed above, 107 in all.
  for (unsigned V = 3489; V <= 3562; ++V)
    N.insert(V);
  return N;
}

// The two checks complement each other. The comparison with the previous number catches repeats
// and wrong order, which a set would hide, and the set comparison catches missing and surplus
// numbers.
TEST(VxIntrinsicTable, HoldsEveryNumberOnceInOrder) {
  std::set<unsigned> Seen;
  unsigned Last = 0;
  for (const VxIntrinsicInfo &Row : getVxIntrinsicTable()) {
    // Strictly greater, starting from 0, so a second 374 after 374 fails and a row numbered 0, the
    // value of not_intrinsic, could not pass either.
    EXPECT_GT(unsigned(Row.Number), Last) << Row.Enumerator;
    Last = Row.Number;
    Seen.insert(Row.Number);
  }
  EXPECT_EQ(Seen, expectedNumbers());
}

// Sorts each row into one of three kinds: backed by an LLVM intrinsic, named under "llvm.zrc.", or
// without a name. Each kind has its own rule for the lookup back from name or ID to number.
TEST(VxIntrinsicTable, EveryRowAnswersBothWays) {
  for (const VxIntrinsicInfo &Row : getVxIntrinsicTable()) {
    SCOPED_TRACE(Row.Enumerator);
    StringRef Name = Row.Name;
    // Compares addresses, so the lookup must hand out the table's own row and not a copy. The loop
    // variable has to stay a reference for the same reason.
    EXPECT_EQ(getVxIntrinsicInfo(Row.Number), &Row);
    EXPECT_EQ(getVxIntrinsicBaseName(Row.Number), Name);
    EXPECT_EQ(getLLVMIntrinsicID(Row.Number), Row.LLVMID);

    // The enumerator is the name without "llvm.", dots as underscores.
    std::string Expected;
    // A row without a name is identified by its number instead, as in unnamed3484 for 3484.
    if (Name.empty()) {
      Expected = "unnamed" + std::to_string(Row.Number);
    } else {
      // Must stop the test on failure, because the next line drops five characters and relies on
      // the prefix being there.
      ASSERT_TRUE(Name.startswith("llvm."));
      Expected = Name.drop_front(5).str();
      // For example "llvm.usub.with.overflow" becomes "usub_with_overflow", since a dot cannot
      // appear in a C++ identifier.
      std::replace(Expected.begin(), Expected.end(), '.', '_');
    }
    EXPECT_EQ(StringRef(Row.Enumerator), Expected);

    // The trailing dot belongs to the prefix, so a name that merely begins with "llvm.zrc" does
    // not count.
    bool Zrc = Name.startswith("llvm.zrc.");
    EXPECT_EQ(isZrcIntrinsic(Row.Number), Zrc);
    if (Row.LLVMID != Intrinsic::not_intrinsic) {
      EXPECT_FALSE(Zrc);
      EXPECT_EQ(Intrinsic::getBaseName(Row.LLVMID), Name);
      EXPECT_EQ(getVxIntrinsicForID(Row.LLVMID), Row.Number);
      EXPECT_EQ(getVxIntrinsicForName(Name), Row.Number);
    } else if (Zrc) {
      EXPECT_EQ(getVxIntrinsicForName(Name), Row.Number);
      // These suffixes are put on each zrc name whether or not the intrinsic could take such
      // types. Lookup by name looks for the base name and does not judge the overload.
      EXPECT_EQ(getVxIntrinsicForName((Name + ".v4i32").str()), Row.Number);
      EXPECT_EQ(getVxIntrinsicForName((Name + ".p1i8.p3i8").str()), Row.Number);
    } else {
      // What is left has neither an LLVM ID nor a zrc name, so it must be an unnamed row, and its
      // shape None says it cannot be declared.
      EXPECT_TRUE(Name.empty());
      EXPECT_EQ(Row.Shape, VxOverloadShape::None);
    }
  }
}

TEST(VxIntrinsicTable, StandardSlotCountsAreLLVMs) {
  // LLVM's own descriptor table says how many overload types it takes.
  for (const VxIntrinsicInfo &Row : getVxIntrinsicTable()) {
    if (Row.LLVMID == Intrinsic::not_intrinsic)
      continue;
    SCOPED_TRACE(Row.Enumerator);
    SmallVector<Intrinsic::IITDescriptor, 8> Table;
    Intrinsic::getIntrinsicInfoTableEntries(Row.LLVMID, Table);
    unsigned Slots =
        llvm::count_if(Table, [](const Intrinsic::IITDescriptor &D) {
          // An argument that must match an earlier one takes no type of its own. For llvm.ceil the
          // result is an overload slot and the operand just repeats it, so the count is 1, not 2.
          return D.Kind == Intrinsic::IITDescriptor::Argument &&
                 D.getArgumentKind() != Intrinsic::IITDescriptor::AK_MatchType;
        });
    // Shapes not named in the switch are expected to take one overload type. Memory transfer takes
    // three: destination pointer, source pointer and length. Memory set takes two: pointer and
    // length.
    unsigned Expected = 1;
    switch (Row.Shape) {
    case VxOverloadShape::StdNone:
      Expected = 0;
      break;
    case VxOverloadShape::StdMemTransfer:
      Expected = 3;
      break;
    case VxOverloadShape::StdMemSet:
      Expected = 2;
      break;
    default:
      break;
    }
    EXPECT_EQ(Slots, Expected);
  }
}

// Literal numbers and names, so that a mistake which is consistent within the table, such as two
// names swapped between rows, still shows up for these entries.
TEST(VxIntrinsicTable, SpotChecks) {
  struct Case {
    unsigned Number;
    const char *Name;
    Intrinsic::ID ID;
  } Cases[] = {
      {3489, "llvm.zrc.abs", Intrinsic::not_intrinsic},
      {3494, "llvm.zrc.asynccopy", Intrinsic::not_intrinsic},
      {3532, "llvm.zrc.ptradd", Intrinsic::not_intrinsic},
      {3545, "llvm.zrc.ugetlocalid", Intrinsic::not_intrinsic},
      {3546, "llvm.zrc.ugetlocalsize", Intrinsic::not_intrinsic},
      {3562, "llvm.zrc.usubsat", Intrinsic::not_intrinsic},
      {374, "llvm.ceil", Intrinsic::ceil},
      {393, "llvm.dbg.declare", Intrinsic::dbg_declare},
      {394, "llvm.dbg.value", Intrinsic::dbg_value},
      {423, "llvm.fabs", Intrinsic::fabs},
      {1302, "llvm.lifetime.start", Intrinsic::lifetime_start},
      {1315, "llvm.memcpy", Intrinsic::memcpy},
      {1317, "llvm.memset", Intrinsic::memset},
      {3479, "llvm.sqrt", Intrinsic::sqrt},
      {3563, "llvm.usub.with.overflow", Intrinsic::usub_with_overflow},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    VxIntrinsic V = static_cast<VxIntrinsic>(C.Number);
    EXPECT_EQ(getVxIntrinsicBaseName(V), C.Name);
    EXPECT_EQ(getVxIntrinsicForName(C.Name), V);
    EXPECT_EQ(getLLVMIntrinsicID(V), C.ID);
    // The lookup by ID makes sense just for rows that have one. The zrc rows here all carry
    // not_intrinsic, so that value cannot point back to a single row.
    if (C.ID != Intrinsic::not_intrinsic) {
      EXPECT_EQ(getVxIntrinsicForID(C.ID), V);
    }
  }
}

TEST(VxIntrinsicTable, NumbersAndIDsWithoutARow) {
  // Picks values just outside the range and inside its gaps: 372 lies before the first row, 3564
  // after the last, and 392 between 391 and 393. The cast yields a value with no enumerator, which
  // each lookup must tolerate.
  for (unsigned N : {1u, 372u, 392u, 3474u, 3481u, 3486u, 3564u}) {
    VxIntrinsic V = static_cast<VxIntrinsic>(N);
    EXPECT_EQ(getVxIntrinsicInfo(V), nullptr) << N;
    EXPECT_TRUE(getVxIntrinsicBaseName(V).empty()) << N;
    EXPECT_EQ(getLLVMIntrinsicID(V), Intrinsic::not_intrinsic) << N;
    EXPECT_FALSE(isZrcIntrinsic(V)) << N;
  }
  // not_intrinsic is the important entry: many rows store it as their LLVM ID, so a plain search
  // for a matching ID would wrongly return one of them. The others resemble supported intrinsics,
  // but LLVM's abs is not zrc.abs, nor is memcpy_inline the same as memcpy.
  for (Intrinsic::ID ID :
       {Intrinsic::not_intrinsic, Intrinsic::smax, Intrinsic::abs,
        Intrinsic::memcpy_inline, Intrinsic::dbg_label, Intrinsic::trunc})
    EXPECT_EQ(getVxIntrinsicForID(ID), not_intrinsic) << ID;
}

TEST(VxIntrinsicTable, NamesWithOverloadSuffixes) {
  // The number 0 stands for no match. A base name must be followed by a dot or the end, so "absx"
  // is not abs and "dot16" is not dot. Suffixes may hold dots of their own, as in
  // "p1s_struct.Foos", so cutting at the last dot would not work. The name llvm.bitreverse is
  // accepted for i32 alone, and then maps to a zrc number.
  struct Case {
    const char *Name;
    unsigned Number;
  } Cases[] = {
      {"llvm.zrc.abs.v4f32", 3489},
      {"llvm.zrc.abs", 3489},
      {"llvm.zrc.ugetlocalid", 3545},
      {"llvm.zrc.dot16.v4f16", 3507},
      {"llvm.zrc.dot.v4f32", 3506},
      {"llvm.zrc.max.i32", 3518},
      {"llvm.zrc.umax.i32", 3550},
      {"llvm.zrc.asynccopy.p3i8.p1i8", 3494},
      {"llvm.zrc.ptradd.p2f32.p1s_struct.Foos", 3532},
      {"llvm.zrc.reserved3501", 3501},
      {"llvm.zrc.absx.f32", 0},
      {"llvm.zrc.nothing.i32", 0},
      {"llvm.zrc.", 0},
      {"llvm.zrc", 0},
      {"llvm.ceil.f32", 374},
      {"llvm.memcpy.p0i8.p1i8.i32", 1315},
      {"llvm.memcpy.inline.p0i8.p0i8.i64", 0},
      {"llvm.usub.with.overflow.i32", 3563},
      {"llvm.bitreverse.i32", 3498},
      {"llvm.bitreverse.i16", 0},
      {"llvm.bitreverse.v4i32", 0},
      {"llvm.smax.i32", 0},
      {"llvm.abs.i32", 0},
      {"ceil", 0},
      {"zrc.abs.f32", 0},
      {"", 0},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(unsigned(getVxIntrinsicForName(C.Name)), C.Number) << C.Name;
}

// Covers lookup from a function and from a call. The calls include a known name, an unknown zrc
// name, an LLVM intrinsic without a row, an ordinary function called ceil and an indirect call.
TEST_F(VxIntrinsicsTest, FunctionsAndCalls) {
  std::unique_ptr<Module> IR = vxtest::parseIR(Ctx, R"(
declare float @llvm.ceil.f32(float)
declare <4 x float> @llvm.zrc.abs.v4f32(<4 x float>)
declare i32 @llvm.zrc.ugetlocalid(i32)
declare i32 @llvm.zrc.unknown(i32)
declare i32 @llvm.smax.i32(i32, i32)
declare float @ceil(float)
declare i32 @llvm.bitreverse.i32(i32)
declare i64 @llvm.bitreverse.i64(i64)

define float @k(float %x, <4 x float> %v, float (float)* %fp) {
  %a = call float @llvm.ceil.f32(float %x)
  %b = call <4 x float> @llvm.zrc.abs.v4f32(<4 x float> %v)
  %c = call i32 @llvm.zrc.ugetlocalid(i32 0)
  %d = call i32 @llvm.zrc.unknown(i32 0)
  %e = call i32 @llvm.smax.i32(i32 1, i32 2)
  %f = call float @ceil(float %x)
  %g = call float %fp(float %x)
  %h = call i32 @llvm.bitreverse.i32(i32 1)
  %i = call i64 @llvm.bitreverse.i64(i64 1)
  ret float %a
}
)");
  ASSERT_TRUE(IR);
  // Qualified because the C library may also declare a global ceil, which would make the bare name
  // ambiguous under the using directives.
  EXPECT_EQ(getVxIntrinsic(IR->getFunction("llvm.ceil.f32")), kvt::ceil);
  EXPECT_EQ(getVxIntrinsic(IR->getFunction("llvm.zrc.abs.v4f32")), zrc_abs);
  EXPECT_EQ(getVxIntrinsic(static_cast<const Function *>(nullptr)),
            not_intrinsic);

  // One entry per call, in order from %a to %i. Zeros stand for %d and %e, which have no row, %f,
  // which lacks the "llvm." prefix, %g, which has no known callee, and %i, because just the i32
  // form of bitreverse is mapped.
  const unsigned Expected[] = {kvt::ceil, zrc_abs, zrc_ugetlocalid, 0, 0,
                               0,         0,       zrc_bitrev,      0};
  std::vector<unsigned> Got;
  // Walks the body in program order, which is what lets the results line up with Expected. The ret
  // is not a call and adds nothing.
  for (Instruction &I : instructions(IR->getFunction("k")))
    if (auto *CB = dyn_cast<CallBase>(&I))
      Got.push_back(getVxIntrinsic(*CB));
  EXPECT_EQ(Got,
            std::vector<unsigned>(std::begin(Expected), std::end(Expected)));
}

//===----------------------------------------------------------------------===//
// Names
//===----------------------------------------------------------------------===//

TEST_F(VxIntrinsicsTest, TargetNamesAreMangledAsLLVMMangles) {
  // llvm.ssa.copy takes any type, so LLVM's own name is the oracle.
  const char *Types[] = {"i1",
                         "i32",
                         "i64",
                         "half",
                         "bfloat",
                         "float",
                         "double",
                         "fp128",
                         "<4 x float>",
                         "<vscale x 4 x i32>",
                         "i8*",
                         "i8 addrspace(1)*",
                         "float addrspace(3)*",
                         "<2 x i32*>",
                         "[4 x i32]",
                         "{ i32, float }",
                         "%struct.Foo",
                         "%struct.Foo addrspace(1)*",
                         "void (i32)*",
                         "i32 (i8*, ...)*"};
  // Covers scalars, fixed and scalable vectors, pointers in several address spaces, aggregates, a
  // named struct and function pointers. Naming does not ask whether zrc_neg could really be
  // declared on such a type.
  for (const char *Text : Types) {
    Type *T = Ty(Text);
    ASSERT_NE(T, nullptr);
    std::string LLVMName =
        Intrinsic::getName(Intrinsic::ssa_copy, {T}, M.get());
    // Leaves the suffix with its leading dot: "llvm.ssa.copy.f32" gives ".f32", and the expected
    // name is then "llvm.zrc.neg.f32".
    std::string Suffix =
        StringRef(LLVMName).drop_front(strlen("llvm.ssa.copy")).str();
    EXPECT_EQ(getVxIntrinsicName(zrc_neg, {T}), "llvm.zrc.neg" + Suffix)
        << Text;
  }
}

TEST_F(VxIntrinsicsTest, NamesNeedTheirTypes) {
  EXPECT_EQ(getVxIntrinsicName(zrc_abs, {}), "");
  // Two types are one short: the name of memcpy also carries the type of the length, as in
  // "llvm.memcpy.p0i8.p1i8.i32".
  EXPECT_EQ(getVxIntrinsicName(kvt::memcpy, Ty.list({"i8*", "i8*"})), "");
  EXPECT_EQ(getVxIntrinsicName(unnamed3483, {}), "");
  EXPECT_EQ(getVxIntrinsicName(static_cast<VxIntrinsic>(3474), {}), "");
  // Intrinsics without overload slots are complete with an empty list, and their name has no
  // suffix. A reserved number can thus have a name although it cannot be declared.
  EXPECT_EQ(getVxIntrinsicName(zrc_reserved3558, {}), "llvm.zrc.reserved3558");
  EXPECT_EQ(getVxIntrinsicName(zrc_ugetlocalsize, {}),
            "llvm.zrc.ugetlocalsize");
  EXPECT_EQ(getVxIntrinsicName(kvt::dbg_value, {}), "llvm.dbg.value");
}

//===----------------------------------------------------------------------===//
// Declarations
//===----------------------------------------------------------------------===//

// The standard intrinsics whose operands changed since 3.7, declared with the
// lists the library's creators pass, then called as LLVM 14 wants them.
TEST_F(VxIntrinsicsTest, ChangedStandardIntrinsicsVerify) {
  IRBuilder<> B(Ctx);
  Type *I1 = B.getInt1Ty(), *I8 = B.getInt8Ty(), *I32 = B.getInt32Ty(),
       *I64 = B.getInt64Ty(), *F32 = B.getFloatTy();
  Type *P0 = Ty("i8*"), *P1 = Ty("i8 addrspace(1)*"), *V4 = Ty("<4 x float>");

  // Each list may be longer than LLVM 14 needs. For memcpy the first three types count, and the
  // two after them, for the alignment and the volatile flag, are ignored. For memset the value
  // type I8 is passed over, so {P1, I8, I64, I32, I1} and {P1, I64} both give "p1i8.i64". For
  // lifetime_start the size type is skipped, and an empty list falls back to a plain i8 pointer.
  struct Case {
    VxIntrinsic V;
    SmallVector<Type *, 5> Tys;
    const char *Name;
  } Cases[] = {
      {kvt::memcpy, {P0, P1, I32, I32, I1}, "llvm.memcpy.p0i8.p1i8.i32"},
      {kvt::memcpy, {P0, P1, I32}, "llvm.memcpy.p0i8.p1i8.i32"},
      {kvt::memmove, {P0, P0, I64, I32, I1}, "llvm.memmove.p0i8.p0i8.i64"},
      {kvt::memset, {P1, I8, I64, I32, I1}, "llvm.memset.p1i8.i64"},
      {kvt::memset, {P1, I64}, "llvm.memset.p1i8.i64"},
      {kvt::lifetime_start, {}, "llvm.lifetime.start.p0i8"},
      {kvt::lifetime_start, {I64, P0}, "llvm.lifetime.start.p0i8"},
      {kvt::lifetime_end, {P0}, "llvm.lifetime.end.p0i8"},
      {kvt::ctlz, {I32, I1}, "llvm.ctlz.i32"},
      {kvt::cttz, {I32, I1}, "llvm.cttz.i32"},
      {kvt::fma, {F32, F32, F32}, "llvm.fma.f32"},
      {kvt::maxnum, {V4, V4}, "llvm.maxnum.v4f32"},
      {kvt::minnum, {F32, F32}, "llvm.minnum.f32"},
  };
  // Maps the mangled name to its function, both to spot a second declaration and to find the
  // callee for the calls built later.
  std::map<std::string, Function *> Declared;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Function *F = getOrDeclareVxIntrinsic(*M, C.V, C.Tys);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->getName(), C.Name);
    EXPECT_EQ(getVxIntrinsic(F), C.V);
    // The empty list for lifetime_start is left out because its pointer type is a default filled
    // in while declaring. This test claims nothing about the name built from an empty list.
    if (!C.Tys.empty()) {
      EXPECT_EQ(getVxIntrinsicName(C.V, C.Tys), C.Name);
    }
    // A reference into the map: the first case with a name inserts null and stores its function,
    // and a later case with the same name must get that very function back.
    Function *&Seen = Declared[C.Name];
    if (Seen) {
      EXPECT_EQ(F, Seen) << "a longer list made a second declaration";
    }
    Seen = F;
  }

  FunctionType *KT =
      FunctionType::get(B.getVoidTy(), {P1, I32, F32, V4}, false);
  Function *K = Function::Create(KT, GlobalValue::ExternalLinkage, "k", *M);
  B.SetInsertPoint(BasicBlock::Create(Ctx, "entry", K));
  Argument *G = K->getArg(0), *X = K->getArg(1), *Y = K->getArg(2),
           *W = K->getArg(3);
  // 64 bytes, the same size that the lifetime start and end calls below pass for this buffer.
  Value *Local = B.CreateAlloca(ArrayType::get(I8, 64));
  Value *L = B.CreateBitCast(Local, P0);
  // The name must match one in the case table exactly. A misspelt one would insert a null entry in
  // the map and hand a null callee to the builder.
  auto Call = [&](const char *Name, ArrayRef<Value *> Args) {
    return B.CreateCall(Declared[Name], Args);
  };
  Call("llvm.lifetime.start.p0i8", {B.getInt64(64), L});
  // Four operands, with no separate alignment between length and volatile flag. In LLVM 14 the
  // alignment of memory intrinsics is carried by parameter attributes.
  Call("llvm.memcpy.p0i8.p1i8.i32", {L, G, B.getInt32(16), B.getFalse()});
  Call("llvm.memmove.p0i8.p0i8.i64", {L, L, B.getInt64(8), B.getFalse()});
  Call("llvm.memset.p1i8.i64", {G, B.getInt8(0), B.getInt64(4), B.getFalse()});
  // The second operand of ctlz and cttz must be a constant, which is why it comes from getTrue or
  // getFalse and not from an argument of k.
  Call("llvm.ctlz.i32", {X, B.getTrue()});
  Call("llvm.cttz.i32", {X, B.getFalse()});
  Value *Fma = Call("llvm.fma.f32", {Y, Y, Y});
  Call("llvm.minnum.f32", {Fma, Y});
  Call("llvm.maxnum.v4f32", {W, W});
  Call("llvm.lifetime.end.p0i8", {B.getInt64(64), L});
  B.CreateRetVoid();
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(VxIntrinsicsTest, TargetDeclarations) {
  struct Case {
    VxIntrinsic V;
    // Holds the overload types, not the parameter types. ptradd lists its result pointer before
    // its source pointer, and surplus types are dropped, so {"i32", "i32"} for abs gives the
    // single suffix ".i32".
    std::vector<const char *> Tys;
    const char *Name;
    // The whole signature, since the shape may add or move operands. burststore puts the stored
    // value last, after two i32 operands, dot returns the element type of its vectors, and ptradd
    // adds an i32 offset.
    const char *Type;
  } Cases[] = {
      {zrc_abs,
       {"<4 x float>"},
       "llvm.zrc.abs.v4f32",
       "<4 x float> (<4 x float>)"},
      {zrc_abs, {"i32", "i32"}, "llvm.zrc.abs.i32", "i32 (i32)"},
      {zrc_addsat, {"i16", "i16"}, "llvm.zrc.addsat.i16", "i16 (i16, i16)"},
      {zrc_max, {"i32", "i32"}, "llvm.zrc.max.i32", "i32 (i32, i32)"},
      {zrc_madhi,
       {"i32", "i32", "i32"},
       "llvm.zrc.madhi.i32",
       "i32 (i32, i32, i32)"},
      {zrc_vxop77, {"i32"}, "llvm.zrc.vxop77.i32", "i32 (i32, i32, i32, i32)"},
      {zrc_cross,
       {"<4 x float>", "<4 x float>"},
       "llvm.zrc.cross.v4f32",
       "<4 x float> (<4 x float>, <4 x float>)"},
      {zrc_ugetlocalid, {}, "llvm.zrc.ugetlocalid", "i32 (i32)"},
      {zrc_ugetlocalsize, {"i32"}, "llvm.zrc.ugetlocalsize", "i32 (i32)"},
      {zrc_bitrev, {}, "llvm.zrc.bitrev", "i32 (i32)"},
      {zrc_loadalias,
       {"float", "float addrspace(1)*"},
       "llvm.zrc.loadalias.f32.p1f32",
       "float (float addrspace(1)*)"},
      {zrc_asynccopy,
       {"i8 addrspace(3)*", "i8 addrspace(1)*"},
       "llvm.zrc.asynccopy.p3i8.p1i8",
       "i32 (i8 addrspace(3)*, i8 addrspace(1)*, i32)"},
      {zrc_asynccopy,
       {"i8 addrspace(3)*", "i8 addrspace(1)*", "i32"},
       "llvm.zrc.asynccopy.p3i8.p1i8",
       "i32 (i8 addrspace(3)*, i8 addrspace(1)*, i32)"},
      {zrc_burstload,
       {"<16 x i32>", "i32 addrspace(1)*"},
       "llvm.zrc.burstload.v16i32.p1i32",
       "<16 x i32> (i32 addrspace(1)*, i32, i32)"},
      {zrc_burststore,
       {"i32 addrspace(1)*", "<16 x float>"},
       "llvm.zrc.burststore.p1i32.v16f32",
       "void (i32 addrspace(1)*, i32, i32, <16 x float>)"},
      {zrc_dot,
       {"<3 x float>", "<3 x float>"},
       "llvm.zrc.dot.v3f32",
       "float (<3 x float>, <3 x float>)"},
      {zrc_dot, {"float"}, "llvm.zrc.dot.f32", "float (float, float)"},
      {zrc_dot16,
       {"<4 x half>"},
       "llvm.zrc.dot16.v4f16",
       "half (<4 x half>, <4 x half>)"},
      {zrc_isnan,
       {"<4 x i32>", "<4 x float>"},
       "llvm.zrc.isnan.v4i32.v4f32",
       "<4 x i32> (<4 x float>)"},
      {zrc_packsi,
       {"i32", "<4 x float>"},
       "llvm.zrc.packsi.i32.v4f32",
       "i32 (<4 x float>, i32)"},
      {zrc_ptradd,
       {"float addrspace(2)*", "float addrspace(1)*"},
       "llvm.zrc.ptradd.p2f32.p1f32",
       "float addrspace(2)* (float addrspace(1)*, i32)"},
      {zrc_ptradd,
       {"%struct.Foo addrspace(2)*", "%struct.Foo addrspace(1)*"},
       "llvm.zrc.ptradd.p2s_struct.Foos.p1s_struct.Foos",
       "%struct.Foo addrspace(2)* (%struct.Foo addrspace(1)*, i32)"},
      {zrc_unpackui,
       {"<4 x float>", "i32"},
       "llvm.zrc.unpackui.v4f32.i32",
       "<4 x float> (i32, i32)"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    SmallVector<Type *, 4> Tys = Ty.list(C.Tys);
    Function *F = getOrDeclareVxIntrinsic(*M, C.V, Tys);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->getName(), C.Name);
    EXPECT_EQ(typeString(F->getFunctionType()), C.Type);
    EXPECT_EQ(getVxIntrinsicName(C.V, Tys), C.Name);
    EXPECT_EQ(getVxIntrinsic(F), C.V);
    // LLVM itself does not know these names, so its verifier cannot check their signatures against
    // a table. The comparison of the printed type above does that work.
    EXPECT_EQ(F->getIntrinsicID(), Intrinsic::not_intrinsic);
    // Asking again must find the first function and not create a renamed second one.
    EXPECT_EQ(getOrDeclareVxIntrinsic(*M, C.V, Tys), F);
  }
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(VxIntrinsicsTest, TypesThatDoNotFitAreRefused) {
  struct Case {
    // A plain number and not the enum type, so that 3474, which has no enumerator, can stand in
    // the same table.
    unsigned V;
    // Each list breaks one rule: the wrong kind of element, as with an integer for atan, too few
    // types, as with memcpy lacking its length, lane counts that disagree, as with isnan from four
    // lanes to two, or a row that cannot be declared at all.
    std::vector<const char *> Tys;
  } Cases[] = {
      {zrc_ftb, {"float"}},
      {zrc_atan, {"i32"}},
      {zrc_max, {"<2 x float>"}},
      {zrc_abs, {"i8*"}},
      {zrc_abs, {}},
      {zrc_dot, {"<8 x float>"}},
      {zrc_ptradd, {"i32", "float*"}},
      {zrc_loadalias, {"float*"}},
      {zrc_burstload, {"<8 x i32>", "i32*"}},
      {zrc_burststore, {"i32*", "<16 x i64>"}},
      {zrc_isnan, {"<2 x i32>", "<4 x float>"}},
      {zrc_packsi, {"i16", "<4 x float>"}},
      {zrc_unpacksi, {"<4 x float>", "float"}},
      {zrc_reserved3501, {}},
      {unnamed3483, {}},
      {3474, {}},
      {kvt::ctlz, {"float"}},
      {kvt::fabs, {"i32"}},
      {kvt::sadd_with_overflow, {"float"}},
      {kvt::memcpy, {"i8*", "i8*"}},
      {kvt::memset, {"i32", "i64"}},
  };
  // size() counts the module's functions, so the comparison at the end shows that a refused
  // request leaves no half-made declaration behind.
  size_t Before = M->size();
  for (const Case &C : Cases)
    EXPECT_EQ(getOrDeclareVxIntrinsic(*M, static_cast<VxIntrinsic>(C.V),
                                      Ty.list(C.Tys)),
              nullptr)
        << C.V << " " << (C.Tys.empty() ? "" : C.Tys[0]);
  EXPECT_EQ(M->size(), Before);
}

TEST_F(VxIntrinsicsTest, ExistingDeclarations) {
  std::unique_ptr<Module> IR = vxtest::parseIR(Ctx, R"(
declare <4 x float> @llvm.zrc.abs.v4f32(<4 x float>)
declare float @llvm.zrc.ugetlocalid(float)
declare float @llvm.fabs.f32(float)
declare i32 @llvm.ctpop.i32(i32, i32)
@llvm.zrc.ugetgroupid = global i32 0
)");
  ASSERT_TRUE(IR);
  // The fixture's parser is bound to M, so this module gets one of its own.
  TypeParser T(*IR);
  // Read from text without attributes: the layer's attributes are added.
  Function *Abs = IR->getFunction("llvm.zrc.abs.v4f32");
  EXPECT_EQ(getOrDeclareVxIntrinsic(*IR, zrc_abs, {T("<4 x float>")}), Abs);
  // The text declares the function without attributes, so this holds just because the request
  // above added them to the existing declaration.
  EXPECT_TRUE(Abs->doesNotAccessMemory());
  EXPECT_EQ(getOrDeclareVxIntrinsic(*IR, kvt::fabs, {T("float")}),
            IR->getFunction("llvm.fabs.f32"));

  // A function or global of the name with another type is not replaced.
  size_t Functions = IR->size();
  // The module has this name with float in place of i32. A null result tells the caller of the
  // clash, where a returned function would lead to calls with the wrong signature.
  EXPECT_EQ(getOrDeclareVxIntrinsic(*IR, zrc_ugetlocalid, {}), nullptr);
  // Here the name is taken by a global variable, so a search among functions alone would miss the
  // clash.
  EXPECT_EQ(getOrDeclareVxIntrinsic(*IR, zrc_ugetgroupid, {}), nullptr);
  EXPECT_EQ(getOrDeclareVxIntrinsic(*IR, kvt::ctpop, {T("i32")}), nullptr);
  EXPECT_EQ(IR->size(), Functions);
}

// Function attributes by set, from the reference table's definitions.
const char *expectedAttributes(VxAttrSet Set) {
  // The words are split at single spaces and also counted by the caller, so each list must be
  // complete: an attribute left out here fails the test just as a missing one on the function
  // does.
  switch (Set) {
  case VxAttrSet::P:
    return "readnone nounwind willreturn nosync nofree";
  case VxAttrSet::PC:
    return "readnone nounwind willreturn nosync nofree convergent";
  case VxAttrSet::RD:
    return "readonly argmemonly nounwind willreturn nosync nofree";
  case VxAttrSet::WR:
    return "writeonly argmemonly nounwind willreturn nosync nofree";
  // The one set here without nosync, and like PC it adds convergent. The test of the copy
  // operation checks both again on the function itself.
  case VxAttrSet::CP:
    return "argmemonly nounwind willreturn nofree convergent";
  default:
    return "";
  }
}

// Overload types that fit each shape (the kind of T chosen per row).
std::vector<std::vector<const char *>> sampleTypes(const VxIntrinsicInfo &Row) {
  // A row that accepts both kinds is tried with the integer, since just FP rows get the vector of
  // floats.
  const char *T = Row.Kind == VxOperandKind::FP ? "<4 x float>" : "i32";
  // Lists the shapes without a default, so that a compiler can warn when a new shape has no
  // samples.
  switch (Row.Shape) {
  case VxOverloadShape::StdNone:
  case VxOverloadShape::Fixed32:
    // One sample holding an empty list, which is not the same as the empty result at the end: the
    // caller makes one declaration with no types here, and none there.
    return {{}};
  case VxOverloadShape::StdOne:
    // Two candidates, because this shape does not tell whether LLVM wants an integer or a float.
    // ceil accepts just the second, ctlz just the first.
    return {{"i32"}, {"float"}};
  case VxOverloadShape::StdMemTransfer:
    return {{"i8*", "i8 addrspace(1)*", "i64"}};
  case VxOverloadShape::StdMemSet:
    return {{"i8 addrspace(3)*", "i32"}};
  case VxOverloadShape::StdLifetime:
    return {{"i8*"}};
  case VxOverloadShape::Unary:
  case VxOverloadShape::Binary:
  case VxOverloadShape::Ternary:
  case VxOverloadShape::Quaternary:
  case VxOverloadShape::Dot:
    return {{T}};
  case VxOverloadShape::LoadAlias:
    return {{"float", "float addrspace(1)*"}};
  case VxOverloadShape::AsyncCopy:
    return {{"i8 addrspace(3)*", "i8 addrspace(1)*"}};
  case VxOverloadShape::BurstLoad:
    return {{"<16 x i32>", "i32 addrspace(1)*"}};
  case VxOverloadShape::BurstStore:
    return {{"i32 addrspace(1)*", "<16 x i32>"}};
  case VxOverloadShape::IsNaN:
    return {{"<2 x i32>", "<2 x float>"}};
  case VxOverloadShape::Pack:
    return {{"<2 x i32>", "<4 x float>"}};
  case VxOverloadShape::PtrAdd:
    return {{"float addrspace(2)*", "float addrspace(1)*"}};
  case VxOverloadShape::Unpack:
    return {{"<2 x float>", "i32"}};
  case VxOverloadShape::None:
    break;
  }
  return {};
}

// Declares each row that can be declared, compares the attributes of the zrc ones, and calls what
// it can from a single function, so that one verifier run at the end covers all of those calls.
TEST_F(VxIntrinsicsTest, EveryRowDeclaresAndIsCalled) {
  FunctionType *KT = FunctionType::get(Type::getVoidTy(Ctx), false);
  Function *K = Function::Create(KT, GlobalValue::ExternalLinkage, "k", *M);
  IRBuilder<> B(BasicBlock::Create(Ctx, "entry", K));
  for (const VxIntrinsicInfo &Row : getVxIntrinsicTable()) {
    SCOPED_TRACE(Row.Enumerator);
    std::vector<std::vector<const char *>> Samples = sampleTypes(Row);
    if (Row.Shape == VxOverloadShape::None) {
      EXPECT_EQ(getOrDeclareVxIntrinsic(*M, Row.Number, {}), nullptr);
      continue;
    }
    // Counts the samples that fit. Exactly one must: none would mean the row cannot be declared,
    // and two would mean a float or integer overload was accepted wrongly.
    unsigned Declared = 0;
    for (const std::vector<const char *> &Sample : Samples) {
      SmallVector<Type *, 4> Tys = Ty.list(Sample);
      Function *F = getOrDeclareVxIntrinsic(*M, Row.Number, Tys);
      // Not a failure by itself, since one of the two StdOne samples is meant to be refused. The
      // count after the loop decides.
      if (!F)
        continue;
      ++Declared;
      EXPECT_EQ(getVxIntrinsic(F), Row.Number);
      EXPECT_EQ(getVxIntrinsicName(Row.Number, Tys), F->getName());
      EXPECT_EQ(getOrDeclareVxIntrinsic(*M, Row.Number, Tys), F);
      // The standard intrinsics are left out because their attributes are LLVM's own and do not
      // follow the sets in expectedAttributes.
      if (isZrcIntrinsic(Row.Number)) {
        SmallVector<StringRef, 8> Words;
        StringRef(expectedAttributes(Row.Attrs)).split(Words, ' ');
        AttributeSet FnAttrs = F->getAttributes().getFnAttrs();
        // With equal counts and each expected word present, the function can have no further
        // attribute. Parameter attributes are not part of this set.
        EXPECT_EQ(FnAttrs.getNumAttributes(), Words.size());
        for (StringRef W : Words)
          EXPECT_TRUE(F->hasFnAttribute(Attribute::getAttrKindFromName(W)))
              << W.str();
      }
      // Debug intrinsics take metadata operands, for which no null constant exists, so they are
      // declared and counted but not called.
      if (F->getFunctionType()->getNumParams() &&
          F->getFunctionType()->getParamType(0)->isMetadataTy())
        continue;
      SmallVector<Value *, 4> Args;
      // Null constants fit any of the remaining parameter types, and being constants they also
      // satisfy operands that must be immediate, such as the flag of ctlz.
      for (Type *P : F->getFunctionType()->params())
        Args.push_back(Constant::getNullValue(P));
      B.CreateCall(F, Args);
    }
    // Standard rows get an integer and a float: LLVM's signature takes one.
    EXPECT_EQ(Declared, 1u);
  }
  // The block needs a terminator before the module can pass the verifier.
  B.CreateRetVoid();
  EXPECT_EQ(vxtest::verify(*M), "");
}

TEST_F(VxIntrinsicsTest, KindOfTDecidesWhatFits) {
  for (const VxIntrinsicInfo &Row : getVxIntrinsicTable()) {
    if (!isZrcIntrinsic(Row.Number) || Row.Shape == VxOverloadShape::None)
      continue;
    // In these shapes a single type T decides the whole signature, so trying one integer and one
    // float vector shows which kinds the row takes. The other shapes mix several types and would
    // fail for other reasons.
    bool SameType = Row.Shape == VxOverloadShape::Unary ||
                    Row.Shape == VxOverloadShape::Binary ||
                    Row.Shape == VxOverloadShape::Ternary ||
                    Row.Shape == VxOverloadShape::Quaternary ||
                    Row.Shape == VxOverloadShape::Dot;
    if (!SameType)
      continue;
    SCOPED_TRACE(Row.Enumerator);
    // The returned pointer becomes a bool: a declaration means the type was accepted, null that it
    // was refused.
    bool TakesInt = getOrDeclareVxIntrinsic(*M, Row.Number, {Ty("<2 x i32>")});
    bool TakesFP = getOrDeclareVxIntrinsic(*M, Row.Number, {Ty("<2 x float>")});
    // An FP row must refuse the integer vector and an Int row the float vector. A row of neither
    // kind must accept both.
    EXPECT_EQ(TakesInt, Row.Kind != VxOperandKind::FP);
    EXPECT_EQ(TakesFP, Row.Kind != VxOperandKind::Int);
  }
}

// The first operand is the destination and is written, the second is the source and is read.
// Swapped attributes would still verify but would tell the optimizer the opposite of what happens.
TEST_F(VxIntrinsicsTest, CopyAttributesNameItsOperands) {
  Function *F = getOrDeclareVxIntrinsic(
      *M, zrc_asynccopy, Ty.list({"i8 addrspace(3)*", "i8 addrspace(1)*"}));
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->hasParamAttribute(0, Attribute::WriteOnly));
  EXPECT_TRUE(F->hasParamAttribute(1, Attribute::ReadOnly));
  EXPECT_TRUE(F->isConvergent());
  EXPECT_FALSE(F->hasFnAttribute(Attribute::NoSync));
}

//===----------------------------------------------------------------------===//
// Memory intrinsic alignment
//===----------------------------------------------------------------------===//

TEST_F(VxIntrinsicsTest, MemoryIntrinsicAlignment) {
  std::unique_ptr<Module> IR = vxtest::parseIR(Ctx, R"(
declare void @llvm.memcpy.p0i8.p0i8.i32(i8*, i8*, i32, i1 immarg)
declare void @llvm.memmove.p0i8.p0i8.i32(i8*, i8*, i32, i1 immarg)
declare void @llvm.memset.p0i8.i32(i8*, i8, i32, i1 immarg)
declare void @llvm.memcpy.inline.p0i8.p0i8.i32(i8*, i8*, i32 immarg, i1 immarg)
declare void @llvm.memset.p1i8.i32(i8 addrspace(1)*, i8, i32, i1 immarg)
declare float @llvm.fabs.f32(float)
declare void @f(i8* align 8, i8* align 8)

define void @k(i8* %d, i8* %s, i8 addrspace(1)* %g, float %x) {
  call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 8 %d, i8* align 4 %s, i32 16, i1 false)
  call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 4 %d, i8* align 16 %s, i32 16, i1 false)
  call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 16 %d, i8* %s, i32 16, i1 false)
  call void @llvm.memcpy.p0i8.p0i8.i32(i8* %d, i8* %s, i32 16, i1 false)
  call void @llvm.memmove.p0i8.p0i8.i32(i8* align 8 %d, i8* align 8 %s, i32 16, i1 true)
  call void @llvm.memset.p0i8.i32(i8* align 8 %d, i8 0, i32 16, i1 false)
  call void @llvm.memset.p0i8.i32(i8* %d, i8 0, i32 16, i1 false)
  call void @llvm.memcpy.inline.p0i8.p0i8.i32(i8* align 2 %d, i8* align 4 %s, i32 16, i1 false)
  call void @llvm.memset.p1i8.i32(i8 addrspace(1)* %g, i8 0, i32 16, i1 false)
  call float @llvm.fabs.f32(float %x)
  call void @f(i8* %d, i8* %s)
  ret void
}
)");
  ASSERT_TRUE(IR);
  // The parser gives intrinsic declarations LLVM's attributes; a creator may
  // still put the alignment on the declaration.
  IR->getFunction("llvm.memset.p1i8.i32")
      ->addParamAttr(0, Attribute::getWithAlignment(Ctx, Align(16)));
  EXPECT_EQ(vxtest::verify(*IR), "");
  // One entry per call in k. With two pointers the smaller alignment wins: 8 and 4 give 4, and 16
  // with an unmarked source gives 1, as a missing alignment counts as 1. The 16 for the memset in
  // address space 1 comes from its declaration. The last two are None, not 1, because fabs and f
  // are no memory intrinsics, even though f has aligned parameters.
  const MaybeAlign Expected[] = {Align(4),  Align(4), Align(1), Align(1),
                                 Align(8),  Align(8), Align(1), Align(2),
                                 Align(16), None,     None};
  std::vector<MaybeAlign> Got;
  for (Instruction &I : instructions(IR->getFunction("k")))
    if (auto *CB = dyn_cast<CallBase>(&I))
      Got.push_back(getMemIntrinsicAlignment(*CB));
  // Has to stop the test on a mismatch, since the loop below indexes Expected by the size of Got.
  ASSERT_EQ(Got.size(), array_lengthof(Expected));
  for (size_t I = 0; I != Got.size(); ++I)
    EXPECT_EQ(Got[I], Expected[I]) << "call " << I;
}

//===----------------------------------------------------------------------===//
// Attribute kinds
//===----------------------------------------------------------------------===//

TEST(VxAttrKinds, BothWays) {
  // Pairs that must translate in both directions, so no two numbers may share an attribute kind.
  struct Case {
    unsigned Vendor;
    Attribute::AttrKind Kind;
  } Cases[] = {
      {2, Attribute::AlwaysInline}, {14, Attribute::NoAlias},
      {16, Attribute::NoCapture},   {17, Attribute::NoDuplicate},
      {19, Attribute::NoInline},    {26, Attribute::NoUnwind},
      {29, Attribute::ReadNone},    {30, Attribute::ReadOnly},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(getLLVMAttrKind(C.Vendor), C.Kind) << C.Vendor;
    EXPECT_EQ(getVxAttrKind(C.Kind), C.Vendor) << C.Vendor;
  }
  // Neighbours of mapped numbers, such as 1 and 3 around 2, show that numbers in the gaps are not
  // shifted onto the next kind. 0 must map to nothing, as it is the answer for a kind without a
  // number.
  for (unsigned Other : {0u, 1u, 3u, 15u, 18u, 25u, 27u, 28u, 31u, 72u, 1000u})
    EXPECT_EQ(getLLVMAttrKind(Other), Attribute::None) << Other;
  // Kinds without a number, among them Convergent and WriteOnly, which the declarations above do
  // use. They translate to 0 and so cannot be carried back.
  for (Attribute::AttrKind Other :
       {Attribute::None, Attribute::Convergent, Attribute::WillReturn,
        Attribute::StructRet, Attribute::WriteOnly})
    EXPECT_EQ(getVxAttrKind(Other), 0u) << Other;
}

} // namespace
