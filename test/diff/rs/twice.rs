// out = 2 * in, in the pointer form.
void RS_FOREACH twice(const float *in, float *out) { *out = *in * 2.0f; }
