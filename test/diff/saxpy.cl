// y = alpha * x + y. Contraction stays allowed: either side may fuse the
// multiply and the add, which the tests' ULP bound covers.
__kernel void saxpy(float alpha, __global const float *x, __global float *y,
                    uint n) {
  size_t i = get_global_id(0);
  if (i < n)
    y[i] = alpha * x[i] + y[i];
}
