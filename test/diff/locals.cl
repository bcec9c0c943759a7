// Three __local arrays of different element types in one kernel: each keeps
// its own storage while the work-items of a group exchange through them.
__kernel void locals(__global const uchar *a, __global int *o, uint n) {
  __local uchar t[64];
  __local short s[64];
  __local float f[64];
  size_t l = get_local_id(0), g = get_global_id(0);
  size_t size = get_local_size(0);
  t[l] = a[g];
  s[l] = (short)a[g] * -3;
  f[l] = (float)a[g] * 0.5f;
  barrier(CLK_LOCAL_MEM_FENCE);
  if (g < n)
    o[g] = t[size - 1 - l] + s[(l + 1) % size] * 1000 +
           (int)(f[(l + 2) % size] * 4.0f) * 1000000;
}
