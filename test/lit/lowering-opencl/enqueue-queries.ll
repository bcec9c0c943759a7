; The run-time queries of device-side enqueue. The child kernel is generated
; first, so the parent finds its record and answers the offset queries from
; the child's constant table; an index past the finished records is read
; from the enqueue tables at run time.
; RUN: %not %vxc --generator-only %s | FileCheck %s
; RUN: %not %vxc --generator-only --ptr32 %s | FileCheck %s --check-prefix=PTR32

declare i32 @"::KVT:GetMaxNumChildKernels"()
declare i8 addrspace(1)* @"::KVT:GetCtrlStreamBase"()
declare i32 @"::KVT:GetLMXDataOffset"()
declare i32 @"::KVT:GetChildSharedSize"(i32)
declare i32 @"::KVT:GetArgSharedOffset"(i32, i32)
declare i32 @"::KVT:GetWGConstSharedOffset"(i32, i32)
declare i32 @"::KVT:GetHighPart"(i64)
declare i32 @"::KVT:GetLowPart"(i64)
declare i32 @"::KVT:GetHighPartOf32"(i32)

define void @child(i32 addrspace(1)* %p, i32 %v) {
  store i32 %v, i32 addrspace(1)* %p
  ret void
}

define void @tables(i32 addrspace(1)* %p, i8 addrspace(1)* addrspace(1)* %q, i32 %k) {
  %n = call i32 @"::KVT:GetMaxNumChildKernels"()
  store volatile i32 %n, i32 addrspace(1)* %p
  %b = call i8 addrspace(1)* @"::KVT:GetCtrlStreamBase"()
  store i8 addrspace(1)* %b, i8 addrspace(1)* addrspace(1)* %q
  %o = call i32 @"::KVT:GetLMXDataOffset"()
  store volatile i32 %o, i32 addrspace(1)* %p
  %s = call i32 @"::KVT:GetChildSharedSize"(i32 %k)
  store volatile i32 %s, i32 addrspace(1)* %p
  ret void
}

define void @parent(i32 addrspace(1)* %p, i64 %x, i32 %w) {
  %a1 = call i32 @"::KVT:GetArgSharedOffset"(i32 0, i32 1)
  store volatile i32 %a1, i32 addrspace(1)* %p
  %a9 = call i32 @"::KVT:GetArgSharedOffset"(i32 0, i32 9)
  store volatile i32 %a9, i32 addrspace(1)* %p
  %g = call i32 @"::KVT:GetWGConstSharedOffset"(i32 0, i32 51)
  store volatile i32 %g, i32 addrspace(1)* %p
  %late = call i32 @"::KVT:GetWGConstSharedOffset"(i32 5, i32 %w)
  store volatile i32 %late, i32 addrspace(1)* %p
  %lateArg = call i32 @"::KVT:GetArgSharedOffset"(i32 1, i32 1)
  store volatile i32 %lateArg, i32 addrspace(1)* %p
  %h = call i32 @"::KVT:GetHighPart"(i64 %x)
  store volatile i32 %h, i32 addrspace(1)* %p
  %l = call i32 @"::KVT:GetLowPart"(i64 %x)
  store volatile i32 %l, i32 addrspace(1)* %p
  %z = call i32 @"::KVT:GetHighPartOf32"(i32 %w)
  store volatile i32 %z, i32 addrspace(1)* %p
  ret void
}

define void @varying_child(i32 addrspace(1)* %p, i32 %k) {
  %a = call i32 @"::KVT:GetArgSharedOffset"(i32 %k, i32 0)
  store i32 %a, i32 addrspace(1)* %p
  ret void
}

!opencl.enqueued_kernels = !{!0}
!opencl.kernels = !{!1, !2, !3}
!0 = !{void (i32 addrspace(1)*, i32)* @child}
!1 = !{void (i32 addrspace(1)*, i64, i32)* @parent}
!2 = !{void (i32 addrspace(1)*, i8 addrspace(1)* addrspace(1)*, i32)* @tables}
!3 = !{void (i32 addrspace(1)*, i32)* @varying_child}

; CHECK-LABEL: kernel child
; CHECK:       hand-off child: result 0

; Argument 1 of the child is its constant table's entry 2; argument 9 is
; absent and yields the register-section size, work-group constant 51 the
; marker 0xFFFFFFFF. Child 5 is read from the table: entry 5 * 18 + w - 1.
; Child 1's argument 1 sits after the two arguments of child 0.
; CHECK-LABEL: kernel parent
; CHECK:       store(187) {{.*}}, imm(0x00000002).xxxx:u32
; CHECK-NEXT:  store(187) {{.*}}, imm(0x00000006).xxxx:u32
; CHECK-NEXT:  store(187) {{.*}}, imm(0xFFFFFFFF).xxxx:u32
; CHECK-NEXT:  sub(3) r[[T:[0-9]+]].x___:u32 <- c2.xxxx:s32, imm(0x00000001).xxxx:u32
; CHECK-NEXT:  mad(5) r[[T]].x___:u32 <- imm(0x00000005).xxxx:s32, imm(0x00000012).xxxx:u32, r[[T]].xxxx:u32
; CHECK-NEXT:  store(187) {{.*}}, c{{[0-9]+}}@q3[idx[[T]]*1].xxxx:s32
; CHECK-NEXT:  store(187) {{.*}}, c12@q3.wwww:s32
; CHECK-NEXT:  mov(158) [[H:r[0-9]+]].x___:s32 <- c1.yyyy:s32
; CHECK-NEXT:  store(187) {{.*}}, [[H]].xxxx:s32
; CHECK-NEXT:  mov(158) [[L:r[0-9]+]].x___:s32 <- c1.xxxx:s32
; CHECK-NEXT:  store(187) {{.*}}, [[L]].xxxx:s32
; CHECK-NEXT:  mov(158) [[Z:r[0-9]+]].x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT:  store(187) {{.*}}, [[Z]].xxxx:s32

; Work-group constants 35, 39 and 38 (high word), 48; the child's shared
; size from enqueue slot 4 at the child's row.
; CHECK-LABEL: kernel tables
; CHECK:       mov(158) {{r[0-9]+}}.x___:s32 <- c8@q1.wwww:u32
; CHECK:       mov(158) [[B:r[0-9]+]].x___:s32 <- c9@q1.wwww:u32
; CHECK-NEXT:  mov(158) [[B]]._y__:s32 <- c9@q1.zzzz:u32
; CHECK:       mov(158) {{r[0-9]+}}.x___:s32 <- c12@q1.xxxx:u32
; CHECK:       mov(158) r[[K:[0-9]+]].x___:s32 <- c2.xxxx:s32
; CHECK-NEXT:  mov(158) {{r[0-9]+}}.x___:s32 <- c4@q3[idx[[K]]*1].xxxx:s32

; CHECK:       failed kernel: varying_child
; CHECK:       error: Enqueued kernel argument query needs constants
; CHECK:       result: failure

; PTR32-LABEL: kernel tables
; PTR32:       mov(158) [[B:r[0-9]+]].x___:s32 <- c9@q1.wwww:u32
; PTR32-NEXT:  store(187)
