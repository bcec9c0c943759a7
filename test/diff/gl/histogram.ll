; Atomics on a buffer: each invocation adds its value's bin to a histogram
; and keeps the largest value seen with an atomic maximum; the old values
; the atomics return are not kept (their order is the schedule's).
@_I6values = addrspace(11) global i32 addrspace(1)* null
@_I4bins = addrspace(11) global i32 addrspace(1)* null
@_I3top = addrspace(11) global i32 addrspace(1)* null
@_I5nbins = addrspace(11) global i32 0

declare i32 @llvm.zrc.ugetglobalid(i32)

define void @glsl_main() {
entry:
  %i = call i32 @llvm.zrc.ugetglobalid(i32 0)
  %v = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(11)* @_I6values
  %b = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(11)* @_I4bins
  %t = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(11)* @_I3top
  %n = load i32, i32 addrspace(11)* @_I5nbins
  %pv = getelementptr i32, i32 addrspace(1)* %v, i32 %i
  %x = load i32, i32 addrspace(1)* %pv
  %bin = urem i32 %x, %n
  %pb = getelementptr i32, i32 addrspace(1)* %b, i32 %bin
  %old = atomicrmw add i32 addrspace(1)* %pb, i32 1 seq_cst
  %oldmax = atomicrmw max i32 addrspace(1)* %t, i32 %x seq_cst
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
