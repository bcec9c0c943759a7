// Conversion calls that change nothing go; a saturating conversion back, or
// one whose inner conversion saturates, keeps its calls. Shift amount masks
// stay: OpenCL reads the low bits, an LLVM shift by the width is poison.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL1.2 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -mem2reg -replace-spurious-ops -S %t.ll | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @conv(
// convert_int(int) and convert_short(convert_float(short)) fold:
// CHECK-NOT: call {{.*}} @_Z11convert_inti(
// CHECK-NOT: call {{.*}} @_Z13convert_shortf(
// convert_uint(int) stays:
// CHECK: call spir_func i32 @_Z12convert_uinti(
// convert_int(convert_short(int)) stays:
// CHECK: call spir_func {{.*}}i16 @_Z13convert_shorti(
// CHECK: call spir_func i32 @_Z11convert_ints(
// convert_uchar_sat(convert_int(char)) stays:
// CHECK: call spir_func i32 @_Z11convert_intc(
// CHECK: call spir_func zeroext i8 @_Z17convert_uchar_sati(
// convert_uint(convert_int_sat(uint)) stays:
// CHECK: call spir_func i32 @_Z15convert_int_satj(
// CHECK: call spir_func i32 @_Z12convert_uinti(
// convert_uchar(convert_int(char)) folds (the inner call is left dead):
// CHECK: call spir_func i32 @_Z11convert_intc(
// CHECK-NOT: call
// CHECK: ret void
kernel void conv(global int *i, global uint *u, global short *s,
                 global char *c, global uchar *uc) {
  i[0] = convert_int(i[1]);
  s[0] = convert_short(convert_float(s[1]));
  u[0] = convert_uint(i[2]);
  i[3] = convert_int(convert_short(i[4]));
  uc[0] = convert_uchar_sat(convert_int(c[0]));
  u[1] = convert_uint(convert_int_sat(u[2]));
  uc[1] = convert_uchar(convert_int(c[1]));
}

// CHECK-LABEL: define {{.*}}spir_kernel void @shifts(
// CHECK: %[[M:[a-z0-9.]+]] = and i32 %{{.*}}, 31
// CHECK: shl i32 %{{.*}}, %[[M]]
// CHECK: %[[M64:[a-z0-9.]+]] = and i64 %{{.*}}, 63
// CHECK: lshr i64 %{{.*}}, %[[M64]]
kernel void shifts(global int *x, global ulong *y) {
  x[0] = x[1] << x[2];
  y[0] = y[1] >> y[2];
}
