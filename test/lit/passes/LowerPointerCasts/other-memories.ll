; Outside private and local memory only a load cast straight back to the
; pointer's own type goes; any other cast stays.
; RUN: %vx-opt -lower-pointer-casts -S %s | FileCheck %s

; CHECK-LABEL: define float @cast_back(
; CHECK-NEXT: %v = load float, float addrspace(1)* %p, align 4
; CHECK-NEXT: ret float %v
define float @cast_back(float addrspace(1)* %p) {
  %c = bitcast float addrspace(1)* %p to i32 addrspace(1)*
  %v = load i32, i32 addrspace(1)* %c, align 4
  %f = bitcast i32 %v to float
  ret float %f
}

; CHECK-LABEL: define i32 @stays(
; CHECK: bitcast float addrspace(1)* %p to i32 addrspace(1)*
define i32 @stays(float addrspace(1)* %p) {
  %c = bitcast float addrspace(1)* %p to i32 addrspace(1)*
  %v = load i32, i32 addrspace(1)* %c, align 4
  ret i32 %v
}

; Global bytes read as a word are the generator's: memory holds bytes.
; CHECK-LABEL: define i32 @global_bytes(
; CHECK: bitcast i8 addrspace(1)* %p to i32 addrspace(1)*
define i32 @global_bytes(i8 addrspace(1)* %p) {
  %c = bitcast i8 addrspace(1)* %p to i32 addrspace(1)*
  %v = load i32, i32 addrspace(1)* %c, align 4
  ret i32 %v
}
