; Origins: a constant global's initialiser, operands that already are
; values, selects, and slots that have no single origin.
; RUN: %vx-opt -lower-image-stack-slots -S %s | FileCheck %s

%opencl.image2d_ro_t = type opaque
%img = type %opencl.image2d_ro_t addrspace(1)*

@cs = addrspace(2) constant i32 20
@declared = external addrspace(2) constant i32

declare <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%img, i32, <2 x float>)
declare i32 @_Z15get_image_width14ocl_image2d_ro(%img)

; A sampler loaded from a constant global becomes the initialiser.
; CHECK-LABEL: define void @global_sampler(
; CHECK-NEXT: %r = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%opencl.image2d_ro_t addrspace(1)* %a, i32 20,
define void @global_sampler(%img %a) {
  %s = load i32, i32 addrspace(2)* @cs
  %r = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%img %a, i32 %s, <2 x float> zeroinitializer)
  ret void
}

; A global without an initialiser gives nothing to use.
; CHECK-LABEL: define void @declared_sampler(
; CHECK-NEXT: %s = load i32, i32 addrspace(2)* @declared
; CHECK-NEXT: call {{.*}}(%opencl.image2d_ro_t addrspace(1)* %a, i32 %s,
define void @declared_sampler(%img %a) {
  %s = load i32, i32 addrspace(2)* @declared
  %r = call <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(%img %a, i32 %s, <2 x float> zeroinitializer)
  ret void
}

; An image that comes from a select stays.
; CHECK-LABEL: define void @selected(
; CHECK-NEXT: %i = select i1 %c, %opencl.image2d_ro_t addrspace(1)* %a, %opencl.image2d_ro_t addrspace(1)* %b
; CHECK-NEXT: %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %i)
define void @selected(%img %a, %img %b, i1 %c) {
  %i = select i1 %c, %img %a, %img %b
  %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%img %i)
  ret void
}

; A slot stored with two images has no single origin.
; CHECK-LABEL: define void @two_stores(
; CHECK: join:
; CHECK-NEXT: %i = load %opencl.image2d_ro_t addrspace(1)*, %opencl.image2d_ro_t addrspace(1)** %slot
; CHECK-NEXT: %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %i)
define void @two_stores(%img %a, %img %b, i1 %c) {
entry:
  %slot = alloca %img
  br i1 %c, label %then, label %else
then:
  store %img %a, %img* %slot
  br label %join
else:
  store %img %b, %img* %slot
  br label %join
join:
  %i = load %img, %img* %slot
  %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%img %i)
  ret void
}

; A slot that only ever holds what was loaded from it leads nowhere.
; CHECK-LABEL: define void @cycle(
; CHECK: %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%opencl.image2d_ro_t addrspace(1)* %i)
define void @cycle() {
  %slot = alloca %img
  %i = load %img, %img* %slot
  store %img %i, %img* %slot
  %w = call i32 @_Z15get_image_width14ocl_image2d_ro(%img %i)
  ret void
}
