// Kernels for the whole pipeline on the bench: a scale, a clamped 3x3
// stencil, a loop of nine taps, a 3-D allocation summed over z and a write
// of one element of a local array.
RS_EXPORT rs_allocation gIn;
RS_EXPORT rs_allocation gVol;
RS_EXPORT rs_allocation gOut;

float RS_KERNEL twice(float in) { return 2.0f * in; }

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

float RS_KERNEL poke(float in, uint32_t x) {
  float v[4] = {in, in + 1.0f, in + 2.0f, in + 3.0f};
  rsSetElementAt(gOut, &v[2], 2 * x);
  return v[1];
}
