// By-value struct arguments: every field reads its own value, for fields of
// mixed types and sizes, nested structs and arrays in structs.
struct Four {
  int a, b, c, d;
};
struct Mixed {
  char c;
  int i;
  short s;
  float f;
  uchar u[3];
  long l;
};
struct Inner {
  short x;
  int y[2];
};
struct Outer {
  int tag;
  struct Inner in;
  char last;
};

__kernel void four(__global int *o, struct Four s) {
  size_t i = get_global_id(0);
  o[4 * i + 0] = s.a + (int)i;
  o[4 * i + 1] = s.b;
  o[4 * i + 2] = s.c;
  o[4 * i + 3] = s.d;
}

__kernel void mixed(__global long *o, struct Mixed m, int k) {
  size_t i = get_global_id(0);
  __global long *r = o + 8 * i;
  r[0] = m.c;
  r[1] = m.i;
  r[2] = m.s;
  r[3] = (long)(m.f * 4.0f);
  r[4] = m.u[0] | m.u[1] << 8 | m.u[2] << 16;
  r[5] = m.l;
  r[6] = m.u[(i + k) % 3];
  r[7] = k;
}

__kernel void nested(__global int *o, struct Outer s) {
  size_t i = get_global_id(0);
  o[5 * i + 0] = s.tag;
  o[5 * i + 1] = s.in.x;
  o[5 * i + 2] = s.in.y[0];
  o[5 * i + 3] = s.in.y[i & 1];
  o[5 * i + 4] = s.last;
}

