// The 2-D stencil over an exported allocation, which a driver recompiles
// with the allocation's shape as runtime information.
RS_EXPORT rs_allocation gIn;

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
