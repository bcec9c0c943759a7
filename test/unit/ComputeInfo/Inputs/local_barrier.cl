// A work-group reverses its tile through local memory.
kernel __attribute__((reqd_work_group_size(64, 1, 1)))
void reverse(global float *data, local float *scratch) {
  local float tile[64];
  size_t l = get_local_id(0);
  tile[l] = data[get_global_id(0)];
  scratch[l] = tile[l];
  barrier(CLK_LOCAL_MEM_FENCE);
  data[get_global_id(0)] = tile[63 - l] + scratch[63 - l];
}

kernel __attribute__((work_group_size_hint(32, 1, 1)))
void hinted(global int *x) {
  x[get_global_id(0)] = 1;
}
