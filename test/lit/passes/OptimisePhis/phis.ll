; A PHI of two insertions into one vector at one index becomes an insertion
; of a select on the branch that decides the edge; the select takes each
; value from the side of the edge it arrives on.
; RUN: %vx-opt -optimise-phis -S %s | FileCheck %s

; CHECK-LABEL: define <2 x float> @diamond(
; CHECK: join:
; CHECK-NEXT: %p = phi
; CHECK-NEXT: %PhiOptSelect = select i1 %c, float %a, float %b
; CHECK-NEXT: %PhiOptInsert = insertelement <2 x float> %v, float %PhiOptSelect, i32 1
; CHECK-NEXT: ret <2 x float> %PhiOptInsert
define <2 x float> @diamond(<2 x float> %v, float %a, float %b, i1 %c) {
entry:
  %ia = insertelement <2 x float> %v, float %a, i32 1
  %ib = insertelement <2 x float> %v, float %b, i32 1
  br i1 %c, label %t, label %f
t:
  br label %join
f:
  br label %join
join:
  %p = phi <2 x float> [ %ia, %t ], [ %ib, %f ]
  ret <2 x float> %p
}

; The first incoming edge is the false one: the values keep their edges.
; CHECK-LABEL: define <2 x float> @false_first(
; CHECK: %PhiOptSelect = select i1 %c, float %a, float %b
define <2 x float> @false_first(<2 x float> %v, float %a, float %b, i1 %c) {
entry:
  %ib = insertelement <2 x float> %v, float %b, i32 0
  %ia = insertelement <2 x float> %v, float %a, i32 0
  br i1 %c, label %t, label %f
t:
  br label %join
f:
  br label %join
join:
  %p = phi <2 x float> [ %ib, %f ], [ %ia, %t ]
  ret <2 x float> %p
}

; The branching block is itself an incoming block (its false edge).
; CHECK-LABEL: define <4 x i32> @triangle(
; CHECK: %PhiOptSelect = select i1 %c, i32 %a, i32 %b
define <4 x i32> @triangle(<4 x i32> %v, i32 %a, i32 %b, i1 %c) {
entry:
  %ib = insertelement <4 x i32> %v, i32 %b, i32 2
  %ia = insertelement <4 x i32> %v, i32 %a, i32 2
  br i1 %c, label %t, label %join
t:
  br label %join
join:
  %p = phi <4 x i32> [ %ib, %entry ], [ %ia, %t ]
  ret <4 x i32> %p
}

; Left: both edges reached from either side of the first branch; the
; insertions on the two sides of a diamond; different vectors; different
; indices.
; CHECK-LABEL: define <2 x float> @unclear(
; CHECK-NOT: PhiOpt
; CHECK: ret
define <2 x float> @unclear(<2 x float> %v, float %a, float %b, i1 %c, i1 %d) {
entry:
  %ia = insertelement <2 x float> %v, float %a, i32 1
  %ib = insertelement <2 x float> %v, float %b, i32 1
  br i1 %c, label %t, label %f
t:
  br label %x
f:
  br label %x
x:
  br i1 %d, label %join, label %y
y:
  br label %join
join:
  %p = phi <2 x float> [ %ia, %x ], [ %ib, %y ]
  ret <2 x float> %p
}
; CHECK-LABEL: define <2 x float> @sides(
; CHECK-NOT: PhiOpt
; CHECK: ret
define <2 x float> @sides(<2 x float> %v, float %a, float %b, i1 %c) {
entry:
  br i1 %c, label %t, label %f
t:
  %ia = insertelement <2 x float> %v, float %a, i32 1
  br label %join
f:
  %ib = insertelement <2 x float> %v, float %b, i32 1
  br label %join
join:
  %p = phi <2 x float> [ %ia, %t ], [ %ib, %f ]
  ret <2 x float> %p
}
; CHECK-LABEL: define <2 x float> @different(
; CHECK-NOT: PhiOpt
; CHECK: ret
define <2 x float> @different(<2 x float> %v, <2 x float> %w, float %a, float %b, i1 %c) {
entry:
  %ia = insertelement <2 x float> %v, float %a, i32 1
  %ib = insertelement <2 x float> %w, float %b, i32 1
  %ic = insertelement <2 x float> %v, float %b, i32 0
  br i1 %c, label %t, label %f
t:
  br label %join
f:
  br label %join
join:
  %p = phi <2 x float> [ %ia, %t ], [ %ib, %f ]
  %q = phi <2 x float> [ %ia, %t ], [ %ic, %f ]
  %r = fadd <2 x float> %p, %q
  ret <2 x float> %r
}
