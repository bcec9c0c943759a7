// -g compiles with debug information: each kernel record gets its chain,
// every instruction names the record of its scope, the chain goes to the
// shader compiler library with the kernel, and --print-debug-info shows it.
// Without -g nothing of it is there.
// RUN: %vxc -g --print-debug-info %s | FileCheck %s
// RUN: %vxc %s | FileCheck %s --check-prefix=PLAIN

__attribute__((noinline)) float scaled(float v, float s) { return v * s; }

__kernel void axpy(__global const float *x, __global float *y, float a) {
  size_t i = get_global_id(0);
  float t = scaled(x[i], a);
  y[i] += t;
}

// CHECK-LABEL: kernel axpy
// CHECK: 0: func(133) <- lbl-1.xyzw die=[[KERNEL:[0-9]+]]
// CHECK: load(186) {{.*}} line=12 die=[[KERNEL]]
// CHECK: ret(124) line=14 die=[[KERNEL]]
// CHECK: func(133) <- lbl1.xyzw die=[[CALLEE:[0-9]+]]
// CHECK: ret(124) line=8 die=[[CALLEE]]
// CHECK-LABEL: debug information of axpy:
// CHECK-NEXT: die 1 parent 0 DW_TAG_compile_unit
// CHECK-NEXT:   DW_AT_name "{{.*}}vxc-debug-info.cl"
// CHECK:        DW_AT_producer "axpy"
// CHECK:      die [[CALLEE]] parent 1 DW_TAG_subprogram
// CHECK-NEXT:   DW_AT_name "scaled"
// CHECK:        DW_AT_decl_file "{{.*}}vxc-debug-info.cl"
// CHECK-NEXT:   DW_AT_decl_line 8
// CHECK:        DW_AT_entry_pc 1
// CHECK:      die {{[0-9]+}} parent [[CALLEE]] DW_TAG_formal_parameter
// CHECK-NEXT:   DW_AT_name "v"
// CHECK:      die [[KERNEL]] parent 1 DW_TAG_subprogram
// CHECK-NEXT:   DW_AT_name "axpy"
// CHECK:      die {{[0-9]+}} parent [[KERNEL]] DW_TAG_formal_parameter
// CHECK-NEXT:   DW_AT_name "x"
// CHECK:        DW_AT_decl_line 10
// CHECK-NEXT:   DW_AT_location register c0.xy__ channels 2
// CHECK-NEXT:   DW_AT_type -> [[GLOBALPTR:[0-9]+]]
// CHECK:        DW_AT_name "t"
// CHECK:        DW_AT_decl_line 12
// CHECK-NEXT:   DW_AT_location register r{{[0-9]+}}.x___ channels 1
// CHECK:      die [[GLOBALPTR]] parent 1 DW_TAG_pointer_type
// CHECK:        DW_AT_address_class 1
// CHECK: hand-off axpy: result 0
// CHECK: result: success

// PLAIN-NOT: die=
// PLAIN: hand-off axpy: result 0
