; A three-lane vector on the stack read and written through a four-lane
; pointer is accessed as itself.
; RUN: %vx-opt -remove-pointer-casts -S %s | FileCheck %s

; CHECK-LABEL: define <4 x float> @float3(
; CHECK-NOT: bitcast
; CHECK: store <3 x float> %x, <3 x float>* %a, align 4
; CHECK: %[[L:.*]] = load <3 x float>, <3 x float>* %a
; CHECK: shufflevector <3 x float> %[[L]], <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
define <4 x float> @float3(<3 x float> %x) {
  %a = alloca <3 x float>, align 16
  %c = bitcast <3 x float>* %a to <4 x float>*
  %w = shufflevector <3 x float> %x, <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 undef>
  store <4 x float> %w, <4 x float>* %c, align 16
  %v = load <4 x float>, <4 x float>* %c, align 16
  ret <4 x float> %v
}

; Two lanes, a scalar, or another element type: left as they are.
; CHECK-LABEL: define void @others(
; CHECK: bitcast <3 x float>* %a to <2 x float>*
; CHECK: bitcast <3 x float>* %a to float*
; CHECK: bitcast <3 x float>* %a to <4 x i32>*
define void @others(<2 x float> %x, <4 x i32> %y) {
  %a = alloca <3 x float>, align 16
  %c2 = bitcast <3 x float>* %a to <2 x float>*
  store <2 x float> %x, <2 x float>* %c2
  %c1 = bitcast <3 x float>* %a to float*
  store float 1.0, float* %c1
  %ci = bitcast <3 x float>* %a to <4 x i32>*
  store <4 x i32> %y, <4 x i32>* %ci
  ret void
}
