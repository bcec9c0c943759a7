// The floating-point options reach clang and set the library's options:
// unsafe math divides by a reciprocal and a multiply without the scaled
// path for huge divisors; finite math only leaves the non-finite cases out
// of the written bodies (ilogb's INT_MAX).
// RUN: %vxc -cl-fast-relaxed-math --print-input %s | FileCheck %s --check-prefix=CLANG
// RUN: %vxc -cl-fast-relaxed-math %s | FileCheck %s --check-prefixes=UNSAFE,FINITE
// RUN: %vxc -cl-unsafe-math-optimizations %s | FileCheck %s --check-prefixes=UNSAFE,INFINITE
// RUN: %vxc -cl-finite-math-only %s | FileCheck %s --check-prefixes=SAFE,FINITE
// RUN: %vxc %s | FileCheck %s --check-prefixes=SAFE,INFINITE

__kernel void quotient(__global const float *a, __global const float *b,
                       __global float *o) {
  size_t i = get_global_id(0);
  o[i] = a[i] / b[i];
}

__kernel void exponent(__global const float *a, __global int *o) {
  o[get_global_id(0)] = ilogb(a[get_global_id(0)]);
}

// CLANG: fdiv fast float
// CLANG: "no-infs-fp-math"="true" "no-nans-fp-math"="true" "no-signed-zeros-fp-math"="true"
// CLANG-SAME: "unsafe-fp-math"="true"

// The kernels print in name order.
// FINITE: kernel exponent
// FINITE-NOT: imm(0x7FFFFFFF)
// FINITE: kernel quotient
// INFINITE: kernel exponent
// INFINITE: imm(0x7FFFFFFF)
// INFINITE: kernel quotient

// UNSAFE: rcp(10) [[R:r[0-9]+]].x___:f32
// UNSAFE-NEXT: mul(4) [[R]].x___:f32 <- r{{[0-9]+}}.xxxx:f32, [[R]].xxxx:f32
// UNSAFE-NEXT: mad.addr
// SAFE: rcp(10) [[R:r[0-9]+]].x___:f32
// SAFE-NEXT: abs(28)
// SAFE-NEXT: if(148)
