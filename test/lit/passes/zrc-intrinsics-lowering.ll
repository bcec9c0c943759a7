; Constant-length copies and fills become loads and stores, constant target
; calls fold, lifetime markers go; copies and fills of a run-time length and
; moves within one address space become loops; other moves stay calls.
; RUN: %vx-opt -zrc-intrinsics-lowering -S %s | FileCheck %s

%S = type { i32, float, i32, i32 }

declare void @llvm.memcpy.p0i8.p0i8.i32(i8*, i8*, i32, i1)
declare void @llvm.memcpy.p0i8.p1i8.i32(i8*, i8 addrspace(1)*, i32, i1)
declare void @llvm.memmove.p0i8.p0i8.i32(i8*, i8*, i32, i1)
declare void @llvm.memmove.p0i8.p1i8.i32(i8*, i8 addrspace(1)*, i32, i1)
declare void @llvm.memset.p0i8.i32(i8*, i8, i32, i1)
declare void @llvm.lifetime.start.p0i8(i64, i8*)
declare void @llvm.lifetime.end.p0i8(i64, i8*)
declare float @llvm.zrc.frac.f32(float)
declare double @llvm.zrc.atan.f64(double)
declare float @llvm.zrc.dot.v3f32(<3 x float>, <3 x float>)
declare i32 @llvm.zrc.max.i32(i32, i32)
declare i32 @llvm.zrc.min.i32(i32, i32)
declare <2 x i32> @llvm.zrc.umin.v2i32(<2 x i32>, <2 x i32>)

; CHECK-LABEL: define void @bytes(
; CHECK-NEXT: %CpyLoad = load i8, i8* %s, align 4
; CHECK-NEXT: store i8 %CpyLoad, i8* %d, align 4
; CHECK-NEXT: %Offset = getelementptr i8, i8* %s, i32 1
; CHECK-NEXT: %Offset1 = getelementptr i8, i8* %d, i32 1
; CHECK-NEXT: %CpyLoad2 = load i8, i8* %Offset, align 1
; CHECK-NEXT: store i8 %CpyLoad2, i8* %Offset1, align 1
; CHECK-NEXT: %Offset3 = getelementptr i8, i8* %s, i32 2
; CHECK-NEXT: %Offset4 = getelementptr i8, i8* %d, i32 2
; CHECK-NEXT: %CpyLoad5 = load i8, i8* %Offset3, align 1
; CHECK-NEXT: store i8 %CpyLoad5, i8* %Offset4, align 1
; CHECK-NEXT: ret void
define void @bytes(i8* %d, i8* %s) {
  call void @llvm.lifetime.start.p0i8(i64 3, i8* %d)
  call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 4 %d, i8* align 4 %s, i32 3, i1 false)
  call void @llvm.lifetime.end.p0i8(i64 3, i8* %d)
  ret void
}

; CHECK-LABEL: define void @structure(
; CHECK-NEXT: %CpyLoad = load volatile %S, %S addrspace(1)* %s, align 4
; CHECK-NEXT: store volatile %S %CpyLoad, %S* %d, align 4
; CHECK-NEXT: ret void
define void @structure(%S* %d, %S addrspace(1)* %s) {
  %dc = bitcast %S* %d to i8*
  %sc = bitcast %S addrspace(1)* %s to i8 addrspace(1)*
  call void @llvm.memcpy.p0i8.p1i8.i32(i8* align 4 %dc, i8 addrspace(1)* align 4 %sc, i32 16, i1 true)
  ret void
}

; An array too large to move at once goes by its elements.
; CHECK-LABEL: define void @array(
; CHECK-NEXT: [[S:%.*]] = bitcast [64 x float]* %s to float*
; CHECK-NEXT: [[D:%.*]] = bitcast [64 x float]* %d to float*
; CHECK-NEXT: %CpyLoad = load float, float* [[S]], align 4
; CHECK-NEXT: store float %CpyLoad, float* [[D]], align 4
; CHECK-NEXT: %Offset = getelementptr float, float* [[S]], i32 1
; CHECK-NEXT: %Offset1 = getelementptr float, float* [[D]], i32 1
; CHECK: getelementptr float, float* [[D]], i32 63
; CHECK-NEXT: load float
; CHECK-NEXT: store float
; CHECK-NOT: load
; CHECK: ret void
define void @array([64 x float]* %d, [64 x float]* %s) {
  %dc = bitcast [64 x float]* %d to i8*
  %sc = bitcast [64 x float]* %s to i8*
  call void @llvm.memcpy.p0i8.p0i8.i32(i8* align 4 %dc, i8* align 4 %sc, i32 256, i1 false)
  ret void
}

; CHECK-LABEL: define void @fills(
; CHECK-NEXT: [[Z:%.*]] = bitcast [2 x i32]* %z to i32*
; CHECK-NEXT: [[Z0:%[0-9]+]] = getelementptr i32, i32* [[Z]], i32 0
; CHECK-NEXT: store i32 0, i32* [[Z0]], align 4
; CHECK-NEXT: [[Z1:%[0-9]+]] = getelementptr i32, i32* [[Z]], i32 1
; CHECK-NEXT: store i32 0, i32* [[Z1]], align 4
; CHECK-NEXT: %MemSetPtrCast = bitcast [2 x i32]* %o to i32*
; CHECK-NEXT: store i32 16843009, i32* %MemSetPtrCast, align 4
; CHECK-NEXT: %Offset1 = getelementptr i32, i32* %MemSetPtrCast, i32 1
; CHECK-NEXT: store i32 16843009, i32* %Offset1, align 4
; CHECK-NEXT: store i8 %b, i8* %p, align 1
; CHECK-NEXT: %Offset = getelementptr i8, i8* %p, i32 1
; CHECK-NEXT: store i8 %b, i8* %Offset, align 1
; CHECK-NEXT: ret void
define void @fills([2 x i32]* %z, [2 x i32]* %o, i8* %p, i8 %b) {
  %zc = bitcast [2 x i32]* %z to i8*
  call void @llvm.memset.p0i8.i32(i8* align 4 %zc, i8 0, i32 8, i1 false)
  %oc = bitcast [2 x i32]* %o to i8*
  call void @llvm.memset.p0i8.i32(i8* align 4 %oc, i8 1, i32 8, i1 false)
  call void @llvm.memset.p0i8.i32(i8* %p, i8 %b, i32 2, i1 false)
  ret void
}

; CHECK-LABEL: define void @left(
; CHECK-NEXT: call void @llvm.memmove.p0i8.p1i8.i32(
; CHECK-NEXT: ret void
define void @left(i8* %d, i8 addrspace(1)* %s) {
  call void @llvm.memmove.p0i8.p1i8.i32(i8* %d, i8 addrspace(1)* %s, i32 4, i1 false)
  ret void
}

; CHECK-LABEL: define void @loops(
; CHECK-NOT: call
; CHECK: load i8, i8 addrspace(1)*
; CHECK: store i8 %{{.*}}, i8*
; CHECK: br i1
; CHECK: store i8 %b, i8*
; CHECK: br i1
; CHECK: icmp ult i8* %s, %d
; CHECK-NOT: call
; CHECK: ret void
define void @loops(i8* %d, i8 addrspace(1)* %g, i8* %s, i32 %n, i8 %b) {
  call void @llvm.memcpy.p0i8.p1i8.i32(i8* %d, i8 addrspace(1)* %g, i32 %n, i1 false)
  call void @llvm.memset.p0i8.i32(i8* %d, i8 %b, i32 %n, i1 false)
  call void @llvm.memmove.p0i8.p0i8.i32(i8* %d, i8* %s, i32 %n, i1 false)
  ret void
}

; The fraction is x - floor(x): -1.25 gives 0.75.
; CHECK-LABEL: define float @frac(
; CHECK-NEXT: ret float 7.500000e-01
define float @frac() {
  %r = call float @llvm.zrc.frac.f32(float -1.25)
  ret float %r
}

; CHECK-LABEL: define double @atan(
; CHECK-NEXT: ret double 0x7FF0000000000000
define double @atan() {
  %r = call double @llvm.zrc.atan.f64(double 0x7FF0000000000000)
  ret double %r
}

; CHECK-LABEL: define float @dot(
; CHECK-NEXT: ret float 3.200000e+01
define float @dot() {
  %r = call float @llvm.zrc.dot.v3f32(<3 x float> <float 1.0, float 2.0, float 3.0>, <3 x float> <float 4.0, float 5.0, float 6.0>)
  ret float %r
}

; One level of nesting folds per run.
; CHECK-LABEL: define i32 @nested(
; CHECK-NEXT: %r = call i32 @llvm.zrc.max.i32(i32 1, i32 0)
; CHECK-NEXT: ret i32 %r
define i32 @nested() {
  %m = call i32 @llvm.zrc.min.i32(i32 1, i32 2)
  %r = call i32 @llvm.zrc.max.i32(i32 %m, i32 0)
  ret i32 %r
}

; CHECK-LABEL: define <2 x i32> @umin(
; CHECK-NEXT: ret <2 x i32> <i32 5, i32 3>
define <2 x i32> @umin() {
  %r = call <2 x i32> @llvm.zrc.umin.v2i32(<2 x i32> <i32 -1, i32 3>, <2 x i32> <i32 5, i32 7>)
  ret <2 x i32> %r
}

; CHECK-LABEL: define i32 @notconst(
; CHECK-NEXT: %r = call i32 @llvm.zrc.max.i32(i32 %a, i32 0)
define i32 @notconst(i32 %a) {
  %r = call i32 @llvm.zrc.max.i32(i32 %a, i32 0)
  ret i32 %r
}
