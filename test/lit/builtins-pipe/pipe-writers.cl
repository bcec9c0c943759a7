// Pipe built-ins: each counter update and its packet copy happen under the
// pipe's own device mutex (lock 5), indices wrap by integer remainder, a
// pipe of capacity 0 fails, and reservation ids are compared by their low
// 32 bits.
// RUN: %vxc -O0 -cl-std=CL2.0 --print-module %s | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @producer(
// CHECK: [[CAPP:%.*]] = getelementptr inbounds %opencl.pipe, %opencl.pipe addrspace(1)* %p, i32 0, i32 4
// CHECK: [[CAP:%.*]] = load i32, i32 addrspace(1)* [[CAPP]]
// CHECK: call void @"::KVT:MutexLock"(i32 5)
// CHECK: [[FREE:%.*]] = load i32
// CHECK: icmp sgt i32 [[CAP]], 0
// CHECK: icmp sgt i32 [[FREE]], 0
// CHECK: [[W:%.*]] = load i32
// CHECK: store i32 %CpyLoad
// CHECK: [[N:%.*]] = add i32 [[W]], 1
// CHECK: urem i32 [[N]], [[CAP]]
// CHECK: sub i32 [[FREE]], 1
// CHECK: call void @"::KVT:MutexRelease"(i32 5)
// CHECK-NOT: fdiv
kernel void producer(__write_only pipe int p, global int *src) {
  write_pipe(p, &src[get_global_id(0)]);
}

// CHECK-LABEL: define {{.*}}spir_kernel void @valid(
// CHECK: [[R:%.*]] = phi i32 [ %{{.*}} ], [ -1, %entry ]
// CHECK: call void @"::KVT:MutexRelease"(i32 5)
// CHECK: icmp ne i32 [[R]], -1
kernel void valid(__read_only pipe int p, global int *out) {
  reserve_id_t id = reserve_read_pipe(p, 2);
  out[0] = is_valid_reserve_id(id);
  out[1] = get_pipe_max_packets(p) - get_pipe_num_packets(p);
}
