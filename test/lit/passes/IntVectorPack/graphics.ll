; In a graphics module loads of structs are split into element loads too.
; RUN: %vx-opt -int-vector-pack -S %s | FileCheck %s

%struct.P = type { float, <2 x i32> }

; CHECK-LABEL: define void @record(
; CHECK: %ExplodeLdPtr = getelementptr inbounds %struct.P, %struct.P addrspace(1)* %p, i32 0, i32 0
; CHECK: load float, float addrspace(1)* %ExplodeLdPtr
; CHECK: insertvalue %struct.P undef
; CHECK: %ExplodeLdPtr{{[0-9]+}} = getelementptr inbounds %struct.P, %struct.P addrspace(1)* %p, i32 0, i32 1
; CHECK: insertvalue %struct.P %
; CHECK-NOT: load %struct.P
define void @record(%struct.P addrspace(1)* %p, %struct.P addrspace(1)* %q) {
  %v = load %struct.P, %struct.P addrspace(1)* %p
  store %struct.P %v, %struct.P addrspace(1)* %q
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"compute"}
