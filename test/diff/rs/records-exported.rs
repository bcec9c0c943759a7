// printf and rsDebug in a kernel over an exported allocation: a driver that
// recompiles it with the allocation's shape as runtime information formats
// the records with the format strings of the first compile's stream.
RS_EXPORT rs_allocation gIn;

float RS_KERNEL peek(uint32_t x) {
  float v = *(const float *)rsGetElementAt(gIn, x);
  rsDebug("peek", v);
  printf("peek %u %f\n", x, v);
  return v + (float)rsAllocationGetDimX(gIn);
}
