//===- TreeTest.cpp - The entry tree of real -g kernels -------------------===//
//
// tree.cl through clang-14 -g and the OpenCL pipeline without its
// generator: the tree the generator's builder would see.
//
//===----------------------------------------------------------------------===//

#include "DebugInfoFixture.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/Argument.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <set>

using namespace llvm;
using namespace vxtest;

namespace {
const char *const TreeKernel = "test/unit/DebugInfo/Inputs/tree.cl";

DebugTypeEntry *baseOf(DebugTypeEntry *T) {
  auto *D = dyn_entry_cast<DebugDerivedTypeEntry>(T);
  return D ? D->baseType : nullptr;
}

// One module is compiled for the whole suite and shared by its tests, so a test here may query the
// builder but must not change or destroy it. A test that needs to do that builds a DebugModule of
// its own, as the DebugBuilder tests at the end do.
class DebugTree : public ::testing::Test {
protected:
  static DebugModule *D;
  static void SetUpTestSuite() {
    D = new DebugModule();
    D->compile(TreeKernel);
  }
  static void TearDownTestSuite() {
    delete D;
    D = nullptr;
  }
  // A fatal failure in SetUp makes gtest skip the test body, so the tests can call B() without
  // checking the builder again.
  void SetUp() override { ASSERT_TRUE(D && D->Builder); }

  VarnexDebugInfoBuilder &B() { return D->B(); }
  // The name alone is not enough: an inlined instance carries its origin's name and has copies of
  // the variables. The origin check skips those, so var("v", "twice") gives the parameter of twice
  // itself and not a copy under images. Only direct children of the subprogram match; a variable
  // inside a lexical block has the block as its parent and is not found. The failure recorded here
  // is not fatal, so callers test the result before they use it.
  DebugVariableEntry *var(StringRef Name, StringRef Subprogram) {
    for (DebugVariableEntry *V : D->variables(Name)) {
      auto *S = dyn_entry_cast<DebugSubprogramEntry>(V->parent);
      if (S && S->name == Subprogram && !S->origin)
        return V;
    }
    ADD_FAILURE() << "no variable " << Name.str() << " in " << Subprogram.str();
    return nullptr;
  }
  // The tag keeps apart entries of different kinds that share a name. EXPECT_TRUE does not stop
  // the test, so a missing type still comes back as null and the caller has to check it.
  DebugTypeEntry *type(StringRef Name, uint32_t Tag) {
    DebugTypeEntry *T = D->namedType(Name, Tag);
    EXPECT_TRUE(T) << Name.str();
    return T;
  }
  // Looks at direct children only and also compares the tag, so other child types of the same name
  // are passed over. Unlike var and type it records no failure when nothing matches; the caller
  // gets a plain null.
  static DebugTypeEntry *member(DebugEntry *Struct, StringRef Name) {
    for (DebugEntry *Child : Struct->children)
      if (auto *T = dyn_entry_cast<DebugTypeEntry>(Child))
        if (T->tag == dwarf::DW_TAG_member && T->name == Name)
          return T;
    return nullptr;
  }
  // N counts the IR arguments from 0. The kernel must exist under this name, since the looked-up
  // function is dereferenced at once.
  const Value *arg(StringRef Kernel, unsigned N) {
    return D->M->getFunction(Kernel)->getArg(N);
  }
  // False covers two cases: the variable has no entry in the map, or it has one whose list lacks
  // this value. Going through find keeps the query from adding an entry.
  bool holds(DebugVariableEntry *V, const Value *Value) {
    auto It = B().getValuesByVariable().find(V);
    if (It == B().getValuesByVariable().end())
      return false;
    return std::count(It->second.begin(), It->second.end(), Value) != 0;
  }
};
DebugModule *DebugTree::D = nullptr;

TEST_F(DebugTree, CompileUnitIsTheFirstEntryAndIdsFollowCreation) {
  ASSERT_EQ(B().getCompileUnits().size(), 1u);
  auto *Unit = dyn_entry_cast<DebugCompileUnitEntry>(B().getCompileUnits()[0]);
  ASSERT_TRUE(Unit);
  EXPECT_EQ(B().GetEntryId(Unit), 1u);
  EXPECT_EQ(Unit->language, dwarf::DW_LANG_OpenCL);
  EXPECT_NE(Unit->producer.find("clang"), std::string::npos);

  // Every entry has its own identifier, 1 to N.
  std::set<uint32_t> Ids;
  for (DebugEntry *E : D->allEntries())
    Ids.insert(B().GetEntryId(E));
  // The set is sorted, so its first and last elements are the smallest and largest identifiers. An
  // identifier of 0 would sort to the front and fail here.
  EXPECT_EQ(*Ids.begin(), 1u);
  // An upper bound and not an equality, so the check still holds if the walk reaches fewer entries
  // than the builder has made.
  EXPECT_LE(*Ids.rbegin(), B().getEntryCount());

  // The first global is made before its type, the array before its
  // element, the element before the subrange's index type.
  DebugVariableEntry *Table = D->variables("table").front();
  auto *A0 = dyn_entry_cast<DebugDerivedTypeEntry>(Table->type);
  ASSERT_TRUE(A0);
  // The exact numbers 2, 3 and 4 depend on table staying the first global in tree.cl; a global
  // placed before it would shift them.
  EXPECT_EQ(B().GetEntryId(Table), 2u);
  EXPECT_EQ(B().GetEntryId(A0), 3u);
  ASSERT_TRUE(A0->baseType);
  // A0 is the outer array and its base is the inner one, so baseOf of that base reaches int. The
  // element thus takes 4, directly after the outer array, and the inner array is not the next
  // entry numbered.
  EXPECT_EQ(B().GetEntryId(baseOf(A0->baseType)), 4u);
  EXPECT_LT(B().GetEntryId(A0), B().GetEntryId(A0->children[0]));
}

TEST_F(DebugTree, KernelsWithTheirCalledSubprogramsAndGlobals) {
  std::map<std::string, DebugKernelEntry *> Kernels;
  for (DebugKernelEntry *K : B().getKernels())
    Kernels[K->subprogram->name] = K;
  ASSERT_EQ(Kernels.size(), 3u);
  for (auto &Pair : Kernels) {
    EXPECT_EQ(Pair.second->parent, B().getCompileUnits()[0]);
    // Compares pointers: the kernel must refer to the very entry that a lookup by name finds, not
    // to an equal copy.
    EXPECT_EQ(Pair.second->subprogram, D->subprogram(Pair.first));
  }
  DebugKernelEntry *Shapes = Kernels["shapes"];
  ASSERT_EQ(Shapes->calledSubprograms.size(), 1u);
  EXPECT_EQ(Shapes->calledSubprograms[0]->name, "weigh");
  std::set<std::string> Globals;
  for (DebugVariableEntry *G : Shapes->globalVariables)
    Globals.insert(G->name);
  EXPECT_EQ(Globals.count("table"), 1u);
  // The inlined helper is no function any more: no called subprogram.
  EXPECT_TRUE(Kernels["images"]->calledSubprograms.empty());
  EXPECT_TRUE(Kernels["phis"]->globalVariables.empty());
}

TEST_F(DebugTree, BasicTypeLayouts) {
  // The four sizes do not move together. half reports 32 as its plain size, the register width,
  // although it is declared with 16, while char and short keep their declared 8 and 16 as the
  // plain size and widen to 32 only in registers.
  struct Row {
    const char *Name;
    uint32_t Size, Declared, Memory, Registers;
  } Rows[] = {
      {"half", 32, 16, 16, 32},  {"char", 8, 8, 8, 32},
      {"short", 16, 16, 16, 32}, {"float", 32, 32, 32, 32},
      {"int", 32, 32, 32, 32},   {"unsigned int", 32, 32, 32, 32},
  };
  for (const Row &R : Rows) {
    DebugTypeEntry *T = type(R.Name, dwarf::DW_TAG_base_type);
    // type has already recorded the failure, so the loop goes on and the remaining rows are still
    // checked.
    if (!T)
      continue;
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(T->sizeInBits, R.Size);
    EXPECT_EQ(T->declaredSize, R.Declared);
    EXPECT_EQ(T->sizeInMemory, R.Memory);
    EXPECT_EQ(T->sizeInRegisters, R.Registers);
  }
}

TEST_F(DebugTree, StructMembersInRegisterAndMemoryLayout) {
  DebugTypeEntry *S = type("S", dwarf::DW_TAG_structure_type);
  ASSERT_TRUE(S);
  // In registers each of the three members takes a full 32 bits, which gives 96. In memory they
  // start at 0, 16 and 32, and the last one is 32 bits wide, which gives 64. The plain size
  // follows the register layout.
  EXPECT_EQ(S->sizeInBits, 96u);
  EXPECT_EQ(S->sizeInRegisters, 96u);
  EXPECT_EQ(S->sizeInMemory, 64u);
  EXPECT_EQ(S->declaredSize, 64u);
  const char *Names[] = {"a", "b", "c"};
  const uint32_t Registers[] = {0, 32, 64}, Memory[] = {0, 16, 32};
  for (int I = 0; I < 3; ++I) {
    DebugTypeEntry *M = member(S, Names[I]);
    ASSERT_TRUE(M) << Names[I];
    // The plain offset equals the register offset: c is at 64 here, although it lies at 32 in
    // memory.
    EXPECT_EQ(M->memberOffset, Registers[I]);
    EXPECT_EQ(M->memberOffsetInRegisters, Registers[I]);
    EXPECT_EQ(M->memberOffsetInMemory, Memory[I]);
    EXPECT_EQ(M->sizeInRegisters, 32u);
  }

  // A union is as large as its largest member in registers; its members
  // keep the declared offsets.
  DebugTypeEntry *U = type("U", dwarf::DW_TAG_union_type);
  ASSERT_TRUE(U);
  EXPECT_EQ(U->sizeInRegisters, 128u);
  EXPECT_EQ(member(U, "c")->memberOffset, 0u);
  EXPECT_EQ(member(U, "f")->memberOffset, 0u);
}

TEST_F(DebugTree, ArrayChainsEnumeratorsAndFlexibleArrays) {
  DebugVariableEntry *Table = D->variables("table").front();
  auto *A0 = dyn_entry_cast<DebugDerivedTypeEntry>(Table->type);
  ASSERT_TRUE(A0);
  auto *A1 = dyn_entry_cast<DebugDerivedTypeEntry>(A0->baseType);
  ASSERT_TRUE(A1);
  EXPECT_EQ(A0->tag, dwarf::DW_TAG_array_type);
  // Two rows of three 32-bit ints make 192 bits; the inner array is one row, 96 bits.
  EXPECT_EQ(A0->sizeInBits, 192u);
  EXPECT_EQ(A1->sizeInBits, 96u);
  // The inner array hangs under the compile unit, not under the outer array, which reaches it only
  // through baseType.
  EXPECT_EQ(A1->parent, B().getCompileUnits()[0]);
  EXPECT_EQ(A1->baseType->name, "int");
  auto *R0 = dyn_entry_cast<DebugSubrangeEntry>(A0->children.at(0));
  auto *R1 = dyn_entry_cast<DebugSubrangeEntry>(A1->children.at(0));
  ASSERT_TRUE(R0 && R1);
  // Upper bounds are inclusive, so 1 stands for two rows and 2 for three columns.
  EXPECT_EQ(R0->upperBound, 1u);
  EXPECT_EQ(R1->upperBound, 2u);
  EXPECT_EQ(R0->type, B().getNamedType("int"));

  DebugTypeEntry *Colour = type("Colour", dwarf::DW_TAG_enumeration_type);
  ASSERT_TRUE(Colour);
  ASSERT_EQ(Colour->children.size(), 3u);
  // The gap between 0 and 5 shows that an enumerator carries its own value and not its position in
  // the list.
  const uint32_t Values[] = {0, 5, 6};
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(dyn_entry_cast<DebugEnumEntry>(Colour->children[I])->value,
              Values[I]);
  EXPECT_EQ(Colour->sizeInBits, 32u);

  // int data[]: no element, no size (clang writes count -1).
  DebugTypeEntry *Flex = type("Flex", dwarf::DW_TAG_structure_type);
  ASSERT_TRUE(Flex);
  auto *Data = dyn_entry_cast<DebugDerivedTypeEntry>(member(Flex, "data"));
  ASSERT_TRUE(Data);
  auto *Array = dyn_entry_cast<DebugDerivedTypeEntry>(Data->baseType);
  ASSERT_TRUE(Array);
  EXPECT_EQ(Array->sizeInBits, 0u);
  EXPECT_EQ(Array->sizeInMemory, 0u);
  EXPECT_EQ(Array->declaredSize, 0u);
  EXPECT_EQ(Array->sizeInRegisters, 0u);
  auto *Range = dyn_entry_cast<DebugSubrangeEntry>(Array->children.at(0));
  // With an inclusive upper bound, an end one below the start counts no elements: upper - lower +
  // 1 is 0.
  EXPECT_EQ(Range->upperBound, Range->lowerBound - 1);
  // The array adds nothing, so the 32 bits come from what stands beside it in the struct.
  EXPECT_EQ(Flex->sizeInRegisters, 32u);
}

TEST_F(DebugTree, SamplerAndImageStateTypes) {
  DebugVariableEntry *Smp = var("smp", "images");
  DebugVariableEntry *Img = var("img", "images");
  ASSERT_TRUE(Smp && Img);
  DebugTypeEntry *Sampler = Smp->type;
  // Pointer equality again: the variable uses the one named entry and no copy of it.
  EXPECT_EQ(Sampler, B().getNamedType("opencl_sampler_t"));
  EXPECT_EQ(Sampler->tag, dwarf::DW_TAG_structure_type);
  EXPECT_EQ(Sampler->sizeInRegisters, 128u);
  EXPECT_EQ(Sampler->children.size(), 14u);
  EXPECT_EQ(Img->type->name, "opencl_image2d_ro_t");
  EXPECT_EQ(Img->type->sizeInBits, 128u);
  EXPECT_EQ(Img->type->children.size(), 19u);
  // Width and Offset are in bits within the 128-bit state, not within a 32-bit word. TEXADDR
  // covers bits 10 to 47 and so crosses a word boundary, and TEXTYPE, 125 + 3 = 128, ends at the
  // last bit.
  struct Row {
    DebugTypeEntry *State;
    const char *Field;
    uint32_t Width, Offset;
  } Rows[] = {{Sampler, "MAXLOD", 10, 95},    {Sampler, "DADJUST", 13, 115},
              {Sampler, "ADDRMODE_W", 3, 69}, {Img->type, "BASELEVEL", 4, 0},
              {Img->type, "TEXADDR", 38, 10}, {Img->type, "TEXTYPE", 3, 125}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Field);
    auto *F = dyn_entry_cast<DebugDerivedTypeEntry>(member(R.State, R.Field));
    ASSERT_TRUE(F);
    EXPECT_EQ(F->bitfieldSize, R.Width);
    EXPECT_EQ(F->bitfieldOffset, R.Offset);
    // A field reports the size of the whole state here; its own width is found only in
    // bitfieldSize.
    EXPECT_EQ(F->sizeInBits, 128u);
    EXPECT_EQ(F->sizeInMemory, 32u);
    EXPECT_EQ(F->baseType, B().getNamedType("unsigned"));
  }
  // The adapter's i32 sampler still holds the variable.
  EXPECT_TRUE(holds(Smp, arg("images", 1)));
  EXPECT_TRUE(holds(Img, arg("images", 0)));
}

TEST_F(DebugTree, PointersGetTheirAddressSpaceAndTargetForms) {
  DebugTypeEntry *Float = type("float", dwarf::DW_TAG_base_type);
  DebugTypeEntry *S = type("S", dwarf::DW_TAG_structure_type);
  ASSERT_TRUE(Float && S);

  // A global float pointer: a copy with address space 1 over float itself.
  auto *Out = dyn_entry_cast<DebugDerivedTypeEntry>(var("out", "shapes")->type);
  ASSERT_TRUE(Out);
  EXPECT_EQ(Out->tag, dwarf::DW_TAG_pointer_type);
  EXPECT_EQ(Out->addressSpace, 1u);
  EXPECT_EQ(Out->baseType, Float);

  // The struct behind a global pointer is its memory-layout copy.
  auto *Gs = dyn_entry_cast<DebugDerivedTypeEntry>(var("gs", "shapes")->type);
  ASSERT_TRUE(Gs);
  EXPECT_EQ(Gs->addressSpace, 1u);
  DebugTypeEntry *Memory = Gs->baseType;
  EXPECT_NE(Memory, S);
  // The map leads from the original struct to its copy. S itself stays in the register layout,
  // which is why the two must be different entries.
  EXPECT_EQ(B().getMemoryLayoutTypes().at(S), Memory);
  EXPECT_EQ(Memory->name, "S");
  EXPECT_EQ(Memory->sizeInBits, 64u);
  const uint32_t Offsets[] = {0, 16, 32}, Sizes[] = {8, 16, 32};
  const char *Names[] = {"a", "b", "c"};
  for (int I = 0; I < 3; ++I) {
    DebugTypeEntry *M = member(Memory, Names[I]);
    ASSERT_TRUE(M);
    // The members are copied with the struct. If they were shared with S, their parent, offsets
    // and sizes could fit only one of the two layouts.
    EXPECT_EQ(M->parent, Memory);
    EXPECT_EQ(M->memberOffset, Offsets[I]);
    // In the memory copy the plain size is the memory size, so a has 8 bits here against 32 in
    // registers.
    EXPECT_EQ(M->sizeInBits, Sizes[I]);
  }

  // Local and private pointers to S: copies of their own in the register
  // layout.
  auto *Ls = dyn_entry_cast<DebugDerivedTypeEntry>(var("ls", "shapes")->type);
  auto *Pp = dyn_entry_cast<DebugDerivedTypeEntry>(var("pp", "shapes")->type);
  ASSERT_TRUE(Ls && Pp);
  EXPECT_EQ(Ls->addressSpace, 3u);
  EXPECT_EQ(Pp->addressSpace, 0u);
  // The local and the private pointer each get a struct copy, distinct from S, from each other and
  // from the memory copy. The 96 bits and the offset 64 of c below show that the register layout
  // was kept.
  EXPECT_NE(Ls->baseType, S);
  EXPECT_NE(Pp->baseType, S);
  EXPECT_NE(Ls->baseType, Pp->baseType);
  EXPECT_NE(Ls->baseType, Memory);
  EXPECT_EQ(Ls->baseType->sizeInBits, 96u);
  EXPECT_EQ(member(Ls->baseType, "c")->memberOffset, 64u);
  // weigh's private pointer reuses the same private copy.
  auto *P = dyn_entry_cast<DebugDerivedTypeEntry>(var("p", "weigh")->type);
  ASSERT_TRUE(P);
  // Copies are shared between pointers of one address space, even across subprograms; a fresh copy
  // for each pointer would fail here.
  EXPECT_EQ(P->baseType, Pp->baseType);

  // A union behind a global pointer: copied, since its char member needs it.
  auto *Gu = dyn_entry_cast<DebugDerivedTypeEntry>(var("gu", "shapes")->type);
  ASSERT_TRUE(Gu);
  EXPECT_EQ(Gu->baseType->name, "U");
  // The total stays at 128 bits as in registers; only the narrow member shows that this is the
  // memory layout.
  EXPECT_EQ(Gu->baseType->sizeInBits, 128u);
  EXPECT_EQ(member(Gu->baseType, "c")->sizeInBits, 8u);
}

TEST_F(DebugTree, IntAndUnsignedLocalsKeepTheirOwnTypes) {
  // Both live in i32 values: matched by LLVM type alone, u would take the
  // form matched for i.
  DebugVariableEntry *I = var("i", "shapes");
  DebugVariableEntry *U = var("u", "shapes");
  ASSERT_TRUE(I && U);
  ASSERT_FALSE(B().getValuesByVariable().at(I).empty());
  ASSERT_FALSE(B().getValuesByVariable().at(U).empty());
  EXPECT_EQ(I->type->name, "int");
  EXPECT_EQ(U->type->name, "unsigned int");
  EXPECT_EQ(U->type->encoding, dwarf::DW_ATE_unsigned);
  // An enumeration is 32 bits wide as well, so c must keep its type beside i and u.
  EXPECT_EQ(var("c", "shapes")->type->name, "Colour");
}

TEST_F(DebugTree, InlinedInstancesHaveTheirOwnCopies) {
  DebugSubprogramEntry *Images = D->subprogram("images");
  DebugSubprogramEntry *Twice = D->subprogram("twice");
  ASSERT_TRUE(Images && Twice);
  EXPECT_TRUE(Twice->isInlined);
  ASSERT_EQ(Images->inlinedInstances.size(), 2u);
  std::set<uint32_t> Lines;
  std::set<DebugEntry *> Copies, Blocks;
  for (DebugSubprogramEntry *Instance : Images->inlinedInstances) {
    // An instance points to the subprogram it came from through origin, but its place in the tree
    // is under the caller.
    EXPECT_EQ(Instance->origin, Twice);
    EXPECT_EQ(Instance->parent, Images);
    EXPECT_EQ(Instance->name, "twice");
    Lines.insert(Instance->line);
    // v, t and the block holding w, each a copy of the instance's own.
    ASSERT_EQ(Instance->children.size(), 3u);
    // Relies on the order of the children: the two variables come first and the block last. The
    // block's variable is added afterwards, so the loop below sees all three.
    std::vector<DebugEntry *> Variables(Instance->children.begin(),
                                        Instance->children.begin() + 2);
    auto *Block = dyn_entry_cast<DebugLexicalBlockEntry>(Instance->children[2]);
    ASSERT_TRUE(Block);
    EXPECT_EQ(Block->parent, Instance);
    ASSERT_EQ(Block->children.size(), 1u);
    Variables.push_back(Block->children[0]);
    Blocks.insert(Block);
    for (DebugEntry *Child : Variables) {
      auto *V = dyn_entry_cast<DebugVariableEntry>(Child);
      ASSERT_TRUE(V);
      // The parameter v becomes a variable of the instance too.
      EXPECT_EQ(V->tag, dwarf::DW_TAG_variable);
      Copies.insert(V);
      // Values of the inlined body bind the instance's copies.
      EXPECT_FALSE(B().getValuesByVariable().count(V) == 0) << V->name;
    }
    EXPECT_EQ(Block->children[0]->parent, Block);
  }
  // These are line numbers in tree.cl, so moving that code up or down means changing them here.
  EXPECT_EQ(Lines, (std::set<uint32_t>{49, 50}));
  // Two instances with three variables each. The set holds pointers, so a copy shared by both
  // instances would leave fewer than six.
  EXPECT_EQ(Copies.size(), 6u);
  EXPECT_EQ(Blocks.size(), 2u);
  // The original parameter keeps its tag and gets no value of the kernel.
  DebugVariableEntry *V = var("v", "twice");
  EXPECT_EQ(V->tag, unsigned(VX_DW_TAG_arg_variable));
  EXPECT_EQ(B().getValuesByVariable().count(V), 0u);
}

TEST_F(DebugTree, ConstantsGetNoLocationAndPhisPassVariablesOn) {
  // h is the constant 1.0: recorded under the constant, no value for it.
  DebugVariableEntry *H = var("h", "shapes");
  ASSERT_TRUE(H);
  // The two maps are not mirror images: a variable bound to a constant is listed under that
  // constant in getVariablesByValue but has no entry in getValuesByVariable.
  EXPECT_EQ(B().getValuesByVariable().count(H), 0u);
  bool UnderConstant = false;
  for (auto &Pair : B().getVariablesByValue())
    if (isa<Constant>(Pair.first) &&
        std::count(Pair.second.begin(), Pair.second.end(), H))
      UnderConstant = true;
  EXPECT_TRUE(UnderConstant);

  // acc's closing PHI is fed by the constant 0 and the closed form.
  DebugVariableEntry *Acc = var("acc", "phis");
  ASSERT_TRUE(Acc);
  bool ThroughPhi = false;
  // One PHI among the values of acc is enough; the others may be of a different kind.
  for (const Value *V : B().getValuesByVariable().at(Acc))
    ThroughPhi |= isa<PHINode>(V);
  EXPECT_TRUE(ThroughPhi);
}

TEST_F(DebugTree, DescribeShowsTheTree) {
  std::string S;
  raw_string_ostream OS(S);
  DumpDebugEntries(B(), OS);
  // Brings what the stream may still buffer into S before the searches read it.
  OS.flush();
  // rfind with position 0 can match only at the start of the string, so this checks that the dump
  // begins with the heading.
  EXPECT_EQ(S.rfind("\nCOMPILE UNITS:\n", 0), 0u);
  EXPECT_NE(S.find("\nKERNELS\n"), std::string::npos);
  EXPECT_NE(S.find("\tid="), std::string::npos);
  // 21 is DW_LANG_OpenCL, 0x15, printed in decimal.
  EXPECT_NE(S.find("compile_unit lang=21 "), std::string::npos);
  // Two more spaces than in the search for a plain tab and id=, so this finds an entry indented
  // one step deeper.
  EXPECT_NE(S.find("\t  id="), std::string::npos);
  EXPECT_NE(S.find("called_subprograms:"), std::string::npos);
  EXPECT_NE(S.find("inlined_inst:"), std::string::npos);
}

TEST(DebugBuilder, DestroyingTheBuilderDeletesEveryEntryOnce) {
  // Entries are named by several children lists and maps; the builder owns
  // each once. The sanitizer build turns a second delete or a leak into a
  // failure here.
  DebugModule D;
  D.compile("test/unit/DebugInfo/Inputs/tree.cl");
  ASSERT_TRUE(D.Builder);
  std::set<DebugEntry *> Reachable;
  for (DebugEntry *E : D.allEntries())
    Reachable.insert(E);
  // Keeps the test from passing on an empty or nearly empty tree, where there would be little to
  // delete.
  EXPECT_GT(D.B().getEntryCount(), 100u);
  EXPECT_LE(Reachable.size(), D.B().getEntryCount());
  for (DebugEntry *E : Reachable)
    EXPECT_NE(D.B().GetEntryId(E), 0u);
  // From here on the pointers in Reachable dangle and must not be followed.
  D.Builder.reset();
}

TEST(DebugBuilder, NoDebugInformationGivesAnEmptyBuilder) {
  DebugModule D;
  D.compile("test/unit/DebugInfo/Inputs/tree.cl", /*Debug=*/false);
  ASSERT_TRUE(D.Builder);
  // Confirms the premise first: the module has no compile unit metadata, so the empty results
  // below come from missing debug information. The builder itself must exist all the same.
  EXPECT_EQ(D.M->getNamedMetadata("llvm.dbg.cu"), nullptr);
  EXPECT_EQ(D.B().getEntryCount(), 0u);
  EXPECT_TRUE(D.B().getCompileUnits().empty());
  EXPECT_TRUE(D.B().getKernels().empty());
  EXPECT_TRUE(D.B().getVariablesByValue().empty());
}
} // namespace
