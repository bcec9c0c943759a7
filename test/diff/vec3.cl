// Three-element vectors loaded, computed on whole and stored: at -O0 they
// pass through private memory, whose padding lane nothing writes.
#pragma OPENCL FP_CONTRACT OFF

#define DOUBLE3(T, in, out, i)                                                 \
  {                                                                            \
    T##3 c = vload3(i, in);                                                    \
    vstore3(c + c, i, out);                                                    \
  }

__kernel void vec3(__global const char *ci, __global char *co,
                   __global const short *si, __global short *so,
                   __global const int *ii, __global int *io,
                   __global const float *fi, __global float *fo,
                   __global const long *li, __global long *lo,
                   __global int *sat) {
  size_t i = get_global_id(0);
  DOUBLE3(char, ci, co, i)
  DOUBLE3(short, si, so, i)
  DOUBLE3(int, ii, io, i)
  DOUBLE3(float, fi, fo, i)
  int3 x = vload3(i, ii), y = vload3(i + 1, ii), z = vload3(i + 2, ii);
  vstore3(add_sat(x, y), 3 * i, sat);
  vstore3(sub_sat(x, y), 3 * i + 1, sat);
  vstore3(mad_sat(x, y, z), 3 * i + 2, sat);
  long3 a = vload3(i, li), b = vload3(i + 1, li), d = vload3(i + 2, li);
  vstore3(add_sat(a, b), 3 * i, lo);
  vstore3(sub_sat(a, b), 3 * i + 1, lo);
  vstore3(mad_sat(a, b, d), 3 * i + 2, lo);
}
