; Integer and half-precision helpers. The signedness of mulExtended comes
; from its identifier ('u' unsigned), whatever the mangling around it; the
; product's high word goes to argument 2's operand, the low to argument 3's.
; RUN: %vxc --api GL %s | FileCheck %s

@_I1a = addrspace(11) global i32 0
@_I1b = addrspace(11) global i32 0
@_I1h = addrspace(11) global <2 x float> zeroinitializer
@_I2r0 = addrspace(14) global i32 0
@_I2r1 = addrspace(14) global i32 0
@_I2r2 = addrspace(14) global i32 0
@_I2r3 = addrspace(14) global i32 0
@_I2r4 = addrspace(14) global i32 0
@_I2r5 = addrspace(14) global <2 x float> zeroinitializer

declare void @umulExtended(i32, i32, i32, i32)
declare void @"_Z12imulExtendediiRiS_"(i32, i32, i32, i32)
declare i32 @uaddCarry(i32, i32, i32)
declare i32 @"_Z12packHalf2x16_v2"(<2 x float>)
declare <2 x float> @"_Z14unpackHalf2x16_ui"(i32)

; CHECK-LABEL: kernel glsl_main
; CHECK: mov(158) [[A:r[0-9]+]].x___:s32 <- c0.xxxx:s32
; CHECK-NEXT: mov(158) [[B:r[0-9]+]].x___:s32 <- c0.yyyy:s32
; CHECK-NEXT: mov(158) [[H:r[0-9]+]].x___:f32 <- c0.zzzz:f32
; CHECK: mul.wide(176) [[LO:r[0-9]+]].x___:u32, [[HI:r[0-9]+]].x___:u32 <- [[A]].xxxx:u32, [[B]].xxxx:u32
; CHECK-NEXT: mul.wide(176) [[LO]].x___:s32, [[HI]].x___:s32 <- [[A]].xxxx:s32, [[B]].xxxx:s32
; CHECK: add.carry(190) {{r[0-9]+}}.x___:u32, {{r[0-9]+}}.x___:u32 <- [[A]].xxxx:u32, [[B]].xxxx:u32
; CHECK: pack(168) [[H0:r[0-9]+]].x___:f32 <- [[H]].xxxx:f32, imm(0x0000000E).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000001).xxxx:f32
; CHECK-NEXT: pack(168) [[H1:r[0-9]+]].x___:f32 <- [[H]].yyyy:f32, imm(0x0000000E).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000001).xxxx:f32
; CHECK-NEXT: and(62) [[LA:r[0-9]+]].x___ <- [[H0]].xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: shl(63) [[LB:r[0-9]+]].x___ <- [[H1]].xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: or(66) [[P:r[0-9]+]].x___ <- [[LB]].xxxx, [[LA]].xxxx
; CHECK: and(62) [[LOW:r[0-9]+]].x___ <- [[P]].xxxx, imm(0x0000FFFF).xxxx
; CHECK-NEXT: lshr(67) [[HIGH:r[0-9]+]].x___ <- [[P]].xxxx, imm(0x00000010).xxxx
; CHECK-NEXT: unpack(166) {{r[0-9]+}}.x___:f32 <- [[LOW]].xxxx:u32, imm(0x0000000E).xxxx:f32, imm(0x00000000).xxxx:f32, imm(0x00000000).xxxx:f32
; CHECK-NEXT: unpack(166) {{r[0-9]+}}.x___:f32 <- [[HIGH]].xxxx:u32, imm(0x0000000E).xxxx:f32
; The three uniforms share register 0; the last ends at component 4.
; CHECK: entry glsl_main: {{.*}} address-space-11 end 4
; CHECK: global h: register type 3, register 0, qualifier 0, array 0, components 2, start 2,
; CHECK: result: success

define void @glsl_main() {
entry:
  %a = load i32, i32 addrspace(11)* @_I1a
  %b = load i32, i32 addrspace(11)* @_I1b
  %h = load <2 x float>, <2 x float> addrspace(11)* @_I1h
  %hi = load i32, i32 addrspace(14)* @_I2r0
  %lo = load i32, i32 addrspace(14)* @_I2r1
  call void @umulExtended(i32 %a, i32 %b, i32 %hi, i32 %lo)
  call void @"_Z12imulExtendediiRiS_"(i32 %a, i32 %b, i32 %hi, i32 %lo)
  %carry = load i32, i32 addrspace(14)* @_I2r2
  %s = call i32 @uaddCarry(i32 %a, i32 %b, i32 %carry)
  store i32 %s, i32 addrspace(14)* @_I2r3
  %p = call i32 @"_Z12packHalf2x16_v2"(<2 x float> %h)
  store i32 %p, i32 addrspace(14)* @_I2r4
  %u = call <2 x float> @"_Z14unpackHalf2x16_ui"(i32 %p)
  store <2 x float> %u, <2 x float> addrspace(14)* @_I2r5
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
