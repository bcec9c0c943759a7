; RenderScript-style coerced signatures get their real types, and calls
; convert what they pass: bit casts for equal sizes, "loaded_arg" through
; pointers, "UnionBody"/"UnionLoad" through memory for other sizes.
; RUN: %vx-opt -coerced-argument-fixup -S %s | FileCheck %s
; RUN: %vx-opt -coerced-argument-fixup -S %s | FileCheck %s --check-prefix=DEF

target datalayout = "e-m:e-i64:64-i128:128-n32:64-S128"

; The i64 stands for a float2: stored into a temporary that is read back.
; The function keeps its name; the parameter takes the loaded value's.
; DEF-LABEL: define float @_Z3sumDv2_f(<2 x float> %v)
; DEF-NOT: store i64
; DEF-NOT: alloca
; DEF: extractelement <2 x float> %v, i32 0
define float @_Z3sumDv2_f(i64 %v.coerce) {
entry:
  %tmp = alloca i64, align 8
  store i64 %v.coerce, i64* %tmp, align 8
  %cast = bitcast i64* %tmp to <2 x float>*
  %v = load <2 x float>, <2 x float>* %cast, align 8
  %x = extractelement <2 x float> %v, i32 0
  %y = extractelement <2 x float> %v, i32 1
  %s = fadd float %x, %y
  ret float %s
}

; CHECK-LABEL: define float @pass_i64(i64 %a)
; CHECK: %[[C:[0-9]+]] = bitcast i64 %a to <2 x float>
; CHECK: call float @_Z3sumDv2_f(<2 x float> %[[C]])
define float @pass_i64(i64 %a) {
  %r = call float @_Z3sumDv2_f(i64 %a)
  ret float %r
}

; A pointer to the new parameter type passes what it points to.
; CHECK-LABEL: define float @pass_pointer(<2 x float>* %p)
; CHECK: %loaded_arg = load <2 x float>, <2 x float>* %p
; CHECK: call float @_Z3sumDv2_f(<2 x float> %loaded_arg)
define float @pass_pointer(<2 x float>* %p) {
  %q = bitcast <2 x float>* %p to i64*
  %r = call float bitcast (float (i64)* @_Z3sumDv2_f to float (<2 x float>*)*)(<2 x float>* %p)
  ret float %r
}

; A 4-byte value for the 8-byte parameter, and an 8-byte one for a 4-byte
; parameter, go through an 8-byte temporary.
; CHECK-LABEL: define float @pass_narrow(i32 %a)
; CHECK: %UnionBody = alloca <2 x float>, align 8
; CHECK: %[[P:[0-9]+]] = bitcast <2 x float>* %UnionBody to i32*
; CHECK: store i32 %a, i32* %[[P]]
; CHECK: %UnionLoad = load <2 x float>, <2 x float>* %UnionBody
; CHECK: call float @_Z3sumDv2_f(<2 x float> %UnionLoad)
define float @pass_narrow(i32 %a) {
  %r = call float bitcast (float (i64)* @_Z3sumDv2_f to float (i32)*)(i32 %a)
  ret float %r
}

; Declarations take the types their names give. A float4 for two i64s is a
; bit cast; a structure for an i64 of its size, and a float for an i64, go
; through memory.
; CHECK-LABEL: define void @pass_declared(<2 x i64> %v, float* %p, i64 %s, i64 %d)
; CHECK-NEXT: %[[B1:UnionBody[0-9]*]] = alloca i64, align 8
; CHECK-NEXT: %[[B2:UnionBody[0-9]*]] = alloca i64, align 8
; CHECK-NEXT: %[[V:[0-9]+]] = bitcast <2 x i64> %v to <4 x float>
; CHECK-NEXT: call void @_Z3putDv4_fPf(<4 x float> %[[V]], float* %p)
; CHECK-NEXT: %[[S:[0-9]+]] = bitcast i64* %[[B1]] to %struct.S*
; CHECK-NEXT: store i64 %s, i64* %[[B1]], align 8
; CHECK-NEXT: %[[L1:UnionLoad[0-9]*]] = load %struct.S, %struct.S* %[[S]], align 8
; CHECK-NEXT: call void @_Z3use1S(%struct.S %[[L1]])
; CHECK-NEXT: %[[F:[0-9]+]] = bitcast i64* %[[B2]] to float*
; CHECK-NEXT: store i64 %d, i64* %[[B2]], align 8
; CHECK-NEXT: %[[L2:UnionLoad[0-9]*]] = load float, float* %[[F]], align 8
; CHECK-NEXT: call void @_Z3onef(float %[[L2]])
; CHECK-DAG: declare void @_Z3putDv4_fPf(<4 x float>, float*)
; CHECK-DAG: declare void @_Z3use1S(%struct.S)
; CHECK-DAG: declare void @_Z3onef(float)
%struct.S = type { i32, i32 }
declare void @_Z3putDv4_fPf(<2 x i64>, float*)
declare void @_Z3use1S(i64)
declare void @_Z3onef(i64)
define void @pass_declared(<2 x i64> %v, float* %p, i64 %s, i64 %d) {
  call void @_Z3putDv4_fPf(<2 x i64> %v, float* %p)
  call void @_Z3use1S(i64 %s)
  call void @_Z3onef(i64 %d)
  ret void
}
