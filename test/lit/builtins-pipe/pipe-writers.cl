// Pipe built-ins: each counter update and its packet copy happen under the
// pipe's own device mutex (lock 5), indices wrap by integer remainder, a
// pipe of capacity 0 fails, a packet becomes readable at its commit, and
// reservation ids are compared as the i32 they stand for.
// RUN: %vxc -O0 -cl-std=CL2.0 --print-module %s | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @producer(
// CHECK: [[CAPP:%.*]] = getelementptr inbounds %opencl.pipe, %opencl.pipe addrspace(1)* %p, i32 0, i32 4
// CHECK: [[CAP:%.*]] = load i32, i32 addrspace(1)* [[CAPP]]
// CHECK: call void @"::KVT:MutexLock"(i32 5)
// CHECK: [[FREE:%.*]] = load i32
// CHECK: icmp sgt i32 [[CAP]], 0
// CHECK: icmp sge i32 [[FREE]], 1
// CHECK: [[W:%.*]] = load i32
// CHECK: [[N:%.*]] = add i32 [[W]], 1
// CHECK: urem i32 [[N]], [[CAP]]
// CHECK: sub i32 [[FREE]], 1
// The slot's reservation word lies before the packets: one packet, pending.
// CHECK: [[BACK:%.*]] = sub i32 [[W]], [[CAP]]
// CHECK: [[WORD:%.*]] = getelementptr i32, i32 addrspace(1)* %{{.*}}, i32 [[BACK]]
// CHECK: store i32 1, i32 addrspace(1)* [[WORD]]
// CHECK: store i32 %CpyLoad
// The commit marks the word, then takes in the committed words that follow
// the readable packets (read index + committed), counting them in field 5.
// CHECK: or i32 %{{.*}}, -2147483648
// CHECK: [[DONEP:%.*]] = getelementptr inbounds %opencl.pipe, %opencl.pipe addrspace(1)* %p, i32 0, i32 5
// CHECK: [[LOOP:[0-9]+]]:
// CHECK: [[COUNT:%.*]] = phi i32
// CHECK: br label %[[LOOP]]
// CHECK: store i32 [[COUNT]], i32 addrspace(1)* [[DONEP]]
// CHECK: call void @"::KVT:MutexRelease"(i32 5)
// CHECK-NOT: fdiv
kernel void producer(__write_only pipe int p, global int *src) {
  write_pipe(p, &src[get_global_id(0)]);
}

// CHECK-LABEL: define {{.*}}spir_kernel void @valid(
// CHECK: [[R:%.*]] = phi i32 [ %{{.*}} ], [ -1, %entry ]
// CHECK: call void @"::KVT:MutexRelease"(i32 5)
// CHECK: [[WIDE:%.*]] = sext i32 [[R]] to i64
// CHECK: shl i64 [[WIDE]], 2
// CHECK: [[ID:%.*]] = ashr i32 %{{.*}}, 2
// CHECK: icmp ne i32 [[ID]], -1
kernel void valid(__read_only pipe int p, global int *out) {
  reserve_id_t id = reserve_read_pipe(p, 2);
  out[0] = is_valid_reserve_id(id);
  out[1] = get_pipe_max_packets(p) - get_pipe_num_packets(p);
}
