//===- KernelWriters.h - Writers of the compute-library tables --*- C++ -*-===//
//
// The table writers of the "__KVT_" building blocks and the entries of the
// MatMul32 class writers, gathered by KernelTables.cpp into
// KVTKernelBuiltinTable and KVTKernelClassWriterTable.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_COMPUTELIB_KERNELWRITERS_H
#define VX_BUILTINS_COMPUTELIB_KERNELWRITERS_H

#include "LLVMIRWriter.h"

struct BuiltinClassWriterArgs;

namespace computelib {

using WriterArgs = llvm::SmallVector<LLVMIRWriter::var, 16>;

// Sub-row products and the blocks they call (SubRowMatMul.cpp).
void GenMatMulSubRowWriter(WriterArgs &A);
void ComplexMatMul32Writer(WriterArgs &A);
void MatMulSubRowArbSizeWriter(WriterArgs &A);
void ComplexComputeVectorMADWriter(WriterArgs &A);
void CopyToSharedWriter(WriterArgs &A);
// The quantised 8-bit product (QuantisedMatMul.cpp).
void BNNMSubRowWriter(WriterArgs &A);
// Convolution, pooling and normalisation (ConvolvePoolLRN.cpp).
void ConvolveUnitStrideWriter(WriterArgs &A);
void MaxPoolWriter(WriterArgs &A);
void AvgPoolWriter(WriterArgs &A);
void LRNScaledValuesWriter(WriterArgs &A);
// Stripe products (StripeMatMul.cpp).
void MatMulStripeRealWriter(WriterArgs &A);
void MatMulStripeComplexWriter(WriterArgs &A);
// Vector blocks, reductions and the matrix-vector product
// (VectorKernels.cpp).
void VecAddWriter(WriterArgs &A);
void VecSubWriter(WriterArgs &A);
void VecDotProductWriter(WriterArgs &A);
void SigmoidFunWriter(WriterArgs &A);
void SoftmaxFunWriter(WriterArgs &A);
void ParallelExponentAndPartSumWriter(WriterArgs &A);
void ParallelSumReductionWriter(WriterArgs &A);
void MatrixVectorProductWriter(WriterArgs &A);
// CSR products and convolution rearrangements (SparseAndIm2Col.cpp).
void SpmvCsrScalarWriter(WriterArgs &A);
void SpmvCsrVectorWriter(WriterArgs &A);
void ConvInput2ColWriter(WriterArgs &A);
void ConvInput2RowWriter(WriterArgs &A);
// The transforms (FFT.cpp).
void FFTWriter(WriterArgs &A);
void IFFTWriter(WriterArgs &A);

// MatMul32 class writers (MatMul32ClassWriters.cpp).
void WriteMatMul32RealPart1(BuiltinClassWriterArgs *Args);
void WriteMatMul32RealLast3MAD(BuiltinClassWriterArgs *Args);
void WriteMatMul32RealLast2MAD(BuiltinClassWriterArgs *Args);
void WriteMatMul32RealLast1MAD(BuiltinClassWriterArgs *Args);
void WriteMatMul32RealStoreResult(BuiltinClassWriterArgs *Args);
void WriteInitAlloca(BuiltinClassWriterArgs *Args);

} // namespace computelib

#endif
