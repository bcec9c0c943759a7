; A fixed-size array the inliner left outside the entry block moves there
; and its stack brackets go, also inside a loop when the bracket frees it
; each time round; one in a loop that no restore frees keeps them (each
; time round takes a new array), and a run-time count loses them, for the
; generator to refuse the count alone.
; RUN: %vx-opt -fix-inlined-arrays -S %s | FileCheck %s

; CHECK-LABEL: define i32 @once(
; CHECK-NEXT: entry:
; CHECK-NEXT: %a = alloca i32, i32 4
; CHECK-NEXT: br i1 %c
; CHECK-NOT: llvm.stack
; CHECK: ret i32
define i32 @once(i1 %c, i32 %x) {
entry:
  br i1 %c, label %body, label %out
body:
  %s = call i8* @llvm.stacksave()
  %a = alloca i32, i32 4
  %p = getelementptr i32, i32* %a, i32 1
  store i32 %x, i32* %p
  %v = load i32, i32* %p
  call void @llvm.stackrestore(i8* %s)
  br label %out
out:
  %r = phi i32 [ 0, %entry ], [ %v, %body ]
  ret i32 %r
}

; CHECK-LABEL: define i32 @freed(
; CHECK-NEXT: entry:
; CHECK-NEXT: %a = alloca i32, i32 4
; CHECK-NOT: llvm.stack
; CHECK: ret i32
define i32 @freed(i32 %n, i32 %x) {
entry:
  br label %loop
loop:
  %k = phi i32 [ 0, %entry ], [ %k1, %join ]
  %s = call i8* @llvm.stacksave()
  %a = alloca i32, i32 4
  store i32 %x, i32* %a
  %c = icmp eq i32 %k, 3
  br i1 %c, label %left, label %right
left:
  call void @llvm.stackrestore(i8* %s)
  br label %join
right:
  call void @llvm.stackrestore(i8* %s)
  br label %join
join:
  %k1 = add i32 %k, 1
  %more = icmp slt i32 %k1, %n
  br i1 %more, label %loop, label %out
out:
  ret i32 %k1
}

; CHECK-LABEL: define i32 @looped(
; CHECK: loop:
; CHECK-NEXT: %k = phi
; CHECK-NEXT: %s = call i8* @llvm.stacksave()
; CHECK-NEXT: %a = alloca i32, i32 4
; CHECK: call void @llvm.stackrestore(i8* %s)
define i32 @looped(i32 %n, i32 %x) {
entry:
  br label %loop
loop:
  %k = phi i32 [ 0, %entry ], [ %k1, %next ]
  %s = call i8* @llvm.stacksave()
  %a = alloca i32, i32 4
  store i32 %x, i32* %a
  %c = icmp eq i32 %k, 3
  br i1 %c, label %free, label %next
free:
  call void @llvm.stackrestore(i8* %s)
  br label %next
next:
  %k1 = add i32 %k, 1
  %more = icmp slt i32 %k1, %n
  br i1 %more, label %loop, label %out
out:
  ret i32 %k1
}

; CHECK-LABEL: define i32 @runtime(
; CHECK-NOT: llvm.stack
; CHECK: %a = alloca i32, i32 %n
; CHECK-NOT: llvm.stack
; CHECK: ret i32
define i32 @runtime(i32 %n, i32 %x) {
entry:
  br label %body
body:
  %s = call i8* @llvm.stacksave()
  %a = alloca i32, i32 %n
  store i32 %x, i32* %a
  %v = load i32, i32* %a
  call void @llvm.stackrestore(i8* %s)
  ret i32 %v
}

declare i8* @llvm.stacksave()
declare void @llvm.stackrestore(i8*)
