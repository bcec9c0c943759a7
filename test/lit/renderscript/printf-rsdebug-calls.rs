// A script's printf receives its float arguments as floats, constants
// included (C promotes them to double, which the device does not have), so
// the functionalities check keeps the kernel; a double the script computes
// stays and the kernel is refused. rsDebug calls __rsDebug with the call's
// line as its id. Two calls on one line that pass values of different
// sizes leave their records unreadable: vxc --run refuses the script.
// RUN: %vxc --api RS --print-input %s | FileCheck %s
// RUN: %vxc --api RS --ptr32 --print-input %s | FileCheck %s
// RUN: %vxc --api RS --print-input %s | %vx-opt -module-functionalities-checking -S | FileCheck %s --check-prefix=KEPT
// RUN: %not %vxc --api RS --run %S/Inputs/one.run -DSAME_LINE %s 2>&1 | FileCheck %s --check-prefix=SAMELINE

void RS_FOREACH show(const float *in, float *out, uint32_t x) {
  printf("%f %d %f\n", *in, (int)x, 0.5f);
  rsDebug("in", *in);
  rsDebug("pair", (float2){*in, 1.0f});
  rsDebug("here");
#ifdef SAME_LINE
  rsDebug("a", *in); rsDebug("b", (float4){*in, 0.0f, 0.0f, 0.0f});
#endif
  *out = *in;
}
void RS_FOREACH wide(const float *in, float *out) {
  printf("%f\n", (double)*in * 0.1);
  *out = *in;
}

// CHECK-LABEL: define {{.*}}void @show(
// CHECK: call i32 (i8*, ...) @printf(i8* {{.*}}, float {{.*}}, i32 {{.*}}, float {{.*}}5.000000e-01)
// CHECK: call void @_Z9__rsDebugiPKcf(i32 {{.*}}14, i8* {{.*}}, float
// CHECK: call void @_Z9__rsDebugiPKcDv2_f(i32 {{.*}}15, i8* {{.*}}, <2 x float>
// CHECK: call void @_Z9__rsDebugiPKc(i32 {{.*}}16, i8*
// CHECK-LABEL: define {{.*}}void @wide(
// CHECK: fmul double
// CHECK: call i32 (i8*, ...) @printf(i8* {{.*}}, double

// KEPT: define {{.*}}void @show(
// KEPT: define internal {{.*}}void @"KVT::UnsupportedKernel"(

// SAMELINE: two rsDebug calls with id 18 pass values of different sizes
