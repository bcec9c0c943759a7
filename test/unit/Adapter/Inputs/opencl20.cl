// OpenCL C 2.0: every image kind, pipes, atomics with explicit orders and a
// block enqueued from the device.
__kernel void images(read_only image1d_t i1, read_only image1d_array_t i1a,
                     write_only image1d_buffer_t i1b, read_write image2d_t i2,
                     read_only image2d_array_t i2a, read_only image2d_depth_t i2d,
                     read_only image2d_array_depth_t i2ad,
                     write_only image3d_t i3) {}

__kernel void pipes(__read_only pipe int in, __write_only pipe float4 out) {
  int x;
  float4 y = (float4)(1.0f);
  read_pipe(in, &x);
  reserve_id_t r = reserve_write_pipe(out, 1);
  write_pipe(out, r, 0, &y);
  commit_write_pipe(out, r);
  x += get_pipe_num_packets(in) + get_pipe_max_packets(out);
}

__kernel void atomics(__global atomic_int *a, __global int *g, int n) {
  int v = atomic_load_explicit(a, memory_order_acquire);
  atomic_store_explicit(a, v, memory_order_release, memory_scope_work_group);
  atomic_fetch_add_explicit(a, 1, memory_order_acq_rel, memory_scope_device);
  atomic_fetch_min_explicit(a, 1, memory_order_seq_cst);
  atomic_exchange_explicit(a, 2, memory_order_relaxed);
  int expected = 0;
  atomic_compare_exchange_weak_explicit(a, &expected, 3, memory_order_acq_rel,
                                        memory_order_acquire);
  atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE, memory_order_seq_cst,
                         memory_scope_work_group);
  atomic_load_explicit(a, (memory_order)n);
  atomic_fetch_add(a, 1);
  g[0] = v;
}

__kernel void parent(__global int *g) {
  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                 ndrange_1D(4), ^{ g[get_global_id(0)] = 1; });
}
