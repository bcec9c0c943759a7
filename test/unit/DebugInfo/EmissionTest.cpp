//===- EmissionTest.cpp - Per-kernel records, locations and stamping ------===//
//
// Hand-written kernels with operand maps made here, as the generator would
// fill them; every chain is read back by the byte-offset walker.
//
//===----------------------------------------------------------------------===//

#include "ChainWalker.h"
#include "DebugInfoFixture.h"
#include "debuginfo/DebugRecordWriter.h"

#include "ComputeProgram.h"
#include "ProgramRelease.h"
#include "VarnexDebugRecord.h"
#include "VarnexRecords.h"
#include "generator/VarnexInst.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <deque>

using namespace llvm;
using namespace vxtest;

namespace {
// The operand kinds come from how each value is made: GEPs into %arr, a lone alloca, a loaded
// local pointer, a constant-space argument, and plain scalars. The constant pointer %c is bound to
// two variables, the pointer "pc" and the int "cv", so one value must yield two different
// locations. Function helper has a subprogram but is missing from opencl.kernels, while plain is
// listed there without a !dbg; two tests below depend on exactly those gaps.
const char *const IR = R"(
declare void @llvm.dbg.value(metadata, metadata, metadata)

define void @k1(float %x, i32 %n, i32 addrspace(2)* %c, i32 addrspace(3)** %lslot, i32 %m) !dbg !10 {
  %arr = alloca [4 x i32]
  %one = alloca i32
  %p1 = getelementptr [4 x i32], [4 x i32]* %arr, i32 0, i32 1
  %p2 = getelementptr [4 x i32], [4 x i32]* %arr, i32 0, i32 2
  %lp = load i32 addrspace(3)*, i32 addrspace(3)** %lslot
  call void @llvm.dbg.value(metadata float %x, metadata !20, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32* %p1, metadata !21, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32* %p2, metadata !22, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32* %one, metadata !23, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 addrspace(3)* %lp, metadata !24, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 addrspace(2)* %c, metadata !25, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %n, metadata !26, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 %m, metadata !27, metadata !DIExpression()), !dbg !30
  call void @llvm.dbg.value(metadata i32 addrspace(2)* %c, metadata !29, metadata !DIExpression()), !dbg !30
  ret void, !dbg !31
}

define void @k2(float %y) !dbg !11 {
  call void @llvm.dbg.value(metadata float %y, metadata !28, metadata !DIExpression()), !dbg !32
  ret void
}

define void @helper(float %z) !dbg !12 {
  ret void
}

define void @plain() {
  ret void
}

!opencl.kernels = !{!90, !91, !92}
!90 = !{void (float, i32, i32 addrspace(2)*, i32 addrspace(3)**, i32)* @k1}
!91 = !{void (float)* @k2}
!92 = !{void ()* @plain}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!1}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !2, producer: "clang", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !{i32 2, !"Debug Info Version", i32 3}
!2 = !DIFile(filename: "t.cl", directory: "/d")
!3 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!4 = !DIBasicType(name: "float", size: 32, encoding: DW_ATE_float)
!5 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !3, size: 64)
!6 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !3, size: 64, dwarfAddressSpace: 3)
!7 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !3, size: 64, dwarfAddressSpace: 2)
!8 = !DISubroutineType(types: !9)
!9 = !{null}
!10 = distinct !DISubprogram(name: "k1", scope: !2, file: !2, line: 1, type: !8, spFlags: DISPFlagDefinition, unit: !0)
!11 = distinct !DISubprogram(name: "k2", scope: !2, file: !2, line: 20, type: !8, spFlags: DISPFlagDefinition, unit: !0)
!12 = distinct !DISubprogram(name: "helper", scope: !2, file: !2, line: 30, type: !8, spFlags: DISPFlagDefinition, unit: !0)
!20 = !DILocalVariable(name: "f", scope: !10, file: !2, line: 2, type: !4)
!21 = !DILocalVariable(name: "pa", scope: !10, file: !2, line: 3, type: !5)
!22 = !DILocalVariable(name: "pb", scope: !10, file: !2, line: 4, type: !5)
!23 = !DILocalVariable(name: "po", scope: !10, file: !2, line: 5, type: !5)
!24 = !DILocalVariable(name: "pl", scope: !10, file: !2, line: 6, type: !6)
!25 = !DILocalVariable(name: "pc", scope: !10, file: !2, line: 7, type: !7)
!26 = !DILocalVariable(name: "g", scope: !10, file: !2, line: 8, type: !3)
!27 = !DILocalVariable(name: "w", scope: !10, file: !2, line: 9, type: !3)
!29 = !DILocalVariable(name: "cv", scope: !10, file: !2, line: 10, type: !3)
!28 = !DILocalVariable(name: "f2", scope: !11, file: !2, line: 21, type: !4)
!30 = !DILocation(line: 2, scope: !10)
!31 = !DILocation(line: 3, scope: !10)
!32 = !DILocation(line: 21, scope: !11)
)";

// V may be null, as it is for index and target operands that stand for no IR value. The YYYY
// swizzle picks channel 1 four times, so its mask is 1 << 1 = 2, which the location test looks for
// later.
VarnexOperand makeOperand(const Value *V, uint32_t Register,
                          uint32_t Kind = VPK_None, uint8_t Qualifier = 0) {
  VarnexOperand O;
  O.Val = V;
  O.Register = Register;
  O.PointerKind = Kind;
  O.Qualifier = Qualifier;
  O.ComponentCount = 1;
  O.Swizzle = VX_SWIZZLE_YYYY;
  return O;
}

// A test fills the operand maps of D, emits one kernel into Rec and inspects the walked copy of
// the chain. The maps hold bare pointers into Arena, so they must be refilled or cleared once
// Arena is reset and before the next emission.
class DebugEmission : public ::testing::Test {
protected:
  DebugModule D;
  // Operands of the kernel being emitted; dropped after it, as the
  // generator's arena drops them.
  std::unique_ptr<std::deque<VarnexOperand>> Arena;
  // Zeroed by calloc, so DebugInfo starts as null and emit can release the record even before
  // anything was emitted into it.
  VarnexKernelRecord *Rec = nullptr;

  void SetUp() override {
    D.parse(IR);
    Rec = static_cast<VarnexKernelRecord *>(
        std::calloc(1, sizeof(VarnexKernelRecord)));
  }
  // The chain hangs off Rec, so it has to be released before Rec itself is freed.
  void TearDown() override {
    vxtools::releaseDebugChain(*Rec);
    std::free(Rec);
  }
  Function *fn(StringRef Name) { return D.M->getFunction(Name); }
  // Arguments are searched before instructions, and an unknown name yields null. Lookup works on
  // IR names, so renaming a value in the IR text means renaming it in the tests too.
  Value *val(StringRef F, StringRef Name) {
    Function *Fn = fn(F);
    for (Argument &A : Fn->args())
      if (A.getName() == Name)
        return &A;
    for (Instruction &I : instructions(*Fn))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  }
  // A deque keeps its elements in place when it grows at the end, so pointers returned earlier,
  // which the maps of D store, stay valid until Arena is reset. A vector would move them.
  VarnexOperand *put(const VarnexOperand &O) {
    if (!Arena)
      Arena = std::make_unique<std::deque<VarnexOperand>>();
    Arena->push_back(O);
    return &Arena->back();
  }
  // The operands of k1, as the generator would map them.
  void mapKernel1() {
    // Both maps may still point into an arena that was dropped, so they are emptied before new
    // operands go in.
    D.Values.clear();
    D.Constants.clear();
    // The index operand belongs to no IR value and is reached only through x's IndexOperand. Its
    // register 9 must show up in the location of "f" next to x's own register 4.
    VarnexOperand *Index = put(makeOperand(nullptr, 9));
    Index->RegisterType = VRT_IndexRegister;
    VarnexOperand *X = put(makeOperand(val("k1", "x"), 4));
    X->IndexOperand = Index;
    D.Values[val("k1", "x")] = X;
    D.Values[val("k1", "arr")] =
        put(makeOperand(val("k1", "arr"), 0, VPK_Offset, 2));
    D.Values[val("k1", "p1")] =
        put(makeOperand(val("k1", "p1"), 5, VPK_Offset, 2));
    D.Values[val("k1", "p2")] =
        put(makeOperand(val("k1", "p2"), 6, VPK_Offset, 2));
    D.Values[val("k1", "one")] =
        put(makeOperand(val("k1", "one"), 0, VPK_Offset, 3));
    D.Values[val("k1", "lp")] =
        put(makeOperand(val("k1", "lp"), 7, VPK_Offset));
    D.Values[val("k1", "c")] = put(makeOperand(val("k1", "c"), 8, VPK_Offset));
    // The same value c gets a second operand, this time in Constants: register 40 of immediate
    // type. The pointer variable "pc" is expected in register 8 from Values, whereas the int "cv"
    // is expected at 40 from here.
    VarnexOperand *Target = put(makeOperand(nullptr, 40, VPK_Offset));
    Target->RegisterType = VRT_Immediate;
    D.Constants[val("k1", "c")] = Target;
    D.Values[val("k1", "n")] =
        put(makeOperand(val("k1", "n"), 11, VPK_Address));
    // Held as an offset although no pointer: no address space to read.
    D.Values[val("k1", "m")] = put(makeOperand(val("k1", "m"), 12, VPK_Offset));
    // Only %arr gets an array number. Both p1 and p2 lead back to it through their GEPs, while
    // %one has no entry and so takes the other path, with a memory block in its location.
    D.PrivateArrays[val("k1", "arr")] = 3;
  }
  // Emits one kernel and returns its chain as walked records. The previous chain is released
  // first, so a test may call this repeatedly on the same Rec. DebugInfo points to a cell holding
  // the head of the chain; a missing cell is walked as an empty chain.
  std::vector<WalkedRecord> emit(StringRef Kernel) {
    vxtools::releaseDebugChain(*Rec);
    D.B().EmitKernel(fn(Kernel), Rec);
    std::vector<std::string> Errors;
    std::vector<WalkedRecord> Chain =
        walkChain(Rec->DebugInfo ? *Rec->DebugInfo : nullptr, Errors);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a vector.
    EXPECT_EQ(Errors, std::vector<std::string>()) << describeChain(Chain);
    return Chain;
  }
  // Gives the first record whose name attribute matches, or null. The pointer leads into Chain, so
  // the vector must outlive it; records without a name are skipped.
  static const WalkedRecord *named(const std::vector<WalkedRecord> &Chain,
                                   StringRef Name) {
    for (const WalkedRecord &R : Chain)
      if (const WalkedAttribute *A = R.find(dwarf::DW_AT_name))
        if (A->Text == Name)
          return &R;
    return nullptr;
  }
  // Follows a reference: type and origin attributes carry a record's Id, and this turns it back
  // into the record, or null when the chain has none with that Id.
  static const WalkedRecord *byId(const std::vector<WalkedRecord> &Chain,
                                  uint32_t Id) {
    for (const WalkedRecord &R : Chain)
      if (R.Id == Id)
        return &R;
    return nullptr;
  }
};

using Codes = std::vector<uint32_t>;
// DWARF codes in the order the writer must chain them: name, compilation directory, file, line,
// location, type. The comparison is on vectors, so a reordered or doubled attribute fails as well
// as a missing one.
const Codes VariableWithOneLocation = {0x03, 0x1b, 0x3a, 0x3b, 0x02, 0x49};

// One emission covers the location forms together, then follows the type references of the pointer
// variables to the copies that conversion made for them.
TEST_F(DebugEmission, LocationsAndPointerCopies) {
  mapKernel1();
  auto Chain = emit("k1");
  ASSERT_FALSE(Chain.empty());
  // The compile unit names the kernel as its producer.
  EXPECT_EQ(Chain[0].Tag, 0x11u);
  // Name, compilation directory, producer and language. The IR gives "clang" as producer, so
  // finding "k1" under 0x25 shows that the value was replaced for this kernel.
  EXPECT_EQ(Chain[0].codes(), (Codes{0x03, 0x1b, 0x25, 0x13}));
  EXPECT_EQ(Chain[0].find(0x25)->Text, "k1");

  // Register and RegisterType are compared with words 0 and 1 of the location's register block,
  // Memory and MemoryNumber with words 1 and 8 of its memory block. In this table the rows with a
  // memory block are exactly those of kind 5.
  struct Row {
    const char *Name;
    uint32_t Kind, Flag, Register, RegisterType, Memory, MemoryNumber;
  };
  // Memory 0: no memory block.
  const Row Rows[] = {
      {"f", 3, 0, 4, 0, 0, 0},    // a float in a register, indexed
      {"pa", 3, 1, 5, 0, 0, 0},   // offset into a private array, a GEP
      {"pb", 3, 1, 6, 0, 0, 0},   // the same array
      {"po", 5, 0, 0, 0, 20, 3},  // an alloca without array number
      {"pl", 5, 0, 7, 0, 28, 1},  // a load of a local pointer
      {"pc", 3, 1, 8, 0, 0, 0},   // a constant pointer held as an offset
      {"cv", 3, 0, 40, 22, 0, 0}, // an int held by a constant pointer
      {"g", 4, 0, 11, 0, 0, 0},   // an operand holding a global's address
      {"w", 3, 0, 12, 0, 0, 0},   // an offset operand of a non-pointer
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    const WalkedRecord *V = named(Chain, R.Name);
    ASSERT_TRUE(V);
    EXPECT_EQ(V->Tag, 0x34u);
    EXPECT_EQ(V->codes(), VariableWithOneLocation);
    const WalkedAttribute *L = V->find(0x02);
    EXPECT_EQ(L->Kind, R.Kind);
    EXPECT_EQ(L->Flag, R.Flag);
    EXPECT_EQ(L->Register[0], R.Register);
    EXPECT_EQ(L->Register[1], R.RegisterType);
    // Rows without a memory block skip these checks. In the block that is present, the low byte of
    // word 3 is 15, the mask with all four channels set.
    if (R.Memory) {
      EXPECT_EQ(L->Memory[1], R.Memory);
      EXPECT_EQ(L->Memory[8], R.MemoryNumber);
      EXPECT_EQ(L->Memory[3] & 0xFF, 15u);
    }
  }
  // The channel mask replaces the swizzle's low byte; the index operand
  // gives its register and type 6.
  const WalkedAttribute *F = named(Chain, "f")->find(0x02);
  // The upper byte of the swizzle must survive while the lower one becomes the mask 2, the single
  // channel that YYYY selects.
  EXPECT_EQ(F->Register[3] & 0xFFFF, (VX_SWIZZLE_YYYY & 0xFF00u) | 2u);
  EXPECT_EQ(F->Register[4], 6u);
  EXPECT_EQ(F->Register[6], 9u);
  EXPECT_EQ(F->Channels, 1u);
  // Both operands were made with a component count of 1, yet "pl" takes two channels: its declared
  // pointer type is 64 bits wide, against 32 bits for the float "f".
  EXPECT_EQ(named(Chain, "pl")->find(0x02)->Channels, 2u);

  // pa and pb point into array 3: one copy of their pointer type.
  uint32_t Shared = named(Chain, "pa")->find(0x49)->Number;
  EXPECT_EQ(named(Chain, "pb")->find(0x49)->Number, Shared);
  const WalkedRecord *Copy = byId(Chain, Shared);
  ASSERT_TRUE(Copy);
  // The private pointer's type has no dwarfAddressSpace in the IR, and so its copy has no address
  // class 0x33. Its block under 0x2663 names array 3, the number entered in PrivateArrays, not the
  // qualifier 2 given to the operands.
  EXPECT_EQ(Copy->codes(), (Codes{0x3b, 0x0b, 0x49, 0x2663}));
  EXPECT_EQ(Copy->find(0x2663)->Register[1], 20u);
  EXPECT_EQ(Copy->find(0x2663)->Register[8], 3u);
  // The local pointer's copy names memory 1 and its address class.
  const WalkedRecord *Local =
      byId(Chain, named(Chain, "pl")->find(0x49)->Number);
  EXPECT_EQ(Local->codes(), (Codes{0x3b, 0x0b, 0x49, 0x2663, 0x33}));
  EXPECT_EQ(Local->find(0x2663)->Register[1], 28u);
  EXPECT_EQ(Local->find(0x2663)->Register[8], 1u);
  // The constant pointer's copy carries the target operand's block.
  const WalkedRecord *Constant =
      byId(Chain, named(Chain, "pc")->find(0x49)->Number);
  // Register 40 is the operand from Constants, not register 8, which holds the pointer itself. The
  // address class 2 is the dwarfAddressSpace of the type in the IR.
  EXPECT_EQ(Constant->find(0x2663)->Register[0], 40u);
  EXPECT_EQ(Constant->find(0x33)->Number, 2u);
  // Copies made during the conversion come after every variable.
  EXPECT_GT(Shared, named(Chain, "cv")->Id);
}

// Type copies outlive the operands they were made from, so emitting k1 again must find them under
// their old ids, although every operand now has a new address.
TEST_F(DebugEmission, LaterKernelsReuseCopiesAndHoldOnlyTheirRecords) {
  mapKernel1();
  auto First = emit("k1");
  uint32_t PcType = named(First, "pc")->find(0x49)->Number;
  uint32_t PaType = named(First, "pa")->find(0x49)->Number;
  // The generator frees the kernel's operands; the next kernel's are new.
  Arena.reset();
  // Resetting the arena left the maps pointing at freed operands; refilling them here, before
  // emission, replaces those pointers.
  mapKernel1();
  auto Again = emit("k1");
  EXPECT_EQ(named(Again, "pc")->find(0x49)->Number, PcType);
  EXPECT_EQ(named(Again, "pa")->find(0x49)->Number, PaType);
  // The first arena is gone by now, so the target register has to come from data the copy holds or
  // from the new operands, never from the old ones.
  EXPECT_EQ(byId(Again, PcType)->find(0x2663)->Register[0], 40u);
  // New operand entries: the variables' records are new, the copies not.
  EXPECT_EQ(Again.size(), First.size());

  Arena.reset();
  D.Values.clear();
  D.Constants.clear();
  // With y as the only mapped value, this emission has no operands of k1 to use. The chain must
  // still have the unit, now with "k2" as its producer.
  D.Values[val("k2", "y")] = put(makeOperand(val("k2", "y"), 3));
  auto Second = emit("k2");
  EXPECT_EQ(Second[0].find(0x25)->Text, "k2");
  EXPECT_TRUE(named(Second, "f2"));
  EXPECT_TRUE(named(Second, "k2"));
  for (const char *Other : {"k1", "f", "pa", "pc"})
    EXPECT_FALSE(named(Second, Other)) << Other;
}

// The function helper has a subprogram but is no listed kernel. The holder cell is still allocated
// and its head is null, unlike the case of a function without metadata, where DebugInfo itself
// stays null.
TEST_F(DebugEmission, KernelWithoutEntryGetsAnEmptyChain) {
  mapKernel1();
  emit("k1");
  // EmitKernel is called directly below, without the release that emit does, so the chain of k1
  // must be let go here first.
  vxtools::releaseDebugChain(*Rec);
  D.B().EmitKernel(fn("helper"), Rec);
  ASSERT_TRUE(Rec->DebugInfo);
  EXPECT_EQ(*Rec->DebugInfo, nullptr);
}

// The function is listed as a kernel, but it has no subprogram attached, so the emission leaves
// the record untouched.
TEST_F(DebugEmission, KernelWithoutMetadataGetsNoHolder) {
  D.B().EmitKernel(fn("plain"), Rec);
  EXPECT_EQ(Rec->DebugInfo, nullptr);
}

// An instruction without a scope takes the id of the next scoped one. The fill runs backwards and
// stops at opcode 124: instructions 2 and 3 take the id of k1 from instruction 4, while 1 and 0
// keep 0. The last instruction has no scoped successor and keeps 0 too.
TEST_F(DebugEmission, StampingBackFillsToTheFunctionEnd) {
  const MDNode *K1 = fn("k1")->getSubprogram();
  const MDNode *K2 = fn("k2")->getSubprogram();
  struct Row {
    uint32_t Opcode;
    const MDNode *Scope;
  };
  const Row Rows[] = {{1, nullptr}, {124, nullptr}, {1, nullptr}, {1, nullptr},
                      {1, K1},      {1, K2},        {1, nullptr}};
  const size_t N = sizeof(Rows) / sizeof(Rows[0]);
  // Zeroed memory gives each DebugInfoId a start value of 0, which is what the unstamped
  // instructions are expected to show.
  auto *Insts =
      static_cast<VarnexInputInst *>(std::calloc(N, sizeof(VarnexInputInst)));
  for (size_t I = 0; I < N; ++I) {
    Insts[I].Opcode = Rows[I].Opcode;
    Insts[I].Scope = Rows[I].Scope;
    Insts[I].Next = I + 1 < N ? &Insts[I + 1] : nullptr;
    Insts[I].Prev = I ? &Insts[I - 1] : nullptr;
  }
  // The list must hang on the record before emission, because stamping happens as part of it.
  Rec->InputInstructions = Insts;
  mapKernel1();
  emit("k1");
  uint32_t Id1 = D.B().GetEntryId(D.B().getEntryForNode(K1));
  uint32_t Id2 = D.B().GetEntryId(D.B().getEntryForNode(K2));
  // An id of 0 would make a stamped instruction look the same as one left alone, and the
  // comparison below would prove nothing.
  ASSERT_NE(Id1, 0u);
  const uint32_t Expected[] = {0, 0, Id1, Id1, Id1, Id2, 0};
  for (size_t I = 0; I < N; ++I)
    EXPECT_EQ(Insts[I].DebugInfoId, Expected[I]) << I;
  std::free(Insts);
}

// Metadata that inlines a function into itself: its instance's origin is
// the function, whose instances hold the instance.
TEST_F(DebugEmission, CyclicInlinedOriginsConvertOnce) {
  auto *S = D.B().getKernels().front()->subprogram;
  // The origin makes this subprogram entry an inlined instance. S reaches it both as a child and
  // through inlinedInstances, and its origin leads back to S, so a conversion that did not
  // remember what it had visited would recurse without end or emit duplicates.
  auto *I = D.B().Create<DebugSubprogramEntry>(DEK_Subprogram);
  I->origin = S;
  I->line = 5;
  S->adopt(I);
  S->inlinedInstances.push_back(I);
  auto Chain = emit("k1");
  unsigned Subprograms = 0, Inlined = 0;
  for (const WalkedRecord &R : Chain) {
    Subprograms += R.Tag == 0x2e;
    Inlined += R.Tag == 0x1d;
  }
  // One subprogram record, tag 0x2e, is left for k1 itself; the instance must come out as an
  // inlined subroutine, tag 0x1d.
  EXPECT_EQ(Subprograms, 1u);
  EXPECT_EQ(Inlined, 1u);
  const WalkedRecord *Instance = byId(Chain, D.B().GetEntryId(I));
  ASSERT_TRUE(Instance);
  EXPECT_EQ(Instance->find(0x31)->Number, D.B().GetEntryId(S));
  // An instance carries only its abstract origin and call line; its name and type are found
  // through the origin.
  EXPECT_EQ(Instance->codes(), (Codes{0x31, 0x59}));
}

TEST_F(DebugEmission, HookEntryPointsLabelAndDetachFunctions) {
  // The label operand ties generated code to its IR function: Val is k1 and the register, 17, is
  // the label number. It sits in the first source of the FUNC instruction, where attaching looks
  // for it.
  VarnexOperand Label = makeOperand(fn("k1"), 17);
  VarnexInst Func;
  Func.Opcode = VXOP_FUNC;
  Func.Sources[0] = &Label;
  VarnexFunction VF;
  VF.Instructions.push_back(&Func);
  AttachDebugFunction(&D.B(), &VF);
  auto *S = D.B().getKernels().front()->subprogram;
  EXPECT_EQ(S->varnexFunction, &VF);
  mapKernel1();
  EmitKernelDebugInfo(&D.B(), fn("k1"), Rec);
  ASSERT_TRUE(Rec->DebugInfo);
  std::vector<std::string> Errors;
  auto Chain = walkChain(*Rec->DebugInfo, Errors);
  EXPECT_TRUE(Errors.empty());
  // The label number of the attached function ends up as the entry address of k1, attribute 0x52.
  EXPECT_EQ(named(Chain, "k1")->find(0x52)->Number, 17u);
  // The generator deletes the kernel's functions after the hand-off.
  EXPECT_EQ(S->varnexFunction, nullptr);
}

// A swizzle has four selectors of three bits each, and the mask has a bit for every channel
// selected at least once. Thus 136 is octal 0210: the selectors, lowest first, are 0, 1, 2 and 0,
// which gives 1 + 2 + 4 = 7.
TEST(SwizzleToMask, TableAndSelectorRule) {
  const uint16_t Table[][2] = {
      {0, 1},     {136, 7},   {209, 15},  {520, 3},   {538, 15},  {584, 3},
      {585, 2},   {1091, 15}, {1160, 7},  {1168, 5},  {1169, 6},  {1170, 4},
      {1672, 15}, {1690, 12}, {1736, 11}, {1744, 13}, {1745, 14}, {1752, 9},
      {1753, 10}, {1754, 12}, {1755, 8}};
  for (auto &Row : Table)
    EXPECT_EQ(swizzleToMask(Row[0]), Row[1]) << Row[0];
  // Walks the 256 ways to choose four channels, two bits of S for each. S = 228 gives the
  // selectors 0, 1, 2, 3, hence octal 3210 = 1672 and mask 15, as in the table.
  for (unsigned S = 0; S < 256; ++S) {
    uint16_t Swizzle = 0;
    unsigned Mask = 0;
    for (unsigned C = 0; C < 4; ++C) {
      unsigned Selector = (S >> (2 * C)) & 3;
      Swizzle |= Selector << (3 * C);
      Mask |= 1u << Selector;
    }
    EXPECT_EQ(swizzleToMask(Swizzle), Mask) << Swizzle;
  }
}

} // namespace

namespace {
// Allocation failure must end the process instead of returning null. The pattern accepts several
// messages because the wording depends on which allocator notices first.
TEST(DebugRecordAllocation, StopsWhenMemoryRunsOut) {
  // The sanitizer's allocator stops on such a size before the library can.
  EXPECT_DEATH(AllocateDebugRecord(SIZE_MAX / 2),
               "Out of memory!|allocation-size-too-big|requested allocation");
}
} // namespace

namespace {
// Single entries converted on their own, read back by the walker.
class DebugRecordForms : public DebugEmission {
protected:
  // Returns a copy of the first record in the walk, the one made for E. References to other
  // records cannot resolve in such a short chain, so errors about missing records are tolerated
  // and others fail the test.
  WalkedRecord convert(DebugEntry *E) {
    ConvertDebugEntry(D.B(), E);
    std::vector<std::string> Errors;
    VARNEX_DIE *R = E->getRecord();
    EXPECT_TRUE(R);
    // Alone, the record's references name records outside its walk.
    auto Chain = walkChain(R, Errors);
    for (const std::string &Error : Errors)
      EXPECT_NE(Error.find("names no record"), std::string::npos) << Error;
    return Chain.front();
  }
  // Gives up E's record: it is freed at the end.
  void drop(DebugEntry *E) {
    Dropped.push_back(E->getRecord());
    // With the record pointer cleared, the next convert builds a fresh record from the entry's
    // changed fields.
    E->setRecord(nullptr);
  }
  // Dropped records are no longer reachable from their entries, so each is released through a
  // temporary kernel record. The others were never chained to Rec; chaining them here lets the
  // base class release them along with it.
  void TearDown() override {
    for (VARNEX_DIE *R : Dropped) {
      VarnexKernelRecord Holder = {};
      Holder.DebugInfo = static_cast<VARNEX_DIE **>(std::malloc(8));
      *Holder.DebugInfo = R;
      vxtools::releaseDebugChain(Holder);
    }
    vxtools::releaseDebugChain(*Rec);
    ChainKernelDebugRecords(D.B(), Rec);
    DebugEmission::TearDown();
  }
  std::vector<VARNEX_DIE *> Dropped;
};

// The address space decides which attributes follow size and type: none for no address space, a
// register block for 0, block and address class for 3. Space 2 gets only the class here, since no
// constant operand is mapped to supply a block.
TEST_F(DebugRecordForms, PointerAddressSpaces) {
  auto *Int = D.B().Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
  Int->name = "int";
  Int->sizeInBits = 32;
  const struct {
    uint32_t AddressSpace;
    Codes Expected;
  } Rows[] = {
      {VX_DEBUG_NO_ADDRESS_SPACE, {0x3b, 0x0b, 0x49}},
      {0, {0x3b, 0x0b, 0x49, 0x2663}},
      {3, {0x3b, 0x0b, 0x49, 0x2663, 0x33}},
      {2, {0x3b, 0x0b, 0x49, 0x33}},
  };
  for (auto &Row : Rows) {
    // A fresh entry for each row, so that no row can see a record already made for another address
    // space.
    auto *P = D.B().Create<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
    P->tag = dwarf::DW_TAG_pointer_type;
    P->sizeInBits = 64;
    P->baseType = Int;
    P->addressSpace = Row.AddressSpace;
    EXPECT_EQ(convert(P).codes(), Row.Expected) << Row.AddressSpace;
  }
}

TEST_F(DebugRecordForms, SizesNamesAndStrides) {
  auto *T = D.B().Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
  T->tag = dwarf::DW_TAG_member;
  T->sizeInBits = 40;
  T->memberOffset = 12;
  T->isForwardDeclaration = true;
  T->file = "f.cl";
  WalkedRecord R = convert(T);
  // Sizes and offsets are whole bytes: 40 bits become 5, and 12 / 8 is cut to 1. The forward
  // declaration flag and the file add no attribute to a type, and an empty name is left out.
  EXPECT_EQ(R.codes(), (Codes{0x0b, 0x38}));
  EXPECT_EQ(R.find(0x0b)->Number, 5u);
  EXPECT_EQ(R.find(0x38)->Number, 1u);

  auto *E = D.B().Create<DebugEnumEntry>(DEK_Enumerator);
  E->value = 3;
  // An enumerator keeps its name attribute even when the name is empty, unlike the type above.
  EXPECT_EQ(convert(E).codes(), (Codes{0x03, 0x1c}));

  // An element declared larger than its array: no element fits, stride 0.
  auto *Element = D.B().Create<DebugTypeEntry>(DEK_Type, DTK_Basic);
  Element->sizeInBits = 32;
  Element->declaredSize = 64;
  auto *A = D.B().Create<DebugDerivedTypeEntry>(DEK_Type, DTK_Derived);
  A->tag = dwarf::DW_TAG_array_type;
  A->sizeInBits = 128;
  A->declaredSize = 32;
  A->baseType = Element;
  WalkedRecord Array = convert(A);
  ASSERT_TRUE(Array.find(0x2e));
  EXPECT_EQ(Array.find(0x2e)->Number, 0u);
  // An array of four packed elements has no stride attribute.
  A->declaredSize = 256;
  drop(A);
  EXPECT_FALSE(convert(A).find(0x2e));
}
} // namespace
