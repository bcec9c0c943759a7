; Events are not built: enqueue_marker would report success without waiting
; for its list or writing its event, so its function and every caller are
; refused by name, with or without a function pointer in the module.
; RUN: %vx-opt -lower-indirect-calls -S %s | FileCheck %s

%opencl.queue_t = type opaque
%opencl.clk_event_t = type opaque

declare i32 @_Z14enqueue_marker9ocl_queuejPU3AS4K12ocl_clkeventPU3AS4S0_(%opencl.queue_t*, i32, %opencl.clk_event_t* addrspace(4)*, %opencl.clk_event_t* addrspace(4)*)

; CHECK: define i32 @mark({{.*}}) #[[A:[0-9]+]]
define i32 @mark(%opencl.clk_event_t* addrspace(4)* %e) {
  %r = call i32 @_Z14enqueue_marker9ocl_queuejPU3AS4K12ocl_clkeventPU3AS4S0_(%opencl.queue_t* null, i32 1, %opencl.clk_event_t* addrspace(4)* %e, %opencl.clk_event_t* addrspace(4)* %e)
  ret i32 %r
}

; CHECK: define void @kernel({{.*}}) #[[A]]
define void @kernel(%opencl.clk_event_t* addrspace(4)* %e) {
  %r = call i32 @mark(%opencl.clk_event_t* addrspace(4)* %e)
  ret void
}

; CHECK: define void @other() {
define void @other() {
  ret void
}

; CHECK: attributes #[[A]] = { "vx-invalid"="Events are not built: the enqueue_marker call in mark would neither wait nor set its event" }
