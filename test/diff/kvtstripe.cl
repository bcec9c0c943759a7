// The compute library's stripe products, called as its kernels call them.
// Built with -DVX_KVT the kernels call the blocks, whose bodies the library
// writes; built without, the same computation in plain OpenCL C, in the
// same order of operations, which the OpenCL CPU device runs.
//
// Rows of C are dimension 1 (groups of 16 but for the last kernel), stripes of S columns dimension
// 0: group x computes columns S * x to S * x + S - 1. The kernels pass S as
// a constant, as the blocks need; the real ones give the tile as rows of S,
// the complex ones as a flat local pointer. Complex alpha and beta arrive
// as their two parts.
#pragma OPENCL FP_CONTRACT OFF

#define ROWS 16

#define STRIPE_PARAMS(T, SCALAR)                                               \
  global const T *A, global const T *B, global T *C, int M, int K, int lda,   \
      int ldb, int ldc, SCALAR
#define REAL_SCALARS float alpha, float beta
#define COMPLEX_SCALARS float ar, float ai, float br, float bi

#ifdef VX_KVT
void __attribute__((overloadable))
__KVT_MatMul_Stripe_Real(global const float *A, global const float *B,
                         global float *C, int M, int K, int unused, int lda,
                         int ldb, int ldc, int S, int col0,
                         local float (*tile)[8], float alpha, float beta);
void __attribute__((overloadable))
__KVT_MatMul_Stripe_Real(global const float *A, global const float *B,
                         global float *C, int M, int K, int unused, int lda,
                         int ldb, int ldc, int S, int col0,
                         local float (*tile)[16], float alpha, float beta);
void __KVT_MatMul_Stripe_Complex(global const float2 *A,
                                 global const float2 *B, global float2 *C,
                                 int M, int K, int unused, int lda, int ldb,
                                 int ldc, int S, int col0, local float2 *tile,
                                 float2 alpha, float2 beta);

#define REAL_TILE(R, S) local float tile[R][S]
#define COMPLEX_TILE(R, S) local float2 tile[R * S]
#define REAL(S)                                                                \
  __KVT_MatMul_Stripe_Real(A, B, C, M, K, 0, lda, ldb, ldc, S,                 \
                           (int)get_group_id(0) * S, tile, alpha, beta)
#define COMPLEX(S)                                                             \
  __KVT_MatMul_Stripe_Complex(A, B, C, M, K, 0, lda, ldb, ldc, S,              \
                              (int)get_group_id(0) * S, tile,                  \
                              (float2)(ar, ai), (float2)(br, bi))
#else
float2 complexProduct(float2 a, float2 s) {
  return (float2)(a.x * s.x - a.y * s.y, a.y * s.x + a.x * s.y);
}

#define REAL_MAD(a, b, acc) (a * b + acc)
#define REAL_EPILOGUE(x, y) (alpha * x + beta * y)
#define COMPLEX_MAD(a, b, acc) (complexProduct(a, b) + acc)
#define COMPLEX_EPILOGUE(x, y)                                                 \
  (complexProduct((float2)(ar, ai), x) + complexProduct((float2)(br, bi), y))

// acc[m] gains A[row][k] * B[k][col0 + m] for k = 0, 1, ..., K - 1, then C
// becomes alpha * acc + beta * C; rows at or past M write nothing.
#define STRIPE(T, S, MAD, EPILOGUE)                                            \
  do {                                                                         \
    int gid = get_global_id(1), col0 = get_group_id(0) * S;                    \
    if (gid >= M)                                                              \
      break;                                                                   \
    T acc[S];                                                                  \
    for (int m = 0; m < S; ++m)                                                \
      acc[m] = 0;                                                              \
    for (int k = 0; k < K; ++k) {                                              \
      T a = A[gid * lda + k];                                                  \
      for (int m = 0; m < S; ++m)                                              \
        acc[m] = MAD(a, B[k * ldb + col0 + m], acc[m]);                        \
    }                                                                          \
    global T *c = C + gid * ldc + col0;                                        \
    for (int m = 0; m < S; ++m)                                                \
      c[m] = EPILOGUE(acc[m], c[m]);                                           \
  } while (0)
#define REAL_TILE(R, S)
#define COMPLEX_TILE(R, S)
#define REAL(S) STRIPE(float, S, REAL_MAD, REAL_EPILOGUE)
#define COMPLEX(S) STRIPE(float2, S, COMPLEX_MAD, COMPLEX_EPILOGUE)
#endif

kernel void stripe_real_s8(STRIPE_PARAMS(float, REAL_SCALARS)) {
  REAL_TILE(ROWS, 8);
  REAL(8);
}

kernel void stripe_real_s16(STRIPE_PARAMS(float, REAL_SCALARS)) {
  REAL_TILE(ROWS, 16);
  REAL(16);
}

kernel void stripe_complex_s8(STRIPE_PARAMS(float2, COMPLEX_SCALARS)) {
  COMPLEX_TILE(ROWS, 8);
  COMPLEX(8);
}

kernel void stripe_complex_s16(STRIPE_PARAMS(float2, COMPLEX_SCALARS)) {
  COMPLEX_TILE(ROWS, 16);
  COMPLEX(16);
}

// Two products in a row over one tile, in groups of up to 64 rows (two
// slots): the second one's first fill must wait for the first one's last
// reads.
kernel void stripe_real_twice(STRIPE_PARAMS(float, REAL_SCALARS)) {
  REAL_TILE(64, 8);
  REAL(8);
  REAL(8);
}
