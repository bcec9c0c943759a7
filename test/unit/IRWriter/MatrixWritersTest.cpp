//===- MatrixWritersTest.cpp - GLSL matrix built-ins on the bench ---------===//
//
// One fixture module defines the matrix types of every shape in the three
// layouts (std140 columns carry a second field) and declares every
// operation of every shape, ":m" and ":h"; each declaration is called by a
// wrapper that builds its arguments from float arrays and stores its result
// flat. The written bodies run on the bench against host references of the
// GLSL definitions over seeded random matrices.
//
//===----------------------------------------------------------------------===//

#include "WriterHarness.h"

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "test/bench/ExecutionBench.h"
#include "test/common/ParseIR.h"
#include "utility/InvalidInput.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Std430 and Packed columns have the same one-vector body and differ only in the struct name;
// Std140 columns add a trailing float. The layout therefore has to travel with a type, since the
// text of the IR tells the first two apart by name alone.
enum class Layout { Std430, Std140, Packed };

// Std430 is the plain case and gives an empty suffix, so its types are spelled %matrix2x3 and
// %col3, while the others read %matrix2x3std140 or %col3packed.
const char *suffix(Layout L) {
  return L == Layout::Std140 ? "std140" : L == Layout::Packed ? "packed" : "";
}

// An operand or result: a matrix C x R, a vector of N lanes, a float, or an
// i32 (results only).
struct Kind {
  // K selects which of the following fields count: a matrix uses C, R and L, a vector keeps its
  // lane count in R and leaves C at 0, and a scalar or integer uses none of them.
  enum { Matrix, Vector, Scalar, Int } K;
  unsigned C = 0, R = 0;
  Layout L = Layout::Std430;
  // The number of float-sized slots the value takes in the flat arrays: mat(4, 3) gives 12 and
  // vec(3) gives 3. An i32 also counts as one slot. The extra std140 field is not counted, because
  // the wrappers neither load nor store it.
  unsigned floats() const { return K == Matrix ? C * R : K == Vector ? R : 1; }
};
Kind mat(unsigned C, unsigned R, Layout L = Layout::Std430) {
  return {Kind::Matrix, C, R, L};
}
Kind vec(unsigned N) { return {Kind::Vector, 0, N, Layout::Std430}; }
Kind scalar() { return {Kind::Scalar, 0, 0, Layout::Std430}; }
Kind integer() { return {Kind::Int, 0, 0, Layout::Std430}; }

// The spelling must agree with the names matrixTypes() defines, otherwise the parsed module would
// refer to an undefined type. mat(3, 2, Layout::Std140) becomes %matrix3x2std140.
std::string typeOf(const Kind &K) {
  switch (K.K) {
  case Kind::Matrix:
    return "%matrix" + std::to_string(K.C) + "x" + std::to_string(K.R) +
           suffix(K.L);
  case Kind::Vector:
    return "<" + std::to_string(K.R) + " x float>";
  case Kind::Scalar:
    return "float";
  case Kind::Int:
    return "i32";
  }
  // No enumerator gets here; the line gives the function a value on the path after the switch.
  return "";
}

// A flat host reference: operands flat, column-major; result flat.
using Reference = std::function<void(const float *, const float *, float *)>;

// One operation under test. Ref may be null: caseText() reads only the name and the kinds, and the
// tests that pass nullptr check the results themselves.
struct Case {
  std::string Name; // without ":m" / ":h"
  std::vector<Kind> Ops;
  Kind Result;
  Reference Ref;
};

// The text of all matrix types: every shape, every layout.
std::string matrixTypes() {
  // For two columns of three rows in std140 the loops yield "%matrix2x3std140 = type { [2 x
  // %col3std140] }", so a column is reached by index path 0, C and its vector by 0, C, 0. load()
  // and store() depend on that nesting.
  std::string T;
  for (unsigned R = 2; R <= 4; ++R) {
    std::string V = "<" + std::to_string(R) + " x float>";
    T += "%col" + std::to_string(R) + " = type { " + V + " }\n";
    T += "%col" + std::to_string(R) + "std140 = type { " + V + ", float }\n";
    T += "%col" + std::to_string(R) + "packed = type { " + V + " }\n";
  }
  for (unsigned C = 2; C <= 4; ++C)
    for (unsigned R = 2; R <= 4; ++R)
      for (Layout L : {Layout::Std430, Layout::Std140, Layout::Packed})
        T += "%matrix" + std::to_string(C) + "x" + std::to_string(R) +
             suffix(L) + " = type { [" + std::to_string(C) + " x %col" +
             std::to_string(R) + suffix(L) + "] }\n";
  return T;
}

// Collects the instructions of one function body. Each helper appends its text to Body and the
// loaders return the SSA name that holds the value, so the order of the calls is the order of the
// instructions. Names are unique only within one object, which is why a wrapper gets its own.
class Text {
public:
  std::string Body;
  std::string fresh() { return "%v" + std::to_string(N++); }

  std::string loadFloat(const std::string &Ptr, unsigned I) {
    std::string P = fresh(), V = fresh();
    Body += "  " + P + " = getelementptr float, float* " + Ptr + ", i32 " +
            std::to_string(I) + "\n";
    Body += "  " + V + " = load float, float* " + P + "\n";
    return V;
  }
  // Base counts floats, so column 2 of a three-row matrix starts at 6. Lanes are loaded one at a
  // time because the host arrays promise only float alignment; a whole-vector load without an
  // explicit alignment would assume the larger one of the vector type.
  std::string loadVector(const std::string &Ptr, unsigned N0, unsigned Base) {
    std::string Acc = "undef";
    std::string T = "<" + std::to_string(N0) + " x float>";
    for (unsigned I = 0; I < N0; ++I) {
      std::string E = loadFloat(Ptr, Base + I), V = fresh();
      Body += "  " + V + " = insertelement " + T + " " + Acc + ", float " + E +
              ", i32 " + std::to_string(I) + "\n";
      // The next insert must build on this one; the last name in the chain holds the complete
      // vector.
      Acc = V;
    }
    return Acc;
  }
  // Accepts matrices, vectors and floats. Anything that is not a scalar or vector takes the matrix
  // path below, so an Int operand must not be passed.
  std::string load(const Kind &K, const std::string &Ptr) {
    if (K.K == Kind::Scalar)
      return loadFloat(Ptr, 0);
    if (K.K == Kind::Vector)
      return loadVector(Ptr, K.R, 0);
    std::string MT = typeOf(K);
    std::string Col = "%col" + std::to_string(K.R) + suffix(K.L);
    std::string Acc = "undef";
    for (unsigned C = 0; C < K.C; ++C) {
      std::string V = loadVector(Ptr, K.R, C * K.R), S = fresh(), M = fresh();
      // Only field 0 of the column is filled. For std140 the second field thus stays undef on the
      // way into the operation under test.
      Body += "  " + S + " = insertvalue " + Col + " undef, <" +
              std::to_string(K.R) + " x float> " + V + ", 0\n";
      // Index 0 enters the struct's single array field and C picks the column in it.
      Body += "  " + M + " = insertvalue " + MT + " " + Acc + ", " + Col + " " +
              S + ", 0, " + std::to_string(C) + "\n";
      Acc = M;
    }
    return Acc;
  }
  void storeFloat(const std::string &V, unsigned I) {
    std::string P = fresh();
    Body += "  " + P + " = getelementptr float, float* %out, i32 " +
            std::to_string(I) + "\n";
    Body += "  store float " + V + ", float* " + P + "\n";
  }
  void storeVector(const std::string &V, unsigned N0, unsigned Base) {
    for (unsigned I = 0; I < N0; ++I) {
      std::string E = fresh();
      Body += "  " + E + " = extractelement <" + std::to_string(N0) +
              " x float> " + V + ", i32 " + std::to_string(I) + "\n";
      storeFloat(E, Base + I);
    }
  }
  // The inverse of load(), writing to %out with the same flat column-major numbering, so a result
  // can be compared slot by slot with what a Reference wrote.
  void store(const Kind &K, const std::string &V) {
    switch (K.K) {
    case Kind::Scalar:
      storeFloat(V, 0);
      return;
    case Kind::Int: {
      std::string P = fresh();
      // The pointer is cast rather than the value converted, so the 32 bits arrive unchanged and
      // the host can read them back as an int32_t.
      Body += "  " + P + " = bitcast float* %out to i32*\n";
      Body += "  store i32 " + V + ", i32* " + P + "\n";
      return;
    }
    case Kind::Vector:
      storeVector(V, K.R, 0);
      return;
    case Kind::Matrix:
      for (unsigned C = 0; C < K.C; ++C) {
        std::string Col = fresh();
        // The path 0, C, 0 goes through the array and the column to its vector, which skips the
        // second field of a std140 column.
        Body += "  " + Col + " = extractvalue " + typeOf(K) + " " + V +
                ", 0, " + std::to_string(C) + ", 0\n";
        storeVector(Col, K.R, C * K.R);
      }
      return;
    }
  }

private:
  unsigned N = 0;
};

// Declarations of Name + ":m" and ":h" with wrappers "<index>m", "<index>h".
std::string caseText(const Case &C, unsigned Index) {
  // Index must be unique within a module, as it names the wrappers: case 5 gives @w5m and @w5h.
  std::string Out;
  for (const char *Tag : {"m", "h"}) {
    // The quotes are required, since a colon cannot appear in an unquoted LLVM identifier.
    std::string Callee = "@\"" + C.Name + ":" + Tag + "\"";
    std::string Params;
    for (const Kind &K : C.Ops)
      Params += (Params.empty() ? "" : ", ") + typeOf(K);
    Out += "declare " + typeOf(C.Result) + " " + Callee + "(" + Params + ")\n";
    Text T;
    std::string Args;
    for (unsigned I = 0; I < C.Ops.size(); ++I)
      Args += (Args.empty() ? "" : ", ") + typeOf(C.Ops[I]) + " " +
              T.load(C.Ops[I], "%a" + std::to_string(I));
    // By now the operand loads have been appended to the body, so the call emitted next can use
    // their names.
    std::string R = T.fresh();
    T.Body += "  " + R + " = call " + typeOf(C.Result) + " " + Callee + "(" +
              Args + ")\n";
    T.store(C.Result, R);
    // The signature is the same for every case, so one host function type can call them all. A
    // unary operation simply leaves %a1 unread, and the tests may pass any pointer there.
    Out += "define void @w" + std::to_string(Index) + Tag +
           "(float* %a0, float* %a1, float* %out) {\n" + T.Body +
           "  ret void\n}\n";
  }
  return Out;
}

// Host references: flat column-major operands.
float at(const float *M, unsigned R, unsigned Col, unsigned Row) {
  // R is the number of rows, that is the stride between columns: in a 4x3 matrix column 2, row 1
  // is element 2 * 3 + 1 = 7.
  return M[Col * R + Row];
}

// GLSL allows division 2.5 ulp; the target multiplies by the correctly
// rounded reciprocal, and so does the bench.
float divide(float X, float Y) { return X * float(1.0 / double(Y)); }

std::string shape(unsigned C, unsigned R) {
  return std::to_string(C) + "x" + std::to_string(R);
}

// A shape is C columns by R rows, as in GLSL's matCxR. Nine shapes give 20 cases each, plus a
// packed conversion for the three shapes with three rows, 183 in total. The position of a case in
// the returned vector later becomes its wrapper number.
std::vector<Case> allCases() {
  std::vector<Case> Cases;
  for (unsigned C = 2; C <= 4; ++C)
    for (unsigned R = 2; R <= 4; ++R) {
      std::string S = shape(C, R), M = "m" + S;
      unsigned N = C * R;
      auto Elementwise = [&](const char *Op,
                             std::function<float(float, float)> F) {
        // The stored reference takes N and F by value because it outlives this loop iteration; the
        // enclosing helper can capture by reference since it is called only within it.
        Cases.push_back({std::string(Op) + "_" + M + "_" + M,
                         {mat(C, R), mat(C, R)},
                         mat(C, R),
                         [N, F](const float *A, const float *B, float *O) {
                           for (unsigned K = 0; K < N; ++K)
                             O[K] = F(A[K], B[K]);
                         }});
      };
      Elementwise("fadd", [](float X, float Y) { return X + Y; });
      Elementwise("fsub", [](float X, float Y) { return X - Y; });
      Elementwise("fdiv", divide);
      Elementwise("matrixCompMult", [](float X, float Y) { return X * Y; });
      auto WithScalar = [&](const char *Op, bool ScalarFirst,
                            std::function<float(float, float)> F) {
        // Built first for the matrix-then-scalar order, with the matrix in A and the scalar in
        // B[0].
        Case K{std::string(Op) + (ScalarFirst ? "_f_" + M : "_" + M + "_f"),
               {mat(C, R), scalar()},
               mat(C, R),
               [N, F](const float *A, const float *B, float *O) {
                 for (unsigned I = 0; I < N; ++I)
                   O[I] = F(A[I], B[0]);
               }};
        // With the scalar in front, the operands change places and so do the arrays: the scalar
        // now arrives in A[0] and the matrix in B. The reference has to be replaced along with the
        // kinds, or it would read the wrong array.
        if (ScalarFirst)
          std::swap(K.Ops[0], K.Ops[1]),
              K.Ref = [N, F](const float *A, const float *B, float *O) {
                for (unsigned I = 0; I < N; ++I)
                  O[I] = F(B[I], A[0]);
              };
        Cases.push_back(K);
      };
      WithScalar("fadd", false, [](float E, float S) { return E + S; });
      WithScalar("fsub", false, [](float E, float S) { return E - S; });
      WithScalar("fadd", true, [](float E, float S) { return E + S; });
      // F receives the element first whatever the operand order, so scalar minus matrix is written
      // S - E.
      WithScalar("fsub", true, [](float E, float S) { return S - E; });
      WithScalar("fdiv", false, divide);
      WithScalar("fmul", false, [](float E, float S) { return E * S; });
      WithScalar("fmul", true, [](float E, float S) { return E * S; });
      // m * v: v has C lanes, the result R; a sum from the first product on.
      Cases.push_back({"fmul_" + M + "_v" + std::to_string(C),
                       {mat(C, R), vec(C)},
                       vec(R),
                       [C, R](const float *A, const float *V, float *O) {
                         for (unsigned Row = 0; Row < R; ++Row) {
                           // Results are compared bit for bit, so the order of the additions is
                           // part of the reference: ((p0 + p1) + p2) + p3 may round differently
                           // from another grouping. Starting from 0 would also turn a sum of
                           // negative zeros into +0.
                           float Sum = at(A, R, 0, Row) * V[0];
                           for (unsigned K = 1; K < C; ++K)
                             Sum = at(A, R, K, Row) * V[K] + Sum;
                           O[Row] = Sum;
                         }
                       }});
      Cases.push_back({"fmul_v" + std::to_string(R) + "_" + M,
                       {vec(R), mat(C, R)},
                       vec(C),
                       [C, R](const float *V, const float *A, float *O) {
                         for (unsigned Col = 0; Col < C; ++Col) {
                           // Each result lane is the dot product of the vector with one column, so
                           // the running index walks the rows and the result has C lanes.
                           float Sum = at(A, R, Col, 0) * V[0];
                           for (unsigned K = 1; K < R; ++K)
                             Sum = at(A, R, Col, K) * V[K] + Sum;
                           O[Col] = Sum;
                         }
                       }});
      // The right operand must have as many rows as the left has columns, which leaves only its
      // column count free. With C = 3, R = 2 and C2 = 4 the name is fmul_m3x2_m4x3 and the result
      // has four columns of two rows.
      for (unsigned C2 = 2; C2 <= 4; ++C2)
        Cases.push_back({"fmul_" + M + "_m" + shape(C2, C),
                         {mat(C, R), mat(C2, C)},
                         mat(C2, R),
                         [C, R, C2](const float *A, const float *B, float *O) {
                           for (unsigned I = 0; I < R; ++I)
                             for (unsigned J = 0; J < C2; ++J) {
                               float Sum = at(A, R, 0, I) * at(B, C, J, 0);
                               for (unsigned K = 1; K < C; ++K)
                                 Sum = at(A, R, K, I) * at(B, C, J, K) + Sum;
                               // The product keeps the left operand's row count, so its columns
                               // are R apart, whereas B above is read with stride C.
                               O[J * R + I] = Sum;
                             }
                         }});
      Cases.push_back({"transpose_" + M,
                       {mat(C, R)},
                       mat(R, C),
                       [C, R](const float *A, const float *, float *O) {
                         // The result has C rows, hence the stride C on the output side. For m2x3,
                         // column 0, row 1 moves from element 1 to element 1 * 2 + 0 = 2.
                         for (unsigned Col = 0; Col < C; ++Col)
                           for (unsigned Row = 0; Row < R; ++Row)
                             O[Row * C + Col] = at(A, R, Col, Row);
                       }});
      // The first vector supplies the rows and the second the columns, so the sizes in the name
      // run opposite to those of the matrix: outerProduct_v3_v2 returns a 2x3 matrix.
      Cases.push_back(
          {"outerProduct_v" + std::to_string(R) + "_v" + std::to_string(C),
           {vec(R), vec(C)},
           mat(C, R),
           [C, R](const float *A, const float *B, float *O) {
             for (unsigned J = 0; J < C; ++J)
               for (unsigned I = 0; I < R; ++I)
                 O[J * R + I] = A[I] * B[J];
           }});
      // Layout conversions move no element.
      auto Copy = [N](const float *A, const float *, float *O) {
        // A plain copy suffices for any pair of layouts because the flat arrays hold just the
        // matrix elements, without the std140 extra field.
        std::memcpy(O, A, N * sizeof(float));
      };
      Cases.push_back({"layoutStd430_" + M + "_s",
                       {mat(C, R, Layout::Std140)},
                       mat(C, R),
                       Copy});
      Cases.push_back({"layoutStd140_" + M + "_p",
                       {mat(C, R, Layout::Packed)},
                       mat(C, R, Layout::Std140),
                       Copy});
      // Packed conversions are declared only for three-row matrices. Other row counts match no row
      // of the matrix table, as the last entries of RowNames check, and prepare() would report
      // them as having no body.
      if (R == 3)
        Cases.push_back({"layoutPacked_" + M + "_s",
                         {mat(C, R, Layout::Std140)},
                         mat(C, R, Layout::Packed),
                         Copy});
    }
  return Cases;
}

// Members are destroyed in reverse order, which is needed here: the module has to go before the
// context that owns its types.
struct Fixture {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<vxbench::ExecutionBench> Bench;
};

// Writes the bodies of the module (the GLSL tables) and compiles it.
void prepare(Fixture &F, const std::string &Decls) {
  // Bodies have to be written and verified before the bench is built from the module. A failed
  // ASSERT leaves only this function, so callers must check HasFatalFailure() before they touch
  // F.M or F.Bench, either of which may still be null.
  F.M = vxtest::parseIR(F.Ctx, matrixTypes() + Decls);
  ASSERT_TRUE(F.M);
  irwtest::runWriter(*F.M, {&GLSLMatrixBuiltinTable});
  ASSERT_EQ(vxtest::verify(*F.M), "");
  for (Function &Fn : *F.M)
    if (Fn.getName().contains(':')) {
      // The colon in the name singles out the built-ins; the wrappers are named like w5m and have
      // none. Both checks are non-fatal, so one run lists every built-in that was left without a
      // body or was marked as invalid input.
      EXPECT_FALSE(Fn.isDeclaration()) << Fn.getName().str() << " has no body";
      EXPECT_FALSE(Fn.hasFnAttribute(Utility::InvalidInputAttribute))
          << Fn.getName().str();
    }
  F.Bench = std::make_unique<vxbench::ExecutionBench>(*F.M);
  ASSERT_TRUE(F.Bench->ok()) << F.Bench->error();
}

using Wrapper = void(float *, float *, float *);

// The engine is taken by reference and advances, so successive calls give different values while a
// fixed seed repeats the whole sequence. Values lie in the half-open range from Lo to Hi.
void fillRandom(std::mt19937 &G, float *P, unsigned N, float Lo, float Hi) {
  std::uniform_real_distribution<float> D(Lo, Hi);
  for (unsigned I = 0; I < N; ++I)
    P[I] = D(G);
}

// Stricter than ==: it tells -0 from +0, and it accepts two NaNs if their bits agree.
bool sameBits(float A, float B) { return std::memcmp(&A, &B, 4) == 0; }

// Runs each case in both precisions over eight rounds and demands bit-identical results, so a body
// that merely reorders a sum can fail here. The relaxed bodies are held to the same bits as the
// others.
TEST(MatrixWriters, EveryOperationOfEveryShapeMatchesTheReference) {
  std::vector<Case> Cases = allCases();
  std::string Decls;
  for (unsigned I = 0; I < Cases.size(); ++I)
    Decls += caseText(Cases[I], I);
  Fixture F;
  prepare(F, Decls);
  if (HasFatalFailure())
    return;
  // ":m" bodies are relaxed throughout, ":h" bodies nowhere.
  for (const Function &Fn : *F.M) {
    StringRef Name = Fn.getName();
    if (!Name.endswith(":m") && !Name.endswith(":h"))
      continue;
    bool Relaxed = Name.endswith(":m");
    // Only floating-point math operations are examined. Instructions that just move lanes, such as
    // insertelement, are not FPMathOperators and may go without the metadata.
    for (const Instruction &I : instructions(Fn))
      if (isa<FPMathOperator>(&I))
        EXPECT_EQ(I.getMetadata("KVT::RelaxedPrecision") != nullptr, Relaxed)
            << Name.str();
  }
  std::mt19937 G(49);
  for (unsigned I = 0; I < Cases.size(); ++I)
    for (const char *Tag : {"m", "h"})
      for (unsigned Round = 0; Round < 8; ++Round) {
        SCOPED_TRACE(Cases[I].Name + ":" + Tag);
        // Sixteen floats hold the largest shape, 4x4. Smaller operands use the front of the array.
        float A[16], B[16], Got[16], Want[16];
        fillRandom(G, A, 16, -2, 2);
        // B is the divisor in the division cases, so its magnitude is kept at 0.25 or more; with A
        // between -2 and 2 a quotient stays within 8.
        fillRandom(G, B, 16, 0.25f, 2);
        // Odd rounds negate B, which brings in negative divisors without letting any value come
        // near zero.
        if (Round & 1)
          for (float &X : B)
            X = -X;
        std::memset(Got, 0, sizeof(Got));
        std::memset(Want, 0, sizeof(Want));
        F.Bench->call<Wrapper>("w" + std::to_string(I) + Tag, A, B, Got);
        Cases[I].Ref(A, B, Want);
        for (unsigned K = 0; K < Cases[I].Result.floats(); ++K)
          ASSERT_TRUE(sameBits(Got[K], Want[K]))
              << "element " << K << ": " << Got[K] << " for " << Want[K];
      }
}

// Compare and compare-not-equal on equal matrices, a last element apart,
// and a NaN in any position.
TEST(MatrixWriters, CompareIsOrderedAndNotEqualUnordered) {
  std::string Decls;
  std::vector<std::pair<unsigned, unsigned>> Shapes;
  for (unsigned C = 2; C <= 4; ++C)
    for (unsigned R = 2; R <= 4; ++R) {
      std::string M = "m" + shape(C, R);
      unsigned I = Shapes.size();
      Shapes.push_back({C, R});
      Decls += caseText({"compare_" + M + "_" + M,
                         {mat(C, R), mat(C, R)},
                         integer(),
                         nullptr},
                        2 * I);
      Decls += caseText({"compareneq_" + M + "_" + M,
                         {mat(C, R), mat(C, R)},
                         integer(),
                         nullptr},
                        2 * I + 1);
    }
  Fixture F;
  prepare(F, Decls);
  if (HasFatalFailure())
    return;
  auto Run = [&](unsigned Index, const char *Tag, float *A, float *B) {
    // The start value is neither of the two expected answers, so a wrapper that stores nothing
    // cannot pass by accident.
    int32_t R = 7;
    F.Bench->call<Wrapper>("w" + std::to_string(Index) + Tag, A, B,
                           reinterpret_cast<float *>(&R));
    return R;
  };
  std::mt19937 G(7);
  for (unsigned S = 0; S < Shapes.size(); ++S)
    for (const char *Tag : {"m", "h"}) {
      unsigned N = Shapes[S].first * Shapes[S].second;
      SCOPED_TRACE("shape " + shape(Shapes[S].first, Shapes[S].second) + Tag);
      float A[16], B[16];
      fillRandom(G, A, 16, -1, 1);
      std::memcpy(B, A, sizeof(A));
      // True is reported as -1, all bits set, and false as 0. Equal matrices therefore give -1 for
      // compare and 0 for compareneq.
      EXPECT_EQ(Run(2 * S, Tag, A, B), -1);
      EXPECT_EQ(Run(2 * S + 1, Tag, A, B), 0);
      // Only the last element differs, which catches a body that stops before the final column or
      // lane. Adding 1 to a value between -1 and 1 is sure to change it.
      B[N - 1] += 1;
      EXPECT_EQ(Run(2 * S, Tag, A, B), 0);
      EXPECT_EQ(Run(2 * S + 1, Tag, A, B), -1);
      for (unsigned K = 0; K < N; ++K)
        for (float *Where : {A, B}) {
          // B is refreshed before the NaN goes in, so just one side holds it, and the difference
          // added above is gone. A NaN equals nothing, so compare must answer false and compareneq
          // true even though the other elements agree.
          std::memcpy(B, A, sizeof(A));
          float Saved = Where[K];
          Where[K] = NAN;
          EXPECT_EQ(Run(2 * S, Tag, A, B), 0) << "NaN at " << K;
          EXPECT_EQ(Run(2 * S + 1, Tag, A, B), -1) << "NaN at " << K;
          // A is the source of the next copy; a NaN left in it would spread to B and to the later
          // positions.
          Where[K] = Saved;
        }
    }
}

// Gaussian elimination with partial pivoting, in double so that its own error is small beside that
// of the float result. For {1, 2, 3, 4} the rows are (1, 3) and (2, 4); the swap makes Det -1, the
// pivot 2 makes it -2, and the remaining pivot 3 - 0.5 * 4 = 1 leaves -2. N must not exceed 4.
double hostDeterminant(const float *M, unsigned N) {
  double A[4][4];
  for (unsigned C = 0; C < N; ++C)
    for (unsigned R = 0; R < N; ++R)
      A[R][C] = M[C * N + R];
  double Det = 1;
  for (unsigned K = 0; K < N; ++K) {
    unsigned P = K;
    for (unsigned I = K + 1; I < N; ++I)
      if (std::fabs(A[I][K]) > std::fabs(A[P][K]))
        P = I;
    // The largest candidate is zero, so the matrix is singular. Leaving here also avoids dividing
    // by the pivot below.
    if (A[P][K] == 0)
      return 0;
    if (P != K) {
      for (unsigned J = 0; J < N; ++J)
        std::swap(A[P][J], A[K][J]);
      // Exchanging two rows flips the sign of the determinant.
      Det = -Det;
    }
    Det *= A[K][K];
    for (unsigned I = K + 1; I < N; ++I) {
      double F = A[I][K] / A[K][K];
      for (unsigned J = K; J < N; ++J)
        A[I][J] -= F * A[K][J];
    }
  }
  return Det;
}

// Numbers the wrappers by size: w0 and w1 are determinant and inverse of 2x2, w2 and w3 of 3x3, w4
// and w5 of 4x4. The tests below rely on this, some with the names written out.
std::string squareDecls() {
  std::string D;
  for (unsigned N = 2; N <= 4; ++N) {
    std::string M = "m" + shape(N, N);
    D += caseText({"determinant_" + M, {mat(N, N)}, scalar(), nullptr},
                  2 * (N - 2));
    D += caseText({"inverse_" + M, {mat(N, N)}, mat(N, N), nullptr},
                  2 * (N - 2) + 1);
  }
  return D;
}

TEST(MatrixWriters, DeterminantAndInverseOfWellConditionedMatrices) {
  Fixture F;
  prepare(F, squareDecls());
  if (HasFatalFailure())
    return;
  std::mt19937 G(4960);
  for (unsigned N = 2; N <= 4; ++N)
    for (const char *Tag : {"m", "h"})
      for (unsigned Round = 0; Round < 50; ++Round) {
        SCOPED_TRACE(std::to_string(N) + Tag + " round " +
                     std::to_string(Round));
        // 2I plus a perturbation of norm at most 1: condition at most 3.
        float A[16], Det, Inv[16];
        fillRandom(G, A, 16, -0.25f, 0.25f);
        // K * N + K steps along the diagonal of an N x N matrix stored flat.
        for (unsigned K = 0; K < N; ++K)
          A[K * N + K] += 2;
        // Both operations are unary, so the second argument is only a placeholder for the unread
        // %a1.
        F.Bench->call<Wrapper>("w" + std::to_string(2 * (N - 2)) + Tag, A, A,
                               &Det);
        // The tolerance is relative, since the determinant grows with the size: near 4 for 2x2 and
        // near 16 for 4x4.
        EXPECT_NEAR(Det, hostDeterminant(A, N), 1e-5 * std::fabs(Det));
        F.Bench->call<Wrapper>("w" + std::to_string(2 * (N - 2) + 1) + Tag, A,
                               A, Inv);
        // The inverse is judged by how far A times Inv is from the identity, taking the worst
        // element. The sums are in double so that the check adds little rounding of its own. An
        // absolute bound fits because the targets are 0 and 1.
        double Worst = 0;
        for (unsigned Row = 0; Row < N; ++Row)
          for (unsigned Col = 0; Col < N; ++Col) {
            double S = 0;
            for (unsigned K = 0; K < N; ++K)
              S += double(A[K * N + Row]) * Inv[Col * N + K];
            Worst = std::max(Worst, std::fabs(S - (Row == Col ? 1 : 0)));
          }
        EXPECT_LE(Worst, 1e-5);
      }
}

TEST(MatrixWriters, DeterminantAndInverseExamples) {
  Fixture F;
  prepare(F, squareDecls());
  if (HasFatalFailure())
    return;
  for (const char *Tag : {"m", "h"}) {
    // Column-major, so the columns are (1, 2) and (3, 4) and the determinant is 1 * 4 - 3 * 2 =
    // -2. The remaining elements are zero and go unread.
    float A[16] = {1, 2, 3, 4}, Det, Inv[16];
    F.Bench->call<Wrapper>(std::string("w0") + Tag, A, A, &Det);
    EXPECT_EQ(Det, -2.0f);
    F.Bench->call<Wrapper>(std::string("w1") + Tag, A, A, Inv);
    // The adjugate 4, -2, -3, 1 times -0.5. The factor is a power of two, so every product is
    // exact and the bits can be compared.
    const float Want2[4] = {-2, 1, 1.5f, -0.5f};
    for (unsigned K = 0; K < 4; ++K)
      EXPECT_TRUE(sameBits(Inv[K], Want2[K])) << K << ": " << Inv[K];

    // The identity's odd lanes take the negated reciprocal: -0.
    float I3[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    F.Bench->call<Wrapper>(std::string("w3") + Tag, I3, I3, Inv);
    for (unsigned K = 0; K < 9; ++K) {
      // Lanes 0, 4 and 8 are the diagonal, the odd lanes 1, 3, 5 and 7 carry the negative zero,
      // and the even lanes 2 and 6 a positive one. Plain equality would not tell the zeros apart.
      float Want = K % 4 == 0 ? 1.0f : (K & 1) ? -0.0f : 0.0f;
      EXPECT_TRUE(sameBits(Inv[K], Want)) << "lane " << K << ": " << Inv[K];
    }

    // A singular matrix: every element infinite or NaN, and no error.
    float S4[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 3, 1, 2};
    // The second column is twice the first, and such small integers multiply exactly in float, so
    // the determinant comes out as exactly 0. Its reciprocal is infinite, and infinity times a
    // cofactor gives infinity, or NaN where the cofactor is 0.
    F.Bench->call<Wrapper>(std::string("w5") + Tag, S4, S4, Inv);
    for (unsigned K = 0; K < 16; ++K)
      EXPECT_FALSE(std::isfinite(Inv[K])) << "lane " << K << ": " << Inv[K];
  }
}

bool relaxed(const Instruction &I) {
  return I.getMetadata("KVT::RelaxedPrecision") != nullptr;
}

// Counts the floating-point operations whose flag state equals Flagged; the counts for true and
// false add up to the function's total.
unsigned floatOps(const Function &F, bool Flagged) {
  unsigned N = 0;
  for (const Instruction &I : instructions(F))
    if (isa<FPMathOperator>(&I) && relaxed(I) == Flagged)
      ++N;
  return N;
}

// The determinant inside a relaxed inverse is written without the flag,
// everything after it with; a relaxed determinant body is flagged through.
TEST(MatrixWriters, RelaxedRowsFlagAllButTheInversesDeterminant) {
  Fixture F;
  prepare(F, squareDecls());
  if (HasFatalFailure())
    return;
  for (unsigned N = 2; N <= 4; ++N) {
    std::string M = "m" + shape(N, N);
    SCOPED_TRACE(M);
    const Function *DetM = F.M->getFunction("determinant_" + M + ":m");
    const Function *DetH = F.M->getFunction("determinant_" + M + ":h");
    const Function *InvM = F.M->getFunction("inverse_" + M + ":m");
    const Function *InvH = F.M->getFunction("inverse_" + M + ":h");
    ASSERT_TRUE(DetM && DetH && InvM && InvH);
    // The unflagged determinant body is the yardstick. A relaxed inverse must hold exactly this
    // many unflagged operations, and its flagged ones must account for the rest of what the
    // unflagged inverse contains.
    unsigned DetOps = floatOps(*DetH, false);
    EXPECT_GT(DetOps, 0u);
    EXPECT_EQ(floatOps(*DetH, true), 0u);
    EXPECT_EQ(floatOps(*DetM, false), 0u);
    EXPECT_EQ(floatOps(*DetM, true), DetOps);
    EXPECT_EQ(floatOps(*InvH, true), 0u);
    EXPECT_EQ(floatOps(*InvM, false), DetOps);
    EXPECT_EQ(floatOps(*InvM, true), floatOps(*InvH, false) - DetOps);
    // One reciprocal, straight-line code.
    unsigned Divisions = 0;
    // The single division comes after the determinant, so it must be among the flagged operations.
    // A function's size is its number of basic blocks, and one block means no branches.
    for (const Instruction &I : instructions(*InvM)) {
      if (I.getOpcode() == Instruction::FDiv) {
        ++Divisions;
        EXPECT_TRUE(relaxed(I));
      }
    }
    EXPECT_EQ(Divisions, 1u);
    EXPECT_EQ(InvM->size(), 1u);
  }
}

// Names of every row, and which row of the GLSL list each reaches first.
struct RowName {
  unsigned Row; // 1-based in GLSLMatrixBuiltinTable; 0 = no row of it
  const char *Name;
};

// One name for each of the 44 rows, then names that must match none: packed conversions without
// three rows, a name with no precision tag and one with an unknown tag.
const RowName RowNames[] = {
    {1, "layoutStd430_m4x3_s:m"},
    {2, "layoutStd430_m2x4_p:h"},
    {3, "layoutStd140_m2x4_p:m"},
    {4, "layoutStd140_m3x2_s:h"},
    {5, "layoutPacked_m2x3_s:m"},
    {6, "layoutPacked_m4x3_s:h"},
    {7, "compare_m2x2_m2x2:m"},
    {8, "compare_m4x3_m4x3:h"},
    {9, "compareneq_m3x4_m3x4:m"},
    {10, "compareneq_m2x2_m2x2:h"},
    {11, "fadd_m3x3_m3x3:m"},
    {12, "fadd_m3x3_m3x3:h"},
    {13, "fsub_m2x4_m2x4:m"},
    {14, "fsub_m4x2_m4x2:h"},
    {15, "fadd_m3x3_f:m"},
    {16, "fadd_m2x3_f:h"},
    {17, "fsub_m4x4_f:m"},
    {18, "fsub_m3x2_f:h"},
    {19, "fadd_f_m2x2:m"},
    {20, "fadd_f_m4x3:h"},
    {21, "fsub_f_m3x2:m"},
    {22, "fsub_f_m2x4:h"},
    {23, "fmul_m4x2_m4x4:m"},
    {24, "fmul_m2x3_m3x2:h"},
    {25, "fmul_m3x2_v3:m"},
    {26, "fmul_m2x2_f:h"},
    {27, "fmul_v2_m3x2:m"},
    {28, "fmul_v4_m4x4:h"},
    {29, "fmul_f_m3x3:m"},
    {30, "fmul_f_m2x4:h"},
    {31, "fdiv_m2x2_m2x2:m"},
    {32, "fdiv_m4x3_m4x3:h"},
    {33, "fdiv_m3x4_f:m"},
    {34, "fdiv_m2x2_f:h"},
    {35, "transpose_m2x3:m"},
    {36, "transpose_m4x4:h"},
    {37, "inverse_m3x3:m"},
    {38, "inverse_m2x2:h"},
    {39, "determinant_m4x4:m"},
    {40, "determinant_m3x3:h"},
    {41, "outerProduct_v3_v2:m"},
    {42, "outerProduct_v4_v4:h"},
    {43, "matrixCompMult_m2x3_m2x3:m"},
    {44, "matrixCompMult_m4x4_m4x4:h"},
    {0, "layoutPacked_m4x4_s:m"},
    {0, "layoutPacked_m3x2_s:h"},
    {0, "fadd_m3x3_m3x3"},
    {0, "transpose_m2x3:x"},
};

TEST(MatrixTables, EveryRowGetsItsNames) {
  ASSERT_EQ(GLSLMatrixBuiltinTable.count, 44u);
  for (unsigned I = 0; I < 44; ++I) {
    const BuiltinWriterEntry &Row = GLSLMatrixBuiltinTable.rows[I];
    // Rows come in pairs, the relaxed one first: even indices end in ":m" and carry the flag, odd
    // ones end in ":h", do not, and share the writer of the row before.
    EXPECT_EQ(Row.relaxedPrecision, I % 2 == 0 ? 1u : 0u) << Row.pattern;
    EXPECT_EQ(Row.unsignedArgs, 0u) << Row.pattern;
    EXPECT_STREQ(Row.pattern + std::strlen(Row.pattern) - 2,
                 I % 2 == 0 ? ":m" : ":h");
    if (I % 2)
      EXPECT_EQ(Row.writer, GLSLMatrixBuiltinTable.rows[I - 1].writer);
  }
  EXPECT_STREQ(GLSLMatrixBuiltinTable.rows[0].pattern,
               "layoutStd430_m[432]x[432]*:m");
  EXPECT_STREQ(GLSLMatrixBuiltinTable.rows[43].pattern, "matrixCompMult*:h");

  ComputeInfo CI;
  CI.mAPI = ComputeInfo::API_GLSL;
  auto List = GetBuiltinTables(CI);
  ASSERT_GT(List.second, 0u);
  // The matrix table is last in the GLSL list, so a broader pattern in an earlier table could
  // claim a matrix name first. The search below walks all tables in order to rule that out for the
  // listed names.
  EXPECT_EQ(List.first[List.second - 1], &GLSLMatrixBuiltinTable);
  for (const RowName &N : RowNames) {
    SCOPED_TRACE(N.Name);
    const BuiltinWriterEntry *First = nullptr;
    for (uint64_t T = 0; T < List.second && !First; ++T)
      for (uint64_t R = 0; R < List.first[T]->count && !First; ++R)
        if (MatchBuiltinPattern(N.Name, List.first[T]->rows[R].pattern))
          First = &List.first[T]->rows[R];
    // These names are tested against the matrix table alone; a match in another table is not an
    // error here.
    if (N.Row == 0) {
      for (uint64_t R = 0; R < GLSLMatrixBuiltinTable.count; ++R)
        EXPECT_FALSE(
            MatchBuiltinPattern(N.Name, GLSLMatrixBuiltinTable.rows[R].pattern))
            << GLSLMatrixBuiltinTable.rows[R].pattern;
      continue;
    }
    // Comparing addresses checks table and row at once, so an identical pattern elsewhere would
    // not pass. Row numbers start at 1, hence the subtraction.
    EXPECT_EQ(First, &GLSLMatrixBuiltinTable.rows[N.Row - 1])
        << (First ? First->pattern : "no row");
  }

  ASSERT_EQ(RSMatrixBuiltinTable.count, 1u);
  EXPECT_STREQ(RSMatrixBuiltinTable.rows[0].pattern, "rsMatrixMultiply");
  EXPECT_EQ(RSMatrixBuiltinTable.rows[0].relaxedPrecision, 0u);
  // The same ComputeInfo is reused with another API, and the list has to be fetched again.
  // RenderScript's matrix table is expected fifth of six.
  CI.mAPI = ComputeInfo::API_RenderScript;
  List = GetBuiltinTables(CI);
  ASSERT_EQ(List.second, 6u);
  EXPECT_EQ(List.first[4], &RSMatrixBuiltinTable);
}

// The relaxed conversion of a two-column, four-row matrix into std140; the
// std140 column's second field stays undefined.
TEST(MatrixWriters, LayoutConversionKeepsElementsAndLeavesExtraFieldsUndef) {
  Fixture F;
  prepare(F, caseText({"layoutStd140_m2x4_q",
                       {mat(2, 4)},
                       mat(2, 4, Layout::Std140),
                       nullptr},
                      0));
  if (HasFatalFailure())
    return;
  const Function *W = F.M->getFunction("layoutStd140_m2x4_q:m");
  ASSERT_TRUE(W);
  EXPECT_EQ(W->getReturnType()->getStructName(), "matrix2x4std140");
  // A std140 column is a struct, and index 1 in it is the extra float. Inserts whose aggregate is
  // the matrix or an array are passed over by the name test.
  for (const Instruction &I : instructions(*W))
    if (auto *IV = dyn_cast<InsertValueInst>(&I)) {
      auto *ST = dyn_cast<StructType>(IV->getType());
      EXPECT_FALSE(ST && ST->getName() == "col4std140" &&
                   IV->getIndices()[0] == 1)
          << "the column's second field is written";
    }
  float A[16], Got[16];
  // The values are distinct and exact in float, so a swapped or lost element shows up and plain
  // equality is enough.
  for (unsigned K = 0; K < 8; ++K)
    A[K] = float(K) + 0.5f;
  F.Bench->call<Wrapper>("w0m", A, A, Got);
  for (unsigned K = 0; K < 8; ++K)
    EXPECT_EQ(Got[K], A[K]);
}

// What the writers cannot handle keeps no body and fails its kernels with
// a message naming the type or the operand.
TEST(MatrixWriters, UnwritableInputIsRefusedWithAMessage) {
  LLVMContext Ctx;
  // Parsed directly instead of through prepare(), which expects bodies. Each declaration breaks
  // one demand: the transpose of a 3x2 would need a 2x3 result type, which this module does not
  // define; fadd gets a struct that is no matrix; determinant gets a vector; outerProduct gets
  // matrices.
  auto M = vxtest::parseIR(Ctx, R"(
%col2 = type { <2 x float> }
%matrix2x2 = type { [2 x %col2] }
%matrix3x2 = type { [3 x %col2] }
%notamatrix = type { float, float }
declare %matrix2x2 @"transpose_m3x2:h"(%matrix3x2)
declare %matrix2x2 @"fadd_m2x2_m2x2:h"(%matrix2x2, %notamatrix)
declare float @"determinant_m2x2:h"(<4 x float>)
declare %matrix2x2 @"outerProduct_v2_v2:h"(%matrix2x2, %matrix2x2)
define void @k(%matrix3x2 %m, %matrix2x2 %n, %notamatrix %x) {
  %a = call %matrix2x2 @"transpose_m3x2:h"(%matrix3x2 %m)
  %b = call %matrix2x2 @"fadd_m2x2_m2x2:h"(%matrix2x2 %n, %notamatrix %x)
  %c = call float @"determinant_m2x2:h"(<4 x float> zeroinitializer)
  %d = call %matrix2x2 @"outerProduct_v2_v2:h"(%matrix2x2 %n, %matrix2x2 %n)
  ret void
}
)");
  ASSERT_TRUE(M);
  irwtest::runWriter(*M, {&GLSLMatrixBuiltinTable});
  // Refusing a declaration must still leave a valid module behind.
  EXPECT_EQ(vxtest::verify(*M), "");
  const struct {
    const char *Name, *Says;
  } Expect[] = {{"transpose_m3x2:h", "\"matrix2x3\""},
                {"fadd_m2x2_m2x2:h", "argument 1"},
                {"determinant_m2x2:h", "argument 0"},
                {"outerProduct_v2_v2:h", "float vectors"}};
  for (const auto &E : Expect) {
    Function *Fn = M->getFunction(E.Name);
    ASSERT_TRUE(Fn) << E.Name;
    EXPECT_TRUE(Fn->isDeclaration()) << E.Name;
    std::string Message = Utility::GetInvalidInputMessage(*Fn).str();
    // Only a fragment is looked for, so the wording around the type or operand can change freely.
    EXPECT_NE(Message.find(E.Says), std::string::npos)
        << E.Name << ": " << Message;
  }
}

} // namespace
