; Texture built-ins of a fragment shader: the names and operand lists of
; the sampling calls. Inlining and folding show the packed constant offsets.
; RUN: %vx-opt -builtins-writer -S %s | FileCheck %s --check-prefix=BODY
; RUN: %vx-opt -builtins-writer -always-inline -inline -instcombine -S %s | FileCheck %s --check-prefix=CALL

%sampler_s2d = type opaque
%sampler_s3d = type opaque
%sampler_s2dA = type opaque
%sampler_scAS = type opaque
%sampler_s2dS = type opaque
%sampler_isb = type opaque
%sampler_is2dMS = type opaque
%sampler_sc = type opaque

@s2d = global %sampler_s2d* null
@s3d = global %sampler_s3d* null
@s2dA = global %sampler_s2dA* null
@scAS = global %sampler_scAS* null
@s2dS = global %sampler_s2dS* null
@isb = global %sampler_isb* null
@ms = global %sampler_is2dMS* null
@sc = global %sampler_sc* null
@_I9baselevel = global [7 x { i32 }] [{ i32 } { i32 1 }, { i32 } { i32 2 }, { i32 } { i32 3 }, { i32 } { i32 4 }, { i32 } { i32 5 }, { i32 } { i32 6 }, { i32 } { i32 7 }]
@_I9shadowsat = global [7 x { i32 }] zeroinitializer
@out4 = global <4 x float> zeroinitializer
@out1 = global float 0.0
@outi = global <4 x i32> zeroinitializer
@outs = global <2 x i32> zeroinitializer

declare <4 x float> @"texture_s2d_v2:m"(%sampler_s2d**, <2 x float>)
declare <4 x float> @"texture_s2d_v2:h"(%sampler_s2d**, <2 x float>)
declare <4 x float> @"texture_s2d_v2_f:h"(%sampler_s2d**, <2 x float>, float)
declare float @"texture_scAS_v4_f:h"(%sampler_scAS**, <4 x float>, float)
declare float @"texture_s2dS_v3:h"(%sampler_s2dS**, <3 x float>)
declare <4 x float> @"textureOffset_s2d_v2_iv2:h"(%sampler_s2d**, <2 x float>, <2 x i32>)
declare <4 x float> @"textureOffset_s3d_v3_iv3:h"(%sampler_s3d**, <3 x float>, <3 x i32>)
declare <4 x float> @"texelFetch_s2d_iv2_i:h"(%sampler_s2d**, <2 x i32>, i32)
declare <4 x float> @"texelFetch_s2dA_v3_i:h"(%sampler_s2dA**, <3 x float>, i32)
declare <4 x i32> @"texelFetch_isb_i_i:h"(%sampler_isb**, i32, i32)
declare <4 x i32> @"texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS**, <2 x i32>, i32)
declare <4 x float> @"textureProj_s2d_v3:h"(%sampler_s2d**, <3 x float>)
declare <4 x float> @"textureQueryLOD_s2d_v2:h"(%sampler_s2d**, <2 x float>)
declare <2 x i32> @"textureSize_s2d_i:h"(%sampler_s2d**, i32)
declare <4 x float> @"textureGather_s2dS_v2_f:h"(%sampler_s2dS**, <2 x float>, float)
declare <4 x float> @"textureCube_sc_v3:m"(%sampler_sc**, <3 x float>)

; BODY-LABEL: define private <4 x float> @"texture_s2d_v2:m"
; BODY: call <4 x float> @"__KVT_Sample.Offset.texture_s2d_v2:m"(%sampler_s2d** %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.000000e+00), !KVT\3A\3ARelaxedPrecision
; BODY-LABEL: define private <4 x float> @"texture_s2d_v2:h"
; BODY: call <4 x float> @"__KVT_Sample.Offset.texture_s2d_v2:h"(%sampler_s2d** %0, <2 x float> %1, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.000000e+00){{$}}
; BODY-LABEL: define private <4 x float> @"texture_s2d_v2_f:h"
; BODY: call <4 x float> @"__KVT_Sample.Offset.Bias.texture_s2d_v2_f:h"(%sampler_s2d** %0, <2 x float> %1, i32 0, float %2,
; BODY-LABEL: define private float @"texture_scAS_v4_f:h"
; BODY: call float @"__KVT_Sample.Offset.Comp.texture_scAS_v4_f:h"(%sampler_scAS** %0, <4 x float> {{.*}}, i32 0, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float %2)
; BODY-LABEL: define private float @"texture_s2dS_v3:h"
; BODY: getelementptr inbounds [7 x { i32 }], [7 x { i32 }]* @_I9shadowsat
; BODY: icmp ne i32
; BODY: call float @llvm.zrc.addsat
; BODY: call float @"__KVT_Sample.Offset.texture_s2dS_v3:h"
; BODY-LABEL: define private <4 x float> @"texelFetch_s2d_iv2_i:h"
; BODY: [[X:%.*]] = sitofp i32 {{.*}} to float
; BODY-NEXT: fadd float [[X]], 5.000000e-01
; BODY: [[Y:%.*]] = sitofp i32 {{.*}} to float
; BODY-NEXT: fadd float [[Y]], 5.000000e-01
; BODY: call <4 x float> @"__KVT_Sample.LOD.NN.Offset.LOD.texelFetch_s2d_iv2_i:h"(%sampler_s2d** %0, <2 x float> {{.*}}, i32 0, i32 %2,
; BODY-LABEL: define private <4 x float> @"texelFetch_s2dA_v3_i:h"
; BODY: [[X:%.*]] = extractelement <3 x float> %1, i32 0
; BODY: fadd float [[X]], 5.000000e-01
; BODY: [[Y:%.*]] = extractelement <3 x float> %1, i32 1
; BODY: fadd float [[Y]], 5.000000e-01
; BODY: [[L:%.*]] = extractelement <3 x float> %1, i32 2
; BODY-NOT: fadd
; BODY: insertelement <3 x float> {{.*}}, float [[L]], i32 2
; BODY: call <4 x float> @"__KVT_Sample.LOD.NN.Offset.LOD.texelFetch_s2dA_v3_i:h"
; BODY-LABEL: define private <4 x i32> @"texelFetch_isb_i_i:h"
; BODY-NEXT: call <4 x i32> @"__KVT_Sample.LOD.NN.Offset.LOD.texelFetch_isb_i_i:h"(%sampler_isb** %0, i32 %1, i32 0, i32 %2,
; BODY-LABEL: define private <4 x i32> @"texelFetch_is2dMS_iv2_i:h"
; BODY-NEXT: call <4 x i32> @"__KVT_Sample.LOD.Offset.texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS** %0, <2 x i32> %1, i32 %2, float 0.000000e+00, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.000000e+00)
; BODY-LABEL: define private <4 x float> @"textureProj_s2d_v3:h"
; BODY-NEXT: call <4 x float> @"__KVT_Sample.Offset.Proj.textureProj_s2d_v3:h"(%sampler_s2d** %0, <3 x float> %1, i32 0, i32 0,
; BODY-LABEL: define private <4 x float> @"textureQueryLOD_s2d_v2:h"
; BODY-NEXT: call <4 x float> @"__KVT_Sample.LDLOD.Offset.textureQueryLOD_s2d_v2:h"(%sampler_s2d** %0, <2 x float> %1, i32 0, float 0.000000e+00,
; BODY-LABEL: define private <2 x i32> @"textureSize_s2d_i:h"
; BODY: getelementptr inbounds [7 x { i32 }], [7 x { i32 }]* @_I9baselevel
; BODY-NEXT: [[B:%.*]] = load i32
; BODY: [[LOD:%.*]] = add i32 %1, [[B]]
; BODY: call <2 x i32> @"__KVT_SampleDim.sampler_s2dtextureSize_s2d_i:h"(%sampler_s2d** %0, i32 [[LOD]], i32 0)
; BODY-LABEL: define private <4 x float> @"textureGather_s2dS_v2_f:h"
; BODY-NEXT: call <4 x float> @"__KVT_Sample.Gather.Offset.textureGather_s2dS_v2_f:h"(%sampler_s2dS** %0, <2 x float> %1, i32 0, float %2, <2 x float> zeroinitializer, <2 x float> zeroinitializer, i32 1, float 0.000000e+00)
; BODY-LABEL: define private <4 x float> @"textureCube_sc_v3:m"
; BODY-NEXT: call <4 x float> @"__KVT_Sample.Offset.textureCube_sc_v3:m"(%sampler_sc** %0, <3 x float> %1, i32 0, float 0.000000e+00,

; CALL-LABEL: define void @glsl_main
; CALL: call <4 x float> @"__KVT_Sample.Offset.textureOffset_s2d_v2_iv2:h"(%sampler_s2d** nonnull @s2d, <2 x float> zeroinitializer, i32 4033,
; CALL: call <4 x float> @"__KVT_Sample.Offset.textureOffset_s3d_v3_iv3:h"(%sampler_s3d** nonnull @s3d, <3 x float> zeroinitializer, i32 65535,

define void @glsl_main() {
  %a = call <4 x float> @"texture_s2d_v2:m"(%sampler_s2d** @s2d, <2 x float> zeroinitializer)
  %b = call <4 x float> @"texture_s2d_v2:h"(%sampler_s2d** @s2d, <2 x float> zeroinitializer)
  %c = call <4 x float> @"texture_s2d_v2_f:h"(%sampler_s2d** @s2d, <2 x float> zeroinitializer, float 1.0)
  %d = call float @"texture_scAS_v4_f:h"(%sampler_scAS** @scAS, <4 x float> zeroinitializer, float 0.5)
  %e = call float @"texture_s2dS_v3:h"(%sampler_s2dS** @s2dS, <3 x float> zeroinitializer)
  %f = call <4 x float> @"textureOffset_s2d_v2_iv2:h"(%sampler_s2d** @s2d, <2 x float> zeroinitializer, <2 x i32> <i32 1, i32 -1>)
  %g = call <4 x float> @"textureOffset_s3d_v3_iv3:h"(%sampler_s3d** @s3d, <3 x float> zeroinitializer, <3 x i32> <i32 -1, i32 -1, i32 -1>)
  %h = call <4 x float> @"texelFetch_s2d_iv2_i:h"(%sampler_s2d** @s2d, <2 x i32> zeroinitializer, i32 0)
  %i = call <4 x float> @"texelFetch_s2dA_v3_i:h"(%sampler_s2dA** @s2dA, <3 x float> zeroinitializer, i32 0)
  %j = call <4 x i32> @"texelFetch_isb_i_i:h"(%sampler_isb** @isb, i32 0, i32 0)
  %k = call <4 x i32> @"texelFetch_is2dMS_iv2_i:h"(%sampler_is2dMS** @ms, <2 x i32> zeroinitializer, i32 2)
  %l = call <4 x float> @"textureProj_s2d_v3:h"(%sampler_s2d** @s2d, <3 x float> zeroinitializer)
  %m = call <4 x float> @"textureQueryLOD_s2d_v2:h"(%sampler_s2d** @s2d, <2 x float> zeroinitializer)
  %n = call <2 x i32> @"textureSize_s2d_i:h"(%sampler_s2d** @s2d, i32 2)
  %o = call <4 x float> @"textureGather_s2dS_v2_f:h"(%sampler_s2dS** @s2dS, <2 x float> zeroinitializer, float 0.5)
  %p = call <4 x float> @"textureCube_sc_v3:m"(%sampler_sc** @sc, <3 x float> zeroinitializer)
  store volatile <4 x float> %p, <4 x float>* @out4
  store volatile <4 x float> %a, <4 x float>* @out4
  store volatile <4 x float> %b, <4 x float>* @out4
  store volatile <4 x float> %c, <4 x float>* @out4
  store volatile float %d, float* @out1
  store volatile float %e, float* @out1
  store volatile <4 x float> %f, <4 x float>* @out4
  store volatile <4 x float> %g, <4 x float>* @out4
  store volatile <4 x float> %h, <4 x float>* @out4
  store volatile <4 x float> %i, <4 x float>* @out4
  store volatile <4 x i32> %j, <4 x i32>* @outi
  store volatile <4 x i32> %k, <4 x i32>* @outi
  store volatile <4 x float> %l, <4 x float>* @out4
  store volatile <4 x float> %m, <4 x float>* @out4
  store volatile <2 x i32> %n, <2 x i32>* @outs
  store volatile <4 x float> %o, <4 x float>* @out4
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!baselevel = !{!1}
!1 = !{!"166"}
!shadowsat = !{!2}
!2 = !{!"158"}
