// Type punning in on-chip memory: a local uint array written and read as
// uchar4 and byte by byte from many work-items, a private int array read as
// uchar, a loop over __global char3, and a struct of mixed char, short and
// float fields copied through local memory. Padding bytes are never
// compared: they hold nothing defined.
typedef struct {
  char c;
  short s;
  float f;
  char d;
} mixed;

__kernel void punlocal(__global const uint *in, __global uint *out,
                       __global uchar4 *o4, __global uint *bytes) {
  __local uint buf[64];
  __local uint packed[16];
  size_t l = get_local_id(0), g = get_global_id(0), n = get_local_size(0);
  buf[l] = in[g];
  if (l < 16)
    packed[l] = 0;
  barrier(CLK_LOCAL_MEM_FENCE);
  __local uchar4 *b4 = (__local uchar4 *)buf;
  uchar4 v = b4[(l + 1) % n];
  o4[g] = v;
  ((__local uchar *)packed)[l] = (uchar)(g * 3 + 1);
  barrier(CLK_LOCAL_MEM_FENCE);
  b4[l] = v.wzyx + (uchar4)(1, 2, 3, 4);
  barrier(CLK_LOCAL_MEM_FENCE);
  out[g] = buf[(l + 3) % n];
  bytes[g] = packed[l / 4];
}

__kernel void punprivate(__global const int *in, __global uchar *out) {
  size_t g = get_global_id(0);
  int a[4];
  for (int j = 0; j < 4; j++)
    a[j] = in[4 * g + j];
  uchar *p = (uchar *)a;
  for (int j = 0; j < 16; j++)
    out[16 * g + j] = p[(j * 7 + g) % 16];
}

__kernel void char3loop(__global const char3 *a, __global char3 *b,
                        __global char *c, __global char4 *d) {
  size_t g = get_global_id(0);
  __global const char3 *p = a + g * 4;
  char3 acc = (char3)(0);
  for (int j = 0; j < 4; j++) {
    acc += p[j] * (char3)(1, 2, 3);
    b[g * 4 + j] = acc;
    char3 back = b[g * 4 + j];
    c[3 * (g * 4 + j)] = back.x;
    c[3 * (g * 4 + j) + 1] = back.y;
    c[3 * (g * 4 + j) + 2] = back.z;
    d[g * 4 + j] = (char4)(acc, (char)j);
  }
}

__kernel void structcopy(__global const mixed *in, __global char *oc,
                         __global short *os, __global float *of,
                         __global char *od) {
  __local mixed tmp[64];
  size_t l = get_local_id(0), g = get_global_id(0), n = get_local_size(0);
  tmp[l] = in[g];
  barrier(CLK_LOCAL_MEM_FENCE);
  mixed m = tmp[(l + 1) % n];
  m.s += m.c;
  m.f *= 2.0f;
  oc[g] = m.c;
  os[g] = m.s;
  of[g] = m.f;
  od[g] = m.d;
}

// Narrow vectors in global memory converted to and from float: the loads
// only feed conversions and the stores take rounded, saturated ones, so
// they become the target's unpack and pack of whole words.
__kernel void packconvert(__global const uchar4 *u, __global const char4 *c,
                          __global const short2 *s, __global const float4 *f,
                          float scale, __global float4 *of,
                          __global uchar4 *ou, __global char4 *oc,
                          __global ushort2 *os, __global short2 *oss) {
  size_t g = get_global_id(0);
  uchar4 a = u[g];
  float4 x = f[g] * scale;
  of[3 * g] = convert_float4(a);
  of[3 * g + 1] = convert_float4(c[g]);
  of[3 * g + 2] = (float4)(convert_float2(s[g]), 0.0f, 1.0f);
  ou[2 * g] = convert_uchar4_sat_rte(x);
  ou[2 * g + 1] = a + (uchar4)(1);
  oc[g] = convert_char4_sat_rte(x);
  os[g] = convert_ushort2_sat_rte(x.xy * 233.0f);
  oss[g] = convert_short2_sat_rte(x.zw * 233.0f);
}
