; A kernel that calls a function without a body gets no program; the other
; kernel keeps its record, and vxc says which kernel failed and why.
; RUN: %not %vxc --generator-only %s | FileCheck %s

; CHECK:      kernels: 2
; CHECK:      kernel good
; CHECK-NEXT:    0: func(133) <- lbl-1.xyzw
; CHECK-NEXT:    1: label(143) <- lbl0.xyzw
; CHECK-NEXT:    2: ret(124)
; CHECK-NOT:  kernel bad
; CHECK:      failed kernel: bad
; CHECK:      error: No lowering for not_defined
; CHECK-NEXT: error: Unknown builtin
; CHECK-NEXT: error: kernel 'bad': not_defined is not supported (this target has no lowering for it)
; CHECK:      result: failure

declare void @not_defined(i32)

define void @bad(i32 %x) {
  call void @not_defined(i32 %x)
  ret void
}

define void @good() {
  ret void
}

!opencl.kernels = !{!0, !1}
!0 = !{void (i32)* @bad}
!1 = !{void ()* @good}
