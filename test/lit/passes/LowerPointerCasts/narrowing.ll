; Narrow accesses through a cast of wider on-chip elements become accesses
; of the whole wide element, little-endian.
; RUN: %vx-opt -lower-pointer-casts -S %s | FileCheck %s

; A byte at index 5 of a word array is word 1 shifted right by 8.
; CHECK-LABEL: define i8 @load_byte5(
; CHECK: %[[W:.*]] = getelementptr i32, i32* %{{.*}}, i32 1
; CHECK: %[[V:.*]] = load i32, i32* %[[W]]
; CHECK: %[[S:.*]] = lshr i32 %[[V]], 8
; CHECK: trunc i32 %[[S]] to i8
; CHECK-NOT: bitcast
define i8 @load_byte5(i32 %x) {
  %a = alloca [4 x i32], align 4
  %e = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 0
  store i32 %x, i32* %e
  %c = bitcast i32* %e to i8*
  %p = getelementptr i8, i8* %c, i32 5
  %v = load i8, i8* %p, align 1
  ret i8 %v
}

; A negative index names the word before: floor division, not udiv/urem.
; CHECK-LABEL: define i8 @load_negative(
; CHECK: %[[Q:.*]] = ashr i32 %i, 2
; CHECK: %[[M:.*]] = and i32 %i, 3
; CHECK: getelementptr i32, i32* %{{.*}}, i32 %[[Q]]
; CHECK: mul i32 %[[M]], 8
; CHECK-NOT: udiv
; CHECK-NOT: urem
define i8 @load_negative(i32* %w, i32 %i) {
  %mid = getelementptr i32, i32* %w, i32 2
  %c = bitcast i32* %mid to i8*
  %p = getelementptr i8, i8* %c, i32 %i
  %v = load i8, i8* %p, align 1
  ret i8 %v
}

; A private byte store keeps the word's other bytes: read, mask, merge; the
; byte is zero-extended, so its top bit sets no other bit.
; CHECK-LABEL: define void @store_byte1(
; CHECK: %[[Z:.*]] = zext i8 %b to i32
; CHECK: %[[SH:.*]] = shl i32 %[[Z]], 8
; CHECK: %[[OLD:.*]] = load i32, i32*
; CHECK: %[[KEPT:.*]] = and i32 %[[OLD]], -65281
; CHECK: %[[NEW:.*]] = or i32 %[[KEPT]], %[[SH]]
; CHECK: store i32 %[[NEW]], i32*
; CHECK-NOT: atomicrmw
define void @store_byte1(i32* %w, i8 %b) {
  %c = bitcast i32* %w to i8*
  %p = getelementptr i8, i8* %c, i32 1
  store i8 %b, i8* %p, align 1
  ret void
}

; In local memory other work-items may write the word's other bytes: the
; merge is an atomic and, then an atomic or, of the word.
; CHECK-LABEL: define void @store_local_byte(
; CHECK: %[[W:.*]] = getelementptr i32, i32 addrspace(3)* %w, i32 %{{.*}}
; CHECK: atomicrmw and i32 addrspace(3)* %[[W]], i32 %{{.*}} monotonic
; CHECK: atomicrmw or i32 addrspace(3)* %[[W]], i32 %{{.*}} monotonic
; CHECK-NOT: store
define void @store_local_byte(i32 addrspace(3)* %w, i32 %i, i8 %b) {
  %c = bitcast i32 addrspace(3)* %w to i8 addrspace(3)*
  %p = getelementptr i8, i8 addrspace(3)* %c, i32 %i
  store i8 %b, i8 addrspace(3)* %p, align 1
  ret void
}

; An i16 stored into a half element replaces it whole.
; CHECK-LABEL: define void @store_half(
; CHECK-NEXT: %[[H:.*]] = bitcast i16 %x to half
; CHECK-NEXT: store half %[[H]], half* %h
; CHECK-NEXT: ret void
define void @store_half(half* %h, i16 %x) {
  %c = bitcast half* %h to i16*
  store i16 %x, i16* %c, align 2
  ret void
}

; Four byte lanes of one word: one word load, four shifted pieces. The
; index counts uchar4s, so it is the word index itself.
; CHECK-LABEL: define <4 x i8> @load_uchar4(
; CHECK: %[[I:.*]] = trunc i64 %i to i32
; CHECK: %[[X:.*]] = mul i32 %[[I]], 4
; CHECK: %[[Q:.*]] = ashr i32 %[[X]], 2
; CHECK: getelementptr i32, i32 addrspace(3)* %w, i32 %[[Q]]
; CHECK: %[[V:.*]] = load i32, i32 addrspace(3)*
; CHECK: trunc i32 %[[V]] to i8
; CHECK: lshr i32 %[[V]], 8
; CHECK: lshr i32 %[[V]], 16
; CHECK: lshr i32 %[[V]], 24
; CHECK: insertelement <4 x i8> %{{.*}}, i8 %{{.*}}, i32 3
define <4 x i8> @load_uchar4(i32 addrspace(3)* %w, i64 %i) {
  %c = bitcast i32 addrspace(3)* %w to <4 x i8> addrspace(3)*
  %p = getelementptr <4 x i8>, <4 x i8> addrspace(3)* %c, i64 %i
  %v = load <4 x i8>, <4 x i8> addrspace(3)* %p, align 4
  ret <4 x i8> %v
}

; Eight halves into four words: each word ors two lanes, the higher one
; shifted by 16, and the four words are stored at once.
; CHECK-LABEL: define void @store_short8(
; CHECK-COUNT-4: shl i32 %{{.*}}, 16
; CHECK: store <4 x i32> %{{.*}}, <4 x i32>*
define void @store_short8(<4 x i32>* %w, <8 x i16> %v) {
  %c = bitcast <4 x i32>* %w to <8 x i16>*
  store <8 x i16> %v, <8 x i16>* %c, align 16
  ret void
}

; A cast back to words at byte 4 is word 1; at byte 6 it is no word, and
; the whole cast stays for the generator to refuse.
; CHECK-LABEL: define i32 @reword(
; CHECK: %[[WORDS:.*]] = bitcast [4 x i32]* %a to i32*
; CHECK: %LowerPtrCastNewPtr = getelementptr i32, i32* %[[WORDS]], i32 1
; CHECK: load i32, i32* %LowerPtrCastNewPtr
; CHECK-LABEL: define i32 @reword_unaligned(
; CHECK: bitcast [4 x i32]* %a to i8*
; CHECK: getelementptr i8, i8* %{{.*}}, i32 6
define i32 @reword([4 x i32]* %a) {
  %c = bitcast [4 x i32]* %a to i8*
  %p = getelementptr i8, i8* %c, i32 4
  %w = bitcast i8* %p to i32*
  %v = load i32, i32* %w
  ret i32 %v
}
define i32 @reword_unaligned([4 x i32]* %a) {
  %c = bitcast [4 x i32]* %a to i8*
  %p = getelementptr i8, i8* %c, i32 6
  %w = bitcast i8* %p to i32*
  %v = load i32, i32* %w
  ret i32 %v
}

; A byte walk *p++ over a word array: the PHI in the chain leaves the whole
; cast as it is, and the pass ends.
; CHECK-LABEL: define i32 @byte_walk(
; CHECK: %c = bitcast [4 x i32]* %a to i8*
; CHECK: phi i8* [ %c, %entry ], [ %next, %loop ]
define i32 @byte_walk([4 x i32]* %a, i32 %n) {
entry:
  %c = bitcast [4 x i32]* %a to i8*
  br label %loop
loop:
  %p = phi i8* [ %c, %entry ], [ %next, %loop ]
  %k = phi i32 [ 0, %entry ], [ %k1, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s1, %loop ]
  %b = load i8, i8* %p
  %bz = zext i8 %b to i32
  %s1 = add i32 %s, %bz
  %next = getelementptr i8, i8* %p, i32 1
  %k1 = add i32 %k, 1
  %done = icmp eq i32 %k1, %n
  br i1 %done, label %exit, label %loop
exit:
  ret i32 %s1
}

; The same cast also used by a call: nothing of it is lowered, so the call
; keeps its pointer.
; CHECK-LABEL: define i8 @call_user(
; CHECK: %c = bitcast i32* %w to i8*
; CHECK: call void @use(i8* %c)
; CHECK: load i8, i8* %c
declare void @use(i8*)
define i8 @call_user(i32* %w) {
  %c = bitcast i32* %w to i8*
  call void @use(i8* %c)
  %v = load i8, i8* %c
  ret i8 %v
}

; Equal widths, neither half: a float read as an int stays.
; CHECK-LABEL: define i32 @same_width(
; CHECK: bitcast float* %f to i32*
define i32 @same_width(float* %f) {
  %c = bitcast float* %f to i32*
  %v = load i32, i32* %c
  ret i32 %v
}

; A GEP on a GEP counts from the wide pointer: byte 1 then 2 more is byte 3
; of word 0, not byte 2 of the word that holds byte 1.
; CHECK-LABEL: define i8 @chain(
; CHECK: load i32, i32* %w
; CHECK: lshr i32 %{{.*}}, 24
define i8 @chain(i32* %w) {
  %c = bitcast i32* %w to i8*
  %p = getelementptr i8, i8* %c, i32 1
  %q = getelementptr i8, i8* %p, i32 2
  %v = load i8, i8* %q
  ret i8 %v
}

; A byte pointer cast to a short pointer is narrower than the word still:
; it is lowered in turn, and reads half 1 of word 0.
; CHECK-LABEL: define i16 @bytes_then_shorts(
; CHECK: load i32, i32* %w
; CHECK: lshr i32 %{{.*}}, 16
; CHECK-NOT: bitcast
define i16 @bytes_then_shorts(i32* %w) {
  %c = bitcast i32* %w to i8*
  %p = getelementptr i8, i8* %c, i32 2
  %h = bitcast i8* %p to i16*
  %v = load i16, i16* %h
  ret i16 %v
}

; A half element read through a short pointer: the half's bits.
; CHECK-LABEL: define i16 @half_as_short(
; CHECK: %[[H:.*]] = load half, half* %h
; CHECK: bitcast half %[[H]] to i16
; CHECK-NOT: bitcast half* %h to i16*
define i16 @half_as_short(half* %h) {
  %c = bitcast half* %h to i16*
  %v = load i16, i16* %c, align 2
  ret i16 %v
}
