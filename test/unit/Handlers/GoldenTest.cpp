//===- GoldenTest.cpp - The records each instruction family becomes -------===//

#include "HandlerFixture.h"

using namespace llvm;
using namespace vxtest;

namespace {

// Checks which records a short piece of IR becomes, and in which order. Each row of the tables
// below pairs a kernel body with the expected record names; module wraps the body in a common
// signature, the parameterised test translates it and compares the listing as one string. The
// listing holds opcodes but no operands or values, so a wrong operand does not show here. A change
// to the emitted sequence, even an equivalent one, needs the matching row updated.
struct Case {
  // Ends up in the test's name through caseName, so it must be unique within its table and made of
  // letters, digits or underscores, as GoogleTest requires.
  const char *Name;
  const char *Body;    // the kernel's instructions, before "ret void"
  // Names are separated by single spaces and carry the opcode number in parentheses. The whole
  // string must match, so an extra record or another order fails the case.
  const char *Opcodes; // the records, by name
  // Passed on to translate. ScaledIndex64 and ScaledIndex32 have the same body and differ in this
  // flag alone: the first expects mad.addr(6), the second mad(5).
  bool Pointers32;
};

// Arguments every case may use.
const char *Header =
    "define void @k(i32 %a, i32 %b, i8 %c, i16 %h, i64 %x, i64 %y, float %f, "
    "float %g, half %e, i1 %t, <2 x i1> %tv, <2 x i64> %xv, <4 x float> %v, "
    "<4 x float> %w, float addrspace(1)* %pg, i32 addrspace(3)* %pl, "
    "i8 addrspace(1)* %pc, <4 x i8> addrspace(1)* %pc4, "
    "<3 x float> addrspace(1)* %pf3, i32 addrspace(4)* %pgen, "
    "i32 addrspace(1)* %pi) {\n";

// Header already opens the function, and the terminator and closing brace are added here. A body
// must therefore bring no terminator, separate its own instructions with newlines, and not define
// a value under a name that the arguments already use.
std::string module(const char *Body) {
  return std::string(Header) + Body + "\n  ret void\n}\n";
}

// One parameterised fixture serves all the tables, so a new family needs a table and an
// instantiation but no new test body.
class Families : public HandlerFixture,
                 public ::testing::WithParamInterface<Case> {};

// Both checks are non-fatal: a kernel reported as invalid still has its records compared. On a
// mismatch the full text is printed as well, which shows the operands the opcode list leaves out.
TEST_P(Families, Records) {
  const Case &C = GetParam();
  translate(module(C.Body), C.Pointers32);
  EXPECT_TRUE(G->isKernelValid());
  EXPECT_EQ(opcodes(), C.Opcodes) << text();
}

// Several rows work in pairs. An integer multiply by 0 folds to a move, but the float one stays,
// since NaN, infinity and negative operands do not give plain 0. Bitwise operators on i64 take one
// record for both words, as no carry passes between them, while add64 appears once per lane of a
// vector. The arcp flag replaces the longer division sequence, with its test on the size of the
// divisor, by a reciprocal and a multiply.
const Case ArithmeticCases[] = {
    {"MulByZeroFolds", "%r = mul i32 %a, 0", "mov(158)", false},
    {"FMulByZeroKept", "%r = fmul float %f, 0.0", "mul(4)", false},
    {"XorTrueIsSelect", "%r = xor i1 %t, true", "select(56)", false},
    {"XorVectorTrue", "%r = xor <2 x i1> %tv, <i1 true, i1 true>", "xor(68)",
     false},
    {"AShrNarrowWidens", "%r = ashr i8 %c, 2", "mov(158) ashr(64)", false},
    {"AShrWord", "%r = ashr i32 %a, 2", "ashr(64)", false},
    {"Add64", "%r = add i64 %x, %y", "add64(2)", false},
    {"Sub64", "%r = sub i64 %x, %y", "sub64(246)", false},
    {"Mul64", "%r = mul i64 %x, %y", "mul64(245)", false},
    {"Shl64", "%r = shl i64 %x, %y", "shl64(248)", false},
    {"LShr64", "%r = lshr i64 %x, %y", "lshr64(247)", false},
    {"AShr64", "%r = ashr i64 %x, %y", "ashr64(249)", false},
    {"And64Whole", "%r = and i64 %x, %y", "and(62)", false},
    {"Or64Whole", "%r = or i64 %x, %y", "or(66)", false},
    {"Xor64Whole", "%r = xor i64 %x, %y", "xor(68)", false},
    {"SDiv64", "%r = sdiv i64 %x, %y", "div64(250)", false},
    {"URem64", "%r = urem i64 %x, %y", "rem64(251)", false},
    {"Add64Vector", "%r = add <2 x i64> %xv, %xv", "add64(2) add64(2)", false},
    {"UDiv32", "%r = udiv i32 %a, %b", "div(58)", false},
    {"URem16", "%r = urem i16 %h, 3", "mov(158) mov(158) divrem(177) mov(158)",
     false},
    {"FDivRefined", "%r = fdiv float %f, %g",
     "rcp(10) abs(28) if(148) mul(4) else(120) mul(4) mul(4) rcp(10) mul(4) "
     "endif(121)",
     false},
    {"FDivReciprocal", "%r = fdiv arcp float %f, %g", "rcp(10) mul(4)", false},
    {"FDivHalf", "%r = fdiv half %e, %e", "rcp(10) mul(4)", false},
    {"FNegIsNegatedCopy", "%r = fneg float %f", "mov(158)", false},
    {"FreezeBindsOperand", "%r = freeze i32 %a", "", false},
};

// There is no record for greater: a > b appears as lt, the same relation with its sides exchanged,
// and sle likewise as ge64. Ordered not-equal is two lt joined by or, which is false for NaN, and
// unordered equal is its negation. The eq and ne pairs in the ord and uno rows test each operand
// for NaN, which is the one value that differs from itself. The other unordered rows join that
// test to the plain relation with or.
const Case CompareCases[] = {
    {"SignedGreater", "%r = icmp sgt i32 %a, %b\n  %z = zext i1 %r to i32",
     "lt(54) select(56) mov(158)", false},
    {"OrderedEqual",
     "%r = fcmp oeq float %f, %g\n  %s = select i1 %r, float %f, float %g",
     "eq(52) select(56)", false},
    {"OrderedNotEqual",
     "%r = fcmp one float %f, %g\n  %s = select i1 %r, float %f, float %g",
     "lt(54) lt(54) or(66) select(56)", false},
    {"UnorderedEqual",
     "%r = fcmp ueq float %f, %g\n  %s = select i1 %r, float %f, float %g",
     "lt(54) lt(54) or(66) not(65) select(56)", false},
    {"Ordered",
     "%r = fcmp ord float %f, %g\n  %s = select i1 %r, float %f, float %g",
     "eq(52) eq(52) and(62) select(56)", false},
    {"Unordered",
     "%r = fcmp uno float %f, %g\n  %s = select i1 %r, float %f, float %g",
     "ne(55) ne(55) or(66) select(56)", false},
    {"UnorderedLess",
     "%r = fcmp ult float %f, %g\n  %s = select i1 %r, float %f, float %g",
     "ne(55) ne(55) or(66) lt(54) or(66) select(56)", false},
    {"UnorderedGreaterEqual",
     "%r = fcmp uge float %f, %g\n  %s = select i1 %r, float %f, float %g",
     "ne(55) ne(55) or(66) ge(53) or(66) select(56)", false},
    {"UnorderedNotEqual",
     "%r = fcmp une float %f, %g\n  %s = select i1 %r, float %f, float %g",
     "ne(55) ne(55) or(66) ne(55) or(66) select(56)", false},
    {"FalseIsConstant",
     "%r = fcmp false float %f, %g\n  %z = zext i1 %r to i32",
     "mov(158) mov(158)", false},
    {"TrueIsConstant", "%r = fcmp true float %f, %g\n  %z = zext i1 %r to i32",
     "mov(158) mov(158)", false},
    {"Equal64Vector",
     "%r = icmp eq <2 x i64> %xv, %xv\n  %s = select <2 x i1> %r, <2 x i64> "
     "%xv, <2 x i64> %xv",
     "eq64(258) eq64(258) select(56) select(56) select(56) select(56)", false},
    {"UnsignedLess64", "%r = icmp ult i64 %x, %y\n  %z = zext i1 %r to i32",
     "lt64(260) select(56) mov(158)", false},
    {"SignedLessEqual64", "%r = icmp sle i64 %x, %y\n  %z = sext i1 %r to i32",
     "ge64(261) select(56)", false},
    {"UsedBySExtStaysMask",
     "%r = icmp ult i32 %a, %b\n  %z = sext i1 %r to i32", "lt(54) select(56)",
     false},
    {"Select64", "%s = select i1 %t, i64 %x, i64 %y", "select(56) select(56)",
     false},
};

// A mask is expected where upper bits could remain. A 32-bit value shifted right by 24 has at most
// eight bits left, so its truncation to i8 adds no record, while the 64-bit shift is still
// followed by and(62). In the bitcast, bytes 1, 2, 3, 4 pack into 0x04030201: the first three are
// masked, and the last is not, because moving it to the top byte pushes out whatever was above it.
// Conversion to float uses the rounding move mov.rne, conversion to integer the plain one.
const Case CastCases[] = {
    {"TruncOfShiftReuses", "%s = lshr i32 %a, 24\n  %r = trunc i32 %s to i8",
     "lshr(67)", false},
    {"TruncOfWideShiftMasks", "%s = lshr i64 %x, 56\n  %r = trunc i64 %s to i8",
     "lshr64(247) and(62)", false},
    {"TruncToShort", "%r = trunc i32 %a to i16", "and(62)", false},
    {"SExtBool", "%r = sext i1 %t to i32", "select(56)", false},
    {"ZExtBool", "%r = zext i1 %t to i32", "mov(158)", false},
    {"SExtTo64", "%r = sext i32 %a to i64",
     "and(62) select(56) mov(158) mov(158)", false},
    {"ZExtTo64", "%r = zext i32 %a to i64",
     "and(62) select(56) mov(158) mov(158)", false},
    {"FPToUITruncates", "%r = fptoui float %f to i32", "mov(158)", false},
    {"SIToFPRoundsToNearest", "%r = sitofp i32 %a to float", "mov.rne(159)",
     false},
    {"FPExtIsCopy", "%r = fpext half %e to float", "mov(158)", false},
    {"FPTrunc", "%r = fptrunc float %f to half", "mov(158) pack(168) mov(158)",
     false},
    {"AddrSpaceCastToGeneric",
     "%r = addrspacecast i32 addrspace(3)* %pl to i32 addrspace(4)*",
     "mov(158) mov(158) mov(158)", false},
    {"BitCastVectorToWord",
     "%r = bitcast <4 x i8> <i8 1, i8 2, i8 3, i8 4> to i32",
     "and(62) and(62) shl(63) or(66) and(62) shl(63) or(66) shl(63) or(66)",
     false},
};

// The two insert rows show when a copy is needed. Inserting into an argument first moves the whole
// vector, because the argument must keep its value; inserting into the temporary made by the fadd
// overwrites the one lane in place. A 64-bit extract takes two moves here, and a lane taken from a
// constant vector takes one.
const Case VectorCases[] = {
    {"ExtractBinds", "%r = extractelement <4 x float> %v, i32 2", "", false},
    {"ExtractWide", "%r = extractelement <2 x i64> %xv, i32 1",
     "mov(158) mov(158)", false},
    {"ExtractConstant",
     "%r = extractelement <2 x float> <float 1.0, float 2.0>, i32 1",
     "mov(158)", false},
    {"InsertCopiesArgumentFirst",
     "%r = insertelement <4 x float> %v, float %f, i32 1", "mov(158) mov(158)",
     false},
    {"InsertInPlaceIntoTemporary",
     "%s = fadd <4 x float> %v, %w\n  %r = insertelement <4 x float> %s, float "
     "%f, i32 1",
     "add(0) mov(158)", false},
    {"Shuffle",
     "%r = shufflevector <4 x float> %v, <4 x float> %w, <4 x i32> <i32 0, i32 "
     "5, i32 undef, i32 3>",
     "mov(158) mov(158) mov(158) mov(158) mov(158)", false},
    {"ExtractValue",
     "%s = insertvalue {i64, float} undef, float %f, 1\n  %r = extractvalue "
     "{i64, float} %s, 1",
     "mov(158) mov(158) mov(158)", false},
};

// A constant offset is a single addition: field 2 of {i8, i32, float} lies at byte 8. A variable
// index is multiplied by the element size and added in one mad record per index, so TwoIndices
// needs two, with strides of 64 and 16 bytes. The local pointer gets the mad(5) form even though
// Pointers32 is false.
const Case AddressCases[] = {
    {"ZeroIndicesAlias",
     "%r = getelementptr float, float addrspace(1)* %pg, i32 0", "", false},
    {"StructField",
     "%p = bitcast float addrspace(1)* %pg to {i8, i32, float} addrspace(1)*\n"
     "  %r = getelementptr {i8, i32, float}, {i8, i32, float} addrspace(1)* "
     "%p, i32 0, i32 2",
     "add.addr(1)", false},
    {"ScaledIndex64",
     "%r = getelementptr float, float addrspace(1)* %pg, i32 %a", "mad.addr(6)",
     false},
    {"ScaledIndex32",
     "%r = getelementptr float, float addrspace(1)* %pg, i32 %a", "mad(5)",
     true},
    {"TwoIndices",
     "%p = bitcast float addrspace(1)* %pg to [4 x <4 x float>] addrspace(1)*\n"
     "  %r = getelementptr [4 x <4 x float>], [4 x <4 x float>] addrspace(1)* "
     "%p, i32 %a, i32 %b",
     "mad.addr(6) mad.addr(6)", false},
    {"LocalIndex", "%r = getelementptr i32, i32 addrspace(3)* %pl, i32 %a",
     "mad(5)", false},
};

// Loads narrower than a word are masked after the load. Four bytes come from a single load and are
// split by shifts and masks, and the last shift needs no mask, as nothing is left above the top
// byte. In the generic rows the pointer is chosen at run time between a local and a global
// address, so both paths are present: a switch with a move for local memory, then a load or store
// under an if for global memory.
const Case MemoryCases[] = {
    {"LoadByteMasks", "%r = load i8, i8 addrspace(1)* %pc", "load(186) and(62)",
     false},
    {"LoadFloat3", "%r = load <3 x float>, <3 x float> addrspace(1)* %pf3",
     "load(186)", false},
    {"LoadChar4Unpacks", "%r = load <4 x i8>, <4 x i8> addrspace(1)* %pc4",
     "load(186) lshr(67) and(62) lshr(67) and(62) lshr(67) and(62) lshr(67)",
     false},
    {"StoreByteNarrow", "store i8 %c, i8 addrspace(1)* %pc", "store(187)",
     false},
    {"StoreChar4Packs",
     "%v4 = insertelement <4 x i8> undef, i8 %c, i32 0\n"
     "  store <4 x i8> %v4, <4 x i8> addrspace(1)* %pc4",
     "mov(158) mov(158) and(62) and(62) shl(63) or(66) and(62) shl(63) or(66) "
     "and(62) shl(63) or(66) store(187)",
     false},
    {"StoreFloat3",
     "%l = load <3 x float>, <3 x float> addrspace(1)* %pf3\n"
     "  store <3 x float> %l, <3 x float> addrspace(1)* %pf3",
     "load(186) store(187)", false},
    {"StoreWideImmediate",
     "%p = bitcast float addrspace(1)* %pg to <8 x float> addrspace(1)*\n"
     "  store <8 x float> <float 1.0, float 1.0, float 1.0, float 1.0, float "
     "1.0, float 1.0, float 1.0, float 1.0>, <8 x float> addrspace(1)* %p",
     "mov(158) mov(158) store(187)", false},
    // The argument's address is first copied into an index temporary.
    {"LocalLoad", "%r = load i32, i32 addrspace(3)* %pl", "mov(158) mov(158)",
     false},
    {"GenericLoad",
     "%gl = addrspacecast i32 addrspace(3)* %pl to i32 addrspace(4)*\n"
     "  %gg = addrspacecast i32 addrspace(1)* %pi to i32 addrspace(4)*\n"
     "  %p = select i1 %t, i32 addrspace(4)* %gl, i32 addrspace(4)* %gg\n  %r "
     "= load i32, i32 addrspace(4)* %p",
     "mov(158) mov(158) mov(158) mov(158) mov(158) mov(158) select(56) mul(4) "
     "switch(149) case(150) mov(158) break(130) default(151) break(130) "
     "endswitch(152) eq(52) if(148) load(186) endif(121)",
     false},
    {"GenericStore",
     "%gl = addrspacecast i32 addrspace(3)* %pl to i32 addrspace(4)*\n"
     "  %gg = addrspacecast i32 addrspace(1)* %pi to i32 addrspace(4)*\n"
     "  %p = select i1 %t, i32 addrspace(4)* %gl, i32 addrspace(4)* %gg\n  "
     "store i32 %a, i32 addrspace(4)* %p",
     "mov(158) mov(158) mov(158) mov(158) mov(158) mov(158) select(56) mul(4) "
     "switch(149) case(150) mov(158) break(130) default(151) break(130) "
     "endswitch(152) eq(52) if(148) store(187) endif(121)",
     false},
};

// Local atomics are bracketed by mutex.lock and mutex.release in these rows, except LocalOrUsed,
// where the result feeds an add. Its unused twin takes the noret opcode instead, so whether the
// result is used changes the records. The global rows have no bracket for any ordering listed
// here. A cmpxchg also returns whether it succeeded, which accounts for the eq and select after
// the atomic itself.
const Case AtomicCases[] = {
    {"LocalAddBracketed",
     "%r = atomicrmw add i32 addrspace(3)* %pl, i32 %a seq_cst",
     "mov(158) mutex.lock(192) latomic.add(210) mutex.release(193)", false},
    {"LocalOrUnused",
     "%r = atomicrmw or i32 addrspace(3)* %pl, i32 %a monotonic",
     "mov(158) mutex.lock(192) latomic.or.noret(219) mutex.release(193)",
     false},
    {"LocalOrUsed",
     "%r = atomicrmw or i32 addrspace(3)* %pl, i32 %a monotonic\n"
     "  %u = add i32 %r, 1",
     "mov(158) latomic.or(216) add(0)", false},
    {"GlobalXchg", "%r = atomicrmw xchg i32 addrspace(1)* %pi, i32 %a acquire",
     "atomic.xchg(203)", false},
    {"GlobalUMin", "%r = atomicrmw umin i32 addrspace(1)* %pi, i32 %a release",
     "atomic.min(204)", false},
    {"GlobalCmpXchg",
     "%r = cmpxchg i32 addrspace(1)* %pi, i32 %a, i32 %b seq_cst seq_cst",
     "atomic.cmpxchg(209) eq(52) select(56)", false},
    {"LocalCmpXchg",
     "%r = cmpxchg i32 addrspace(3)* %pl, i32 %a, i32 %b acq_rel monotonic",
     "mov(158) mutex.lock(192) latomic.cmpxchg(221) mutex.release(193) eq(52) "
     "select(56)",
     false},
};

// Gives readable test names in place of index numbers, for example
// Arithmetic/Families.Records/MulByZeroFolds, so a single row can be chosen with a filter.
std::string caseName(const ::testing::TestParamInfo<Case> &Info) {
  return Info.param.Name;
}

// The prefix keeps the tables apart, so two of them may use the same case name. Each table needs
// its own line of this kind for its rows to run.
INSTANTIATE_TEST_SUITE_P(Arithmetic, Families,
                         ::testing::ValuesIn(ArithmeticCases), caseName);
INSTANTIATE_TEST_SUITE_P(Compares, Families, ::testing::ValuesIn(CompareCases),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Casts, Families, ::testing::ValuesIn(CastCases),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Vectors, Families, ::testing::ValuesIn(VectorCases),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Addresses, Families, ::testing::ValuesIn(AddressCases),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Memory, Families, ::testing::ValuesIn(MemoryCases),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Atomics, Families, ::testing::ValuesIn(AtomicCases),
                         caseName);

} // namespace
