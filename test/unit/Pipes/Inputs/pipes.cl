kernel void put(__write_only pipe int p, global int *src, global int *res) {
  size_t g = get_global_id(0);
  res[g] = write_pipe(p, &src[g]);
}
kernel void get(__read_only pipe int p, global int *dst, global int *res) {
  size_t g = get_global_id(0);
  res[g] = read_pipe(p, &dst[g]);
}
kernel void rsv(__write_only pipe int p, global int *res, int n) {
  reserve_id_t id = reserve_write_pipe(p, n);
  res[0] = is_valid_reserve_id(id);
  if (is_valid_reserve_id(id)) {
    write_pipe(p, id, 0, &n);
    commit_write_pipe(p, id);
  }
}
kernel void counts(__read_only pipe int p, global int *res) {
  res[0] = get_pipe_num_packets(p);
  res[1] = get_pipe_max_packets(p);
}
// Even work-items write, odd ones read, each until it succeeds.
kernel void mixed(__write_only pipe int w, __read_only pipe int r,
                  global int *src, global int *dst) {
  size_t g = get_global_id(0);
  if (g & 1) {
    int v;
    while (read_pipe(r, &v) != 0)
      ;
    dst[g / 2] = v;
  } else {
    while (write_pipe(w, &src[g / 2]) != 0)
      ;
  }
}
