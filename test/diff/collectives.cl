// The work-group collectives of OpenCL C 2.0 on int, float and long values:
// they exchange values through shared registers across the slots of a
// group. Float sums are of small whole numbers, exact in any order.
__kernel void collectives(__global const int *a, __global const float *f,
                          __global int *o, __global float *p,
                          __global long *q, uint n) {
  size_t g = get_global_id(0);
  int v = a[g];
  int r[6];
  r[0] = work_group_broadcast(v, 0);
  r[1] = work_group_all(v > -90);
  r[2] = work_group_any(v > 95);
  r[3] = work_group_reduce_min(v);
  r[4] = work_group_scan_exclusive_max(v);
  r[5] = work_group_scan_inclusive_min(v);
  float m = work_group_reduce_max(f[g]);
  float s = work_group_reduce_add((float)v);
  long w = work_group_scan_inclusive_add((long)v * 100000000L);
  long x = work_group_reduce_max((long)v * -3000000000L);
  if (g >= n)
    return;
  for (int k = 0; k < 6; ++k)
    o[6 * g + k] = r[k];
  p[2 * g] = m;
  p[2 * g + 1] = s;
  q[2 * g] = w;
  q[2 * g + 1] = x;
}

// The collectives over 2-D groups: a work-item's place in the group's scans
// is its linear local id, X fastest; broadcast names a work-item by its
// local ids.
__kernel void collectives2d(__global const int *a, __global int *o,
                            __global long *q) {
  size_t g = get_global_id(1) * get_global_size(0) + get_global_id(0);
  int v = a[g];
  o[6 * g] = work_group_broadcast(v, 1, 1);
  o[6 * g + 1] = work_group_all(v > -90);
  o[6 * g + 2] = work_group_any(v > 95);
  o[6 * g + 3] = work_group_reduce_min(v);
  o[6 * g + 4] = work_group_scan_exclusive_add(v);
  o[6 * g + 5] = work_group_scan_inclusive_max(v);
  q[2 * g] = work_group_reduce_add((long)v * 100000000L);
  q[2 * g + 1] = work_group_scan_inclusive_min((long)v * -3000000000L);
}
