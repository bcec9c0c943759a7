//===- ComputeLibTest.cpp - The compute-library tables and blocks ---------===//

#include "BuiltinClassWriter.h"
#include "BuiltinsWriterPass.h"
#include "builtins/computelib/KernelHelpers.h"

#include "test/bench/ExecutionBench.h"
#include "test/common/BuiltinBench.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

#include "gtest/gtest.h"

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// The class writers, then the table writers, as the OpenCL pipeline runs
// them.
void writeBlocks(Module &M, ArrayRef<const BuiltinWriterTable *> Tables = {}) {
  // Tables only adds the caller's own rows. The tests that leave it empty still expect the __KVT_
  // blocks to be filled in, so those rows apply without being passed here.
  vxtest::WriteOptions O;
  O.ClassWriters = true;
  O.Tables = Tables;
  vxtest::writeBuiltins(M, O);
}

// Compiles one driver source for 32-bit or 64-bit pointers, leaving its blocks for a later
// writeBlocks call to fill. The module's types live in Ctx, so Ctx must be declared before the
// returned module and outlive it.
std::unique_ptr<Module> compileDrivers(LLVMContext &Ctx, bool Pointers32) {
  vxtest::KernelOptions Opts;
  Opts.Pointers32 = Pointers32;
  Opts.ClangArgs = {"-DVX_KVT"};
  return vxtest::compileKernel(Ctx, "test/diff/kvt.cl", Opts);
}

// Pins the contents of the block table and of the class-writer table. Adding, removing or moving a
// row in either one means changing the matching list here as well.
TEST(ComputeLibTables, RowsInOrder) {
  const char *Patterns[] = {"__KVT_Gen_MatMul_SubRow",
                            "__KVT_Complex_MatMul32",
                            "__KVT_BNNM_SubRow",
                            "__KVT_Convolve_UnitStride_NoPadding",
                            "__KVT_MaxPool",
                            "__KVT_AvgPool",
                            "__KVT_MatMul_SubRow_ArbSize",
                            "__KVT_Copy_To_Shared",
                            "__KVT_Complex_ComputeVectorMAD",
                            "__KVT_LRN_Compute_Scaled_Values",
                            "__KVT_MatMul_Stripe_Real",
                            "__KVT_MatMul_Stripe_Complex"};
  // The count and the rows pointer are asserted, not just expected, because the loop indexes the
  // table by the length of Patterns. A shorter table would otherwise be read past its end.
  ASSERT_EQ(KVTKernelBuiltinTable.count, std::size(Patterns));
  ASSERT_TRUE(KVTKernelBuiltinTable.rows);
  for (size_t I = 0; I < std::size(Patterns); ++I) {
    const BuiltinWriterEntry &Row = KVTKernelBuiltinTable.rows[I];
    EXPECT_STREQ(Row.pattern, Patterns[I]);
    EXPECT_TRUE(Row.writer);
    EXPECT_EQ(Row.unsignedArgs, 0);
    EXPECT_EQ(Row.relaxedPrecision, 0u);
    // No pattern is a prefix of another: each name reaches one row.
    for (size_t J = 0; J < std::size(Patterns); ++J)
      if (J != I) {
        // Being a prefix is a one-way relation, so both orders of each pair are tried: twelve
        // patterns give 12 * 11 = 132 checks. A pattern is never tested against itself, since it
        // would match.
        EXPECT_FALSE(MatchBuiltinPattern(Patterns[J], Patterns[I]))
            << Patterns[I] << " takes " << Patterns[J];
      }
  }
  const char *Classes[] = {"__KVT_MatMul32_Real_Part1",
                           "__KVT_MatMul32_Real_Part2_Last3MAD",
                           "__KVT_MatMul32_Real_Part2_Last2MAD",
                           "__KVT_MatMul32_Real_Part2_Last1MAD",
                           "__KVT_MatMul32_Real_StoreResult",
                           "__KVT_InitAlloca"};
  // As above, the length has to agree before the rows are indexed. These rows are looked up by
  // name and carry an entry, where the block table's rows carry a pattern and a writer.
  ASSERT_EQ(KVTKernelClassWriterTable.count, std::size(Classes));
  ASSERT_TRUE(KVTKernelClassWriterTable.rows);
  for (size_t I = 0; I < std::size(Classes); ++I) {
    EXPECT_STREQ(KVTKernelClassWriterTable.rows[I].name, Classes[I]);
    EXPECT_TRUE(KVTKernelClassWriterTable.rows[I].entry);
  }
  auto ClassTables = GetBuiltinClassWriterTables();
  // The result is a pointer to the first table pointer and a count. Exactly three tables are
  // expected with this one last, so index 2 is read only after the count has been asserted.
  ASSERT_EQ(ClassTables.second, 3u);
  EXPECT_EQ(ClassTables.first[2], &KVTKernelClassWriterTable);
}

// Declarations of blocks under other parameter lists and longer names, in
// a module of each API.
const char *Reaching = R"(
declare void @__KVT_MaxPool(float addrspace(1)*)
declare void @_Z13__KVT_MaxPoolPU3AS1fii(float addrspace(1)*, i32, i32)
declare void @__KVT_MaxPool_Wide(i32)
declare void @__KVT_Copy_To_Shared_Rows(float addrspace(3)*, float addrspace(1)*, i32, i32, i32, i32)
declare void @_Z20__KVT_Copy_To_SharedPU3AS3fPU3AS1fiiii(float addrspace(3)*, float addrspace(1)*, i32, i32, i32, i32)
define void @k(float addrspace(1)* %p, float addrspace(3)* %l) {
  call void @__KVT_MaxPool(float addrspace(1)* %p)
  call void @_Z13__KVT_MaxPoolPU3AS1fii(float addrspace(1)* %p, i32 1, i32 2)
  call void @__KVT_MaxPool_Wide(i32 3)
  call void @__KVT_Copy_To_Shared_Rows(float addrspace(3)* %l, float addrspace(1)* %p, i32 1, i32 0, i32 0, i32 1)
  call void @_Z20__KVT_Copy_To_SharedPU3AS3fPU3AS1fiiii(float addrspace(3)* %l, float addrspace(1)* %p, i32 1, i32 0, i32 0, i32 1)
  ret void
}
)";

// Parses the same declarations under four kinds of module metadata and looks at how each
// declaration was left. Only the metadata differs between the cases, so a change in the outcome
// can come only from how the module's API is recognised.
TEST(ComputeLibTables, EveryOverloadAndLongerNameReachesItsRowOnlyInOpenCL) {
  struct Case {
    const char *Metadata;
    bool Reached;
  };
  // The first two cases stand for modules in which the rows must apply, the last two for modules
  // in which they must not. In the third, \23 is the IR escape for '#', as metadata names cannot
  // spell that character directly.
  const Case Cases[] = {
      {"!opencl.ocl.version = !{!0}\n!0 = !{i32 1, i32 2}", true},
      {"!hsa.kernels = !{}", true},
      {"!\\23rs_export_func = !{}", false},
      {"!glsl.shader_type = !{!0}\n!0 = !{!\"GLCompute\"}", false}};
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, std::string(Reaching) + C.Metadata);
    ASSERT_TRUE(M) << C.Metadata;
    writeBlocks(*M);
    // The module must verify in the cases that are not reached too: their calls go on pointing at
    // declarations that nobody filled, which is still valid IR.
    ASSERT_EQ(vxtest::verify(*M), "");
    for (const char *Pool : {"__KVT_MaxPool", "_Z13__KVT_MaxPoolPU3AS1fii",
                             "__KVT_MaxPool_Wide"}) {
      Function *F = M->getFunction(Pool);
      ASSERT_TRUE(F) << Pool;
      EXPECT_TRUE(F->isDeclaration()) << Pool;
      // The pooling row's writer refuses these parameter lists, which
      // shows the row was reached.
      EXPECT_EQ(F->hasFnAttribute("vx-invalid"), C.Reached)
          << Pool << " in " << C.Metadata;
    }
    // These parameter lists are ones the copy row accepts, so reaching it shows as a body here,
    // not as a vx-invalid mark. Both the longer plain name and the mangled one must get there.
    for (const char *Copy : {"__KVT_Copy_To_Shared_Rows",
                             "_Z20__KVT_Copy_To_SharedPU3AS3fPU3AS1fiiii"})
      EXPECT_EQ(!M->getFunction(Copy)->isDeclaration(), C.Reached)
          << Copy << " in " << C.Metadata;
  }
}

// A writer asking for the global id twice.
void TwoQueries(SmallVector<LLVMIRWriter::var, 16> &) {
  using namespace computelib;
  // A writer is handed only the call's arguments, so the module comes from the function being
  // written at that moment. This works only while the pass is running a writer.
  Module &M =
      *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getParent();
  // One register serves as the dimension for both calls, which leaves the lookup of the
  // declaration as the thing under test.
  Register D = Int32(1);
  CallWorkItemFunction(M, "_Z13get_global_idj",
                       LLVMIRWriter::Internal::Builder(), D);
  CallWorkItemFunction(M, "_Z13get_global_idj",
                       LLVMIRWriter::Internal::Builder(), D);
}

// split(index, dims, coords): SplitLinearIndex into four coordinates.
void Split(SmallVector<LLVMIRWriter::var, 16> &A) {
  using namespace computelib;
  // The helper hands its results back through this array, so the four variables need values before
  // the call. Each one is then stored to its own element of the output pointer, where the host can
  // read it.
  LLVMIRWriter::var Coords[4] = {Int32(0), Int32(0), Int32(0), Int32(0)};
  LLVMIRWriter::var Index = A[0];
  SplitLinearIndex(Coords, Index, A[1], LLVMIRWriter::Internal::Builder());
  for (unsigned I = 0; I < 4; ++I)
    LLVMIRWriter::Inst::Store(Coords[I], A[2] + UInt32(I));
}

// offset(c0, c1, c2, c3, pitches) = sum of ci * pitches[i].
void Offset(SmallVector<LLVMIRWriter::var, 16> &A) {
  using LLVMIRWriter::Internal::Register;
  // The coordinates arrive as separate arguments and are gathered into an array, outermost first,
  // to line up with the pitches. The 4 passed below is the number of terms and must match the
  // array's length.
  const Register Coords[4] = {A[0], A[1], A[2], A[3]};
  LLVMIRWriter::Inst::Return(computelib::LinearOffset(Coords, A[4], 4));
}

// square(acc, src): *acc += *src * *src.
void Square(SmallVector<LLVMIRWriter::var, 16> &A) {
  computelib::AccumulateSquare(A[0], A[1]);
}

// lane(v, out): *out = lanes 2 and 3 of v.
void Lane(SmallVector<LLVMIRWriter::var, 16> &A) {
  // The index counts complex pairs, not floats: pair 1 covers lanes 2 * 1 and 2 * 1 + 1.
  LLVMIRWriter::Inst::Store(computelib::ComplexLane(A[0], 1), A[1]);
}

// axpy(dst, a, src, n) and caxpy(dst, a, src, n).
void Axpy(SmallVector<LLVMIRWriter::var, 16> &A) {
  computelib::AxpyLoop(A[0], A[1], A[2], A[3]);
}
void ComplexAxpy(SmallVector<LLVMIRWriter::var, 16> &A) {
  // Here n counts complex pairs, while for axpy it counts floats, so the same n touches twice as
  // many floats.
  computelib::ComplexAxpyLoop(A[0], A[1], A[2], A[3]);
}

// lrn(out, in, head, size, step, postPad, k, sum, alphaOverSize).
void LRN(SmallVector<LLVMIRWriter::var, 16> &A) {
  computelib::LRNWindowStep(A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7],
                            A[8]);
}

// Table points at the Rows of its own object, so a TestTable has to stay in place and alive while
// the pass uses it; a copy's Table would still point at the original's rows. The row count is
// written by hand and must follow the list. The pattern names are the function names that the IR
// in the tests below declares.
struct TestTable {
  BuiltinWriterEntry Rows[8] = {{"two_queries", TwoQueries, 0, 0},
                                {"split", Split, 0, 0},
                                {"offset", Offset, 0, 0},
                                {"square", Square, 0, 0},
                                {"lane", Lane, 0, 0},
                                {"axpy", Axpy, 0, 0},
                                {"caxpy", ComplexAxpy, 0, 0},
                                {"lrn", LRN, 0, 0}};
  BuiltinWriterTable Table = {Rows, 8};
};

// The module of Body with OpenCL's metadata, written with the test table.
std::unique_ptr<Module> writeWithTestTable(LLVMContext &Ctx,
                                           const std::string &Body) {
  // The metadata is appended to the text and defines node !0, so Body must not define a !0 of its
  // own. The version entry is what makes the module count as OpenCL, without which the rows would
  // not be applied.
  auto M = vxtest::parseIR(
      Ctx, Body + "!opencl.ocl.version = !{!0}\n!0 = !{i32 1, i32 2}\n");
  if (!M)
    return nullptr;
  // T is local, which is enough: the rows are needed only during the writeBlocks call, and the
  // module that is returned holds finished bodies.
  TestTable T;
  writeBlocks(*M, {&T.Table});
  // A gtest ASSERT can be used only in a function returning void, so a malformed module is
  // recorded as a failure here and still returned. Callers check only for null, which means that
  // the text did not parse.
  EXPECT_EQ(vxtest::verify(*M), "");
  return M;
}

// Guards against a helper that adds a new declaration on each call. The writer asks for the same
// function twice, and both calls must end up on one declaration.
TEST(ComputeLibHelpers, OneWorkItemDeclarationForTwoCalls) {
  LLVMContext Ctx;
  auto M = writeWithTestTable(Ctx, R"(
declare void @two_queries()
define void @k() {
  call void @two_queries()
  ret void
}
)");
  ASSERT_TRUE(M);
  unsigned Declarations = 0;
  for (Function &F : *M)
    Declarations += F.getName() == "_Z13get_global_idj";
  EXPECT_EQ(Declarations, 1u);
  Function *Q = M->getFunction("_Z13get_global_idj");
  ASSERT_TRUE(Q);
  // Function names are unique within a module, so LLVM would rename a second declaration instead
  // of keeping two with the same name. Two uses of this one are what prove that both calls share
  // it.
  EXPECT_EQ(Q->getNumUses(), 2u);
  // The query touches no memory, and the attribute tells the optimiser so, which lets it merge
  // repeated queries of the same dimension.
  EXPECT_TRUE(Q->hasFnAttribute(Attribute::ReadNone));
}

// Runs the written code on the host to check the values, with the last coordinate varying fastest.
TEST(ComputeLibHelpers, SplitLinearIndexOnTheBench) {
  LLVMContext Ctx;
  auto M = writeWithTestTable(Ctx, R"(
declare void @split(i32, i32*, i32*)
define void @run(i32 %i, i32* %d, i32* %c) {
  call void @split(i32 %i, i32* %d, i32* %c)
  ret void
}
)");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  struct Case {
    int32_t Index;
    int32_t Coords[4];
  };
  // With extents 4, 3, 2 for coordinates 1 to 3, index 23 gives 23 % 2 = 1, then 11 % 3 = 2, then
  // 3 % 4 = 3, and leaves 0 for coordinate 0. Index 47 is one block of 4 * 3 * 2 = 24 further on,
  // so only coordinate 0 changes, to 1.
  const Case Cases[] = {{23, {0, 3, 2, 1}}, {47, {1, 3, 2, 1}}};
  for (const Case &C : Cases) {
    int32_t Dims[4] = {-99, 4, 3, 2}; // the first extent is never read
    // No expected coordinate is -1, so an element that was never stored shows up, even where the
    // right answer is 0.
    int32_t Got[4] = {-1, -1, -1, -1};
    Bench.call<void(int32_t, int32_t *, int32_t *)>("run", C.Index, Dims, Got);
    for (int I = 0; I < 4; ++I)
      EXPECT_EQ(Got[I], C.Coords[I]) << "index " << C.Index << " coord " << I;
  }
}

// Runs each arithmetic helper through a small wrapper function on the host. The wrappers take a
// vector argument as a float pointer and load it with alignment 4, because a host float array
// promises no more and passing vectors by value would depend on the calling convention.
TEST(ComputeLibHelpers, ArithmeticHelpersOnTheBench) {
  LLVMContext Ctx;
  auto M = writeWithTestTable(Ctx, R"(
declare i32 @offset(i32, i32, i32, i32, i32*)
declare void @square(float*, float*)
declare void @lane(<4 x float>, <2 x float>*)
declare void @axpy(float*, float, float*, i32)
declare void @caxpy(<2 x float>*, <2 x float>, <2 x float>*, i32)
declare void @lrn(float*, float*, i32*, i32, i32, i32, float, float*, float)
define i32 @run_offset(i32 %a, i32 %b, i32 %c, i32 %d, i32* %p) {
  %r = call i32 @offset(i32 %a, i32 %b, i32 %c, i32 %d, i32* %p)
  ret i32 %r
}
define void @run_square(float* %a, float* %s) {
  call void @square(float* %a, float* %s)
  ret void
}
define void @run_lane(float* %v, <2 x float>* %o) {
  %p = bitcast float* %v to <4 x float>*
  %x = load <4 x float>, <4 x float>* %p, align 4
  call void @lane(<4 x float> %x, <2 x float>* %o)
  ret void
}
define void @run_axpy(float* %d, float %a, float* %s, i32 %n) {
  call void @axpy(float* %d, float %a, float* %s, i32 %n)
  ret void
}
define void @run_caxpy(<2 x float>* %d, float* %ap, <2 x float>* %s, i32 %n) {
  %q = bitcast float* %ap to <2 x float>*
  %a = load <2 x float>, <2 x float>* %q, align 4
  call void @caxpy(<2 x float>* %d, <2 x float> %a, <2 x float>* %s, i32 %n)
  ret void
}
define void @run_lrn(float* %o, float* %i, i32* %h, i32 %size, i32 %step, i32 %pad, float %k, float* %sum, float %aos) {
  call void @lrn(float* %o, float* %i, i32* %h, i32 %size, i32 %step, i32 %pad, float %k, float* %sum, float %aos)
  ret void
}
)");
  ASSERT_TRUE(M);
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();

  // The four pitches differ, and so do the coordinates 1, 2, 3 and 4, so pairing them in the wrong
  // order changes the sum of 119.
  int32_t Pitches[4] = {60, 20, 5, 1};
  // The extra parentheses are needed: EXPECT_EQ is a macro, and the preprocessor would otherwise
  // split its argument at the commas in the template argument list.
  EXPECT_EQ((Bench.call<int32_t(int32_t, int32_t, int32_t, int32_t, int32_t *)>(
                "run_offset", 1, 2, 3, 4, Pitches)),
            60 + 40 + 15 + 4);

  // 1.5 + (-3) * (-3) = 10.5. The values in this test are exact in binary floating point, which is
  // why plain equality is used throughout.
  float Acc = 1.5f, Src = -3.0f;
  Bench.call<void(float *, float *)>("run_square", &Acc, &Src);
  EXPECT_EQ(Acc, 10.5f);

  float V[4] = {1, 2, 3, 4}, Pair[2] = {0, 0};
  Bench.call<void(float *, float *)>("run_lane", V, Pair);
  EXPECT_EQ(Pair[0], 3.0f);
  EXPECT_EQ(Pair[1], 4.0f);

  // n = 0 changes nothing; n = 3 the first three elements.
  for (int32_t N : {0, 3}) {
    // The arrays are rebuilt in each round, so the n = 3 round does not start from earlier
    // results. With a = 0.5 it gives 1 + 5 = 6, 2 + 10 = 12 and 3 + 15 = 18, and the fourth
    // element must stay 4 because the loop stops at n.
    float D[4] = {1, 2, 3, 4}, S[4] = {10, 20, 30, 40};
    Bench.call<void(float *, float, float *, int32_t)>("run_axpy", D, 0.5f, S,
                                                       N);
    const float Want[4] = {N ? 6.0f : 1.0f, N ? 12.0f : 2.0f, N ? 18.0f : 3.0f,
                           4.0f};
    for (int I = 0; I < 4; ++I)
      EXPECT_EQ(D[I], Want[I]) << "n " << N << " element " << I;
  }
  {
    // (1 + 2i)(3 + 4i) = -5 + 10i, plus (1 + 1i).
    float D[4] = {1, 1, 7, 7}, A[2] = {1, 2}, S[4] = {3, 4, 9, 9};
    // One complex element is two floats, so n = 1 must leave the pair of sevens alone. A loop that
    // counted floats, or ran one step too far, would disturb them or miss the imaginary part.
    Bench.call<void(float *, float *, float *, int32_t)>("run_caxpy", D, A, S,
                                                         1);
    EXPECT_EQ(D[0], -4.0f);
    EXPECT_EQ(D[1], 11.0f);
    EXPECT_EQ(D[2], 7.0f);
    EXPECT_EQ(D[3], 7.0f);
  }
  {
    // A window of size 2 over in with step 1: the head moves on, the
    // element leaving the window is dropped from the sum once head >= size.
    float In[4] = {1, 2, 3, 4}, Out[4] = {0, 0, 0, 0};
    // Head 2 less size 2 makes in[0] the element that leaves, so the sum falls from 30 to 29. It
    // falls before the output is formed: 1 + 29 * 0.5 = 15.5, where the old sum would give 16. The
    // output index uses the head as it was on entry, 2 - 1 = 1, and only then does the head
    // advance to 3. The step never adds an element, so the caller's sum must already hold the
    // window.
    int32_t Head = 2;
    float Sum = 30.0f;
    Bench.call<void(float *, float *, int32_t *, int32_t, int32_t, int32_t,
                    float, float *, float)>("run_lrn", Out, In, &Head, 2, 1, 1,
                                            1.0f, &Sum, 0.5f);
    EXPECT_EQ(Head, 3);
    EXPECT_EQ(Sum, 29.0f);    // in[0] squared left the window
    EXPECT_EQ(Out[1], 15.5f); // k + sum * alphaOverSize at head - postPad
    // Head 0 is below the size, so no element leaves and the sum carried over from the call above
    // stays 29. With no padding the result goes to out[0], and the head still advances by the
    // step.
    Head = 0;
    Bench.call<void(float *, float *, int32_t *, int32_t, int32_t, int32_t,
                    float, float *, float)>("run_lrn", Out, In, &Head, 2, 1, 0,
                                            1.0f, &Sum, 0.5f);
    EXPECT_EQ(Sum, 29.0f); // nothing left yet
    EXPECT_EQ(Out[0], 15.5f);
    EXPECT_EQ(Head, 1);
  }
}

// The MatMul32 bodies keep their loops' block names and their stack
// variables' names, each with a lifetime start and end.
TEST(ComputeLibDrivers, MatMul32BlocksAndStackVariables) {
  LLVMContext Ctx;
  auto M = compileDrivers(Ctx, false);
  ASSERT_TRUE(M);
  writeBlocks(*M);
  struct Case {
    const char *Bare;
    std::vector<std::string> Blocks, Slots;
  };
  // Each row gives part of a function's name, then the block names and the stack variable names
  // that must be found in it. Other blocks and slots may exist without failing the test.
  const Case Cases[] = {{"__KVT_MatMul32_Real_Part1",
                         {"L0Entry", "VecMADEntry"},
                         {"globalIDY", "localIDY", "groupIDX", "rowOffset",
                          "colOffset", "initCoordA", "initCoordB", "coordA",
                          "coordB", "inputA", "roundedDim", "k"}},
                        {"__KVT_MatMul32_Real_Part2_Last3MAD",
                         {"VecMADEntry"},
                         {"globalIDY", "roundedDim", "coordA", "coordB"}},
                        {"__KVT_MatMul32_Real_StoreResult",
                         {"first_halfEntry", "second_halfEntry"},
                         {"j"}},
                        {"__KVT_InitAlloca", {"init_allocaEntry"}, {"j"}}};
  for (const Case &C : Cases) {
    // The search is by substring because the driver's compiler may mangle the names. If several
    // functions matched, the last one would be kept, so each Bare string has to pick out a single
    // function.
    Function *F = nullptr;
    for (Function &G : *M)
      if (G.getName().contains(C.Bare))
        F = &G;
    ASSERT_TRUE(F && !F->isDeclaration()) << C.Bare;
    std::set<std::string> Blocks, Slots;
    // Each start adds one and each end takes one away, so a balanced variable finishes at zero.
    // This counts calls in the text, not executions: a variable started once and ended on two
    // branches would come out at -1.
    std::map<const Value *, int> Lifetimes;
    for (BasicBlock &BB : *F) {
      Blocks.insert(BB.getName().str());
      for (Instruction &I : BB) {
        if (auto *A = dyn_cast<AllocaInst>(&I))
          Slots.insert(A->getName().str());
        if (auto *II = dyn_cast<IntrinsicInst>(&I)) {
          // Operand 0 of the intrinsic is the size and operand 1 the pointer. The pointer is
          // usually an i8* cast of the variable, so the casts are stripped to make the start and
          // the end share one map key.
          if (II->getIntrinsicID() == Intrinsic::lifetime_start)
            ++Lifetimes[II->getArgOperand(1)->stripPointerCasts()];
          if (II->getIntrinsicID() == Intrinsic::lifetime_end)
            --Lifetimes[II->getArgOperand(1)->stripPointerCasts()];
        }
      }
    }
    for (const std::string &B : C.Blocks)
      EXPECT_TRUE(Blocks.count(B)) << C.Bare << " has no block " << B;
    for (const std::string &S : C.Slots)
      EXPECT_TRUE(Slots.count(S)) << C.Bare << " has no slot " << S;
    for (auto &L : Lifetimes)
      EXPECT_EQ(L.second, 0) << C.Bare << ": " << L.first->getName().str();
  }
}

// Checks the finished driver module at both pointer widths: block bodies, shared rows, work-item
// queries, barriers and load alignments. The context and the module are new for each width, so
// nothing carries over.
TEST(ComputeLibDrivers, EveryBlockIsWrittenWithItsOwnSharedRow) {
  for (bool Ptr32 : {false, true}) {
    LLVMContext Ctx;
    auto M = compileDrivers(Ctx, Ptr32);
    ASSERT_TRUE(M);
    writeBlocks(*M);
    ASSERT_EQ(vxtest::verify(*M), "");
    // Only functions with the block prefix in their names are held to this; the kernels that call
    // them are skipped. A block left as a declaration means no row took it, and a vx-invalid mark
    // means a row took it but refused its parameters.
    for (Function &F : *M)
      if (F.getName().contains("__KVT_")) {
        EXPECT_FALSE(F.isDeclaration()) << F.getName().str();
        EXPECT_FALSE(F.hasFnAttribute("vx-invalid")) << F.getName().str();
      }
    // The float, complex and byte products each get a row of their type.
    Type *F32 = Type::getFloatTy(Ctx);
    struct Row {
      const char *Name;
      Type *Element;
    };
    // Only the float row has the plain name; the others carry their element type as a suffix.
    // Without separate names, products of two types in one module would compete for a single array
    // whose element type suits only one of them.
    const Row Rows[] = {
        {"::KVT::__KVT_Matmul_Subrow_Cache", F32},
        {"::KVT::__KVT_Matmul_Subrow_Cache.v2f32",
         FixedVectorType::get(F32, 2)},
        {"::KVT::__KVT_Matmul_Subrow_Cache.i32", Type::getInt32Ty(Ctx)}};
    for (const Row &R : Rows) {
      // The second argument allows variables with local linkage. Without it the lookup returns
      // null for an internal variable even when the name matches.
      GlobalVariable *G = M->getGlobalVariable(R.Name, true);
      ASSERT_TRUE(G) << R.Name;
      // LLVM types are unique within a context, so comparing pointers is comparing types. That is
      // also why the expected types are built from this round's Ctx.
      EXPECT_EQ(G->getValueType(), ArrayType::get(R.Element, 32)) << R.Name;
      // Address space 3 is local memory, which the work-items of one group share.
      EXPECT_EQ(G->getAddressSpace(), 3u);
    }
    // The complex product's multiply-add comes along, inlined always.
    Function *MAD = M->getFunction("__KVT_Complex_ComputeVectorMAD");
    ASSERT_TRUE(MAD);
    EXPECT_TRUE(MAD->hasFnAttribute(Attribute::AlwaysInline));
    EXPECT_TRUE(MAD->hasPrivateLinkage());
    // The class writers' work-item queries got bodies from the work-item
    // table, whichever signedness they were declared with; both barrier
    // forms stay for the barrier lowering.
    for (const char *Query : {"_Z13get_global_idi", "_Z12get_group_idi",
                              "_Z13get_global_idj", "_Z12get_local_idj"}) {
      Function *Q = M->getFunction(Query);
      ASSERT_TRUE(Q) << Query;
      EXPECT_FALSE(Q->isDeclaration()) << Query;
    }
    for (const char *Barrier : {"_Z7barrierj", "_Z7barrieri"}) {
      Function *B = M->getFunction(Barrier);
      ASSERT_TRUE(B) << Barrier;
      EXPECT_TRUE(B->isDeclaration());
      // All work-items of a group must meet at the same barrier call. Copying the call into
      // separate branches could break that, and the attribute forbids it.
      EXPECT_TRUE(B->hasFnAttribute(Attribute::NoDuplicate));
    }
    // Loads through reinterpreted element pointers promise only the
    // element's alignment.
    unsigned Vectors = 0, Words = 0;
    for (Function &F : *M)
      for (BasicBlock &BB : F)
        for (Instruction &I : BB)
          if (auto *L = dyn_cast<LoadInst>(&I)) {
            // Only loads through a pointer cast matter here. A cast of a global is a constant
            // expression, not an instruction, and BitCastOperator is the test that recognises it.
            if (!isa<BitCastInst>(L->getPointerOperand()) &&
                !isa<BitCastOperator>(L->getPointerOperand()))
              continue;
            Type *T = L->getType();
            if (T->isVectorTy() && F.getName().contains("MatMul32")) {
              ++Vectors;
              // The vector is read from an array of floats, which may start on any 4-byte
              // boundary. Claiming the vector's own alignment would allow an aligned load that
              // faults or reads the wrong place.
              EXPECT_EQ(L->getAlign().value(), 4u) << F.getName().str();
            }
            if (T->isIntegerTy(32) && F.getName().contains("BNNM")) {
              ++Words;
              // The word is four packed bytes, and a row of bytes can start at any address, so
              // nothing above 1 may be claimed.
              EXPECT_EQ(L->getAlign().value(), 1u) << F.getName().str();
            }
          }
    // Exact counts keep the alignment checks above from passing just because no load was found. A
    // change to the number of loads in the bodies means updating these figures.
    EXPECT_EQ(Vectors, 9u);
    EXPECT_EQ(Words, 4u);
  }
}

// C += ((acc + cOffset) * cMultiplier + 2^20) >> 21, clamped, in 32-bit
// wrapping arithmetic over whole words of the common dimension.
std::vector<uint8_t> bnnmReference(const std::vector<uint8_t> &A,
                                   const std::vector<uint8_t> &B, int K,
                                   int AZero, int Lda, int BZero, int Ldb,
                                   int COffset, int Ldc, int CMul, int Rows,
                                   int Cols, std::vector<uint8_t> C) {
  // Rounds the common dimension up to whole four-byte words: K = 6 gives 4 * (9 / 4) = 8, K = 64
  // stays 64, and zero or less gives none. Up to three bytes past K are therefore read and
  // counted, so the rows must be padded.
  const int Bytes = K <= 0 ? 0 : K <= 4 ? 4 : 4 * ((K + 3) / 4);
  for (int Y = 0; Y < Rows; ++Y)
    for (int X = 0; X < Cols; ++X) {
      // Unsigned, because overflow then wraps in a defined way, where signed overflow would be
      // undefined. A negative difference converted to uint32_t still multiplies correctly modulo
      // 2^32.
      uint32_t Acc = 0;
      for (int I = 0; I < Bytes; ++I)
        Acc += uint32_t(int(A[Y * Lda + I]) - AZero) *
               uint32_t(int(B[X * Ldb + I]) - BZero);
      // Adding 2^20, half of 2^21, rounds to nearest before the shift. With K = 0, offset 100 and
      // multiplier 41943 this is (4194300 + 1048576) >> 21 = 2. The conversion back to signed
      // comes before the shift, so that a negative total stays negative and clamps to 0.
      int32_t V =
          int32_t((Acc + uint32_t(COffset)) * uint32_t(CMul) + (1u << 20)) >>
          21;
      // C is a copy of the caller's buffer, and only the first Cols bytes of each row are
      // replaced. The padding bytes between rows keep their fill, so the comparison also catches
      // writes outside the result.
      C[Y * Ldc + X] = uint8_t(V < 0 ? 0 : V > 255 ? 255 : V);
    }
  return C;
}

// Runs the written kernel on random bytes and compares the whole output buffer with the plain loop
// above.
TEST(ComputeLibDrivers, QuantisedProductMatchesTheIntegerFormula) {
  LLVMContext Ctx;
  auto M = compileDrivers(Ctx, false);
  ASSERT_TRUE(M);
  writeBlocks(*M);
  ASSERT_EQ(vxtest::verify(*M), "");
  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  struct Case {
    int K, AZero, BZero, COffset, CMul;
  };
  // The cases cover one word, two words, many words and none. With the multiplier 1 << 21 the
  // 32-bit product keeps only the low 11 bits of the offset sum, so that case depends on the
  // kernel wrapping just as the reference does. With K = 0 only the offset and the multiplier
  // count.
  const Case Cases[] = {{4, 128, 100, 3000, 20000},
                        {8, 128, 100, 3000, 16000},
                        {64, 128, 100, 30000, 6000},
                        {64, 7, 250, -5000, 1 << 21},
                        {0, 0, 0, 100, 41943}};
  // A fixed seed makes the generator give the same bytes on each run, so a failure can be
  // repeated.
  std::mt19937 Rng(51);
  const int Rows = 64, Cols = 64;
  for (const Case &C : Cases) {
    // Each stride is four more than the row's width, so a kernel that mixes up width and stride
    // gives a different result. It also keeps the input buffers non-empty when K is 0.
    const int Lda = C.K + 4, Ldb = C.K + 4, Ldc = Cols + 4;
    std::vector<uint8_t> A(Rows * Lda + 4), B(Cols * Ldb + 4),
        Out(Rows * Ldc, 7);
    for (uint8_t &V : A)
      V = uint8_t(Rng());
    for (uint8_t &V : B)
      V = uint8_t(Rng());
    // Computed before the launch, because the kernel writes into Out and the reference needs its
    // original fill.
    std::vector<uint8_t> Expected =
        bnnmReference(A, B, C.K, C.AZero, Lda, C.BZero, Ldb, C.COffset, Ldc,
                      C.CMul, Rows, Cols, Out);
    // The range makes 2 * 2 = 4 groups of 32 work-items, 128 in all, for the 64 * 64 result.
    Bench.launch("bnnm", vxbench::NDRange({2, 64}, {1, 32}), A.data(), B.data(),
                 Out.data(), C.K, C.AZero, Lda, C.BZero, Ldb, C.COffset, Ldc,
                 C.CMul, 0, 0);
    EXPECT_EQ(Out, Expected) << "K = " << C.K;
  }
}

// Does for the vector, sparse, convolution and transform rows what RowsInOrder does for the first
// table, apart from the check for patterns that are prefixes of others.
TEST(ComputeLibTables, VectorRowsInOrder) {
  const char *Patterns[] = {"__KVT_VecAdd",
                            "__KVT_VecSub",
                            "__KVT_VecDotProduct",
                            "__KVT_SigmoidFun",
                            "__KVT_SoftmaxFun",
                            "__KVT_ParallelExponentAndPartSum",
                            "__KVT_ParallelSumReduction",
                            "__KVT_MatrixVectorProduct",
                            "__KVT_Spmv_csr_scalar",
                            "__KVT_Spmv_csr_vector",
                            "__KVT_ConvInput2Col",
                            "__KVT_ConvInput2Row",
                            "__KVT_FFT",
                            "__KVT_IFFT"};
  ASSERT_EQ(KVTVectorKernelBuiltinTable.count, std::size(Patterns));
  ASSERT_TRUE(KVTVectorKernelBuiltinTable.rows);
  for (size_t I = 0; I < std::size(Patterns); ++I) {
    const BuiltinWriterEntry &Row = KVTVectorKernelBuiltinTable.rows[I];
    EXPECT_STREQ(Row.pattern, Patterns[I]);
    EXPECT_TRUE(Row.writer);
    EXPECT_EQ(Row.unsignedArgs, 0);
    EXPECT_EQ(Row.relaxedPrecision, 0u);
  }
}

// One reduction on float and one on half in a module: the local array of
// each element type is its own.
const char *TwoTypes = R"(
declare void @__KVT_ParallelSumReduction(float addrspace(1)*, float addrspace(1)*, i32)
declare void @__KVT_ParallelSumReduction_half(half addrspace(1)*, half addrspace(1)*, i32)
declare void @__KVT_MatrixVectorProduct(float addrspace(1)*, float addrspace(1)*, float addrspace(1)*, i32, i32)
define void @sum_f(float addrspace(1)* %i, float addrspace(1)* %p, i32 %n) {
  call void @__KVT_ParallelSumReduction(float addrspace(1)* %i, float addrspace(1)* %p, i32 %n)
  ret void
}
define void @sum_h(half addrspace(1)* %i, half addrspace(1)* %p, i32 %n) {
  call void @__KVT_ParallelSumReduction_half(half addrspace(1)* %i, half addrspace(1)* %p, i32 %n)
  ret void
}
define void @matvec(float addrspace(1)* %a, float addrspace(1)* %x, float addrspace(1)* %y, i32 %r, i32 %c) {
  call void @__KVT_MatrixVectorProduct(float addrspace(1)* %a, float addrspace(1)* %x, float addrspace(1)* %y, i32 %r, i32 %c)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 1, i32 2}
)";

// Checks the arrays and the matrix-vector body in the IR first, then runs both reductions. The
// half version is declared under a longer name and reaches the same row as the float one, which is
// how one module comes to need two arrays.
TEST(ComputeLibVector, EachElementTypeGetsItsOwnPartialSums) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, TwoTypes);
  ASSERT_TRUE(M);
  writeBlocks(*M);
  ASSERT_EQ(vxtest::verify(*M), "");
  struct Row {
    const char *Name;
    Type *Element;
  };
  const Row Rows[] = {{"::KVT::PartialSumArray", Type::getFloatTy(Ctx)},
                      {"::KVT::PartialSumArray.f16", Type::getHalfTy(Ctx)}};
  for (const Row &R : Rows) {
    GlobalVariable *G = M->getGlobalVariable(R.Name, true);
    ASSERT_TRUE(G) << R.Name;
    EXPECT_EQ(G->getValueType(), ArrayType::get(R.Element, 32)) << R.Name;
    EXPECT_EQ(G->getAddressSpace(), 3u);
  }
  // The matrix-vector product reads x directly: no private staging array
  // for a row index to leave.
  for (BasicBlock &BB : *M->getFunction("__KVT_MatrixVectorProduct"))
    for (Instruction &I : BB)
      EXPECT_FALSE(isa<AllocaInst>(&I));

  vxbench::ExecutionBench Bench(*M);
  ASSERT_TRUE(Bench.ok()) << Bench.error();
  // N is not a multiple of the group size on purpose. Groups 0 to 5 are full, group 6 starts at 48
  // and counts only elements 48 and 49, and group 7 starts at 56, past the end, so its sum must be
  // 0.
  const int N = 50, Groups = 8, Lsz = 8;
  // The outputs start at values that no right answer can have, -1 here and an all-ones pattern for
  // the halves, so a group that never stores its sum is noticed.
  std::vector<float> In(Groups * Lsz), Partial(Groups, -1);
  std::vector<uint16_t> InH(Groups * Lsz), PartialH(Groups, 0xFFFF);
  for (int I = 0; I < Groups * Lsz; ++I) {
    // Multiples of one half this small add up exactly in float, so the result does not depend on
    // the order in which the group adds them.
    In[I] = float(I % 7) + 0.5f;
    // Halves of small integers plus one half: exact in every sum here.
    InH[I] = uint16_t(0x3800 + 0x400 * (I % 3)); // 0.5, 1, 2
  }
  Bench.launch("sum_f", vxbench::NDRange({Groups * Lsz}, {Lsz}), In.data(),
               Partial.data(), N);
  Bench.launch("sum_h", vxbench::NDRange({Groups * Lsz}, {Lsz}), InH.data(),
               PartialH.data(), N);
  auto halfValue = [](uint16_t H) {
    // Reads the ten fraction bits with their implied leading one as an integer from 1024 to 2047,
    // then scales by the exponent less 25, which is the bias 15 plus the 10 fraction bits. For
    // 0x3800 that is 1024 * 2^(14 - 25) = 0.5. It holds for positive normal values only.
    return std::ldexp(float(1024 + (H & 0x3FF)), ((H >> 10) & 31) - 25);
  };
  for (int G = 0; G < Groups; ++G) {
    float Want = 0, WantH = 0;
    for (int L = 0; L < Lsz; ++L) {
      int I = G * Lsz + L;
      if (I < N) {
        Want += In[I];
        WantH += halfValue(InH[I]);
      }
    }
    EXPECT_EQ(Partial[G], Want) << "group " << G;
    // Zero has no implied leading one, so halfValue would turn it into 2^-15. The last group's sum
    // is zero and needs this separate path.
    EXPECT_EQ(PartialH[G] ? halfValue(PartialH[G]) : 0.0f, WantH)
        << "group " << G;
  }
}

// Declarations that the blocks cannot fill fail their kernels with a
// message; the module stays well formed.
TEST(ComputeLibVector, BadDeclarationsAreRefused) {
  // Each text has a kernel k calling one block that is declared wrongly: too few parameters, an
  // element type it does not take, element types that disagree, or a float where a count belongs.
  const char *Cases[] = {
      "declare void @__KVT_VecAdd(float addrspace(1)*)\n"
      "define void @k(float addrspace(1)* %p) {\n"
      "  call void @__KVT_VecAdd(float addrspace(1)* %p)\n  ret void\n}\n",
      "declare void @__KVT_SigmoidFun(half addrspace(1)*, half addrspace(1)*, "
      "i32)\n"
      "define void @k(half addrspace(1)* %p) {\n"
      "  call void @__KVT_SigmoidFun(half addrspace(1)* %p, half "
      "addrspace(1)* %p, i32 1)\n  ret void\n}\n",
      "declare void @__KVT_ParallelSumReduction(float addrspace(1)*, i32 "
      "addrspace(1)*, i32)\n"
      "define void @k(float addrspace(1)* %p, i32 addrspace(1)* %q) {\n"
      "  call void @__KVT_ParallelSumReduction(float addrspace(1)* %p, i32 "
      "addrspace(1)* %q, i32 1)\n  ret void\n}\n",
      "declare void @__KVT_MatrixVectorProduct(float addrspace(1)*, float "
      "addrspace(1)*, float addrspace(1)*, float, i32)\n"
      "define void @k(float addrspace(1)* %p) {\n"
      "  call void @__KVT_MatrixVectorProduct(float addrspace(1)* %p, float "
      "addrspace(1)* %p, float addrspace(1)* %p, float 1.0, i32 1)\n"
      "  ret void\n}\n",
      "declare void @__KVT_Spmv_csr_scalar(float addrspace(1)*, i32 "
      "addrspace(1)*, float addrspace(1)*, float addrspace(1)*, float "
      "addrspace(1)*, i32)\n"
      "define void @k(float addrspace(1)* %p, i32 addrspace(1)* %q) {\n"
      "  call void @__KVT_Spmv_csr_scalar(float addrspace(1)* %p, i32 "
      "addrspace(1)* %q, float addrspace(1)* %p, float addrspace(1)* %p, "
      "float addrspace(1)* %p, i32 1)\n  ret void\n}\n",
      "declare void @__KVT_ConvInput2Col(float addrspace(1)*, i32, i32)\n"
      "define void @k(float addrspace(1)* %p) {\n"
      "  call void @__KVT_ConvInput2Col(float addrspace(1)* %p, i32 1, i32 "
      "1)\n  ret void\n}\n"};
  for (const char *C : Cases) {
    LLVMContext Ctx;
    auto M = vxtest::parseIR(
        Ctx,
        std::string(C) + "!opencl.ocl.version = !{!0}\n!0 = !{i32 1, i32 2}\n");
    ASSERT_TRUE(M) << C;
    writeBlocks(*M);
    ASSERT_EQ(vxtest::verify(*M), "") << C;
    // Here the mark is looked for on the calling kernel, not on the block's declaration as in the
    // pooling test. The module must verify first, since a refusal must not leave broken IR behind.
    EXPECT_TRUE(M->getFunction("k")->hasFnAttribute("vx-invalid")) << C;
  }
}

// The blocks declare the global linear id without parameters; clang names
// it with none ("v"). Both get the work-item body.
TEST(ComputeLibVector, BothGlobalLinearIdNamesGetBodies) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
declare i64 @_Z20get_global_linear_idv()
declare void @__KVT_SigmoidFun(float addrspace(1)*, float addrspace(1)*, i32)
define void @k(float addrspace(1)* %i, float addrspace(1)* %o, i64 addrspace(1)* %q) {
  call void @__KVT_SigmoidFun(float addrspace(1)* %i, float addrspace(1)* %o, i32 4)
  %g = call i64 @_Z20get_global_linear_idv()
  store i64 %g, i64 addrspace(1)* %q
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 1, i32 2}
)");
  ASSERT_TRUE(M);
  writeBlocks(*M);
  ASSERT_EQ(vxtest::verify(*M), "");
  for (const char *Name :
       {"_Z20get_global_linear_idj", "_Z20get_global_linear_idv"}) {
    // Only the name ending in "v" is in the parsed text; the one ending in "j" arrives with the
    // sigmoid block's body. Neither may have a parameter, even though "j" in a mangled name stands
    // for an unsigned one.
    Function *F = M->getFunction(Name);
    ASSERT_TRUE(F) << Name;
    EXPECT_FALSE(F->isDeclaration()) << Name;
    EXPECT_EQ(F->arg_size(), 0u) << Name;
  }
  EXPECT_FALSE(M->getFunction("k")->hasFnAttribute("vx-invalid"));
}

// The driver kernels of the vector, sparse and convolution blocks: every
// block gets a well-formed body, none refused.
TEST(ComputeLibDrivers, EveryOtherBlockIsWritten) {
  // Five driver sources at two pointer widths make ten modules. The checks for stripes and
  // transforms further down apply only to the files whose names contain those words.
  for (const char *File :
       {"test/diff/kvtvec.cl", "test/diff/kvtsparse.cl", "test/diff/kvtconv.cl",
        "test/diff/kvtstripe.cl", "test/diff/kvtfft.cl"})
    for (bool Ptr32 : {false, true}) {
      LLVMContext Ctx;
      vxtest::KernelOptions Opts;
      Opts.Pointers32 = Ptr32;
      Opts.ClangArgs = {"-DVX_KVT"};
      auto M = vxtest::compileKernel(Ctx, File, Opts);
      ASSERT_TRUE(M) << File;
      writeBlocks(*M);
      ASSERT_EQ(vxtest::verify(*M), "") << File;
      for (Function &F : *M)
        if (F.getName().contains("__KVT_")) {
          EXPECT_FALSE(F.isDeclaration()) << F.getName().str();
          EXPECT_FALSE(F.hasFnAttribute("vx-invalid")) << F.getName().str();
        }
      // The stripes read A four elements at a time through a vector
      // pointer, aligned as A's element is, not as the vector would be.
      unsigned VectorLoads = 0;
      for (Function &F : *M)
        if (F.getName().contains("__KVT_MatMul_Stripe"))
          for (Instruction &I : instructions(F))
            if (auto *L = dyn_cast<LoadInst>(&I))
              if (auto *VT = dyn_cast<FixedVectorType>(L->getType()))
                if (VT->getNumElements() >= 4) {
                  // Vectors of fewer than four elements are left out, so loads of a single
                  // two-float complex value do not count. For <4 x float> the expected alignment
                  // is 32 / 8 = 4 bytes, not the vector's 16.
                  ++VectorLoads;
                  EXPECT_EQ(L->getAlign().value(),
                            VT->getScalarSizeInBits() / 8)
                      << F.getName().str();
                }
      // As with the matrix products, the exact count proves that the alignment check above had
      // loads to look at.
      if (StringRef(File).contains("stripe")) {
        EXPECT_EQ(VectorLoads, 6u) << "two per block of eight rows";
      }
      // The drivers pass the stripe width and the transforms' K as
      // constants: the private arrays are fixed at the largest, so that
      // they stay fixed where the block is inlined unoptimised.
      for (Function &F : *M)
        if (F.getName().contains("__KVT_"))
          for (Instruction &I : instructions(F))
            if (auto *AI = dyn_cast<AllocaInst>(&I)) {
              // An alloca whose size is not a constant adjusts the stack each time it runs, and
              // once inlined outside the entry block it is costly or unsupported on some targets.
              EXPECT_TRUE(isa<ConstantInt>(AI->getArraySize()))
                  << F.getName().str();
            }
      if (StringRef(File).contains("fft")) {
        Function *F = M->getFunction("__KVT_FFT");
        ASSERT_TRUE(F);
        std::vector<uint64_t> Arrays;
        // isArrayAllocation is false for a constant count of one, so ordinary scalar slots are
        // passed over. The cast needs a constant size, which is the condition checked just before.
        for (Instruction &I : instructions(*F))
          if (auto *AI = dyn_cast<AllocaInst>(&I))
            if (AI->isArrayAllocation())
              Arrays.push_back(
                  cast<ConstantInt>(AI->getArraySize())->getZExtValue());
        // The parentheses matter: this is a vector of four elements that are each 8, while braces
        // would make the two elements 4 and 8. So the body must hold exactly four arrays, all of
        // the largest size whatever K the driver passes.
        EXPECT_EQ(Arrays, std::vector<uint64_t>(4, 8)) << "K up to 8";
      }
    }
}

} // namespace
