// Pipes on the emulator, their objects and packets laid out by the launcher
// from "arg N pipe TYPE CAPACITY [PACKETS INIT]": a capacity-4 pipe takes
// four writes and refuses the fifth, reads give the packets in order and
// fail on an empty pipe, reservations claim slots, commits make packets
// readable (and slots free) only in ring order, and work-group
// reservations share one id per group.
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/pipe-put.run %s | FileCheck %s --check-prefix=PUT
// PUT:      buffer 2 int 5
// PUT-NEXT: 0
// PUT-NEXT: 0
// PUT-NEXT: 0
// PUT-NEXT: 0
// PUT-NEXT: -1
// PUT-NEXT: pipe 0 int 4
// PUT-NEXT: 10
// PUT-NEXT: 11
// PUT-NEXT: 12
// PUT-NEXT: 13
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/pipe-get.run %s | FileCheck %s --check-prefix=GET
// GET:      buffer 1 int 5
// GET-NEXT: 7
// GET-NEXT: 8
// GET-NEXT: 9
// GET-NEXT: 0
// GET-NEXT: 0
// GET-NEXT: buffer 2 int 5
// GET-NEXT: 0
// GET-NEXT: 0
// GET-NEXT: 0
// GET-NEXT: -1
// GET-NEXT: -1
// GET-NEXT: pipe 0 int 0
// A reservation of 3 with 2 slots free fails; with 3 free it succeeds and
// its packet 0 lands behind the packet already there.
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/pipe-reserve.run %s | FileCheck %s --check-prefix=RSV
// RSV:      buffer 1 int 1
// RSV-NEXT: 0
// RSV-NEXT: pipe 0 int 2
// RUN: sed 's/^arg 0 pipe int 4 2 /arg 0 pipe int 4 1 /; s/values 5 6$/values 5/' %S/Inputs/pipe-reserve.run > %t.rsv.run
// RUN: %vxc -cl-std=CL2.0 --run %t.rsv.run %s | FileCheck %s --check-prefix=RSV3
// RSV3:      buffer 1 int 1
// RSV3-NEXT: 1
// RSV3-NEXT: pipe 0 int 4
// RSV3-NEXT: 5
// RSV3-NEXT: 3
// RSV3-NEXT: 3
// RSV3-NEXT: 3
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/pipe-wcommits.run %s | FileCheck %s --check-prefixes=WRES,INORDER
// WRES:      buffer 1 int 7
// WRES-NEXT: 2
// WRES-NEXT: 0
// WRES-NEXT: 0
// WRES-NEXT: 0
// WRES-NEXT: 0
// WRES-NEXT: -1
// WRES-NEXT: -1
// INORDER-NEXT: pipe 0 int 2
// INORDER-NEXT: 10
// INORDER-NEXT: 11
// RUN: sed 's/^arg 2 scalar int 0$/arg 2 scalar int 1/' %S/Inputs/pipe-wcommits.run > %t.later.run
// RUN: %vxc -cl-std=CL2.0 --run %t.later.run %s | FileCheck %s --check-prefixes=WRES,LATER
// LATER-NEXT: pipe 0 int 0
// RUN: sed 's/^arg 3 scalar int 0$/arg 3 scalar int 1/' %t.later.run > %t.both.run
// RUN: %vxc -cl-std=CL2.0 --run %t.both.run %s | FileCheck %s --check-prefixes=WRES,BOTH
// BOTH-NEXT: pipe 0 int 4
// BOTH-NEXT: 10
// BOTH-NEXT: 11
// BOTH-NEXT: 20
// BOTH-NEXT: 21
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/pipe-rcommits.run %s | FileCheck %s --check-prefixes=RRES,RINORDER
// RRES:      buffer 1 int 9
// RRES-NEXT: 0
// RRES-NEXT: 33
// RRES-NEXT: 0
// RRES-NEXT: 30
// RRES-NEXT: -1
// RRES-NEXT: 4
// RINORDER-NEXT: 2
// RLATER-NEXT: 4
// RRES-NEXT: 0
// RRES-NEXT: -1
// RRES-NEXT: pipe 0 int 0
// RUN: sed 's/^arg 2 scalar int 0$/arg 2 scalar int 1/' %S/Inputs/pipe-rcommits.run > %t.rlater.run
// RUN: %vxc -cl-std=CL2.0 --run %t.rlater.run %s | FileCheck %s --check-prefixes=RRES,RLATER
// Four groups of 8 reserve 8 packets each; every work-item writes its
// global id at its local id. In lockstep the groups run in order.
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/pipe-wg.run %s | FileCheck %s --check-prefix=WG
// WG:      buffer 1 int 4
// WG-NEXT: 0
// WG-NEXT: 8
// WG-NEXT: 16
// WG-NEXT: 24
// WG-NEXT: pipe 0 int 32
// WG-NEXT: 0
// WG-NEXT: 1
// WG-COUNT-29: {{^[0-9]+$}}
// WG-NEXT: 31
// Under the random schedule the groups come in another order, each
// reservation still whole.
// RUN: %vxc -cl-std=CL2.0 --schedule random:5 --run %S/Inputs/pipe-wg.run %s | FileCheck %s --check-prefix=WGR
// WGR: pipe 0 int 32
// Two work-group reservations in a row use the two local slots in turn
// (each work-item toggles its private slot index): every work-item of a
// group gets the same two ids, so its writes fill both reservations.
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/pipe-wg2.run %s | FileCheck %s --check-prefix=WG2
// WG2:      buffer 1 int 8
// WG2-COUNT-8: {{^0$}}
// WG2-NEXT: pipe 0 int 16
// WG2-NEXT: 100
// WG2-NEXT: 101
// WG2-NEXT: 102
// WG2-NEXT: 103
// WG2-NEXT: 200
// WG2-NEXT: 201
// WG2-NEXT: 202
// WG2-NEXT: 203
// WG2-NEXT: 104
// WG2-NEXT: 105
// WG2-NEXT: 106
// WG2-NEXT: 107
// WG2-NEXT: 204
// Group 0 writes through a work-group reservation, group 1 reads the
// packets one at a time from the same pipe: every access of a slot runs
// under the pipe's mutex, so the race check finds nothing.
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/pipe-wgmove.run %s | FileCheck %s --check-prefix=MOVE
// MOVE:      buffer 2 int 8
// MOVE-NEXT: 0
// MOVE-NEXT: 1
// MOVE-NEXT: 2
// MOVE-NEXT: 3
// MOVE-NEXT: 4
// MOVE-NEXT: 5
// MOVE-NEXT: 6
// MOVE-NEXT: 7
// MOVE-NEXT: pipe 0 int 0
// A bad pipe argument is refused before the launch.
// RUN: sed 's/^arg 0 pipe int 4$/arg 0 pipe long 4/' %S/Inputs/pipe-put.run > %t.long.run
// RUN: %not %vxc -cl-std=CL2.0 --run %t.long.run %s 2>&1 | FileCheck %s --check-prefix=SIZE
// SIZE: line 4: argument 0 is a pipe of int (4 bytes) but the run file gives packets of 8 bytes
// RUN: sed 's/^arg 0 pipe int 4$/arg 0 buffer int 4 zero/' %S/Inputs/pipe-put.run > %t.buf.run
// RUN: %not %vxc -cl-std=CL2.0 --run %t.buf.run %s 2>&1 | FileCheck %s --check-prefix=NOPIPE
// NOPIPE: line 4: argument 0 is a pipe but the run file gives none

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
    for (int i = 0; i < n; ++i)
      write_pipe(p, id, i, &n);
    commit_write_pipe(p, id);
  }
}

kernel void wg(__write_only pipe int p, global int *first) {
  int g = get_global_id(0);
  reserve_id_t id = work_group_reserve_write_pipe(p, 8);
  if (is_valid_reserve_id(id))
    write_pipe(p, id, get_local_id(0), &g);
  work_group_commit_write_pipe(p, id);
  if (get_local_id(0) == 0)
    first[get_group_id(0)] = g;
}
// Two write reservations of two packets, committed in ring order or the
// later one first, and with both or only the first commit.
kernel void wcommits(__write_only pipe int w, global int *res, int later_first,
                     int both) {
  int v;
  reserve_id_t a = reserve_write_pipe(w, 2);
  reserve_id_t b = reserve_write_pipe(w, 2);
  reserve_id_t bad = reserve_write_pipe(w, 1);
  res[0] = is_valid_reserve_id(a) + is_valid_reserve_id(b) +
           is_valid_reserve_id(bad);
  v = 20;
  res[1] = write_pipe(w, b, 0, &v);
  v = 21;
  res[2] = write_pipe(w, b, 1, &v);
  v = 10;
  res[3] = write_pipe(w, a, 0, &v);
  v = 11;
  res[4] = write_pipe(w, a, 1, &v);
  res[5] = write_pipe(w, a, 2, &v);
  res[6] = write_pipe(w, bad, 0, &v);
  if (later_first)
    commit_write_pipe(w, b);
  else
    commit_write_pipe(w, a);
  if (both && later_first)
    commit_write_pipe(w, a);
  else if (both)
    commit_write_pipe(w, b);
}

// Two read reservations of a full pipe: their slots free only in ring
// order.
kernel void rcommits(__read_only pipe int r, global int *res, int later_first) {
  int v = -1;
  reserve_id_t c = reserve_read_pipe(r, 2);
  reserve_id_t d = reserve_read_pipe(r, 2);
  res[0] = read_pipe(r, d, 1, &v);
  res[1] = v;
  res[2] = read_pipe(r, c, 0, &v);
  res[3] = v;
  res[4] = read_pipe(r, c, 2, &v);
  res[5] = get_pipe_num_packets(r);
  if (later_first)
    commit_read_pipe(r, d);
  else
    commit_read_pipe(r, c);
  res[6] = get_pipe_num_packets(r);
  if (later_first)
    commit_read_pipe(r, c);
  else
    commit_read_pipe(r, d);
  res[7] = get_pipe_num_packets(r);
  res[8] = read_pipe(r, &v);
}

kernel void wgmove(__write_only pipe int w, __read_only pipe int r,
                   global int *out) {
  int l = get_local_id(0);
  if (get_group_id(0) == 0) {
    reserve_id_t id = work_group_reserve_write_pipe(w, 8);
    if (is_valid_reserve_id(id))
      write_pipe(w, id, l, &l);
    work_group_commit_write_pipe(w, id);
  } else {
    int v;
    while (read_pipe(r, &v) != 0)
      ;
    out[l] = v;
  }
}

kernel void wg2(__write_only pipe int p, global int *res) {
  int l = get_local_id(0), g = get_global_id(0);
  reserve_id_t a = work_group_reserve_write_pipe(p, 4);
  reserve_id_t b = work_group_reserve_write_pipe(p, 4);
  int va = 100 + g, vb = 200 + g;
  res[g] = write_pipe(p, a, l, &va) + 2 * write_pipe(p, b, l, &vb);
  work_group_commit_write_pipe(p, a);
  work_group_commit_write_pipe(p, b);
}
