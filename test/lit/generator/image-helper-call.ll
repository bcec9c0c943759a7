; A call that passes an image to a function still a function (not inlined)
; leaves no one kernel argument to name the image's slots by: the kernel
; fails with the reason; the kernel without such a call compiles.
; RUN: %not %vxc --generator-only %s | FileCheck %s
; CHECK:      kernel plain
; CHECK:      failed kernel: k
; CHECK:      error: An image or sampler passed to a function that is not inlined cannot be traced to one kernel argument
; CHECK:      result: failure

%opencl.image2d_ro_t = type opaque

declare i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)*)

define i32 @width(%opencl.image2d_ro_t addrspace(1)* %im) {
  %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %im)
  ret i32 %w
}

define void @k(%opencl.image2d_ro_t addrspace(1)* %a, i32 addrspace(1)* %o) {
  %w = call i32 @width(%opencl.image2d_ro_t addrspace(1)* %a)
  store i32 %w, i32 addrspace(1)* %o
  ret void
}

define void @plain(i32 addrspace(1)* %o) {
  store i32 1, i32 addrspace(1)* %o
  ret void
}

!opencl.kernels = !{!0, !1}
!0 = !{void (%opencl.image2d_ro_t addrspace(1)*, i32 addrspace(1)*)* @k}
!1 = !{void (i32 addrspace(1)*)* @plain}
