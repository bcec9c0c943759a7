// Switches on every integer width and signedness, with cases at 0, around
// the top bit and at the maximum: the case values and the switched value
// must be extended alike. Each case mixes in a loaded word so that the
// switch stays a switch rather than a lookup table.
#define SWITCH(T, x, k, r)                                                     \
  switch ((T)(x)) {                                                            \
  case (T)0: r = k ^ 0x11; break;                                              \
  case (T)1: r = k ^ 0x22; break;                                              \
  case (T)(TOP - 1): r = k + 0x33; break;                                      \
  case (T)TOP: r = k * 5; break;                                               \
  case (T)(TOP + 1): r = k - 0x44; break;                                      \
  case (T)(MAX - 1): r = k ^ 0x55; break;                                      \
  case (T)MAX: r = k * 7; break;                                               \
  case (T)0x5A: r = k ^ 0x66; break;                                           \
  default: r = k; break;                                                       \
  }

__kernel void switches(__global const ulong *in, __global const int *key,
                       __global int *o) {
  size_t i = get_global_id(0);
  ulong x = in[i];
  int k = key[i], r;
#define TOP 0x80ul
#define MAX 0xFFul
  SWITCH(uchar, x, k, r) o[8 * i] = r;
  SWITCH(char, x, k, r) o[8 * i + 1] = r;
#undef TOP
#undef MAX
#define TOP 0x8000ul
#define MAX 0xFFFFul
  SWITCH(ushort, x, k, r) o[8 * i + 2] = r;
  SWITCH(short, x, k, r) o[8 * i + 3] = r;
#undef TOP
#undef MAX
#define TOP 0x80000000ul
#define MAX 0xFFFFFFFFul
  SWITCH(uint, x, k, r) o[8 * i + 4] = r;
  SWITCH(int, x, k, r) o[8 * i + 5] = r;
#undef TOP
#undef MAX
#define TOP 0x8000000000000000ul
#define MAX 0xFFFFFFFFFFFFFFFFul
  SWITCH(ulong, x, k, r) o[8 * i + 6] = r;
  SWITCH(long, x, k, r) o[8 * i + 7] = r;
}
