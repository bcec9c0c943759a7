// An allocation sampled through a sampler of the script's own.
RS_EXPORT rs_allocation gIn;
RS_EXPORT rs_sampler gSampler;

float RS_KERNEL look(float in, uint32_t x) {
  return in + rsSample(gIn, gSampler, (float)x).x;
}
