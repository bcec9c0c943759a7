// Pipe kernels written for OpenCL C 3.0 compile as they do under 2.0: every
// pipe built-in, reservations by a work-item and by a work-group, and the
// packet queries give the same Varnex program under both standards.
// RUN: %vxc -cl-std=CL3.0 %s > %t.30
// RUN: %vxc -cl-std=CL2.0 %s > %t.20
// RUN: FileCheck %s < %t.30
// RUN: diff %t.20 %t.30

#ifndef __opencl_c_pipes
#error pipes are not offered
#endif

// CHECK: kernels: 4
kernel void plain(__write_only pipe int w, __read_only pipe int r,
                  global int *io) {
  size_t i = get_global_id(0);
  write_pipe(w, &io[i]);
  int v;
  if (read_pipe(r, &v) == 0)
    io[i] = v + (int)get_pipe_num_packets(r) + (int)get_pipe_max_packets(w);
}

kernel void reserved(__write_only pipe int w, __read_only pipe int r,
                     global int *io) {
  size_t i = get_global_id(0);
  reserve_id_t wid = reserve_write_pipe(w, 2);
  if (is_valid_reserve_id(wid)) {
    write_pipe(w, wid, 0, &io[2 * i]);
    write_pipe(w, wid, 1, &io[2 * i + 1]);
    commit_write_pipe(w, wid);
  }
  reserve_id_t rid = reserve_read_pipe(r, 1);
  if (is_valid_reserve_id(rid)) {
    read_pipe(r, rid, 0, &io[i]);
    commit_read_pipe(r, rid);
  }
}

kernel void grouped(__write_only pipe float4 w, __read_only pipe float4 r,
                    global float4 *io) {
  size_t l = get_local_id(0);
  reserve_id_t wid = work_group_reserve_write_pipe(w, get_local_size(0));
  if (is_valid_reserve_id(wid))
    write_pipe(w, wid, l, &io[get_global_id(0)]);
  work_group_commit_write_pipe(w, wid);
  reserve_id_t rid = work_group_reserve_read_pipe(r, get_local_size(0));
  if (is_valid_reserve_id(rid))
    read_pipe(r, rid, l, &io[get_global_id(0)]);
  work_group_commit_read_pipe(r, rid);
}

typedef struct {
  int id;
  float value;
} packet;

kernel void structs(__write_only pipe packet w, __read_only pipe packet r,
                    global packet *io) {
  packet p = io[get_global_id(0)];
  p.id += 1;
  write_pipe(w, &p);
  if (read_pipe(r, &p) == 0)
    io[get_global_id(0)] = p;
}

// CHECK-NOT: error:
// CHECK: result: success
