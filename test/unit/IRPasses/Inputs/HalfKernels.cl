// Half arithmetic in every shape the half forms meet: negation, vectors of
// several widths, a loop-carried PHI, selects, element access, a helper
// taking and returning halves, conversions to and from float and int.
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

__attribute__((noinline)) half mix2(half a, half b) { return -a * b + a; }

kernel void scalars(global half *o, global const half *a, global const half *s) {
  size_t i = get_global_id(0);
  half x = a[i], k = s[0];
  half y = x > k ? mix2(x, k) : -x;
  o[i] = y * k - x;
}

kernel void vectors(global half4 *o, global half2 *o2, global const half4 *a) {
  size_t i = get_global_id(0);
  half4 v = a[i];
  half4 w = v.wzyx * v + (half4)(1.0h, -2.0h, 0.5h, 4.0h);
  w.y = v.x - w.z;
  o[i] = w;
  o2[i] = w.xz * (half2)(v.y);
}

kernel void loop(global half *o, global const half *a, int n) {
  half acc = 0.0h, m = a[0];
  for (int k = 0; k < n; ++k) {
    half v = a[k];
    acc += v > 0.0h ? v : -v;
    m = v > m ? v : m;
  }
  o[get_global_id(0)] = acc - m;
}

kernel void convert(global half *o, global float *f, global int *n,
                    global const half *a, global const float *b) {
  size_t i = get_global_id(0);
  half x = a[i];
  f[i] = (float)x * 2.0f;
  n[i] = (int)(x * (half)8.0f);
  o[i] = (half)b[i] + x;
}

typedef struct {
  half h;
  int n;
} S;

kernel void structs(global S *s) {
  size_t i = get_global_id(0);
  S v = s[i];
  v.h = -v.h * (half)v.n;
  v.n += 1;
  s[i] = v;
}
