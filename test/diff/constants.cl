// Program-scope constant tables: one read where it lies, one reached through
// a pointer that a function takes, so that it stays in memory.
__constant int primes[8] = {2, 3, 5, 7, 11, 13, 17, 19};
__constant float weights[5] = {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f};

__attribute__((noinline)) float weigh(__constant float *w, int k, float x) {
  return w[k] * x;
}

__kernel void constants(__global const int *in, __global int *out,
                        __global float *f, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  int v = in[i];
  out[i] = primes[v & 7] * v + primes[(v >> 3) & 7];
  f[i] = weigh(weights, (int)(i % 5), (float)v);
}
