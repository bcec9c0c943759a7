//===- ShapeTest.cpp - What the language's operations emit ----------------===//

#include "WriterHarness.h"

#include "LLVMIRWriter.h"
#include "platform/kvt/VxFastMath.h"
#include "platform/kvt/VxIntrinsics.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

#include "gtest/gtest.h"

using namespace llvm;
using namespace LLVMIRWriter;
using Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

// Writes @f of the given type with W and returns it; the module verifies.
struct Written {
  // Declared before M so that it is destroyed after it: a module must not outlive its context.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  // Owned by M; valid as long as this object is.
  Function *F = nullptr;

  // Builds a module as text, with a declaration of @f and a function @user that passes its own
  // parameters on to it, then runs the writer with a one-row table that maps "f" to W. "i32 (i8)"
  // becomes "declare i32 @f(i8)" and "call i32 @f(i8 %0)". The return type must be followed by
  // exactly one space, which the - 1 below drops, and may not itself contain a parenthesis.
  Written(const std::string &Signature, BuiltinWriterFn W,
          const std::string &Extra = "", irwtest::Flags Flags = {}) {
    // Signature: "RET (ARGS)" as IR types.
    std::string Ret = Signature.substr(0, Signature.find('(') - 1);
    std::string ArgList = Signature.substr(Signature.find('(') + 1);
    // Drops the closing parenthesis; for "i32 ()" this leaves an empty list, and the loop below
    // does not run.
    ArgList.pop_back();
    std::string Text = "declare " + Ret + " @f(" + ArgList + ")\n" +
                       "define void @user(" + ArgList + ") {\n";
    std::string CallArgs;
    unsigned N = 0;
    size_t Pos = 0;
    // Gives each type the number that the unnamed parameter of @user gets implicitly: "<4 x
    // float>, float" becomes "<4 x float> %0, float %1". The split is at each comma and space, so
    // a type that contains them, such as a literal struct, cannot be used.
    while (!ArgList.empty() && Pos != std::string::npos) {
      size_t Comma = ArgList.find(", ", Pos);
      std::string T = ArgList.substr(
          Pos, Comma == std::string::npos ? std::string::npos : Comma - Pos);
      CallArgs += (N ? ", " : "") + T + " %" + std::to_string(N);
      ++N;
      Pos = Comma == std::string::npos ? Comma : Comma + 2;
    }
    // Extra comes last, at module level, for metadata and named types that the signature may
    // already have used.
    Text += "  call " + Ret + " @f(" + CallArgs + ")\n  ret void\n}\n" + Extra;
    M = vxtest::parseIR(Ctx, Text);
    irwtest::OneRow T(W, "f");
    irwtest::runWriter(*M, {&T.Table}, Flags);
    F = M->getFunction("f");
  }

  std::string verify() const { return vxtest::verify(*M); }

  // The result follows block and instruction order, so the tests can use an index to mean the
  // first or second one in the body.
  template <typename T> std::vector<T *> all() const {
    std::vector<T *> R;
    for (BasicBlock &BB : *F)
      for (Instruction &I : BB)
        if (auto *X = dyn_cast<T>(&I))
          R.push_back(X);
    return R;
  }

  std::vector<kvt::VxIntrinsic> intrinsics() const {
    std::vector<kvt::VxIntrinsic> R;
    // A call that is no such intrinsic yields zero and is left out, so the list holds the
    // intrinsics alone, in order.
    for (CallInst *C : all<CallInst>())
      if (kvt::VxIntrinsic V = kvt::getVxIntrinsic(*C))
        R.push_back(V);
    return R;
  }
};

TEST(Shapes, SplatAndFastMath) {
  irwtest::Flags Fast;
  Fast.FastMath = true;
  Written W(
      "<4 x float> (<4 x float>, float)",
      [](Args &A) { Inst::Return(A[0] * A[1]); }, "", Fast);
  ASSERT_EQ(W.verify(), "");
  auto Shuffles = W.all<ShuffleVectorInst>();
  // The scalar operand is spread over four lanes by one shuffle, and the product is then a single
  // vector multiplication.
  ASSERT_EQ(Shuffles.size(), 1u);
  auto Muls = W.all<BinaryOperator>();
  ASSERT_EQ(Muls.size(), 1u);
  EXPECT_EQ(kvt::getVxFastMath(*Muls[0]), 31u);
  // The fast-math setting is read back through kvt::getVxFastMath, while LLVM's own contract flag
  // on the instruction stays off.
  EXPECT_FALSE(Muls[0]->getFastMathFlags().allowContract());
}

// The narrower operand sets the type: the float is truncated and the addition done in half, the
// reverse of C's promotion.
TEST(Shapes, HalfPlusFloatComputesInHalf) {
  Written W("half (half, float)", [](Args &A) { Inst::Return(A[0] + A[1]); });
  ASSERT_EQ(W.verify(), "");
  EXPECT_EQ(W.all<FPTruncInst>().size(), 1u);
  EXPECT_TRUE(W.all<BinaryOperator>()[0]->getType()->isHalfTy());
}

TEST(Shapes, IntrinsicChoices) {
  struct Case {
    const char *Sig;
    BuiltinWriterFn W;
    // Compared as a whole list, so an empty one demands that no intrinsic is called, as for Abs of
    // an unsigned value.
    std::vector<kvt::VxIntrinsic> Expected;
  };
  // Arguments count as signed unless marked with AsUnsigned, and how many marks it takes differs
  // by operation: MulH with one unsigned operand is already zrc_umulhi, while AddSat with one
  // stays zrc_addsat.
  const Case Cases[] = {
      {"float (float)",
       [](Args &A) { Inst::Return(Inst::Abs(A[0])); },
       {kvt::fabs}},
      {"<4 x float> (<4 x float>)",
       [](Args &A) { Inst::Return(Inst::Abs(A[0])); },
       {kvt::zrc_abs}},
      {"i32 (i32)",
       [](Args &A) { Inst::Return(Inst::Abs(A[0].AsUnsigned())); },
       {}},
      {"i32 (i32, i32)",
       [](Args &A) { Inst::Return(Inst::AddSat(A[0], A[1].AsUnsigned())); },
       {kvt::zrc_addsat}},
      {"i32 (i32, i32)",
       [](Args &A) {
         // With both operands unsigned the unsigned form is chosen, unlike the case before it.
         Inst::Return(Inst::AddSat(A[0].AsUnsigned(), A[1].AsUnsigned()));
       },
       {kvt::zrc_uaddsat}},
      {"i32 (i32, i32, i32)",
       [](Args &A) { Inst::Return(Inst::MadH(A[0], A[1], A[2].AsUnsigned())); },
       {kvt::zrc_madhi}},
      {"i32 (i32, i32, i32)",
       [](Args &A) {
         // One unsigned factor does not move MadSat away from the signed form.
         Inst::Return(Inst::MadSat(A[0].AsUnsigned(), A[1], A[2]));
       },
       {kvt::zrc_madsat}},
      {"float (float, float)",
       [](Args &A) {
         // On floats the unsigned mark has no effect and the result is a plain maxnum.
         Inst::Return(Inst::Max(A[0].AsUnsigned(), A[1].AsUnsigned()));
       },
       {kvt::maxnum}},
      {"half (<4 x half>, <4 x half>)",
       [](Args &A) { Inst::Return(Inst::Dot(A[0], A[1])); },
       {kvt::zrc_dot16}},
      {"float (<4 x float>, <4 x float>)",
       [](Args &A) { Inst::Return(Inst::Dot(A[0], A[1])); },
       {kvt::zrc_dot}},
      {"i32 (i32, i32)",
       [](Args &A) { Inst::Return(Inst::MulH(A[0].AsUnsigned(), A[1])); },
       {kvt::zrc_umulhi}},
      {"i32 (i32)",
       [](Args &A) { Inst::Return(Inst::Ftb(A[0])); },
       {kvt::zrc_ftb}},
      {"i32 (i32)",
       [](Args &A) { Inst::Return(Inst::Cbs(A[0])); },
       {kvt::ctpop}},
      {"<4 x float> (<4 x float>, float)",
       [](Args &A) { Inst::Return(Inst::Min(A[0], A[1])); },
       {kvt::minnum}},
      {"<4 x i32> (<4 x i32>, <4 x i32>)",
       [](Args &A) { Inst::Return(Inst::Rotate(A[0], A[1])); },
       {kvt::zrc_rotl}},
  };
  for (const Case &C : Cases) {
    Written W(C.Sig, C.W);
    EXPECT_EQ(W.verify(), "") << C.Sig;
    EXPECT_EQ(W.intrinsics(), C.Expected) << C.Sig;
  }
}

TEST(Shapes, AddSatResultIsUnsignedWithTheSignedForm) {
  // Returned to i64: an unsigned register is zero-extended.
  Written W("i64 (i32, i32)", [](Args &A) {
    Inst::Return(Inst::AddSat(A[0], A[1].AsUnsigned()));
  });
  ASSERT_EQ(W.verify(), "");
  // The kind of extension reveals the register's signedness: a signed result would have been
  // sign-extended on its way to i64.
  EXPECT_EQ(W.all<ZExtInst>().size(), 1u);
  EXPECT_TRUE(W.all<SExtInst>().empty());
}

TEST(Shapes, MadTruncatesToTheNarrowest) {
  Written W("half (float, half, float)",
            [](Args &A) { Inst::Return(Inst::Mad(A[0], A[1], A[2])); });
  ASSERT_EQ(W.verify(), "");
  // The half operand is the narrowest, so both floats are truncated to it. The fma then yields a
  // half, which the return takes as it is, so there is no third conversion.
  EXPECT_EQ(W.all<FPTruncInst>().size(), 2u);
  EXPECT_EQ(W.intrinsics(), std::vector<kvt::VxIntrinsic>{kvt::fma});
}

TEST(Shapes, SelectOfConstantsFolds) {
  Written W("i32 ()", [](Args &) {
    LLVMContext &C = Internal::Builder().getContext();
    Register T(ConstantInt::getTrue(C));
    Register X(ConstantInt::get(Type::getInt32Ty(C), 4));
    Register Y(ConstantInt::get(Type::getInt32Ty(C), 5));
    Register S = Inst::Select(T, X, Y);
    // With a constant condition and constant arms the result is itself a constant, so no select
    // reaches the body.
    EXPECT_TRUE(isa<Constant>(S.GetValue()));
    Inst::Return(S);
  });
  ASSERT_EQ(W.verify(), "");
  EXPECT_TRUE(W.all<SelectInst>().empty());
}

TEST(Shapes, MemoryOperations) {
  Written W(
      "void (float addrspace(1)*, half addrspace(1)*, i32 addrspace(1)*, "
      "i8*, i8*)",
      [](Args &A) {
        // A load through a half pointer hands back a float, and the store below narrows it again;
        // these are the one extension and one truncation counted at the end.
        Register F = Inst::Load(A[1]);
        EXPECT_TRUE(F.GetType()->isFloatTy());
        Inst::Store(F, A[1]);
        LLVMContext &C = Internal::Builder().getContext();
        Register V(ConstantVector::getSplat(ElementCount::getFixed(4),
                                            ConstantFP::get(C, APFloat(1.0f))));
        // A vector stored through a pointer to scalar float: the store has to keep the whole
        // vector and the pointer's address space 1.
        Inst::Store(V, A[0]);
        // The mark on the pointer makes this an unsigned maximum, although the operand itself is
        // signed.
        Inst::Atomic::Max(A[2].AsUnsigned(), As<Int>(Register(1)));
        Inst::Atomic::CmpXChg(A[2], As<Int>(Register(1)), As<Int>(Register(2)));
        Inst::MemCpy(A[3], A[4], As<Int>(Register(16)), 4, false);
        Inst::Barrier(As<Int>(Register(1)));
        Inst::Barrier(As<Int>(Register(2)));
      });
  ASSERT_EQ(W.verify(), "");
  EXPECT_EQ(W.all<FPExtInst>().size(), 1u);
  EXPECT_EQ(W.all<FPTruncInst>().size(), 1u);
  auto Stores = W.all<StoreInst>();
  // In order of emission: index 0 is the half store, index 1 the vector store.
  ASSERT_EQ(Stores.size(), 2u);
  EXPECT_TRUE(Stores[1]->getValueOperand()->getType()->isVectorTy());
  EXPECT_EQ(Stores[1]->getPointerAddressSpace(), 1u);
  auto RMW = W.all<AtomicRMWInst>();
  ASSERT_EQ(RMW.size(), 1u);
  EXPECT_EQ(RMW[0]->getOperation(), AtomicRMWInst::UMax);
  // Atomics come out volatile and with monotonic ordering, here and for the compare-exchange
  // below, without the caller asking for either.
  EXPECT_TRUE(RMW[0]->isVolatile());
  EXPECT_EQ(RMW[0]->getOrdering(), AtomicOrdering::Monotonic);
  auto CX = W.all<AtomicCmpXchgInst>();
  ASSERT_EQ(CX.size(), 1u);
  EXPECT_TRUE(CX[0]->isVolatile());
  EXPECT_EQ(CX[0]->getSuccessOrdering(), AtomicOrdering::Monotonic);
  auto MCs = W.all<MemCpyInst>();
  ASSERT_EQ(MCs.size(), 1u);
  // The four arguments are destination, source, length and the volatile flag. The alignment is no
  // argument: it sits on the two pointers and can also be read back through
  // kvt::getMemIntrinsicAlignment.
  EXPECT_EQ(MCs[0]->arg_size(), 4u);
  EXPECT_EQ(MCs[0]->getDestAlign().valueOrOne().value(), 4u);
  EXPECT_EQ(MCs[0]->getSourceAlign().valueOrOne().value(), 4u);
  EXPECT_EQ(kvt::getMemIntrinsicAlignment(*MCs[0])->value(), 4u);
  // Both barriers call one shared declaration, whatever their flags.
  EXPECT_EQ(W.M->getFunction("_Z7barrieri")->getNumUses(), 2u);
}

TEST(Shapes, ReturnAdaptsToTheDeclaredType) {
  struct Case {
    const char *Sig;
    BuiltinWriterFn W;
    // Expected number of each conversion, in the order in which the rows below give them.
    unsigned SExt, ZExt, FPExt, FPTrunc, Shuffles;
  };
  // A register is widened by its own signedness, so the same i8 gives a sext or, marked unsigned,
  // a zext. A scalar returned as a vector is splatted with one shuffle. The last row narrows an
  // integer, which needs none of the five counted kinds.
  const Case Cases[] = {
      {"i32 (i8)", [](Args &A) { Inst::Return(A[0]); }, 1, 0, 0, 0, 0},
      {"i32 (i8)", [](Args &A) { Inst::Return(A[0].AsUnsigned()); }, 0, 1, 0, 0,
       0},
      {"<4 x i32> (i32)", [](Args &A) { Inst::Return(A[0]); }, 0, 0, 0, 0, 1},
      {"float (half)", [](Args &A) { Inst::Return(A[0]); }, 0, 0, 1, 0, 0},
      {"<4 x half> (<4 x float>)", [](Args &A) { Inst::Return(A[0]); }, 0, 0, 0,
       1, 0},
      {"i8 (i32)", [](Args &A) { Inst::Return(A[0]); }, 0, 0, 0, 0, 0},
  };
  for (const Case &C : Cases) {
    Written W(C.Sig, C.W);
    EXPECT_EQ(W.verify(), "") << C.Sig;
    EXPECT_EQ(W.all<SExtInst>().size(), C.SExt) << C.Sig;
    EXPECT_EQ(W.all<ZExtInst>().size(), C.ZExt) << C.Sig;
    EXPECT_EQ(W.all<FPExtInst>().size(), C.FPExt) << C.Sig;
    EXPECT_EQ(W.all<FPTruncInst>().size(), C.FPTrunc) << C.Sig;
    EXPECT_EQ(W.all<ShuffleVectorInst>().size(), C.Shuffles) << C.Sig;
  }
}

TEST(Shapes, OpenCLReturns) {
  // The version metadata marks the module as OpenCL, and the opaque type is there for the second
  // signature.
  const char *CL = "!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n"
                   "%opencl.queue_t = type opaque\n";
  Written Short(
      "float (i16)", [](Args &A) { Inst::Return(A[0]); }, CL);
  ASSERT_EQ(Short.verify(), "");
  // The 16 bits are reinterpreted as a half and then extended to float; the integer is not
  // converted by value.
  EXPECT_EQ(Short.all<BitCastInst>().size(), 1u);
  EXPECT_EQ(Short.all<FPExtInst>().size(), 1u);
  Written Opaque(
      "%opencl.queue_t* ()", [](Args &) { Inst::Return(Register(0)); }, CL);
  ASSERT_EQ(Opaque.verify(), "");
  // The small literal 0 is first widened with a zext and then turned into the pointer.
  EXPECT_EQ(Opaque.all<ZExtInst>().size(), 1u);
  EXPECT_EQ(Opaque.all<IntToPtrInst>().size(), 1u);
}

TEST(Shapes, ValuesAndVectors) {
  Written W("float (<4 x float>*, <4 x float>, i64)", [](Args &A) {
    LLVMContext &C = Internal::Builder().getContext();
    // A type that names its own width keeps it whatever the last argument says: Int4 with 0 and
    // Int3 with 7 give 4 and 3 lanes. For plain Int both 0 and 1 mean a scalar.
    EXPECT_EQ(Internal::DType(Int4, C, 0),
              FixedVectorType::get(Type::getInt32Ty(C), 4));
    EXPECT_EQ(Internal::DType(Int, C, 1), Type::getInt32Ty(C));
    EXPECT_EQ(Internal::DType(Int, C, 0), Type::getInt32Ty(C));
    EXPECT_EQ(Internal::DType(Int3, C, 7),
              FixedVectorType::get(Type::getInt32Ty(C), 3));
    // Neither NoType nor the end marker has an LLVM type, so a caller gets null and must check for
    // it.
    EXPECT_EQ(Internal::DType(NoType, C, 4), nullptr);
    EXPECT_EQ(Internal::DType(DataTypeEnd, C, 1), nullptr);
    // A literal takes the smallest of the integer widths that holds it: 200 fits 8 unsigned bits,
    // 300 needs 16 and 65536 needs 32. For signed values, -129 is one below the 8-bit minimum and
    // so takes 16.
    EXPECT_EQ(Register(200u).GetBitSize(), 8u);
    EXPECT_TRUE(Register(200u).IsUnsigned());
    EXPECT_EQ(Register(300u).GetBitSize(), 16u);
    EXPECT_EQ(Register(65536u).GetBitSize(), 32u);
    EXPECT_EQ(Register(-1).GetBitSize(), 8u);
    EXPECT_EQ(Register(-129).GetBitSize(), 16u);
    EXPECT_EQ(Register(1.0f).GetAddressSpace(), 7u);
    EXPECT_TRUE(Register(1.0f).AsUnsigned().IsUnsigned());
    // The argument counts doublings or halvings: 8 bits promoted 3 times are 64, 32 demoted twice
    // are 8, and the 1-bit comparison result promoted 4 times is 16.
    EXPECT_EQ(Register(-1).Promote(3).GetBitSize(), 64u);
    EXPECT_EQ(As<Int>(Register(1)).Demote(2).GetBitSize(), 8u);
    EXPECT_EQ((Register(1) == Register(1)).Promote(4).GetBitSize(), 16u);
    EXPECT_TRUE(A[1].GetElement(2).GetType()->isFloatTy());
    // An address three floats in.
    Register Third = A[0][2];
    // Indexing a pointer to a vector addresses a lane: the result points to the float in lane 2,
    // not to a third vector.
    EXPECT_TRUE(Third.GetType()->getPointerElementType()->isFloatTy());
    Register Lane = A[1][A[2]];
    // Only the width is given here; the i32 written to lane 1 settles the element type, as the
    // checks below show.
    vector V(4);
    V[1] = As<Int>(Register(7));
    Register Whole = V.convertToRegister();
    EXPECT_EQ(Whole.GetVectorSize(), 4u);
    EXPECT_TRUE(Whole.GetType()->getScalarType()->isIntegerTy(32));
    Register One = V[1];
    EXPECT_TRUE(One.GetType()->isIntegerTy(32));
    Inst::Return(Inst::Load(Third) + Lane);
  });
  ASSERT_EQ(W.verify(), "");
  // The placeholder alloca is gone, the vector's one stands.
  ASSERT_EQ(W.all<AllocaInst>().size(), 1u);
  EXPECT_TRUE(
      W.all<AllocaInst>()[0]->getAllocatedType()->getScalarType()->isIntegerTy(
          32));
  // The i64 lane index and the Demote above.
  EXPECT_EQ(W.all<TruncInst>().size(), 2u);
}

// The PHIs of the edge cases, by shape.
TEST(Shapes, IfPhis) {
  // X is written only in the If branch and Y only in the Else branch, so each needs a PHI that
  // joins the new value with the one from before the If.
  Written W("i32 (i32, i32)", [](Args &A) {
    var X = A[0];
    var Y = A[1];
    Inst::If(A[0] < A[1]);
    X = X + Register(1);
    Inst::Else();
    // The If branch's write is not seen here.
    EXPECT_EQ(X.GetValue(),
              Internal::Builder().GetInsertBlock()->getParent()->getArg(0));
    Y = Y + Register(2);
    {
      // Lives and dies inside the Else branch, so it must not add a third PHI.
      var Temp = Y * Y;
      (void)Temp;
    }
    Inst::EndIf();
    // For (1, 5) the If branch runs and the sum is 2 + 5 = 7; for (5, 1) the Else branch gives 5 +
    // 3 = 8.
    Inst::Return(X + Y);
  });
  ASSERT_EQ(W.verify(), "");
  auto Phis = W.all<PHINode>();
  ASSERT_EQ(Phis.size(), 2u);
  for (PHINode *P : Phis)
    EXPECT_EQ(P->getNumIncomingValues(), 2u);
}

TEST(Shapes, AllBranchesReturning) {
  Written W("i32 (i32, i32)", [](Args &A) {
    Inst::If(A[0] < A[1]);
    Inst::Return(A[0]);
    Inst::Else();
    Inst::Return(A[1]);
    Inst::EndIf();
  });
  ASSERT_EQ(W.verify(), "");
  // The entry and the two branches: since both return, EndIf leaves no empty join block behind.
  EXPECT_EQ(W.F->size(), 3u);
  EXPECT_TRUE(W.all<PHINode>().empty());
}

TEST(Shapes, WhileConditionMovesAloneIntoTheHeader) {
  Written W("i32 (i32, i32)", [](Args &A) {
    var I = As<Int>(Register(0));
    var N = A[1];
    // C++ evaluates the condition before While is entered, so its instructions are emitted ahead
    // of the loop. Only the final comparison is moved into the header; the product stays outside
    // and keeps the value it got from the first I.
    Inst::While(I * Register(2) < N);
    I = I + Register(1);
    Inst::EndWhile();
    Inst::Return(I);
  });
  ASSERT_EQ(W.verify(), "");
  auto Phis = W.all<PHINode>();
  ASSERT_EQ(Phis.size(), 1u);
  BasicBlock *Header = Phis[0]->getParent();
  // The multiplication is computed once, before the loop.
  for (BinaryOperator *B : W.all<BinaryOperator>()) {
    if (B->getOpcode() == Instruction::Mul) {
      EXPECT_NE(B->getParent(), Header);
    }
  }
  ICmpInst *Cmp = W.all<ICmpInst>()[0];
  EXPECT_EQ(Cmp->getParent(), Header);
  // The return reads the header PHI.
  auto *Ret = cast<ReturnInst>(W.F->back().getTerminator());
  EXPECT_EQ(Ret->getReturnValue(), Phis[0]);
}

} // namespace
