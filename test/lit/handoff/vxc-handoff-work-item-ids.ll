; RUN: %vxc %s | FileCheck %s
; The whole road for a kernel that takes its global id from the target's
; work-item intrinsics: the local size is a work-group constant.
target triple = "spir64-unknown-unknown"

; CHECK: kernels: 1
; CHECK: hand-off vadd: result 0
; CHECK-NEXT: hardware code: {{[1-9][0-9]*}} bytes
; CHECK-NEXT: constant table: {{[1-9][0-9]*}} register entries, 0 memory entries
; CHECK-DAG: kind 1 (argument) a=0 b=0 c=0
; CHECK-DAG: kind 1 (argument) a=0 b=1 c=0
; CHECK-DAG: kind 1 (argument) a=2 b=0 c=0
; CHECK-DAG: kind 1 (argument) a=2 b=1 c=0
; CHECK-DAG: kind 13 (work-group constant) a=4 b=0 c=0
; CHECK: result: success

declare i32 @llvm.zrc.ugetlocalid(i32) #0
declare i32 @llvm.zrc.ugetlocalsize(i32) #0
declare i32 @llvm.zrc.ugetgroupid(i32) #0

define void @vadd(float addrspace(1)* %a, float addrspace(1)* %b,
                  float addrspace(1)* %c) {
entry:
  %lid = call i32 @llvm.zrc.ugetlocalid(i32 0)
  %lsz = call i32 @llvm.zrc.ugetlocalsize(i32 0)
  %grp = call i32 @llvm.zrc.ugetgroupid(i32 0)
  %base = mul i32 %grp, %lsz
  %gid = add i32 %base, %lid
  %pa = getelementptr inbounds float, float addrspace(1)* %a, i32 %gid
  %pb = getelementptr inbounds float, float addrspace(1)* %b, i32 %gid
  %pc = getelementptr inbounds float, float addrspace(1)* %c, i32 %gid
  %x = load float, float addrspace(1)* %pa, align 4
  %y = load float, float addrspace(1)* %pb, align 4
  %s = fadd float %x, %y
  store float %s, float addrspace(1)* %pc, align 4
  ret void
}

attributes #0 = { nounwind readnone willreturn nosync nofree }

!opencl.kernels = !{!0}
!opencl.ocl.version = !{!7}
!opencl.spir.version = !{!7}
!0 = !{void (float addrspace(1)*, float addrspace(1)*, float addrspace(1)*)* @vadd, !1, !2, !3, !4, !5, !6}
!1 = !{!"kernel_arg_addr_space", i32 1, i32 1, i32 1}
!2 = !{!"kernel_arg_access_qual", !"none", !"none", !"none"}
!3 = !{!"kernel_arg_type", !"float*", !"float*", !"float*"}
!4 = !{!"kernel_arg_type_qual", !"", !"", !""}
!5 = !{!"kernel_arg_name", !"a", !"b", !"c"}
!6 = !{!"kernel_arg_base_type", !"float*", !"float*", !"float*"}
!7 = !{i32 1, i32 2}
