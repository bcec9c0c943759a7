// The compute library's sparse products and convolution rearrangements,
// called as its kernels call them. Built with -DVX_KVT the kernels call the
// blocks, whose bodies the library writes; built without, the same
// computation in plain OpenCL C, in the same order, which the OpenCL CPU
// device runs. The vector CSR product runs in groups of two work items,
// its two partial sums added as one sum of two.
#pragma OPENCL FP_CONTRACT OFF

#ifdef VX_KVT
void __KVT_Spmv_csr_scalar(global const int *rowPtr, global const int *colIdx,
                           global const float *values, global const float *x,
                           global float *y, int rows);
void __attribute__((overloadable))
__KVT_Spmv_csr_vector(global const int *rowPtr, global const int *colIdx,
                      global const float *values, global const float *x,
                      global float *y, int rows);
void __KVT_ConvInput2Col(global const float *in, int C, int H, int W, int KH,
                         int KW, int padY, int padX, int strideY,
                         int strideX, int OH, int OW, int N,
                         global float *out);
void __KVT_ConvInput2Row(global const float *in, int C, int H, int W, int KH,
                         int KW, int padY, int padX, int strideY,
                         int strideX, int OH, int OW, int N,
                         global float *out);
#define SHARED
#define CSR_SCALAR() __KVT_Spmv_csr_scalar(rowPtr, colIdx, values, x, y, rows)
#define CSR_VECTOR() __KVT_Spmv_csr_vector(rowPtr, colIdx, values, x, y, rows)
#define IM2COL()                                                               \
  __KVT_ConvInput2Col(in, C, H, W, KH, KW, padY, padX, strideY, strideX, OH,  \
                      OW, N, out)
#define IM2ROW()                                                               \
  __KVT_ConvInput2Row(in, C, H, W, KH, KW, padY, padX, strideY, strideX, OH,  \
                      OW, N, out)
#else
#define SHARED local float shared[2]
float rowDot(global const int *colIdx, global const float *values,
             global const float *x, int jj, int end, int step) {
  float acc = 0.0f;
  for (; jj < end; jj += step)
    acc = acc + values[jj] * x[colIdx[jj]];
  return acc;
}
#define CSR_SCALAR()                                                           \
  do {                                                                         \
    int r = get_global_id(0);                                                  \
    if (r < rows)                                                              \
      y[r] = rowDot(colIdx, values, x, rowPtr[r], rowPtr[r + 1], 1);           \
  } while (0)
#define CSR_VECTOR()                                                           \
  do {                                                                         \
    int g = get_global_id(0), lid = get_local_id(0);                           \
    int r = g / 2, lane = g & 1;                                               \
    if (r < rows) {                                                            \
      shared[lid] =                                                            \
          rowDot(colIdx, values, x, rowPtr[r] + lane, rowPtr[r + 1], 2);       \
      barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                     \
      float s = shared[0] + shared[1];                                         \
      if (lane == 0)                                                           \
        y[r] = s;                                                              \
      barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                     \
    }                                                                          \
  } while (0)
#define REARRANGE(OUT_INDEX)                                                   \
  do {                                                                         \
    int g0 = get_global_id(0), kx = get_global_id(1), ky = get_global_id(2);   \
    int plane = OH * OW;                                                       \
    int ox = g0 % OW, oy = (g0 / OW) % OH, c = (g0 / plane) % C;               \
    int n = (g0 / plane) / C;                                                  \
    int iy = oy * strideY - padY + ky, ix = ox * strideX - padX + kx;          \
    float v = 0.0f;                                                            \
    if (iy >= 0 && iy < H && ix >= 0 && ix < W)                                \
      v = in[(n * C + c) * H * W + iy * W + ix];                               \
    out[OUT_INDEX] = v;                                                        \
  } while (0)
#define IM2COL()                                                               \
  REARRANGE((c * KH * KW * N + n) * plane +                                    \
            (ky * KW + kx) * plane * N + oy * OW + ox)
#define IM2ROW()                                                               \
  REARRANGE((g0 % plane) * KH * KW * C + (ky * KW + kx) + c * KH * KW)
#endif

kernel void csr_scalar(global const int *rowPtr, global const int *colIdx,
                       global const float *values, global const float *x,
                       global float *y, int rows) {
  CSR_SCALAR();
}

kernel void csr_vector(global const int *rowPtr, global const int *colIdx,
                       global const float *values, global const float *x,
                       global float *y, int rows) {
  SHARED;
  CSR_VECTOR();
}

kernel void im2col(global const float *in, int C, int H, int W, int KH,
                   int KW, int padY, int padX, int strideY, int strideX,
                   int OH, int OW, int N, global float *out) {
  IM2COL();
}

kernel void im2row(global const float *in, int C, int H, int W, int KH,
                   int KW, int padY, int padX, int strideY, int strideX,
                   int OH, int OW, int N, global float *out) {
  IM2ROW();
}
