// Neighbour reads that a driver's recompile, told the allocations' shapes,
// turns into samples of the allocations as images: a clamped 3x3 stencil,
// nine taps round a 1-D allocation (of more than 16384 elements too), a
// 3-D allocation summed over z (folded onto two dimensions either way),
// elements of four bytes, two allocations in one kernel; and elements of
// two floats, whose burst loads stay loads.
RS_EXPORT rs_allocation gIn;
RS_EXPORT rs_allocation gVol;
RS_EXPORT rs_allocation gPairs;
RS_EXPORT rs_allocation gBytes;
RS_EXPORT rs_allocation gSide;

static int clampTo(int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

float RS_KERNEL box(float in, uint32_t x, uint32_t y) {
  int w = (int)rsAllocationGetDimX(gIn), h = (int)rsAllocationGetDimY(gIn);
  float s = 0.0f;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      s += *(const float *)rsGetElementAt(gIn, clampTo((int)x + dx, w),
                                          clampTo((int)y + dy, h));
  return s - in;
}

float RS_KERNEL taps(float in, uint32_t x) {
  uint32_t n = rsAllocationGetDimX(gIn);
  float s = in;
  for (uint32_t k = 0; k < 9; ++k)
    s += *(const float *)rsGetElementAt(gIn, (x + k) % n) * (float)(k + 1);
  return s;
}

float RS_KERNEL vol(float in, uint32_t x, uint32_t y) {
  uint32_t d = rsAllocationGetDimZ(gVol);
  float s = in;
  for (uint32_t z = 0; z < d; ++z)
    s += *(const float *)rsGetElementAt(gVol, x, y, z) * (float)(z + 1);
  return s;
}

float2 RS_KERNEL pairs(float2 in, uint32_t x, uint32_t y) {
  int w = (int)rsAllocationGetDimX(gPairs);
  float2 l = *(const float2 *)rsGetElementAt(gPairs, clampTo((int)x - 1, w), y);
  float2 r = *(const float2 *)rsGetElementAt(gPairs, clampTo((int)x + 1, w), y);
  return in + 2.0f * l - r;
}

uint32_t RS_KERNEL bytes(uint32_t in, uint32_t x, uint32_t y) {
  int h = (int)rsAllocationGetDimY(gBytes);
  uchar4 u = *(const uchar4 *)rsGetElementAt(gBytes, x, clampTo((int)y - 1, h));
  uchar4 d = *(const uchar4 *)rsGetElementAt(gBytes, x, clampTo((int)y + 1, h));
  return in + u.x + 2u * u.y + 3u * u.z + 4u * u.w + 5u * d.x + 7u * d.w;
}

float RS_KERNEL two(float in, uint32_t x, uint32_t y) {
  int w = (int)rsAllocationGetDimX(gIn), h = (int)rsAllocationGetDimY(gSide);
  float a = *(const float *)rsGetElementAt(gIn, clampTo((int)x + 1, w), y);
  float b = *(const float *)rsGetElementAt(gSide, x, clampTo((int)y - 1, h));
  return in + a - 2.0f * b;
}
