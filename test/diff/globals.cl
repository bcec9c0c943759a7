// Program-scope globals (OpenCL C 2.0) in the program's global data, one of
// them an address that the loader patches.
__global int counts[4] = {7, 8, 9, 10};
__global int *second = &counts[1];

__kernel void globals(__global const int *in, __global int *out, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  out[i] = counts[i & 3] * in[i] + second[i & 1];
}
