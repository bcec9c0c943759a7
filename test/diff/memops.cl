// memcpy and memset with a run-time length.
__kernel void memops(__global const uchar *in, __global uchar *o, uint n) {
  size_t i = get_global_id(0);
  uint len = (i * 7 + n) % 61;
  __builtin_memcpy(o + 64 * i, in + i, len);
  __builtin_memset(o + 64 * i + len, (int)i, 61 - len);
}
