// A loop that leaves early, from two places, around a switch with a
// fall-through and a default.
__kernel void control(__global const int *in, __global int *out,
                      __global int *steps, uint n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  uint x = (uint)in[i];
  int acc = 0, k;
  for (k = 0; k < 100; ++k) {
    if (x == 1)
      break;
    switch (x % 6) {
    case 0:
      x /= 2;
      acc += 1;
      break;
    case 1:
      x = 3 * x + 1;
      acc -= 2;
      break;
    case 3:
      acc ^= (int)(x & 0xff);
      x = 3 * x + 1;
      // fall through
    case 4:
      acc += 7;
      x /= 2;
      break;
    default:
      x = (x & 1) ? 3 * x + 1 : x / 2;
      acc += k;
      break;
    }
    if (acc > 600)
      break;
  }
  out[i] = acc;
  steps[i] = k;
}
