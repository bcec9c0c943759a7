//===- DwarfDumpTest.cpp - The tree against llvm-dwarfdump ----------------===//
//
// Something independent of the builder: the same source compiled by clang-14
// -g for x86_64 into an object, read back with llvm-dwarfdump-14. Every
// variable, parameter, member, enumerator, subrange and subprogram it shows
// must have an entry with the same name, file and line; memory sizes and
// member offsets, enumerator values, array bounds and the call lines of
// inlined instances must agree.
//
// What differs by design and is not compared: the register layouts
// (sizeInBits, memberOffset, sizeInRegisters), the sampler and image state
// types that replace the opaque types, the subrange index type (int here,
// __ARRAY_SIZE_TYPE__ there), the declarations of built-ins that x86 code
// calls (barrier), and the out-of-line copy x86 keeps of an inlined helper
// (a subprogram without a name of its own).
//
//===----------------------------------------------------------------------===//

#include "DwarfDump.h"
#include "DebugInfoFixture.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/Path.h"

#include "gtest/gtest.h"

#include <map>
#include <set>

using namespace llvm;
using namespace vxtest;

namespace {
const char *const TreeKernel = "test/unit/DebugInfo/Inputs/tree.cl";

class DebugDwarf : public ::testing::Test {
protected:
  static DebugModule *D;
  static std::vector<Die> *Dies;

  static void SetUpTestSuite() {
    D = new DebugModule();
    D->compile(TreeKernel);
    Dies = new std::vector<Die>(dumpX86Dwarf(TreeKernel));
  }
  static void TearDownTestSuite() {
    delete D;
    delete Dies;
  }
  void SetUp() override {
    ASSERT_TRUE(D && D->Builder);
    ASSERT_GT(Dies->size(), 50u);
  }

  static std::string baseName(const std::string &File) {
    return sys::path::filename(File).str();
  }
  const Die *parentOf(const Die &X) {
    return X.Parent < 0 ? nullptr : &(*Dies)[X.Parent];
  }
  std::vector<const Die *> dies(StringRef Tag) {
    std::vector<const Die *> Out;
    for (const Die &X : *Dies)
      if (X.Tag == Tag)
        Out.push_back(&X);
    return Out;
  }
};
DebugModule *DebugDwarf::D = nullptr;
std::vector<Die> *DebugDwarf::Dies = nullptr;

TEST_F(DebugDwarf, VariablesAndParameters) {
  unsigned Checked = 0;
  for (const char *Tag : {"DW_TAG_variable", "DW_TAG_formal_parameter"})
    for (const Die *X : dies(Tag)) {
      if (!X->has("DW_AT_name"))
        continue; // an inlined or out-of-line instance: by origin
      const Die *Scope = parentOf(*X);
      if (Scope && Scope->has("DW_AT_declaration"))
        continue;
      bool Found = false;
      for (DebugVariableEntry *V : D->variables(X->text("DW_AT_name")))
        Found |= baseName(V->file) == X->file() &&
                 V->line == X->number("DW_AT_decl_line");
      EXPECT_TRUE(Found) << X->text("DW_AT_name") << " line "
                         << X->number("DW_AT_decl_line");
      ++Checked;
    }
  EXPECT_GE(Checked, 25u);
}

TEST_F(DebugDwarf, MembersTypeSizesAndEnumerators) {
  std::vector<DebugEntry *> All = D->allEntries();
  auto typesNamed = [&](const std::string &Name, uint32_t Tag) {
    std::vector<DebugTypeEntry *> Out;
    for (DebugEntry *E : All)
      if (auto *T = dyn_entry_cast<DebugTypeEntry>(E))
        if (T->name == Name && T->tag == Tag)
          Out.push_back(T);
    return Out;
  };
  unsigned Members = 0;
  for (const Die *X : dies("DW_TAG_member")) {
    bool Found = false;
    for (DebugTypeEntry *M :
         typesNamed(X->text("DW_AT_name"), dwarf::DW_TAG_member))
      Found |= baseName(M->file) == X->file() &&
               M->line == X->number("DW_AT_decl_line") &&
               M->memberOffsetInMemory ==
                   8 * X->number("DW_AT_data_member_location");
    EXPECT_TRUE(Found) << X->text("DW_AT_name");
    ++Members;
  }
  EXPECT_EQ(Members, 7u);

  const std::map<std::string, uint32_t> Tags = {
      {"DW_TAG_base_type", dwarf::DW_TAG_base_type},
      {"DW_TAG_structure_type", dwarf::DW_TAG_structure_type},
      {"DW_TAG_union_type", dwarf::DW_TAG_union_type},
      {"DW_TAG_enumeration_type", dwarf::DW_TAG_enumeration_type}};
  unsigned Sized = 0;
  for (auto &Tag : Tags)
    for (const Die *X : dies(Tag.first)) {
      std::string Name = X->text("DW_AT_name");
      if (Name.empty() || Name == "__ARRAY_SIZE_TYPE__" || !X->Used ||
          !X->has("DW_AT_byte_size"))
        continue;
      std::vector<DebugTypeEntry *> Entries = typesNamed(Name, Tag.second);
      ASSERT_FALSE(Entries.empty()) << Name;
      for (DebugTypeEntry *T : Entries)
        EXPECT_EQ(T->sizeInMemory, 8 * X->number("DW_AT_byte_size")) << Name;
      ++Sized;
    }
  EXPECT_GE(Sized, 10u);

  unsigned Enumerators = 0;
  for (const Die *X : dies("DW_TAG_enumerator")) {
    bool Found = false;
    for (DebugEntry *E : All)
      if (auto *V = dyn_entry_cast<DebugEnumEntry>(E))
        Found |= V->name == X->text("DW_AT_name") &&
                 V->value == uint32_t(X->signedNumber("DW_AT_const_value"));
    EXPECT_TRUE(Found) << X->text("DW_AT_name");
    ++Enumerators;
  }
  EXPECT_EQ(Enumerators, 3u);
}

TEST_F(DebugDwarf, ArrayBounds) {
  // Element counts per array, outermost first; an absent count is none.
  std::multiset<std::vector<uint32_t>> Dwarf, Tree;
  for (const Die &X : *Dies) {
    if (X.Tag != "DW_TAG_array_type" || !X.Used)
      continue;
    std::vector<uint32_t> Counts;
    for (const Die &R : *Dies)
      if (R.Tag == "DW_TAG_subrange_type" && parentOf(R) == &X)
        Counts.push_back(R.has("DW_AT_count")
                             ? uint32_t(R.number("DW_AT_count"))
                         : R.has("DW_AT_upper_bound")
                             ? uint32_t(R.number("DW_AT_upper_bound") + 1)
                             : 0);
    Dwarf.insert(Counts);
  }
  // The tree's arrays as clang's metadata names them (copies aside), each
  // a chain of one-dimensional arrays.
  std::set<DebugEntry *> Inner;
  for (DebugEntry *E : D->allEntries())
    if (auto *A = dyn_entry_cast<DebugDerivedTypeEntry>(E))
      if (A->tag == dwarf::DW_TAG_array_type && A->baseType &&
          A->baseType->tag == dwarf::DW_TAG_array_type)
        Inner.insert(A->baseType);
  std::set<DebugEntry *> Seen;
  for (DebugEntry *E : D->allEntries()) {
    auto *A = dyn_entry_cast<DebugDerivedTypeEntry>(E);
    if (!A || A->tag != dwarf::DW_TAG_array_type || Inner.count(A))
      continue;
    if (!D->B().GetEntryId(A) || !Seen.insert(A).second)
      continue;
    std::vector<uint32_t> Counts;
    for (DebugTypeEntry *X = A; X && X->tag == dwarf::DW_TAG_array_type;) {
      auto *R = dyn_entry_cast<DebugSubrangeEntry>(X->children.at(0));
      ASSERT_TRUE(R);
      Counts.push_back(R->upperBound + 1 - R->lowerBound);
      auto *Derived = dyn_entry_cast<DebugDerivedTypeEntry>(X);
      X = Derived ? Derived->baseType : nullptr;
    }
    Tree.insert(Counts);
  }
  std::set<std::vector<uint32_t>> DwarfSet(Dwarf.begin(), Dwarf.end()),
      TreeSet(Tree.begin(), Tree.end());
  EXPECT_EQ(DwarfSet, TreeSet);
  EXPECT_EQ(DwarfSet.count({2, 3}), 1u);
  EXPECT_EQ(DwarfSet.count({0}), 1u);
}

TEST_F(DebugDwarf, SubprogramsAndInlinedInstances) {
  unsigned Subprograms = 0;
  for (const Die *X : dies("DW_TAG_subprogram")) {
    if (!X->has("DW_AT_name") || X->has("DW_AT_declaration"))
      continue;
    DebugSubprogramEntry *S = D->subprogram(X->text("DW_AT_name"));
    ASSERT_TRUE(S) << X->text("DW_AT_name");
    EXPECT_EQ(baseName(S->file), X->file());
    EXPECT_EQ(S->line, X->number("DW_AT_decl_line"));
    ++Subprograms;
  }
  EXPECT_EQ(Subprograms, 5u);

  std::multiset<uint64_t> DwarfLines, TreeLines;
  for (const Die *X : dies("DW_TAG_inlined_subroutine"))
    DwarfLines.insert(X->number("DW_AT_call_line"));
  for (DebugEntry *E : D->allEntries())
    if (auto *S = dyn_entry_cast<DebugSubprogramEntry>(E))
      if (S->origin)
        TreeLines.insert(S->line);
  EXPECT_EQ(DwarfLines, TreeLines);
  EXPECT_EQ(DwarfLines.size(), 2u);
}

TEST_F(DebugDwarf, PointerAddressSpacesFollowTheMetadata) {
  unsigned Checked = 0;
  for (Function &F : *D->M)
    for (Instruction &I : instructions(F)) {
      auto *Call = dyn_cast<DbgVariableIntrinsic>(&I);
      if (!Call || Call->getDebugLoc()->getInlinedAt())
        continue;
      auto *Pointer =
          dyn_cast_or_null<DIDerivedType>(Call->getVariable()->getType());
      if (!Pointer || Pointer->getTag() != dwarf::DW_TAG_pointer_type ||
          !Pointer->getDWARFAddressSpace())
        continue;
      auto *V = dyn_entry_cast<DebugVariableEntry>(
          D->B().getEntryForNode(Call->getVariable()));
      ASSERT_TRUE(V);
      auto *T = dyn_entry_cast<DebugDerivedTypeEntry>(V->type);
      ASSERT_TRUE(T) << V->name;
      EXPECT_EQ(T->addressSpace, *Pointer->getDWARFAddressSpace()) << V->name;
      ++Checked;
    }
  EXPECT_GE(Checked, 7u);
}
} // namespace
