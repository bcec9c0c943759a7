; Under RenderScript only casts of stack objects are lowered: a pointer
; derived from an argument or a global keeps its cast.
; RUN: %vx-opt -lower-pointer-casts -S %s | FileCheck %s

; CHECK-LABEL: define i8 @argument(
; CHECK: bitcast i32* %w to i8*
; CHECK-LABEL: define i8 @stack(
; CHECK-NOT: bitcast [2 x i32]* %a to i8*
; CHECK: lshr i32 %{{.*}}, 8
define i8 @argument(i32* %w) {
  %c = bitcast i32* %w to i8*
  %p = getelementptr i8, i8* %c, i32 1
  %v = load i8, i8* %p
  ret i8 %v
}
define i8 @stack(i32 %x) {
  %a = alloca [2 x i32], align 4
  %e = getelementptr [2 x i32], [2 x i32]* %a, i32 0, i32 0
  store i32 %x, i32* %e
  %c = bitcast [2 x i32]* %a to i8*
  %p = getelementptr i8, i8* %c, i32 1
  %v = load i8, i8* %p
  ret i8 %v
}

!\23rs_export_func = !{}
