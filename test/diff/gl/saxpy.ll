@_I3src = addrspace(11) global float addrspace(1)* null
@_I3dst = addrspace(11) global float addrspace(1)* null
@_I5scale = addrspace(11) global float 0.0

declare i32 @llvm.zrc.ugetglobalid(i32)

define void @glsl_main() {
entry:
  %i = call i32 @llvm.zrc.ugetglobalid(i32 0)
  %s = load float addrspace(1)*, float addrspace(1)* addrspace(11)* @_I3src
  %d = load float addrspace(1)*, float addrspace(1)* addrspace(11)* @_I3dst
  %a = load float, float addrspace(11)* @_I5scale
  %ps = getelementptr float, float addrspace(1)* %s, i32 %i
  %pd = getelementptr float, float addrspace(1)* %d, i32 %i
  %x = load float, float addrspace(1)* %ps
  %y = load float, float addrspace(1)* %pd
  %m = fmul float %a, %x
  %r = fadd float %m, %y
  store float %r, float addrspace(1)* %pd
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
