// The adapter's RenderScript step turns the markers of rs_device.h into the
// driver's export lists, in both object forms, and drops what clang adds.
// RUN: %vxc --api RS --print-input %s | FileCheck %s --check-prefixes=CHECK,P64
// RUN: %vxc --api RS --ptr32 --print-input %s | FileCheck %s --check-prefixes=CHECK,P32
// RUN: %vxc --api RS --print-input --rs-recompile 0,5,2 --rs-runtime-info B:float4:64,8,1,1024,8192,1,0,0 %s | FileCheck %s --check-prefix=ROWS
// RUN: %not %vxc --api RS --print-input --rs-runtime-info A:float:1,1,1,1,1,0,0,0 %s 2>&1 | FileCheck %s --check-prefix=NOTEXPORTED

#pragma version(1)
#pragma rs java_package_name(com.example.t)
#pragma rs_fp_relaxed

rs_allocation A;
rs_sampler S;
RS_EXPORT rs_allocation B;
RS_EXPORT float gScale;

typedef struct Wide { int a, b, c, d, e; } Wide;

int2 RS_KERNEL pairUp(int in, uint32_t x) {
  int2 r = {in, (int)x};
  return r;
}
Wide RS_KERNEL widen(int in, uint32_t x, uint32_t y) {
  Wide w = {in, (int)x, (int)y, 0, 1};
  return w;
}
void RS_KERNEL sink(float in, uint32_t x) {}
void RS_FOREACH root(const float *in, float *out, uint32_t x, uint32_t y) {
  *out = *in * gScale + 1.0f;
}
void RS_FOREACH twoIn(const float *a, const float *b, float *out,
                      const void *usrData, uint32_t x) {
  *out = *a + *b;
}
void RS_INVOKABLE setScale(float s) { gScale = s; }

// CHECK-NOT: target triple
// CHECK-NOT: target datalayout
// CHECK-NOT: llvm.global.annotations
// CHECK-NOT: c"rs_kernel
// P64: %struct.rs_allocation = type { i64*, i64*, i64*, i64* }
// P32: %struct.rs_allocation = type { i32* }
// CHECK: @A = {{.*}}global %struct.rs_allocation zeroinitializer
// CHECK: define {{.*}}<2 x i32> @pairUp(i32 {{.*}}%in, i32 {{.*}}%x)
// CHECK: define {{.*}}void @widen(%struct.Wide* {{.*}}sret(%struct.Wide) {{.*}}%agg.result, i32 {{.*}}%in, i32 {{.*}}%x, i32 {{.*}}%y)
// CHECK: !\23rs_export_foreach_name = !{![[N0:[0-9]+]], ![[N1:[0-9]+]], ![[N2:[0-9]+]], ![[N3:[0-9]+]], ![[N4:[0-9]+]]}
// CHECK: !\23rs_export_foreach = !{![[S0:[0-9]+]], ![[S1:[0-9]+]], ![[S2:[0-9]+]], ![[S3:[0-9]+]], ![[S4:[0-9]+]]}
// CHECK: !\23rs_export_func = !{![[F0:[0-9]+]]}
// CHECK: !\23rs_export_var = !{![[V0:[0-9]+]], ![[V1:[0-9]+]]}
// CHECK: !\23pragma = !{![[P0:[0-9]+]], ![[P1:[0-9]+]]}
// CHECK-DAG: ![[N0]] = !{!"pairUp"}
// CHECK-DAG: ![[N1]] = !{!"widen"}
// CHECK-DAG: ![[N2]] = !{!"sink"}
// CHECK-DAG: ![[N3]] = !{!"root"}
// CHECK-DAG: ![[N4]] = !{!"twoIn"}
// 0x2B: in, out, x, kernel; 0x3B with y; 0x29: no output.
// CHECK-DAG: ![[S0]] = !{!"43"}
// CHECK-DAG: ![[S1]] = !{!"59"}
// CHECK-DAG: ![[S2]] = !{!"41"}
// 0x1B: in, out, x, y; 0x0F: in, out, usrData, x.
// CHECK-DAG: ![[S3]] = !{!"27"}
// CHECK-DAG: ![[S4]] = !{!"15"}
// CHECK-DAG: ![[F0]] = !{!"setScale"}
// CHECK-DAG: ![[V0]] = !{!"B"}
// CHECK-DAG: ![[V1]] = !{!"gScale"}
// CHECK-DAG: ![[P0]] = !{!"java_package_name", !"com.example.t"}
// CHECK-DAG: ![[P1]] = !{!"rs_fp_relaxed", !""}

// B is exported variable 0.
// ROWS: !\23rs_global_runtime_info = !{![[R:[0-9]+]]}
// ROWS: !\23rs_recompile_execution_parameters = !{![[E:[0-9]+]]}
// ROWS-DAG: ![[R]] = !{i32 0, <4 x float> zeroinitializer, i32 64, i32 8, i32 1, i32 1024, i32 8192, i32 1, i32 0, i32 0}
// ROWS-DAG: ![[E]] = !{i32 0, i32 5, i32 2}

// NOTEXPORTED: runtime information for 'A' (float): not an exported variable
