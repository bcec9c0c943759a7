; vx-opt runs LLVM's own passes by name and verifies the result.
; RUN: %vx-opt -mem2reg %s | FileCheck %s
; RUN: %not %vx-opt -no-such-pass %s 2>&1 | FileCheck %s --check-prefix=UNKNOWN

; CHECK-LABEL: define i32 @f(
; CHECK-NOT: alloca
; CHECK: ret i32 %x

; UNKNOWN: unknown pass 'no-such-pass'

define i32 @f(i32 %x) {
  %slot = alloca i32
  store i32 %x, i32* %slot
  %v = load i32, i32* %slot
  ret i32 %v
}
