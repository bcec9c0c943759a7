// A 2-D stencil over a bound allocation: bounds from its dimensions,
// neighbours clamped inside it.
rs_allocation gIn;

float RS_KERNEL blur(uint32_t x, uint32_t y) {
  int w = (int)rsAllocationGetDimX(gIn), h = (int)rsAllocationGetDimY(gIn);
  float sum = 0.0f;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int nx = min(max((int)x + dx, 0), w - 1);
      int ny = min(max((int)y + dy, 0), h - 1);
      sum += *(const float *)rsGetElementAt(gIn, nx, ny);
    }
  return sum;
}
