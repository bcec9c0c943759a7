// Floats converted to half: by a cast, and by a sum of halves, which the
// device holds in the form its arithmetic takes and converts when it is
// stored.
void RS_FOREACH castHalf(const float *in, half *out) { *out = (half)*in; }

void RS_FOREACH sumHalf(const float *in, half *out) {
  half h = (half)*in;
  *out = h + (half)0.0f;
}
