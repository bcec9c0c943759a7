// printf from a script: each work item leaves a record that the driver
// formats after the run, as the host's printf prints the same call.
void RS_FOREACH show(const float *in, int *out, uint32_t x) {
  int scaled = (int)(*in * 4.0f);
  printf("x=%u in=%f scaled=%d %s %5.2f|%x %e %g\n", x, *in, scaled, "tag",
         1.25f, (uint)scaled * 16u, *in * 1000.0f, -*in);
  printf("no arguments\n");
  *out = scaled;
}
