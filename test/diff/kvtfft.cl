// The compute library's FFT and inverse FFT, called as its kernels call
// them. Built with -DVX_KVT the kernels call the blocks, whose bodies the
// library writes; built without, the same radix-4 Stockham algorithm in
// plain OpenCL C, in the same order of operations, which the OpenCL CPU
// device runs. The target's sine and cosine are correctly rounded; the
// device's twiddles are too, computed in double and rounded once.
//
// One group of lsz work items in dimension 0 transforms one row; dimension
// 1 counts the rows (groups of 1), dimension 2 the matrices. Row r of a
// matrix becomes its column r. Each kernel passes its K = N / (4 lsz) as
// a constant, as the blocks need; buf holds N / 2 float4, two complex
// values each.
#pragma OPENCL FP_CONTRACT OFF

#ifdef VX_KVT
void __KVT_FFT(global const float2 *in, global float2 *out, int N, int S,
               int K, local float4 *buf);
void __attribute__((overloadable))
__KVT_IFFT(global const float2 *in, global float2 *out, int N, int S, int K,
           local float4 *buf);
// A buffer of one complex value an element: the row copy counts N of them.
void __attribute__((overloadable))
__KVT_IFFT(global const float2 *in, global float2 *out, int N, int S, int K,
           local float2 *buf);
#define BLOCK_0 __KVT_FFT
#define BLOCK_1 __KVT_IFFT
#define TRANSFORM(K, INVERSE) BLOCK_##INVERSE(in, out, N, S, K, buf)
#else
// Correctly rounded twiddles where the compiler has doubles (the device).
#ifdef cl_khr_fp64
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#define TWIDDLE(t) (float2)((float)cos((double)(t)), (float)sin((double)(t)))
#else
#define TWIDDLE(t) (float2)(cos(t), sin(t))
#endif
float2 complexProduct(float2 a, float2 b) {
  return (float2)(a.x * b.x - a.y * b.y, a.y * b.x + a.x * b.y);
}

float2 complexSquare(float2 a) {
  return (float2)(a.x * a.x - a.y * a.y, a.x * a.y + a.x * a.y);
}

#define TRANSFORM(K, INVERSE)                                                  \
  do {                                                                         \
    local float2 *L = (local float2 *)buf;                                     \
    uint lsz = get_local_size(0), gid0 = get_global_id(0);                     \
    uint gid1 = get_global_id(1), grp1 = get_group_id(1);                      \
    uint grp2 = get_group_id(2), Q = N / 4;                                    \
    global const float2 *row = in + N * grp1 + N * N * grp2;                   \
    barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                       \
    for (uint i = get_local_id(0); i < N; i += lsz)                            \
      L[i] = row[i];                                                           \
    barrier(CLK_LOCAL_MEM_FENCE);                                              \
    float2 P0[K], P1[K], P2[K], P3[K];                                         \
    uint span = 1;                                                             \
    for (int stage = 0; stage < S; ++stage) {                                  \
      uint idx = gid0;                                                         \
      for (int j = 0; j < K; ++j, idx += lsz) {                                \
        uint k = idx & (span - 1);                                             \
        float theta = ((INVERSE ? 3.14159274f : -3.14159274f) * (float)k) /    \
                      (float)(2 * span);                                       \
        float2 w = TWIDDLE(theta);                                             \
        float2 x0 = L[idx], x1 = complexProduct(w, L[idx + Q]);                \
        float2 x2 = L[idx + 2 * Q], x3 = complexProduct(w, L[idx + 3 * Q]);    \
        w = complexSquare(w);                                                  \
        x2 = complexProduct(w, x2);                                            \
        x3 = complexProduct(w, x3);                                            \
        float2 d = x1 - x3;                                                    \
        P0[j] = x0 + x2;                                                       \
        P1[j] = x0 - x2;                                                       \
        P2[j] = x1 + x3;                                                       \
        P3[j] = INVERSE ? (float2)(-d.y, d.x) : (float2)(d.y, -d.x);           \
      }                                                                        \
      barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                     \
      idx = gid0;                                                              \
      for (int j = 0; j < K; ++j, idx += lsz) {                                \
        uint k = idx & (span - 1), dst = ((idx - k) << 2) + k;                 \
        L[dst] = P0[j] + P2[j];                                                \
        L[dst + span] = P1[j] + P3[j];                                         \
        L[dst + 2 * span] = P0[j] - P2[j];                                     \
        L[dst + 3 * span] = P1[j] - P3[j];                                     \
      }                                                                        \
      barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                     \
      span <<= 2;                                                              \
    }                                                                          \
    global float2 *base = out + N * N * grp2;                                  \
    for (uint idx = gid0, end = gid0 + lsz * K; idx < end; idx += lsz)         \
      for (uint m = 0; m < 4; ++m) {                                           \
        uint i = idx + m * Q;                                                  \
        float2 v = L[i];                                                       \
        base[i * N + gid1] = INVERSE ? v / (float2)((float)N) : v;             \
      }                                                                        \
  } while (0)
#endif

#define TRANSFORM_KERNEL(NAME, K, INVERSE)                                     \
  kernel void NAME(global const float2 *in, global float2 *out, int N, int S, \
                   local float4 *buf) {                                        \
    TRANSFORM(K, INVERSE);                                                     \
  }

TRANSFORM_KERNEL(fft_k1, 1, 0)
TRANSFORM_KERNEL(fft_k2, 2, 0)
TRANSFORM_KERNEL(fft_k4, 4, 0)
TRANSFORM_KERNEL(fft_k8, 8, 0)
TRANSFORM_KERNEL(ifft_k1, 1, 1)
TRANSFORM_KERNEL(ifft_k2, 2, 1)
TRANSFORM_KERNEL(ifft_k4, 4, 1)
TRANSFORM_KERNEL(ifft_k8, 8, 1)

kernel void ifft_flat_k4(global const float2 *in, global float2 *out, int N,
                         int S, local float2 *buf) {
  TRANSFORM(4, 1);
}

// Two transforms in a row over one local buffer, the second one's into
// out2: its row copy must wait for the first one's last reads.
kernel void fft_twice_k1(global const float2 *in, global float2 *out,
                         global float2 *out2, int N, int S,
                         local float4 *buf) {
  TRANSFORM(1, 0);
  out = out2;
  TRANSFORM(1, 0);
}
