; Operands that already are arguments queue nothing.
; RUN: %vx-opt -lower-image-stack-slots -S %s | FileCheck %s

%opencl.image2d_ro_t = type opaque

declare i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)

; CHECK-LABEL: define i32 @direct(
; CHECK-NEXT: %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %a)
define i32 @direct(%opencl.image2d_ro_t addrspace(1)* %a) {
  %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %a)
  ret i32 %w
}
