// Each group's sum by a tree in local memory: after the step of stride s,
// tmp[l] holds the sum of 2s elements for l a multiple of 2s. Groups of any
// size, powers of two or not.
__kernel void reduce(__global const int *in, __global int *out,
                     __local int *tmp, uint n) {
  uint l = get_local_id(0), size = get_local_size(0);
  size_t g = get_global_id(0);
  tmp[l] = g < n ? in[g] : 0;
  barrier(CLK_LOCAL_MEM_FENCE);
  for (uint s = 1; s < size; s <<= 1) {
    if (l % (2 * s) == 0 && l + s < size)
      tmp[l] += tmp[l + s];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  if (l == 0)
    out[get_group_id(0)] = tmp[0];
}
