; The fbarrier built-ins of an HSA module: counters under the fbarrier's
; mutex, kept by every work-item (a slot's instances take the mutex one
; after the other: none tests its instance number).
; RUN: %vxc --generator-only %s | FileCheck %s

declare void @joinfbar(i32 addrspace(3)*, i32)
declare void @arrivefbar(i32 addrspace(3)*, i32)
declare void @leavefbar(i32 addrspace(3)*, i32)
declare void @waitfbar_slots(i32 addrspace(3)*, i32)
declare void @__hsa_CRP()

define void @join(i32 addrspace(3)* %f) {
  call void @joinfbar(i32 addrspace(3)* %f, i32 2)
  call void @__hsa_CRP()
  ret void
}

define void @arrive(i32 addrspace(3)* %f) {
  call void @arrivefbar(i32 addrspace(3)* %f, i32 2)
  ret void
}

define void @leave(i32 addrspace(3)* %f) {
  call void @leavefbar(i32 addrspace(3)* %f, i32 2)
  ret void
}

define void @wait(i32 addrspace(3)* %f) {
  call void @waitfbar_slots(i32 addrspace(3)* %f, i32 2)
  ret void
}

!hsa.kernels = !{!0, !1, !2, !3}
!0 = !{void (i32 addrspace(3)*)* @join}
!1 = !{void (i32 addrspace(3)*)* @arrive}
!2 = !{void (i32 addrspace(3)*)* @leave}
!3 = !{void (i32 addrspace(3)*)* @wait}

; CHECK-LABEL: kernel join
; CHECK:       mutex.lock(192) <- imm(0x00000002).xxxx
; CHECK-NEXT:  add(0) r[[A1:[0-9]+]].x___:s32 <- r[[A:[0-9]+]].xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT:  add(0) [[A2:r[0-9]+]].x___:s32 <- r[[A1]].xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT:  add(0) {{r[0-9]+}}.x___:s32 <- [[A2]].xxxx:s32, mem0@q1[idx[[A1]]*1].xxxx:s32
; CHECK-NEXT:  add(0) [[T:r[0-9]+]].x___:s32 <- mem0@q1[idx[[A]]*1].xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT:  mov(158) mem0@q1[idx[[A]]*1].x___:s32 <- [[T]].xxxx:s32
; CHECK-NEXT:  fence.global(199)
; CHECK-NEXT:  mutex.release(193) <- imm(0x00000002).xxxx
; CHECK-NEXT:  ret(124)

; The last arriver resets the count, flips the phase and signals; any
; other releases the mutex and goes on.
; CHECK-LABEL: kernel arrive
; CHECK:       add(0) r[[AC:[0-9]+]].x___:s32 <- {{.*}}, mem0@q1[idx[[A1:[0-9]+]]*1].xxxx:s32
; CHECK-NEXT:  add(0) mem0@q1[idx[[AC]]*1].x___:s32 <- mem0@q1[idx[[AC]]*1].xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT:  eq(52) [[Q:r[0-9]+]].x___:u32 <- mem0@q1[idx[[AC]]*1].xxxx:s32, mem0@q1[idx[[A:[0-9]+]]*1].xxxx:s32
; CHECK-NEXT:  if(148) <- [[Q]].xxxx:u32
; CHECK-NEXT:  mov(158) mem0@q1[idx[[AC]]*1].x___:s32 <- imm(0x00000000).xxxx:s32
; CHECK-NEXT:  xor(68) mem0@q1[idx[[A1]]*1].x___ <- mem0@q1[idx[[A1]]*1].xxxx, imm(0x00000001).xxxx
; CHECK-NEXT:  fence.global(199)
; CHECK-NEXT:  mutex.signal(257) <- imm(0x00000002).xxxx
; CHECK-NEXT:  else(120)
; CHECK-NEXT:  fence.global(199)
; CHECK-NEXT:  mutex.release(193) <- imm(0x00000002).xxxx
; CHECK-NEXT:  endif(121)
; CHECK-NEXT:  ret(124)

; Leaving counts the slot out and may complete the phase for the others.
; CHECK-LABEL: kernel leave
; CHECK:       mutex.lock(192)
; CHECK-NOT:   rt11_10
; CHECK:       sub(3) mem0@q1[idx[[A:[0-9]+]]*1].x___:s32 <- mem0@q1[idx[[A]]*1].xxxx:s32, imm(0x00000001).xxxx:s32
; CHECK-NEXT:  eq(52) {{r[0-9]+}}.x___:u32 <- mem0@q1[idx{{[0-9]+}}*1].xxxx:s32, mem0@q1[idx[[A]]*1].xxxx:s32
; CHECK:       mutex.signal(257)
; CHECK:       mutex.release(193)

; A waiter sleeps on the mutex and looks again until the count of its
; phase has been reset.
; CHECK-LABEL: kernel wait
; CHECK:       add(0) r[[AC:[0-9]+]].x___:s32 <- {{.*}}, mem0@q1[idx{{[0-9]+}}*1].xxxx:s32
; CHECK:       mutex.signal(257) <- imm(0x00000002).xxxx
; CHECK-NEXT:  br(142) <- [[END:lbl[0-9]+]].xxxx
; CHECK-NEXT:  else(120)
; CHECK-NEXT:  fence.global(199)
; CHECK-NEXT:  mutex.wait(256) <- imm(0x00000002).xxxx
; CHECK-NEXT:  endif(121)
; CHECK-NEXT:  label(143) <- [[RETRY:lbl[0-9]+]].xxxx
; CHECK-NEXT:  mutex.lock(192) <- imm(0x00000002).xxxx
; CHECK-NEXT:  fence.global(199)
; CHECK-NEXT:  eq(52) [[R:r[0-9]+]].x___:u32 <- mem0@q1[idx[[AC]]*1].xxxx:s32, imm(0x00000000).xxxx:s32
; CHECK-NEXT:  if(148) <- [[R]].xxxx:u32
; CHECK-NEXT:  mutex.release(193) <- imm(0x00000002).xxxx
; CHECK-NEXT:  br(142) <- [[END]].xxxx
; CHECK-NEXT:  else(120)
; CHECK-NEXT:  mutex.wait(256) <- imm(0x00000002).xxxx
; CHECK-NEXT:  endif(121)
; CHECK-NEXT:  br(142) <- [[RETRY]].xxxx
; CHECK-NEXT:  label(143) <- [[END]].xxxx
; CHECK-NEXT:  ret(124)
; CHECK:       result: success
