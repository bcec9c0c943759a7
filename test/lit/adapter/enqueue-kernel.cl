// vx-opt --adapt turns clang-14's device-side enqueue into the library's
// form: ndrange_ND returning the opaque object, a mangled enqueue_kernel
// whose block literal holds the invoke in field 3 and the captures from
// field 5, and an invoke that takes that literal first.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL2.0 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -S %t.ll | FileCheck %s
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s --check-prefix=VXC

kernel void parent(global int *out, int n) {
  queue_t q = get_default_queue();
  ndrange_t r = ndrange_1D(100, 32);
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, r,
                 ^{ out[get_global_id(0)] = n; });
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, r,
                 ^(local void *p) {
                   ((local int *)p)[0] = n;
                   out[0] = ((local int *)p)[0];
                 },
                 256u);
}

kernel void events(global int *out) {
  size_t g[2] = {8, 4}, l[2] = {4, 2};
  ndrange_t r = ndrange_2D(g, l);
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, r, 0, 0, 0,
                 ^{ out[1] = 7; });
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, r, 0, 0, 0,
                 ^(local void *a, local void *b) {
                   *(local int *)a = 1;
                   *(local int *)b = 2;
                 },
                 16u, 32u);
}

// CHECK-NOT: __enqueue_kernel
// CHECK-NOT: _block_invoke_kernel
// CHECK: %opencl.ndrange_t = type opaque

// CHECK-LABEL: define {{.*}}spir_kernel void @parent(
// CHECK-DAG: %[[L1:.*]] = alloca { i8*, i32, i32, i8*, i8*, i32 addrspace(1)*, i32 }
// CHECK-DAG: %[[L0:.*]] = alloca { i8*, i32, i32, i8*, i8*, i32 addrspace(1)*, i32 }
// CHECK: %[[R:.*]] = call spir_func %opencl.ndrange_t* @_Z10ndrange_1Dmm(i64 100, i64 32)
// CHECK: %[[SLOT:.*]] = bitcast %struct.ndrange_t* %r to %opencl.ndrange_t**
// CHECK: store %opencl.ndrange_t* %[[R]], %opencl.ndrange_t** %[[SLOT]]
// CHECK: %[[O0:.*]] = load %opencl.ndrange_t*, %opencl.ndrange_t**
// CHECK: %[[I0:.*]] = getelementptr inbounds {{.*}} %[[L0]], i32 0, i32 3
// CHECK: store i8* bitcast ({{.*}} @__parent_block_invoke.literal to i8*), i8** %[[I0]]
// CHECK: %[[C0:.*]] = load i32 addrspace(1)*, i32 addrspace(1)** %
// CHECK: %[[F5:.*]] = getelementptr inbounds {{.*}} %[[L0]], i32 0, i32 5
// CHECK: store i32 addrspace(1)* %[[C0]], i32 addrspace(1)** %[[F5]]
// CHECK: %[[C1:.*]] = load i32, i32* %
// CHECK: %[[F6:.*]] = getelementptr inbounds {{.*}} %[[L0]], i32 0, i32 6
// CHECK: store i32 %[[C1]], i32* %[[F6]]
// CHECK: %[[B0:.*]] = bitcast {{.*}} %[[L0]] to i8*
// CHECK: call spir_func i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(%opencl.queue_t* %{{.*}}, i32 0, %opencl.ndrange_t* %[[O0]], i8* %[[B0]])
// CHECK: %[[SIZE:.*]] = load i64, i64* %
// CHECK: store i8* bitcast ({{.*}} @__parent_block_invoke_2.literal to i8*)
// CHECK: call spir_func i32 (%opencl.queue_t*, i32, %opencl.ndrange_t*, i8*, ...) @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvPU3AS3vzEjz(%opencl.queue_t* %{{.*}}, i32 1, %opencl.ndrange_t* %{{.*}}, i8* %{{.*}}, i64 %[[SIZE]])

// CHECK-LABEL: define {{.*}}spir_kernel void @events(
// CHECK: call spir_func %opencl.ndrange_t* @_Z10ndrange_2DPKmS0_(i64* %{{.*}}, i64* %{{.*}})
// CHECK: call spir_func i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvvE(%opencl.queue_t* %{{.*}}, i32 0, %opencl.ndrange_t* %{{.*}}, i32 0, %opencl.clk_event_t* addrspace(4)* null, %opencl.clk_event_t* addrspace(4)* null, i8* %{{.*}})
// CHECK: %[[A:.*]] = load i64, i64* %
// CHECK: %[[B:.*]] = load i64, i64* %
// CHECK: call spir_func i32 (%opencl.queue_t*, i32, %opencl.ndrange_t*, i32, %opencl.clk_event_t* addrspace(4)*, %opencl.clk_event_t* addrspace(4)*, i8*, ...) @_Z14enqueue_kernel9ocl_queuei9ndrange_tjPU3AS4K12ocl_clkeventPU3AS412ocl_clkeventU13block_pointerFvPU3AS3vzEjz({{.*}}, i32 0, %opencl.clk_event_t* addrspace(4)* null, %opencl.clk_event_t* addrspace(4)* null, i8* %{{.*}}, i64 %[[A]], i64 %[[B]])

// CHECK: declare spir_func %opencl.ndrange_t* @_Z10ndrange_1Dmm(i64, i64)

// CHECK-LABEL: define internal spir_func void @__parent_block_invoke.literal({ i8*, i32, i32, i8*, i8*, i32 addrspace(1)*, i32 }* %0)
// CHECK: %block = alloca <{ i32, i32, i8 addrspace(4)*, i32 addrspace(1)*, i32 }>
// CHECK: getelementptr inbounds { {{.*}} }* %0, i32 0, i32 5
// CHECK: getelementptr inbounds <{ {{.*}} }>* %block, i32 0, i32 3
// CHECK: getelementptr inbounds { {{.*}} }* %0, i32 0, i32 6
// CHECK: getelementptr inbounds <{ {{.*}} }>* %block, i32 0, i32 4
// CHECK: %[[G:.*]] = addrspacecast <{ {{.*}} }>* %block to i8 addrspace(4)*
// CHECK: call spir_func void @__parent_block_invoke(i8 addrspace(4)* %[[G]])

// CHECK-LABEL: define internal spir_func void @__parent_block_invoke_2.literal({{.*}}* %0, i8 addrspace(3)* %1)
// CHECK: call spir_func void @__parent_block_invoke_2(i8 addrspace(4)* %{{.*}}, i8 addrspace(3)* %1)

// CHECK-LABEL: define internal spir_func void @__events_block_invoke_2.literal({ i8*, i32, i32, i8*, i8* }* %0, i8 addrspace(3)* %1, i8 addrspace(3)* %2)
// CHECK: call spir_func void @__events_block_invoke_2(i8 addrspace(4)* %{{.*}}, i8 addrspace(3)* %1, i8 addrspace(3)* %2)

// CHECK: !opencl.kernels = !{![[K0:[0-9]+]], ![[K1:[0-9]+]]}
// CHECK: ![[K0]] = !{void (i32 addrspace(1)*, i32)* @parent,
// CHECK: ![[K1]] = !{void (i32 addrspace(1)*)* @events,

// The whole compile: the four children (the two event forms have empty
// lists) are kernels of their own, generated before their parents.
// VXC: kernels: 6
// VXC-COUNT-4: hand-off ::KVT::EnqueuedKernel{{.*}}: result 0
// VXC: hand-off events: result 0
// VXC: hand-off parent: result 0
// VXC: result: success
