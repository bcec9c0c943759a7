// A script global read as a runtime constant.
RS_EXPORT float gScale;
void RS_FOREACH scale(const float *in, float *out) {
  *out = *in * gScale;
}
