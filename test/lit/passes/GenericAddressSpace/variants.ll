; A function taking generic pointers is cloned once per combination of the
; concrete spaces its calls pass; calls whose pointer comes from another
; generic pointer or is undef keep calling it; a parameter it never uses is
; passed as undef, keeps its type and does not count. Callers are cloned
; first, so the call inside a clone finds its own clone of the callee, even
; with the callee first in the module. Volatile accesses stay volatile.
; RUN: %vx-opt -generic-address-space -verify -S %s | FileCheck %s

@l = internal addrspace(3) global [8 x i32] undef

; CHECK-LABEL: define internal i32 @leaf(i32 addrspace(4)* %p)
; CHECK: store volatile i32 1, i32 addrspace(4)* %p
define internal i32 @leaf(i32 addrspace(4)* %p) {
  store volatile i32 1, i32 addrspace(4)* %p
  %v = load i32, i32 addrspace(4)* %p
  ret i32 %v
}

; CHECK-LABEL: define internal i32 @mid(i32 addrspace(4)* %q, i32 addrspace(4)* %unused)
; CHECK: call i32 @leaf(i32 addrspace(4)* %q)
define internal i32 @mid(i32 addrspace(4)* %q, i32 addrspace(4)* %unused) {
  %r = call i32 @leaf(i32 addrspace(4)* %q)
  ret i32 %r
}

; CHECK-LABEL: define spir_kernel void @k(i32 addrspace(1)* %g, i32 addrspace(4)* %gen)
; CHECK: %a = call i32 @mid_variant(i32 addrspace(1)* %g, i32 addrspace(4)* undef)
; CHECK: %b = call i32 @mid_variant.1(i32 addrspace(3)* getelementptr inbounds ([8 x i32], [8 x i32] addrspace(3)* @l, i32 0, i32 2), i32 addrspace(4)* undef)
; CHECK: %c = call i32 @mid_variant(i32 addrspace(1)* %g1, i32 addrspace(4)* undef)
; CHECK: %d = call i32 @mid(i32 addrspace(4)* %gen, i32 addrspace(4)* %gen)
; CHECK: %e = call i32 @mid(i32 addrspace(4)* undef, i32 addrspace(4)* %cg)
; CHECK: %f = call i32 @mid_variant.2(i32* %priv, i32 addrspace(4)* undef)
define spir_kernel void @k(i32 addrspace(1)* %g, i32 addrspace(4)* %gen) {
  %priv = alloca i32
  %cg = addrspacecast i32 addrspace(1)* %g to i32 addrspace(4)*
  %a = call i32 @mid(i32 addrspace(4)* %cg, i32 addrspace(4)* %cg)
  %b = call i32 @mid(i32 addrspace(4)* addrspacecast (i32 addrspace(3)* getelementptr inbounds ([8 x i32], [8 x i32] addrspace(3)* @l, i32 0, i32 2) to i32 addrspace(4)*), i32 addrspace(4)* null)
  %g1 = getelementptr i32, i32 addrspace(1)* %g, i64 1
  %cg1 = addrspacecast i32 addrspace(1)* %g1 to i32 addrspace(4)*
  %c = call i32 @mid(i32 addrspace(4)* %cg1, i32 addrspace(4)* %cg1)
  %d = call i32 @mid(i32 addrspace(4)* %gen, i32 addrspace(4)* %gen)
  %e = call i32 @mid(i32 addrspace(4)* undef, i32 addrspace(4)* %cg)
  %cp = addrspacecast i32* %priv to i32 addrspace(4)*
  %f = call i32 @mid(i32 addrspace(4)* %cp, i32 addrspace(4)* %cp)
  ret void
}

; An uncalled function and a kernel with generic parameters stay alone.
; CHECK-LABEL: define internal void @uncalled(i32 addrspace(4)* %p)
define internal void @uncalled(i32 addrspace(4)* %p) {
  store i32 0, i32 addrspace(4)* %p
  ret void
}

; CHECK-LABEL: define internal i32 @mid_variant(i32 addrspace(1)* %q, i32 addrspace(4)* %unused)
; CHECK: call i32 @leaf_variant(i32 addrspace(1)* %q)
; CHECK-LABEL: define internal i32 @mid_variant.1(i32 addrspace(3)* %q, i32 addrspace(4)* %unused)
; CHECK: call i32 @leaf_variant.{{[0-9]+}}(i32 addrspace(3)* %q)
; CHECK-LABEL: define internal i32 @mid_variant.2(i32* %q, i32 addrspace(4)* %unused)
; CHECK: call i32 @leaf_variant.{{[0-9]+}}(i32* %q)
; CHECK-LABEL: define internal i32 @leaf_variant(i32 addrspace(1)* %p)
; CHECK-NEXT: store volatile i32 1, i32 addrspace(1)* %p
; CHECK-NEXT: load i32, i32 addrspace(1)* %p
; CHECK-LABEL: define internal i32 @leaf_variant.{{[0-9]+}}(i32 addrspace(3)* %p)
; CHECK-NEXT: store volatile i32 1, i32 addrspace(3)* %p
; CHECK-LABEL: define internal i32 @leaf_variant.{{[0-9]+}}(i32* %p)
; CHECK-NEXT: store volatile i32 1, i32* %p

!opencl.kernels = !{!0}
!0 = !{void (i32 addrspace(1)*, i32 addrspace(4)*)* @k}
