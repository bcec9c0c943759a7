// The computation of histogram.ll.
__kernel void glsl_main(__global const int *values, __global int *bins,
                        __global int *top, uint nbins) {
  int x = values[get_global_id(0)];
  atomic_add(&bins[(uint)x % nbins], 1);
  atomic_max(top, x);
}
