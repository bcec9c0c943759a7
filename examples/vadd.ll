; A vector add, as a front end hands it to the library.
define void @vadd(float addrspace(1)* %a, float addrspace(1)* %b, float addrspace(1)* %c, i32 %i) {
entry:
  %pa = getelementptr inbounds float, float addrspace(1)* %a, i32 %i
  %pb = getelementptr inbounds float, float addrspace(1)* %b, i32 %i
  %pc = getelementptr inbounds float, float addrspace(1)* %c, i32 %i
  %x = load float, float addrspace(1)* %pa, align 4
  %y = load float, float addrspace(1)* %pb, align 4
  %s = fadd float %x, %y
  store float %s, float addrspace(1)* %pc, align 4
  ret void
}
