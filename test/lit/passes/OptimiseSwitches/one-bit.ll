; A switch on x & 1 becomes a compare and a branch; the default loses its
; edge and its PHI entries. Cases that can never match drop their edges.
; RUN: %vx-opt -optimise-switches -S %s | FileCheck %s

; CHECK-LABEL: define i32 @bit(
; CHECK: %b = and i32 %x, 1
; CHECK-NEXT: %[[NZ:[0-9]+]] = icmp ne i32 %b, 0
; CHECK-NEXT: br i1 %[[NZ]], label %one, label %zero
; CHECK: dflt:
; CHECK-NEXT: %pd = phi i32 [ 7, %other ]
; CHECK: join:
; CHECK-NEXT: phi i32 [ 1, %one ], [ 0, %zero ], [ %pd, %dflt ]
define i32 @bit(i32 %x, i1 %c) {
entry:
  br i1 %c, label %other, label %sw
sw:
  %b = and i32 %x, 1
  switch i32 %b, label %dflt [ i32 0, label %zero
                               i32 1, label %one ]
other:
  br label %dflt
zero:
  br label %join
one:
  br label %join
dflt:
  %pd = phi i32 [ 7, %other ], [ 9, %sw ]
  br label %join
join:
  %r = phi i32 [ 1, %one ], [ 0, %zero ], [ %pd, %dflt ]
  ret i32 %r
}

; The constant on the left; case 1 missing (the default takes it); a case
; of value 2 never matches, and its block's PHI left empty goes.
; CHECK-LABEL: define i32 @partial(
; CHECK: %[[NZ:[0-9]+]] = icmp ne i64 %b, 0
; CHECK-NEXT: br i1 %[[NZ]], label %dflt, label %zero
; CHECK: never:
; CHECK-NEXT: ret i32 undef
define i32 @partial(i64 %x) {
entry:
  %b = and i64 1, %x
  switch i64 %b, label %dflt [ i64 0, label %zero
                               i64 2, label %never ]
zero:
  ret i32 0
dflt:
  ret i32 1
never:
  %p = phi i32 [ 5, %entry ]
  ret i32 %p
}

; Two cases into one block keep one PHI entry.
; CHECK-LABEL: define i32 @shared(
; CHECK: br i1 %{{[0-9]+}}, label %one, label %zero
; CHECK: zero:
; CHECK-NEXT: ret i32 0
; CHECK: one:
; CHECK-NEXT: %p = phi i32 [ 3, %entry ]
define i32 @shared(i32 %x) {
entry:
  %b = and i32 %x, 1
  switch i32 %b, label %one [ i32 0, label %zero
                              i32 1, label %one ]
zero:
  ret i32 0
one:
  %p = phi i32 [ 3, %entry ], [ 3, %entry ]
  ret i32 %p
}

; Left alone: a mask of 3, a value that is no `and`, both values to one block.
; CHECK-LABEL: define i32 @kept(
; CHECK-COUNT-3: switch
define i32 @kept(i32 %x) {
entry:
  %b = and i32 %x, 3
  switch i32 %b, label %a [ i32 0, label %b0
                            i32 1, label %b1 ]
a:
  switch i32 %x, label %b0 [ i32 0, label %b0
                             i32 1, label %b1 ]
b0:
  %c = and i32 %x, 1
  switch i32 %c, label %b1 [ i32 0, label %b1
                             i32 1, label %b1 ]
b1:
  ret i32 0
}
