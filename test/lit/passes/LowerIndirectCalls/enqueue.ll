; enqueue_kernel becomes launch code: each block a child kernel taking its
; captures and then its local pointers, shared by calls of the same block
; and by blocks whose bodies are the same; one launch function per
; signature; the children listed in the order they were made.
; RUN: %vx-opt -lower-indirect-calls -S %s | FileCheck %s
; RUN: %vx-opt -lower-indirect-calls -S %s | FileCheck %s --check-prefix=CHILD
; RUN: %vx-opt -lower-indirect-calls -S %s | FileCheck %s --check-prefix=LIST

target datalayout = "e-p:32:32"

%opencl.ndrange_t = type opaque
%opencl.queue_t = type opaque
%opencl.clk_event_t = type opaque
%cap = type { i8*, i32, i32, i8*, i8*, i32, i32 addrspace(1)* }
%none = type { i8*, i32, i32, i8*, i8* }

declare %opencl.ndrange_t* @_Z10ndrange_1Dj(i32)
declare i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(%opencl.queue_t*, i32, %opencl.ndrange_t*, i8*)
declare i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvPU3AS3vzEjz(%opencl.queue_t*, i32, %opencl.ndrange_t*, i8*, ...)
declare i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(%opencl.queue_t*, i32, %opencl.ndrange_t*, i32, %opencl.clk_event_t* addrspace(4)*, %opencl.clk_event_t* addrspace(4)*, i8*)

; Captures an i32 and a global pointer, takes two local pointers.
define internal void @locals(%cap* %l, i8 addrspace(3)* %a, i8 addrspace(3)* %b) {
  %vp = getelementptr inbounds %cap, %cap* %l, i32 0, i32 5
  %v = load i32, i32* %vp
  %op = getelementptr inbounds %cap, %cap* %l, i32 0, i32 6
  %o = load i32 addrspace(1)*, i32 addrspace(1)** %op
  %ai = bitcast i8 addrspace(3)* %a to i32 addrspace(3)*
  %bi = bitcast i8 addrspace(3)* %b to float addrspace(3)*
  store i32 %v, i32 addrspace(3)* %ai
  store float 1.0, float addrspace(3)* %bi
  store i32 %v, i32 addrspace(1)* %o
  ret void
}

define internal void @less(%cap* %l) {
  %vp = getelementptr inbounds %cap, %cap* %l, i32 0, i32 5
  %v = load i32, i32* %vp
  %op = getelementptr inbounds %cap, %cap* %l, i32 0, i32 6
  %o = load i32 addrspace(1)*, i32 addrspace(1)** %op
  %c = icmp slt i32 %v, 0
  %r = zext i1 %c to i32
  store i32 %r, i32 addrspace(1)* %o
  ret void
}

; The same body as @less: shares its child.
define internal void @less_again(%cap* %l) {
  %vp = getelementptr inbounds %cap, %cap* %l, i32 0, i32 5
  %v = load i32, i32* %vp
  %op = getelementptr inbounds %cap, %cap* %l, i32 0, i32 6
  %o = load i32 addrspace(1)*, i32 addrspace(1)** %op
  %c = icmp slt i32 %v, 0
  %r = zext i1 %c to i32
  store i32 %r, i32 addrspace(1)* %o
  ret void
}

; Differs from @less in the predicate only: a child of its own.
define internal void @greater(%cap* %l) {
  %vp = getelementptr inbounds %cap, %cap* %l, i32 0, i32 5
  %v = load i32, i32* %vp
  %op = getelementptr inbounds %cap, %cap* %l, i32 0, i32 6
  %o = load i32 addrspace(1)*, i32 addrspace(1)** %op
  %c = icmp sgt i32 %v, 0
  %r = zext i1 %c to i32
  store i32 %r, i32 addrspace(1)* %o
  ret void
}

define internal void @plain(%none* %l) {
  ret void
}

define void @fill(%cap* %lit, void (%cap*)* %f, i32 %v, i32 addrspace(1)* %o) {
  %f3 = getelementptr inbounds %cap, %cap* %lit, i32 0, i32 3
  %fi = bitcast void (%cap*)* %f to i8*
  store i8* %fi, i8** %f3
  ret void
}

; CHECK-LABEL: define void @parent(
; CHECK: %[[ID:.*]] = call i32 @"::KVT:GetKernelID"(void (i32, i32 addrspace(1)*, i32 addrspace(3)*, float addrspace(3)*)* @"::KVT::EnqueuedKernel")
; CHECK: call i32 @"::KVT:KernelEnqueue"(%opencl.queue_t* null, i32 1, %opencl.ndrange_t* %range_copy, i32 %[[ID]], i32 %v, i32 addrspace(1)* %o, i32 0, i32 %n)
; CHECK: %[[ID1:.*]] = call i32 @"::KVT:GetKernelID.6"(void (i32, i32 addrspace(1)*)* @"::KVT::EnqueuedKernel.1")
; CHECK: call i32 @"::KVT:KernelEnqueue.2"(%opencl.queue_t* null, i32 0, %opencl.ndrange_t* %{{.*}}, i32 %[[ID1]], i32 %v,
; CHECK: %[[ID2:.*]] = call i32 @"::KVT:GetKernelID.6"(void (i32, i32 addrspace(1)*)* @"::KVT::EnqueuedKernel.1")
; CHECK: call i32 @"::KVT:KernelEnqueue.2"(%opencl.queue_t* null, i32 0, %opencl.ndrange_t* %{{.*}}, i32 %[[ID2]], i32 7,
; CHECK: call i32 @"::KVT:GetKernelID.6"(void (i32, i32 addrspace(1)*)* @"::KVT::EnqueuedKernel.3")
; CHECK: call i32 @"::KVT:GetKernelID.7"(void ()* @"::KVT::EnqueuedKernel.4")
; CHECK: call i32 @"::KVT:KernelEnqueue.5"(%opencl.queue_t* null, i32 0, %opencl.ndrange_t* %{{.*}}, i32 %{{.*}})
; CHECK-NOT: _Z14enqueue_kernel
; CHECK: ret void
define void @parent(%opencl.queue_t* %q, i32 %v, i32 addrspace(1)* %o, i32 %n) {
  %r = call %opencl.ndrange_t* @_Z10ndrange_1Dj(i32 64)
  %l0 = alloca %cap
  %l0f3 = getelementptr inbounds %cap, %cap* %l0, i32 0, i32 3
  store i8* bitcast (void (%cap*, i8 addrspace(3)*, i8 addrspace(3)*)* @locals to i8*), i8** %l0f3
  %l0f5 = getelementptr inbounds %cap, %cap* %l0, i32 0, i32 5
  store i32 %v, i32* %l0f5
  %l0f6 = getelementptr inbounds %cap, %cap* %l0, i32 0, i32 6
  store i32 addrspace(1)* %o, i32 addrspace(1)** %l0f6
  %b0 = bitcast %cap* %l0 to i8*
  %e0 = call i32 (%opencl.queue_t*, i32, %opencl.ndrange_t*, i8*, ...) @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvPU3AS3vzEjz(%opencl.queue_t* %q, i32 1, %opencl.ndrange_t* %r, i8* %b0, i32 256, i32 %n)

  %l1 = alloca %cap
  %l1f3 = getelementptr inbounds %cap, %cap* %l1, i32 0, i32 3
  store i8* bitcast (void (%cap*)* @less to i8*), i8** %l1f3
  %l1f5 = getelementptr inbounds %cap, %cap* %l1, i32 0, i32 5
  store i32 %v, i32* %l1f5
  %l1f6 = getelementptr inbounds %cap, %cap* %l1, i32 0, i32 6
  store i32 addrspace(1)* %o, i32 addrspace(1)** %l1f6
  %b1 = bitcast %cap* %l1 to i8*
  %e1 = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(%opencl.queue_t* %q, i32 0, %opencl.ndrange_t* %r, i8* %b1)

  %l2 = alloca %cap
  %l2f3 = getelementptr inbounds %cap, %cap* %l2, i32 0, i32 3
  store i8* bitcast (void (%cap*)* @less_again to i8*), i8** %l2f3
  %l2f5 = getelementptr inbounds %cap, %cap* %l2, i32 0, i32 5
  store i32 7, i32* %l2f5
  %l2f6 = getelementptr inbounds %cap, %cap* %l2, i32 0, i32 6
  store i32 addrspace(1)* %o, i32 addrspace(1)** %l2f6
  %b2 = bitcast %cap* %l2 to i8*
  %e2 = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(%opencl.queue_t* %q, i32 0, %opencl.ndrange_t* %r, i8* %b2)

  %l3 = alloca %cap
  %l3f3 = getelementptr inbounds %cap, %cap* %l3, i32 0, i32 3
  store i8* bitcast (void (%cap*)* @greater to i8*), i8** %l3f3
  %l3f5 = getelementptr inbounds %cap, %cap* %l3, i32 0, i32 5
  store i32 %v, i32* %l3f5
  %l3f6 = getelementptr inbounds %cap, %cap* %l3, i32 0, i32 6
  store i32 addrspace(1)* %o, i32 addrspace(1)** %l3f6
  %b3 = bitcast %cap* %l3 to i8*
  %e3 = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(%opencl.queue_t* %q, i32 0, %opencl.ndrange_t* %r, i8* %b3)

  ; The event form with an empty list finds its block at operand 6.
  %l4 = alloca %none
  %l4f3 = getelementptr inbounds %none, %none* %l4, i32 0, i32 3
  store i8* bitcast (void (%none*)* @plain to i8*), i8** %l4f3
  %b4 = bitcast %none* %l4 to i8*
  %e4 = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(%opencl.queue_t* %q, i32 0, %opencl.ndrange_t* %r, i32 0, %opencl.clk_event_t* addrspace(4)* null, %opencl.clk_event_t* addrspace(4)* null, i8* %b4)
  ret void
}

; CHILD-LABEL: define {{.*}}void @"::KVT::EnqueuedKernel"(i32 %0, i32 addrspace(1)* %1, i32 addrspace(3)* noalias %2, float addrspace(3)* noalias %3)
; CHILD-NEXT: entry:
; CHILD-NEXT: %CallContext = alloca %cap
; CHILD-NEXT: %[[F5:.*]] = getelementptr inbounds %cap, %cap* %CallContext, i32 0, i32 5
; CHILD-NEXT: store i32 %0, i32* %[[F5]]
; CHILD-NEXT: %[[F6:.*]] = getelementptr inbounds %cap, %cap* %CallContext, i32 0, i32 6
; CHILD-NEXT: store i32 addrspace(1)* %1, i32 addrspace(1)** %[[F6]]
; CHILD-NEXT: %[[A:.*]] = bitcast i32 addrspace(3)* getelementptr inbounds ([64 x i32], [64 x i32] addrspace(3)* @"::KVT::EnqueueLocalMem", i32 0, i32 0) to i8 addrspace(3)*
; CHILD-NEXT: %[[B:.*]] = bitcast float addrspace(3)* %3 to i8 addrspace(3)*
; CHILD-NEXT: br label
; CHILD: bitcast i8 addrspace(3)* %[[A]] to i32 addrspace(3)*
; CHILD: bitcast i8 addrspace(3)* %[[B]] to float addrspace(3)*
; CHILD: ret void

; CHILD: define {{.*}}void @"::KVT::EnqueuedKernel.1"(i32 %0, i32 addrspace(1)* %1)
; CHILD: icmp slt
; CHILD: define {{.*}}void @"::KVT::EnqueuedKernel.3"(i32 %0, i32 addrspace(1)* %1)
; CHILD: icmp sgt

; The local-size operand 256 is the same in every launch: an array of 64
; i32 takes the parameter's place, and the launches pass 0 for it, which
; adds nothing to the child's local-memory count.
; LIST: @"::KVT::EnqueueLocalMem" = private addrspace(3) global [64 x i32] zeroinitializer
; LIST-NOT: EnqueueLocalMem
; LIST: call i32 @"::KVT:KernelEnqueue"({{.*}}, i32 %v, i32 addrspace(1)* %o, i32 0, i32 %n)
; LIST: define i32 @"::KVT:GetKernelID"(
; LIST: ret i32 0
; LIST: define i32 @"::KVT:GetKernelID.6"(
; LIST: ret i32 1
; LIST: ret i32 2
; LIST: define i32 @"::KVT:GetKernelID.7"(
; LIST: ret i32 3
; LIST: !opencl.enqueued_kernels = !{![[K0:[0-9]+]], ![[K1:[0-9]+]], ![[K2:[0-9]+]], ![[K3:[0-9]+]]}
; LIST: ![[K0]] = !{void (i32, i32 addrspace(1)*, i32 addrspace(3)*, float addrspace(3)*)* @"::KVT::EnqueuedKernel"}
; LIST: ![[K1]] = !{void (i32, i32 addrspace(1)*)* @"::KVT::EnqueuedKernel.1"}
; LIST: ![[K2]] = !{void (i32, i32 addrspace(1)*)* @"::KVT::EnqueuedKernel.3"}
; LIST: ![[K3]] = !{void ()* @"::KVT::EnqueuedKernel.4"}
