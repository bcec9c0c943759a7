; RUN: %not %vxc %s | FileCheck %s --check-prefix=CL64
; RUN: %not %vxc --ptr32 -O0 %s | FileCheck %s --check-prefix=CL32
; RUN: %vxc --api RS %s | FileCheck %s --check-prefix=RS
; RUN: %not %vxc --api GL %s | FileCheck %s --check-prefix=BAD

; CL64: api: CL
; CL64-NEXT: triple: zrc64
; CL64-NEXT: data layout: e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:32:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32:64
; CL64-NEXT: kernels: 0
; CL64: error: no kernel compiled
; CL64: result: failure

; CL32: triple: zrc
; CL32-NEXT: data layout: e-p:32:32:32-
; CL32: result: failure

; RS: data layout: e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64
; RS: result: success

; BAD: result: failure

define void @k(i32 addrspace(1)* %p) {
  store i32 1, i32 addrspace(1)* %p
  ret void
}
