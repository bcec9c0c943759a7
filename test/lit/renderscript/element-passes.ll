; The element and clean-up passes by their vx-opt names.
; RUN: %vx-opt -rs-transformation -S %s | FileCheck %s --check-prefix=WRITE
; RUN: %vx-opt -constant-offset-simplifier -S %s | FileCheck %s --check-prefix=OFFSET
; RUN: %vx-opt -rs-loop-unroll -S %s | FileCheck %s --check-prefix=UNROLL
; RUN: %vx-opt -compute-memory-load-optimiser -S %s | FileCheck %s --check-prefix=SAMPLE
; RUN: %vx-opt -rs-expand-selects -S %s | FileCheck %s --check-prefix=SELECT

%struct.rs_allocation = type { i32* }
@a = global %struct.rs_allocation zeroinitializer
@G2 = addrspace(2) global [4 x float] zeroinitializer
@G1 = addrspace(1) global [4 x float] zeroinitializer
declare void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation*, i8*, i32)
declare float @_Z19rsSamplePlaceholderfP13rs_allocationjj(float, %struct.rs_allocation*, i32, i32)

; WRITE-LABEL: define void @root(
; WRITE: %ld_sea = load float, float*
; WRITE: %gea = call i8* @_Z14rsGetElementAtP0cP0struct.rs_allocationi(%struct.rs_allocation* @a, i32 %x)
; WRITE: store float %ld_sea, float* %bitcast_to_gea_data_type1, align 4
; WRITE-NOT: rsSetElementAt13
define void @root(i32 %x) {
  %v = alloca [4 x float]
  %e = getelementptr [4 x float], [4 x float]* %v, i32 0, i32 2
  %b = bitcast float* %e to i8*
  call void @_Z14rsSetElementAt13rs_allocationPvj(%struct.rs_allocation* @a, i8* %b, i32 %x)
  ret void
}

; OFFSET-LABEL: define i64 @offset(
; OFFSET: %m = mul i64 %i, 16
; OFFSET: add i64 %m, %base
; OFFSET: %r = add i64 %{{[0-9]+}}, 20
define i64 @offset(i64 %i, i64 %base) {
  %a = add i64 %i, 1
  %m = mul i64 %a, 16
  %s = add i64 %base, %m
  %r = add i64 %s, 4
  ret i64 %r
}

; UNROLL-LABEL: define i32 @loop(
; UNROLL-COUNT-4: load i32
; UNROLL-NOT: load i32
; UNROLL: ret i32
define i32 @loop(i32* %p) {
entry:
  br label %body
body:
  %i = phi i32 [ 0, %entry ], [ %i1, %body ]
  %s = phi i32 [ 0, %entry ], [ %s1, %body ]
  %q = getelementptr i32, i32* %p, i32 %i
  %v = load i32, i32* %q
  %s1 = add i32 %s, %v
  %i1 = add i32 %i, 1
  %c = icmp ult i32 %i1, 4
  br i1 %c, label %body, label %exit
exit:
  %r = phi i32 [ %s1, %body ]
  ret i32 %r
}

; Without runtime rows the placeholder gives way to its value.
; SAMPLE-LABEL: define float @k(
; SAMPLE-NOT: rsSamplePlaceholder
; SAMPLE: ret float %l
define float @k(float* %p, i32 %x, i32 %y) {
  %l = load float, float* %p
  %s = call float @_Z19rsSamplePlaceholderfP13rs_allocationjj(float %l, %struct.rs_allocation* @a, i32 %x, i32 %y)
  ret float %s
}

; SELECT-LABEL: define float @sel(
; SELECT: br i1 %b,
; SELECT: load float, float* getelementptr {{.*}}@G2
; SELECT: load float, float* getelementptr {{.*}}@G1
; SELECT: phi float
define float @sel(i1 %b) {
  %p = select i1 %b, float* getelementptr ([4 x float], [4 x float]* addrspacecast ([4 x float] addrspace(2)* @G2 to [4 x float]*), i32 0, i32 1), float* getelementptr ([4 x float], [4 x float]* addrspacecast ([4 x float] addrspace(1)* @G1 to [4 x float]*), i32 0, i32 1)
  %v = load float, float* %p
  ret float %v
}

!\23rs_export_foreach_name = !{!0}
!0 = !{!"k"}
