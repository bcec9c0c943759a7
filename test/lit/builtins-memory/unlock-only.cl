// Releasing alone adds no lock record; waiting is one barrier with both
// fence flags whatever the events; prefetch writes nothing.
// RUN: %vxc --print-module %s | FileCheck %s

void __KVT_PLATFORM_UNLOCK(void);

kernel void k(global int *c, local int *l) {
  event_t e = async_work_group_copy(l, c, 16, 0);
  prefetch(c, 4);
  wait_group_events(1, &e);
  c[get_local_id(0)] = l[0];
  __KVT_PLATFORM_UNLOCK();
}

// CHECK:     result: success
// CHECK-NOT: DEVICE::LOCK::STATUS{{.*}} global
// CHECK:     call void @_Z7barrieri(i32 3)
// CHECK-NOT: call void @_Z7barrieri
// CHECK:     call void @__KVT_MutexRelease(i32 4)
