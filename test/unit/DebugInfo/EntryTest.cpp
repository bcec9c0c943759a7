//===- EntryTest.cpp - Entry classes, texts, factory and copies -----------===//

#include "DebugInfoFixture.h"

#include "VarnexDebugRecord.h"
#include "generator/VarnexInst.h"

#include "llvm/BinaryFormat/Dwarf.h"

#include "gtest/gtest.h"

using namespace llvm;
using namespace vxtest;

namespace {
// A builder on a module without debug information: an empty factory.
class DebugEntries : public ::testing::Test {
protected:
  DebugModule D;
  void SetUp() override { D.parse("define void @f() { ret void }"); }
  VarnexDebugInfoBuilder &B() { return D.B(); }
  // Kind and TypeKind decide what the factory builds; T is only the pointer type handed back, so
  // the caller must keep them in agreement. For DEK_Type, a TypeKind of 0 gives a basic type.
  template <typename T> T *make(uint32_t Kind, uint32_t TypeKind = 0) {
    return B().Create<T>(Kind, TypeKind);
  }
};

bool contains(const std::string &S, const char *Part) {
  return S.find(Part) != std::string::npos;
}

// Ids start at 1 and follow creation order. Since the loop makes kinds 1 to 12 in turn on an empty
// factory, each id equals its kind.
TEST_F(DebugEntries, FactoryMakesEachKindNumberedInOrder) {
  EXPECT_EQ(B().getEntryCount(), 0u);
  for (uint32_t Kind = 1; Kind <= 12; ++Kind) {
    DebugEntry *E = B().CreateEntry(Kind);
    ASSERT_TRUE(E);
    EXPECT_EQ(E->kind, Kind);
    EXPECT_EQ(B().GetEntryId(E), Kind);
  }
  // Kinds 0 and 13 lie just outside the range, and 4 is no type kind. The count stays at 12, so a
  // refused request uses up no id.
  EXPECT_EQ(B().CreateEntry(0), nullptr);
  EXPECT_EQ(B().CreateEntry(13), nullptr);
  EXPECT_EQ(B().CreateEntry(DEK_Type, 4), nullptr);
  EXPECT_EQ(B().getEntryCount(), 12u);
  struct Row {
    uint32_t TypeKind;
    DebugTypeKind Made;
  } Rows[] = {{0, DTK_Basic},
              {DTK_Basic, DTK_Basic},
              {DTK_Derived, DTK_Derived},
              {DTK_Subroutine, DTK_Subroutine}};
  for (const Row &R : Rows) {
    auto *T = make<DebugTypeEntry>(DEK_Type, R.TypeKind);
    EXPECT_EQ(T->typeKind, R.Made);
  }
  auto *D = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  // An untouched derived type has address space 7, not 0; zero is a real address space that has to
  // be set explicitly.
  EXPECT_EQ(D->addressSpace, 7u);
  // The cast looks at the type kind as well as the entry kind: a derived type is refused as a
  // subroutine type although both are DEK_Type.
  EXPECT_TRUE(dyn_entry_cast<DebugDerivedTypeEntry>(D));
  EXPECT_FALSE(dyn_entry_cast<DebugSubroutineTypeEntry>(D));
  EXPECT_FALSE(dyn_entry_cast<DebugVariableEntry>(D));
}

// A copy takes over scalars, names and the parent pointer. Aliases, children, inlined instances
// and the cached text start empty, so that the copy does not share entries or stale text with its
// source.
TEST_F(DebugEntries, CopiesKeepTheirFieldsButNotTheirLists) {
  auto *Parent = make<DebugCompileUnitEntry>(DEK_CompileUnit);
  auto *V = make<DebugVariableEntry>(DEK_Variable);
  Parent->adopt(V);
  V->name = "x";
  V->line = 7;
  // The value needs more than eight bits; a tag narrowed to a byte anywhere on the way would come
  // back as 0.
  V->tag = 0x100;
  V->isExternal = true;
  V->aliases.push_back(make<DebugOperandEntry>(DEK_Operand));
  V->adopt(make<DebugLexicalBlockEntry>(DEK_LexicalBlock));
  // Describing the entry fills its cached text, without which the check for an empty text in the
  // copy would hold trivially.
  DescribeEntryTree(V, "");
  auto *C = static_cast<DebugVariableEntry *>(B().CopyEntry(V));
  ASSERT_TRUE(C);
  // The newest entry has the id equal to the entry count, which shows that a copy is numbered like
  // any other entry.
  EXPECT_EQ(B().GetEntryId(C), B().getEntryCount());
  EXPECT_EQ(C->parent, Parent);
  EXPECT_EQ(C->name, "x");
  EXPECT_EQ(C->line, 7u);
  EXPECT_EQ(C->tag, 0x100u);
  EXPECT_TRUE(C->isExternal);
  EXPECT_TRUE(C->aliases.empty());
  EXPECT_TRUE(C->children.empty());
  EXPECT_TRUE(C->text.empty());

  auto *S = make<DebugSubprogramEntry>(DEK_Subprogram);
  S->name = "f";
  S->label = 3;
  S->isInlined = true;
  // The entry lists itself as an instance, so a copy that followed the list would run in circles.
  S->inlinedInstances.push_back(S);
  auto *SC = static_cast<DebugSubprogramEntry *>(B().CopyEntry(S));
  EXPECT_EQ(SC->name, "f");
  EXPECT_EQ(SC->label, 3u);
  EXPECT_TRUE(SC->isInlined);
  EXPECT_TRUE(SC->inlinedInstances.empty());

  auto *P = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  P->addressSpace = 1;
  // A type that is its own base: the copy must point to P and not to itself, because references
  // are copied as they stand.
  P->baseType = P;
  P->memoryNumber = 4;
  auto *PC = dyn_entry_cast<DebugDerivedTypeEntry>(B().CopyEntry(P));
  ASSERT_TRUE(PC);
  EXPECT_EQ(PC->addressSpace, 1u);
  EXPECT_EQ(PC->baseType, P);
  EXPECT_EQ(PC->memoryNumber, 4u);

  // Kinds that are never copied.
  for (uint32_t Kind : {DEK_CompileUnit, DEK_Enumerator, DEK_Argument,
                        DEK_Namespace, DEK_File, DEK_Operand, DEK_Kernel})
    EXPECT_EQ(B().CopyEntry(B().CreateEntry(Kind)), nullptr) << Kind;
}

// CopyTypeEntry goes further than CopyEntry: it also copies subrange and member children, and it
// links the new type below the parent of the old one.
TEST_F(DebugEntries, CopyWithSubrangesAndTypeCopies) {
  auto *Unit = make<DebugCompileUnitEntry>(DEK_CompileUnit);
  auto *Array = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  Unit->adopt(Array);
  auto *Range = make<DebugSubrangeEntry>(DEK_Subrange);
  Range->upperBound = 3;
  Array->adopt(Range);
  Array->adopt(make<DebugEnumEntry>(DEK_Enumerator));
  DebugTypeEntry *C = B().CopyTypeEntry(Array);
  // The array had two children, but only the subrange came along; the enumerator was left behind.
  ASSERT_EQ(C->children.size(), 1u);
  auto *RC = dyn_entry_cast<DebugSubrangeEntry>(C->children[0]);
  ASSERT_TRUE(RC);
  EXPECT_NE(RC, Range);
  EXPECT_EQ(RC->upperBound, 3u);
  // A copied child belongs to the copy. Were its parent still Array, walking upwards from the
  // child would leave the new tree.
  EXPECT_EQ(RC->parent, C);
  EXPECT_EQ(Unit->children.back(), C);

  auto *Struct = make<DebugTypeEntry>(DEK_Type, DTK_Basic);
  Unit->adopt(Struct);
  auto *Member = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  Member->tag = dwarf::DW_TAG_member;
  Member->baseType = Array;
  Struct->adopt(Member);
  DebugTypeEntry *SC = B().CopyTypeEntry(Struct);
  ASSERT_EQ(SC->children.size(), 1u);
  auto *MC = dyn_entry_cast<DebugDerivedTypeEntry>(SC->children[0]);
  EXPECT_NE(MC, Member);
  // Members are duplicated, while the types they refer to are shared. Otherwise copying a struct
  // could pull in its whole type graph.
  EXPECT_EQ(MC->baseType, Array);
  EXPECT_EQ(MC->parent, SC);

  // A copy of a type whose parent is a type is not linked there.
  size_t Before = Struct->children.size();
  // The parent of Member is Struct, itself a type. Linking the copy there would give the struct an
  // additional field.
  B().CopyTypeEntry(Member);
  EXPECT_EQ(Struct->children.size(), Before);
}

TEST_F(DebugEntries, TypeHelpers) {
  struct {
    uint32_t In, Out;
  } Rounding[] = {{0, 0}, {1, 32}, {16, 32}, {32, 32}, {33, 64}, {96, 96}};
  for (auto R : Rounding)
    EXPECT_EQ(RoundBitsTo32(R.In), R.Out) << R.In;

  const char *Images[] = {"opencl_image1d_t",          "opencl_image1d_array_t",
                          "opencl_image1d_buffer_t",   "opencl_image2d_t",
                          "opencl_image2d_array_t",    "opencl_image3d_t",
                          "opencl_image2d_ro_t",       "opencl_image3d_wo_t",
                          "opencl_image1d_buffer_rw_t"};
  for (const char *Name : Images)
    EXPECT_TRUE(IsOpenCLImageTypeName(Name)) << Name;
  // Near misses: a depth image, an unknown dimension, a missing _t ending, an access qualifier
  // other than ro, wo or rw, another OpenCL type, and the empty name.
  const char *NotImages[] = {
      "opencl_image2d_depth_ro_t", "opencl_image4d_t", "opencl_image2d",
      "opencl_image2d_xx_t",       "opencl_sampler_t", ""};
  for (const char *Name : NotImages)
    EXPECT_FALSE(IsOpenCLImageTypeName(Name)) << Name;

  auto *Int = make<DebugTypeEntry>(DEK_Type, DTK_Basic);
  DebugDerivedTypeEntry *Chain = nullptr;
  DebugTypeEntry *Base = Int;
  // Each round wraps the type made before, giving a typedef of restrict of volatile of const int.
  // Stripping must pass through the four layers to reach Int.
  for (uint32_t Tag : {dwarf::DW_TAG_const_type, dwarf::DW_TAG_volatile_type,
                       dwarf::DW_TAG_restrict_type, dwarf::DW_TAG_typedef}) {
    Chain = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
    Chain->tag = Tag;
    Chain->baseType = Base;
    Base = Chain;
  }
  EXPECT_EQ(StripTypeQualifiers(Chain), Int);
  auto *Pointer = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  Pointer->tag = dwarf::DW_TAG_pointer_type;
  Pointer->baseType = Chain;
  // Stripping stops at a pointer, although there are qualifiers beneath it; those belong to the
  // pointee.
  EXPECT_EQ(StripTypeQualifiers(Pointer), Pointer);
  auto *Dangling = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  Dangling->tag = dwarf::DW_TAG_typedef;
  // A typedef without a base is returned as it is, so the result is not null for a non-null
  // argument.
  EXPECT_EQ(StripTypeQualifiers(Dangling), Dangling);
}

// The texts are matched literally, with their tabs and blanks, so a change to the wording of any
// Describe must be made here as well.
TEST_F(DebugEntries, DescribeTexts) {
  auto *Unit = make<DebugCompileUnitEntry>(DEK_CompileUnit);
  Unit->language = 21;
  Unit->producer = "clang";
  EXPECT_TRUE(
      contains(Unit->Describe(), "compile_unit lang=21 prod=clang file= dir="));
  // Searching backwards from position 0 can match only at the start, which makes this a test that
  // the text begins with "id=".
  EXPECT_EQ(Unit->Describe().rfind("id=", 0), 0u);
  EXPECT_TRUE(contains(Unit->Describe(), " parent_id="));

  auto *T = make<DebugTypeEntry>(DEK_Type, DTK_Basic);
  T->bitfieldSize = 3;
  // The bit-field part is printed only once the member offset is non-zero: a size of 3 alone
  // leaves no trace in the text.
  EXPECT_FALSE(contains(T->Describe(), "bitfield_size"));
  T->memberOffset = 32;
  EXPECT_TRUE(contains(T->Describe(), "bitfield_size=3 bitfield_offset=0 "
                                      "member_offset=32 "));
  T->isForwardDeclaration = true;
  EXPECT_TRUE(contains(T->Describe(), "dec_forward"));

  auto *R = make<DebugSubroutineTypeEntry>(DEK_Type, DTK_Subroutine);
  EXPECT_TRUE(contains(R->Describe(), "subroutine_ype\t definition "));
  R->isPrototyped = true;
  EXPECT_TRUE(contains(R->Describe(), "prototype "));
  // A subroutine type also prints the part of its base class, so the basic type's text appears
  // within it.
  EXPECT_TRUE(contains(R->Describe(), "type kind=base_type "));

  auto *D = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  EXPECT_TRUE(contains(D->Describe(), "derived_type address_space = 7 "));
  // Address space 0 is left out of the text, while the default 7 is printed.
  D->addressSpace = 0;
  EXPECT_FALSE(contains(D->Describe(), "address_space"));

  auto *A = make<DebugArgumentEntry>(DEK_Argument);
  A->tag = 5;
  EXPECT_TRUE(contains(A->Describe(), "argument type_id="));
  EXPECT_TRUE(contains(A->Describe(), " dwarf_tag=5"));

  auto *S = make<DebugSubrangeEntry>(DEK_Subrange);
  S->upperBound = 9;
  EXPECT_TRUE(contains(S->Describe(), "subrange l_bound=0 h_bound=9"));

  auto *E = make<DebugEnumEntry>(DEK_Enumerator);
  E->name = "RED";
  EXPECT_TRUE(contains(E->Describe(), "enum_type name=RED value=0"));

  auto *Sub = make<DebugSubprogramEntry>(DEK_Subprogram);
  Sub->name = "f";
  Sub->isDefinition = Sub->isExternal = true;
  EXPECT_TRUE(contains(Sub->Describe(),
                       "subprogram name=f link_name= definition not_static "
                       "label=0 line=0 file= dir="));
  EXPECT_FALSE(contains(Sub->Describe(), "inlined_inst:"));
  // Listing the subprogram as its own instance also shows that describing it ends instead of
  // following the instances for ever.
  Sub->inlinedInstances.push_back(Sub);
  EXPECT_TRUE(contains(Sub->Describe(), " inlined_inst: "));
}

TEST_F(DebugEntries, VariableAliasesStandOnTheirOwnLines) {
  auto *V = make<DebugVariableEntry>(DEK_Variable);
  V->name = "x";
  std::string Plain = DescribeEntryTree(V, "  ");
  EXPECT_EQ(Plain.rfind("  id=", 0), 0u);
  EXPECT_TRUE(
      contains(Plain, "variable name=x dwarf_tag=0 line=0 file=  dir= "));
  // The text of an entry without aliases ends in a blank and has no line break; callers add their
  // own.
  EXPECT_EQ(Plain.back(), ' ');

  // Two operands count as the same alias when the fields that place the value agree. First and
  // Same share register 4, and the differences in Val and element width are ignored; Other differs
  // by its register.
  VarnexOperand First, Same, Other;
  First.Register = Same.Register = 4;
  Other.Register = 5;
  Same.Val = reinterpret_cast<const Value *>(&Other); // not compared
  Same.ElementWidth = 3;                              // not compared
  auto *O1 = make<DebugOperandEntry>(DEK_Operand);
  auto *O2 = make<DebugOperandEntry>(DEK_Operand);
  auto *O3 = make<DebugOperandEntry>(DEK_Operand);
  O1->operand = &First;
  O2->operand = &Same;
  O3->operand = &Other;
  O1->name = "a";
  EXPECT_TRUE(V->AddAlias(O1));
  // A duplicate is reported as false and not stored, hence two aliases after three calls.
  EXPECT_FALSE(V->AddAlias(O2));
  EXPECT_TRUE(V->AddAlias(O3));
  EXPECT_EQ(V->aliases.size(), 2u);
  std::string WithAliases = DescribeEntryTree(V, "\t");
  // The heading stands at the indent passed in, and each alias two blanks deeper.
  EXPECT_TRUE(contains(WithAliases, "\n\taliases: \n\t  id="));
  EXPECT_TRUE(contains(WithAliases, "vx_operand name=a offset=0"));
}

// Every entry caches its own line together with the indent it was made for. The line is made again
// when the indent differs or the entry's record changes, but not when other fields do, so editing
// an entry after describing it can show old text.
TEST_F(DebugEntries, TreeTextIsCachedPerIndentAndRemadeForARecord) {
  auto *Unit = make<DebugCompileUnitEntry>(DEK_CompileUnit);
  auto *File = make<DebugFileEntry>(DEK_File);
  Unit->adopt(File);
  File->file = "a.cl";
  std::string First = DescribeEntryTree(Unit, "");
  EXPECT_TRUE(contains(First, "\n  id="));
  EXPECT_TRUE(contains(First, "file file=a.cl dir="));

  // The same indent: the cached line, even though the entry changed.
  File->file = "b.cl";
  EXPECT_EQ(DescribeEntryTree(Unit, ""), First);
  // Another indent: made again.
  std::string Indented = DescribeEntryTree(Unit, "\t");
  EXPECT_TRUE(contains(Indented, "\n\t  id="));
  EXPECT_TRUE(contains(Indented, "file=b.cl"));
  // The child's indent is that of its parent plus two blanks, and it is stored on the entry as the
  // key of its cached text.
  EXPECT_EQ(File->textIndent, "\t  ");

  // Converting the entry shows its record at the same indent.
  EXPECT_FALSE(contains(Indented, "varnex_die="));
  // Any non-null address will do, as only the presence of a record is shown; it is cleared again
  // below so that the fake pointer is not left on the entry.
  File->setRecord(reinterpret_cast<_VARNEX_DIE_ *>(File));
  // The parent's own line is unchanged at this indent, yet the child's new line appears: the tree
  // text is put together anew from the cached lines on each call.
  EXPECT_TRUE(contains(DescribeEntryTree(Unit, "\t"), "varnex_die="));
  File->setRecord(nullptr);
  EXPECT_FALSE(contains(DescribeEntryTree(Unit, "\t"), "varnex_die="));
}

// OpenCL samplers and images reach debug metadata as opaque types. Resolving replaces them by
// structures with named state fields, made once per type name, and returns other types with their
// qualifiers stripped.
TEST_F(DebugEntries, SamplersAndImagesBecomeTheirStateTypes) {
  auto named = [&](const char *Name, uint32_t Tag) {
    auto *T = make<DebugTypeEntry>(DEK_Type, DTK_Basic);
    T->name = Name;
    T->tag = Tag;
    return T;
  };
  auto derived = [&](uint32_t Tag, DebugTypeEntry *Base) {
    auto *D = make<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
    D->tag = Tag;
    D->baseType = Base;
    return D;
  };
  // The old form, a type of that name, and clang-14's typedef of a pointer.
  DebugTypeEntry *Sampler =
      B().ResolvePseudoType(named("opencl_sampler_t", dwarf::DW_TAG_base_type));
  EXPECT_EQ(Sampler->children.size(), 14u);
  EXPECT_EQ(Sampler->sizeInMemory, 128u);
  DebugTypeEntry *Clang =
      derived(dwarf::DW_TAG_typedef,
              derived(dwarf::DW_TAG_pointer_type,
                      named("opencl_sampler_t", dwarf::DW_TAG_structure_type)));
  // The typedef and the pointer are both looked through, and the result is the very entry made
  // above, so there is one sampler state type however the metadata spells it.
  EXPECT_EQ(B().ResolvePseudoType(Clang), Sampler);

  DebugTypeEntry *Image2D = B().ResolvePseudoType(
      derived(dwarf::DW_TAG_pointer_type,
              named("opencl_image2d_t", dwarf::DW_TAG_structure_type)));
  DebugTypeEntry *Image3D = B().ResolvePseudoType(
      derived(dwarf::DW_TAG_pointer_type,
              named("opencl_image3d_wo_t", dwarf::DW_TAG_structure_type)));
  EXPECT_EQ(Image2D->name, "opencl_image2d_t");
  EXPECT_EQ(Image3D->name, "opencl_image3d_wo_t");
  // Images share a layout but not an entry: the access qualifier is part of the name, and each
  // name gets its own type.
  EXPECT_NE(Image2D, Image3D);
  EXPECT_EQ(Image3D->children.size(), 19u);
  // Fields in order, the state type made before its members, the members
  // before the unsigned int the first one asks for.
  EXPECT_LT(B().GetEntryId(Image2D), B().GetEntryId(Image2D->children[0]));
  EXPECT_LT(B().GetEntryId(Sampler->children[0]),
            B().GetEntryId(B().getNamedType("unsigned")));

  DebugTypeEntry *Int = named("int", dwarf::DW_TAG_base_type);
  EXPECT_EQ(B().ResolvePseudoType(derived(dwarf::DW_TAG_const_type, Int)), Int);
  DebugDerivedTypeEntry *Pointer = derived(
      dwarf::DW_TAG_pointer_type, named("S", dwarf::DW_TAG_structure_type));
  // A pointer to an ordinary struct comes back unchanged; only pointers to recognised sampler and
  // image names are replaced.
  EXPECT_EQ(B().ResolvePseudoType(Pointer), Pointer);
  // The depth image starts like a supported name but is not recognised, so its pointer is kept
  // rather than given the wrong layout.
  DebugDerivedTypeEntry *Lookalike =
      derived(dwarf::DW_TAG_pointer_type,
              named("opencl_image2d_depth_t", dwarf::DW_TAG_structure_type));
  EXPECT_EQ(B().ResolvePseudoType(Lookalike), Lookalike);
}

TEST_F(DebugEntries, RecordTexts) {
  auto *V = make<DebugVariableEntry>(DEK_Variable);
  EXPECT_EQ(DescribeDebugRecord(V), "");

  VARNEX_DIE Record = {};
  Record.Id = 7;
  Record.ParentId = 1;
  Record.Tag = 0x34;
  V->setRecord(&Record);
  // Describing the tree stores the indent on the entry, and the record text then starts its lines
  // with it. The tag 0x34 is printed in decimal, as 52.
  DescribeEntryTree(V, "\t");
  EXPECT_EQ(DescribeDebugRecord(V), "\n\tvx_id=7 parent_id=1 die_tag=52 ");

  char Name[] = "x";
  VARNEX_DIE_ATTRIBUTE Attributes[6] = {};
  // One attribute for each known value kind, and 9 as an unknown one.
  const uint32_t Kinds[] = {VX_DIE_STRING,
                            VX_DIE_NUMBER,
                            VX_DIE_REFERENCE,
                            VX_DIE_REGISTER,
                            VX_DIE_REGISTER_AND_MEMORY,
                            9};
  for (int I = 0; I < 6; ++I) {
    // Codes run from 16 to 21 in decimal, the form in which the text prints them, and the null
    // Next of the last attribute ends the chain.
    Attributes[I].Code = 0x10 + I;
    Attributes[I].ValueKind = Kinds[I];
    Attributes[I].Next = I < 5 ? &Attributes[I + 1] : nullptr;
  }
  Attributes[0].Value.String = Name;
  Attributes[1].Value.Number = 12;
  Attributes[2].Value.Reference = 3;
  Attributes[3].Value.Location.Register.RegisterType = 0;
  Attributes[3].Value.Location.Register.Register = 5;
  Attributes[3].Value.Location.ChannelCount = 2;
  Attributes[4].Value.RegisterAndMemory.Register.RegisterType = 20;
  Attributes[4].Value.RegisterAndMemory.Register.Register = 1;
  Attributes[4].Value.RegisterAndMemory.ChannelCount = 4;
  Record.Attributes = Attributes;
  // The unknown kind prints its code without a value. The two register forms close with an angle
  // bracket and no blank after it, unlike the other lines, and the memory half of the second is
  // not printed.
  EXPECT_EQ(DescribeDebugRecord(V),
            "\n\tvx_id=7 parent_id=1 die_tag=52 "
            "\n\t  attr=16 string=x "
            "\n\t  attr=17 number=12 "
            "\n\t  attr=18 die_ref=3 "
            "\n\t  attr=19 reg_info=<type=0 number=5 channel_count=2>"
            "\n\t  attr=20 reg_info=<type=20 number=1 channel_count=4>"
            "\n\t  attr=21 ");
  // The record lives on this stack frame, so the entry must let go of it before the test returns.
  V->setRecord(nullptr);
}

// A kernel prints its own subprogram and the ones it calls under separate headings. The headings
// stand at the indent passed in, and the entries below them two blanks deeper.
TEST_F(DebugEntries, KernelText) {
  auto *Sub = make<DebugSubprogramEntry>(DEK_Subprogram);
  Sub->name = "k";
  auto *Called = make<DebugSubprogramEntry>(DEK_Subprogram);
  Called->name = "g";
  auto *K = make<DebugKernelEntry>(DEK_Kernel);
  K->subprogram = Sub;
  K->calledSubprograms.push_back(Called);
  std::string S = DescribeEntryTree(K, "\t");
  EXPECT_TRUE(contains(S, "Kernel\n\tkernel_subprogram:\n\t  id="));
  EXPECT_TRUE(contains(S, "name=k "));
  EXPECT_TRUE(contains(S, "\n\tcalled_subprograms:\n\t  id="));
  EXPECT_TRUE(contains(S, "name=g "));
}
} // namespace
