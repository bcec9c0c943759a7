// Single bytes stored side by side: neighbouring work-items write
// neighbouring bytes of one word, and one work-item two or three bytes
// apart, so every store must keep the bytes around it.
__kernel void bytes(__global const int *in, __global char *low,
                    __global uchar *pairs, __global uchar *spaced, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  int v = in[i];
  low[i] = (char)(v >> 3);
  pairs[2 * i] = (uchar)v;
  pairs[2 * i + 1] = (uchar)(v >> 8);
  spaced[3 * i + 1] = (uchar)(v ^ (int)i);
}
