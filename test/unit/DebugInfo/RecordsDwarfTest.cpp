//===- RecordsDwarfTest.cpp - The records of real kernels against DWARF ---===//
//
// What the shader compiler library receives, read by the byte-offset walker
// from the chains of clang-14 -g kernels compiled by the driver, against
// llvm-dwarfdump-14 of the same source compiled for x86_64: every variable
// and parameter of a kernel and its callees has a record with the same name,
// file and line whose type chain ends in a type of the same name; base
// types, members behind global pointers, enumerators, array bounds,
// subprograms and inlined instances agree.
//
// What differs by design and is not compared:
// - register layouts: the byte sizes and member offsets of values kept in
//   registers (only the memory-layout forms behind global pointers are);
// - half, 4 bytes here (it lives in a 32-bit component), 2 there;
// - address spaces (DW_AT_address_class and the memory attribute 0x2663),
//   which x86 code does not have;
// - the state types that replace samplers (opencl_sampler_t here, sampler_t
//   there) and the unspecified type a kernel returns;
// - typedef and qualifier names at the top of a variable's type, which the
//   library resolves away: the types at the ends of the chains are compared;
// - the producer, which carries the kernel's name here;
// - the built-ins x86 code calls (declarations there, no records here), the
//   kernels the driver fails, the out-of-line copy x86 keeps of an inlined
//   helper (no name of its own) and program-scope variables whose every use
//   the optimiser folded;
// - records of the same type met again in another form: each chain may hold
//   several records of one name.
//
//===----------------------------------------------------------------------===//

#include "ChainWalker.h"
#include "DebugInfoFixture.h"
#include "DwarfDump.h"

#include "VarnexDebugRecord.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Path.h"

#include "gtest/gtest.h"

#include <map>
#include <set>
#include <string>

using namespace llvm;
using namespace vxtest;

namespace {

struct Source {
  const char *Path;
  unsigned MinVariables; // at least this many compared
};

const Source Sources[] = {
    {"test/unit/DebugInfo/Inputs/tree.cl", 23},
    {"test/diff/matmul.cl", 8},
    {"test/diff/nbody.cl", 8},
    {"test/diff/structs.cl", 4},
};

// Names that differ by design, x86's first.
const std::map<std::string, std::string> RenamedTypes = {
    {"sampler_t", "opencl_sampler_t"},
};

// One kernel's chain, by identifier.
struct Chain {
  std::string Kernel;
  std::vector<WalkedRecord> Records;
  std::map<uint32_t, const WalkedRecord *> ById;

  const WalkedRecord *byId(uint32_t Id) const {
    auto It = ById.find(Id);
    return It == ById.end() ? nullptr : It->second;
  }
  static std::string text(const WalkedRecord &R, uint32_t Code) {
    const WalkedAttribute *A = R.find(Code);
    return A ? A->Text : "";
  }
  static uint32_t number(const WalkedRecord &R, uint32_t Code) {
    const WalkedAttribute *A = R.find(Code);
    return A ? A->Number : 0;
  }
  // The name of the type at the end of the type references: the entry of
  // a variable's type is never a typedef or qualifier, so typedef names are
  // not compared.
  std::string typeName(const WalkedRecord &R) const {
    const WalkedRecord *T = &R;
    for (unsigned Steps = 0; Steps < 64 && T; ++Steps) {
      const WalkedAttribute *Ref = T->find(dwarf::DW_AT_type);
      if (!Ref)
        return T == &R ? "" : text(*T, dwarf::DW_AT_name);
      T = byId(Ref->Number);
    }
    return "<broken>";
  }
  // The type a pointer record leads to, past typedefs and qualifiers.
  const WalkedRecord *pointee(const WalkedRecord &P) const {
    const WalkedAttribute *Ref = P.find(dwarf::DW_AT_type);
    const WalkedRecord *T = Ref ? byId(Ref->Number) : nullptr;
    while (T && (T->Tag == dwarf::DW_TAG_typedef ||
                 T->Tag == dwarf::DW_TAG_const_type ||
                 T->Tag == dwarf::DW_TAG_volatile_type)) {
      Ref = T->find(dwarf::DW_AT_type);
      T = Ref ? byId(Ref->Number) : nullptr;
    }
    return T;
  }
  std::vector<const WalkedRecord *> children(uint32_t Id) const {
    std::vector<const WalkedRecord *> Out;
    for (const WalkedRecord &R : Records)
      if (R.ParentId == Id)
        Out.push_back(&R);
    return Out;
  }
};

std::string baseName(StringRef File) { return sys::path::filename(File).str(); }

class RecordsAgainstDwarf : public ::testing::TestWithParam<Source> {
protected:
  DriverCompile Compile;
  std::vector<Die> Dies;
  std::map<std::string, size_t> DiesByOffset;
  std::vector<Chain> Chains;

  void SetUp() override {
    ASSERT_TRUE(Compile.compile(GetParam().Path, "CL1.2", true));
    for (auto &Pair : Compile.records()) {
      ASSERT_TRUE(Pair.second->DebugInfo);
      Chain C;
      C.Kernel = Pair.first;
      std::vector<std::string> Errors;
      C.Records = walkChain(*Pair.second->DebugInfo, Errors);
      ASSERT_TRUE(Errors.empty()) << Errors.front();
      Chains.push_back(std::move(C));
    }
    for (Chain &C : Chains)
      for (const WalkedRecord &R : C.Records)
        C.ById[R.Id] = &R;
    Dies = dumpX86Dwarf(GetParam().Path);
    ASSERT_FALSE(Dies.empty());
    for (size_t I = 0; I < Dies.size(); ++I)
      DiesByOffset[Dies[I].Offset] = I;
  }

  const Die *parentOf(const Die &X) const {
    return X.Parent < 0 ? nullptr : &Dies[X.Parent];
  }
  // The subprogram a DIE lies in, or null at the unit's level.
  const Die *subprogramOf(const Die &X) const {
    for (const Die *P = parentOf(X); P; P = parentOf(*P))
      if (P->Tag == "DW_TAG_subprogram")
        return P;
    return nullptr;
  }
  std::string typeName(const Die &X) const {
    const Die *T = &X;
    for (unsigned Steps = 0; Steps < 64 && T; ++Steps) {
      if (T->TypeRef.empty()) {
        std::string Name = T == &X ? "" : T->text("DW_AT_name");
        auto Renamed = RenamedTypes.find(Name);
        return Renamed == RenamedTypes.end() ? Name : Renamed->second;
      }
      auto Next = DiesByOffset.find(T->TypeRef);
      T = Next == DiesByOffset.end() ? nullptr : &Dies[Next->second];
    }
    return "<broken>";
  }
  // The module's kernels that claimed no record: the driver failed them.
  std::set<std::string> failedKernels() const {
    std::set<std::string> Failed;
    if (const NamedMDNode *Kernels =
            Compile.M->getNamedMetadata("opencl.kernels"))
      for (const MDNode *Node : Kernels->operands())
        if (Node->getNumOperands())
          if (auto *V = dyn_cast_or_null<ValueAsMetadata>(Node->getOperand(0)))
            Failed.insert(V->getValue()->getName().str());
    for (const Chain &C : Chains)
      Failed.erase(C.Kernel);
    return Failed;
  }
  // The subprograms the chains hold, by kernel: a kernel and its callees.
  std::set<std::string> subprogramsOf(const Chain &C) const {
    std::set<std::string> Names;
    for (const WalkedRecord &R : C.Records)
      if (R.Tag == dwarf::DW_TAG_subprogram && R.find(dwarf::DW_AT_name))
        Names.insert(Chain::text(R, dwarf::DW_AT_name));
    return Names;
  }
};

TEST_P(RecordsAgainstDwarf, VariablesAndParametersWithTheirTypes) {
  // Whether C has a record for variable or parameter X; Seen collects the
  // records of its name.
  auto hasRecord = [&](const Chain &C, const Die &X, std::string &Seen) {
    uint32_t Tag = X.Tag == "DW_TAG_formal_parameter"
                       ? dwarf::DW_TAG_formal_parameter
                       : dwarf::DW_TAG_variable;
    bool Found = false;
    for (const WalkedRecord &R : C.Records) {
      if (R.Tag != Tag ||
          Chain::text(R, dwarf::DW_AT_name) != X.text("DW_AT_name"))
        continue;
      std::string File = baseName(Chain::text(R, dwarf::DW_AT_decl_file));
      uint32_t Line = Chain::number(R, dwarf::DW_AT_decl_line);
      Seen += " " + C.Kernel + ":" + File + ":" + std::to_string(Line) + ":" +
              C.typeName(R);
      Found |= File == X.file() && Line == X.number("DW_AT_decl_line") &&
               C.typeName(R) == typeName(X);
    }
    return Found;
  };
  auto isVariable = [](const Die &X) {
    return (X.Tag == "DW_TAG_formal_parameter" || X.Tag == "DW_TAG_variable") &&
           X.has("DW_AT_name");
  };

  unsigned Compared = 0;
  for (const Chain &C : Chains) {
    std::set<std::string> Subprograms = subprogramsOf(C);
    ASSERT_TRUE(Subprograms.count(C.Kernel)) << C.Kernel;
    for (const Die &X : Dies) {
      const Die *Sub = subprogramOf(X);
      if (!isVariable(X) || !Sub || Sub->has("DW_AT_declaration") ||
          !Subprograms.count(Sub->text("DW_AT_name")))
        continue;
      std::string Seen;
      EXPECT_TRUE(hasRecord(C, X, Seen))
          << C.Kernel << ": " << X.text("DW_AT_name") << " at " << X.file()
          << ":" << X.number("DW_AT_decl_line") << " of type " << typeName(X)
          << "; records:" << Seen;
      ++Compared;
    }
  }
  // Program-scope variables, in the chains of the kernels that use them; one
  // whose every use the optimiser folded has no storage, and no record.
  for (const Die &X : Dies) {
    if (!isVariable(X) || subprogramOf(X))
      continue;
    const GlobalVariable *G =
        Compile.M->getGlobalVariable(X.text("DW_AT_name"), true);
    if (!G || G->use_empty())
      continue;
    bool Found = false;
    std::string Seen;
    for (const Chain &C : Chains)
      Found |= hasRecord(C, X, Seen);
    EXPECT_TRUE(Found) << X.text("DW_AT_name") << "; records:" << Seen;
    ++Compared;
  }
  EXPECT_GE(Compared, GetParam().MinVariables);
}

TEST_P(RecordsAgainstDwarf, BaseTypesMembersAndEnumerators) {
  std::map<std::string, std::set<std::pair<uint32_t, uint32_t>>> Bases;
  std::map<std::string, std::set<uint32_t>> Enumerators;
  // Member offsets of each struct or union behind a global pointer.
  std::map<std::string, std::set<std::map<std::string, uint32_t>>> Layouts;
  for (const Chain &C : Chains)
    for (const WalkedRecord &R : C.Records) {
      std::string Name = Chain::text(R, dwarf::DW_AT_name);
      if (R.Tag == dwarf::DW_TAG_base_type)
        Bases[Name].insert({Chain::number(R, dwarf::DW_AT_encoding),
                            Chain::number(R, dwarf::DW_AT_byte_size)});
      if (R.Tag == dwarf::DW_TAG_enumerator)
        Enumerators[Name].insert(Chain::number(R, dwarf::DW_AT_const_value));
      if (R.Tag != dwarf::DW_TAG_pointer_type ||
          Chain::number(R, dwarf::DW_AT_address_class) != 1)
        continue;
      const WalkedRecord *T = C.pointee(R);
      if (!T || (T->Tag != dwarf::DW_TAG_structure_type &&
                 T->Tag != dwarf::DW_TAG_union_type))
        continue;
      std::map<std::string, uint32_t> Offsets;
      for (const WalkedRecord *M : C.children(T->Id))
        if (M->Tag == dwarf::DW_TAG_member)
          Offsets[Chain::text(*M, dwarf::DW_AT_name)] =
              Chain::number(*M, dwarf::DW_AT_data_member_location);
      Layouts[Chain::text(*T, dwarf::DW_AT_name)].insert(Offsets);
    }

  unsigned BaseTypes = 0;
  for (const Die &X : Dies) {
    if (X.Tag != "DW_TAG_base_type" || !X.Used ||
        X.text("DW_AT_name") == "__ARRAY_SIZE_TYPE__")
      continue;
    std::string Name = X.text("DW_AT_name");
    uint32_t Size = Name == "half" ? 4 : uint32_t(X.number("DW_AT_byte_size"));
    std::pair<uint32_t, uint32_t> Expected = {
        dwarf::getAttributeEncoding(X.text("DW_AT_encoding")), Size};
    if (!Bases.count(Name))
      continue; // a type only the built-ins x86 calls use
    ++BaseTypes;
    EXPECT_EQ(Bases[Name], (std::set<std::pair<uint32_t, uint32_t>>{Expected}))
        << Name;
  }

  unsigned Members = 0;
  for (const Die &X : Dies) {
    bool Aggregate =
        X.Tag == "DW_TAG_structure_type" || X.Tag == "DW_TAG_union_type";
    if (!Aggregate || !Layouts.count(X.text("DW_AT_name")))
      continue;
    std::map<std::string, uint32_t> Offsets;
    for (const Die &M : Dies)
      if (M.Tag == "DW_TAG_member" && parentOf(M) == &X)
        Offsets[M.text("DW_AT_name")] =
            uint32_t(M.number("DW_AT_data_member_location"));
    EXPECT_EQ(Layouts[X.text("DW_AT_name")],
              (std::set<std::map<std::string, uint32_t>>{Offsets}))
        << X.text("DW_AT_name");
    Members += Offsets.size();
  }
  EXPECT_GE(BaseTypes, 2u);
  if (StringRef(GetParam().Path).endswith("tree.cl")) {
    EXPECT_GE(BaseTypes, 6u); // half among them
    EXPECT_GE(Members, 5u);   // S and U behind global pointers
  }

  for (const Die &X : Dies) {
    if (X.Tag != "DW_TAG_enumerator")
      continue;
    EXPECT_EQ(Enumerators[X.text("DW_AT_name")],
              std::set<uint32_t>{uint32_t(X.signedNumber("DW_AT_const_value"))})
        << X.text("DW_AT_name");
  }
}

TEST_P(RecordsAgainstDwarf, ArraysSubprogramsAndInlinedInstances) {
  // Element counts per array, outermost first.
  std::set<std::vector<uint32_t>> Dwarf, Records;
  for (const Die &X : Dies) {
    if (X.Tag != "DW_TAG_array_type" || !X.Used)
      continue;
    std::vector<uint32_t> Counts;
    for (const Die &R : Dies)
      if (R.Tag == "DW_TAG_subrange_type" && parentOf(R) == &X)
        Counts.push_back(R.has("DW_AT_count")
                             ? uint32_t(R.number("DW_AT_count"))
                         : R.has("DW_AT_upper_bound")
                             ? uint32_t(R.number("DW_AT_upper_bound") + 1)
                             : 0);
    Dwarf.insert(Counts);
  }
  std::multiset<std::pair<std::string, uint32_t>> DwarfCalls, RecordCalls;
  std::set<std::string> Named;
  for (const Chain &C : Chains) {
    std::set<uint32_t> Inner;
    for (const WalkedRecord &R : C.Records)
      if (R.Tag == dwarf::DW_TAG_array_type)
        if (const WalkedRecord *E = C.pointee(R))
          if (E->Tag == dwarf::DW_TAG_array_type)
            Inner.insert(E->Id);
    for (const WalkedRecord &R : C.Records) {
      if (R.Tag == dwarf::DW_TAG_inlined_subroutine)
        RecordCalls.insert({baseName(Chain::text(R, dwarf::DW_AT_call_file)),
                            Chain::number(R, dwarf::DW_AT_call_line)});
      if (R.Tag == dwarf::DW_TAG_subprogram)
        Named.insert(Chain::text(R, dwarf::DW_AT_name) + "@" +
                     baseName(Chain::text(R, dwarf::DW_AT_decl_file)) + ":" +
                     std::to_string(Chain::number(R, dwarf::DW_AT_decl_line)));
      if (R.Tag != dwarf::DW_TAG_array_type || Inner.count(R.Id))
        continue;
      std::vector<uint32_t> Counts;
      for (const WalkedRecord *A = &R; A && A->Tag == dwarf::DW_TAG_array_type;
           A = C.pointee(*A))
        for (const WalkedRecord *S : C.children(A->Id))
          if (S->Tag == dwarf::DW_TAG_subrange_type)
            Counts.push_back(Chain::number(*S, dwarf::DW_AT_upper_bound) + 1 -
                             Chain::number(*S, dwarf::DW_AT_lower_bound));
      Records.insert(Counts);
    }
  }
  EXPECT_EQ(Dwarf, Records);
  // Every kernel compiles, so every subprogram has its record.
  EXPECT_EQ(failedKernels(), std::set<std::string>{});

  std::set<std::string> Kernels;
  for (const Chain &C : Chains)
    Kernels.insert(C.Kernel);
  for (const Die &X : Dies) {
    if (X.Tag == "DW_TAG_inlined_subroutine") {
      const Die *Sub = subprogramOf(X);
      if (Sub && Kernels.count(Sub->text("DW_AT_name")))
        DwarfCalls.insert({baseName(X.text("DW_AT_call_file")),
                           uint32_t(X.number("DW_AT_call_line"))});
    }
    if (X.Tag != "DW_TAG_subprogram" || !X.has("DW_AT_name") ||
        X.has("DW_AT_declaration") || !X.has("DW_AT_decl_file"))
      continue;
    std::string Key = X.text("DW_AT_name") + "@" + X.file() + ":" +
                      std::to_string(X.number("DW_AT_decl_line"));
    EXPECT_TRUE(Named.count(Key)) << Key;
  }
  EXPECT_EQ(DwarfCalls, RecordCalls);
  if (StringRef(GetParam().Path).endswith("tree.cl")) {
    EXPECT_EQ(RecordCalls.size(), 2u); // twice, inlined twice into images
    EXPECT_TRUE(Records.count({2, 3}));
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, RecordsAgainstDwarf,
                         ::testing::ValuesIn(Sources),
                         [](const ::testing::TestParamInfo<Source> &Info) {
                           std::string Name = Info.param.Path;
                           Name = Name.substr(Name.rfind('/') + 1);
                           return Name.substr(0, Name.find('.'));
                         });

} // namespace
