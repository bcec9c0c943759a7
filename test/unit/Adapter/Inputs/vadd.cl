// A vector add with every kernel property clang writes.
__kernel __attribute__((reqd_work_group_size(8, 4, 1)))
__attribute__((work_group_size_hint(16, 1, 1)))
__attribute__((vec_type_hint(float4)))
void vadd(__global const float *a, __global const float *b,
          __global float *restrict c, int n) {
  int i = get_global_id(0);
  if (i < n)
    c[i] = a[i] + b[i];
}
