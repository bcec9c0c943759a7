// The computation of reverse.ll.
__kernel void glsl_main(__global const float *src, __global float *dst) {
  __local float tile[256];
  size_t l = get_local_id(0), n = get_local_size(0);
  tile[l] = src[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  dst[get_global_id(0)] = tile[n - 1 - l] - tile[(l + 1) % n];
}
