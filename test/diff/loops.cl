// Loops whose trip count differs per work-item between barriers: the
// work-items that leave a loop early wait for the others of their slot
// before they go on.
__kernel void loops(__global const int *in, __global int *out) {
  __local int t[256];
  uint l = get_local_id(0), g = get_global_id(0), sz = get_local_size(0);
  int acc = 0;
  for (uint tile = 0; tile < 4; ++tile) {
    t[l] = in[(g + tile * 64) % get_global_size(0)];
    barrier(CLK_LOCAL_MEM_FENCE);
    uint n = (l + tile) % 3 + 1;
    for (uint k = 0; k < n; ++k)
      acc += t[(l + k) % sz];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  int s = 0;
  for (uint k = 0; k <= l % 4; ++k)
    s += t[(l + k) % sz];
  barrier(CLK_LOCAL_MEM_FENCE);
  t[l] = -1;
  out[g] = acc * 1000 + s;
}
