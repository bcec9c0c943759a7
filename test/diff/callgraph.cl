// Kernels that call helpers and other kernels: helpers called once from
// each kernel, more often from one, or from nowhere, and a kernel called by
// another kernel. The execution bench runs it too (IRPasses tests).

int scale(int x, int k) { return x * k + 3; }
int mix(int a, int b) { return (a ^ b) + (a >> 2); }
int once(int x) { return x - 11; }
int unused(int x) { return x / 3; }

kernel void inner(global int *out, global const int *in) {
  size_t i = get_global_id(0);
  out[i] = mix(in[i], once(in[i]));
}

kernel void outer(global int *out, global const int *in) {
  size_t i = get_global_id(0);
  inner(out, in);
  int a = scale(out[i], 5);
  int b = scale(in[i], -3);
  out[i] = mix(a, b) + once(a);
}
