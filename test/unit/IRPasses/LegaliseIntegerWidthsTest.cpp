//===- LegaliseIntegerWidthsTest.cpp - Odd widths, same results -----------===//
//
// Every operation on integers of widths the registers lack, run on the
// bench before and after the pass over values at the edges of the width:
// the results, read back sign- and zero-extended, must not change, and no
// odd width may remain.

#include "BeforeAfter.h"

#include "passes/Passes.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Widths on both sides of 32 bits. A new one must lie between 3 and 63: the vector case shifts by
// 2, which needs at least three bits, and valuesFor shifts a 64-bit one left by the width.
const unsigned Widths[] = {3, 17, 24, 33, 48, 63};

// Functions of (i64 %a, i64 %b) returning i64: %x and %y are the operands
// truncated to T, the body leaves its T result in %r, read back through EXT.
struct OpCase {
  const char *Name;
  // The letters are replaced as plain text, and only after a space, "<" or "(", or at the end of
  // an intrinsic's name. MIN and MAX are replaced wherever they occur. %r must be defined in the
  // last block, since the read-back is appended there.
  const char *Body; // T: the odd type, K: a wider odd type, H: a narrower one
};

// Bodies may also use %s, a shift amount below the width, and %d, a divisor that is neither 0 nor
// -1. In "loop" the test follows the body and compares the old %k, so b = 2 runs the body three
// times. The "switch" labels need -1, 0, MIN and MAX to be distinct, as they are at i3: -1, 0, -4
// and 3.
const OpCase BinaryOps[] = {
    {"add", "%r = add T %x, %y"},
    {"sub", "%r = sub T %x, %y"},
    {"mul", "%r = mul T %x, %y"},
    {"and", "%r = and T %x, %y"},
    {"or", "%r = or T %x, %y"},
    {"xor", "%r = xor T %x, -1"},
    {"shl", "%r = shl T %x, %s"},
    {"lshr", "%r = lshr T %x, %s"},
    {"ashr", "%r = ashr T %x, %s"},
    {"udiv", "%r = udiv T %x, %d"},
    {"urem", "%r = urem T %x, %d"},
    {"sdiv", "%r = sdiv T %x, %d"},
    {"srem", "%r = srem T %x, %d"},
    {"smax", "%r = call T @llvm.smax.T(T %x, T %y)"},
    {"smin", "%r = call T @llvm.smin.T(T %x, T %y)"},
    {"umax", "%r = call T @llvm.umax.T(T %x, T %y)"},
    {"umin", "%r = call T @llvm.umin.T(T %x, T %y)"},
    {"abs", "%r = call T @llvm.abs.T(T %x, i1 false)"},
    {"ctpop", "%r = call T @llvm.ctpop.T(T %x)"},
    {"ctlz", "%r = call T @llvm.ctlz.T(T %x, i1 false)"},
    {"cttz", "%r = call T @llvm.cttz.T(T %x, i1 false)"},
    {"bitreverse", "%r = call T @llvm.bitreverse.T(T %x)"},
    {"select", "%c = icmp slt T %x, %y\n  %p = add T %x, 1\n"
               "  %r = select i1 %c, T %p, T %y"},
    {"freeze", "%f = freeze T %x\n  %r = mul T %f, %f"},
    {"widen_z", "%w = zext T %x to K\n  %v = mul K %w, 3\n"
                "  %r = trunc K %v to T"},
    {"widen_s", "%w = sext T %x to K\n  %v = ashr K %w, 1\n"
                "  %r = trunc K %v to T"},
    {"narrow", "%n = trunc T %x to H\n  %m = add H %n, 1\n"
               "  %r = sext H %m to T"},
    // Halved, so that no rounding takes a value out of the width.
    {"fp_s", "%f = sitofp T %x to double\n  %h = fmul double %f, 5.0e-01\n"
             "  %r = fptosi double %h to T"},
    {"fp_u", "%f = uitofp T %x to double\n  %h = fmul double %f, 5.0e-01\n"
             "  %r = fptoui double %h to T"},
    {"vector", "%v0 = insertelement <2 x T> undef, T %x, i32 0\n"
               "  %v1 = insertelement <2 x T> %v0, T %y, i32 1\n"
               "  %v2 = ashr <2 x T> %v1, <T 1, T 2>\n"
               "  %v3 = add <2 x T> %v2, %v1\n"
               "  %v4 = shufflevector <2 x T> %v3, <2 x T> undef, "
               "<2 x i32> <i32 1, i32 0>\n"
               "  %r = extractelement <2 x T> %v4, i32 0"},
    // acc = acc * x + y, (b & 7) times: PHIs of T around a loop.
    {"loop", "%n = and i64 %b, 7\n  br label %head\n"
             "head:\n  %k = phi i64 [ 0, %entry ], [ %k1, %head ]\n"
             "  %acc = phi T [ 1, %entry ], [ %acc1, %head ]\n"
             "  %m = mul T %acc, %x\n  %acc1 = add T %m, %y\n"
             "  %k1 = add i64 %k, 1\n  %more = icmp ult i64 %k, %n\n"
             "  br i1 %more, label %head, label %done\n"
             "done:\n  %r = add T %acc1, 0"},
    {"switch",
     "switch T %x, label %other [ T -1, label %one\n"
     "    T 0, label %two  T MIN, label %three  T MAX, label %four ]\n"
     "one:\n  br label %out\ntwo:\n  br label %out\n"
     "three:\n  br label %out\nfour:\n  br label %out\n"
     "other:\n  br label %out\n"
     "out:\n  %r = phi T [ 1, %one ], [ 2, %two ], [ 3, %three ], "
     "[ 4, %four ], [ %y, %other ]"},
};

// Each name serves both as the IR predicate and as the suffix of the function that tests it, such
// as @icmp_slt.
const char *const Predicates[] = {"eq",  "ne",  "ult", "ule", "ugt",
                                  "uge", "slt", "sle", "sgt", "sge"};

// The search resumes after the inserted text, so a replacement that contains From is not expanded
// again. From must not be empty, or the loop would not end.
std::string replaceAll(std::string S, const std::string &From,
                       const std::string &To) {
  for (size_t At = S.find(From); At != std::string::npos;
       At = S.find(From, At + To.size()))
    S.replace(At, From.size(), To);
  return S;
}

// Bounds of a signed N-bit integer: -4 and 3 for N = 3. N must stay below 64 to keep the shifted
// bit out of the sign.
int64_t minOf(unsigned N) { return -(int64_t(1) << (N - 1)); }
int64_t maxOf(unsigned N) { return (int64_t(1) << (N - 1)) - 1; }

// The module of one width: every operation, each read back both ways, and
// every compare; "gep" indexes an i64 array by a T index.
std::string moduleFor(unsigned N) {
  std::string T = "i" + std::to_string(N);
  // The neighbours used by the widening and narrowing cases: i25 and i22 for i24, i4 and i1 for
  // i3. At N = 63 the wider type is i64, which the registers do have.
  std::string K = "i" + std::to_string(N + 1 < 64 ? N + 1 : 64);
  std::string H = "i" + std::to_string(N > 2 ? N - 2 : 1);
  std::string IR;
  // The min and max intrinsics, recognised by their first letter, take two operands; ctpop and
  // bitreverse take one.
  for (const char *I : {"smax", "smin", "umax", "umin", "ctpop", "bitreverse"})
    IR += "declare T @llvm." + std::string(I) + ".T(" +
          (std::string(I).substr(0, 1) == "s" ||
                   std::string(I).substr(0, 1) == "u"
               ? "T, T"
               : "T") +
          ")\n";
  for (const char *I : {"abs", "ctlz", "cttz"})
    IR += "declare T @llvm." + std::string(I) + ".T(T, i1)\n";
  // The common start of the functions keeps undefined results out of the comparison. %s is b
  // modulo N, because a shift by the width or more is poison. %d has bit 0 cleared and bit 1 set,
  // so it is never 0 and never -1, which rules out division by zero and the overflow of MIN / -1:
  // b = 0 gives 2 and b = -1 gives -2.
  const std::string Head =
      "(i64 %a, i64 %b) {\nentry:\n  %x = trunc i64 %a to T\n"
      "  %y = trunc i64 %b to T\n"
      "  %s0 = urem i64 %b, " +
      std::to_string(N) +
      "\n  %s = trunc i64 %s0 to T\n"
      "  %d1 = and i64 %b, -2\n  %d0 = or i64 %d1, 2\n"
      "  %d = trunc i64 %d0 to T\n  ";
  // The two read-backs expose a result whose upper register bits were left wrong: -1 in i24 must
  // come back as -1 through sext and as 0xFFFFFF through zext.
  for (const OpCase &C : BinaryOps)
    for (const char *Ext : {"sext", "zext"})
      IR += "define i64 @" + std::string(C.Name) + "_" + Ext + Head + C.Body +
            "\n  %e = " + Ext + " T %r to i64\n  ret i64 %e\n}\n";
  for (const char *P : Predicates)
    IR += "define i64 @icmp_" + std::string(P) + Head + "%c = icmp " + P +
          " T %x, %y\n  %e = zext i1 %c to i64\n  ret i64 %e\n}\n";
  // A GEP sign-extends an index narrower than the pointer, so the rewritten index must keep its
  // sign.
  IR += "define i64 @gep(i64* %p, i64 %a) {\n  %i = trunc i64 %a to T\n"
        "  %q = getelementptr inbounds i64, i64* %p, T %i\n"
        "  %v = load i64, i64* %q\n  ret i64 %v\n}\n";
  // Only now do the placeholders become types. In these names T follows a dot, which the general
  // patterns below do not match. At i24, "call T @llvm.smax.T(T %x, T %y)" ends as "call i24
  // @llvm.smax.i24(i24 %x, i24 %y)".
  IR = replaceAll(IR, "@llvm.smax.T", "@llvm.smax." + T);
  for (const char *I :
       {"smin", "umax", "umin", "abs", "ctpop", "ctlz", "cttz", "bitreverse"})
    IR = replaceAll(IR, "@llvm." + std::string(I) + ".T",
                    "@llvm." + std::string(I) + "." + T);
  IR = replaceAll(IR, "MIN", std::to_string(minOf(N)));
  IR = replaceAll(IR, "MAX", std::to_string(maxOf(N)));
  IR = replaceAll(IR, " T", " " + T);
  IR = replaceAll(IR, "<T", "<" + T);
  IR = replaceAll(IR, "(T", "(" + T);
  IR = replaceAll(IR, " K", " " + K);
  IR = replaceAll(IR, " H", " " + H);
  return IR;
}

std::vector<int64_t> valuesFor(unsigned N) {
  int64_t Min = minOf(N), Max = maxOf(N);
  // All N bits set with zeros above, 7 for N = 3. It truncates to the same value as -1 but reaches
  // the function with different upper bits.
  int64_t Ones = int64_t((uint64_t(1) << N) - 1);
  // Bits above the width must not matter: some values carry garbage there.
  int64_t Above = int64_t(uint64_t(0xA5A5A5A5A5A5A5A5) << N);
  return {0,         1,          -1,
          2,         -2,         3,
          Min,       Max,        Min + 1,
          Max - 1,   Ones,       Ones >> 1,
          Above | 5, Above | 1,  int64_t(0x5A5A5A5A5A5A5A5A),
          -7,        int64_t(N), int64_t(N) - 1,
          Max / 3,   Above};
}

std::string printed(const Module &M) {
  std::string Text;
  raw_string_ostream OS(Text);
  M.print(OS, nullptr);
  return OS.str();
}

// Looks at the result and operands of each instruction, taking vectors by their element type.
// Types that are not integers count as 8 bits and so pass, pointers to odd integers among them.
bool hasOddWidth(Module &M) {
  for (Function &F : M)
    for (Instruction &I : instructions(F)) {
      auto Odd = [](Type *T) {
        unsigned W = T->getScalarType()->isIntegerTy()
                         ? T->getScalarType()->getIntegerBitWidth()
                         : 8;
        // i1 is accepted because compares and branches use it.
        return W != 1 && W != 8 && W != 16 && W != 32 && W != 64;
      };
      if (Odd(I.getType()) ||
          any_of(I.operands(), [&](Use &U) { return Odd(U->getType()); }))
        return true;
    }
  return false;
}

TEST(LegaliseIntegerWidths, EveryOperationKeepsItsResultAtEveryWidth) {
  for (unsigned N : Widths) {
    SCOPED_TRACE("i" + std::to_string(N));
    std::string IR = moduleFor(N);
    vxtest::BeforeAfter BA(IR.c_str(), createLegaliseIntegerWidthsPass());
    ASSERT_PREPARED(BA);
    EXPECT_FALSE(hasOddWidth(*BA.M));
    std::vector<int64_t> Values = valuesFor(N);
    // The names must be built exactly as moduleFor builds them, operation plus extension.
    std::vector<std::string> Names;
    for (const OpCase &C : BinaryOps)
      for (const char *Ext : {"_sext", "_zext"})
        Names.push_back(C.Name + std::string(Ext));
    for (const char *P : Predicates)
      Names.push_back(std::string("icmp_") + P);
    // Each function is run on every ordered pair of the 20 values, 400 calls per function and
    // width.
    for (const std::string &Name : Names)
      for (int64_t A : Values)
        for (int64_t B : Values)
          BA.expectSame<int64_t(int64_t, int64_t)>(Name.c_str(), A, B);
    // The pointer passed is to the middle element, so indices from -4 to 4 stay inside the nine
    // elements. At i3 the index 4 wraps to -4 and reads Array[0], still in bounds.
    int64_t Array[9] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (int64_t I : {-4, -1, 0, 1, 4})
      for (int64_t Garbage : {int64_t(0), valuesFor(N).back()})
        BA.expectSame<int64_t(int64_t *, int64_t)>("gep", &Array[4],
                                                   I ^ Garbage);
  }
}

// Memory, calls and odd widths above 64 have no rewrite: the function is
// left whole for the generator to refuse, never half rewritten.
TEST(LegaliseIntegerWidths, LeavesAFunctionItCannotRewriteWhole) {
  // Each function mixes arithmetic that could be rewritten by itself with one thing that cannot: a
  // store of i24, a call taking i24, or i65 values. In @wide the i33 has to stay as well, although
  // i33 is handled elsewhere.
  const char *IR = R"(
    declare void @g(i24)
    define i32 @stores(i24* %p, i32 %a) {
      %x = trunc i32 %a to i24
      %y = add i24 %x, 1
      store i24 %y, i24* %p
      %z = zext i24 %y to i32
      ret i32 %z
    }
    define i32 @calls(i32 %a) {
      %x = trunc i32 %a to i24
      %y = mul i24 %x, %x
      call void @g(i24 %y)
      %z = zext i24 %y to i32
      ret i32 %z
    }
    define i64 @wide(i64 %a) {
      %x = zext i64 %a to i65
      %y = mul i65 %x, %x
      %z = lshr i65 %y, 3
      %t = trunc i65 %z to i33
      %r = zext i33 %t to i64
      ret i64 %r
    }
  )";
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, IR);
  ASSERT_TRUE(M);
  // The whole text is compared, so a partial rewrite is caught even if the pass reports no change.
  std::string Before = printed(*M);
  legacy::PassManager PM;
  PM.add(createLegaliseIntegerWidthsPass());
  EXPECT_FALSE(PM.run(*M));
  EXPECT_EQ(printed(*M), Before);
}

} // namespace
