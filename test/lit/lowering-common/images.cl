// Image reads with a sampler argument, a constant sampler and none, a write
// and a size query.
// RUN: %vxc %s | FileCheck %s

__constant sampler_t cs = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;
__kernel void k(read_only image2d_t a, read_only image2d_t b, write_only image2d_t w,
                sampler_t s, __global float4 *o, __global int *q) {
  o[0] = read_imagef(a, s, (float2)(0.5f, 0.5f));
  o[1] = read_imagef(a, cs, (int2)(1, 2));
  o[2] = read_imagef(b, (int2)(3, 4));
  write_imagef(w, (int2)(0, 0), o[3]);
  q[0] = get_image_width(a);
}


// CHECK: kernel k
// Float coordinates with the sampler argument.
// CHECK: sample.lod(85) {{.*}} <- imm(0x3F000000).xxxx:f32, [[S:smp[0-9]+]].xxxx:f32, [[A:img[0-9]+]].xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
// Integer coordinates on an image also read with float ones become floats.
// CHECK: mov.rne(159) [[FC:r[0-9]+]].xy__:f32 <- {{.*}}:s32
// CHECK-NEXT: sample.lod(85) {{.*}} <- [[FC]].xyxy:f32, [[CS:smp[0-9]+]].xxxx:f32, [[A]].xyzw:f32
// Without a sampler: integer coordinates and a sampler of the image's own.
// CHECK-NOT: mov.rne(159)
// CHECK: sample.lod(85) {{.*}} <- {{.*}}:s32, [[OWN:smp[0-9]+]].xxxx:f32, [[B:img[0-9]+]].xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
// The write converts the colour and stores with the sampler kept for no
// value.
// CHECK-NOT: [[OWN]]
// CHECK: pack.colour(173) [[T:r[0-9]+]].xyzw:f32 <- {{.*}}:f32, {{.*}}:u32, imm(0x00000001).xxxx:f32, imm(0x00000001).xxxx:f32
// CHECK-NEXT: img.store(113) <- {{.*}}, [[T]].xyzw:f32, {{smp[0-9]+}}.xxxx:f32, [[W:img[0-9]+]].xyzw:f32, imm(0x00000000).xxxx:f32
// CHECK: img.size(107) [[Q:r[0-9]+]].xyzw:u32 <- [[A]].xyzw:f32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
// CHECK-NEXT: mov(158) {{.*}}:s32 <- [[Q]].xxxx:u32
// CHECK: result: success
