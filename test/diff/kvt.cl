// The compute library's "__KVT_" building blocks, called as its kernels call
// them. Built with -DVX_KVT the kernels call the blocks, whose bodies the
// library writes; built without, the same computation in plain OpenCL C, in
// the same summation order, which the OpenCL CPU device runs. Every block
// of this module shares one work-group row: the float and complex products
// and the byte product get one global each.
//
// Rows are dimension 1, blocks of 32 columns dimension 0 (one work item per
// block and row). aoff and boff move A and B on: the K = 0 runs point them
// past the end of one-element buffers, where the emulator stops on any
// access, so nothing may be read there.
#pragma OPENCL FP_CONTRACT OFF

#ifdef VX_KVT
// Some declarations overloadable (mangled), some plain.
void __attribute__((overloadable))
__KVT_Gen_MatMul_SubRow(global const float *A, global const float *B,
                        global float *C, int unused, int K, int N, int lda,
                        int ldb, int ldc);
void __KVT_Complex_MatMul32(global const float2 *A, global const float2 *B,
                            global float2 *C, int unused, int K, int N,
                            int lda, int ldb, int ldc);
void __attribute__((overloadable))
__KVT_MatMul_SubRow_ArbSize(global const float *A, global const float *B,
                            global float *C, int unused, int K, int N,
                            int lda, int ldb, int ldc);
void __KVT_Copy_To_Shared(local float *dst, global const float *src,
                          int chunk, int rem, int lid, int lsz);
void __KVT_Complex_ComputeVectorMAD(float2 *dst, local float2 *src, float2 a,
                                    int n);
void __attribute__((overloadable))
__KVT_BNNM_SubRow(int unused0, int K, int unused2, global const uchar *A,
                  int aZero, int lda, global const uchar *B, int bZero,
                  int ldb, global uchar *C, int cOffset, int ldc,
                  int cMultiplier);
void __KVT_InitAlloca(float *p, int n, float v);
void __attribute__((overloadable))
__KVT_MatMul32_Real_Part1(global const float *a, global const float *b,
                          global float *c, int height, int commonDim,
                          int width, int strideA, int strideB, int strideC,
                          local float4 *cache4, int WGSIZE, float *acc);
void __KVT_MatMul32_Real_Part2_Last3MAD(global const float *a,
                                        global const float *b, float *temp,
                                        int height, int commonDim,
                                        int strideA, int strideB,
                                        local float4 *cache4, int WGSIZE);
void __KVT_MatMul32_Real_Part2_Last2MAD(global const float *a,
                                        global const float *b, float *temp,
                                        int height, int commonDim,
                                        int strideA, int strideB,
                                        local float4 *cache4, int WGSIZE);
void __attribute__((overloadable))
__KVT_MatMul32_Real_Part2_Last1MAD(global const float *a,
                                   global const float *b, float *temp,
                                   int height, int commonDim, int strideA,
                                   int strideB, local float4 *cache4,
                                   int WGSIZE);
void __KVT_MatMul32_Real_StoreResult(global float *c, float *tempResult,
                                     int height, int strideC, int WGSIZE,
                                     float alpha, float beta);
#else
float2 complexProduct(float2 a, float2 s) {
  return (float2)(a.x * s.x - a.y * s.y, a.y * s.x + a.x * s.y);
}

// One work item's 32 (or width) results of a sub-row product, the shared
// row filled by the group.
#define SUBROW_FN(NAME, T, MAD, FILL)                                          \
  void NAME(global const T *A, global const T *B, global T *C, int K,          \
            int width, int lda, int ldb, int ldc, local T *cache) {            \
    T acc[32];                                                                 \
    for (int j = 0; j < 32; ++j)                                               \
      acc[j] = 0;                                                              \
    size_t y = get_global_id(1), ly = get_local_id(1), gx = get_group_id(0);  \
    size_t lsz = get_local_size(1);                                            \
    barrier(CLK_LOCAL_MEM_FENCE);                                              \
    if (K > 0)                                                                 \
      FILL(32 * gx);                                                           \
    barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                       \
    for (int k = 0; k < K; ++k) {                                              \
      T a = A[y * lda + k];                                                    \
      for (int j = 0; j < width; ++j)                                          \
        acc[j] = MAD(a, cache[j]) + acc[j];                                    \
      barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                     \
      if (k + 1 < K)                                                           \
        FILL(32 * gx + (k + 1) * ldb);                                         \
      barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                     \
    }                                                                          \
    for (int j = 0; j < width; ++j)                                            \
      C[y * ldc + 32 * gx + j] = acc[j];                                       \
  }

#define REAL_MAD(a, s) (a) * (s)
#define ONE_EACH(start) cache[ly] = B[(start) + ly]
#define SPREAD(start)                                                          \
  for (int j = (int)ly; j < width; j += (int)lsz)                              \
  cache[j] = B[(start) + j]
SUBROW_FN(subrowReal, float, REAL_MAD, ONE_EACH)
SUBROW_FN(subrowComplex, float2, complexProduct, ONE_EACH)
SUBROW_FN(subrowSpread, float, REAL_MAD, SPREAD)
#endif

kernel void subrow_real(global const float *A, global const float *B,
                        global float *C, int K, int lda, int ldb, int ldc,
                        int aoff, int boff) {
  A += aoff;
  B += boff;
#ifdef VX_KVT
  __KVT_Gen_MatMul_SubRow(A, B, C, 7, K, 0, lda, ldb, ldc);
#else
  local float cache[32];
  subrowReal(A, B, C, K, 32, lda, ldb, ldc, cache);
#endif
}

// Two products in a row: the second one's fill must wait for the first
// one's last reads of the shared row.
kernel void subrow_real_twice(global const float *A, global const float *B,
                              global float *C, int K, int lda, int ldb,
                              int ldc) {
#ifdef VX_KVT
  __KVT_Gen_MatMul_SubRow(A, B, C, 7, K, 0, lda, ldb, ldc);
  __KVT_Gen_MatMul_SubRow(A + 1, B + 3, C + 96, 7, K, 0, lda, ldb, ldc);
#else
  local float cache[32];
  subrowReal(A, B, C, K, 32, lda, ldb, ldc, cache);
  subrowReal(A + 1, B + 3, C + 96, K, 32, lda, ldb, ldc, cache);
#endif
}

kernel void subrow_complex(global const float2 *A, global const float2 *B,
                           global float2 *C, int K, int lda, int ldb, int ldc,
                           int aoff, int boff) {
  A += aoff;
  B += boff;
#ifdef VX_KVT
  __KVT_Complex_MatMul32(A, B, C, 0, K, 0, lda, ldb, ldc);
#else
  local float2 cache[32];
  subrowComplex(A, B, C, K, 32, lda, ldb, ldc, cache);
#endif
}

kernel void subrow_arbsize(global const float *A, global const float *B,
                           global float *C, int K, int N, int lda, int ldb,
                           int ldc, int aoff, int boff) {
  A += aoff;
  B += boff;
#ifdef VX_KVT
  __KVT_MatMul_SubRow_ArbSize(A, B, C, 0, K, N, lda, ldb, ldc);
#else
  local float cache[32];
  subrowSpread(A, B, C, K, min(N - 32 * (int)get_group_id(0), 32), lda, ldb,
               ldc, cache);
#endif
}

// The same twice in a row, for groups of more than 32 work items, whose
// slots run apart between barriers: the second fill must wait for the
// first product's last reads. C2 is a second result matrix.
kernel void subrow_arbsize_twice(global const float *A, global const float *B,
                                 global float *C, global float *C2, int K,
                                 int N, int lda, int ldb, int ldc) {
#ifdef VX_KVT
  __KVT_MatMul_SubRow_ArbSize(A, B, C, 0, K, N, lda, ldb, ldc);
  __KVT_MatMul_SubRow_ArbSize(A + 1, B + 3, C2, 0, K, N, lda, ldb, ldc);
#else
  local float cache[32];
  int width = min(N - 32 * (int)get_group_id(0), 32);
  subrowSpread(A, B, C, K, width, lda, ldb, ldc, cache);
  subrowSpread(A + 1, B + 3, C2, K, width, lda, ldb, ldc, cache);
#endif
}

// dst is filled with -1, then the group copies chunk * lsz + rem elements.
kernel void copy_to_shared(global const float *src, global float *out,
                           int chunk, int rem) {
  local float dst[96];
  int lid = get_local_id(0), lsz = get_local_size(0);
  for (int i = lid; i < 96; i += lsz)
    dst[i] = -1.0f;
  barrier(CLK_LOCAL_MEM_FENCE);
#ifdef VX_KVT
  __KVT_Copy_To_Shared(dst, src, chunk, rem, lid, lsz);
#else
  for (int i = 0; i < chunk; ++i)
    dst[chunk * lid + i] = src[chunk * lid + i];
  if (lid < rem)
    dst[chunk * lsz + lid] = src[chunk * lsz + lid];
#endif
  barrier(CLK_LOCAL_MEM_FENCE);
  for (int i = lid; i < 96; i += lsz)
    out[i] = dst[i];
}

// dst[i] = a * src[i] + dst[i] for i < n, on each work item's own dst.
kernel void vector_mad(global const float2 *in, global float2 *out, int n) {
  local float2 src[8];
  int lid = get_local_id(0);
  for (int i = lid; i < 8; i += get_local_size(0))
    src[i] = in[i];
  barrier(CLK_LOCAL_MEM_FENCE);
  float2 dst[8];
  for (int i = 0; i < 8; ++i)
    dst[i] = in[8 + lid * 8 + i];
  float2 a = in[8 + get_local_size(0) * 8 + lid];
#ifdef VX_KVT
  __KVT_Complex_ComputeVectorMAD(dst, src, a, n);
#else
  for (int i = 0; i < n; ++i)
    dst[i] = complexProduct(a, src[i]) + dst[i];
#endif
  for (int i = 0; i < 8; ++i)
    out[lid * 8 + i] = dst[i];
}

// B by columns; words of four bytes of the common dimension.
kernel void bnnm(global const uchar *A, global const uchar *B,
                 global uchar *C, int K, int aZero, int lda, int bZero,
                 int ldb, int cOffset, int ldc, int cMultiplier, int aoff,
                 int boff) {
  A += aoff;
  B += boff;
#ifdef VX_KVT
  __KVT_BNNM_SubRow(0, K, 0, A, aZero, lda, B, bZero, ldb, C, cOffset, ldc,
                    cMultiplier);
#else
  size_t y = get_global_id(1), ly = get_local_id(1), gx = get_group_id(0);
  uint acc[32];
  for (int j = 0; j < 32; ++j) {
    acc[j] = 0;
    if (K > 0) {
      // Whole words: at least four bytes, bytes past K included.
      size_t col = 32 * gx + j;
      int words = K <= 4 ? 1 : (K + 3) / 4;
      for (int k = 0; k < 4 * words; ++k)
        acc[j] += (uint)((int)A[y * lda + k] - aZero) *
                  (uint)((int)B[col * ldb + k] - bZero);
    }
  }
  for (int j = 0; j < 32; ++j) {
    int v = (int)((acc[j] + (uint)cOffset) * (uint)cMultiplier + (1u << 20));
    v >>= 21;
    C[y * ldc + 32 * gx + j] = (uchar)clamp(v, 0, 255);
  }
#endif
}

// alpha * (a b) + beta * c, 32 columns per group, rows below height.
kernel void matmul32(global const float *a, global const float *b,
                     global float *c, int height, int commonDim, int strideA,
                     int strideB, int strideC, float alpha, float beta) {
  float acc[32];
#ifdef VX_KVT
  local float4 cache4[32];
  __KVT_InitAlloca(acc, 32, 0.0f);
  __KVT_MatMul32_Real_Part1(a, b, c, height, commonDim, 0, strideA, strideB,
                            strideC, cache4, 32, acc);
  switch (commonDim % 4) {
  case 3:
    __KVT_MatMul32_Real_Part2_Last3MAD(a, b, acc, height, commonDim, strideA,
                                       strideB, cache4, 32);
    break;
  case 2:
    __KVT_MatMul32_Real_Part2_Last2MAD(a, b, acc, height, commonDim, strideA,
                                       strideB, cache4, 32);
    break;
  case 1:
    __KVT_MatMul32_Real_Part2_Last1MAD(a, b, acc, height, commonDim, strideA,
                                       strideB, cache4, 32);
    break;
  }
  __KVT_MatMul32_Real_StoreResult(c, acc, height, strideC, 32, alpha, beta);
#else
  int row = get_global_id(1), col = 32 * get_group_id(0);
  if (row >= height)
    return;
  for (int j = 0; j < 32; ++j)
    acc[j] = 0.0f;
  for (int k = 0; k < commonDim; ++k)
    for (int j = 0; j < 32; ++j)
      acc[j] = acc[j] + a[row * strideA + k] * b[k * strideB + col + j];
  for (int j = 0; j < 32; ++j)
    c[row * strideC + col + j] =
        alpha * acc[j] + c[row * strideC + col + j] * beta;
#endif
}
