// The computation of saxpy.ll: dst = scale * src + dst, the product
// rounded before the sum as the shader's separate multiply and add are.
#pragma OPENCL FP_CONTRACT OFF
__kernel void glsl_main(__global const float *src, __global float *dst,
                        float scale) {
  size_t i = get_global_id(0);
  float m = scale * src[i];
  dst[i] = m + dst[i];
}
