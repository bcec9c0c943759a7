; A helper whose private array its parameter counts, inlined at -O0 with
; constant counts: the inliner brackets each copy with a stack save and
; restore, the arrays are fixed and the kernel runs as at -O3
; (fill(n, x) = sum of (x + k) * k over k < n: 6x + 14 for n = 4, 3x + 5
; for n = 3, y + 1 for n = 2, called in a loop on x, x + 1, x + 2: 12x + 25
; in all). A count only known at run time fails the kernel for that.
; RUN: %vxc -O0 --run %S/Inputs/inlined-arrays.run %s | FileCheck %s
; RUN: %vxc --run %S/Inputs/inlined-arrays.run %s | FileCheck %s
; CHECK: buffer 0 int 4
; CHECK-NEXT: 145
; CHECK-NEXT: 157
; CHECK-NEXT: 169
; CHECK-NEXT: 181
; RUN: sed 's/@fill(i32 3,/@fill(i32 %%n,/' %s > %t.ll
; RUN: %not %vxc -O0 %t.ll 2>&1 | FileCheck %s --check-prefix=RUNTIME
; RUNTIME-NOT: intrinsic
; RUNTIME: error: Dynamic allocations are not supported.
; RUNTIME-NOT: intrinsic

target datalayout = "e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:32:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32:64"
target triple = "zrc64"

define internal i32 @fill(i32 %n, i32 %x) {
entry:
  %a = alloca i32, i32 %n, align 4
  br label %loop
loop:
  %k = phi i32 [ 0, %entry ], [ %k1, %loop ]
  %p = getelementptr inbounds i32, i32* %a, i32 %k
  %v = add i32 %x, %k
  store i32 %v, i32* %p, align 4
  %k1 = add i32 %k, 1
  %more = icmp slt i32 %k1, %n
  br i1 %more, label %loop, label %sum
sum:
  %j = phi i32 [ 0, %loop ], [ %j1, %sum ]
  %s = phi i32 [ 0, %loop ], [ %s1, %sum ]
  %q = getelementptr inbounds i32, i32* %a, i32 %j
  %w = load i32, i32* %q, align 4
  %m = mul i32 %w, %j
  %s1 = add i32 %s, %m
  %j1 = add i32 %j, 1
  %again = icmp slt i32 %j1, %n
  br i1 %again, label %sum, label %done
done:
  ret i32 %s1
}

define spir_kernel void @arrays(i32 addrspace(1)* %out, i32 addrspace(1)* %in, i32 %n) {
entry:
  %id = call i64 @_Z13get_global_idj(i32 0)
  %pi = getelementptr inbounds i32, i32 addrspace(1)* %in, i64 %id
  %x = load i32, i32 addrspace(1)* %pi, align 4
  %r4 = call i32 @fill(i32 4, i32 %x)
  %r3 = call i32 @fill(i32 3, i32 %x)
  %r43 = add i32 %r4, %r3
  br label %loop
loop:
  %j = phi i32 [ 0, %entry ], [ %j1, %loop ]
  %acc = phi i32 [ %r43, %entry ], [ %acc1, %loop ]
  %y = add i32 %x, %j
  %r2 = call i32 @fill(i32 2, i32 %y)
  %acc1 = add i32 %acc, %r2
  %j1 = add i32 %j, 1
  %more = icmp slt i32 %j1, 3
  br i1 %more, label %loop, label %done
done:
  %r = add i32 %acc1, 0
  %po = getelementptr inbounds i32, i32 addrspace(1)* %out, i64 %id
  store i32 %r, i32 addrspace(1)* %po, align 4
  ret void
}

declare i64 @_Z13get_global_idj(i32)

!opencl.kernels = !{!0}
!0 = !{void (i32 addrspace(1)*, i32 addrspace(1)*, i32)* @arrays}
