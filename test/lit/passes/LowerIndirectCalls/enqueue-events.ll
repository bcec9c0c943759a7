; Events are not built: an enqueue that waits on events or asks for one
; fails its function and every caller (which inlining would carry it into)
; with a message naming the call, and the call stays. An empty list with no
; event asked for is lowered.
; RUN: %vx-opt -lower-indirect-calls -S %s 2>&1 | FileCheck %s

%opencl.ndrange_t = type opaque
%opencl.queue_t = type opaque
%opencl.clk_event_t = type opaque
%none = type { i8*, i32, i32, i8*, i8* }

declare %opencl.ndrange_t* @_Z10ndrange_1Dj(i32)
declare i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(%opencl.queue_t*, i32, %opencl.ndrange_t*, i32, %opencl.clk_event_t* addrspace(4)*, %opencl.clk_event_t* addrspace(4)*, i8*)

define internal void @plain(%none* %l) {
  ret void
}

; CHECK-LABEL: define i32 @waits(
; CHECK: call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(
; CHECK: define i32 @returns({{.*}}) #[[RET:[0-9]+]]
; CHECK: call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(
; CHECK: define void @kernel({{.*}}) #[[RET]]
; CHECK-LABEL: define i32 @empty(
; CHECK-NOT: _Z14enqueue_kernel
; CHECK: ret i32
define i32 @waits(i32 %n, %opencl.clk_event_t* addrspace(4)* %list) #0 {
  %r = call %opencl.ndrange_t* @_Z10ndrange_1Dj(i32 64)
  %l = alloca %none
  %f3 = getelementptr inbounds %none, %none* %l, i32 0, i32 3
  store i8* bitcast (void (%none*)* @plain to i8*), i8** %f3
  %b = bitcast %none* %l to i8*
  %e = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(%opencl.queue_t* null, i32 0, %opencl.ndrange_t* %r, i32 %n, %opencl.clk_event_t* addrspace(4)* %list, %opencl.clk_event_t* addrspace(4)* null, i8* %b)
  ret i32 %e
}

define i32 @returns(%opencl.clk_event_t* addrspace(4)* %event) {
  %r = call %opencl.ndrange_t* @_Z10ndrange_1Dj(i32 64)
  %l = alloca %none
  %f3 = getelementptr inbounds %none, %none* %l, i32 0, i32 3
  store i8* bitcast (void (%none*)* @plain to i8*), i8** %f3
  %b = bitcast %none* %l to i8*
  %e = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(%opencl.queue_t* null, i32 0, %opencl.ndrange_t* %r, i32 0, %opencl.clk_event_t* addrspace(4)* null, %opencl.clk_event_t* addrspace(4)* %event, i8* %b)
  ret i32 %e
}

define void @kernel(%opencl.clk_event_t* addrspace(4)* %event) {
  %e = call i32 @returns(%opencl.clk_event_t* addrspace(4)* %event)
  ret void
}

define i32 @empty() {
  %r = call %opencl.ndrange_t* @_Z10ndrange_1Dj(i32 64)
  %l = alloca %none
  %f3 = getelementptr inbounds %none, %none* %l, i32 0, i32 3
  store i8* bitcast (void (%none*)* @plain to i8*), i8** %f3
  %b = bitcast %none* %l to i8*
  %e = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(%opencl.queue_t* null, i32 0, %opencl.ndrange_t* %r, i32 0, %opencl.clk_event_t* addrspace(4)* null, %opencl.clk_event_t* addrspace(4)* null, i8* %b)
  ret i32 %e
}

attributes #0 = { nounwind }

; CHECK-DAG: "vx-invalid"="Events are not built: the enqueue_kernel call (_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE) in waits has a wait list or asks for an event"
; CHECK-DAG: attributes #[[RET]] = { "vx-invalid"="Events are not built: the enqueue_kernel call ({{.*}}) in returns has a wait list or asks for an event" }
