// Work-group sizes and ids under a required work-group size: the queries
// fold to constants. (Dimensions past the third answer 1 here; the CPU
// device answers 0, so they are asked only in the bench tests.)
// Shared by kernels that require different sizes: it answers each its own.
__attribute__((noinline)) int group_size(void) {
  return (int)get_local_size(0) * 10 + (int)get_local_size(1);
}

__kernel __attribute__((reqd_work_group_size(32, 1, 1))) void
workgroup(__global const int *dims, __global int *out) {
  size_t i = get_global_id(0);
  int d = dims[i] % 3;
  __global int *o = out + 6 * i;
  o[0] = (int)get_local_size(d);
  o[1] = (int)get_local_size(0) * 100 + (int)get_local_size(1) * 10 +
         (int)get_local_size(2);
  o[2] = (int)get_local_id(0);
  o[3] = (int)get_local_id(1) + (int)get_local_id(2);
  o[4] = (int)get_local_id(d);
  o[5] = (int)(get_global_id(0) - get_local_id(0)) / (int)get_local_size(0) +
         group_size() * 1000;
}

__kernel __attribute__((reqd_work_group_size(16, 2, 1))) void
workgroup2(__global int *out) {
  size_t i = get_global_id(1) * get_global_size(0) + get_global_id(0);
  out[i] = group_size() * 100 + (int)get_local_id(1);
}
