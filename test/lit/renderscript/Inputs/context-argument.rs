void RS_FOREACH withContext(const int *in, int *out, const void *ctxt, uint32_t x) { *out = *in + (int)x; }
