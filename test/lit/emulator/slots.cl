// Work-groups on the emulator run in slots of 32 work-items in lockstep,
// the slots of a group meeting at barriers. A group of 70 (three slots, the
// last one partly filled) exchanges values through local memory, also when
// the last group of the range is smaller; a group of 40 diverges into a
// called function from two branches and meets again at a barrier; the
// collectives cross slots.
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/rotate.run %s | FileCheck %s --check-prefix=ROTATE
// RUN: sed 's/^global 140$/global 100/' %S/Inputs/rotate.run > %t.run
// RUN: %vxc -cl-std=CL2.0 --coefficient-update --run %t.run %s | FileCheck %s --check-prefix=ROTATE-EDGE
// Without coefficient update the smaller last group's barrier counts the
// enqueued group's three slots, and a device would never let it on.
// RUN: %not %vxc -cl-std=CL2.0 --run %t.run %s 2>&1 | FileCheck %s --check-prefix=RAGGED
// RAGGED: work-item (70, 0, 0): coefficient barrier counts 3 slots but the work-group has 1
// RUN: %vxc -cl-std=CL2.0 --run %S/Inputs/diverge.run %s | FileCheck %s --check-prefix=DIVERGE
// RUN: %vxc -cl-std=CL2.0 --coefficient-update --run %S/Inputs/scan.run %s | FileCheck %s --check-prefix=SCAN

__kernel void rotate(__global const int *in, __global int *out,
                     __local int *tmp) {
  size_t l = get_local_id(0), g = get_global_id(0);
  // The size of a smaller last group, whatever get_local_size answers.
  size_t n = get_local_size(0),
         left = get_global_size(0) - get_group_id(0) * get_local_size(0);
  if (left < n)
    n = left;
  tmp[l] = in[g];
  barrier(CLK_LOCAL_MEM_FENCE);
  size_t k = (l + 37) % n;
  out[g] = tmp[k] - (int)(g - l + k);
}

__attribute__((noinline)) int collatz(int x) {
  int steps = 0;
  while (x != 1 && steps < 200) {
    x = (x & 1) ? 3 * x + 1 : x / 2;
    ++steps;
  }
  return steps;
}

__kernel void diverge(__global const int *in, __global int *out,
                      __local int *tmp) {
  size_t l = get_local_id(0), n = get_local_size(0);
  int v = in[get_global_id(0)];
  int r;
  if (l % 3 == 0)
    r = collatz(v);
  else if (l % 3 == 1)
    r = -collatz(v + 1);
  else
    r = v;
  tmp[l] = r;
  barrier(CLK_LOCAL_MEM_FENCE);
  out[get_global_id(0)] = tmp[n - 1 - l];
}

__kernel void scan(__global const int *in, __global int *out,
                   __global long *wide) {
  size_t g = get_global_id(0);
  out[g] = work_group_scan_inclusive_add(in[g]);
  wide[g] = work_group_reduce_min((long)in[g] * -3000000019L);
}

// Every work-item reads the value of another slot's work-item: 0 when it
// is the right one.
// ROTATE:      buffer 1 int 140
// ROTATE-NOT:  {{^-?[1-9]}}

// A last group of 30: its work-items exchange among themselves; the
// elements past the range keep their 99.
// ROTATE-EDGE:      buffer 1 int 140
// ROTATE-EDGE-COUNT-100: {{^0$}}
// ROTATE-EDGE-COUNT-40:  {{^99$}}
// ROTATE-EDGE-NOT:  {{.}}

// Work-item l gets the value of 39 - l: the step count of the Collatz
// sequence of l + 1, its negated count from l + 2, or l + 1.
// DIVERGE:      buffer 1 int 40
// DIVERGE-NEXT: 8
// DIVERGE-NEXT: 39
// DIVERGE-NEXT: -34
// DIVERGE-NEXT: 21
// DIVERGE-NEXT: 36
// DIVERGE-NEXT: -21
// DIVERGE-NEXT: 13
// DIVERGE-NEXT: 33
// DIVERGE-NEXT: -26
// DIVERGE-NEXT: 106
// DIVERGE-NEXT: 30
// DIVERGE-NEXT: -18
// DIVERGE-NEXT: 18
// DIVERGE-NEXT: 27
// DIVERGE-NEXT: -111
// DIVERGE-NEXT: 23
// DIVERGE-NEXT: 24
// DIVERGE-NEXT: -10
// DIVERGE-NEXT: 15
// DIVERGE-NEXT: 21
// DIVERGE-NEXT: -7
// DIVERGE-NEXT: 20
// DIVERGE-NEXT: 18
// DIVERGE-NEXT: -20
// DIVERGE-NEXT: 4
// DIVERGE-NEXT: 15
// DIVERGE-NEXT: -17
// DIVERGE-NEXT: 9
// DIVERGE-NEXT: 12
// DIVERGE-NEXT: -9
// DIVERGE-NEXT: 6
// DIVERGE-NEXT: 9
// DIVERGE-NEXT: -19
// DIVERGE-NEXT: 16
// DIVERGE-NEXT: 6
// DIVERGE-NEXT: -8
// DIVERGE-NEXT: 2
// DIVERGE-NEXT: 3
// DIVERGE-NEXT: -7
// DIVERGE-NEXT: 0
// DIVERGE-NOT:  {{.}}

// Groups of 33 and 7 over 1 .. 40.
// SCAN:      buffer 1 int 40
// SCAN-NEXT: 1
// SCAN-NEXT: 3
// SCAN-NEXT: 6
// SCAN-NEXT: 10
// SCAN-NEXT: 15
// SCAN-NEXT: 21
// SCAN-NEXT: 28
// SCAN-NEXT: 36
// SCAN-NEXT: 45
// SCAN-NEXT: 55
// SCAN-NEXT: 66
// SCAN-NEXT: 78
// SCAN-NEXT: 91
// SCAN-NEXT: 105
// SCAN-NEXT: 120
// SCAN-NEXT: 136
// SCAN-NEXT: 153
// SCAN-NEXT: 171
// SCAN-NEXT: 190
// SCAN-NEXT: 210
// SCAN-NEXT: 231
// SCAN-NEXT: 253
// SCAN-NEXT: 276
// SCAN-NEXT: 300
// SCAN-NEXT: 325
// SCAN-NEXT: 351
// SCAN-NEXT: 378
// SCAN-NEXT: 406
// SCAN-NEXT: 435
// SCAN-NEXT: 465
// SCAN-NEXT: 496
// SCAN-NEXT: 528
// SCAN-NEXT: 561
// SCAN-NEXT: 34
// SCAN-NEXT: 69
// SCAN-NEXT: 105
// SCAN-NEXT: 142
// SCAN-NEXT: 180
// SCAN-NEXT: 219
// SCAN-NEXT: 259
// SCAN-NEXT: buffer 2 long 40
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -99000000627
// SCAN-NEXT: -120000000760
// SCAN-NEXT: -120000000760
// SCAN-NEXT: -120000000760
// SCAN-NEXT: -120000000760
// SCAN-NEXT: -120000000760
// SCAN-NEXT: -120000000760
// SCAN-NEXT: -120000000760
// SCAN-NOT:  {{.}}

// A group above one task of 32 work-items cannot run in dispatch mode 1: the
// same launch kept in mode 1 stops before any work-item runs.
// RUN: %not %vxc -cl-std=CL2.0 --no-span-tasks --run %S/Inputs/rotate.run %s 2>&1 | FileCheck %s --check-prefix=MODE1
// MODE1: dispatch mode 1 runs a work-group in one task of 32 work-items; this one has 70
