// rsDebug from a script: a record per call of its line, its text and the
// words of its value, which the driver prints after the run.
void RS_FOREACH trace(const float *in, float *out, uint32_t x) {
  float v = *in;
  rsDebug("value", v);
  rsDebug("pair", (float2){v, -v});
  rsDebug("quad", (float4){v, 2.0f * v, 0.5f, -0.0f});
  rsDebug("index", (int)x - 3);
  rsDebug("indices", (int2){(int)x, -(int)x});
  rsDebug("bits", (uint4){x, x << 4, 0xFFFFFFFFu, 7u});
  rsDebug("here");
  *out = v + 1.0f;
}

// One record per work item, for buffers that hold only some of them.
void RS_FOREACH traceOnce(const float *in, float *out) {
  rsDebug("once", *in);
  *out = *in;
}
