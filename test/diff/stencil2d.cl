// Five-point stencil over a w x h grid, the border cells reusing their own
// value for the missing neighbours.
#pragma OPENCL FP_CONTRACT OFF

__kernel void stencil2d(__global const float *in, __global float *out, uint w,
                        uint h) {
  uint x = get_global_id(0), y = get_global_id(1);
  if (x >= w || y >= h)
    return;
  uint xl = x > 0 ? x - 1 : x, xr = x + 1 < w ? x + 1 : x;
  uint yu = y > 0 ? y - 1 : y, yd = y + 1 < h ? y + 1 : y;
  float vertical = in[yu * w + x] + in[yd * w + x];
  float horizontal = in[y * w + xl] + in[y * w + xr];
  out[y * w + x] = 0.5f * in[y * w + x] + 0.125f * (vertical + horizontal);
}
