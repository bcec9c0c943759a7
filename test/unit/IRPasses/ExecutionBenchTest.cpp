//===- ExecutionBenchTest.cpp - The bench runs what the module says -------===//

#include "test/bench/ExecutionBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/IR/IRBuilder.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace llvm;

namespace {

// Tests the bench that turns a module into host code and runs it, either one function at a time
// through call or over a whole range of work-items through launch. The first tests cover calls,
// work-item ids and barriers. The later ones build small functions around target intrinsics, run
// them on edge values and compare the results with host arithmetic. They share one sequence: build
// or parse the module, construct the bench, assert ok(), then call by name. The current work-item
// is set apart from the bench object, so tests that change it put the default back.
TEST(ExecutionBench, CallsAFunction) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
    define i32 @f(i32 %a, i32 %b) {
      %m = mul i32 %a, %b
      %r = add i32 %m, 1
      ret i32 %r
    }
    define internal i64 @g(i64 %a) {
      %r = shl i64 %a, 40
      ret i64 %r
    }
  )");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // 3 * 4 + 1 = 13.
  EXPECT_EQ(Bench.call<int(int, int)>("f", 3, 4), 13);
  // g has internal linkage and must still be found by name. The result, 3 << 40, needs more than
  // 32 bits, so a return value cut to an int would show.
  EXPECT_EQ(Bench.call<int64_t(int64_t)>("g", 3), int64_t(3) << 40);
  // An unknown name gives a null pointer and leaves a message in error(), even though the bench
  // itself was ok.
  EXPECT_EQ(Bench.lookup("nothing"), nullptr);
  EXPECT_FALSE(Bench.error().empty());
}

TEST(ExecutionBench, WorkItemQueriesReadTheThreadsIds) {
  LLVMContext Ctx;
  auto M = vxtest::compileKernelSource(Ctx, R"(
    kernel void ids(global uint *out, uint d) {
      out[0] = get_global_id(d);
      out[1] = get_local_id(d);
      out[2] = get_group_id(d);
      out[3] = get_local_size(d);
      out[4] = get_global_size(d);
      out[5] = get_global_offset(d);
      out[6] = get_num_groups(d);
      out[7] = get_work_dim();
    }
  )");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  vxbench::WorkItem W;
  // The values fit together as a real launch would have them: in dimension 1 the global id is
  // offset 8 + group 1 * local size 8 + local id 5 = 21. They differ enough between the dimensions
  // to show a query that reads the wrong one.
  W.Dims = 2;
  W.GlobalId = {{9, 21, 0}};
  W.LocalId = {{1, 5, 0}};
  W.GroupId = {{2, 1, 0}};
  W.LocalSize = {{4, 8, 1}};
  W.GlobalSize = {{16, 32, 1}};
  W.GlobalOffset = {{0, 8, 0}};
  W.NumGroups = {{4, 4, 1}};
  vxbench::setCurrentWorkItem(W);
  std::vector<uint32_t> Out(8);
  // d is passed at run time, so the queries cannot be folded to a fixed dimension.
  Bench.call<void(uint32_t *, uint32_t)>("ids", Out.data(), 1u);
  EXPECT_EQ(Out, (std::vector<uint32_t>{21, 5, 1, 8, 32, 8, 4, 2}));
  // Outside the dimensions ids are 0 and sizes 1.
  Bench.call<void(uint32_t *, uint32_t)>("ids", Out.data(), 2u);
  EXPECT_EQ(Out, (std::vector<uint32_t>{0, 0, 0, 1, 1, 0, 1, 2}));
  // Without this reset, later code in the same process would still see W.
  vxbench::setCurrentWorkItem(vxbench::WorkItem());
}

TEST(ExecutionBench, LaunchGivesEveryWorkItemItsIds) {
  LLVMContext Ctx;
  auto M = vxtest::compileKernelSource(Ctx, R"(
    kernel void ids(global uint *out) {
      size_t i = (get_global_id(1) - get_global_offset(1)) * get_global_size(0)
               + get_global_id(0) - get_global_offset(0);
      out[i] = get_group_id(0) * 1000000 + get_group_id(1) * 10000 +
               get_local_id(0) * 100 + get_local_id(1);
    }
  )");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // Prefilled with all ones, a value no work-item writes, so a slot that was skipped shows up.
  std::vector<uint32_t> Out(8 * 4, ~0u);
  // The arguments are global size, local size and offset. The kernel subtracts the offset again,
  // so its 32 work-items write indices 0 to 31.
  Bench.launch("ids", vxbench::NDRange({8, 4}, {4, 2}, {3, 5}), Out.data());
  // For X = 5, Y = 3 the group is (1, 1) and the local id is (1, 1), so slot 29 holds 1010101.
  // Each pair of decimal digits belongs to one id, which makes a wrong value easy to read.
  for (uint32_t Y = 0; Y < 4; ++Y)
    for (uint32_t X = 0; X < 8; ++X)
      EXPECT_EQ(Out[Y * 8 + X],
                (X / 4) * 1000000 + (Y / 2) * 10000 + (X % 4) * 100 + Y % 2)
          << X << "," << Y;
}

// Without the barrier every work-item would read slots its neighbours have
// not written yet.
TEST(ExecutionBench, BarrierOrdersAWorkGroupsLocalMemory) {
  LLVMContext Ctx;
  // The first barrier makes the writes of a round visible before neighbours read them. The second
  // keeps a fast work-item from overwriting tmp and arg for the next round while others still read
  // this one.
  auto M = vxtest::compileKernelSource(Ctx, R"(
    kernel void rev(global int *out, local int *arg) {
      local int tmp[64];
      size_t l = get_local_id(0), n = get_local_size(0);
      for (int round = 0; round < 4; ++round) {
        tmp[l] = (int)get_global_id(0) * 10 + round;
        arg[l] = -tmp[l];
        barrier(CLK_LOCAL_MEM_FENCE);
        out[get_global_id(0) * 4 + round] = tmp[n - 1 - l] + arg[(l + 1) % n] * 1000;
        barrier(CLK_LOCAL_MEM_FENCE);
      }
    }
  )");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  const int Local = 32, Global = 96;
  // Arg has room for one group's 32 ints although three groups run, so the groups reuse the buffer
  // and the expected values hold only if their uses of it do not overlap.
  std::vector<int> Out(Global * 4), Arg(Local);
  Bench.launch("rev", vxbench::NDRange({Global}, {Local}), Out.data(),
               Arg.data());
  for (int G = 0; G < Global; ++G)
    for (int Round = 0; Round < 4; ++Round) {
      // For G = 33 the group starts at 32 and L is 1, so Mirror is 62 and Next is 34. In round 0
      // the slot holds 620 - 340 * 1000 = -339380.
      int Base = G / Local * Local, L = G % Local;
      int Mirror = Base + Local - 1 - L, Next = Base + (L + 1) % Local;
      EXPECT_EQ(Out[G * 4 + Round],
                Mirror * 10 + Round - (Next * 10 + Round) * 1000)
          << G << " round " << Round;
    }
}

// The models other tests trust as references: each against host arithmetic.
template <typename T> struct ModelCase {
  kvt::VxIntrinsic V;
  // Lambdas without captures convert to this pointer, so the expected formula can stand in the
  // table next to its intrinsic.
  T (*Host)(T, T);
};

// The list is crossed with itself once per operand: twelve values give 144 pairs for a binary
// model and 1728 triples for a ternary one, so each addition here multiplies the run time.
template <typename T> std::vector<T> edgeValues() {
  using L = std::numeric_limits<T>;
  return {T(0),
          T(1),
          T(2),
          T(-1),
          T(-2),
          L::min(),
          L::max(),
          T(L::min() + 1),
          T(L::max() - 1),
          T(0x55),
          T(T(-1) / 3),
          T(7)};
}

// V must be the exact result in a wider type. Narrowing first would lose the overflow that this
// looks for: for int8_t, 100 + 100 arrives as 200 and gives 127.
template <typename T, typename Wide> T satS(Wide V) {
  using L = std::numeric_limits<T>;
  return V > Wide(L::max()) ? L::max() : V < Wide(L::min()) ? L::min() : T(V);
}
template <typename T, typename Wide> T satU(Wide V) {
  using U = std::make_unsigned_t<T>;
  // One bound is enough because Wide is unsigned. The inner U cast matters for narrow types, where
  // ~U(0) is promoted to the int -1 and would become a huge limit. For int8_t, 255 + 2 = 257 gives
  // the all-ones byte, which reads as -1 in T.
  return V > Wide(U(~U(0))) ? T(~U(0)) : T(U(V));
}

template <typename T> void checkBinaryModels() {
  using U = std::make_unsigned_t<T>;
  using W = std::conditional_t<sizeof(T) == 8, __int128, int64_t>;
  using UW = std::conditional_t<sizeof(T) == 8, unsigned __int128, uint64_t>;
  // W and UW hold an exact sum or product of two T values: 64-bit types serve up to i32, and i64
  // needs the 128-bit ones.
  constexpr unsigned Bits = sizeof(T) * 8;
  // The hi forms take the bits above the low Bits of the wide result. For int8_t, mulhi of -128
  // and -128 is 16384 >> 8 = 64, and uaddhi of 255 and 1 is the carry, 1. The unsigned difference
  // 0 - 1 wraps in UW, so usubhi gives all ones, not 1, for a borrow.
  const ModelCase<T> Cases[] = {
      {kvt::zrc_mulhi, [](T A, T B) { return T((W(A) * W(B)) >> Bits); }},
      {kvt::zrc_umulhi,
       [](T A, T B) { return T((UW(U(A)) * UW(U(B))) >> Bits); }},
      {kvt::zrc_addhi, [](T A, T B) { return T((W(A) + W(B)) >> Bits); }},
      {kvt::zrc_uaddhi,
       [](T A, T B) { return T((UW(U(A)) + UW(U(B))) >> Bits); }},
      {kvt::zrc_subhi, [](T A, T B) { return T((W(A) - W(B)) >> Bits); }},
      {kvt::zrc_mullo, [](T A, T B) { return T(U(A) * U(B)); }},
      {kvt::zrc_max, [](T A, T B) { return A < B ? B : A; }},
      {kvt::zrc_umin, [](T A, T B) { return U(A) < U(B) ? A : B; }},
      {kvt::zrc_usubhi,
       [](T A, T B) { return T((UW(U(A)) - UW(U(B))) >> Bits); }},
      {kvt::zrc_addsat, [](T A, T B) { return satS<T>(W(A) + W(B)); }},
      {kvt::zrc_subsat, [](T A, T B) { return satS<T>(W(A) - W(B)); }},
      {kvt::zrc_uaddsat, [](T A, T B) { return satU<T>(UW(U(A)) + UW(U(B))); }},
      {kvt::zrc_usubsat,
       [](T A, T B) { return U(A) < U(B) ? T(0) : T(U(A) - U(B)); }},
      {kvt::zrc_rotl,
       [](T A, T B) {
         // The count is reduced modulo the width, so for i8 a count of -1 is read as 255 and
         // rotates by 7.
         unsigned S = unsigned(U(B) % Bits);
         // A zero count is handled apart because the right shift would otherwise be by the full
         // width, which C++ leaves undefined for i32 and i64.
         return S ? T((U(A) << S) | (U(A) >> (Bits - S))) : A;
       }},
  };
  LLVMContext Ctx;
  Module M("models", Ctx);
  Type *Ty = IntegerType::get(Ctx, Bits);
  for (const ModelCase<T> &C : Cases) {
    // The function is named after the intrinsic's number, and the calls below rebuild that name.
    // An intrinsic may therefore stand in the table once: LLVM would rename a second function with
    // the same name, and the lookup would reach the first.
    Function *F = Function::Create(FunctionType::get(Ty, {Ty, Ty}, false),
                                   GlobalValue::ExternalLinkage,
                                   "f" + std::to_string(C.V), M);
    IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
    Function *Decl = kvt::getOrDeclareVxIntrinsic(M, C.V, {Ty});
    ASSERT_TRUE(Decl) << C.V;
    B.CreateRet(B.CreateCall(Decl, {F->getArg(0), F->getArg(1)}));
  }
  // The functions are complete before the bench is built, and malformed IR stops the test here
  // before any host code is made from it.
  ASSERT_EQ(vxtest::verify(M), "");
  vxbench::ExecutionBench Bench(M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The failure message prints operands as int64_t because an int8_t would be streamed as a
  // character.
  for (const ModelCase<T> &C : Cases)
    for (T A : edgeValues<T>())
      for (T B : edgeValues<T>())
        EXPECT_EQ(Bench.call<T(T, T)>("f" + std::to_string(C.V), A, B),
                  C.Host(A, B))
            << "intrinsic " << C.V << " i" << Bits << " (" << int64_t(A) << ", "
            << int64_t(B) << ")";
}

template <typename T> void checkTernaryModels() {
  using U = std::make_unsigned_t<T>;
  using W = std::conditional_t<sizeof(T) == 8, __int128, int64_t>;
  using UW = std::conditional_t<sizeof(T) == 8, unsigned __int128, uint64_t>;
  constexpr unsigned Bits = sizeof(T) * 8;
  // Like ModelCase but with three operands. The addend still fits the wide type: for i64 the
  // largest unsigned product plus the largest addend is 2^128 - 2^64.
  struct Case {
    kvt::VxIntrinsic V;
    T (*Host)(T, T, T);
  } Cases[] = {
      {kvt::zrc_madhi,
       [](T A, T B, T C) { return T((W(A) * W(B) + W(C)) >> Bits); }},
      {kvt::zrc_umadhi,
       [](T A, T B, T C) {
         // For int8_t with three all-ones operands this is 255 * 255 + 255 = 65280, and 65280 >> 8
         // is 255, or -1 in T. Adding C after the shift would give a different high part.
         return T((UW(U(A)) * UW(U(B)) + UW(U(C))) >> Bits);
       }},
      // In the wide unsigned type: narrow ones would promote to int.
      {kvt::zrc_madlo,
       [](T A, T B, T C) { return T(UW(U(A)) * UW(U(B)) + UW(U(C))); }},
      {kvt::zrc_madsat,
       [](T A, T B, T C) { return satS<T>(W(A) * W(B) + W(C)); }},
      {kvt::zrc_umadsat,
       [](T A, T B, T C) { return satU<T>(UW(U(A)) * UW(U(B)) + UW(U(C))); }},
  };
  LLVMContext Ctx;
  Module M("models", Ctx);
  Type *Ty = IntegerType::get(Ctx, Bits);
  for (const Case &C : Cases) {
    Function *F = Function::Create(FunctionType::get(Ty, {Ty, Ty, Ty}, false),
                                   GlobalValue::ExternalLinkage,
                                   "f" + std::to_string(C.V), M);
    IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
    Function *Decl = kvt::getOrDeclareVxIntrinsic(M, C.V, {Ty});
    ASSERT_TRUE(Decl) << C.V;
    B.CreateRet(B.CreateCall(Decl, {F->getArg(0), F->getArg(1), F->getArg(2)}));
  }
  ASSERT_EQ(vxtest::verify(M), "");
  vxbench::ExecutionBench Bench(M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // The third operand is X here because C already names the case.
  for (const Case &C : Cases)
    for (T A : edgeValues<T>())
      for (T B : edgeValues<T>())
        for (T X : edgeValues<T>())
          EXPECT_EQ(Bench.call<T(T, T, T)>("f" + std::to_string(C.V), A, B, X),
                    C.Host(A, B, X))
              << "intrinsic " << C.V << " i" << Bits << " (" << int64_t(A)
              << ", " << int64_t(B) << ", " << int64_t(X) << ")";
}

TEST(ExecutionBench, IntegerModelsMatchTheHost) {
  checkTernaryModels<int8_t>();
  checkTernaryModels<int16_t>();
  checkTernaryModels<int32_t>();
  checkTernaryModels<int64_t>();
  checkBinaryModels<int8_t>();
  checkBinaryModels<int16_t>();
  checkBinaryModels<int32_t>();
  checkBinaryModels<int64_t>();
}

} // namespace

namespace {

// Functions built on the target intrinsics through the layer, the way the
// passes and the built-in writers declare them.
class TargetModels : public ::testing::Test {
protected:
  // Ctx has to stay the first member: the module and the types below are created in it, and
  // members are destroyed in reverse order, so M goes before its context.
  LLVMContext Ctx;
  Module M{"models", Ctx};
  Type *F32 = Type::getFloatTy(Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);

  // "@Name(params)" returning Body's value (or void when it gives null).
  void define(StringRef Name, Type *Ret, ArrayRef<Type *> Params,
              function_ref<Value *(IRBuilder<> &, ArrayRef<Value *>)> Body) {
    Function *F = Function::Create(FunctionType::get(Ret, Params, false),
                                   GlobalValue::ExternalLinkage, Name, M);
    IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
    SmallVector<Value *, 4> Args;
    for (Argument &A : F->args())
      Args.push_back(&A);
    // Body runs before define returns and is not stored, so callers may pass lambdas that capture
    // their locals by reference.
    Value *R = Body(B, Args);
    if (R)
      B.CreateRet(R);
    else
      B.CreateRetVoid();
  }

  // Overload lists the types the intrinsic is declared for, which are not the same as the argument
  // types: isnan needs its result and operand types, while the work-item queries need none.
  Value *call(IRBuilder<> &B, kvt::VxIntrinsic V, ArrayRef<Type *> Overload,
              ArrayRef<Value *> Args) {
    Function *Decl = kvt::getOrDeclareVxIntrinsic(M, V, Overload);
    // EXPECT is used because ASSERT returns without a value, which a function returning a Value
    // pointer cannot do.
    EXPECT_TRUE(Decl) << V;
    return B.CreateCall(Decl, Args);
  }

  void unaryF32(StringRef Name, kvt::VxIntrinsic V) {
    define(Name, F32, {F32}, [&](IRBuilder<> &B, ArrayRef<Value *> A) {
      return call(B, V, {F32}, {A[0]});
    });
  }
};

TEST_F(TargetModels, FloatingPointModels) {
  unaryF32("recip", kvt::zrc_recip);
  unaryF32("rsqrt", kvt::zrc_rsqrt);
  unaryF32("frac", kvt::zrc_frac);
  unaryF32("fabs", kvt::zrc_abs);
  unaryF32("neg", kvt::zrc_neg);
  unaryF32("atan", kvt::zrc_atan);
  define("isnan", I32, {F32}, [&](IRBuilder<> &B, ArrayRef<Value *> A) {
    return call(B, kvt::zrc_isnan, {I32, F32}, {A[0]});
  });
  // The vectors go through memory, so the host can call these functions with plain float pointers.
  Type *V4 = FixedVectorType::get(F32, 4), *P4 = V4->getPointerTo();
  define("dot", F32, {P4, P4}, [&](IRBuilder<> &B, ArrayRef<Value *> A) {
    return call(B, kvt::zrc_dot, {V4},
                {B.CreateLoad(V4, A[0]), B.CreateLoad(V4, A[1])});
  });
  define("cross", Type::getVoidTy(Ctx), {P4, P4, P4},
         [&](IRBuilder<> &B, ArrayRef<Value *> A) -> Value * {
           Value *R = call(B, kvt::zrc_cross, {V4},
                           {B.CreateLoad(V4, A[1]), B.CreateLoad(V4, A[2])});
           // The result is stored through the first argument, and the null return tells define to
           // end the function with a void return.
           B.CreateStore(R, A[0]);
           return nullptr;
         });
  ASSERT_EQ(vxtest::verify(M), "");
  vxbench::ExecutionBench Bench(M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();

  for (float X : {0.5f, -1.25f, 3.0f, 1e-3f, -7.75f}) {
    EXPECT_EQ(Bench.call<float(float)>("recip", X), 1.0f / X);
    // The fraction is measured from the floor, so it is not negative for negative input: -1.25
    // gives 0.75 and -7.75 gives 0.25.
    EXPECT_EQ(Bench.call<float(float)>("frac", X), X - std::floor(X)) << X;
    EXPECT_EQ(Bench.call<float(float)>("fabs", X), std::fabs(X));
    EXPECT_EQ(Bench.call<float(float)>("neg", X), -X);
    // The hardware unit rounds once.
    EXPECT_EQ(Bench.call<float(float)>("atan", X), float(std::atan(double(X))));
    EXPECT_EQ(Bench.call<int(float)>("isnan", X), 0);
    // The list has negative values, for which the square root is NaN, and NaN compares unequal
    // even to itself.
    if (X > 0) {
      EXPECT_EQ(Bench.call<float(float)>("rsqrt", X),
                float(1.0 / std::sqrt(double(X))));
    }
  }
  EXPECT_EQ(Bench.call<int(float)>("isnan", NAN), 1);
  // One rounding, not the two of 1.0f / sqrtf: the emulator's unit.
  unsigned Differing = 0;
  // X runs from just above 1 to just below 8. Values where both ways of rounding agree prove
  // nothing and are skipped, and the search ends after eight that differ.
  for (uint32_t K = 1; K < 4096 && Differing < 8; ++K) {
    float X = 1.0f + float(K) * 0x1p-12f * 7.0f;
    float Once = float(1.0 / std::sqrt(double(X)));
    if (Once == 1.0f / std::sqrt(X))
      continue;
    ++Differing;
    EXPECT_EQ(Bench.call<float(float)>("rsqrt", X), Once) << X;
  }
  // Guards against a loop that found no differing value and so tested nothing.
  EXPECT_GT(Differing, 0u);

  // The IR loads whole four-float vectors, which need 16-byte alignment.
  alignas(16) float A[4] = {1e8f, 3.5f, -1e8f, 0.1f};
  alignas(16) float Bv[4] = {1.0f, 0.3f, 1.0f, 7.0f};
  // The order of the additions is part of the result. Here 1e8 swallows the 0.7 from lane 3, lane
  // 2 cancels it to 0, and lane 1 leaves about 1.05. Adding the lanes from 0 upwards would lose
  // the 1.05 and end at about 0.7.
  float Want = A[0] * Bv[0];
  for (int I = 3; I >= 1; --I)
    Want += A[I] * Bv[I];
  EXPECT_EQ(Bench.call<float(float *, float *)>("dot", A, Bv), Want);
  // The 9s in the fourth lanes must not reach the result, whose fourth lane is 0.
  alignas(16) float U[4] = {1, 2, 3, 9}, V[4] = {4, 5, 6, 9}, R[4];
  Bench.call<void(float *, float *, float *)>("cross", R, U, V);
  EXPECT_EQ(std::vector<float>(R, R + 4), (std::vector<float>{-3, 6, -3, 0}));
}

// The target's absolute value, minimum and maximum read their float
// operands as its other float opcodes do: with subnormals flushed, where
// the bench flushes, to a zero of their sign. Min and max of equal operands
// give the first, and a NaN the other operand.
TEST_F(TargetModels, FloatOpcodesFlushSubnormalOperands) {
  // The absolute value is reached in two ways, through the target intrinsic and through LLVM's own
  // fabs, and both must treat subnormals alike.
  unaryF32("zrc_abs", kvt::zrc_abs);
  define("fabs", F32, {F32}, [&](IRBuilder<> &B, ArrayRef<Value *> A) {
    return B.CreateUnaryIntrinsic(Intrinsic::fabs, A[0]);
  });
  for (auto Id : {Intrinsic::minnum, Intrinsic::maxnum})
    define(Id == Intrinsic::minnum ? "min" : "max", F32, {F32, F32},
           [&](IRBuilder<> &B, ArrayRef<Value *> A) {
             return B.CreateBinaryIntrinsic(Id, A[0], A[1]);
           });
  Type *V4 = FixedVectorType::get(F32, 4), *P4 = V4->getPointerTo();
  define("min4", Type::getVoidTy(Ctx), {P4, P4, P4},
         [&](IRBuilder<> &B, ArrayRef<Value *> A) -> Value * {
           B.CreateStore(B.CreateBinaryIntrinsic(Intrinsic::minnum,
                                                 B.CreateLoad(V4, A[1]),
                                                 B.CreateLoad(V4, A[2])),
                         A[0]);
           return nullptr;
         });
  ASSERT_EQ(vxtest::verify(M), "");
  vxbench::ExecutionBench Bench(M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();

  // Results are compared as bits because 0.0 == -0.0 would hide a lost sign.
  auto Bits = [](float F) {
    uint32_t B;
    std::memcpy(&B, &F, 4);
    return B;
  };
  // Both are subnormal, below the smallest normal float 0x1p-126, and Least is the smallest
  // positive float.
  const float Tiny = 0x1p-140f, Least = 0x1p-149f;
  // Flushed is expected inside a FlushScope and Kept outside one. For min(0.0, -Tiny), Kept is
  // -Tiny; flushed, the second operand becomes -0.0, the two compare equal, and the first gives
  // +0.0.
  struct Case {
    const char *Fn;
    float X, Y;
    uint32_t Flushed, Kept;
  } Cases[] = {
      {"zrc_abs", -Tiny, 0, 0x00000000u, Bits(Tiny)},
      {"fabs", -Tiny, 0, 0x00000000u, Bits(Tiny)},
      {"fabs", -2.5f, 0, Bits(2.5f), Bits(2.5f)},
      {"min", Least, 1.0f, 0x00000000u, Bits(Least)},
      {"min", -Least, 0.0f, 0x80000000u, Bits(-Least)},
      {"min", 0.0f, -Tiny, 0x00000000u, Bits(-Tiny)},
      {"min", NAN, Tiny, 0x00000000u, Bits(Tiny)},
      {"min", -1.0f, Tiny, Bits(-1.0f), Bits(-1.0f)},
      {"max", -Tiny, -1.0f, 0x80000000u, Bits(-Tiny)},
      {"max", -0.0f, 0.0f, 0x80000000u, 0x80000000u},
      {"max", Tiny, NAN, 0x00000000u, Bits(Tiny)},
  };
  for (const Case &C : Cases) {
    // The first letter of the name decides the signature, so a new two-operand function must start
    // with m and a unary one must not.
    bool Unary = C.Fn[0] != 'm';
    auto Run = [&] {
      return Bits(Unary ? Bench.call<float(float)>(C.Fn, C.X)
                        : Bench.call<float(float, float)>(C.Fn, C.X, C.Y));
    };
    EXPECT_EQ(Run(), C.Kept) << C.Fn << "(" << C.X << ", " << C.Y << ")";
    // Flushing lasts until the end of the iteration. The unflushed run has to come before it, and
    // the next case relies on the scope having ended.
    vxbench::FlushScope Flush;
    EXPECT_EQ(Run(), C.Flushed)
        << C.Fn << "(" << C.X << ", " << C.Y << ") flushed";
  }
  // Flushed, the lanes become min(0, 1) = 0, min(-0, 0) = -0, min(3, 0) = 0 and min(-0, 0) = -0,
  // with the first operand winning the two ties.
  alignas(16) float X[4] = {Least, -Tiny, 3.0f, -0.0f};
  alignas(16) float Y[4] = {1.0f, 0.0f, Tiny, 0.0f};
  alignas(16) float R[4];
  {
    vxbench::FlushScope Flush;
    Bench.call<void(float *, float *, float *)>("min4", R, X, Y);
  }
  EXPECT_EQ(
      (std::vector<uint32_t>{Bits(R[0]), Bits(R[1]), Bits(R[2]), Bits(R[3])}),
      (std::vector<uint32_t>{0u, 0x80000000u, 0u, 0x80000000u}));
}

TEST_F(TargetModels, WorkItemBurstAndCopyModels) {
  // The order matches the rows of Want below, which are found by the same index.
  const std::pair<const char *, kvt::VxIntrinsic> Queries[] = {
      {"gid", kvt::zrc_ugetglobalid},   {"lid", kvt::zrc_ugetlocalid},
      {"grp", kvt::zrc_ugetgroupid},    {"lsz", kvt::zrc_ugetlocalsize},
      {"gsz", kvt::zrc_ugetglobalsize}, {"off", kvt::zrc_ugetglobaloffset},
  };
  for (const auto &Q : Queries)
    define(Q.first, I32, {I32}, [&](IRBuilder<> &B, ArrayRef<Value *> A) {
      return call(B, Q.second, {}, {A[0]});
    });
  Type *G32 = PointerType::get(I32, 1), *L32 = PointerType::get(I32, 3);
  Type *V16 = FixedVectorType::get(I32, 16), *P16 = V16->getPointerTo();
  define("burst", Type::getVoidTy(Ctx), {G32, P16, G32},
         [&](IRBuilder<> &B, ArrayRef<Value *> A) -> Value * {
           // The operands after the pointer are a count and then a starting element: 5 words from
           // index 2 here, and 3 words to index 1 in the store.
           Value *Words = call(B, kvt::zrc_burstload, {V16, G32},
                               {A[0], B.getInt32(5), B.getInt32(2)});
           B.CreateStore(Words, A[1]);
           call(B, kvt::zrc_burststore, {G32, V16},
                {A[2], B.getInt32(3), B.getInt32(1), Words});
           return nullptr;
         });
  define("copy", Type::getVoidTy(Ctx), {L32, G32, G32},
         [&](IRBuilder<> &B, ArrayRef<Value *> A) -> Value * {
           // Work-items read the local buffer right after this, so the barrier that follows is
           // what makes the six copied words available to them.
           call(B, kvt::zrc_asynccopy, {L32, G32}, {A[0], A[1], B.getInt32(6)});
           Value *Lid = call(B, kvt::zrc_ugetlocalid, {}, {B.getInt32(0)});
           Function *Barrier = cast<Function>(
               M.getOrInsertFunction("_Z7barrierj", Type::getVoidTy(Ctx), I32)
                   .getCallee());
           B.CreateCall(Barrier, {B.getInt32(1)});
           Value *V = B.CreateLoad(I32, B.CreateGEP(I32, A[0], Lid));
           B.CreateStore(V, B.CreateGEP(I32, A[2], Lid));
           return nullptr;
         });
  ASSERT_EQ(vxtest::verify(M), "");
  vxbench::ExecutionBench Bench(M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();

  vxbench::WorkItem W;
  W.Dims = 2;
  W.GlobalId = {{13, 2, 0}};
  W.LocalId = {{5, 2, 0}};
  W.GroupId = {{1, 0, 0}};
  W.LocalSize = {{8, 4, 1}};
  W.GlobalSize = {{64, 4, 1}};
  W.GlobalOffset = {{0, 0, 0}};
  vxbench::setCurrentWorkItem(W);
  const uint32_t Want[][2] = {{13, 2}, {5, 2}, {1, 0}, {8, 4}, {64, 4}, {0, 0}};
  for (unsigned I = 0; I < 6; ++I)
    for (uint32_t D = 0; D < 2; ++D)
      EXPECT_EQ(Bench.call<uint32_t(uint32_t)>(Queries[I].first, D), Want[I][D])
          << Queries[I].first << " " << D;
  vxbench::setCurrentWorkItem(vxbench::WorkItem());

  std::vector<uint32_t> Src = {10, 11, 12, 13, 14, 15, 16, 17, 18};
  // A vector of sixteen i32 is stored here, which needs 64-byte alignment.
  alignas(64) uint32_t Loaded[16];
  std::vector<uint32_t> Stored(6, 0);
  Bench.call<void(uint32_t *, uint32_t *, uint32_t *)>("burst", Src.data(),
                                                       Loaded, Stored.data());
  // Five words were asked for, starting at Src[2]. Lane 5 must be 0, not the 17 that follows in
  // Src.
  EXPECT_EQ(std::vector<uint32_t>(Loaded, Loaded + 6),
            (std::vector<uint32_t>{12, 13, 14, 15, 16, 0}));
  // The zeros around the three stored words show that the burst wrote nothing outside its range.
  EXPECT_EQ(Stored, (std::vector<uint32_t>{0, 12, 13, 14, 0, 0}));

  std::vector<uint32_t> Local(6, 0), Out(6, 0);
  // The group has six work-items and each passes one word on, so Out shows the whole copy.
  Bench.launch("copy", vxbench::NDRange({6}, {6}), Local.data(), Src.data(),
               Out.data());
  EXPECT_EQ(Out, std::vector<uint32_t>(Src.begin(), Src.begin() + 6));
}

} // namespace

namespace {

// A target intrinsic whose role is not known well enough has no model: the
// bench says so instead of running something made up.
TEST(ExecutionBench, NamesIntrinsicsWithoutAModel) {
  LLVMContext Ctx;
  Module M("missing", Ctx);
  Type *F32 = Type::getFloatTy(Ctx);
  Function *F = Function::Create(FunctionType::get(F32, {F32}, false),
                                 GlobalValue::ExternalLinkage, "f", M);
  IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
  Function *Dsx = kvt::getOrDeclareVxIntrinsic(M, kvt::zrc_dsx, {F32});
  ASSERT_TRUE(Dsx);
  B.CreateRet(B.CreateCall(Dsx, {F->getArg(0)}));
  vxbench::ExecutionBench Bench(M);
  // The bench still constructs without complaint. The missing model comes to light when a function
  // that needs it is looked up.
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  EXPECT_EQ(Bench.lookup("f"), nullptr);
  // The message is expected to carry the declared name, overload suffix included, so it is taken
  // from the declaration.
  EXPECT_NE(Bench.error().find("no host model for: " + Dsx->getName().str()),
            std::string::npos)
      << Bench.error();
}

} // namespace
