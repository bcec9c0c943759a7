// C11 atomics: every work-item adds 1 with each memory order to a global
// counter and to a local counter, which the group then adds to the global
// sums; a compare-exchange loop, exchange, load and store, unsigned max and
// the flag.
__kernel void c11atomics(__global atomic_int *global_counts,
                         __global int *group_counts,
                         __global atomic_uint *extremes,
                         __global atomic_int *slots,
                         __global int *seen) {
  __local atomic_int local_counts[5];
  size_t l = get_local_id(0), g = get_global_id(0);
  if (l < 5)
    atomic_init(&local_counts[l], 0);
  barrier(CLK_LOCAL_MEM_FENCE);
  atomic_fetch_add_explicit(&global_counts[0], 1, memory_order_relaxed);
  atomic_fetch_add_explicit(&global_counts[1], 1, memory_order_acquire);
  atomic_fetch_add_explicit(&global_counts[2], 1, memory_order_release);
  atomic_fetch_add_explicit(&global_counts[3], 1, memory_order_acq_rel);
  atomic_fetch_add_explicit(&global_counts[4], 1, memory_order_seq_cst,
                            memory_scope_device);
  atomic_fetch_add_explicit(&local_counts[0], 1, memory_order_relaxed,
                            memory_scope_work_group);
  atomic_fetch_add_explicit(&local_counts[1], 1, memory_order_acquire,
                            memory_scope_work_group);
  atomic_fetch_add_explicit(&local_counts[2], 1, memory_order_release,
                            memory_scope_work_group);
  atomic_fetch_add_explicit(&local_counts[3], 1, memory_order_acq_rel,
                            memory_scope_work_group);
  atomic_fetch_add(&local_counts[4], 1);
  barrier(CLK_LOCAL_MEM_FENCE);
  if (l < 5)
    group_counts[get_group_id(0) * 5 + l] =
        atomic_load_explicit(&local_counts[l], memory_order_acquire,
                             memory_scope_work_group);

  uint v = (uint)g * 2654435761u;
  atomic_fetch_max(&extremes[0], v);
  atomic_fetch_min_explicit(&extremes[1], v, memory_order_relaxed);
  atomic_fetch_sub(&slots[0], 2);
  atomic_fetch_or(&slots[1], 1 << (g % 31));
  atomic_fetch_xor_explicit(&slots[2], (int)(g * g), memory_order_relaxed);
  int expected = atomic_load(&slots[3]);
  while (!atomic_compare_exchange_weak(&slots[3], &expected, expected + 3))
    ;
  if (g == 7)
    atomic_store_explicit(&slots[4], 41, memory_order_release);
  if (g == 0)
    seen[0] = atomic_exchange(&slots[5], 9);
}
