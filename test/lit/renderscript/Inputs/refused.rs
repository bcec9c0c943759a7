// Kernels the pipeline refuses with a message, beside one it compiles.
RS_EXPORT rs_allocation gOut;
RS_EXPORT uint32_t gCount;

float RS_KERNEL countFromGlobal(float in, uint32_t x) {
  volatile float *b = (volatile float *)__rsGetLocalBuffer(gCount);
  b[x % 4] = in;
  return b[x % 4];
}

float RS_KERNEL countZero(float in, uint32_t x) {
  volatile float *b = (volatile float *)__rsGetLocalBuffer(0);
  b[0] = in;
  return b[0];
}

float RS_KERNEL noBase(float in, uint32_t x) {
  float a = in, c = in + 1.0f;
  rsSetElementAt(gOut, (x & 1) ? &a : &c, x);
  return a + c;
}

// Each work item its own slice of one work-group buffer.
float RS_KERNEL staged(float in, uint32_t x) {
  float *b = (float *)__rsGetLocalBuffer(64 * sizeof(float));
  float *mine = b + 4 * (x % 16);
  for (uint32_t k = 0; k < 4; ++k)
    mine[k] = in + (float)k;
  float s = 0.0f;
  for (uint32_t k = 0; k < 4; ++k)
    s += mine[(x + k) % 4];
  return s;
}
