; A compute entry's record goes to the hand-off, whose constant table
; names the entry's globals where a kernel's names its arguments: kind 1
; with the global entry's index and the component counted from the entry's
; start component in register order (a buffer address's low word first).
; Under the literal table every such entry would search argument entries
; that a graphics record does not have, and name none (a = 0xFFFFFFFF).
; RUN: %vxc --api GL %s | FileCheck %s

@_I4dst = addrspace(11) global float addrspace(1)* null
@_I1k = addrspace(11) global i32 0
@_I6coeffs = addrspace(11) global [4 x float] zeroinitializer

declare i32 @llvm.zrc.ugetglobalid(i32)

; CHECK: hand-off glsl_main: result 0
; CHECK: constant table: 6 register entries, 0 memory entries
; CHECK-DAG: kind 1 (argument) a=0 b=0 c=0
; CHECK-DAG: kind 1 (argument) a=0 b=1 c=0
; CHECK-DAG: kind 1 (argument) a=1 b=0 c=0
; CHECK-DAG: kind 1 (argument) a=2 b=1 c=0
; CHECK-DAG: kind 1 (argument) a=2 b=3 c=0
; CHECK-DAG: kind 13 (work-group constant) a=16 b=0 c=0
; CHECK-NOT: a=4294967295
; CHECK: entry glsl_main: 3 globals
; CHECK-NEXT: global dst: register type 3, register 0, qualifier 0, array 0, components 2, start 0,
; CHECK-NEXT: global k: register type 3, register 0, qualifier 0, array 0, components 1, start 2,
; CHECK-NEXT: global coeffs: register type 3, register 1, qualifier 0, array 4, components 1, start 4,
; CHECK: result: success

define void @glsl_main() {
entry:
  %i = call i32 @llvm.zrc.ugetglobalid(i32 0)
  %d = load float addrspace(1)*, float addrspace(1)* addrspace(11)* @_I4dst
  %k = load i32, i32 addrspace(11)* @_I1k
  %p1 = getelementptr [4 x float], [4 x float] addrspace(11)* @_I6coeffs, i32 0, i32 1
  %p3 = getelementptr [4 x float], [4 x float] addrspace(11)* @_I6coeffs, i32 0, i32 3
  %c1 = load float, float addrspace(11)* %p1
  %c3 = load float, float addrspace(11)* %p3
  %s = fadd float %c1, %c3
  %j = add i32 %i, %k
  %pd = getelementptr float, float addrspace(1)* %d, i32 %j
  store float %s, float addrspace(1)* %pd
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!GLSL.API.work_group_size = !{!1}
!1 = !{!"32", !"1", !"1"}
