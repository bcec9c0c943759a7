; Calls lacking what they need stay, and their functions are refused with
; the reason; an image addition becomes one record for "::KVT::FBAccum";
; "::KVT::ImageAdd" with more after the name is left alone.
; RUN: %vx-opt -lower-ray-tracing %s 2>%t.log | FileCheck %s
; RUN: FileCheck --check-prefix=LOG %s < %t.log

%payload = type { <3 x float>, i32, <3 x float>, i32, i32, i32, <2 x i32>, i32, i32, i32, i32 }
%image_I2d = type opaque

@.TQLUnusedRayCount = global i32 8

declare void @"::KVT::RayEmit"(i32, i32, %payload)
declare float @"::KVT::MOVRAYVI"(i32, i32)
declare void @"::KVT::ImageAdd"(%image_I2d*, <2 x i32>, <4 x float>)
declare void @"::KVT::ImageAdd2"(%image_I2d*, <2 x i32>, <4 x float>)

; CHECK: define void @noscenes(%payload %p) #[[NOSCENES:[0-9]+]]
; CHECK-NEXT: call void @"::KVT::RayEmit"(i32 1, i32 0, %payload %p)
; CHECK-NEXT: ret void
define void @noscenes(%payload %p) {
  call void @"::KVT::RayEmit"(i32 1, i32 0, %payload %p)
  ret void
}

; CHECK: define float @novertices() #[[NOVERTICES:[0-9]+]]
; CHECK-NEXT: call float @"::KVT::MOVRAYVI"(i32 1, i32 2)
define float @novertices() {
  %v = call float @"::KVT::MOVRAYVI"(i32 1, i32 2)
  ret float %v
}

; CHECK-LABEL: define void @accumulate(
; CHECK: %[[S:.*]] = call <4 x i32> @_Z19__KVT_GetImageState{{.*}}(%image_I2d* %img)
; CHECK: %[[E:.*]] = extractelement <4 x i32> %[[S]], i64 0
; CHECK: call i32 @llvm.zrc.vxop81.i32(i32 %[[E]], i32 0, i32 32)
; CHECK: insertvalue [6 x <{ i32 }>] %{{.*}}, i32 -1073741824, 1, 0
; CHECK: call void @"::KVT::FBAccum"([6 x <{ i32 }>] %{{.*}}, i32 6)
; CHECK: call void @"::KVT::ImageAdd2"(
define void @accumulate(%image_I2d* %img, <4 x float> %v) {
  call void @"::KVT::ImageAdd"(%image_I2d* %img, <2 x i32> <i32 3, i32 5>, <4 x float> %v)
  call void @"::KVT::ImageAdd2"(%image_I2d* %img, <2 x i32> <i32 3, i32 5>, <4 x float> %v)
  ret void
}

; CHECK-DAG: attributes #[[NOSCENES]] = { "vx-invalid"="\22::KVT::RayEmit\22: the module has no integer \22SPV.MaxScenes\22" }
; CHECK-DAG: attributes #[[NOVERTICES]] = { "vx-invalid"="\22::KVT::MOVRAYVI\22: the shader has no vertex data (built-in variable 173) array" }
; LOG: "::KVT::RayEmit": the module has no integer "SPV.MaxScenes"
