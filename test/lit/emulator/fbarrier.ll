; fbarriers of an HSA kernel on the emulator: every work-item of a group of
; two slots joins, hands values to the other slot across three waits and
; leaves; a waiter sleeps on the fbarrier's mutex (256) until the last
; arriver signals it (257). The accesses the waits separate do not race.
; Work-items of one slot that wait for a slot that never arrives stop the
; run as a deadlock.
; RUN: %vxc --run %S/Inputs/fbarrier.run %s | FileCheck %s
; RUN: %vxc --schedule random:3 --run %S/Inputs/fbarrier.run %s | FileCheck %s
; RUN: %vxc --schedule random:71 --run %S/Inputs/fbarrier.run %s | FileCheck %s
; The partner of global id g is g ^ 32; it reads g's value, g reads three
; times the value the partner read.
; CHECK:      buffer 0 int 256
; CHECK-NEXT: 32
; CHECK-NEXT: 0
; CHECK-NEXT: 33
; CHECK-NEXT: 3
; CHECK:      {{^}}94{{$}}
; CHECK-NEXT: 378
; CHECK-NEXT: 95
; CHECK-NEXT: 381
; CHECK-NOT:  {{.}}
; RUN: sed 's/^kernel fbar$/kernel once/' %S/Inputs/fbarrier.run > %t.once.run
; RUN: %vxc --run %t.once.run %s | FileCheck %s --check-prefix=ONCE
; RUN: %vxc --schedule random:9 --run %t.once.run %s | FileCheck %s --check-prefix=ONCE
; ONCE:      buffer 0 int 256
; ONCE-NEXT: 32
; ONCE-NEXT: 33
; ONCE:      {{^}}0{{$}}
; ONCE-NEXT: 1
; ONCE-NEXT: 2
; RUN: sed 's/^kernel fbar$/kernel half/' %S/Inputs/fbarrier.run > %t.run
; RUN: %not %vxc --run %t.run %s 2>&1 | FileCheck %s --check-prefix=DEADLOCK
; DEADLOCK: vxc: kernel 'half': work-item ({{[0-9]+}}, 0, 0): deadlock: work-items wait on mutex 2 for a signal that no work-item able to run gives

target datalayout = "e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:32:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32:64"
target triple = "zrc64"

@fb = internal addrspace(3) global [4 x i32] undef, align 4
@tmp = internal addrspace(3) global [64 x i32] undef, align 4

declare void @joinfbar(i32 addrspace(3)*, i32)
declare void @waitfbar(i32 addrspace(3)*, i32)
declare void @leavefbar(i32 addrspace(3)*, i32)
declare i64 @_Z12get_local_idj(i32)
declare i64 @_Z13get_global_idj(i32)
declare void @_Z7barrierj(i32)

; The fbarrier's words start at 0; the group barrier orders that before
; the joins.
define internal i32 addrspace(3)* @start(i64 %l) {
entry:
  %f = getelementptr [4 x i32], [4 x i32] addrspace(3)* @fb, i64 0, i64 0
  %first = icmp eq i64 %l, 0
  br i1 %first, label %init, label %joined
init:
  store i32 0, i32 addrspace(3)* %f
  %f1 = getelementptr [4 x i32], [4 x i32] addrspace(3)* @fb, i64 0, i64 1
  store i32 0, i32 addrspace(3)* %f1
  %f2 = getelementptr [4 x i32], [4 x i32] addrspace(3)* @fb, i64 0, i64 2
  store i32 0, i32 addrspace(3)* %f2
  %f3 = getelementptr [4 x i32], [4 x i32] addrspace(3)* @fb, i64 0, i64 3
  store i32 0, i32 addrspace(3)* %f3
  br label %joined
joined:
  call void @_Z7barrierj(i32 1)
  call void @joinfbar(i32 addrspace(3)* %f, i32 2)
  call void @_Z7barrierj(i32 1)
  ret i32 addrspace(3)* %f
}

define void @fbar(i32 addrspace(1)* %out) {
entry:
  %l = call i64 @_Z12get_local_idj(i32 0)
  %g = call i64 @_Z13get_global_idj(i32 0)
  %f = call i32 addrspace(3)* @start(i64 %l)
  %gi = trunc i64 %g to i32
  %t = getelementptr [64 x i32], [64 x i32] addrspace(3)* @tmp, i64 0, i64 %l
  %n = xor i64 %l, 32
  %u = getelementptr [64 x i32], [64 x i32] addrspace(3)* @tmp, i64 0, i64 %n
  store i32 %gi, i32 addrspace(3)* %t
  call void @waitfbar(i32 addrspace(3)* %f, i32 2)
  %v = load i32, i32 addrspace(3)* %u
  %o = getelementptr i32, i32 addrspace(1)* %out, i64 %g
  %o2 = getelementptr i32, i32 addrspace(1)* %o, i64 %g
  store i32 %v, i32 addrspace(1)* %o2
  call void @waitfbar(i32 addrspace(3)* %f, i32 2)
  %v3 = mul i32 %v, 3
  store i32 %v3, i32 addrspace(3)* %t
  call void @waitfbar(i32 addrspace(3)* %f, i32 2)
  %w = load i32, i32 addrspace(3)* %u
  %o3 = getelementptr i32, i32 addrspace(1)* %o2, i64 1
  store i32 %w, i32 addrspace(1)* %o3
  call void @leavefbar(i32 addrspace(3)* %f, i32 2)
  ret void
}

; One exchange and no leave: every work-item of the second slot, not only
; its first, is let on by the phase its slot completes.
define void @once(i32 addrspace(1)* %out) {
entry:
  %l = call i64 @_Z12get_local_idj(i32 0)
  %g = call i64 @_Z13get_global_idj(i32 0)
  %f = call i32 addrspace(3)* @start(i64 %l)
  %gi = trunc i64 %g to i32
  %t = getelementptr [64 x i32], [64 x i32] addrspace(3)* @tmp, i64 0, i64 %l
  %n = xor i64 %l, 32
  %u = getelementptr [64 x i32], [64 x i32] addrspace(3)* @tmp, i64 0, i64 %n
  store i32 %gi, i32 addrspace(3)* %t
  call void @waitfbar(i32 addrspace(3)* %f, i32 2)
  %v = load i32, i32 addrspace(3)* %u
  %o = getelementptr i32, i32 addrspace(1)* %out, i64 %g
  store i32 %v, i32 addrspace(1)* %o
  ret void
}

; The first slot waits; the second never arrives.
define void @half(i32 addrspace(1)* %out) {
entry:
  %l = call i64 @_Z12get_local_idj(i32 0)
  %f = call i32 addrspace(3)* @start(i64 %l)
  %low = icmp ult i64 %l, 32
  br i1 %low, label %wait, label %done
wait:
  call void @waitfbar(i32 addrspace(3)* %f, i32 2)
  br label %done
done:
  ret void
}

!hsa.kernels = !{!0, !1, !2}
!0 = !{void (i32 addrspace(1)*)* @fbar}
!1 = !{void (i32 addrspace(1)*)* @once}
!2 = !{void (i32 addrspace(1)*)* @half}
