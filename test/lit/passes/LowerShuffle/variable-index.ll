; Lane accesses at a variable index go through a stack copy of the vector
; seen as an array; constant lanes stay.
; RUN: %vx-opt -lower-shuffle -S %s | FileCheck %s

; CHECK-LABEL: define float @extract(
; CHECK-NEXT: %[[SLOT:[0-9]+]] = alloca <4 x float>
; CHECK-NEXT: %[[ARR:[0-9]+]] = bitcast <4 x float>* %[[SLOT]] to [4 x float]*
; CHECK-NEXT: store <4 x float> %v, <4 x float>* %[[SLOT]]
; CHECK-NEXT: %[[P:[0-9]+]] = getelementptr [4 x float], [4 x float]* %[[ARR]], i32 0, i32 %i
; CHECK-NEXT: %e = load float, float* %[[P]]
; CHECK-NEXT: %k = extractelement <4 x float> %v, i32 2
define float @extract(<4 x float> %v, i32 %i) {
  %e = extractelement <4 x float> %v, i32 %i
  %k = extractelement <4 x float> %v, i32 2
  %r = fadd float %e, %k
  ret float %r
}

; CHECK-LABEL: define <3 x i16> @insert(
; CHECK-NEXT: %[[SLOT:[0-9]+]] = alloca <3 x i16>
; CHECK-NEXT: %[[ARR:[0-9]+]] = bitcast <3 x i16>* %[[SLOT]] to [3 x i16]*
; CHECK-NEXT: store <3 x i16> %v, <3 x i16>* %[[SLOT]]
; CHECK-NEXT: %[[P:[0-9]+]] = getelementptr [3 x i16], [3 x i16]* %[[ARR]], i64 0, i64 %i
; CHECK-NEXT: store i16 %x, i16* %[[P]]
; CHECK-NEXT: %n = load <3 x i16>, <3 x i16>* %[[SLOT]]
; CHECK-NEXT: ret <3 x i16> %n
define <3 x i16> @insert(<3 x i16> %v, i16 %x, i64 %i) {
  %n = insertelement <3 x i16> %v, i16 %x, i64 %i
  ret <3 x i16> %n
}

; CHECK-LABEL: define <2 x i32> @constant_lanes(
; CHECK-NOT: alloca
; CHECK: ret
define <2 x i32> @constant_lanes(<2 x i32> %v) {
  %e = extractelement <2 x i32> %v, i32 1
  %n = insertelement <2 x i32> %v, i32 %e, i32 0
  ret <2 x i32> %n
}
