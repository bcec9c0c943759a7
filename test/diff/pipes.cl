// The first half of each group writes its packets into a pipe (w and r are
// one pipe), the second half reads them, each work-item until it succeeds,
// and counts every value it reads: each value is seen once, however the
// work-items interleave.
kernel void pipe_counts(__write_only pipe int w, __read_only pipe int r,
                        global int *seen) {
  int lid = get_local_id(0), h = get_local_size(0) / 2;
  int k = get_group_id(0) * h + lid % h;
  if (lid < h) {
    while (write_pipe(w, &k) != 0)
      ;
  } else {
    int v;
    while (read_pipe(r, &v) != 0)
      ;
    atomic_inc(&seen[v]);
  }
}
