; Bit casts between different element widths become shifts and ors; the
; aggregate and narrow-array splits give element accesses.
; RUN: %vx-opt -int-vector-pack -S %s | FileCheck %s

; CHECK-LABEL: define <4 x i8> @word_to_bytes(
; CHECK: trunc i32 %x to i8
; CHECK: lshr i32 %x, 8
; CHECK: lshr i32 %x, 16
; CHECK: lshr i32 %x, 24
; CHECK-NOT: bitcast
define <4 x i8> @word_to_bytes(i32 %x) {
  %v = bitcast i32 %x to <4 x i8>
  ret <4 x i8> %v
}

; CHECK-LABEL: define float @halves_to_float(
; CHECK: %[[HI:.*]] = shl i32 %{{.*}}, 16
; CHECK: %[[W:.*]] = or i32 %{{.*}}, %[[HI]]
; CHECK: bitcast i32 %[[W]] to float
define float @halves_to_float(<2 x i16> %x) {
  %v = bitcast <2 x i16> %x to float
  ret float %v
}

; CHECK-LABEL: define float @same_width(
; CHECK: bitcast i32 %x to float
; CHECK-LABEL: define <2 x i32> @wide(
; CHECK: bitcast i64 %x to <2 x i32>
define float @same_width(i32 %x) {
  %v = bitcast i32 %x to float
  ret float %v
}
define <2 x i32> @wide(i64 %x) {
  %v = bitcast i64 %x to <2 x i32>
  ret <2 x i32> %v
}

%struct.P = type { float, <2 x i32> }

; OpenCL loads of a struct stay; its stores are split.
; CHECK-LABEL: define void @record(
; CHECK: load %struct.P, %struct.P addrspace(1)* %p
; CHECK: %ExpandStPtr = getelementptr inbounds %struct.P, %struct.P addrspace(1)* %q, i32 0, i32 0
; CHECK: %ExpandStPtr{{[0-9]+}} = getelementptr inbounds %struct.P, %struct.P addrspace(1)* %q, i32 0, i32 1
define void @record(%struct.P addrspace(1)* %p, %struct.P addrspace(1)* %q) {
  %v = load %struct.P, %struct.P addrspace(1)* %p
  store %struct.P %v, %struct.P addrspace(1)* %q
  ret void
}

; An array of four shorts is four element loads; of ints it stays.
; CHECK-LABEL: define [4 x i16] @shorts(
; CHECK-COUNT-4: %ExplodeArrayLdPtr{{[0-9]*}} = getelementptr
; CHECK-LABEL: define [4 x i32] @ints(
; CHECK: load [4 x i32], [4 x i32]* %p
define [4 x i16] @shorts([4 x i16]* %p) {
  %v = load [4 x i16], [4 x i16]* %p
  ret [4 x i16] %v
}
define [4 x i32] @ints([4 x i32]* %p) {
  %v = load [4 x i32], [4 x i32]* %p
  ret [4 x i32] %v
}
