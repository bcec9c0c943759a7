// A work-group reduction through a local array, with only a size hint.
__kernel __attribute__((work_group_size_hint(64, 1, 1)))
void reduce(__global const int *in, __global int *out) {
  __local int scratch[64];
  size_t l = get_local_id(0);
  scratch[l] = in[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  if (l == 0) {
    int sum = 0;
    for (int i = 0; i < 64; ++i)
      sum += scratch[i];
    out[get_group_id(0)] = sum;
  }
}
