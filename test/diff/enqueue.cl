// Device-side enqueue as the conformance suite's enqueue tests write it:
// children that write their own slices, local memory, nesting, captures,
// every flag, 2-D and split ranges, a full queue and the kernel queries.
// The CPU device has no device-side enqueue: the host references stand in.

// Every work-item enqueues a child of 8 that writes its own slice; the
// flag is chosen by the work-item.
kernel void enq_slices(global int *out, global int *res) {
  int i = (int)get_global_id(0);
  queue_t q = get_default_queue();
  void (^child)(void) = ^{
    int j = (int)get_global_id(0);
    out[i * 8 + j] = i * 100 + j;
  };
  if (i % 3 == 0)
    res[i] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(8), child);
  else if (i % 3 == 1)
    res[i] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(8),
                            child);
  else
    res[i] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_WORK_GROUP,
                            ndrange_1D(8), child);
}

// A child given local memory: it stores, meets at the barrier and reads
// its neighbour's word in reverse.
kernel void enq_local(global int *out, global int *res) {
  int i = (int)get_global_id(0);
  res[i] = enqueue_kernel(
      get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(16, 16),
      ^(local void *p) {
        local int *w = (local int *)p;
        int l = (int)get_local_id(0);
        w[l] = i * 1000 + l;
        barrier(CLK_LOCAL_MEM_FENCE);
        out[i * 16 + l] = w[15 - l];
      },
      (uint)(16 * sizeof(int)));
}

// Three levels: the parent's work-items enqueue two children each, which
// enqueue two grandchildren each; each level adds its id.
kernel void enq_nested(global int *out, global int *res) {
  int i = (int)get_global_id(0);
  queue_t q = get_default_queue();
  res[i] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(2), ^{
    int a = (int)get_global_id(0);
    enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                   ndrange_1D(2), ^{
                     int b = (int)get_global_id(0);
                     out[(i * 2 + a) * 2 + b] = i * 100 + a * 10 + b;
                   });
  });
}

// A block capturing a pointer and two scalars.
kernel void enq_capture(global int *out, global int *res, int scale,
                        float bias) {
  int i = (int)get_global_id(0);
  global int *slice = out + i * 4;
  int k = i + scale;
  res[i] = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                          ndrange_1D(4), ^{
                            int j = (int)get_global_id(0);
                            slice[j] = k * j + (int)bias;
                          });
}

// 2-D and 3-D children with offsets and groups.
kernel void enq_2d(global int *out, global int *res) {
  int i = (int)get_global_id(0);
  size_t offset[2] = {1, 2}, global_size[2] = {4, 3}, local_size[2] = {2, 3};
  size_t g3[3] = {2, 2, 2}, l3[3] = {2, 1, 2};
  res[2 * i] = enqueue_kernel(
      get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
      ndrange_2D(offset, global_size, local_size), ^{
        int x = (int)get_global_id(0) - 1, y = (int)get_global_id(1) - 2;
        out[i * 24 + y * 4 + x] = i * 1000 + (int)get_group_id(1) * 100 +
                                  (int)get_local_id(1) * 10 + x;
      });
  res[2 * i + 1] = enqueue_kernel(
      get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_3D(g3, l3), ^{
        int x = (int)get_global_id(0), y = (int)get_global_id(1),
            z = (int)get_global_id(2);
        out[i * 24 + 12 + (z * 2 + y) * 2 + x] =
            i * 1000 + z * 100 + y * 10 + x;
      });
}

// Ranges that are not multiples of their groups launch in pieces: every
// work-item of each piece runs once with its own ids and sees the whole
// range's global size and group count.
kernel void enq_split(global int *out, global int *res) {
  int i = (int)get_global_id(0);
  size_t g[2] = {10, 6}, l[2] = {4, 4};
  if (i == 0)
    res[0] = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                            ndrange_1D(100, 32), ^{
                              int j = (int)get_global_id(0);
                              atomic_add(&out[j],
                                         j + 1 +
                                             (int)get_global_size(0) * 1000 +
                                             (int)get_num_groups(0) * 100000);
                            });
  else
    res[1] = enqueue_kernel(
        get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_2D(g, l), ^{
          int x = (int)get_global_id(0), y = (int)get_global_id(1);
          atomic_add(&out[100 + y * 10 + x],
                     1000 + (int)get_group_id(0) * 10 + (int)get_group_id(1) +
                         (int)(get_global_size(0) * get_global_size(1)) *
                             10000);
        });
}

// More launches than the queue holds: the ones that find it full give
// CLK_DEVICE_QUEUE_FULL and never run.
kernel void enq_full(global int *out, global int *res) {
  int i = (int)get_global_id(0);
  res[i] = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                          ndrange_1D(1), ^{ atomic_add(&out[i], 1); });
}

// The work-group size queries of a block.
kernel void enq_queries(global int *out, global int *res) {
  int i = (int)get_global_id(0);
  void (^b)(void) = ^{ out[i] = 1; };
  out[2 * i] = (int)get_kernel_work_group_size(b);
  out[2 * i + 1] = (int)get_kernel_preferred_work_group_size_multiple(b);
  res[i] = 0;
}
