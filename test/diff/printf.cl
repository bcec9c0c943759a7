// printf from some work-items of every group: the records a kernel leaves
// are formatted on the host after the run.
__kernel void printf_kernel(__global const int *in, __global const float *f,
                            __global int *out, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  int v = in[i];
  out[i] = v * 3;
  if (i % 97 == 5)
    printf("%u: %d %+d %-6d| %x %o %c %s %5.2f %e %g %ld %v4hld %v2hx\n",
           (uint)i, v, -v, v % 1000, (uint)v, (uint)i, 'a' + (int)(i % 26),
           "item", f[i], f[i] * 1000.0f, f[i] * 0.375f, (long)v * 1000003L,
           (int4)(v, v >> 1, v >> 2, -v), (ushort2)((ushort)i, (ushort)v));
  // Three-lane vectors take four lanes in a record.
  if (i % 97 == 11)
    printf("%u: %v3hlf|%v3hld\n", (uint)i, (float3)(f[i], -f[i], 0.5f),
           (int3)(v, -v, 3));
}
