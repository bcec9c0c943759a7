; Program-scope globals: a float3 fills four slots, a pointer to a later
; global is patched with that global's offset and listed for relocation.
; RUN: %vxc --generator-only %s | FileCheck %s

; CHECK-LABEL: kernel k
; CHECK-NEXT:    0: func(133) <- lbl-1.xyzw
; CHECK-NEXT:    1: add.addr(1) r0.x___:s32, r0._y__:s32 <- c0@q2.xxxx:s32, c0@q2.yyyy:s32, imm(0x00000000).xxxx:s32
; CHECK-NEXT:    2: add.addr(1) r1.x___:s32, r1._y__:s32 <- c0@q2.xxxx:s32, c0@q2.yyyy:s32, imm(0x00000010).xxxx:s32
; CHECK-NEXT:    3: add.addr(1) r2.x___:s32, r2._y__:s32 <- c0@q2.xxxx:s32, c0@q2.yyyy:s32, imm(0x00000018).xxxx:s32
; CHECK-NEXT:    4: label(143) <- lbl0.xyzw
; CHECK:       global vec: offset 0, size 16, align 16
; CHECK-NEXT:  global ptr: offset 16, size 8, align 8
; CHECK-NEXT:  global later: offset 24, size 8, align 4
; CHECK-NEXT:  global data: 0000803f 00000040 00004040 0000803f 1c000000 00000000 05000000 06000000
; CHECK-NEXT:  relocations: 16

@vec = addrspace(1) global <3 x float> <float 1.0, float 2.0, float 3.0>, align 16
@ptr = addrspace(1) global i32 addrspace(1)* getelementptr ([2 x i32], [2 x i32] addrspace(1)* @later, i64 0, i64 1), align 8
@later = addrspace(1) global [2 x i32] [i32 5, i32 6], align 4

define void @use(i8 addrspace(1)* %p) {
  ret void
}

define void @k() {
  call void @use(i8 addrspace(1)* bitcast (<3 x float> addrspace(1)* @vec to i8 addrspace(1)*))
  call void @use(i8 addrspace(1)* bitcast (i32 addrspace(1)* addrspace(1)* @ptr to i8 addrspace(1)*))
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void ()* @k}
