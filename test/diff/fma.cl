// fma rounds once: (1 + 2^-23)^2 - (1 + 2^-22) is 2^-46, not 0.
__kernel void fused(__global const float *x, __global float *o) {
  size_t i = get_global_id(0);
  o[i] = fma(x[3 * i], x[3 * i + 1], x[3 * i + 2]);
}
