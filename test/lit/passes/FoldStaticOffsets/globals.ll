; Loads and stores of globals at constant offsets become calls that take
; the global and the byte offset; everything else stays.
; RUN: %vx-opt -fold-static-offsets -S %s | FileCheck %s

@table = addrspace(1) global [16 x float] zeroinitializer
@other = addrspace(1) global [16 x float] zeroinitializer
@private = global [16 x float] zeroinitializer

; CHECK-LABEL: define void @f(
; CHECK-NOT: load float, float addrspace(1)* %p3,
define void @f(float addrspace(1)* %arg, <4 x float> addrspace(1)* %out) {
  ; Element 3 of a float array: offset 12.
  ; CHECK: %a = call float @"KVT::LoadWithOffset"([16 x float] addrspace(1)* @table, i32 12), !tbaa
  %p3 = getelementptr [16 x float], [16 x float] addrspace(1)* @table, i32 0, i32 3
  %a = load float, float addrspace(1)* %p3, !tbaa !0
  ; Another global of the same type shares the function.
  ; CHECK: %b = call float @"KVT::LoadWithOffset"([16 x float] addrspace(1)* @other, i32 4)
  %q1 = getelementptr [16 x float], [16 x float] addrspace(1)* @other, i32 0, i32 1
  %b = load float, float addrspace(1)* %q1
  ; A vector load needs a second function, with a numbered name.
  ; CHECK: %v = call <4 x float> @"KVT::LoadWithOffset.1"([16 x float] addrspace(1)* @table, i32 16)
  %p4 = getelementptr [16 x float], [16 x float] addrspace(1)* @table, i32 0, i32 4
  %pv = bitcast float addrspace(1)* %p4 to <4 x float> addrspace(1)*
  %v = load <4 x float>, <4 x float> addrspace(1)* %pv
  ; The global itself, a private global, an argument: unchanged.
  ; CHECK: %c = load [16 x float], [16 x float] addrspace(1)* @table
  %c = load [16 x float], [16 x float] addrspace(1)* @table
  ; CHECK: %d = load float, float* getelementptr
  %d = load float, float* getelementptr ([16 x float], [16 x float]* @private, i32 0, i32 2)
  ; CHECK: %e = load float, float addrspace(1)* %arg
  %e = load float, float addrspace(1)* %arg
  ; CHECK: %g = getelementptr float, float addrspace(1)* %arg, i32 2
  ; CHECK: %h = load float, float addrspace(1)* %g
  %g = getelementptr float, float addrspace(1)* %arg, i32 2
  %h = load float, float addrspace(1)* %g
  ; A store: the value first.
  ; CHECK: call void @"KVT::StoreWithOffset"(float %a, [16 x float] addrspace(1)* @table, i32 20)
  %p5 = getelementptr [16 x float], [16 x float] addrspace(1)* @table, i32 0, i32 5
  store float %a, float addrspace(1)* %p5
  ; Volatile and atomic accesses keep their instructions.
  ; CHECK: %vol = load volatile float, float addrspace(1)* %p3
  ; CHECK: store atomic float %b, float addrspace(1)* %p5 seq_cst
  %vol = load volatile float, float addrspace(1)* %p3
  store atomic float %b, float addrspace(1)* %p5 seq_cst, align 4
  store <4 x float> %v, <4 x float> addrspace(1)* %out
  ret void
}

; Generated functions are declarations at the end of the module, loads
; first, with the external linkage the verifier requires of a declaration.
; CHECK: declare float @"KVT::LoadWithOffset"([16 x float] addrspace(1)*, i32)
; CHECK: declare <4 x float> @"KVT::LoadWithOffset.1"([16 x float] addrspace(1)*, i32)
; CHECK: declare void @"KVT::StoreWithOffset"(float, [16 x float] addrspace(1)*, i32)

!0 = !{!1, !1, i64 0}
!1 = !{!"float", !2}
!2 = !{!"tbaa root"}
