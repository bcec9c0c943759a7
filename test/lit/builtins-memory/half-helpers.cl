// Half stores of any width share one rounding helper per rounding; the
// aligned 3-lane store steps by 4.
// RUN: %vxc -O0 --print-module %s | FileCheck %s

kernel void k(global float *f, global half *h) {
  size_t i = get_global_id(0);
  vstore_half_rte(f[i], i, h);
  vstore_half4_rte(vload4(i, f), i, h);
  vstore_half16(vload16(i, f), i, h);
  vstorea_half3_rtz(vload3(i, f), i, h);
}

// CHECK:     result: success
// CHECK:     define {{.*}}@__KVT_GeneratedBuiltinFunction0(float
// CHECK-NOT: define {{.*}}@__KVT_GeneratedBuiltinFunction2(
