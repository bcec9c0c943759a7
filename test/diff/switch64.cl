// switch on 64-bit values: cases that agree in the low word only.
__kernel void switch64(__global const ulong *in, __global int *o) {
  size_t i = get_global_id(0);
  ulong x = in[i];
  int r;
  switch (x) {
  case 0x100000001ul: r = 1; break;
  case 1: r = 2; break;
  case 0xFFFFFFFFFFFFFFFFul: r = 3; break;
  case 0xFFFFFFFFul: r = 4; break;
  case 0x8000000000000000ul: r = 5; break;
  case 0: r = 6; break;
  default: r = 7; break;
  }
  o[i] = r;
}
