// A building block declared with parameters it cannot use gets no body: its
// kernel fails with a message naming the block, the other kernels compile,
// and the process is not killed (`not` without --crash fails on a signal).
// RUN: %not %vxc %s 2>&1 | FileCheck %s

// CHECK-DAG: kernel fine
// CHECK-DAG: failed kernel: few
// CHECK-DAG: error: {{.*}}__KVT_Gen_MatMul_SubRow{{.*}}: the building block takes 9 parameters, the declaration has 2
// CHECK-DAG: failed kernel: scalar
// CHECK-DAG: error: {{.*}}__KVT_BNNM_SubRow{{.*}}: the building block needs a pointer for parameter 3
// CHECK-DAG: failed kernel: helper
// CHECK-DAG: error: {{.*}}__KVT_Copy_To_Shared{{.*}}: the building block takes 6 parameters, the declaration has 1
// CHECK-DAG: failed kernel: classes
// CHECK-DAG: error: {{.*}}__KVT_MatMul32_Real_StoreResult{{.*}}: the building block needs a floating-point scalar for parameter 5
// CHECK-DAG: failed kernel: pool
// CHECK-DAG: error: {{.*}}__KVT_MaxPool{{.*}}: the building block takes 10 parameters, the declaration has 2
// CHECK-DAG: failed kernel: sum
// CHECK-DAG: error: {{.*}}__KVT_ParallelSumReduction{{.*}}: the building block takes 3 parameters, the declaration has 1
// CHECK-DAG: failed kernel: stripe
// CHECK-DAG: error: {{.*}}__KVT_MatMul_Stripe_Real{{.*}}: the building block takes 14 parameters, the declaration has 1
// The real stripe would take lanes 0 to 3 of 4 * lanes loaded scalars as
// its four multipliers: vector elements are refused.
// CHECK-DAG: failed kernel: stripe_vector
// CHECK-DAG: error: {{.*}}__KVT_MatMul_Stripe_Real{{.*}}: the building block needs scalar numeric elements
// CHECK-DAG: failed kernel: stripe_types
// CHECK-DAG: error: {{.*}}__KVT_MatMul_Stripe_Complex{{.*}}: the building block needs complex (two-lane floating) elements
// The stripe's private arrays take S elements: a run-time S is a dynamic
// allocation, which the generator refuses for that kernel alone.
// CHECK-DAG: failed kernel: runtime_stripe
// CHECK-DAG: error: Dynamic allocations are not supported.
// CHECK-DAG: failed kernel: fft
// CHECK-DAG: error: {{.*}}__KVT_FFT{{.*}}: the building block takes 6 parameters, the declaration has 2
// CHECK-DAG: failed kernel: fft_buffer
// CHECK-DAG: error: {{.*}}__KVT_FFT{{.*}}: the building block needs a local buffer of one or two complex values an element
// The same for the transform's K private elements a stage.
// CHECK-DAG: failed kernel: runtime_fft
// CHECK-DAG: error: Dynamic allocations are not supported.
// CHECK: result: failure

void __KVT_Gen_MatMul_SubRow(global float *A, int K);
void __attribute__((overloadable))
__KVT_BNNM_SubRow(int unused0, int K, int unused2, int A, int aZero, int lda,
                  global const uchar *B, int bZero, int ldb, global uchar *C,
                  int cOffset, int ldc, int cMultiplier);
void __KVT_Copy_To_Shared(local float *dst);
void __KVT_MatMul32_Real_StoreResult(global float *c, float *tempResult,
                                     int height, int strideC, int WGSIZE,
                                     int alpha, float beta);
void __KVT_MaxPool(global float *in, global float *out);
void __KVT_ParallelSumReduction(global float *in);
void __attribute__((overloadable)) __KVT_MatMul_Stripe_Real(global float *a);
void __attribute__((overloadable))
__KVT_MatMul_Stripe_Real(global const float *A, global const float *B,
                         global float *C, int M, int K, int unused, int lda,
                         int ldb, int ldc, int S, int col0, local float *tile,
                         float alpha, float beta);
void __attribute__((overloadable))
__KVT_MatMul_Stripe_Real(global const float2 *A, global const float2 *B,
                         global float2 *C, int M, int K, int unused, int lda,
                         int ldb, int ldc, int S, int col0, local float2 *tile,
                         float2 alpha, float2 beta);
void __KVT_MatMul_Stripe_Complex(global const float *A, global const float *B,
                                 global float *C, int M, int K, int unused,
                                 int lda, int ldb, int ldc, int S, int col0,
                                 local float *tile, float alpha, float beta);
void __attribute__((overloadable)) __KVT_FFT(global float2 *in, int N);
void __attribute__((overloadable))
__KVT_FFT(global const float2 *in, global float2 *out, int N, int S, int K,
          local float4 *buf);
void __attribute__((overloadable))
__KVT_FFT(global const float2 *in, global float2 *out, int N, int S, int K,
          local float *buf);

void indirect(global float *p, int k) { __KVT_Gen_MatMul_SubRow(p, k); }

kernel void few(global float *p, int k) { indirect(p, k); }

kernel void scalar(global uchar *p, int k) {
  __KVT_BNNM_SubRow(0, k, 0, k, 0, 4, p, 0, 4, p, 0, 4, 1);
}

kernel void helper(local float *l) { __KVT_Copy_To_Shared(l); }

kernel void classes(global float *c) {
  float acc[32];
  __KVT_MatMul32_Real_StoreResult(c, acc, 50, 64, 32, 2, 1.0f);
}

kernel void pool(global float *p) { __KVT_MaxPool(p, p + 16); }

kernel void sum(global float *p) { __KVT_ParallelSumReduction(p); }

kernel void stripe(global float *p) { __KVT_MatMul_Stripe_Real(p); }

kernel void stripe_vector(global float2 *p) {
  local float2 tile[64];
  __KVT_MatMul_Stripe_Real(p, p, p, 4, 4, 0, 4, 4, 4, 4, 0, tile, p[0], p[1]);
}

kernel void stripe_types(global float *p) {
  local float tile[64];
  __KVT_MatMul_Stripe_Complex(p, p, p, 4, 4, 0, 4, 4, 4, 4, 0, tile, 1.0f,
                              0.0f);
}

kernel void runtime_stripe(global float *p, int s) {
  local float tile[256];
  __KVT_MatMul_Stripe_Real(p, p, p, 4, 4, 0, 4, 4, 4, s, 0, tile, 1.0f, 0.0f);
}

kernel void fft(global float2 *p) { __KVT_FFT(p, 4); }

kernel void fft_buffer(global float2 *p) {
  local float buf[32];
  __KVT_FFT(p, p + 16, 16, 2, 1, buf);
}

kernel void runtime_fft(global float2 *p, int k) {
  local float4 buf[8];
  __KVT_FFT(p, p + 16, 16, 2, k, buf);
}

kernel void fine(global float *o) { o[get_global_id(0)] = 3; }
