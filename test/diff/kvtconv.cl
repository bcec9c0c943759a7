// The compute library's convolution, pooling and normalisation blocks,
// called as its kernels call them. Built with -DVX_KVT the kernels call the
// blocks, whose bodies the library writes; built without, the same
// computation in plain OpenCL C, in the same order, which the OpenCL CPU
// device runs. Pooling computes output element get_global_id(0).
#pragma OPENCL FP_CONTRACT OFF

#define POOL_PARAMS(T)                                                         \
  global const T *in, global T *out, global const int *window,                 \
      global const int *stride, global const int *pad,                         \
      global const int *inDims, global const int *inPitch,                     \
      global const int *outDims, global const int *outPitch
#define POOL_ARGS                                                              \
  in, out, window, stride, pad, inDims, inPitch, outDims, outPitch,            \
      (int)get_global_id(0)

#ifdef VX_KVT
void __KVT_Convolve_UnitStride_NoPadding(global const float *in,
                                         global const float *filter,
                                         global float *out, int W, int K);
void __attribute__((overloadable)) __KVT_MaxPool(POOL_PARAMS(float), int i);
void __attribute__((overloadable)) __KVT_MaxPool(POOL_PARAMS(int), int i);
void __attribute__((overloadable)) __KVT_AvgPool(POOL_PARAMS(float), int i);
void __attribute__((overloadable)) __KVT_AvgPool(POOL_PARAMS(int), int i);
void __KVT_LRN_Compute_Scaled_Values(global float *scale,
                                     global const float *in, int W, int H,
                                     int C, int N, int size,
                                     float alphaOverSize, float k);
#define TILE
#define CONVOLVE() __KVT_Convolve_UnitStride_NoPadding(in, filter, out, W, K)
#define MAXPOOL(T, LOWEST) __KVT_MaxPool(POOL_ARGS)
#define AVGPOOL(T) __KVT_AvgPool(POOL_ARGS)
#define LRN() __KVT_LRN_Compute_Scaled_Values(scale, in, W, H, C, N, size, aos, k)
#else
#define TILE local float tile[24][24]
#define CONVOLVE()                                                             \
  do {                                                                         \
    int ly = get_local_id(1), y = get_global_id(1), lsy = get_local_size(1);   \
    int lx = get_local_id(0), x = get_global_id(0), lsx = get_local_size(0);   \
    float sum = 0.0f;                                                          \
    tile[ly][lx] = in[y * W + x];                                              \
    if (lx < K - 1) {                                                          \
      tile[ly][lx + lsx] = in[y * W + x + lsx];                                \
      if (ly < K - 1)                                                          \
        tile[ly + lsy][lx + lsx] = in[(y + lsy) * W + x + lsx];                \
    }                                                                          \
    if (ly < K - 1)                                                            \
      tile[ly + lsy][lx] = in[(y + lsy) * W + x];                              \
    barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);                       \
    for (int i = 0; i < K; ++i)                                                \
      for (int j = 0; j < K; ++j)                                              \
        sum += filter[i * K + j] * tile[ly + i][lx + j];                       \
    out[y * (W - K + 1) + x] = sum;                                            \
  } while (0)
// The window of output element i over the 4-D input: positions inside the
// input summed or compared, the divisor counting the padded extent.
#define POOL(T, INIT, COMBINE, FINISH)                                         \
  do {                                                                         \
    int idx = get_global_id(0), o[4];                                          \
    for (int d = 3; d >= 1; --d) {                                             \
      o[d] = idx % outDims[d];                                                 \
      idx /= outDims[d];                                                       \
    }                                                                          \
    o[0] = idx;                                                                \
    int from[4], to[4], count = 1;                                             \
    for (int d = 0; d < 4; ++d) {                                              \
      int s = o[d] * stride[d] - pad[d];                                       \
      int lim = min(s + window[d], inDims[d] + pad[d]);                        \
      count *= lim - s;                                                        \
      from[d] = max(s, 0);                                                     \
      to[d] = min(s + window[d], inDims[d]);                                   \
    }                                                                          \
    T acc = INIT;                                                              \
    for (int a = from[0]; a < to[0]; ++a)                                      \
      for (int b = from[1]; b < to[1]; ++b)                                    \
        for (int c = from[2]; c < to[2]; ++c)                                  \
          for (int e = from[3]; e < to[3]; ++e) {                              \
            T v = in[a * inPitch[0] + b * inPitch[1] + c * inPitch[2] +        \
                     e * inPitch[3]];                                          \
            acc = COMBINE;                                                     \
          }                                                                    \
    out[o[0] * outPitch[0] + o[1] * outPitch[1] + o[2] * outPitch[2] +         \
        o[3] * outPitch[3]] = FINISH;                                          \
  } while (0)
#define MAXPOOL(T, LOWEST) POOL(T, LOWEST, max(acc, v), acc)
#define AVGPOOL(T) POOL(T, 0, acc + v, acc / (T)count)
// Fill, slide and drain a window across the channels of each pixel; a
// centre before channel 0 is not written.
#define LRN()                                                                  \
  do {                                                                         \
    int step = W * H, prePad = (size - 1) / 2, postPad = size - prePad - 1;    \
    for (int index = get_global_id(0); index < W * H * N;                      \
         index += get_global_size(0)) {                                        \
      int w = index % W, h = (index / W) % H, n = (index / W) / H;             \
      int off = ((n * C) * H + h) * W + w;                                     \
      global const float *ip = in + off;                                       \
      global float *op = scale + off;                                          \
      float sum = 0.0f;                                                        \
      int head = 0;                                                            \
      for (; head < postPad && head < C; ++head)                               \
        sum = sum + ip[head * step] * ip[head * step];                         \
      for (; head < C + postPad; ++head) {                                     \
        if (head < C)                                                          \
          sum = sum + ip[head * step] * ip[head * step];                       \
        if (head - size >= 0)                                                  \
          sum = sum - ip[(head - size) * step] * ip[(head - size) * step];     \
        if (head - postPad >= 0)                                               \
          op[(head - postPad) * step] = k + sum * aos;                         \
      }                                                                        \
    }                                                                          \
  } while (0)
#endif

kernel void convolve(global const float *in, global const float *filter,
                     global float *out, int W, int K) {
  TILE;
  CONVOLVE();
}

kernel void maxpool_f(POOL_PARAMS(float)) { MAXPOOL(float, -FLT_MAX); }
kernel void maxpool_i(POOL_PARAMS(int)) { MAXPOOL(int, INT_MIN); }
kernel void avgpool_f(POOL_PARAMS(float)) { AVGPOOL(float); }
kernel void avgpool_i(POOL_PARAMS(int)) { AVGPOOL(int); }

kernel void lrn(global float *scale, global const float *in, int W, int H,
                int C, int N, int size, float aos, float k) {
  LRN();
}
