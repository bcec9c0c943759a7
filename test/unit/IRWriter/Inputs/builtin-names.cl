// Calls every overload of the built-ins the name tables hold, so that the
// table test reads clang's own names from the declarations. A family that
// fills its table adds its calls here.
// Not in clang's header, yet a query the table answers.
size_t __attribute__((overloadable)) get_enqueued_local_linear_id(void);

// GLSL atomics, spelt as the GLSL front end declares them.
uint __attribute__((overloadable)) atomicAdd(global uint *, uint);
uint __attribute__((overloadable)) atomicSub(global uint *, uint);
uint __attribute__((overloadable)) atomicAnd(global uint *, uint);
uint __attribute__((overloadable)) atomicCompSwap(global uint *, uint, uint);
uint __attribute__((overloadable)) atomicMax(global uint *, uint);
uint __attribute__((overloadable)) atomicMin(global uint *, uint);
uint __attribute__((overloadable)) atomicOr(global uint *, uint);
uint __attribute__((overloadable)) atomicExchange(global uint *, uint);
uint __attribute__((overloadable)) atomicXor(global uint *, uint);
uint __attribute__((overloadable)) atomicCounterIncrement(global uint *);
uint __attribute__((overloadable)) atomicCounterDecrement(global uint *);
uint __attribute__((overloadable)) atomicCounter(global uint *);

kernel void names(global ulong *out, queue_t q) {
  // Work-item functions.
  out[0] = get_global_id(0) + get_local_id(0) + get_group_id(0);
  out[1] = get_local_size(0) + get_enqueued_local_size(0);
  out[2] = get_global_size(0) + get_global_offset(0);
  out[3] = get_local_linear_id() + get_enqueued_local_linear_id() +
           get_global_linear_id();
  work_group_barrier(CLK_LOCAL_MEM_FENCE);
  work_group_barrier(CLK_GLOBAL_MEM_FENCE, memory_scope_work_group);
  // Enqueue markers.
  clk_event_t e;
  enqueue_marker(q, 0, 0, &e);
  capture_event_profiling_info(e, CLK_PROFILING_COMMAND_EXEC_TIME,
                               (global void *)out);
  // OpenCL 1.x atomics.
  global int *gi = (global int *)out;
  local uint lu[1];
  out[4] = atomic_add(gi, 1) + atom_add(gi, 1) + atomic_sub(lu, 1u) +
           atomic_and(gi, 1) + atomic_or(gi, 1) + atomic_xor(gi, 1) +
           atom_xor(gi, 1) + atomic_xchg(gi, 1) +
           atomic_xchg((global float *)out, 1.0f) + atomic_min(gi, 1) +
           atomic_min((global uint *)out, 1u) + atomic_max(lu, 1u) +
           atomic_inc(lu) + atomic_dec(gi) + atomic_cmpxchg(gi, 1, 2);
  // GLSL atomics.
  global uint *gu = (global uint *)out;
  out[5] = atomicAdd(gu, 1u) + atomicSub(gu, 1u) + atomicAnd(gu, 1u) +
           atomicCompSwap(gu, 1u, 2u) + atomicMax(gu, 1u) + atomicMin(gu, 1u) +
           atomicOr(gu, 1u) + atomicExchange(gu, 1u) + atomicXor(gu, 1u) +
           atomicCounterIncrement(gu) + atomicCounterDecrement(gu) +
           atomicCounter(gu);
}
