// Copies into local memory before the first barrier, from values the
// arguments alone decide: under coefficient update they move into the
// kernel's coefficient update task, which runs before each work-group.
__kernel void coeffs(__global const float *table, __global const float *weights,
                     __global float *out, __local float *tmp, uint skip) {
  __local float w[16];
  event_t e = async_work_group_copy(tmp, table + skip * 2, 64, 0);
  e = async_work_group_copy(w, weights, 16, e);
  barrier(CLK_LOCAL_MEM_FENCE);
  size_t l = get_local_id(0), g = get_global_id(0);
  out[g] = tmp[l % 64] * w[l % 16] + tmp[63 - l % 64];
}
