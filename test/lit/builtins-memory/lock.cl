// The platform lock: mutex 4 around the protocol, sequentially consistent
// flag, turn and reads; the mutex calls reach the generator's mutex
// instructions.
// RUN: %vxc --print-module %s | FileCheck %s

void __KVT_PLATFORM_LOCK(void);
void __KVT_PLATFORM_UNLOCK(void);

kernel void twice(global int *c) {
  __KVT_PLATFORM_LOCK();
  c[0] += 1;
  __KVT_PLATFORM_UNLOCK();
  __KVT_PLATFORM_LOCK();
  c[1] += 1;
  __KVT_PLATFORM_UNLOCK();
}

// CHECK-LABEL: kernel twice
// CHECK:       mutex.lock(192) <- imm(0x00000004).xxxx
// CHECK:       mutex.release(193) <- imm(0x00000004).xxxx
// CHECK:       result: success
// CHECK:       call void @__KVT_MutexLock(i32 4)
// CHECK:       atomicrmw volatile add i32 addrspace(1)* {{.*}}, i32 1 monotonic
// CHECK:       store atomic volatile i32 1, {{.*}} seq_cst
// CHECK:       store atomic volatile i32 1, {{.*}} seq_cst
// CHECK:       load atomic volatile i32, {{.*}} seq_cst
// CHECK:       atomicrmw volatile min i32 addrspace(1)* {{.*}}, i32 0 monotonic
// CHECK:       call void @__KVT_MutexRelease(i32 4)
