; The ND-range object gets its nine fields and each ndrange_ND call a stack
; object filled with the defaults and then its arguments, 64-bit sizes
; truncated. get_kernel_work_group_size is 32.
; RUN: %vx-opt -lower-indirect-calls -S %s | FileCheck %s

target datalayout = "e-p:32:32"

%opencl.ndrange_t = type opaque

; CHECK: %opencl.ndrange_t = type { [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], [3 x i32], i32 }

declare %opencl.ndrange_t* @_Z10ndrange_1Dm(i64)
declare %opencl.ndrange_t* @_Z10ndrange_2DPKmS1_(i64*, i64*)
declare %opencl.ndrange_t* @_Z10ndrange_3DPKmS1_S1_(i64*, i64*, i64*)
declare i32 @_Z26get_kernel_work_group_sizeU13block_pointerFvvE(i8*)
declare void @use(%opencl.ndrange_t*)

define internal void @block(i8* %b) {
  ret void
}

; CHECK-LABEL: define void @k(
; CHECK-NEXT: %[[O3:.*]] = alloca %opencl.ndrange_t
; CHECK-NEXT: %[[O2:.*]] = alloca %opencl.ndrange_t
; CHECK-NEXT: %[[O1:.*]] = alloca %opencl.ndrange_t
define void @k(i64 %g, i64* %o, i64* %gs, i64* %ls, i32* %out) {
  ; CHECK: store %opencl.ndrange_t { [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] zeroinitializer, [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] zeroinitializer, [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], [3 x i32] [i32 1, i32 1, i32 1], i32 0 }, %opencl.ndrange_t* %[[O1]]
  ; CHECK-NEXT: %[[G:.*]] = trunc i64 %g to i32
  ; CHECK-NEXT: %[[F0:.*]] = getelementptr inbounds %opencl.ndrange_t, %opencl.ndrange_t* %[[O1]], i32 0, i32 0, i32 0
  ; CHECK-NEXT: store i32 %[[G]], i32* %[[F0]]
  ; CHECK-NEXT: call void @use(%opencl.ndrange_t* %[[O1]])
  %r1 = call %opencl.ndrange_t* @_Z10ndrange_1Dm(i64 %g)
  call void @use(%opencl.ndrange_t* %r1)

  ; Local size into fields 1 and 3, then the global size into field 0;
  ; elements 1 down to 0.
  ; CHECK: store %opencl.ndrange_t {{.*}}, %opencl.ndrange_t* %[[O2]]
  ; CHECK-NEXT: getelementptr inbounds i64, i64* %ls, i32 1
  ; CHECK: getelementptr inbounds %opencl.ndrange_t, %opencl.ndrange_t* %[[O2]], i32 0, i32 1, i32 1
  ; CHECK: getelementptr inbounds i64, i64* %ls, i32 0
  ; CHECK: getelementptr inbounds %opencl.ndrange_t, %opencl.ndrange_t* %[[O2]], i32 0, i32 1, i32 0
  ; CHECK: getelementptr inbounds %opencl.ndrange_t, %opencl.ndrange_t* %[[O2]], i32 0, i32 3, i32 1
  ; CHECK: getelementptr inbounds %opencl.ndrange_t, %opencl.ndrange_t* %[[O2]], i32 0, i32 3, i32 0
  ; CHECK: getelementptr inbounds i64, i64* %gs, i32 1
  ; CHECK: getelementptr inbounds %opencl.ndrange_t, %opencl.ndrange_t* %[[O2]], i32 0, i32 0, i32 1
  ; CHECK: getelementptr inbounds %opencl.ndrange_t, %opencl.ndrange_t* %[[O2]], i32 0, i32 0, i32 0
  ; CHECK-NOT: %[[O2]], i32 0, i32 {{[0-9]}}, i32 2
  ; CHECK: call void @use(%opencl.ndrange_t* %[[O2]])
  %r2 = call %opencl.ndrange_t* @_Z10ndrange_2DPKmS1_(i64* %gs, i64* %ls)
  call void @use(%opencl.ndrange_t* %r2)

  ; Offset into field 2 first, three elements each.
  ; CHECK: store %opencl.ndrange_t {{.*}}, %opencl.ndrange_t* %[[O3]]
  ; CHECK-NEXT: getelementptr inbounds i64, i64* %o, i32 2
  ; CHECK: getelementptr inbounds %opencl.ndrange_t, %opencl.ndrange_t* %[[O3]], i32 0, i32 2, i32 2
  ; CHECK: call void @use(%opencl.ndrange_t* %[[O3]])
  %r3 = call %opencl.ndrange_t* @_Z10ndrange_3DPKmS1_S1_(i64* %o, i64* %gs, i64* %ls)
  call void @use(%opencl.ndrange_t* %r3)

  ; CHECK: store i32 32, i32* %out
  %w = call i32 @_Z26get_kernel_work_group_sizeU13block_pointerFvvE(i8* bitcast (void (i8*)* @block to i8*))
  store i32 %w, i32* %out
  ret void
}
; CHECK-NOT: ndrange_1D
