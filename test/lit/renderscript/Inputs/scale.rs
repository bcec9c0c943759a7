// Pointer form and kernel form, 1-D and 2-D, an allocation read through a
// global and a script global set before the launch.
RS_EXPORT float gScale;
rs_allocation gTable;

void RS_FOREACH scale(const float *in, float *out, uint32_t x, uint32_t y) {
  *out = *in * gScale + (float)(x + 10 * y);
}

int2 RS_KERNEL pairUp(int in, uint32_t x) {
  int2 r = {in, (int)x + *(const int *)rsGetElementAt(gTable, x % 8)};
  return r;
}

typedef struct Wide { int a, b, c, d, e; } Wide;
Wide RS_KERNEL widen(int in, uint32_t x, uint32_t y) {
  Wide w = {in, (int)x, (int)y, (int)rsAllocationGetDimX(gTable), in * 3};
  return w;
}
