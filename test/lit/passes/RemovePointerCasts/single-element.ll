; A one-element array on the stack becomes an object of its element type.
; RUN: %vx-opt -remove-pointer-casts -S %s | FileCheck %s
; LowerPointerCasts takes array objects apart the same way first.
; RUN: %vx-opt -lower-pointer-casts -S %s | FileCheck %s --check-prefix=LOWER

%struct.S = type { i32, float, i16 }

; CHECK-LABEL: define float @scalar(
; CHECK: %a = alloca float
; CHECK-NEXT: store float %x, float* %a
; LOWER-LABEL: define float @scalar(
; LOWER: %a = alloca float
; LOWER-NEXT: store float %x, float* %a
; LOWER-LABEL: define float @scalar_call(
; LOWER: %a = alloca [1 x float]
define float @scalar(float %x) {
  %a = alloca [1 x float], align 4
  %p = getelementptr inbounds [1 x float], [1 x float]* %a, i32 0, i32 0
  store float %x, float* %p
  %v = load float, float* %p
  ret float %v
}

; CHECK-LABEL: define i16 @record(
; CHECK: %a = alloca %struct.S
; CHECK: getelementptr %struct.S, %struct.S* %a, i32 0, i32 2
define i16 @record(i16 %x) {
  %a = alloca [1 x %struct.S], align 4
  %p = getelementptr inbounds [1 x %struct.S], [1 x %struct.S]* %a, i32 0, i32 0, i32 2
  store i16 %x, i16* %p
  %v = load i16, i16* %p
  ret i16 %v
}

; CHECK-LABEL: define float @vector(
; CHECK: %a = alloca <4 x float>
; CHECK: %[[E:.*]] = extractvalue [1 x <4 x float>] %x, 0
; CHECK: store <4 x float> %[[E]], <4 x float>* %a
; CHECK: getelementptr <4 x float>, <4 x float>* %a, i32 0, i32 3
; CHECK: bitcast <4 x float>* %a to i8*
define float @vector([1 x <4 x float>] %x) {
  %a = alloca [1 x <4 x float>], align 16
  store [1 x <4 x float>] %x, [1 x <4 x float>]* %a
  %p = getelementptr inbounds [1 x <4 x float>], [1 x <4 x float>]* %a, i32 0, i32 0, i32 3
  %b = bitcast [1 x <4 x float>]* %a to i8*
  store i8 0, i8* %b
  %v = load float, float* %p
  ret float %v
}

; Two elements: unchanged.
; CHECK-LABEL: define float @pair(
; CHECK: alloca [2 x float]
define float @pair() {
  %a = alloca [2 x float], align 4
  %p = getelementptr inbounds [2 x float], [2 x float]* %a, i32 0, i32 1
  %v = load float, float* %p
  ret float %v
}

; A user the rewrite does not handle (a call, a load of the whole array)
; leaves the object whole, in both forms: never split between two.
; CHECK-LABEL: define float @scalar_call(
; CHECK: %a = alloca [1 x float]
; CHECK-NOT: alloca
; CHECK: getelementptr inbounds [1 x float], [1 x float]* %a, i32 0, i32 0
; CHECK-LABEL: define <2 x i32> @vector_load(
; CHECK: %a = alloca [1 x <2 x i32>]
; CHECK-NOT: alloca
; CHECK: getelementptr inbounds [1 x <2 x i32>], [1 x <2 x i32>]* %a, i32 0, i32 0
declare void @fill([1 x float]*)
define float @scalar_call() {
  %a = alloca [1 x float], align 4
  call void @fill([1 x float]* %a)
  %p = getelementptr inbounds [1 x float], [1 x float]* %a, i32 0, i32 0
  %v = load float, float* %p
  ret float %v
}
define <2 x i32> @vector_load(<2 x i32> %x) {
  %a = alloca [1 x <2 x i32>], align 8
  %p = getelementptr inbounds [1 x <2 x i32>], [1 x <2 x i32>]* %a, i32 0, i32 0
  store <2 x i32> %x, <2 x i32>* %p
  %w = load [1 x <2 x i32>], [1 x <2 x i32>]* %a
  %v = extractvalue [1 x <2 x i32>] %w, 0
  ret <2 x i32> %v
}
