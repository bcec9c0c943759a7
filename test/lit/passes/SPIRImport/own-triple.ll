; A module in the target's own triple passes untouched, double and all.
; RUN: %vx-opt -spir-import -S %s | FileCheck %s
; CHECK: target triple = "zrc"
; CHECK: define void @k(double %x) {
; CHECK-NOT: attributes
target triple = "zrc"
define void @k(double %x) {
  ret void
}
