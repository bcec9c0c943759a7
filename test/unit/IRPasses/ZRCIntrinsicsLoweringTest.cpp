//===- ZRCIntrinsicsLoweringTest.cpp - Copies, fills and folds ------------===//

#include "passes/Passes.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace llvm;

namespace {

// Checks how the lowering pass expands memory copies and fills into loads and stores, and how it
// folds target intrinsics with constant arguments. The ZRCIntrinsicsLowering tests parse IR into
// the fixture's module, lower it in place and then inspect the instructions or run the old and new
// code side by side on a bench. The Folds tests build small functions around one intrinsic call,
// run the pass and read the constant that the function returns. All of them go through
// runLowering, whose result tells whether the pass reported a change.
bool runLowering(Module &M) {
  legacy::PassManager PM;
  PM.add(createZRCIntrinsicsLoweringPass());
  return PM.run(M);
}

// Gathers the matches in instruction order, so index K in the tests is the K-th load or store of
// the function. The pointers dangle once the pass erases those instructions, so collect again
// after each run.
template <typename InstTy> std::vector<InstTy *> collect(Function &F) {
  std::vector<InstTy *> R;
  for (Instruction &I : instructions(F))
    if (auto *X = dyn_cast<InstTy>(&I))
      R.push_back(X);
  return R;
}

// Counts calls of any kind, intrinsics included; 0 means that nothing at all is called any more.
unsigned countCalls(Module &M) {
  unsigned N = 0;
  for (Function &F : M)
    N += collect<CallInst>(F).size();
  return N;
}

class ZRCIntrinsicsLowering : public ::testing::Test {
protected:
  // Ctx has to be declared before M: members are destroyed in reverse order, and a module must be
  // gone before its context.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;

  // Puts the shared types and intrinsic declarations in front of the test's IR and returns the
  // function named "f". The result is null when parsing fails and also when the module has no "f".
  // Each call replaces M, so functions from an earlier parse() are no longer valid.
  Function *parse(StringRef IR) {
    std::string Text = R"(
      %S16 = type { i32, float, i32, i32 }
      %T16 = type { float, i32, i32, float }
      declare void @llvm.memcpy.p0i8.p0i8.i32(i8*, i8*, i32, i1)
      declare void @llvm.memcpy.inline.p0i8.p0i8.i32(i8*, i8*, i32, i1)
      declare void @llvm.memmove.p0i8.p0i8.i32(i8*, i8*, i32, i1)
      declare void @llvm.memmove.p0i8.p1i8.i32(i8*, i8 addrspace(1)*, i32, i1)
      declare void @llvm.memset.p0i8.i32(i8*, i8, i32, i1)
      declare void @llvm.lifetime.start.p0i8(i64, i8*)
      declare void @llvm.lifetime.end.p0i8(i64, i8*)
    )";
    Text += IR.str();
    M = vxtest::parseIR(Ctx, Text);
    return M ? M->getFunction("f") : nullptr;
  }

  // Lowers and checks the verifier and that no copy or fill is left.
  void lower() {
    // The pass has to report a change, so lower() suits only modules with an intrinsic call in
    // them. A failed assertion here leaves lower() but not the test that called it.
    ASSERT_TRUE(runLowering(*M));
    EXPECT_EQ(vxtest::verify(*M), "");
    for (Function &F : *M)
      for (CallInst *CI : collect<CallInst>(F))
        EXPECT_FALSE(isa<MemCpyInst>(CI) || isa<MemSetInst>(CI));
  }
};

TEST_F(ZRCIntrinsicsLowering, FunctionsWithoutIntrinsicCalls) {
  ASSERT_TRUE(parse("define void @f(i8* %p) {\n ret void\n}\n"));
  // Without any call the pass must report that the module is unchanged.
  EXPECT_FALSE(runLowering(*M));

  // A call that is left alone still counts as work done.
  ASSERT_TRUE(parse(R"(
    define void @f(i8* %d, i8 addrspace(1)* %s) {
      call void @llvm.memmove.p0i8.p1i8.i32(i8* %d, i8 addrspace(1)* %s, i32 8, i1 false)
      ret void
    })"));
  EXPECT_TRUE(runLowering(*M));
  EXPECT_EQ(collect<CallInst>(*M->getFunction("f")).size(), 1u);
}

TEST_F(ZRCIntrinsicsLowering, ByteCopy) {
  Function *F = parse(R"(
    define void @f(i8* %d, i8* %s) {
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 8 %d, i8* align 4 %s, i32 10, i1 false)
      ret void
    })");
  ASSERT_TRUE(F);
  lower();
  auto Loads = collect<LoadInst>(*F);
  auto Stores = collect<StoreInst>(*F);
  ASSERT_EQ(Loads.size(), 10u);
  ASSERT_EQ(Stores.size(), 10u);
  // The first access gets the smaller of the two alignments, min(8, 4) = 4, on both the load and
  // the store.
  EXPECT_EQ(Loads[0]->getAlign().value(), 4u);
  EXPECT_EQ(Stores[0]->getAlign().value(), 4u);
  for (unsigned K = 0; K < 10; ++K) {
    EXPECT_TRUE(Loads[K]->getName().startswith("CpyLoad"));
    EXPECT_TRUE(Loads[K]->getType()->isIntegerTy(8));
    if (K) {
      // Later bytes sit at any offset from the base, so alignment 1 is expected for each of them,
      // even at offsets 4 and 8.
      EXPECT_EQ(Loads[K]->getAlign().value(), 1u);
      EXPECT_TRUE(
          Loads[K]->getPointerOperand()->getName().startswith("Offset"));
      EXPECT_TRUE(
          Stores[K]->getPointerOperand()->getName().startswith("Offset"));
    }
  }
}

// When both pointers were cast from the same type, the copy moves typed elements instead of bytes.
// A 16-byte %S16 goes as one structure, 256 bytes of [64 x float] as 256 / 4 = 64 floats, and the
// small [4 x i32] as one whole array.
TEST_F(ZRCIntrinsicsLowering, TypedCopies) {
  struct Case {
    const char *Types; // destination and source pointee
    unsigned Length;
    const char *Element;
    unsigned Count;
  } Cases[] = {
      {"%S16", 16, "S16", 1},
      {"[64 x float]", 256, "float", 64},
      {"[4 x i32]", 16, "[4 x i32]", 1},
  };
  // The structure row has to come first. Structure names are unique within an LLVMContext and each
  // parse() declares %S16 again in the same Ctx, so from the second parse on the type carries a
  // suffixed name.
  for (const Case &C : Cases) {
    std::string T = C.Types;
    Function *F =
        parse("define void @f(" + T + "* %d, " + T +
              "* %s) {\n"
              "  %dc = bitcast " +
              T +
              "* %d to i8*\n"
              "  %sc = bitcast " +
              T +
              "* %s to i8*\n"
              "  call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 4 %dc, i8* "
              "align 4 %sc, i32 " +
              std::to_string(C.Length) + ", i1 false)\n  ret void\n}\n");
    ASSERT_TRUE(F);
    lower();
    auto Loads = collect<LoadInst>(*F);
    ASSERT_EQ(Loads.size(), C.Count) << C.Types;
    Type *Loaded = Loads[0]->getType();
    std::string Printed;
    raw_string_ostream OS(Printed);
    // Printing a named structure type would write out its whole definition, so only its name is
    // taken.
    if (Loaded->isStructTy())
      OS << Loaded->getStructName();
    else
      Loaded->print(OS);
    EXPECT_EQ(OS.str(), C.Element);
    EXPECT_EQ(collect<StoreInst>(*F).size(), C.Count);
  }
}

// %S16 and %T16 are both 16 bytes but order their fields differently. With no common element type
// the copy falls back to 16 single bytes.
TEST_F(ZRCIntrinsicsLowering, DifferentStructuresCopyBytes) {
  Function *F = parse(R"(
    define void @f(%S16* %d, %T16* %s) {
      %dc = bitcast %S16* %d to i8*
      %sc = bitcast %T16* %s to i8*
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* %dc, i8* %sc, i32 16, i1 false)
      ret void
    })");
  ASSERT_TRUE(F);
  lower();
  auto Loads = collect<LoadInst>(*F);
  ASSERT_EQ(Loads.size(), 16u);
  for (LoadInst *L : Loads)
    EXPECT_TRUE(L->getType()->isIntegerTy(8));
}

// The zero-length copy leaves no code behind and the lifetime markers are dropped, so both loads
// belong to the 2-byte inline copy.
TEST_F(ZRCIntrinsicsLowering, EmptyCopyAndMarkersVanish) {
  Function *F = parse(R"(
    define void @f(i8* %d, i8* %s) {
      call void @llvm.lifetime.start.p0i8(i64 4, i8* %d)
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* %d, i8* %s, i32 0, i1 false)
      call void @llvm.memcpy.inline.p0i8.p0i8.i32(i8* %d, i8* %s, i32 2, i1 false)
      call void @llvm.lifetime.end.p0i8(i64 4, i8* %d)
      ret void
    })");
  ASSERT_TRUE(F);
  lower();
  EXPECT_EQ(countCalls(*M), 0u);
  EXPECT_EQ(collect<LoadInst>(*F).size(), 2u);
}

TEST_F(ZRCIntrinsicsLowering, LengthsOnlyKnownAtRunTimeBecomeLoops) {
  Function *F = parse(R"(
    define void @f(i8* %d, i8* %s, i32 %n) {
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* %d, i8* %s, i32 %n, i1 false)
      call void @llvm.memset.p0i8.i32(i8* %d, i8 0, i32 %n, i1 false)
      ret void
    })");
  ASSERT_TRUE(F);
  lower();
  EXPECT_EQ(countCalls(*M), 0u);
  // With %n unknown the accesses cannot be unrolled, so the function gains blocks for loops. Two
  // stores remain in the text, for one copy and one fill, however large %n is at run time.
  EXPECT_GT(F->size(), 3u);
  EXPECT_EQ(collect<StoreInst>(*F).size(), 2u);
}

// A zero fill of 16 bytes through an [4 x i32] pointer becomes 16 / 4 = 4 stores of an i32 zero.
TEST_F(ZRCIntrinsicsLowering, ZeroFillOfAnArray) {
  Function *F = parse(R"(
    define void @f([4 x i32]* %d) {
      %c = bitcast [4 x i32]* %d to i8*
      call void @llvm.memset.p0i8.i32(i8* align 4 %c, i8 0, i32 16, i1 false)
      ret void
    })");
  ASSERT_TRUE(F);
  lower();
  auto Stores = collect<StoreInst>(*F);
  ASSERT_EQ(Stores.size(), 4u);
  for (unsigned K = 0; K < 4; ++K) {
    auto *V = dyn_cast<ConstantInt>(Stores[K]->getValueOperand());
    ASSERT_TRUE(V && V->getType()->isIntegerTy(32) && V->isZero());
    // Here each store, the first included, has its own unnamed GEP. Operand 1 is the first index,
    // so K counts i32 elements and not whole arrays.
    auto *GEP = dyn_cast<GetElementPtrInst>(Stores[K]->getPointerOperand());
    ASSERT_TRUE(GEP);
    EXPECT_FALSE(GEP->hasName());
    EXPECT_EQ(cast<ConstantInt>(GEP->getOperand(1))->getZExtValue(), K);
  }
}

// A nonzero byte has to be repeated over the width of the element: 1 in each of the four bytes of
// an i32 gives 0x01010101. The first store goes straight to the cast pointer and the later ones
// through named offsets, unlike in the zero fill.
TEST_F(ZRCIntrinsicsLowering, ByteFillOfAnArray) {
  Function *F = parse(R"(
    define void @f([4 x i32]* %d) {
      %c = bitcast [4 x i32]* %d to i8*
      call void @llvm.memset.p0i8.i32(i8* align 4 %c, i8 1, i32 16, i1 false)
      ret void
    })");
  ASSERT_TRUE(F);
  lower();
  auto Stores = collect<StoreInst>(*F);
  ASSERT_EQ(Stores.size(), 4u);
  auto *Cast = dyn_cast<Instruction>(Stores[0]->getPointerOperand());
  ASSERT_TRUE(Cast);
  EXPECT_TRUE(Cast->getName().startswith("MemSetPtrCast"));
  for (unsigned K = 0; K < 4; ++K) {
    auto *V = dyn_cast<ConstantInt>(Stores[K]->getValueOperand());
    ASSERT_TRUE(V);
    EXPECT_EQ(V->getZExtValue(), 0x01010101u);
    if (K) {
      EXPECT_TRUE(
          Stores[K]->getPointerOperand()->getName().startswith("Offset"));
    }
  }
}

// The fill byte is an argument, so no constant can be formed. For byte elements none is needed:
// the argument is stored as it is, five times, and the volatile flag of the intrinsic must reach
// every store.
TEST_F(ZRCIntrinsicsLowering, FillOfABytePointer) {
  Function *F = parse(R"(
    define void @f(i8* %d, i8 %b) {
      call void @llvm.memset.p0i8.i32(i8* %d, i8 %b, i32 5, i1 true)
      ret void
    })");
  ASSERT_TRUE(F);
  lower();
  auto Stores = collect<StoreInst>(*F);
  ASSERT_EQ(Stores.size(), 5u);
  for (StoreInst *S : Stores) {
    EXPECT_EQ(S->getValueOperand(), F->getArg(1));
    EXPECT_TRUE(S->isVolatile());
  }
}

// Copies and fills of every shape give the bytes the intrinsic gives, and
// not one byte more: lengths that are no multiple of the element, floating
// elements and empty structures included.
TEST_F(ZRCIntrinsicsLowering, SameBytesOnTheBench) {
  // The result of parse() is ignored because no function here is called "f"; M is tested instead.
  // The lengths pick out edge cases: 32 bytes are two %S16, 7 bytes are one i32 and 3 odd bytes,
  // 14 bytes are three i32 and 2 more, and 1 byte is less than an i16. In cpy_empty the pointee
  // has size 0, so it cannot serve as a unit for the 3 bytes.
  parse(R"(
    define void @cpy_bytes(i8* %d, i8* %s) {
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* %d, i8* %s, i32 13, i1 false)
      ret void
    }
    define void @cpy_struct(%S16* %d, %S16* %s) {
      %dc = bitcast %S16* %d to i8*
      %sc = bitcast %S16* %s to i8*
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 4 %dc, i8* align 4 %sc, i32 32, i1 false)
      ret void
    }
    define void @cpy_array(i8* %d, i8* %s) {
      %dc = bitcast i8* %d to [64 x float]*
      %sc = bitcast i8* %s to [64 x float]*
      %dd = bitcast [64 x float]* %dc to i8*
      %ss = bitcast [64 x float]* %sc to i8*
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 4 %dd, i8* align 4 %ss, i32 256, i1 false)
      ret void
    }
    define void @cpy_partial(i32* %d, i32* %s) {
      %dc = bitcast i32* %d to i8*
      %sc = bitcast i32* %s to i8*
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 4 %dc, i8* align 4 %sc, i32 7, i1 false)
      ret void
    }
    define void @cpy_empty({}* %d, {}* %s) {
      %dc = bitcast {}* %d to i8*
      %sc = bitcast {}* %s to i8*
      call void @llvm.memcpy.p0i8.p0i8.i32(i8* %dc, i8* %sc, i32 3, i1 false)
      ret void
    }
    define void @set_zero(i8* %d, i8* %s) {
      %dc = bitcast i8* %d to [4 x i32]*
      %c = bitcast [4 x i32]* %dc to i8*
      call void @llvm.memset.p0i8.i32(i8* align 4 %c, i8 0, i32 14, i1 false)
      ret void
    }
    define void @set_byte(i8* %d, i8* %s) {
      %dc = bitcast i8* %d to [4 x i32]*
      %c = bitcast [4 x i32]* %dc to i8*
      call void @llvm.memset.p0i8.i32(i8* align 4 %c, i8 -85, i32 15, i1 false)
      ret void
    }
    define void @set_float(i8* %d, i8* %s) {
      %dc = bitcast i8* %d to [3 x double]*
      %c = bitcast [3 x double]* %dc to i8*
      call void @llvm.memset.p0i8.i32(i8* align 8 %c, i8 63, i32 24, i1 false)
      ret void
    }
    define void @set_short(i8* %d, i8* %s) {
      %dc = bitcast i8* %d to i16*
      %c = bitcast i16* %dc to i8*
      call void @llvm.memset.p0i8.i32(i8* align 2 %c, i8 7, i32 1, i1 false)
      ret void
    }
    define void @set_struct(i8* %d, i8* %s) {
      %dc = bitcast i8* %d to %S16*
      %c = bitcast %S16* %dc to i8*
      call void @llvm.memset.p0i8.i32(i8* align 4 %c, i8 9, i32 16, i1 false)
      ret void
    }
  )");
  ASSERT_TRUE(M);
  const char *Names[] = {"cpy_bytes", "cpy_struct", "cpy_array", "cpy_partial",
                         "cpy_empty", "set_zero",   "set_byte",  "set_float",
                         "set_short", "set_struct"};
  // This bench has to be built while M still holds the intrinsics, because lower() rewrites the
  // same module in place.
  vxbench::ExecutionBench Before(*M);
  ASSERT_TRUE(Before.ok()) << Before.error();
  lower();
  vxbench::ExecutionBench After(*M);
  ASSERT_TRUE(After.ok()) << After.error();
  for (const char *Name : Names) {
    // The longest copy is 256 bytes, which leaves at least 44 bytes behind it to show a write past
    // the end. The 16-byte alignment satisfies the align 8 and align 4 that the functions promise.
    alignas(16) uint8_t Src[300], Old[300], New[300];
    // Since 7 is odd, I * 7 + 1 modulo 256 does not repeat within 256 bytes, so a byte taken from
    // the wrong place differs from the right one.
    for (unsigned I = 0; I < 300; ++I)
      Src[I] = uint8_t(I * 7 + 1);
    std::memset(Old, 0xEE, sizeof(Old));
    std::memset(New, 0xEE, sizeof(New));
    Before.call<void(uint8_t *, uint8_t *)>(Name, Old, Src);
    After.call<void(uint8_t *, uint8_t *)>(Name, New, Src);
    // The whole buffers are compared, not just the filled length, so the 0xEE bytes after it must
    // be untouched as well.
    EXPECT_EQ(std::vector<uint8_t>(New, New + 300),
              std::vector<uint8_t>(Old, Old + 300))
        << Name;
  }
}

// Repeats the before and after comparison on IR that clang makes from a real kernel, where casts
// and alignments are not written by hand.
TEST_F(ZRCIntrinsicsLowering, ClangKernelCopiesAndFills) {
  M = vxtest::compileKernel(Ctx, "test/unit/IRPasses/Inputs/PrivateCopies.cl");
  ASSERT_TRUE(M);
  unsigned MemCalls = 0;
  for (Function &F : *M)
    for (CallInst *CI : collect<CallInst>(F))
      MemCalls += isa<MemCpyInst>(CI) || isa<MemSetInst>(CI);
  // Without this guard a change in what clang emits could leave nothing to lower, and the
  // comparison below would then prove little.
  ASSERT_GE(MemCalls, 3u) << "the fixture no longer makes copies and fills";

  vxbench::ExecutionBench Before(*M);
  ASSERT_TRUE(Before.ok()) << Before.error();
  lower();
  vxbench::ExecutionBench After(*M);
  ASSERT_TRUE(After.ok()) << After.error();

  // Mirrors the structure in the kernel source: 4 + 4 + 3 * 2 + 2 = 16 bytes. Pad names the last
  // two bytes, so that the input sets them and memcmp sees no indeterminate padding.
  struct S {
    int32_t A;
    float B;
    int16_t C[3];
    int16_t Pad;
  };
  static_assert(sizeof(S) == 16, "layout of the kernel's structure");
  const unsigned N = 24;
  std::vector<S> In(N);
  // Element 3, for example, is {9, 0.75, {3, -3, 9}, 0}.
  for (unsigned I = 0; I < N; ++I)
    In[I] = {int32_t(I * 3),
             float(I) / 4,
             {int16_t(I), int16_t(-I), int16_t(I * I)},
             0};
  for (int Arg : {0, 5, -3}) {
    std::vector<int32_t> OutOld(N), OutNew(N);
    std::vector<S> SOld(N), SNew(N);
    // 24 work-items in groups of 8 make three groups, so more than one group is run.
    Before.launch("copies", vxbench::NDRange({N}, {8}), OutOld.data(),
                  SOld.data(), In.data(), Arg);
    After.launch("copies", vxbench::NDRange({N}, {8}), OutNew.data(),
                 SNew.data(), In.data(), Arg);
    EXPECT_EQ(OutNew, OutOld) << Arg;
    EXPECT_EQ(std::memcmp(SNew.data(), SOld.data(), N * sizeof(S)), 0) << Arg;
    // Two runs that both wrote nothing would still agree, so one value is checked outright: with
    // Arg = 5, OutOld[3] must be 114.
    EXPECT_EQ(OutOld[3], 100 + Arg + 9) << "the kernel computes what it says";
  }
}

//===----------------------------------------------------------------------===//
// Folds
//===----------------------------------------------------------------------===//

// Builds "@f" returning the target intrinsic applied to constants.
class Folds : public ::testing::Test {
protected:
  // As in the other fixture, the context must come before the module so that it outlives it.
  LLVMContext Ctx;
  Module M{"folds", Ctx};

  // Makes a function without parameters that calls the intrinsic on Args and returns the result.
  // CreateCall inserts the call without folding it, so the pass is what has to turn it into a
  // constant. A missing declaration is reported as a failure and gives null.
  Function *build(kvt::VxIntrinsic V, ArrayRef<Type *> Overload,
                  ArrayRef<Value *> Args) {
    Function *Decl = kvt::getOrDeclareVxIntrinsic(M, V, Overload);
    EXPECT_TRUE(Decl) << V;
    if (!Decl)
      return nullptr;
    // The counter keeps names apart, since one test builds many functions in the same module.
    Function *F = Function::Create(
        FunctionType::get(Decl->getReturnType(), false),
        GlobalValue::ExternalLinkage, "f" + std::to_string(Counter++), M);
    IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
    B.CreateRet(B.CreateCall(Decl, Args));
    return F;
  }

  // The constant the function returns after one run.
  Constant *folded(Function *F) {
    // The pass runs over the whole module, so it also folds functions built earlier and not yet
    // read. A later run may then find nothing to do, which is why its result is not checked.
    runLowering(M);
    EXPECT_EQ(vxtest::verify(M), "");
    auto *Ret = cast<ReturnInst>(F->getEntryBlock().getTerminator());
    // If the call was left in place, the returned value is a CallInst and the cast gives null.
    return dyn_cast<Constant>(Ret->getReturnValue());
  }

  unsigned Counter = 0;
};

// Compares the folds with the host's math library for float and double.
TEST_F(Folds, AtanAndFractionMatchTheHost) {
  const double Inputs[] = {2.75, -2.75,  -1.25, 0.5,    -0.0,
                           1e30, -1e-30, 7.0,   3.0e-5, -123456.789};
  for (Type *T : {Type::getFloatTy(Ctx), Type::getDoubleTy(Ctx)})
    for (double X : Inputs) {
      bool IsFloat = T->isFloatTy();
      // For float the input is rounded first, as the constant in the IR is. The result is then
      // computed in double and rounded once to float.
      double In = IsFloat ? double(float(X)) : X;
      Function *Frac = build(kvt::zrc_frac, {T}, {ConstantFP::get(T, X)});
      Function *Atan = build(kvt::zrc_atan, {T}, {ConstantFP::get(T, X)});
      // Subtracting the floor keeps the fraction non-negative: -2.75 - (-3) = 0.25. For -1e-30 the
      // sum with 1 rounds to exactly 1.0, so the expected fraction can reach 1.
      double WantFrac = In - std::floor(In), WantAtan = std::atan(In);
      if (IsFloat) {
        WantFrac = float(WantFrac);
        WantAtan = float(WantAtan);
      }
      auto *F = dyn_cast_or_null<ConstantFP>(folded(Frac));
      auto *A = dyn_cast_or_null<ConstantFP>(folded(Atan));
      ASSERT_TRUE(F && A) << X;
      EXPECT_EQ(F->getValueAPF().convertToDouble(), WantFrac) << X;
      EXPECT_EQ(A->getValueAPF().convertToDouble(), WantAtan) << X;
    }
}

TEST_F(Folds, SpecialValues) {
  Type *D = Type::getDoubleTy(Ctx);
  auto Fold = [&](kvt::VxIntrinsic V, double X) {
    auto *C = dyn_cast_or_null<ConstantFP>(
        folded(build(V, {D}, {ConstantFP::get(D, X)})));
    // -999 stands for "not folded"; it equals none of the values expected below.
    return C ? C->getValueAPF().convertToDouble() : -999.0;
  };
  EXPECT_EQ(Fold(kvt::zrc_frac, 2.75), 0.75);
  EXPECT_EQ(Fold(kvt::zrc_frac, -2.75), 0.25);
  EXPECT_EQ(Fold(kvt::zrc_frac, -1.25), 0.75);
  EXPECT_EQ(Fold(kvt::zrc_atan, INFINITY), INFINITY);
  EXPECT_TRUE(std::isnan(Fold(kvt::zrc_frac, NAN)));
  // This input is a double denormal. Subtracting its floor, -1, would give 1.0, but the fold is
  // expected to treat it as a negative zero.
  double Denormal = Fold(kvt::zrc_frac, -4.9e-324);
  EXPECT_EQ(Denormal, 0.0);
  // -0.0 == 0.0 holds, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(Denormal));
  // Not a constant: left alone.
  Function *Decl = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_frac, {D});
  Function *F = Function::Create(FunctionType::get(D, {D}, false),
                                 GlobalValue::ExternalLinkage, "g", M);
  IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
  B.CreateRet(B.CreateCall(Decl, {F->getArg(0)}));
  // The call on an argument stays, yet the pass still reports a change, as it does for the memmove
  // it leaves alone.
  EXPECT_TRUE(runLowering(M));
  EXPECT_EQ(collect<CallInst>(*F).size(), 1u);
}

// Float addition is not associative, so the fold must add the lanes in one fixed order: lane 0
// first, then from the last lane down to lane 1. With four lanes, 1e8 + 0.7 stays 1e8, adding -1e8
// gives 0, and adding 1.05 gives about 1.05. Going upwards would lose the 1.05 instead and end
// near 0.7.
TEST_F(Folds, DotRoundsLikeTheHostInItsOrder) {
  Type *F32 = Type::getFloatTy(Ctx);
  const float A[] = {1e8f, 3.5f, -1e8f, 0.1f}, Bv[] = {1.0f, 0.3f, 1.0f, 7.0f};
  for (unsigned Lanes : {1u, 2u, 3u, 4u}) {
    // One lane means the scalar overload, not a vector of length 1.
    Type *VT = Lanes == 1 ? F32 : FixedVectorType::get(F32, Lanes);
    auto Vec = [&](const float *X) -> Constant * {
      if (Lanes == 1)
        return ConstantFP::get(F32, X[0]);
      return ConstantDataVector::get(Ctx, makeArrayRef(X, Lanes));
    };
    Function *CI = build(kvt::zrc_dot, {VT}, {Vec(A), Vec(Bv)});
    float Want = A[0] * Bv[0];
    for (unsigned I = Lanes - 1; I >= 1; --I)
      Want = Want + A[I] * Bv[I];
    auto *C = dyn_cast_or_null<ConstantFP>(folded(CI));
    ASSERT_TRUE(C) << Lanes;
    EXPECT_EQ(C->getValueAPF().convertToFloat(), Want) << Lanes;
  }
  // A lane that is not a number constant: left alone.
  Type *V2 = FixedVectorType::get(F32, 2);
  Constant *Partial =
      ConstantVector::get({ConstantFP::get(F32, 1.0), UndefValue::get(F32)});
  Function *CI = build(kvt::zrc_dot, {V2}, {Partial, Partial});
  // One undef lane is enough to keep the whole call, so folded() finds no constant.
  EXPECT_EQ(folded(CI), nullptr);
}

TEST_F(Folds, MinimumAndMaximumPerLane) {
  // Host computes the expected value of one lane. The unsigned rows compare the bits as uint32_t
  // but return the original int32_t, so all four results can be read back sign-extended.
  struct Case {
    kvt::VxIntrinsic V;
    int32_t (*Host)(int32_t, int32_t);
  } Cases[] = {
      {kvt::zrc_max, [](int32_t A, int32_t B) { return A < B ? B : A; }},
      {kvt::zrc_min, [](int32_t A, int32_t B) { return A < B ? A : B; }},
      {kvt::zrc_umax,
       [](int32_t A, int32_t B) { return uint32_t(A) < uint32_t(B) ? B : A; }},
      {kvt::zrc_umin,
       [](int32_t A, int32_t B) { return uint32_t(A) < uint32_t(B) ? A : B; }},
  };
  // The pairs separate signed from unsigned order. In lane 0, INT32_MIN against 0, the signed
  // maximum is 0 while the unsigned one is INT32_MIN, whose bits are 0x80000000. Lane 2 holds
  // equal values.
  const int32_t X[] = {INT32_MIN, -1, 5, INT32_MAX};
  const int32_t Y[] = {0, 1, 5, INT32_MIN};
  Type *I32 = Type::getInt32Ty(Ctx), *V4 = FixedVectorType::get(I32, 4);
  for (const Case &C : Cases) {
    // Constant data and a plain constant vector read alike.
    const uint32_t XBits[] = {uint32_t(X[0]), uint32_t(X[1]), uint32_t(X[2]),
                              uint32_t(X[3])};
    Constant *A = ConstantDataVector::get(Ctx, makeArrayRef(XBits));
    SmallVector<Constant *, 4> YLanes;
    for (int32_t V : Y)
      YLanes.push_back(ConstantInt::get(I32, V, true));
    Constant *B = ConstantVector::get(YLanes);
    Constant *R = folded(build(C.V, {V4}, {A, B}));
    ASSERT_TRUE(R) << C.V;
    for (unsigned I = 0; I < 4; ++I)
      EXPECT_EQ(cast<ConstantInt>(R->getAggregateElement(I))->getSExtValue(),
                C.Host(X[I], Y[I]))
          << C.V << " lane " << I;
    // The same pairs go through the scalar overload, one lane at a time.
    for (unsigned I = 0; I < 4; ++I) {
      Constant *S = folded(build(C.V, {I32},
                                 {ConstantInt::get(I32, X[I], true),
                                  ConstantInt::get(I32, Y[I], true)}));
      ASSERT_TRUE(S);
      EXPECT_EQ(cast<ConstantInt>(S)->getSExtValue(), C.Host(X[I], Y[I]));
    }
  }
}

// The inner call is folded first; the outer one keeps the new constant and
// is folded by the next run.
TEST_F(Folds, NestedCallsFoldOneLevelPerRun) {
  Type *I32 = Type::getInt32Ty(Ctx);
  Function *Min = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_min, {I32});
  Function *Max = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_max, {I32});
  Function *F = Function::Create(FunctionType::get(I32, false),
                                 GlobalValue::ExternalLinkage, "f", M);
  IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
  Value *Inner = B.CreateCall(Min, {B.getInt32(1), B.getInt32(2)});
  CallInst *Outer = B.CreateCall(Max, {Inner, B.getInt32(0)});
  B.CreateRet(Outer);
  EXPECT_TRUE(runLowering(M));
  // Only the inner call is gone, so Outer still points to a live instruction here; after the next
  // run it must not be used.
  ASSERT_EQ(collect<CallInst>(*F).size(), 1u);
  // Integer constants are unique within a context, so comparing pointers compares type and value.
  EXPECT_EQ(Outer->getArgOperand(0), B.getInt32(1));
  EXPECT_TRUE(runLowering(M));
  EXPECT_EQ(collect<CallInst>(*F).size(), 0u);
  auto *Ret = cast<ReturnInst>(F->getEntryBlock().getTerminator());
  EXPECT_EQ(Ret->getReturnValue(), B.getInt32(1));
  EXPECT_EQ(vxtest::verify(M), "");
}

} // namespace
