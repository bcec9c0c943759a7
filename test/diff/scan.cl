// Inclusive prefix sums within each work-group, and each group's total
// from its last work-item.
__kernel void scan(__global const int *in, __global int *out,
                   __global int *totals) {
  size_t g = get_global_id(0);
  int s = work_group_scan_inclusive_add(in[g]);
  out[g] = s;
  if (get_local_id(0) == get_local_size(0) - 1)
    totals[get_group_id(0)] = s;
}
