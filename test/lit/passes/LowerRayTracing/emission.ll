; A fresh emission writes the words of the fields the shader stored, word 7
; (A limited to 15, B, the flags) and word 8, decrements the unused-ray
; count and emits; the payload's user field covered by tbaa.struct follows
; from word 15.
; RUN: %vx-opt -lower-ray-tracing %s | FileCheck %s

%payload = type { <3 x float>, i32, <3 x float>, i32, i32, i32, <2 x i32>, i32, i32, i32, i32, <2 x float>, i32 }

@.TQLUnusedRayCount = global i32 8
@"_I17::KVT::InRayWords_str" = global [40 x i32] zeroinitializer

declare void @"::KVT::RayEmit"(i32, i32, %payload)

; CHECK-LABEL: define void @fresh(
; CHECK-NOT: ::KVT::RayEmit
; CHECK: call void @"::KVT::RayWriteF"(float %{{.*}}, i32 0)
; CHECK: call void @"::KVT::RayWriteF"(float %{{.*}}, i32 1)
; CHECK: call void @"::KVT::RayWriteF"(float %{{.*}}, i32 2)
; CHECK: call void @"::KVT::RayWriteF"(float %{{.*}}, i32 3)
; CHECK: call void @"::KVT::RayWriteF"(float %{{.*}}, i32 4)
; CHECK: call void @"::KVT::RayWriteF"(float %{{.*}}, i32 5)
; CHECK-NOT: i32 6)
; CHECK: or i32 -2131755008, %
; CHECK: call void @"::KVT::RayWriteI"(i32 %{{.*}}, i32 7)
; CHECK: shl i32 %{{.*}}, 25
; CHECK: call void @"::KVT::RayWriteI"(i32 %{{.*}}, i32 8)
; CHECK-NOT: call void @"::KVT::RayWrite
; CHECK: %[[N:.*]] = load i32, i32* @.TQLUnusedRayCount
; CHECK: add i32 %[[N]], -1
; CHECK: store i32 %{{.*}}, i32* @.TQLUnusedRayCount
; CHECK: call void @"::KVT::RayWriteF"(float %{{.*}}, i32 15)
; CHECK: call void @"::KVT::RayWriteF"(float %{{.*}}, i32 16)
; CHECK-NEXT: call void @"::KVT::VXRayEmit"()
; CHECK-NEXT: ret void
define void @fresh(<3 x float> %o, <3 x float> %d, i32 %f4, <2 x float> %u) {
  %pl = alloca %payload
  %g0 = getelementptr %payload, %payload* %pl, i32 0, i32 0
  store <3 x float> %o, <3 x float>* %g0
  %g2 = getelementptr %payload, %payload* %pl, i32 0, i32 2
  store <3 x float> %d, <3 x float>* %g2
  %g4 = getelementptr %payload, %payload* %pl, i32 0, i32 4
  store i32 %f4, i32* %g4
  %g11 = getelementptr %payload, %payload* %pl, i32 0, i32 11
  store <2 x float> %u, <2 x float>* %g11
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayEmit"(i32 20, i32 1, %payload %p), !tbaa.struct !0
  ret void
}

!0 = !{i64 88, i64 8, !1}
!1 = !{!"float"}
!SPV.MaxScenes = !{!2}
!2 = !{i32 3}
