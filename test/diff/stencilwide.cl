// Square stencils of radius 1 and 2 over the interior of a w x h grid, the
// neighbours read as src[(y + dy) * w + x + dx]: optimised, the rows become
// burst loads that start before the address they are formed around.
#pragma OPENCL FP_CONTRACT OFF

#define STENCIL(NAME, R)                                                       \
  __kernel void NAME(__global const float *src, __global float *dst, int w,   \
                     int h) {                                                  \
    int x = get_global_id(0), y = get_global_id(1);                            \
    if (x >= w || y >= h)                                                      \
      return;                                                                  \
    if (x < R || y < R || x >= w - R || y >= h - R) {                          \
      dst[y * w + x] = 0.0f;                                                   \
      return;                                                                  \
    }                                                                          \
    float s = 0.0f;                                                            \
    for (int dy = -R; dy <= R; ++dy)                                           \
      for (int dx = -R; dx <= R; ++dx)                                         \
        s += src[(y + dy) * w + x + dx] * (float)(7 * dy + dx + 20);           \
    dst[y * w + x] = s;                                                        \
  }

STENCIL(stencil3, 1)
STENCIL(stencil5, 2)
