; Wide accesses through a cast of narrower on-chip elements are split into
; accesses of the elements the memory holds.
; RUN: %vx-opt -lower-pointer-casts -S %s | FileCheck %s

; Four byte loads into a four-lane vector, cast to the word; each piece
; load is only as aligned as the access and its offset allow.
; CHECK-LABEL: define i32 @bytes_as_word(
; CHECK: %ArrayToElemPtr = bitcast [8 x i8]* %a to i8*
; CHECK: load i8, i8* %{{.*}}, align 4
; CHECK: load i8, i8* %{{.*}}, align 1
; CHECK: load i8, i8* %{{.*}}, align 2
; CHECK: load i8, i8* %{{.*}}, align 1
; CHECK: insertelement <4 x i8> %{{.*}}, i8 %{{.*}}, i32 3
; CHECK: bitcast <4 x i8> %{{.*}} to i32
; CHECK-NOT: bitcast [8 x i8]* %a to i32*
define i32 @bytes_as_word([8 x i8]* %a) {
  %c = bitcast [8 x i8]* %a to i32*
  %v = load i32, i32* %c, align 4
  ret i32 %v
}

; The same through a GEP in words: word %i is bytes 4 %i to 4 %i + 3.
; CHECK-LABEL: define i32 @bytes_as_word_at(
; CHECK: %[[B:.*]] = mul i32 %i, 4
; CHECK: add i32 %[[B]], 3
; CHECK-NOT: getelementptr i32
define i32 @bytes_as_word_at([8 x i8]* %a, i32 %i) {
  %c = bitcast [8 x i8]* %a to i32*
  %p = getelementptr i32, i32* %c, i32 %i
  %v = load i32, i32* %p, align 4
  ret i32 %v
}

; A word written into a four-byte vector object: one vector store.
; CHECK-LABEL: define void @word_into_uchar4(
; CHECK: %UpcastInsert = insertelement <4 x i8> undef, i8 %{{.*}}, i32 0
; CHECK: lshr i32 %x, 24
; CHECK: %UpcastInsert3 = insertelement <4 x i8> %UpcastInsert2, i8 %{{.*}}, i32 3
; CHECK: store <4 x i8> %UpcastInsert3, <4 x i8>* %o, align 4
define void @word_into_uchar4(<4 x i8>* %o, i32 %x) {
  %c = bitcast <4 x i8>* %o to i32*
  store i32 %x, i32* %c, align 4
  ret void
}

; A word read from a vector object: one vector load, lanes shifted and ored.
; CHECK-LABEL: define i32 @uchar4_as_word(
; CHECK: load <4 x i8>, <4 x i8>* %o
; CHECK: %UpcastExtract{{.*}} = extractelement <4 x i8>
; CHECK: shl i32 %{{.*}}, 24
define i32 @uchar4_as_word(<4 x i8>* %o) {
  %c = bitcast <4 x i8>* %o to i32*
  %v = load i32, i32* %c, align 4
  ret i32 %v
}

; Halves are floating point: integer pieces would have to go into them, so
; the cast stays and the generator refuses it.
; CHECK-LABEL: define i32 @halves_as_word(
; CHECK: %c = bitcast half addrspace(3)* %h to i32 addrspace(3)*
; CHECK: load i32, i32 addrspace(3)* %c
define i32 @halves_as_word(half addrspace(3)* %h) {
  %c = bitcast half addrspace(3)* %h to i32 addrspace(3)*
  %v = load i32, i32 addrspace(3)* %c, align 4
  ret i32 %v
}

; A float-typed word stored through bytes: the float is split as its bits.
; CHECK-LABEL: define void @float_into_bytes(
; CHECK: %[[X:.*]] = bitcast float %f to i32
; CHECK: lshr i32 %[[X]], 8
; CHECK: store <4 x i8>
define void @float_into_bytes(i8* %b, float %f) {
  %c = bitcast i8* %b to float*
  store float %f, float* %c, align 4
  ret void
}

; A long written into a short2 object spans two of them: all four halves
; are stored, not only the two of the first object.
; CHECK-LABEL: define void @long_into_short2(
; CHECK: %UpcastCastStore = bitcast <2 x i16>* %o to <4 x i16>*
; CHECK: lshr i64 %x, 48
; CHECK: store <4 x i16> %{{.*}}, <4 x i16>* %UpcastCastStore
define void @long_into_short2(<2 x i16>* %o, i64 %x) {
  %c = bitcast <2 x i16>* %o to i64*
  store i64 %x, i64* %c, align 8
  ret void
}
