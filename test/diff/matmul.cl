// c (m x n) = a (m x k) b (k x n), all row-major. Each step stages an
// ly x TILE block of a and a TILE x lx block of b in local memory. The
// group loads them with a stride of its own size, so any group shape works,
// the last, smaller groups of a range included.
#pragma OPENCL FP_CONTRACT OFF

#define TILE 8

__kernel void matmul(__global const float *a, __global const float *b,
                     __global float *c, uint m, uint n, uint k,
                     __local float *as, __local float *bs) {
  uint lx = get_local_size(0), ly = get_local_size(1);
  uint tx = get_local_id(0), ty = get_local_id(1);
  uint col = get_global_id(0), row = get_global_id(1);
  uint col0 = col - tx, row0 = row - ty;
  uint flat = ty * lx + tx, size = lx * ly;
  float acc = 0.0f;
  for (uint t = 0; t < k; t += TILE) {
    for (uint i = flat; i < ly * TILE; i += size) {
      uint r = row0 + i / TILE, kk = t + i % TILE;
      as[i] = r < m && kk < k ? a[r * k + kk] : 0.0f;
    }
    for (uint i = flat; i < TILE * lx; i += size) {
      uint kk = t + i / lx, cc = col0 + i % lx;
      bs[i] = kk < k && cc < n ? b[kk * n + cc] : 0.0f;
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint j = 0; j < TILE; ++j)
      acc += as[ty * TILE + j] * bs[j * lx + tx];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  if (row < m && col < n)
    c[row * n + col] = acc;
}
