// A parent that enqueues a child capturing two of its arguments and keeps
// the enqueue's result.
kernel void parent(global int *out, int g, int l, int v) {
  out[0] = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,
                          ndrange_1D(g, l), ^{ out[1] = v; });
}
