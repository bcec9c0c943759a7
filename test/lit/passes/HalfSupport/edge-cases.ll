; Where each form of a half value is needed and where the conversions go.
; RUN: %vx-opt -half-support -S %s | FileCheck %s

declare half @user(half)
declare float @_Z13convert_floatDh(half)
declare i32 @_Z11convert_intDh(half)
declare half @_Z12convert_halff(float)
declare half @_Z12convert_halfi(i32)
declare half @_Z7as_halfs(i16)
declare <4 x half> @_Z11read_imageh14ocl_image2d_roiDv2_i(i8 addrspace(1)*, i32, <2 x i32>)

; A kernel argument only added to: one conversion at the top.
; CHECK-LABEL: define void @arg_added(
; CHECK-NEXT: [[F:%[0-9]+]] = call half @__GetFakeHalf1(half %h)
; CHECK-NEXT: %s = fadd half [[F]], 0xH3C00
; CHECK-NEXT: [[T:%[0-9]+]] = call half @__GetTrueHalf1(half %s)
; CHECK-NEXT: store half [[T]], half addrspace(1)* %o
define void @arg_added(half %h, half addrspace(1)* %o) {
  %s = fadd half %h, 1.0
  store half %s, half addrspace(1)* %o
  ret void
}

; Outside a kernel the argument is fake: nothing for the sum, one call for
; the store.
; CHECK-LABEL: define void @helper_arg(
; CHECK-NEXT: [[T:%[0-9]+]] = call half @__GetTrueHalf1(half %h)
; CHECK-NEXT: %s = fadd half %h, 0xH3C00
; CHECK-NEXT: store half [[T]], half addrspace(1)* %o
define void @helper_arg(half %h, half addrspace(1)* %o) {
  %s = fadd half %h, 1.0
  store half %h, half addrspace(1)* %o
  ret void
}

; Load, add, store; a fake value stored twice is converted once.
; CHECK-LABEL: define void @load_add_store(
; CHECK-NEXT: %x = load half
; CHECK-NEXT: [[F:%[0-9]+]] = call half @__GetFakeHalf1(half %x)
; CHECK-NEXT: %s = fadd half [[F]], 0xH3C00
; CHECK-NEXT: [[T:%[0-9]+]] = call half @__GetTrueHalf1(half %s)
; CHECK-NEXT: store half [[T]], half addrspace(1)* %o
; CHECK-NEXT: store half [[T]], half addrspace(1)* %p
define void @load_add_store(half addrspace(1)* %o, half addrspace(1)* %p) {
  %x = load half, half addrspace(1)* %p
  %s = fadd half %x, 1.0
  store half %s, half addrspace(1)* %o
  store half %s, half addrspace(1)* %p
  ret void
}

; Three lanes: one declaration serves both conversions.
; CHECK-LABEL: define void @three_lanes(
; CHECK: call <3 x half> @__GetFakeHalf3(<3 x half> %a)
; CHECK: call <3 x half> @__GetFakeHalf3(<3 x half> %b)
define void @three_lanes(<3 x half> addrspace(1)* %p, <3 x half> addrspace(1)* %q) {
  %a = load <3 x half>, <3 x half> addrspace(1)* %p
  %b = load <3 x half>, <3 x half> addrspace(1)* %q
  %s = fmul <3 x half> %a, %b
  ret void
}

; A mixed PHI keeps the true form and gets a fake twin; the conversion of a
; PHI goes after the PHIs of its block.
; CHECK-LABEL: define void @mixed_phi(
; CHECK: %x = load half
; CHECK-NEXT: [[XF:%[0-9]+]] = call half @__GetFakeHalf1(half %x)
; CHECK: %s = fadd half
; CHECK-NEXT: [[ST:%[0-9]+]] = call half @__GetTrueHalf1(half %s)
; CHECK: join:
; CHECK-NEXT: %m = phi half [ %x, %entry ], [ [[ST]], %add ]
; CHECK-NEXT: [[MF:%[0-9]+]] = phi half [ [[XF]], %entry ], [ %s, %add ]
; CHECK-NEXT: %u = fmul half [[MF]], [[MF]]
define void @mixed_phi(half addrspace(1)* %p, i1 %c) {
entry:
  %x = load half, half addrspace(1)* %p
  br i1 %c, label %add, label %join
add:
  %s = fadd half %x, 1.0
  br label %join
join:
  %m = phi half [ %x, %entry ], [ %s, %add ]
  %u = fmul half %m, %m
  ret void
}

; Two loaded values: a true PHI, converted once after the PHIs.
; CHECK-LABEL: define void @true_phi(
; CHECK: join:
; CHECK-NEXT: %m = phi half [ %x, %entry ], [ %y, %other ]
; CHECK-NEXT: %n = phi i32
; CHECK-NEXT: [[F:%[0-9]+]] = call half @__GetFakeHalf1(half %m)
; CHECK-NEXT: %u = fmul half [[F]], [[F]]
define void @true_phi(half addrspace(1)* %p, i1 %c) {
entry:
  %x = load half, half addrspace(1)* %p
  br i1 %c, label %other, label %join
other:
  %y = load half, half addrspace(1)* %p
  br label %join
join:
  %m = phi half [ %x, %entry ], [ %y, %other ]
  %n = phi i32 [ 0, %entry ], [ 1, %other ]
  %u = fmul half %m, %m
  ret void
}

; Selects: loaded and constant is true; loaded and sum is fake.
; CHECK-LABEL: define void @selects(
; CHECK: %x = load half
; CHECK-NEXT: [[XF:%[0-9]+]] = call half @__GetFakeHalf1(half %x)
; CHECK: %a = select i1 %c, half %x, half 0xH0000
; CHECK-NEXT: store half %a
; CHECK: %b = select i1 %c, half [[XF]], half %s
; CHECK-NEXT: [[BT:%[0-9]+]] = call half @__GetTrueHalf1(half %b)
; CHECK-NEXT: store half [[BT]]
define void @selects(half addrspace(1)* %p, i1 %c) {
  %x = load half, half addrspace(1)* %p
  %s = fadd half %x, 1.0
  %a = select i1 %c, half %x, half 0.0
  store half %a, half addrspace(1)* %p
  %b = select i1 %c, half %x, half %s
  store half %b, half addrspace(1)* %p
  ret void
}

; convert_float wants the 16-bit form, other conversions the fake one.
; CHECK-LABEL: define void @conversions(
; CHECK: %x = load half
; CHECK-NEXT: [[XF:%[0-9]+]] = call half @__GetFakeHalf1(half %x)
; CHECK: %s = fadd half [[XF]], 0xH3C00
; CHECK-NEXT: [[ST:%[0-9]+]] = call half @__GetTrueHalf1(half %s)
; CHECK-NEXT: %f1 = call float @_Z13convert_floatDh(half %x)
; CHECK-NEXT: %f2 = call float @_Z13convert_floatDh(half [[ST]])
; CHECK-NEXT: %i = call i32 @_Z11convert_intDh(half [[XF]])
; CHECK-NEXT: %h1 = call half @_Z12convert_halff(float %f1)
; CHECK-NEXT: %h2 = call half @_Z12convert_halfi(i32 %i)
; CHECK-NEXT: [[H2T:%[0-9]+]] = call half @__GetTrueHalf1(half %h2)
; CHECK-NEXT: store half %h1
; CHECK-NEXT: store half [[H2T]]
define void @conversions(half addrspace(1)* %p) {
  %x = load half, half addrspace(1)* %p
  %s = fadd half %x, 1.0
  %f1 = call float @_Z13convert_floatDh(half %x)
  %f2 = call float @_Z13convert_floatDh(half %s)
  %i = call i32 @_Z11convert_intDh(half %x)
  %h1 = call half @_Z12convert_halff(float %f1)
  %h2 = call half @_Z12convert_halfi(i32 %i)
  store half %h1, half addrspace(1)* %p
  store half %h2, half addrspace(1)* %p
  ret void
}

; A constant argument of a user function is converted at the top.
; CHECK-LABEL: define void @constant_argument(
; CHECK-NEXT: [[C:%[0-9]+]] = call half @__GetFakeHalf1(half 0xH4000)
; CHECK-NEXT: %r = call half @user(half [[C]])
define void @constant_argument() {
  %r = call half @user(half 2.0)
  ret void
}

; A function that is not a kernel returns the fake form.
; CHECK-LABEL: define half @returns_load(
; CHECK-NEXT: %x = load half
; CHECK-NEXT: [[F:%[0-9]+]] = call half @__GetFakeHalf1(half %x)
; CHECK-NEXT: ret half [[F]]
define half @returns_load(half addrspace(1)* %p) {
  %x = load half, half addrspace(1)* %p
  ret half %x
}

; CHECK-LABEL: define half @returns_sum(
; CHECK-NOT: __Get
; CHECK: ret half %s
define half @returns_sum(half %a) {
  %s = fadd half %a, %a
  ret half %s
}

; Inserting a sum into a loaded vector converts the sum; into a constant
; vector it makes the result fake.
; CHECK-LABEL: define void @insertions(
; CHECK: %s = fadd half
; CHECK-NEXT: [[ST:%[0-9]+]] = call half @__GetTrueHalf1(half %s)
; CHECK: %a = insertelement <2 x half> %v, half [[ST]], i32 0
; CHECK-NEXT: store <2 x half> %a
; CHECK-NEXT: %b = insertelement <2 x half> zeroinitializer, half %s, i32 1
; CHECK-NEXT: [[BT:%[0-9]+]] = call <2 x half> @__GetTrueHalf2(<2 x half> %b)
; CHECK-NEXT: store <2 x half> [[BT]]
define void @insertions(<2 x half> addrspace(1)* %p, half %h) {
  %v = load <2 x half>, <2 x half> addrspace(1)* %p
  %s = fadd half %h, %h
  %a = insertelement <2 x half> %v, half %s, i32 0
  store <2 x half> %a, <2 x half> addrspace(1)* %p
  %b = insertelement <2 x half> zeroinitializer, half %s, i32 1
  store <2 x half> %b, <2 x half> addrspace(1)* %p
  ret void
}

; Widening starts from the 16-bit form.
; CHECK-LABEL: define void @extend_sum(
; CHECK: %s = fadd half
; CHECK-NEXT: [[ST:%[0-9]+]] = call half @__GetTrueHalf1(half %s)
; CHECK-NEXT: %e = fpext half [[ST]] to float
define void @extend_sum(half %h, float addrspace(1)* %o) {
  %s = fadd half %h, %h
  %e = fpext half %s to float
  store float %e, float addrspace(1)* %o
  ret void
}

; read_imageh gives the fake form, as_half the true one.
; CHECK-LABEL: define void @image_and_bits(
; CHECK: %r = call <4 x half> @_Z11read_imageh
; CHECK-NEXT: [[RT:%[0-9]+]] = call <4 x half> @__GetTrueHalf4(<4 x half> %r)
; CHECK-NEXT: store <4 x half> [[RT]]
; CHECK: %b = call half @_Z7as_halfs(i16 %w)
; CHECK-NEXT: [[BF:%[0-9]+]] = call half @__GetFakeHalf1(half %b)
; CHECK-NEXT: %s = fadd half [[BF]], [[BF]]
define void @image_and_bits(i8 addrspace(1)* %img, <4 x half> addrspace(1)* %o, i16 %w) {
  %r = call <4 x half> @_Z11read_imageh14ocl_image2d_roiDv2_i(i8 addrspace(1)* %img, i32 16, <2 x i32> zeroinitializer)
  store <4 x half> %r, <4 x half> addrspace(1)* %o
  %b = call half @_Z7as_halfs(i16 %w)
  %s = fadd half %b, %b
  ret void
}

; The separate load through a pointer gives the 16-bit form, other LLVM
; intrinsics the fake one.
; CHECK-LABEL: define void @intrinsics(
; CHECK-NEXT: %l = call half @llvm.zrc.loadalias.f16.p1f16(half addrspace(1)* %p)
; CHECK-NEXT: [[LF:%[0-9]+]] = call half @__GetFakeHalf1(half %l)
; CHECK-NEXT: store half %l
; CHECK-NEXT: %f = call half @llvm.fabs.f16(half [[LF]])
; CHECK-NEXT: [[FT:%[0-9]+]] = call half @__GetTrueHalf1(half %f)
; CHECK-NEXT: store half [[FT]]
declare half @llvm.zrc.loadalias.f16.p1f16(half addrspace(1)*)
declare half @llvm.fabs.f16(half)
define void @intrinsics(half addrspace(1)* %p) {
  %l = call half @llvm.zrc.loadalias.f16.p1f16(half addrspace(1)* %p)
  store half %l, half addrspace(1)* %p
  %f = call half @llvm.fabs.f16(half %l)
  store half %f, half addrspace(1)* %p
  ret void
}

; The conversion functions have the value's type and no side effects.
; CHECK-DAG: declare half @__GetFakeHalf1(half) [[RN:#[0-9]+]]
; CHECK-DAG: declare <3 x half> @__GetFakeHalf3(<3 x half>) [[RN]]
; CHECK-DAG: attributes [[RN]] = { readnone }

!opencl.kernels = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9}
!opencl.ocl.version = !{!10}
!0 = !{void (half, half addrspace(1)*)* @arg_added}
!1 = !{void (half addrspace(1)*, half addrspace(1)*)* @load_add_store}
!2 = !{void (<3 x half> addrspace(1)*, <3 x half> addrspace(1)*)* @three_lanes}
!3 = !{void (half addrspace(1)*, i1)* @mixed_phi}
!4 = !{void (half addrspace(1)*, i1)* @true_phi}
!5 = !{void (half addrspace(1)*, i1)* @selects}
!6 = !{void (half addrspace(1)*)* @conversions}
!7 = !{void (<2 x half> addrspace(1)*, half)* @insertions}
!8 = !{void (half, float addrspace(1)*)* @extend_sum}
!9 = !{void (i8 addrspace(1)*, <4 x half> addrspace(1)*, i16)* @image_and_bits}
!10 = !{i32 1, i32 2}
