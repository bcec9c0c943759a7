; Fragment-stage inputs and outputs. With built-in variables 69 (facing
; inverted), 87 (window height) and 149 (coverage mask) the front-facing
; test is inverted, the y coordinate flipped and the sample mask masked;
; without them each is a single read. A framebuffer read of a float target
; at format selector 8 unpacks into a float temporary and is copied, with
; no pack. A constant-buffer load at byte offset 6 reads register 1,
; channel z, of its bank. A uniform read through a byte offset is copied;
; one of another space is its registers. Blending fragments copy their
; reserved temporaries to the outputs on return, packed to halves under
; "optimiseLinkOutReg".
; RUN: %vxc --api GL %s | FileCheck %s --check-prefixes=CHECK,VARS,COPY
; RUN: sed -e '/^!facing/d' -e '/^!height/d' -e '/^!mask/d' %s > %t.novars.ll
; RUN: %vxc --api GL %t.novars.ll | FileCheck %s --check-prefixes=CHECK,NOVARS,COPY
; RUN: sed -e 's/^!blend.reserve_temp = !{}/!blend.reserve_temp = !{}\n!optimiseLinkOutReg = !{}/' %s > %t.link.ll
; RUN: %vxc --api GL %t.link.ll | FileCheck %s --check-prefixes=CHECK,VARS,LINK

%struct.frag_po = type { <4 x float> }

@_I6facing = addrspace(11) global i32 0
@_I6height = addrspace(11) global <2 x float> zeroinitializer
@_I4mask = addrspace(11) global <4 x i32> zeroinitializer
@_I3blk = addrspace(12) global <4 x float> zeroinitializer
@_I3reg = addrspace(13) global <4 x float> zeroinitializer
@_I3out = addrspace(16) global <4 x float> zeroinitializer
@_I2r0 = addrspace(14) global i32 0
@_I2r1 = addrspace(14) global <4 x float> zeroinitializer
@_I2r2 = addrspace(14) global <4 x i32> zeroinitializer
@_I2r3 = addrspace(14) global <4 x float> zeroinitializer
@_I2r4 = addrspace(14) global i32 0
@_I2r5 = addrspace(14) global float 0.0
@_I2r6 = addrspace(14) global float 0.0

declare i32 @__KVT_GetFrontFacing()
declare <4 x float> @__KVT_GetFragCoord()
declare <4 x i32> @__KVT_SaveSampleMask()
declare <4 x float> @__KVT_SPVtargetReadf(i32, i32, i32)
declare i32 @"_Z21__KVT_ConstBufferLoad:h"(i32, i32)
declare float @"KVT::LoadWithOffset.f"(<4 x float> addrspace(12)*, i32)
declare float @"KVT::LoadWithOffset.g"(<4 x float> addrspace(13)*, i32)

; CHECK-LABEL: kernel glsl_main
; CHECK: mov(158) [[R:r[0-9]+]].x___:s32 <- imm(0x00000001).xxxx:u32
; CHECK-NEXT: if.pred(129) <- rt11_1.xxxx:f32, rt12_1.xyzw:f32, imm(0x00000000).xxxx:f32
; CHECK-NEXT: mov(158) [[R]].x___:s32 <- imm(0x00000001).xxxx:u32
; CHECK-NEXT: else(120)
; CHECK-NEXT: mov(158) [[R]].x___:s32 <- imm(0x00000000).xxxx:u32
; CHECK-NEXT: endif(121)
; VARS-NEXT: if.pred(129) <- c0.xxxx:u32, rt12_5.xyzw:f32, imm(0x00000000).xxxx:u32
; VARS-NEXT: sub(3) [[R]].x___:s32 <- imm(0x00000001).xxxx:u32, [[R]].xxxx:s32
; VARS-NEXT: endif(121)
; CHECK: mov(158) [[C:r[0-9]+]].xyzw:f32 <- rt11_0.xyzw:f32
; VARS-NEXT: sub(3) [[C]]._y__:f32 <- c0.zzzz:f32, [[C]].yyyy:f32
; VARS-NEXT: abs(28) [[C]]._y__:f32 <- [[C]].yyyy:f32
; NOVARS-NOT: abs(28)
; CHECK: read.special(225) [[M:r[0-9]+]].xyzw:s32 <- rt25_0.xyzw:s32
; VARS-NEXT: and(62) [[M]].xyzw <- [[M]].xyzw, c1.xyzw
; NOVARS-NOT: and(62)
; CHECK: unpack(166) [[T:r[0-9]+]].xyzw:f32 <- rt6_3.xyzw:f32, imm(0x00000008).xxxx:u32, imm(0x00000000).xxxx:u32, imm(0x00000000).xxxx:u32
; CHECK-NEXT: mov(158) {{r[0-9]+}}.xyzw:f32 <- [[T]].xyzw:f32
; CHECK-NOT: pack(168)
; CHECK: mov(158) {{r[0-9]+}}.x___:u32 <- c1@q5.zzzz:u32
; The uniform's word 1 is copied; the input's word 2 is read in place.
; CHECK: mov(158) {{r[0-9]+}}.x___:f32 <- rt33_0.yyyy:f32
; CHECK-NEXT: mov(158) rt18_20.x___:f32 <- {{r[0-9]+}}.xxxx:f32
; CHECK-NEXT: mov(158) rt18_24.x___:f32 <- rt17_0.zzzz:f32
; COPY: mov(158) arr0.xyzw:u32 <- r0.xyzw:u32
; COPY-NEXT: ret(124)
; LINK: pack(168) rt8_0.xyzw:f16 <- arr0.xyzw:f16, imm(0x0000000E).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32
; LINK-NEXT: ret(124)
; CHECK: result: success

define %struct.frag_po @glsl_main() {
entry:
  %f = call i32 @__KVT_GetFrontFacing()
  store i32 %f, i32 addrspace(14)* @_I2r0
  %c = call <4 x float> @__KVT_GetFragCoord()
  store <4 x float> %c, <4 x float> addrspace(14)* @_I2r1
  %m = call <4 x i32> @__KVT_SaveSampleMask()
  store <4 x i32> %m, <4 x i32> addrspace(14)* @_I2r2
  %t = call <4 x float> @__KVT_SPVtargetReadf(i32 3, i32 8, i32 0)
  store <4 x float> %t, <4 x float> addrspace(14)* @_I2r3
  %b = call i32 @"_Z21__KVT_ConstBufferLoad:h"(i32 5, i32 6)
  store i32 %b, i32 addrspace(14)* @_I2r4
  %u = call float @"KVT::LoadWithOffset.f"(<4 x float> addrspace(12)* @_I3blk, i32 4)
  store float %u, float addrspace(14)* @_I2r5
  %g = call float @"KVT::LoadWithOffset.g"(<4 x float> addrspace(13)* @_I3reg, i32 8)
  store float %g, float addrspace(14)* @_I2r6
  ret %struct.frag_po zeroinitializer
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!blend.reserve_temp = !{}
!facing = !{!1}
!height = !{!2}
!mask = !{!3}
!1 = !{!"69", !"0"}
!2 = !{!"87", !"0"}
!3 = !{!"149", !"0"}
