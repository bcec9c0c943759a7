; imageLoad and imageStore through the image writers: each invocation reads
; its texel of src, scales it by the uniform gain and stores it into dst.
%image_I2d = type opaque

@_I3src = global %image_I2d* null
@_I3dst = global %image_I2d* null
@_I4gain = addrspace(11) global float 0.0

declare i32 @llvm.zrc.ugetglobalid(i32)
declare <4 x float> @"imageLoad_I2d_iv2_i:h"(%image_I2d*, <2 x i32>, i32)
declare void @"imageStore_I2d_iv2_v4_i:h"(%image_I2d*, <2 x i32>, <4 x float>, i32)

define void @glsl_main() {
entry:
  %x = call i32 @llvm.zrc.ugetglobalid(i32 0)
  %y = call i32 @llvm.zrc.ugetglobalid(i32 1)
  %p0 = insertelement <2 x i32> undef, i32 %x, i32 0
  %p = insertelement <2 x i32> %p0, i32 %y, i32 1
  %s = load %image_I2d*, %image_I2d** @_I3src
  %d = load %image_I2d*, %image_I2d** @_I3dst
  %c = call <4 x float> @"imageLoad_I2d_iv2_i:h"(%image_I2d* %s, <2 x i32> %p, i32 0)
  %g = load float, float addrspace(11)* @_I4gain
  %g0 = insertelement <4 x float> undef, float %g, i32 0
  %gv = shufflevector <4 x float> %g0, <4 x float> undef, <4 x i32> zeroinitializer
  %r = fmul <4 x float> %c, %gv
  call void @"imageStore_I2d_iv2_v4_i:h"(%image_I2d* %d, <2 x i32> %p, <4 x float> %r, i32 0)
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
!dst = !{!2}
!2 = !{!"0", !"0", !3}
!3 = !{!4}
!4 = !{!"35", !"0"}
