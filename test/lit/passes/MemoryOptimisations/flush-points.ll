; Where the pending lists are emptied: barriers and fences by their flags
; (CLK_LOCAL_MEM_FENCE 1, CLK_GLOBAL_MEM_FENCE 2), calls by what they may
; touch, stores by what they may overwrite. Local loads are read at their
; uses through "LoadAlias" up to the flush point.
; RUN: %vx-opt -memory-optimisations -S %s | FileCheck %s

declare spir_func void @_Z7barrierj(i32)
declare spir_func void @_Z9mem_fencej(i32)
declare spir_func i32 @pure(i32) readnone
declare spir_func i32 @reader(i32) readonly
declare spir_func void @anything()
declare void @llvm.assume(i1)
declare void @llvm.lifetime.start.p0i8(i64, i8*)

; The global fence orders global memory: the second load stays.
; CHECK-LABEL: define i32 @global_fence(
; CHECK: %x = load i32
; CHECK: call spir_func void @_Z7barrierj(i32 2)
; CHECK: %y = load i32
define i32 @global_fence(i32 addrspace(1)* %p) {
  %x = load i32, i32 addrspace(1)* %p, align 4
  call spir_func void @_Z7barrierj(i32 2)
  %y = load i32, i32 addrspace(1)* %p, align 4
  %s = add i32 %x, %y
  ret i32 %s
}

; Both bits, and flags only known at run time, order it too.
; CHECK-LABEL: define i32 @both_fences(
; CHECK: %x = load i32
; CHECK: %y = load i32
; CHECK: %z = load i32
define i32 @both_fences(i32 addrspace(1)* %p, i32 %f) {
  %x = load i32, i32 addrspace(1)* %p, align 4
  call spir_func void @_Z9mem_fencej(i32 3)
  %y = load i32, i32 addrspace(1)* %p, align 4
  call spir_func void @_Z7barrierj(i32 %f)
  %z = load i32, i32 addrspace(1)* %p, align 4
  %s = add i32 %x, %y
  %t = add i32 %s, %z
  ret i32 %t
}

; The local fence leaves global loads pending: the two reads are one.
; CHECK-LABEL: define i32 @local_fence(
; CHECK: %x = load i32
; CHECK-NOT: load i32
; CHECK: ret i32
define i32 @local_fence(i32 addrspace(1)* %p) {
  %x = load i32, i32 addrspace(1)* %p, align 4
  call spir_func void @_Z7barrierj(i32 1)
  %y = load i32, i32 addrspace(1)* %p, align 4
  %s = add i32 %x, %y
  ret i32 %s
}

; Markers without code are no flush points; a call without memory access
; is none either.
; CHECK-LABEL: define i32 @markers(
; CHECK: %x = load i32
; CHECK-NOT: load i32
; CHECK: ret i32
define i32 @markers(i32 addrspace(1)* %p, i8* %m, i1 %c) {
  %x = load i32, i32 addrspace(1)* %p, align 4
  call void @llvm.assume(i1 %c)
  call void @llvm.lifetime.start.p0i8(i64 4, i8* %m)
  %q = call spir_func i32 @pure(i32 %x)
  %y = load i32, i32 addrspace(1)* %p, align 4
  %s = add i32 %q, %y
  ret i32 %s
}

; A reading call keeps loads pending but writes pending stores first; any
; other call flushes everything.
; CHECK-LABEL: define i32 @calls(
; CHECK: store i32 1
; CHECK-NEXT: %r = call spir_func i32 @reader
; CHECK: store i32 2
; CHECK: call spir_func void @anything()
; CHECK: %z = load i32
define i32 @calls(i32 addrspace(1)* %p, i32 addrspace(1)* %q) {
  %x = load i32, i32 addrspace(1)* %p, align 4
  store i32 1, i32 addrspace(1)* %q, align 4
  %r = call spir_func i32 @reader(i32 %x)
  %q1 = getelementptr inbounds i32, i32 addrspace(1)* %q, i64 1
  store i32 2, i32 addrspace(1)* %q1, align 4
  call spir_func void @anything()
  %z = load i32, i32 addrspace(1)* %p, align 4
  %s = add i32 %r, %z
  ret i32 %s
}

; A local load used before and after a barrier: the uses before it read
; the memory through "LoadAlias"; the use after it keeps the load.
; CHECK-LABEL: define void @local_barrier(
; CHECK: %LoadAlias = call i32 @llvm.zrc.loadalias.i32.p3i32(i32 addrspace(3)* %l)
; CHECK-NEXT: %x = load i32, i32 addrspace(3)* %l
; CHECK-NEXT: %before = add i32 %LoadAlias, 1
; CHECK: call spir_func void @_Z7barrierj(i32 1)
; CHECK-NEXT: %after = add i32 %x, 2
define void @local_barrier(i32 addrspace(3)* %l, i32 addrspace(1)* noalias %out) {
  %x = load i32, i32 addrspace(3)* %l, align 4
  %before = add i32 %x, 1
  store i32 %before, i32 addrspace(1)* %out, align 4
  call spir_func void @_Z7barrierj(i32 1)
  %after = add i32 %x, 2
  %o1 = getelementptr inbounds i32, i32 addrspace(1)* %out, i64 1
  store i32 %after, i32 addrspace(1)* %o1, align 4
  ret void
}

; A local store to the word ends its load's alias there; without one the
; function end aliases every use and the load goes.
; CHECK-LABEL: define void @local_store(
; CHECK: %LoadAlias = call i32 @llvm.zrc.loadalias.i32.p3i32(i32 addrspace(3)* %l)
; CHECK-NEXT: %x = load i32, i32 addrspace(3)* %l
; CHECK-NEXT: %before = add i32 %LoadAlias, 1
; CHECK-NEXT: store i32 7, i32 addrspace(3)* %l
; CHECK-NEXT: %after = add i32 %x, 2
; CHECK: %LoadAlias1 = call i32 @llvm.zrc.loadalias.i32.p3i32(i32 addrspace(3)* %m)
; CHECK-NOT: load i32, i32 addrspace(3)* %m
; CHECK: add i32 %LoadAlias1, 3
define void @local_store(i32 addrspace(3)* %l, i32 addrspace(3)* %m, i32 addrspace(1)* noalias %out) {
  %x = load i32, i32 addrspace(3)* %l, align 4
  %before = add i32 %x, 1
  store i32 7, i32 addrspace(3)* %l, align 4
  %after = add i32 %x, 2
  %s = add i32 %before, %after
  %y = load i32, i32 addrspace(3)* %m, align 4
  %t = add i32 %y, 3
  %u = add i32 %s, %t
  store i32 %u, i32 addrspace(1)* %out, align 4
  ret void
}

; A use in a loop the load is outside of reads after the loop's stores.
; CHECK-LABEL: define void @local_loop(
; CHECK-NOT: loadalias
; CHECK: ret void
define void @local_loop(i32 addrspace(3)* %l, i32 addrspace(1)* noalias %out, i32 %n) {
entry:
  %x = load i32, i32 addrspace(3)* %l, align 4
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %v = add i32 %x, %i
  %o = getelementptr inbounds i32, i32 addrspace(1)* %out, i32 %i
  store i32 %v, i32 addrspace(1)* %o, align 4
  call spir_func void @_Z7barrierj(i32 1)
  store i32 %i, i32 addrspace(3)* %l, align 4
  %i1 = add i32 %i, 1
  %c = icmp ult i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Volatile accesses join no list and nothing moves across them.
; CHECK-LABEL: define void @volatiles(
; CHECK: store volatile i32 1, i32 addrspace(1)* %p
; CHECK-NEXT: store volatile i32 2, i32 addrspace(1)* %p
; CHECK: store volatile i32 3, i32 addrspace(1)* %p1
; CHECK: %x = load volatile i32
; CHECK: %y = load volatile i32
define void @volatiles(i32 addrspace(1)* %p) {
  store volatile i32 1, i32 addrspace(1)* %p, align 4
  store volatile i32 2, i32 addrspace(1)* %p, align 4
  %p1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
  store volatile i32 3, i32 addrspace(1)* %p1, align 4
  %x = load volatile i32, i32 addrspace(1)* %p, align 4
  %y = load volatile i32, i32 addrspace(1)* %p, align 4
  %s = add i32 %x, %y
  store volatile i32 %s, i32 addrspace(1)* %p1, align 4
  ret void
}

; A volatile store between plain stores to the words beside it joins no
; burst with them: it stays a volatile store of its own, in its place.
; CHECK-LABEL: define void @volatile_among_plain(
; CHECK: store volatile i32 2, i32 addrspace(1)* %p1
; CHECK: burststore{{.*}}(i32 addrspace(1)* %p, i32 2, i32 2, <16 x i32> <i32 3, i32 4, i32 undef,
; CHECK-NEXT: ret void
define void @volatile_among_plain(i32 addrspace(1)* %p) {
  store i32 1, i32 addrspace(1)* %p, align 4
  %p1 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 1
  store volatile i32 2, i32 addrspace(1)* %p1, align 4
  %p2 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 2
  store i32 3, i32 addrspace(1)* %p2, align 4
  %p3 = getelementptr inbounds i32, i32 addrspace(1)* %p, i64 3
  store i32 4, i32 addrspace(1)* %p3, align 4
  ret void
}

; An unused load goes; the pending local load that gave its address stays
; pending, though nothing uses it any more.
; CHECK-LABEL: define void @unused_address(
; CHECK: %p = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(3)* %lp
; CHECK-NOT: %x = load
; CHECK: ret void
define void @unused_address(i32 addrspace(1)* addrspace(3)* %lp) {
entry:
  %p = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(3)* %lp, align 8
  %x = load i32, i32 addrspace(1)* %p, align 4
  br label %next
next:
  ret void
}

!opencl.kernels = !{}
!opencl.ocl.version = !{!0}
!0 = !{i32 1, i32 2}
