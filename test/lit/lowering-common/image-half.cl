// A half colour is written as a float colour: widened, converted and
// stored, with no test of the image's integer format.
// RUN: %vxc %s | FileCheck %s
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

__kernel void k(write_only image2d_array_t w, __global const half4 *c) {
  write_imageh(w, (int4)(1, 2, 3, 0), c[0] * c[1]);
}

// CHECK: kernel k
// CHECK: mul(4) [[H:r[0-9]+]].xyzw:f16
// CHECK-NEXT: mov(158) [[F:r[0-9]+]].xyzw:f32 <- [[H]].xyzw:f16
// CHECK-NEXT: pack.colour(173) [[T:r[0-9]+]].xyzw:f32 <- [[F]].xyzw:f32, {{.*}}:u32, imm(0x00000001).xxxx:f32, imm(0x00000001).xxxx:f32
// CHECK-NEXT: img.store(113) <- {{.*}}, [[T]].xyzw:f32, {{smp[0-9]+}}.xxxx:f32, {{img[0-9]+}}.xyzw:f32, imm(0x00000000).xxxx:f32
// CHECK-NOT: if(148)
// CHECK: result: success
