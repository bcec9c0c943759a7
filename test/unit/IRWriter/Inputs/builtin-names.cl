// Calls every overload of the built-ins the name tables hold, so that the
// table test reads clang's own names from the declarations. A family that
// fills its table adds its calls here.
// Not in clang's header, yet a query the table answers.
size_t __attribute__((overloadable)) get_enqueued_local_linear_id(void);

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
}
