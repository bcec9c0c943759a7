; The simple built-ins of OpenCL kernels, each in a kernel of its own; a
; built-in nobody knows fails its kernel and no other.
; RUN: %not %vxc --generator-only %s | FileCheck %s
; RUN: %not %vxc --generator-only --ptr32 %s | FileCheck %s --check-prefix=PTR32

declare void @"::KVT:MutexLock"(i32)
declare void @"::KVT:MutexRelease"(i32)
declare i8 addrspace(1)* @__KVT_GetDeviceLockAddress()
declare i32 @__KVT_GetInstanceNumberInSlot()
declare i32 @"::KVT:GetActualLocalSize"(i32)
declare i32 @"::KVT:GetWGConstSharedOffsetX"(i32, i32)
declare i32 @get_default_queue()
declare void @__DuplicateSampler(i32)
declare void @_Z22atomic_work_item_fencejii(i32, i32, i32)
declare void @no_such_builtin(i32)

define void @mutex(i32 addrspace(1)* %p) {
  call void @"::KVT:MutexLock"(i32 3)
  store i32 1, i32 addrspace(1)* %p
  call void @"::KVT:MutexRelease"(i32 3)
  ret void
}

define void @lock_address(i8 addrspace(1)* addrspace(1)* %p) {
  %a = call i8 addrspace(1)* @__KVT_GetDeviceLockAddress()
  store i8 addrspace(1)* %a, i8 addrspace(1)* addrspace(1)* %p
  ret void
}

define void @instance(i32 addrspace(1)* %p) {
  %n = call i32 @__KVT_GetInstanceNumberInSlot()
  %q = call i32 @get_default_queue()
  %s = add i32 %n, %q
  call void @__DuplicateSampler(i32 %s)
  store i32 %s, i32 addrspace(1)* %p
  ret void
}

define void @local_size(i32 addrspace(1)* %p, i32 %d) {
  %c = call i32 @"::KVT:GetActualLocalSize"(i32 1)
  store i32 %c, i32 addrspace(1)* %p
  %v = call i32 @"::KVT:GetActualLocalSize"(i32 %d)
  store i32 %v, i32 addrspace(1)* %p
  ret void
}

define void @fences() {
  call void @_Z22atomic_work_item_fencejii(i32 7, i32 3, i32 1)
  call void @_Z22atomic_work_item_fencejii(i32 0, i32 4, i32 2)
  call void @_Z22atomic_work_item_fencejii(i32 1, i32 2, i32 2)
  ret void
}

define void @unknown(i32 %x) {
  call void @no_such_builtin(i32 %x)
  ret void
}

define void @longer_offset_query(i32 %x) {
  %o = call i32 @"::KVT:GetWGConstSharedOffsetX"(i32 0, i32 %x)
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !6}
!0 = !{void (i32 addrspace(1)*)* @mutex}
!1 = !{void (i8 addrspace(1)* addrspace(1)*)* @lock_address}
!2 = !{void (i32 addrspace(1)*)* @instance}
!3 = !{void (i32 addrspace(1)*, i32)* @local_size}
!4 = !{void ()* @fences}
!5 = !{void (i32)* @unknown}
!6 = !{void (i32)* @longer_offset_query}

; Flags 7 give the three fences in a fixed order, flags 0 none; memory
; order and scope travel as the selectors.
; CHECK-LABEL: kernel fences
; CHECK-NEXT:    0: func(133)
; CHECK-NEXT:    1: label(143)
; CHECK-NEXT:    2: fence.global(199) type=0x4400
; CHECK-NEXT:    3: fence.local(197) type=0x4400
; CHECK-NEXT:    4: fence.image(108) type=0x4400
; CHECK-NEXT:    5: fence.local(197) type=0x8200
; CHECK-NEXT:    6: ret(124)

; The instance number is the fixed special register; the default queue 0;
; a duplicated sampler emits nothing.
; CHECK-LABEL: kernel instance
; CHECK:         2: mov(158) [[N:r[0-9]+]].x___:s32 <- rt11_10.xxxx:s32
; CHECK-NEXT:    3: mov(158) [[Q:r[0-9]+]].x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT:    4: add(0) r{{[0-9]+}}.x___:s32 <- [[N]].xxxx:s32, [[Q]].xxxx:s32
; CHECK-NEXT:    5: store(187)

; A constant dimension binds the local-size operand; another selects it
; at run time, dimension 2 serving every other value.
; CHECK-LABEL: kernel local_size
; CHECK:         2: store(187) {{.*}}, c1@q1.yyyy:u32
; CHECK-NEXT:    3: switch(149) <- c1.xxxx
; CHECK-NEXT:    4: case(150) <- imm(0x00000000).xxxx
; CHECK-NEXT:    5: mov(158) [[R:r[0-9]+]].x___:u32 <- c1@q1.xxxx:u32
; CHECK-NEXT:    6: break(130)
; CHECK-NEXT:    7: case(150) <- imm(0x00000001).xxxx
; CHECK-NEXT:    8: mov(158) [[R]].x___:u32 <- c1@q1.yyyy:u32
; CHECK-NEXT:    9: break(130)
; CHECK-NEXT:   10: default(151)
; CHECK-NEXT:   11: mov(158) [[R]].x___:u32 <- c1@q1.zzzz:u32
; CHECK-NEXT:   12: break(130)
; CHECK-NEXT:   13: endswitch(152)
; CHECK-NEXT:   14: store(187) {{.*}}, [[R]].xxxx:u32

; The device lock address: low word from work-group constant 34, high word
; from 33; with 32-bit pointers the low word alone.
; CHECK-LABEL: kernel lock_address
; CHECK:         2: mov(158) [[A:r[0-9]+]].x___:s32 <- c8@q1.zzzz:u32
; CHECK-NEXT:    3: mov(158) [[A]]._y__:s32 <- c8@q1.yyyy:u32
; CHECK-NEXT:    4: store(187)
; PTR32-LABEL: kernel lock_address
; PTR32:         2: mov(158) [[A:r[0-9]+]].x___:s32 <- c8@q1.zzzz:u32
; PTR32-NEXT:    3: store(187)
; PTR32:       result: failure

; CHECK-LABEL: kernel mutex
; CHECK:         2: mutex.lock(192) <- imm(0x00000003).xxxx
; CHECK-NEXT:    3: store(187)
; CHECK-NEXT:    4: mutex.release(193) <- imm(0x00000003).xxxx

; The offset query matches its whole name only.
; CHECK-NOT:   kernel unknown
; CHECK-NOT:   kernel longer_offset_query
; CHECK:       failed kernel: unknown
; CHECK-NEXT:  failed kernel: longer_offset_query
; CHECK-NEXT:  error: No lowering for ::KVT:GetWGConstSharedOffsetX
; CHECK-NEXT:  error: Unknown builtin
; CHECK-NEXT:  error: No lowering for no_such_builtin
; CHECK-NEXT:  error: Unknown builtin
; CHECK:       result: failure
