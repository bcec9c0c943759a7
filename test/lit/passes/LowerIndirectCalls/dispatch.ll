; Functions whose address is taken become dispatch IDs in the order their
; addresses are met; a call through a pointer whose target a stack slot or a
; constant table shows calls it directly, any other goes through one
; dispatcher per function type. A function reaching itself through the
; dispatcher is refused, with its callers, as direct recursion is.
; RUN: %vx-opt -lower-indirect-calls -S %s | FileCheck %s

target datalayout = "e-p:64:64"

; CHECK: @table = internal constant [2 x i8*] [i8* inttoptr (i64 1 to i8*), i8* inttoptr (i64 2 to i8*)]

@table = internal constant [2 x i8*] [i8* bitcast (i32 (i32)* @twice to i8*), i8* bitcast (i32 (i32)* @inc to i8*)]

define internal i32 @twice(i32 %x) {
  %r = shl i32 %x, 1
  ret i32 %r
}

define internal i32 @inc(i32 %x) {
  %r = add i32 %x, 1
  ret i32 %r
}

; CHECK: define internal void @walk(i8* %self, i32 %n) #[[REFUSED:[0-9]+]]
; CHECK: %indirect_selector = ptrtoint void (i8*, i32)* %f to i64
; CHECK-NEXT: call void @"KVT::IndirectCallDispatch"(i64 %indirect_selector, i8* %self, i32 %n)
define internal void @walk(i8* %self, i32 %n) {
  %f = bitcast i8* %self to void (i8*, i32)*
  call void %f(i8* %self, i32 %n)
  ret void
}

define internal float @neg(float %x) {
  %r = fneg float %x
  ret float %r
}

; CHECK: define void @k({{.*}} #[[REFUSED]]
define void @k(i32 addrspace(1)* %out, i32 %sel, float (float)* %fp) {
  %slot = alloca [1 x i8*]
  %s0 = getelementptr [1 x i8*], [1 x i8*]* %slot, i32 0, i32 0
  store i8* bitcast (i32 (i32)* @inc to i8*), i8** %s0
  ; CHECK: store i8* inttoptr (i64 2 to i8*)
  %l0 = load i8*, i8** %s0
  %f0 = bitcast i8* %l0 to i32 (i32)*
  ; CHECK: %a = call i32 @inc(i32 1)
  %a = call i32 %f0(i32 1)
  %g = getelementptr [2 x i8*], [2 x i8*]* @table, i32 0, i32 0
  %l1 = load i8*, i8** %g
  %f1 = bitcast i8* %l1 to i32 (i32)*
  ; CHECK: %b = call i32 @twice(i32 %a)
  %b = call i32 %f1(i32 %a)
  %d = getelementptr [2 x i8*], [2 x i8*]* @table, i32 0, i32 %sel
  %l2 = load i8*, i8** %d
  %f2 = bitcast i8* %l2 to i32 (i32)*
  ; CHECK: %[[SEL:.*]] = ptrtoint i32 (i32)* %f2 to i64
  ; CHECK: %c = call i32 @"KVT::IndirectCallDispatch.1"(i64 %[[SEL]], i32 %b)
  %c = call i32 %f2(i32 %b)
  ; CHECK: %[[SEL2:.*]] = ptrtoint i32 (i32)* %f2 to i64
  ; CHECK: %e = call i32 @"KVT::IndirectCallDispatch.1"(i64 %[[SEL2]], i32 %c)
  %e = call i32 %f2(i32 %c)
  store i32 %e, i32 addrspace(1)* %out
  ; CHECK: %[[SEL3:.*]] = ptrtoint float (float)* %fp to i64
  ; CHECK: call float @"KVT::IndirectCallDispatch.2"(i64 %[[SEL3]], float 1.0
  %h = call float %fp(float 1.0)
  call void @walk(i8* bitcast (void (i8*, i32)* @walk to i8*), i32 3)
  ; CHECK: call void @walk(i8* inttoptr (i64 3 to i8*), i32 3)
  ret void
}


; CHECK: define private void @"KVT::IndirectCallDispatch"(i64 %0, i8* %1, i32 %2) #[[ATTR:[0-9]+]] {
; CHECK-NEXT: switch i64 %0, label %[[DEF0:.*]] [
; CHECK-NEXT: i64 3, label %walk
; CHECK: walk:
; CHECK-NEXT: call void @walk(i8* %1, i32 %2)

; CHECK-LABEL: define private i32 @"KVT::IndirectCallDispatch.1"(i64 %0, i32 %1)
; CHECK-NEXT: switch i64 %0, label %[[DEF:.*]] [
; CHECK-NEXT: i64 1, label %twice
; CHECK-NEXT: i64 2, label %inc
; CHECK-NEXT: ]
; CHECK: twice:
; CHECK-NEXT: %[[T:.*]] = call i32 @twice(i32 %1)
; CHECK-NEXT: ret i32 %[[T]]
; CHECK: inc:
; CHECK-NEXT: %[[I:.*]] = call i32 @inc(i32 %1)
; CHECK-NEXT: ret i32 %[[I]]
; CHECK: {{^}}[[DEF]]:
; CHECK-NEXT: unreachable

; No function of this type has its address taken: only the default.
; CHECK-LABEL: define private float @"KVT::IndirectCallDispatch.2"(i64 %0, float %1)
; CHECK-NEXT: switch i64 %0, label %[[DEF2:.*]] [
; CHECK-NEXT: ]
; CHECK-EMPTY:
; CHECK-NEXT: {{^}}[[DEF2]]:
; CHECK-NEXT: unreachable

; CHECK-NOT: _clone
; CHECK: attributes #[[REFUSED]] = { "vx-invalid"="Function recursion is not allowed in OpenCL" }
; CHECK: attributes #[[ATTR]] = { alwaysinline "vx-invalid"="Function recursion is not allowed in OpenCL" }
