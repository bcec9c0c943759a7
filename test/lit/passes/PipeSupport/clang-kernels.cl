// clang-14's pipe kernels: pipe arguments become the pipe object in global
// memory, the built-ins take it with the packet's own type, and reservation
// ids reach them as i32 and come back as clang's pointers (the byte address
// of word id, which the generator's private offsets keep).
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL2.0 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -pipe-support -verify -S %t.ll | FileCheck %s

// CHECK: %opencl.pipe = type <{ i64, i32, i32, i32, i32, i32 }>
// CHECK-NOT: WG_RESERVE
// CHECK-DAG: declare {{.*}}i32 @_Z10write_pipe{{.*}}(%opencl.pipe addrspace(1)*, i32 addrspace(1)*)
// CHECK-DAG: declare {{.*}}i32 @_Z9read_pipe{{.*}}(%opencl.pipe addrspace(1)*, i32*)
// CHECK-DAG: declare {{.*}}i32 @_Z9read_pipe{{.*}}(%opencl.pipe addrspace(1)*, <4 x float>*)
// CHECK-DAG: declare {{.*}}i32 @_Z17reserve_read_pipe{{.*}}(%opencl.pipe addrspace(1)*, i32)
// CHECK-DAG: declare {{.*}}i32 @_Z9read_pipe{{.*}}(%opencl.pipe addrspace(1)*, i32, i32, i32*)
// CHECK-DAG: declare {{.*}}void @_Z16commit_read_pipe{{.*}}(%opencl.pipe addrspace(1)*, i32)
// CHECK-DAG: declare {{.*}}i32 @_Z20get_pipe_num_packets{{.*}}(%opencl.pipe addrspace(1)*)

// CHECK-LABEL: define {{.*}}spir_kernel void @producer(%opencl.pipe addrspace(1)* %p, i32 addrspace(1)* {{.*}}%src)
// CHECK: call spir_func i32 @_Z10write_pipe{{.*}}(%opencl.pipe addrspace(1)* %{{.*}}, i32 addrspace(1)* %arrayidx)
kernel void producer(__write_only pipe int p, global int *src) {
  write_pipe(p, &src[get_global_id(0)]);
}

// CHECK-LABEL: define {{.*}}spir_kernel void @consumer(%opencl.pipe addrspace(1)* %p, i32 addrspace(1)* {{.*}}%dst, %opencl.pipe addrspace(1)* %q)
// CHECK: call spir_func i32 @_Z9read_pipe{{.*}}(%opencl.pipe addrspace(1)* %{{.*}}, i32* %v)
// CHECK: [[RID:%.*]] = call spir_func i32 @_Z17reserve_read_pipe
// CHECK: [[WIDE:%.*]] = sext i32 [[RID]] to i64
// CHECK: [[BYTES:%.*]] = shl i64 [[WIDE]], 2
// CHECK: inttoptr i64 [[BYTES]] to %opencl.reserve_id_t*
// CHECK: [[P:%.*]] = ptrtoint %opencl.reserve_id_t* %{{.*}} to i64
// CHECK: [[L:%.*]] = trunc i64 [[P]] to i32
// CHECK: [[ID:%.*]] = ashr i32 [[L]], 2
// CHECK: call spir_func i32 @_Z9read_pipe{{.*}}(%opencl.pipe addrspace(1)* %{{.*}}, i32 [[ID]], i32 1, i32* %v)
kernel void consumer(__read_only pipe int p, global int *dst,
                     __read_only pipe float4 q) {
  int v = -7;
  float4 f;
  int r = read_pipe(p, &v);
  reserve_id_t id = reserve_read_pipe(p, 2);
  if (is_valid_reserve_id(id)) {
    read_pipe(p, id, 1, &v);
    commit_read_pipe(p, id);
  }
  read_pipe(q, &f);
  dst[get_global_id(0)] = r + v + get_pipe_num_packets(p) + (int)f.x;
}

// The pipe arguments are in the global address space.
// CHECK: !opencl.kernels = !{![[K1:[0-9]+]], ![[K2:[0-9]+]]}
// CHECK: ![[K1]] = !{void (%opencl.pipe addrspace(1)*, i32 addrspace(1)*)* @producer, ![[AS1:[0-9]+]],
// CHECK: ![[AS1]] = !{!"kernel_arg_addr_space", i32 1, i32 1}
// CHECK: ![[K2]] = !{void ({{.*}})* @consumer, ![[AS2:[0-9]+]],
// CHECK: ![[AS2]] = !{!"kernel_arg_addr_space", i32 1, i32 1, i32 1}
