; A load alias stands for local memory itself; a global one is read at the
; call (bound to local memory, its store wrote what local memory held); a
; local one stored to local memory is read whole before the first component
; is written; one that reads bytes as a wider lane fails the kernel, as a
; load would.
; RUN: %not %vxc --generator-only %s 2>&1 | FileCheck %s
; RUN: %vxc --run %S/Inputs/loadalias.run %S/Inputs/loadalias-global.ll | FileCheck %s --check-prefix=VALUE

define void @global_alias(float addrspace(1)* %p, float addrspace(1)* %o) {
  %v = call float @llvm.zrc.loadalias.f32.p1f32(float addrspace(1)* %p)
  store float %v, float addrspace(1)* %o
  ret void
}

define void @local_copy(<2 x i32> addrspace(3)* %l, <2 x i32> addrspace(1)* %o) {
  store <2 x i32> <i32 1, i32 2>, <2 x i32> addrspace(3)* %l
  %a = call <2 x i32> @llvm.zrc.loadalias.v2i32.p3v2i32(<2 x i32> addrspace(3)* %l)
  %l1 = getelementptr <2 x i32>, <2 x i32> addrspace(3)* %l, i32 1
  store <2 x i32> %a, <2 x i32> addrspace(3)* %l1
  ret void
}

define void @narrow(i8 addrspace(3)* %c, i32 addrspace(1)* %o) {
  store i8 1, i8 addrspace(3)* %c
  %w32 = bitcast i8 addrspace(3)* %c to i32 addrspace(3)*
  %w = call i32 @llvm.zrc.loadalias.i32.p3i32(i32 addrspace(3)* %w32)
  store i32 %w, i32 addrspace(1)* %o
  ret void
}

declare float @llvm.zrc.loadalias.f32.p1f32(float addrspace(1)*)
declare <2 x i32> @llvm.zrc.loadalias.v2i32.p3v2i32(<2 x i32> addrspace(3)*)
declare i32 @llvm.zrc.loadalias.i32.p3i32(i32 addrspace(3)*)

!opencl.kernels = !{!0, !1, !2}
!opencl.ocl.version = !{!3}
!0 = !{void (float addrspace(1)*, float addrspace(1)*)* @global_alias}
!1 = !{void (<2 x i32> addrspace(3)*, <2 x i32> addrspace(1)*)* @local_copy}
!2 = !{void (i8 addrspace(3)*, i32 addrspace(1)*)* @narrow}
!3 = !{i32 1, i32 2}

; CHECK: Reinterpreting private or local memory between elements of different sizes is not supported
; CHECK-LABEL: kernel global_alias
; CHECK:      load(186) r0.x___:f32 <- c0.yyyy:s32, c0.xxxx:s32
; CHECK-NEXT: store(187) <- {{.*}}, r0.xxxx:f32
; CHECK-LABEL: kernel local_copy
; CHECK:      mov(158) [[T:r[0-9]+]].x___:s32 <- mem0@q1[[[I:idx[0-9]+]]*2].xxxx:s32
; CHECK-NEXT: mov(158) [[T]]._y__:s32 <- mem0@q1[[[I]]*2].yyyy:s32
; CHECK-NEXT: mov(158) mem0@q1[{{idx[0-9]+}}*2].x___:s32 <- [[T]].xxxx:s32
; CHECK-NEXT: mov(158) mem0@q1[{{idx[0-9]+}}*2]._y__:s32 <- [[T]].yyyy:s32
; CHECK: failed kernel: narrow

; VALUE: buffer 1 float 1
; VALUE-NEXT: 0x1.4p+1
