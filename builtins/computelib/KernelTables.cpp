//===- KernelTables.cpp - The compute-library name tables -----------------===//
//
// The "__KVT_" building blocks exist only for OpenCL and HSA modules (the
// table is on no other API's list); the MatMul32 class rows are searched
// wherever the class-writer pass runs. No pattern here is a prefix of
// another, so every overload of a block, and any longer name beginning with
// one, reaches exactly one row. The rows are written at load time into
// zero-initialised storage, then published through the descriptors.
//
//===----------------------------------------------------------------------===//

#include "builtins/computelib/KernelWriters.h"

#include "BuiltinsWriterPass.h"

#include <iterator>

using namespace computelib;

namespace {

BuiltinWriterEntry KernelRows[12];
BuiltinWriterEntry VectorRows[14];
BuiltinClassWriterEntry ClassRows[6];

struct FillTables {
  FillTables() {
    const BuiltinWriterEntry Rows[] = {
        {"__KVT_Gen_MatMul_SubRow", GenMatMulSubRowWriter, 0, 0},
        {"__KVT_Complex_MatMul32", ComplexMatMul32Writer, 0, 0},
        {"__KVT_BNNM_SubRow", BNNMSubRowWriter, 0, 0},
        {"__KVT_Convolve_UnitStride_NoPadding", ConvolveUnitStrideWriter, 0, 0},
        {"__KVT_MaxPool", MaxPoolWriter, 0, 0},
        {"__KVT_AvgPool", AvgPoolWriter, 0, 0},
        {"__KVT_MatMul_SubRow_ArbSize", MatMulSubRowArbSizeWriter, 0, 0},
        {"__KVT_Copy_To_Shared", CopyToSharedWriter, 0, 0},
        {"__KVT_Complex_ComputeVectorMAD", ComplexComputeVectorMADWriter, 0, 0},
        {"__KVT_LRN_Compute_Scaled_Values", LRNScaledValuesWriter, 0, 0},
        {"__KVT_MatMul_Stripe_Real", MatMulStripeRealWriter, 0, 0},
        {"__KVT_MatMul_Stripe_Complex", MatMulStripeComplexWriter, 0, 0},
    };
    static_assert(std::size(Rows) == std::size(KernelRows), "twelve rows");
    for (size_t I = 0; I < std::size(Rows); ++I)
      KernelRows[I] = Rows[I];
    KVTKernelBuiltinTable.rows = KernelRows;

    const BuiltinWriterEntry Vector[] = {
        {"__KVT_VecAdd", VecAddWriter, 0, 0},
        {"__KVT_VecSub", VecSubWriter, 0, 0},
        {"__KVT_VecDotProduct", VecDotProductWriter, 0, 0},
        {"__KVT_SigmoidFun", SigmoidFunWriter, 0, 0},
        {"__KVT_SoftmaxFun", SoftmaxFunWriter, 0, 0},
        {"__KVT_ParallelExponentAndPartSum", ParallelExponentAndPartSumWriter,
         0, 0},
        {"__KVT_ParallelSumReduction", ParallelSumReductionWriter, 0, 0},
        {"__KVT_MatrixVectorProduct", MatrixVectorProductWriter, 0, 0},
        {"__KVT_Spmv_csr_scalar", SpmvCsrScalarWriter, 0, 0},
        {"__KVT_Spmv_csr_vector", SpmvCsrVectorWriter, 0, 0},
        {"__KVT_ConvInput2Col", ConvInput2ColWriter, 0, 0},
        {"__KVT_ConvInput2Row", ConvInput2RowWriter, 0, 0},
        {"__KVT_FFT", FFTWriter, 0, 0},
        {"__KVT_IFFT", IFFTWriter, 0, 0},
    };
    static_assert(std::size(Vector) == std::size(VectorRows), "14 rows");
    for (size_t I = 0; I < std::size(Vector); ++I)
      VectorRows[I] = Vector[I];
    KVTVectorKernelBuiltinTable.rows = VectorRows;

    const BuiltinClassWriterEntry Classes[] = {
        {"__KVT_MatMul32_Real_Part1", WriteMatMul32RealPart1},
        {"__KVT_MatMul32_Real_Part2_Last3MAD", WriteMatMul32RealLast3MAD},
        {"__KVT_MatMul32_Real_Part2_Last2MAD", WriteMatMul32RealLast2MAD},
        {"__KVT_MatMul32_Real_Part2_Last1MAD", WriteMatMul32RealLast1MAD},
        {"__KVT_MatMul32_Real_StoreResult", WriteMatMul32RealStoreResult},
        {"__KVT_InitAlloca", WriteInitAlloca},
    };
    static_assert(std::size(Classes) == std::size(ClassRows), "six rows");
    for (size_t I = 0; I < std::size(Classes); ++I)
      ClassRows[I] = Classes[I];
    KVTKernelClassWriterTable.rows = ClassRows;
  }
} Filled;

} // namespace

BuiltinWriterTable KVTKernelBuiltinTable = {nullptr, std::size(KernelRows)};
BuiltinWriterTable KVTVectorKernelBuiltinTable = {nullptr,
                                                  std::size(VectorRows)};
BuiltinClassWriterTable KVTKernelClassWriterTable = {nullptr,
                                                     std::size(ClassRows)};
