; A shared array between barrier() calls: each invocation writes its value
; to the group's tile, and after the barrier reads its mirror's and its
; neighbour's, so that a missing barrier reads what nothing wrote yet.
; The size is the run's: the entry fixes none unless the run's sed gives
; one.
@_I3src = addrspace(11) global float addrspace(1)* null
@_I3dst = addrspace(11) global float addrspace(1)* null
@_I4tile = addrspace(3) global [256 x float] undef

declare i32 @llvm.zrc.ugetglobalid(i32)
declare i32 @llvm.zrc.ugetlocalid(i32)
declare i32 @llvm.zrc.ugetlocalsize(i32)
declare void @barrier()

define void @glsl_main() {
entry:
  %g = call i32 @llvm.zrc.ugetglobalid(i32 0)
  %l = call i32 @llvm.zrc.ugetlocalid(i32 0)
  %n = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  %s = load float addrspace(1)*, float addrspace(1)* addrspace(11)* @_I3src
  %d = load float addrspace(1)*, float addrspace(1)* addrspace(11)* @_I3dst
  %ps = getelementptr float, float addrspace(1)* %s, i32 %g
  %x = load float, float addrspace(1)* %ps
  %pt = getelementptr [256 x float], [256 x float] addrspace(3)* @_I4tile, i32 0, i32 %l
  store float %x, float addrspace(3)* %pt
  call void @barrier()
  %n1 = sub i32 %n, 1
  %m = sub i32 %n1, %l
  %pm = getelementptr [256 x float], [256 x float] addrspace(3)* @_I4tile, i32 0, i32 %m
  %a = load float, float addrspace(3)* %pm
  %l1 = add i32 %l, 1
  %k = urem i32 %l1, %n
  %pk = getelementptr [256 x float], [256 x float] addrspace(3)* @_I4tile, i32 0, i32 %k
  %b = load float, float addrspace(3)* %pk
  %r = fsub float %a, %b
  %pd = getelementptr float, float addrspace(1)* %d, i32 %g
  store float %r, float addrspace(1)* %pd
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
