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
// Two write reservations and two read reservations on one pipe of
// capacity 4 (w and r are the same pipe), each pair committed in ring
// order or the later one first. 22 results.
kernel void commits(__write_only pipe int w, __read_only pipe int r,
                    global int *res, int later_first) {
  int k = 0, v = 0;
  reserve_id_t a = reserve_write_pipe(w, 2);
  reserve_id_t b = reserve_write_pipe(w, 2);
  reserve_id_t bad = reserve_write_pipe(w, 1);
  res[k++] = is_valid_reserve_id(a) + is_valid_reserve_id(b) +
             is_valid_reserve_id(bad);
  v = 20;
  res[k++] = write_pipe(w, b, 0, &v);
  v = 21;
  res[k++] = write_pipe(w, b, 1, &v);
  v = 10;
  res[k++] = write_pipe(w, a, 0, &v);
  v = 11;
  res[k++] = write_pipe(w, a, 1, &v);
  res[k++] = write_pipe(w, a, 2, &v);
  res[k++] = write_pipe(w, bad, 0, &v);
  if (later_first)
    commit_write_pipe(w, b);
  else
    commit_write_pipe(w, a);
  v = -1;
  res[k++] = read_pipe(r, &v);
  res[k++] = v;
  if (later_first)
    commit_write_pipe(w, a);
  else
    commit_write_pipe(w, b);
  for (int i = 0; i < 4; ++i) {
    v = -1;
    res[k++] = read_pipe(r, &v);
    res[k++] = v;
  }
  for (int i = 0; i < 4; ++i) {
    v = 30 + i;
    write_pipe(w, &v);
  }
  reserve_id_t c = reserve_read_pipe(r, 2);
  reserve_id_t d = reserve_read_pipe(r, 2);
  read_pipe(r, d, 1, &v);
  res[k++] = v;
  read_pipe(r, c, 0, &v);
  res[k++] = v;
  if (later_first)
    commit_read_pipe(r, d);
  else
    commit_read_pipe(r, c);
  v = 40;
  res[k++] = write_pipe(w, &v);
  res[k++] = get_pipe_num_packets(r);
  if (later_first)
    commit_read_pipe(r, c);
  else
    commit_read_pipe(r, d);
  res[k++] = get_pipe_num_packets(r);
}
// Each group of 128 work-items moves 64 packets: its slots 0 and 2 write,
// slots 1 and 3 read, each work-item until it succeeds. Slots interleave
// only under the emulator's random schedule.
kernel void slots(__write_only pipe int w, __read_only pipe int r,
                  global int *src, global int *dst) {
  size_t l = get_local_id(0);
  size_t k = get_group_id(0) * 64 + (l / 64) * 32 + l % 32;
  if ((l / 32) & 1) {
    int v;
    while (read_pipe(r, &v) != 0)
      ;
    dst[k] = v;
  } else {
    while (write_pipe(w, &src[k]) != 0)
      ;
  }
}
