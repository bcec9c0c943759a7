; An accepted SPIR module takes the target's triple whatever its own pointer
; width; every function becomes nounwind and only a declared barrier
; noduplicate; a string used through bitcasts gets one constant-space copy.
; RUN: %vx-opt -spir-import-ptr32 -S %s | FileCheck %s

target triple = "spir64-unknown-unknown"

; CHECK: target triple = "zrc"
; CHECK: @s.1 = private addrspace(2) constant [3 x i8] c"ab\00"
; CHECK-NEXT: @s = internal global [3 x i8] c"ab\00"
; CHECK-NEXT: @n = internal global [2 x i32]
@s = internal global [3 x i8] c"ab\00"
@n = internal global [2 x i32] zeroinitializer

; CHECK: declare void @_Z7barrierj(i32) #[[DUP:[0-9]+]]
declare void @_Z7barrierj(i32)
declare void @use(i16*, i32*)

; CHECK: define void @barrier() #[[DEF:[0-9]+]]
define void @barrier() {
  ret void
}

; CHECK: define void @k(i32 %x) #[[DEF]]
; CHECK: call void @use(i16* addrspacecast (i16 addrspace(2)* bitcast ([3 x i8] addrspace(2)* @s.1 to i16 addrspace(2)*) to i16*), i32* addrspacecast (i32 addrspace(2)* bitcast ([3 x i8] addrspace(2)* @s.1 to i32 addrspace(2)*) to i32*))
define void @k(i32 %x) {
  call void @_Z7barrierj(i32 1)
  call void @use(i16* bitcast ([3 x i8]* @s to i16*), i32* bitcast ([3 x i8]* @s to i32*))
  ret void
}

; CHECK-DAG: attributes #[[DUP]] = { noduplicate nounwind }
; CHECK-DAG: attributes #[[DEF]] = { nounwind }

!opencl.kernels = !{!0}
!opencl.spir.version = !{!1}
!opencl.ocl.version = !{!1}
!0 = !{void (i32)* @k}
!1 = !{i32 1, i32 2}
