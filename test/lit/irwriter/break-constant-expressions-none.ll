; Declarations only and no dead expressions: nothing changes.
; RUN: %vx-opt -break-constant-expressions -S %s | FileCheck %s
; CHECK: declare void @f(i32*)
; CHECK-NOT: define

@g = global [2 x i32] zeroinitializer
@p = global i32* getelementptr ([2 x i32], [2 x i32]* @g, i32 0, i32 1)

declare void @f(i32*)
