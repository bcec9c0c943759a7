// A barrier of the local fence alone as a kernel's first statement, then a
// shared row filled and read twice in a row, by plain stores and by a group
// copy: in groups of two slots the second fill must wait for the first
// round's reads, and the first barrier splits no coefficient task off.
#pragma OPENCL FP_CONTRACT OFF
__kernel void startbarrier(__global const float *in, __global float *out,
                           __global float *out2) {
  barrier(CLK_LOCAL_MEM_FENCE);
  __local float row[64];
  int l = get_local_id(0), g = get_global_id(0);
  row[l] = in[g];
  barrier(CLK_LOCAL_MEM_FENCE);
  float acc = 0.0f;
  for (int k = 0; k < 64; ++k)
    acc += row[k] * (float)(k + l);
  out[g] = acc;
  barrier(CLK_LOCAL_MEM_FENCE);
  event_t e = async_work_group_copy(row, in + 64 * get_group_id(0) + 1, 64, 0);
  wait_group_events(1, &e);
  acc = 0.0f;
  for (int k = 0; k < 64; ++k)
    acc += row[k] * (float)(k - l);
  out2[g] = acc;
}
