; Orders the operation cannot take are clamped (a load acquires, a store
; releases, a failure neither releases nor writes), orders and scopes that
; are not constants are the strongest, the write-back into *expected is
; relaxed, and floats are exchanged and compared by their bits.
; RUN: %vx-opt -atomic-func-support -verify -S %s | FileCheck %s

declare i32 @_Z11atomic_loadPU3AS1VU7_Atomici(i32 addrspace(1)*)
declare i32 @_Z20atomic_load_explicitPU3AS1VU7_Atomici12memory_order12memory_scope(i32 addrspace(1)*, i32, i32)
declare void @_Z21atomic_store_explicitPU3AS1VU7_Atomicii12memory_order(i32 addrspace(1)*, i32, i32)
declare i32 @_Z25atomic_fetch_max_explicitPU3AS1VU7_Atomicjj12memory_order(i32 addrspace(1)*, i32, i32)
declare i16 @_Z16atomic_fetch_minPU3AS1VU7_Atomicss(i16 addrspace(1)*, i16)
declare i32 @_Z15atomic_fetch_orPU3AS1VU7_Atomicii(i32 addrspace(1)*, i32)
declare zeroext i1 @_Z37atomic_compare_exchange_weak_explicitPU3AS1VU7_AtomiciPii12memory_orderS4_(i32 addrspace(1)*, i32*, i32, i32, i32)
declare zeroext i1 @_Z30atomic_compare_exchange_strongPU3AS3VU7_AtomicfPff(float addrspace(3)*, float*, float)

; CHECK-LABEL: define void @orders(
define void @orders(i32 addrspace(1)* %p, i16 addrspace(1)* %h, i32 %o, i32 %s, i32* %e) {
; CHECK: load atomic i32, i32 addrspace(1)* %p seq_cst, align 4, !KVT\3A\3AMemoryScope ![[DEV:[0-9]+]]
  %a = call i32 @_Z11atomic_loadPU3AS1VU7_Atomici(i32 addrspace(1)* %p)
; CHECK: load atomic i32, i32 addrspace(1)* %p monotonic, align 4, !KVT\3A\3AMemoryScope ![[WG:[0-9]+]]
  %b = call i32 @_Z20atomic_load_explicitPU3AS1VU7_Atomici12memory_order12memory_scope(i32 addrspace(1)* %p, i32 0, i32 1)
; CHECK: load atomic i32, i32 addrspace(1)* %p acquire, align 4
  %c = call i32 @_Z20atomic_load_explicitPU3AS1VU7_Atomici12memory_order12memory_scope(i32 addrspace(1)* %p, i32 2, i32 1)
; CHECK: load atomic i32, i32 addrspace(1)* %p acquire, align 4
  %d = call i32 @_Z20atomic_load_explicitPU3AS1VU7_Atomici12memory_order12memory_scope(i32 addrspace(1)* %p, i32 3, i32 1)
; CHECK: load atomic i32, i32 addrspace(1)* %p seq_cst, align 4, !KVT\3A\3AMemoryScope ![[DEV]]
  %f = call i32 @_Z20atomic_load_explicitPU3AS1VU7_Atomici12memory_order12memory_scope(i32 addrspace(1)* %p, i32 %o, i32 %s)
; CHECK: store atomic i32 1, i32 addrspace(1)* %p release, align 4
  call void @_Z21atomic_store_explicitPU3AS1VU7_Atomicii12memory_order(i32 addrspace(1)* %p, i32 1, i32 1)
; CHECK: store atomic i32 2, i32 addrspace(1)* %p release, align 4
  call void @_Z21atomic_store_explicitPU3AS1VU7_Atomicii12memory_order(i32 addrspace(1)* %p, i32 2, i32 3)
; CHECK: store atomic i32 3, i32 addrspace(1)* %p seq_cst, align 4
  call void @_Z21atomic_store_explicitPU3AS1VU7_Atomicii12memory_order(i32 addrspace(1)* %p, i32 3, i32 7)
; CHECK: atomicrmw umax i32 addrspace(1)* %p, i32 4 acquire
  %g = call i32 @_Z25atomic_fetch_max_explicitPU3AS1VU7_Atomicjj12memory_order(i32 addrspace(1)* %p, i32 4, i32 1)
; CHECK: atomicrmw min i16 addrspace(1)* %h, i16 5 seq_cst
  %i = call i16 @_Z16atomic_fetch_minPU3AS1VU7_Atomicss(i16 addrspace(1)* %h, i16 5)
; CHECK: atomicrmw or i32 addrspace(1)* %p, i32 6 seq_cst
  %j = call i32 @_Z15atomic_fetch_orPU3AS1VU7_Atomicii(i32 addrspace(1)* %p, i32 6)
; CHECK: %[[E:.*]] = load i32, i32* %e, align 4
; CHECK: cmpxchg weak i32 addrspace(1)* %p, i32 %[[E]], i32 7 acquire monotonic, align 4, !KVT\3A\3AMemoryScope ![[DEV]]
; CHECK: store atomic i32 %{{.*}}, i32* %e monotonic, align 4
  %k = call i1 @_Z37atomic_compare_exchange_weak_explicitPU3AS1VU7_AtomiciPii12memory_orderS4_(i32 addrspace(1)* %p, i32* %e, i32 7, i32 1, i32 0)
; A release failure order neither releases nor acquires; acq_rel acquires.
; CHECK: cmpxchg weak i32 addrspace(1)* %p, i32 %{{.*}}, i32 8 release monotonic
  %l = call i1 @_Z37atomic_compare_exchange_weak_explicitPU3AS1VU7_AtomiciPii12memory_orderS4_(i32 addrspace(1)* %p, i32* %e, i32 8, i32 2, i32 2)
; CHECK: cmpxchg weak i32 addrspace(1)* %p, i32 %{{.*}}, i32 9 acq_rel acquire
; CHECK: store atomic i32 %{{.*}}, i32* %e monotonic, align 4
  %m = call i1 @_Z37atomic_compare_exchange_weak_explicitPU3AS1VU7_AtomiciPii12memory_orderS4_(i32 addrspace(1)* %p, i32* %e, i32 9, i32 3, i32 3)
; CHECK: cmpxchg weak i32 addrspace(1)* %p, i32 %{{.*}}, i32 10 seq_cst seq_cst
  %n = call i1 @_Z37atomic_compare_exchange_weak_explicitPU3AS1VU7_AtomiciPii12memory_orderS4_(i32 addrspace(1)* %p, i32* %e, i32 10, i32 %o, i32 %o)
  ret void
}

; CHECK-LABEL: define i1 @floats(
; CHECK: %[[OBJ:.*]] = bitcast float addrspace(3)* %p to i32 addrspace(3)*
; CHECK: %[[EXP:.*]] = load float, float* %e, align 4
; CHECK: %[[EI:.*]] = bitcast float %[[EXP]] to i32
; CHECK: cmpxchg i32 addrspace(3)* %[[OBJ]], i32 %[[EI]], i32 1065353216 seq_cst seq_cst
; CHECK: %[[OK:.*]] = icmp eq i32 %[[EI]], %[[OLD:.*]]
; CHECK: %[[BACK:.*]] = bitcast i32 %[[OLD]] to float
; CHECK: store atomic float %[[BACK]], float* %e monotonic, align 4
; CHECK: ret i1 %[[OK]]
define i1 @floats(float addrspace(3)* %p, float* %e) {
  %r = call i1 @_Z30atomic_compare_exchange_strongPU3AS3VU7_AtomicfPff(float addrspace(3)* %p, float* %e, float 1.0)
  ret i1 %r
}
; CHECK: ![[DEV]] = !{i32 2}
; CHECK: ![[WG]] = !{i32 1}
