// clang-14's C11 atomics at OpenCL C 3.0 become atomic instructions with the
// call's order (after the adapter's renumbering) and scope; the implicit
// forms are sequentially consistent at device scope, unsigned min compares
// unsigned, and atomic_init is a plain store.
// RUN: %clang -cc1 -triple spir64-unknown-unknown -cl-std=CL3.0 -finclude-default-header -cl-kernel-arg-info -cl-ext=-cl_khr_fp64,-__opencl_c_fp64 -emit-llvm -O2 -disable-llvm-passes %s -o %t.ll
// RUN: %vx-opt --adapt -atomic-func-support -verify -S %t.ll | FileCheck %s

// CHECK-LABEL: define {{.*}}spir_kernel void @k(
// CHECK: store i32 0, i32 addrspace(3)* @k.l, align 4{{$}}
// CHECK: atomicrmw add i32 addrspace(3)* @k.l, i32 1 monotonic, align 4, !KVT\3A\3AMemoryScope ![[WG:[0-9]+]]
// CHECK: atomicrmw add i32 addrspace(1)* %{{.*}}, i32 1 seq_cst, align 4, !KVT\3A\3AMemoryScope ![[DEV:[0-9]+]]
// CHECK: load atomic i32, i32 addrspace(1)* %{{.*}} acquire, align 4, !KVT\3A\3AMemoryScope ![[DEV]]
// CHECK: store atomic i32 3, i32 addrspace(1)* %{{.*}} release, align 4, !KVT\3A\3AMemoryScope ![[DEV]]
// CHECK: %[[E:.*]] = load i32, i32* %e, align 4
// CHECK: %[[CX:.*]] = cmpxchg i32 addrspace(1)* %{{.*}}, i32 %[[E]], i32 2 acq_rel acquire, align 4, !KVT\3A\3AMemoryScope ![[WG]]
// CHECK: %[[OLD:.*]] = extractvalue { i32, i1 } %[[CX]], 0
// CHECK: icmp eq i32 %[[E]], %[[OLD]]
// CHECK: store atomic i32 %[[OLD]], i32* %e monotonic, align 4
// CHECK: atomicrmw umin i32 addrspace(1)* %{{.*}}, i32 3 seq_cst
// CHECK: atomicrmw min i32 addrspace(1)* %{{.*}}, i32 -3 release
// CHECK: atomicrmw xchg i32 addrspace(1)* %{{.*}}, i32 5 acq_rel
// CHECK: atomicrmw xor i32 addrspace(1)* %{{.*}}, i32 6 seq_cst
// CHECK: %[[FLAG:.*]] = atomicrmw xchg i32 addrspace(1)* %{{.*}}, i32 1 seq_cst
// CHECK: trunc i32 %[[FLAG]] to i1
// CHECK: store atomic i32 0, i32 addrspace(1)* %{{.*}} release, align 4
// CHECK-NOT: call {{.*}}@_Z{{[0-9]+}}atomic_
// CHECK: ret void
// CHECK: ![[WG]] = !{i32 1}
// CHECK: ![[DEV]] = !{i32 2}
__kernel void k(__global atomic_int *g, __global int *out,
                __global atomic_uint *u, __global atomic_flag *f) {
  __local atomic_int l;
  if (get_local_id(0) == 0)
    atomic_init(&l, 0);
  barrier(CLK_LOCAL_MEM_FENCE);
  atomic_fetch_add_explicit(&l, 1, memory_order_relaxed,
                            memory_scope_work_group);
  atomic_fetch_add(g, 1);
  out[0] = atomic_load_explicit(g, memory_order_acquire);
  atomic_store_explicit(g, 3, memory_order_release);
  int e = 1;
  out[1] = atomic_compare_exchange_strong_explicit(
      g, &e, 2, memory_order_acq_rel, memory_order_acquire,
      memory_scope_work_group);
  out[2] = e;
  atomic_fetch_min(u, 3u);
  atomic_fetch_min_explicit(g, -3, memory_order_release);
  atomic_exchange_explicit(g, 5, memory_order_acq_rel);
  atomic_fetch_xor(g, 6);
  out[3] = atomic_flag_test_and_set(f);
  atomic_flag_clear_explicit(f, memory_order_release);
}
