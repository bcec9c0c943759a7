// Image and sampler arguments of a run file reach the emulator and the
// OpenCL device (vx-clrun): texels are their channels row after row, and a
// written image prints as the buffer of its channels. The write's format
// word is paired with its image in the constant table.
// REQUIRES: vx-clrun
// RUN: printf 'kernel images\nglobal 2 1\narg 0 image2d float4 2 1 values 1 2 3 4 0.5 0.25 0 -1\narg 1 sampler unnormalised clamp_to_edge nearest\narg 2 image2d float4 2 1 zero\nprint 2\n' > %t.run
// RUN: %vxc %s | FileCheck %s --check-prefix=TABLE
// TABLE: pack.colour(173) {{.*}} <- {{.*}}, c{{[0-9]+}}@q2.xxxx:u32
// TABLE: constant table:
// TABLE-NOT: a=4294967295
// TABLE: kind 4 (image state pair) a=1 b=2 c=0
// TABLE-NOT: a=4294967295
// TABLE: result: success
// RUN: %vxc --run %t.run %s | FileCheck %s --check-prefix=DEVICE
// A machine without an OpenCL CPU device (status 77) prints nothing to check.
// RUN: env POCL_CACHE_DIR=%t.pocl ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" %vx-clrun %t.run %s > %t.out || test $? -eq 77
// RUN: test ! -s %t.out || FileCheck %s --check-prefix=DEVICE < %t.out
// DEVICE:      buffer 2 float 8
// DEVICE-NEXT: 0x1p+1
// DEVICE-NEXT: 0x1p+2
// DEVICE-NEXT: 0x1.8p+2
// DEVICE-NEXT: 0x1p+3
// DEVICE-NEXT: 0x1p+0
// DEVICE-NEXT: 0x1p-1
// DEVICE-NEXT: 0x0p+0
// DEVICE-NEXT: -0x1p+1

__kernel void images(__read_only image2d_t src, sampler_t s,
                     __write_only image2d_t dst) {
  int x = get_global_id(0), y = get_global_id(1);
  write_imagef(dst, (int2)(x, y), read_imagef(src, s, (int2)(x, y)) * 2.0f);
}
