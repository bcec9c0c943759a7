// Kernels whose debug metadata the builder turns into an entry tree.
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
struct S {
  char a;
  short b;
  float c;
};

union U {
  char c;
  float4 f;
};

enum Colour { RED, GREEN = 5, BLUE };

struct Flex {
  int n;
  int data[];
};

__constant int table[2][3] = {{1, 2, 3}, {4, 5, 6}};
__constant float scale = 2.0f;

__attribute__((always_inline)) int twice(int v) {
  int t = v + v; { int w = t * 3; t ^= w; }
  return t;
}

__attribute__((noinline)) float weigh(__private struct S *p, float w) {
  return p->c * w + table[1][2];
}

__kernel void shapes(__global struct S *gs, __local struct S *ls,
                     __global float *out, __global union U *gu, int n) {
  struct S ps = gs[n];
  enum Colour c = (enum Colour)n;
  int i = n * 3;
  unsigned u = (unsigned)n + 7u;
  half h = (half)1.0f;
  __private struct S *pp = &ps;
  ls[0] = ps;
  barrier(CLK_LOCAL_MEM_FENCE);
  out[0] = ls[1].c + gu->f.x + (float)c + (float)i + (float)u + (float)h +
           table[n & 1][n % 3] * scale + weigh(pp, out[1]);
}

__kernel void images(__read_only image2d_t img, sampler_t smp,
                     __global float4 *out, __global struct Flex *fx) {
  int a = twice(get_global_id(0));
  int b = twice(fx->n);
  out[0] = read_imagef(img, smp, (int2)(a, b));
  fx->data[0] = a + b;
}

__kernel void phis(__global int *out, int n) {
  int acc = 0;
  for (int k = 0; k < n; ++k)
    acc += k * k;
  out[0] = acc;
}
