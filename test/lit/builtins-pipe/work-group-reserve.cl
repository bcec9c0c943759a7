// Work-group reservations: the first work-item reserves under the pipe's
// mutex and hands the id on through the local slots, every work-item reads
// it after the barrier and toggles its own private slot index. The private
// module global compiles whole.
// RUN: %vxc -O0 -cl-std=CL2.0 --print-module %s | FileCheck %s
// RUN: %vxc -cl-std=CL2.0 %s | FileCheck %s --check-prefix=VXC

// CHECK-DAG: @"::KVT::LOCAL::WG_RESERVE" = internal addrspace(3) global [2 x i32] undef
// CHECK-DAG: @"::KVT::WG_RESERVE_INDEX" = internal global i32 0
// CHECK-LABEL: define private {{.*}}@_Z29work_group_reserve_write_pipe
// CHECK: [[IDX:%.*]] = load i32, i32* %3
// CHECK: [[SLOT:%.*]] = getelementptr i32, i32 addrspace(3)* %{{.*}}, i32 [[IDX]]
// CHECK: icmp eq i32 %{{.*}}, 0
// CHECK: call void @"::KVT:MutexLock"(i32 5)
// CHECK: call void @_Z7barrieri(i32 3)
// CHECK: [[RID:%.*]] = load i32, i32 addrspace(3)* [[SLOT]]
// CHECK: [[FIRST:%.*]] = icmp eq i32 [[IDX]], 0
// CHECK: [[NEXT:%.*]] = select i1 [[FIRST]], i32 1, i32 0
// CHECK: store i32 [[NEXT]], i32* %3
// CHECK: ret i32 [[RID]]
// CHECK: call void @"::KVT:MutexRelease"(i32 5)
// CHECK: store i32 %{{.*}}, i32 addrspace(3)* [[SLOT]]

// VXC: hand-off wg: result 0
kernel void wg(__write_only pipe int p, global int *out) {
  reserve_id_t a = work_group_reserve_write_pipe(p, 2);
  reserve_id_t b = work_group_reserve_write_pipe(p, 2);
  out[get_global_id(0)] = is_valid_reserve_id(a) + is_valid_reserve_id(b);
  work_group_commit_write_pipe(p, a);
  work_group_commit_write_pipe(p, b);
}
