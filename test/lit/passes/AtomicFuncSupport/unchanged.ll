; Atomic built-ins that have bodies are the program's own and stay called.
; RUN: %vx-opt -atomic-func-support -S %s | FileCheck %s
; CHECK: call i32 @_Z11atomic_loadPU3AS1VU7_Atomici(
; CHECK-NOT: load atomic
define i32 @_Z11atomic_loadPU3AS1VU7_Atomici(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* %p
  ret i32 %v
}
define i32 @k(i32 addrspace(1)* %p) {
  %v = call i32 @_Z11atomic_loadPU3AS1VU7_Atomici(i32 addrspace(1)* %p)
  ret i32 %v
}
