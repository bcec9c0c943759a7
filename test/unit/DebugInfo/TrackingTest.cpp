//===- TrackingTest.cpp - Variables, values and odd metadata --------------===//
//
// Hand-written modules for what clang rarely writes: declares through
// casts, pieces, argument lists, PHI chains, recursive types, composite
// tags, type classes and arrays that have no layout of their own.
//
//===----------------------------------------------------------------------===//

#include "DebugInfoFixture.h"

#include "generator/VarnexInst.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

#include "gtest/gtest.h"

#include <map>

using namespace llvm;
using namespace vxtest;

namespace {
// Parses LLVM assembly text into a module and checks the entries that VarnexDebugInfoBuilder makes
// from its metadata, along with its two maps between IR values and variables. The DebugTracking
// tests share one module, made of Body and Metadata, and look things up by source name through var
// and by IR name through value. The DebugUnits test has a module of its own, since it needs two
// compile units. Expected sizes, names and bounds come straight from the nodes in the text, so an
// edit to a node must be carried into the tests that read its variable.
const char *const Metadata = R"(
declare void @llvm.dbg.value(metadata, metadata, metadata)
declare void @llvm.dbg.declare(metadata, metadata, metadata)
declare void @llvm.dbg.addr(metadata, metadata, metadata)
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!1}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !2, producer: "p", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug, globals: !40)
!1 = !{i32 2, !"Debug Info Version", i32 3}
!2 = !DIFile(filename: "t.cl", directory: "/d")
!3 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!4 = !DIBasicType(name: "char", size: 8, encoding: DW_ATE_signed_char)
!5 = !DICompositeType(tag: DW_TAG_array_type, baseType: !4, size: 32, elements: !6)
!6 = !{!7}
!7 = !DISubrange(count: 4)
!8 = !DISubroutineType(types: !9)
!9 = !{null}
!10 = distinct !DISubprogram(name: "k", linkageName: "\01k1", scope: !2, file: !2, line: 1, type: !8, spFlags: DISPFlagDefinition, unit: !0, declaration: !11)
!11 = !DISubprogram(name: "k", scope: !2, file: !2, line: 1, type: !12, spFlags: 0)
!12 = !DISubroutineType(types: !13)
!13 = !{null, !3, !14}
!14 = !DIBasicType(name: "float", size: 32, encoding: DW_ATE_float)
!20 = !DILocalVariable(name: "buf", scope: !10, file: !2, line: 2, type: !5)
!21 = !DILocalVariable(name: "piece", scope: !10, file: !2, line: 3, type: !3)
!22 = !DILocalVariable(name: "x", arg: 1, scope: !10, file: !2, line: 4, type: !3)
!23 = !DILocalVariable(name: "y", scope: !10, file: !2, line: 5, type: !3)
!24 = !DILocalVariable(name: "z", scope: !10, file: !2, line: 6, type: !3)
!25 = !DILocalVariable(name: "p", scope: !10, file: !2, line: 7, type: !50)
!26 = !DILocalVariable(name: "vp", scope: !10, file: !2, line: 8, type: !60)
!27 = !DILocalVariable(name: "str", scope: !10, file: !2, line: 9, type: !61)
!28 = !DILocalVariable(name: "holes", scope: !10, file: !2, line: 10, type: !62)
!29 = !DILocalVariable(name: "fn", scope: !10, file: !2, line: 11, type: !65)
!30 = !DILocation(line: 2, scope: !10)
!31 = !DILocalVariable(name: "bare", scope: !10, file: !2, line: 12, type: !68)
!32 = !DILocalVariable(name: "bound", scope: !10, file: !2, line: 13, type: !70)
!33 = !DILocalVariable(name: "slot", scope: !10, file: !2, line: 14, type: !3)
!34 = !DILocalVariable(name: "vptr", scope: !10, file: !2, line: 15, type: !73)
!35 = !DILocalVariable(name: "cnode", scope: !10, file: !2, line: 16, type: !74)
!40 = !{!41}
!41 = !DIGlobalVariableExpression(var: !42, expr: !DIExpression())
!42 = distinct !DIGlobalVariable(name: "gv", scope: !43, file: !2, line: 20, type: !3, isLocal: true, isDefinition: true)
!43 = !DINamespace(name: "", scope: null)
!50 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !51, size: 64)
!51 = distinct !DICompositeType(tag: DW_TAG_structure_type, name: "Node", file: !2, line: 30, size: 128, elements: !52)
!52 = !{!53, !54}
!53 = !DIDerivedType(tag: DW_TAG_member, name: "next", scope: !51, file: !2, line: 31, baseType: !50, size: 64)
!54 = !DIDerivedType(tag: DW_TAG_member, name: "v", scope: !51, file: !2, line: 32, baseType: !3, size: 32, offset: 64)
!60 = !DICompositeType(tag: DW_TAG_variant_part, name: "VP", file: !2, line: 40, size: 32)
!61 = !DIStringType(name: "chars", size: 64)
!62 = distinct !DICompositeType(tag: DW_TAG_structure_type, name: "Holes", file: !2, line: 50, size: 32, elements: !63)
!63 = !{null, !64}
!64 = !DIDerivedType(tag: DW_TAG_member, name: "m", scope: !62, file: !2, line: 51, baseType: !3, size: 32)
!65 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !66, size: 64)
!66 = !DISubroutineType(types: !67)
!67 = !{!3, !3, null}
!68 = !DICompositeType(tag: DW_TAG_array_type, baseType: !3, size: 64, elements: !69)
!69 = !{}
!70 = !DICompositeType(tag: DW_TAG_array_type, baseType: !3, elements: !71)
!71 = !{!72}
!72 = !DISubrange(count: !24, lowerBound: 2)
!73 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: null, size: 64)
!74 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !51, size: 64, dwarfAddressSpace: 2)
)";

// The debug calls name their variables by the numbers that Metadata defines. Six variables, vp,
// str, holes, fn, bare and bound, share the value %o because the tests look only at their types.
// The blocks form two PHI steps, %n into %p1 and %p1 into %p2, with the constant 7 entering %p3.
// The function plain names x as well but has no subprogram, so its %m must not turn up among the
// values of x.
const char *const Body = R"(
%struct.Node = type { %struct.Node*, i32 }
@gv = internal global i32 0, !dbg !41

define void @k(i32 %n, i1 %c, %struct.Node* %node, i32 %o, i32 %q, i8 addrspace(1)* %v, %struct.Node addrspace(2)* %cn) !dbg !10 {
entry:
  %slot = alloca i32
  call void @llvm.dbg.addr(metadata i32* %slot, metadata !33, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i8 addrspace(1)* %v, metadata !34, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata %struct.Node addrspace(2)* %cn, metadata !35, metadata !DIExpression()), !dbg !30
  %buf = alloca [4 x i8]
  %cast = bitcast [4 x i8]* %buf to i8*
  %gep = getelementptr i8, i8* %cast, i32 1
  call void @llvm.dbg.declare(metadata i8* %gep, metadata !20, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %n, metadata !21, metadata !DIExpression(DW_OP_LLVM_fragment, 0, 16)), !dbg !30
  call void @llvm.dbg.value(metadata i32 %n, metadata !22, metadata !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef)), !dbg !30
  call void @llvm.dbg.value(metadata i32 7, metadata !23, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 undef, metadata !24, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata !DIArgList(i32 %n, i32 %n), metadata !24, metadata !DIExpression(DW_OP_LLVM_arg, 0, DW_OP_LLVM_arg, 1, DW_OP_plus, DW_OP_stack_value)), !dbg !30
  call void @llvm.dbg.value(metadata %struct.Node* %node, metadata !25, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %o, metadata !26, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %o, metadata !27, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %o, metadata !28, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %o, metadata !29, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %o, metadata !31, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %o, metadata !32, metadata !DIExpression()), !dbg !30
  br i1 %c, label %a, label %b
a:
  br label %b
b:
  %p1 = phi i32 [ %n, %entry ], [ %q, %a ]
  %p3 = phi i32 [ 7, %entry ], [ %q, %a ]
  br label %d
d:
  %p2 = phi i32 [ %p1, %b ]
  store i32 %p2, i32* @gv
  ret void
}

define void @plain(i32 %m) {
  call void @llvm.dbg.value(metadata i32 %m, metadata !22, metadata !DIExpression()), !dbg !30
  ret void
}
)";

class DebugTracking : public ::testing::Test {
protected:
  // gtest builds a new fixture for each test, so entries and maps never carry over from one test
  // to the next.
  DebugModule D;
  // Body uses metadata numbers that only Metadata defines, so the two must be parsed as one text.
  // Their order is free, because LLVM assembly allows a reference to come before its definition.
  void SetUp() override { D.parse(std::string(Body) + Metadata); }
  VarnexDebugInfoBuilder &B() { return D.B(); }
  // Expects exactly one entry of this name. With several, the test fails but goes on with the
  // first; with none, the result is null, so a caller that dereferences it at once relies on the
  // variable being there.
  DebugVariableEntry *var(StringRef Name) {
    auto All = D.variables(Name);
    EXPECT_EQ(All.size(), 1u) << Name.str();
    return All.empty() ? nullptr : All.front();
  }
  // Finds an argument or instruction of k by its IR name. Globals, constants and the values of
  // plain are out of its reach. An unknown name fails the test and gives null.
  const Value *value(StringRef Name) {
    Function *K = D.M->getFunction("k");
    for (Argument &A : K->args())
      if (A.getName() == Name)
        return &A;
    for (Instruction &I : instructions(*K))
      if (I.getName() == Name)
        return &I;
    ADD_FAILURE() << Name.str();
    return nullptr;
  }
  // Uses find so that asking does not add a key to the builder's map. A variable with no key and
  // one with an empty list both come back as an empty vector, which is what the tests for unbound
  // variables compare against.
  std::vector<const Value *> valuesOf(DebugEntry *E) {
    auto It = B().getValuesByVariable().find(E);
    return It == B().getValuesByVariable().end() ? std::vector<const Value *>()
                                                 : It->second;
  }
  // The opposite direction of valuesOf, with the same empty result for a value that has no key.
  // The two maps need not mirror each other: the constant 7 leads to y here, while y does not list
  // the constant.
  std::vector<DebugVariableEntry *> variablesOf(const Value *V) {
    auto It = B().getVariablesByValue().find(V);
    return It == B().getVariablesByValue().end()
               ? std::vector<DebugVariableEntry *>()
               : It->second;
  }
};

TEST_F(DebugTracking, DeclaresBindTheOriginalAllocation) {
  DebugVariableEntry *Buf = var("buf");
  ASSERT_TRUE(Buf);
  // The declare is given %gep, one byte into a cast of %buf. The expected value is the alloca
  // itself, so the builder has to look back through both the getelementptr and the bitcast.
  EXPECT_EQ(valuesOf(Buf), std::vector<const Value *>{value("buf")});
  // The array of four char keeps its own entry: nothing in it changes.
  const DbgDeclareInst *Declare = nullptr;
  // k holds a single declare, so it does not matter that the loop keeps the last one. The
  // llvm.dbg.addr call for slot is another class of intrinsic and does not match.
  for (Instruction &I : instructions(*D.M->getFunction("k")))
    if (auto *Call = dyn_cast<DbgDeclareInst>(&I))
      Declare = Call;
  ASSERT_TRUE(Declare);
  // Comparing entry pointers shows that the variable uses the entry made for its type node and not
  // a copy of it.
  EXPECT_EQ(Buf->type, B().getEntryForNode(Declare->getVariable()->getType()));
  EXPECT_EQ(Buf->type->tag, dwarf::DW_TAG_array_type);
  // Sizes are in bits: 4 elements of 8 bits make 32.
  EXPECT_EQ(Buf->type->sizeInMemory, 32u);
}

TEST_F(DebugTracking, ValuesConstantsPiecesAndPhiChains) {
  DebugVariableEntry *X = var("x");
  ASSERT_TRUE(X);
  // x is the one local variable in Metadata with an arg number, and that number is what sets its
  // tag apart from a plain variable's.
  EXPECT_EQ(X->tag, unsigned(VX_DW_TAG_arg_variable));
  // The spir address-space prefix is a plain location; the PHI chain
  // carries x on.
  EXPECT_EQ(valuesOf(X),
            (std::vector<const Value *>{value("n"), value("p1"), value("p2")}));
  // %p2 has %p1 as its only input, so x gets here from %n in two steps. The variable piece also
  // names %n, but as a 16-bit fragment it is not bound, which leaves x alone in the list.
  EXPECT_EQ(variablesOf(value("p2")), std::vector<DebugVariableEntry *>{X});

  // A constant holds y, but y gets no location from it; the PHI that uses
  // the constant still takes y in both maps.
  DebugVariableEntry *Y = var("y");
  // LLVM keeps one object per integer constant and type in a context. Asking D.Ctx for the i32 7
  // therefore gives the same pointer that the debug call and %p3 use, and the map can be searched
  // with it.
  const Value *Seven = ConstantInt::get(Type::getInt32Ty(D.Ctx), 7);
  EXPECT_EQ(variablesOf(Seven), std::vector<DebugVariableEntry *>{Y});
  // The constant is missing from this list although it leads to y in the other map. %p3 also takes
  // %q, which no debug call names, so it brings no second variable.
  EXPECT_EQ(valuesOf(Y), std::vector<const Value *>{value("p3")});
  EXPECT_EQ(variablesOf(value("p3")), std::vector<DebugVariableEntry *>{Y});

  // Pieces, undef and argument lists bind nothing.
  EXPECT_TRUE(valuesOf(var("piece")).empty());
  // z is named twice, once with undef and once with an argument list, so this one check covers
  // both forms.
  EXPECT_TRUE(valuesOf(var("z")).empty());
  // A function without a subprogram is not walked.
  EXPECT_TRUE(variablesOf(D.M->getFunction("plain")->getArg(0)).empty());
}

TEST_F(DebugTracking, GlobalsNamespacesAndSubprograms) {
  DebugVariableEntry *G = var("gv");
  ASSERT_TRUE(G);
  // The node says isLocal: true, which the entry holds in the opposite sense.
  EXPECT_FALSE(G->isExternal);
  // Linked under its namespace, then under the unit, which is its parent.
  EXPECT_EQ(G->parent, B().getCompileUnits()[0]);
  DebugNamespaceEntry *Namespace = nullptr;
  for (DebugEntry *E : D.allEntries())
    if (auto *N = dyn_entry_cast<DebugNamespaceEntry>(E))
      Namespace = N;
  ASSERT_TRUE(Namespace);
  // The namespace lists gv as a child even though the parent of gv is the unit. Code that walks
  // children must not assume that a child's parent is the entry it was reached from.
  EXPECT_EQ(Namespace->children, std::vector<DebugEntry *>{G});
  EXPECT_EQ(Namespace->name, "(anonymous namespace)");
  // The value of a global variable is the GlobalVariable itself. gv has internal linkage, and
  // without the true argument getGlobalVariable would return null for it.
  EXPECT_EQ(valuesOf(G),
            std::vector<const Value *>{D.M->getGlobalVariable("gv", true)});

  DebugSubprogramEntry *K = D.subprogram("k");
  ASSERT_TRUE(K);
  // The node's linkage name starts with the byte 1, LLVM's mark for a name that must not be
  // mangled. The entry holds the name without it.
  EXPECT_EQ(K->linkageName, "k1");
  EXPECT_TRUE(K->isDefinition);
  // The first element of a subroutine's type list is its return type, and a null there stands for
  // void.
  EXPECT_EQ(K->returnType, B().getNamedType("void"));
  auto *Declaration = dyn_entry_cast<DebugSubprogramEntry>(K->declaration);
  ASSERT_TRUE(Declaration);
  EXPECT_FALSE(Declaration->isDefinition);
  // The definition's type lists no parameters, so these arguments can come only from the
  // declaration's own type. Its list is null, int, float: the null is the return type and makes no
  // argument, and the other two follow in order.
  std::vector<std::string> Arguments;
  for (DebugEntry *Child : Declaration->children)
    if (auto *A = dyn_entry_cast<DebugArgumentEntry>(Child)) {
      EXPECT_EQ(A->tag, dwarf::DW_TAG_formal_parameter);
      EXPECT_EQ(A->parent, Declaration);
      Arguments.push_back(A->type->name);
    }
  EXPECT_EQ(Arguments, (std::vector<std::string>{"int", "float"}));
}

TEST_F(DebugTracking, AddressesAndPointerForms) {
  // llvm.dbg.addr binds its address as a declare does.
  DebugVariableEntry *Slot = var("slot");
  ASSERT_TRUE(Slot);
  EXPECT_EQ(valuesOf(Slot), std::vector<const Value *>{value("slot")});
  EXPECT_EQ(Slot->type->name, "int");

  // A pointer to void keeps its type and gets no address space.
  auto *VoidPointer = dyn_entry_cast<DebugDerivedTypeEntry>(var("vptr")->type);
  ASSERT_TRUE(VoidPointer);
  // The value %v is an addrspace(1) pointer, but that 1 does not reach the entry.
  EXPECT_EQ(VoidPointer->addressSpace, 7u);
  // The node has a null base type, which becomes the shared void entry.
  EXPECT_EQ(VoidPointer->baseType, B().getNamedType("void"));

  // A constant pointer gets a target copy of its own.
  auto *Constant = dyn_entry_cast<DebugDerivedTypeEntry>(var("cnode")->type);
  ASSERT_TRUE(Constant);
  // Both the pointer node and the type of %cn say 2, so this check does not tell which of them the
  // builder reads.
  EXPECT_EQ(Constant->addressSpace, 2u);
  ASSERT_TRUE(Constant->baseType);
  EXPECT_EQ(Constant->baseType->name, "Node");
  // This must be an ASSERT, since the lines below dereference begin(). cnode is the only pointer
  // here that adds to the map.
  ASSERT_EQ(B().getConstantPointees().size(), 1u);
  EXPECT_EQ(B().getConstantPointees().begin()->second, Constant->baseType);
  // The key is an entry other than the copy, so the pointer's target has been replaced and not
  // changed in place.
  EXPECT_NE(B().getConstantPointees().begin()->first, Constant->baseType);
}

// Node contains next, a pointer to Node, so a builder that copied targets without end would never
// return from the parse in SetUp.
TEST_F(DebugTracking, RecursiveTypesEndAndKeepTheirEntries) {
  DebugVariableEntry *P = var("p");
  ASSERT_TRUE(P);
  auto *Pointer = dyn_entry_cast<DebugDerivedTypeEntry>(P->type);
  ASSERT_TRUE(Pointer);
  // Neither the pointer node nor the type of %node names an address space, which gives 0 here,
  // against 2 for cnode.
  EXPECT_EQ(Pointer->addressSpace, 0u);
  ASSERT_TRUE(Pointer->baseType);
  EXPECT_EQ(Pointer->baseType->name, "Node");
  // The private copy of Node still points at Node through next.
  DebugEntry *Next = nullptr;
  // The result of the cast is used unchecked, so this relies on every child of Node being a type
  // entry, as its two members are.
  for (DebugEntry *Child : Pointer->baseType->children)
    if (dyn_entry_cast<DebugTypeEntry>(Child)->name == "next")
      Next = Child;
  ASSERT_TRUE(Next);
  // The cast relies on a member being a derived type entry whose baseType is the type of the
  // member, here the pointer back to Node.
  auto *NextType = dyn_entry_cast<DebugDerivedTypeEntry>(
      static_cast<DebugDerivedTypeEntry *>(Next)->baseType);
  ASSERT_TRUE(NextType);
  // Only the presence of a target is checked. Following it further would lead round the same
  // cycle.
  EXPECT_TRUE(NextType->baseType);
}

TEST_F(DebugTracking, OddTypesHaveEntriesOfTheirOwn) {
  DebugTypeEntry *Void = B().getNamedType("void");
  ASSERT_TRUE(Void);
  // Another composite tag: its name and line stay out of the void type.
  DebugTypeEntry *VP = var("vp")->type;
  EXPECT_NE(VP, Void);
  EXPECT_EQ(VP->tag, unsigned(dwarf::DW_TAG_variant_part));
  // The node is a composite type in the metadata, yet its entry is of the basic kind.
  EXPECT_EQ(VP->typeKind, DTK_Basic);
  EXPECT_EQ(VP->name, "VP");
  EXPECT_EQ(VP->line, 40u);
  EXPECT_EQ(Void->name, "");
  EXPECT_EQ(Void->line, 0u);
  EXPECT_EQ(Void->file, "");

  DebugTypeEntry *Chars = var("str")->type;
  EXPECT_EQ(Chars->name, "chars");
  // The node writes no tag, and LLVM gives a DIStringType this one by default.
  EXPECT_EQ(Chars->tag, unsigned(dwarf::DW_TAG_string_type));

  // A null element is skipped.
  DebugTypeEntry *Holes = var("holes")->type;
  // The elements are a null and the int m, so the 32 bits are those of m alone.
  EXPECT_EQ(Holes->sizeInRegisters, 32u);

  // A null parameter is a variable argument list.
  auto *FnPointer = dyn_entry_cast<DebugDerivedTypeEntry>(var("fn")->type);
  ASSERT_TRUE(FnPointer);
  auto *Fn = dyn_entry_cast<DebugSubroutineTypeEntry>(FnPointer->baseType);
  ASSERT_TRUE(Fn);
  EXPECT_FALSE(Fn->isPrototyped);
  // The type list is int, int, null. The first int is the return type and is not a child, which
  // leaves the int parameter and the null.
  ASSERT_EQ(Fn->children.size(), 2u);
  auto *Last = dyn_entry_cast<DebugArgumentEntry>(Fn->children[1]);
  EXPECT_EQ(Last->tag, unsigned(dwarf::DW_TAG_unspecified_parameters));
  EXPECT_EQ(Last->type, nullptr);

  // Arrays without subranges or with a count that is not a constant hold
  // no element.
  for (const char *Name : {"bare", "bound"}) {
    DebugTypeEntry *A = var(Name)->type;
    // The node of bare states a size of 64 bits, and the entry still has 0: without a subrange
    // there is no element count, and the stated size is not used instead.
    EXPECT_EQ(A->sizeInBits, 0u) << Name;
    EXPECT_EQ(A->sizeInMemory, 0u) << Name;
  }
  auto *Bound =
      dyn_entry_cast<DebugSubrangeEntry>(var("bound")->type->children[0]);
  ASSERT_TRUE(Bound);
  EXPECT_EQ(Bound->lowerBound, 2u);
  // The count is the variable z and not a number, so it is taken as 0. The upper bound is the
  // lower bound plus the count minus 1, that is 2 + 0 - 1 = 1. An upper bound just below the lower
  // one marks an empty range.
  EXPECT_EQ(Bound->upperBound, 1u);
}

TEST_F(DebugTracking, AttachVarnexFunctionRecordsTheLabel) {
  Function *K = D.M->getFunction("k");
  VarnexOperand Label;
  // VF reaches this operand through pointers, by way of Inst. Changing Label later in the test
  // therefore changes what the same VF presents on the next call.
  Label.Val = K;
  Label.Register = 9;
  VarnexInst Inst;
  Inst.Opcode = VXOP_FUNC;
  // The first source of a VXOP_FUNC record carries the function as its value and the label as its
  // register number.
  Inst.Sources[0] = &Label;
  VarnexFunction VF;
  VF.Instructions.push_back(&Inst);
  B().AttachVarnexFunction(&VF);
  DebugSubprogramEntry *Sub = D.subprogram("k");
  EXPECT_EQ(Sub->label, 9u);
  EXPECT_EQ(Sub->varnexFunction, &VF);

  // A function without a subprogram, and a record that is no function.
  Label.Val = D.M->getFunction("plain");
  // A register other than 9 makes a wrong match visible: if either of the next two calls wrote to
  // the entry of k, its label would read 4.
  Label.Register = 4;
  B().AttachVarnexFunction(&VF);
  // The opcode is still VXOP_FUNC, so here the builder has to check that the value is a function
  // and not rely on the opcode.
  Label.Val = K->getArg(0);
  B().AttachVarnexFunction(&VF);
  EXPECT_EQ(Sub->label, 9u);
}
} // namespace

namespace {
// Each unit owns one global and one function, while the types are shared between the units. The
// parents of the entries then show which unit the builder was working on when it made them.
TEST(DebugUnits, EntriesHangUnderTheUnitCurrentWhenMade) {
  DebugModule D;
  D.parse(R"(
@g1 = global i32 0, !dbg !10
@g2 = global i32 0, !dbg !20
define void @f1() !dbg !12 { ret void }
define void @f2() !dbg !22 { ret void }
!llvm.dbg.cu = !{!0, !1}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !3, producer: "one", runtimeVersion: 0, emissionKind: FullDebug, globals: !11)
!1 = distinct !DICompileUnit(language: DW_LANG_C99, file: !4, producer: "two", runtimeVersion: 0, emissionKind: FullDebug, globals: !21)
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = !DIFile(filename: "one.cl", directory: "/a")
!4 = !DIFile(filename: "two.cl", directory: "/b")
!5 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!6 = !DISubroutineType(types: !7)
!7 = !{null}
!10 = !DIGlobalVariableExpression(var: !13, expr: !DIExpression())
!11 = !{!10}
!12 = distinct !DISubprogram(name: "f1", scope: !3, file: !3, line: 1, type: !6, spFlags: DISPFlagDefinition, unit: !0)
!13 = distinct !DIGlobalVariable(name: "g1", scope: !0, file: !3, line: 2, type: !5, isLocal: false, isDefinition: true)
!20 = !DIGlobalVariableExpression(var: !23, expr: !DIExpression())
!21 = !{!20}
!22 = distinct !DISubprogram(name: "f2", scope: !4, file: !4, line: 3, type: !6, spFlags: DISPFlagDefinition, unit: !1)
!23 = distinct !DIGlobalVariable(name: "g2", scope: null, file: !4, line: 4, type: !5, isLocal: false, isDefinition: true)
)");
  VarnexDebugInfoBuilder &B = D.B();
  ASSERT_EQ(B.getCompileUnits().size(), 2u);
  DebugEntry *One = B.getCompileUnits()[0], *Two = B.getCompileUnits()[1];
  EXPECT_EQ(B.GetEntryId(One), 1u);
  EXPECT_EQ(static_cast<DebugCompileUnitEntry *>(Two)->producer, "two");
  EXPECT_EQ(D.variables("g1").front()->parent, One);
  EXPECT_EQ(D.variables("g1").front()->isExternal, true);
  // The scope of g2 is null, whereas g1 names its unit as scope. g2 can reach its parent only
  // through the unit whose globals list holds it.
  EXPECT_EQ(D.variables("g2").front()->parent, Two);
  // Subprograms and their file scopes hang under their own units.
  DebugSubprogramEntry *F1 = D.subprogram("f1"), *F2 = D.subprogram("f2");
  ASSERT_TRUE(F1 && F2);
  EXPECT_EQ(F1->parent, One);
  EXPECT_EQ(F2->parent, Two);
  // A file name that has no entry gives a null parent through operator[], so the comparisons below
  // fail without a crash.
  std::map<std::string, DebugEntry *> Files;
  for (DebugEntry *E : D.allEntries())
    if (auto *F = dyn_entry_cast<DebugFileEntry>(E))
      Files[F->file] = F->parent;
  EXPECT_EQ(Files["one.cl"], One);
  EXPECT_EQ(Files["two.cl"], Two);
  // Built-in types are made once, under the unit current at the time.
  DebugTypeEntry *Void = B.getNamedType("void");
  ASSERT_TRUE(Void);
  // f1 and f2 share a type that returns void, and the first unit needs it first. The entry stays
  // under One when f2 uses it again.
  EXPECT_EQ(Void->parent, One);
  EXPECT_EQ(B.GetVoidType(), Void);
  DebugTypeEntry *Int = B.GetIntType();
  EXPECT_EQ(B.GetIntType(), Int);
  // Unlike void, this entry was made while the second unit was current. The parent of a built-in
  // type thus depends on when it is first needed, and a change in that order moves it to another
  // unit.
  EXPECT_EQ(Int->parent, Two);
  EXPECT_EQ(Int->sizeInRegisters, 32u);
}
} // namespace
