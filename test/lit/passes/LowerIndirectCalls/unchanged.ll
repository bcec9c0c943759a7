; Without a function whose address is taken the module stays as it is: the
; ND-range keeps its opaque body and its calls stay.
; RUN: %vx-opt -lower-indirect-calls -S %s | FileCheck %s

%opencl.ndrange_t = type opaque
; CHECK: %opencl.ndrange_t = type opaque

declare %opencl.ndrange_t* @_Z10ndrange_1Dm(i64)
declare void @use(%opencl.ndrange_t*)
declare i32 @wide(i64)

define void @k(i64 %g) {
  ; CHECK: call %opencl.ndrange_t* @_Z10ndrange_1Dm(i64 %g)
  %r = call %opencl.ndrange_t* @_Z10ndrange_1Dm(i64 %g)
  call void @use(%opencl.ndrange_t* %r)
  ; A direct call through a cast keeps its target.
  ; CHECK: call i32 bitcast (i32 (i64)* @wide to i32 (i32)*)(i32 1)
  %w = call i32 bitcast (i32 (i64)* @wide to i32 (i32)*)(i32 1)
  ret void
}
