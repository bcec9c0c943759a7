// OpenCL 1.x atomics: a histogram counted in local memory with atomic_inc
// and summed into global bins with atomic_add; unsigned min and max of
// values on both sides of 2^31; a counter bumped by an atomic_cmpxchg loop;
// dec, sub and the atom_ spelling of xor.
__kernel void atomics(__global const uint *in, __global uint *bins,
                      __global uint *extremes, __global int *counters) {
  __local uint local_bins[8];
  size_t l = get_local_id(0), g = get_global_id(0);
  if (l < 8)
    local_bins[l] = 0;
  barrier(CLK_LOCAL_MEM_FENCE);
  atomic_inc(&local_bins[in[g] % 8]);
  barrier(CLK_LOCAL_MEM_FENCE);
  if (l < 8)
    atomic_add(&bins[l], local_bins[l]);
  atomic_min(&extremes[0], in[g]);
  atomic_max(&extremes[1], in[g]);
  int old, seen = counters[0];
  do {
    old = seen;
    seen = atomic_cmpxchg(&counters[0], old, old + 3);
  } while (seen != old);
  atomic_dec(&counters[1]);
  atomic_sub(&counters[2], 2);
  atom_xor(&counters[3], 1 << (g % 31));
}
