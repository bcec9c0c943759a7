; Constant expressions become instructions at the top of the entry block,
; one per expression and function, inner levels above outer ones.
; RUN: %vx-opt -break-constant-expressions -S %s | FileCheck %s

@g = global [4 x i32] zeroinitializer
@h = global i32 0
@dead = internal global i32 0

declare void @llvm.dbg.value(metadata, metadata, metadata)
declare void @use(i32*)
declare void @usef(float*)

; CHECK-LABEL: define void @shared(
; CHECK-NEXT: entry:
; CHECK-NEXT: [[GEP:%[0-9]+]] = getelementptr{{( inbounds)?}} [4 x i32], [4 x i32]* @g, i32 0, i32 2
; CHECK-NEXT: call void @use(i32* [[GEP]])
; CHECK-NEXT: call void @use(i32* [[GEP]])
; CHECK-NEXT: ret void
define void @shared() {
entry:
  call void @use(i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2))
  call void @use(i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2))
  ret void
}

; The same expression in another function gets its own instruction.
; CHECK-LABEL: define void @other(
; CHECK-NEXT: entry:
; CHECK-NEXT: [[GEP2:%[0-9]+]] = getelementptr{{( inbounds)?}} [4 x i32], [4 x i32]* @g, i32 0, i32 2
; CHECK-NEXT: call void @use(i32* [[GEP2]])
define void @other() {
entry:
  call void @use(i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 2))
  ret void
}

; CHECK-LABEL: define void @nested(
; CHECK-NEXT: entry:
; CHECK-NEXT: [[IN:%[0-9]+]] = getelementptr{{( inbounds)?}} [4 x i32], [4 x i32]* @g, i32 0, i32 1
; CHECK-NEXT: [[OUT:%[0-9]+]] = bitcast i32* [[IN]] to float*
; CHECK-NEXT: call void @usef(float* [[OUT]])
define void @nested() {
entry:
  call void @usef(float* bitcast (i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 1) to float*))
  ret void
}

; A vector with one expression element: one instruction for it and four
; insertions, the first into undef.
; CHECK-LABEL: define <4 x i32> @vec(
; CHECK-NEXT: entry:
; CHECK-NEXT: [[P:%[0-9]+]] = ptrtoint i32* @h to i32
; CHECK-NEXT: [[V0:%[0-9]+]] = insertelement <4 x i32> undef, i32 1, i32 0
; CHECK-NEXT: [[V1:%[0-9]+]] = insertelement <4 x i32> [[V0]], i32 [[P]], i32 1
; CHECK-NEXT: [[V2:%[0-9]+]] = insertelement <4 x i32> [[V1]], i32 3, i32 2
; CHECK-NEXT: [[V3:%[0-9]+]] = insertelement <4 x i32> [[V2]], i32 4, i32 3
; CHECK-NEXT: %r = add <4 x i32> %x, [[V3]]
; CHECK-NEXT: %s = add <4 x i32> %r, <i32 1, i32 2, i32 3, i32 4>
define <4 x i32> @vec(<4 x i32> %x) {
entry:
  %r = add <4 x i32> %x, <i32 1, i32 ptrtoint (i32* @h to i32), i32 3, i32 4>
  %s = add <4 x i32> %r, <i32 1, i32 2, i32 3, i32 4>
  ret <4 x i32> %s
}

; A reused instruction stands above the later one that uses it.
; CHECK-LABEL: define void @reuse(
; CHECK-NEXT: entry:
; CHECK-NEXT: [[A:%[0-9]+]] = getelementptr{{( inbounds)?}} [4 x i32], [4 x i32]* @g, i32 0, i32 3
; CHECK-NEXT: [[B:%[0-9]+]] = bitcast i32* [[A]] to float*
; CHECK-NEXT: call void @usef(float* [[B]])
; CHECK-NEXT: call void @use(i32* [[A]])
define void @reuse() {
entry:
  call void @usef(float* bitcast (i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 3) to float*))
  call void @use(i32* getelementptr ([4 x i32], [4 x i32]* @g, i32 0, i32 3))
  ret void
}

; Debug values keep theirs; a cast callee becomes a cast instruction; a PHI
; operand is computed in the entry block.
; CHECK-LABEL: define i32 @misc(
; CHECK-NEXT: entry:
; CHECK-NEXT: call void @llvm.dbg.value(metadata i32 ptrtoint (i32* @h to i32),
; CHECK-NEXT: [[F:%[0-9]+]] = bitcast void (float*)* @usef to void (i32*)*
; CHECK-NEXT: [[C:%[0-9]+]] = ptrtoint i32* @h to i32
; CHECK-NEXT: call void [[F]](i32* @h)
; CHECK: phi i32 [ [[C]], %entry ], [ 0, %b ]
define i32 @misc(i1 %c) {
entry:
  call void @llvm.dbg.value(metadata i32 ptrtoint (i32* @h to i32), metadata !5, metadata !DIExpression()), !dbg !7
  call void bitcast (void (float*)* @usef to void (i32*)*)(i32* @h)
  br i1 %c, label %b, label %j
b:
  br label %j
j:
  %p = phi i32 [ ptrtoint (i32* @h to i32), %entry ], [ 0, %b ]
  ret i32 %p
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "t.cl", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "misc", scope: !1, file: !1, line: 1, type: !8, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DILocalVariable(name: "v", scope: !4, file: !1, line: 1, type: !6)
!6 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!7 = !DILocation(line: 1, scope: !4)
!8 = !DISubroutineType(types: !9)
!9 = !{null}
