; clang-14's enqueue_kernel with a block the adapter cannot read (null,
; loaded from memory, a select of two blocks) fails its kernel saying so,
; not as an unknown built-in; the block literal as clang writes it compiles.
; RUN: %vxc %s | FileCheck %s --check-prefix=LITERAL
; RUN: sed 's/i8 addrspace(4)\* %3)$/i8 addrspace(4)* null)/' %s > %t.null.ll
; RUN: %not %vxc %t.null.ll | FileCheck %s
; RUN: sed 's/i8 addrspace(4)\* %3)$/i8 addrspace(4)* %loaded)/; s/^  ret void$/  ret void/' %s > %t.tmp.ll
; RUN: sed 's/^  %4 = call spir_func i32 @__enqueue_kernel_basic/  %loaded = load i8 addrspace(4)*, i8 addrspace(4)* addrspace(1)* @stored\n  %4 = call spir_func i32 @__enqueue_kernel_basic/' %t.tmp.ll > %t.load.ll
; RUN: %not %vxc %t.load.ll | FileCheck %s
; RUN: sed 's/i8 addrspace(4)\* %3)$/i8 addrspace(4)* %either)/' %s > %t.tmp2.ll
; RUN: sed 's/^  %4 = call spir_func i32 @__enqueue_kernel_basic/  %cond = icmp eq i32 %n, 0\n  %either = select i1 %cond, i8 addrspace(4)* %3, i8 addrspace(4)* null\n  %4 = call spir_func i32 @__enqueue_kernel_basic/' %t.tmp2.ll > %t.select.ll
; RUN: %not %vxc %t.select.ll | FileCheck %s

; LITERAL: hand-off parent: result 0
; LITERAL: result: success

; CHECK:     failed kernel: parent
; CHECK-NOT: Unknown builtin
; CHECK:     error: enqueue_kernel needs a block literal
; CHECK-NOT: Unknown builtin
; CHECK:     result: failure

target datalayout = "e-i64:64-v16:16-v24:32-v32:32-v48:64-v96:128-v192:256-v256:256-v512:512-v1024:1024"
target triple = "spir64-unknown-unknown"

%struct.ndrange_t = type { i32, [3 x i64], [3 x i64], [3 x i64] }
%opencl.queue_t = type opaque
%struct.__opencl_block_literal_generic = type { i32, i32, i8 addrspace(4)* }

@stored = addrspace(1) global i8 addrspace(4)* null

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @parent(i32 addrspace(1)* noundef %out, i32 noundef %n) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
entry:
  %out.addr = alloca i32 addrspace(1)*, align 8
  %n.addr = alloca i32, align 4
  %tmp = alloca %struct.ndrange_t, align 8
  %block = alloca <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>, align 8
  store i32 addrspace(1)* %out, i32 addrspace(1)** %out.addr, align 8, !tbaa !8
  store i32 %n, i32* %n.addr, align 4, !tbaa !12
  %call = call spir_func %opencl.queue_t* @_Z17get_default_queuev() #4
  call spir_func void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) align 8 %tmp, i64 noundef 1) #4
  %block.size = getelementptr inbounds <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>, <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>* %block, i32 0, i32 0
  store i32 28, i32* %block.size, align 8
  %block.align = getelementptr inbounds <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>, <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>* %block, i32 0, i32 1
  store i32 8, i32* %block.align, align 4
  %block.invoke = getelementptr inbounds <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>, <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>* %block, i32 0, i32 2
  store i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @__parent_block_invoke to i8*) to i8 addrspace(4)*), i8 addrspace(4)** %block.invoke, align 8
  %block.captured = getelementptr inbounds <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>, <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>* %block, i32 0, i32 3
  %0 = load i32 addrspace(1)*, i32 addrspace(1)** %out.addr, align 8, !tbaa !8
  store i32 addrspace(1)* %0, i32 addrspace(1)** %block.captured, align 8, !tbaa !8
  %block.captured1 = getelementptr inbounds <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>, <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>* %block, i32 0, i32 4
  %1 = load i32, i32* %n.addr, align 4, !tbaa !12
  store i32 %1, i32* %block.captured1, align 8, !tbaa !12
  %2 = bitcast <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>* %block to %struct.__opencl_block_literal_generic*
  %3 = addrspacecast %struct.__opencl_block_literal_generic* %2 to i8 addrspace(4)*
  %4 = call spir_func i32 @__enqueue_kernel_basic(%opencl.queue_t* %call, i32 0, %struct.ndrange_t* byval(%struct.ndrange_t) %tmp, i8 addrspace(4)* addrspacecast (i8* bitcast (void (i8 addrspace(4)*)* @__parent_block_invoke_kernel to i8*) to i8 addrspace(4)*), i8 addrspace(4)* %3)
  ret void
}

; Function Attrs: convergent
declare spir_func %opencl.queue_t* @_Z17get_default_queuev() #1

; Function Attrs: convergent
declare spir_func void @_Z10ndrange_1Dm(%struct.ndrange_t* sret(%struct.ndrange_t) align 8, i64 noundef) #1

; Function Attrs: convergent nounwind
define internal spir_func void @__parent_block_invoke(i8 addrspace(4)* noundef %.block_descriptor) #2 {
entry:
  %.block_descriptor.addr = alloca i8 addrspace(4)*, align 8
  store i8 addrspace(4)* %.block_descriptor, i8 addrspace(4)** %.block_descriptor.addr, align 8
  %block = bitcast i8 addrspace(4)* %.block_descriptor to <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }> addrspace(4)*
  %block.capture.addr = getelementptr inbounds <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>, <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }> addrspace(4)* %block, i32 0, i32 4
  %0 = load i32, i32 addrspace(4)* %block.capture.addr, align 8, !tbaa !12
  %block.capture.addr1 = getelementptr inbounds <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>, <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }> addrspace(4)* %block, i32 0, i32 3
  %1 = load i32 addrspace(1)*, i32 addrspace(1)* addrspace(4)* %block.capture.addr1, align 8, !tbaa !8
  %arrayidx = getelementptr inbounds i32, i32 addrspace(1)* %1, i64 0
  store i32 %0, i32 addrspace(1)* %arrayidx, align 4, !tbaa !12
  ret void
}

; Function Attrs: nounwind
define spir_kernel void @__parent_block_invoke_kernel(i8 addrspace(4)* %0) #3 {
entry:
  call spir_func void @__parent_block_invoke(i8 addrspace(4)* %0)
  ret void
}

declare spir_func i32 @__enqueue_kernel_basic(%opencl.queue_t*, i32, %struct.ndrange_t*, i8 addrspace(4)*, i8 addrspace(4)*)

attributes #0 = { convergent norecurse nounwind "frame-pointer"="none" "min-legal-vector-width"="0" "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { convergent "frame-pointer"="none" "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #2 = { convergent nounwind "frame-pointer"="none" "min-legal-vector-width"="0" "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { nounwind }
attributes #4 = { convergent }

!llvm.module.flags = !{!0}
!opencl.ocl.version = !{!1}
!opencl.spir.version = !{!1}
!llvm.ident = !{!2}

!0 = !{i32 1, !"wchar_size", i32 4}
!1 = !{i32 2, i32 0}
!2 = !{!"Debian clang version 14.0.6"}
!3 = !{i32 1, i32 0}
!4 = !{!"none", !"none"}
!5 = !{!"int*", !"int"}
!6 = !{!"", !""}
!7 = !{!"out", !"n"}
!8 = !{!9, !9, i64 0}
!9 = !{!"any pointer", !10, i64 0}
!10 = !{!"omnipotent char", !11, i64 0}
!11 = !{!"Simple C/C++ TBAA"}
!12 = !{!13, !13, i64 0}
!13 = !{!"int", !10, i64 0}
