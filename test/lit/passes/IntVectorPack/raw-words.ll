; Vectors of narrow elements in global memory move as whole 32-bit words.
; RUN: %vx-opt -int-vector-pack -S %s | FileCheck %s

declare spir_func <4 x float> @_Z14convert_float4Dv4_h(<4 x i8>)
declare spir_func <4 x float> @_Z14convert_float4Dv4_c(<4 x i8>)
declare spir_func <3 x float> @_Z14convert_float3Dv3_h(<3 x i8>)
declare spir_func <4 x i8> @_Z18convert_uchar4_rteDv4_f(<4 x float>)

; CHECK-LABEL: define <4 x i8> @uchar4(
; CHECK: %UnPckPtr = bitcast <4 x i8> addrspace(1)* %p to i32 addrspace(1)*
; CHECK: %RawLoad = load i32, i32 addrspace(1)* %UnPckPtr, align 4
; CHECK: %RawUnpack = lshr i32 %RawLoad, 8
; CHECK-NOT: lshr exact
; CHECK: lshr i32 %RawLoad, 16
; CHECK: lshr i32 %RawLoad, 24
; CHECK: %UnpackedResult{{[0-9]+}} = insertelement <4 x i8> %{{.*}}, i8 %{{.*}}, i64 3
define <4 x i8> @uchar4(<4 x i8> addrspace(1)* %p) {
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %p, align 4
  ret <4 x i8> %v
}

; A byte-aligned vector is no word: it stays as it is.
; CHECK-LABEL: define <4 x i8> @unaligned(
; CHECK-NEXT: load <4 x i8>, <4 x i8> addrspace(1)* %p, align 1
define <4 x i8> @unaligned(<4 x i8> addrspace(1)* %p) {
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %p, align 1
  ret <4 x i8> %v
}

; Three halves take two words and give three elements.
; CHECK-LABEL: define <3 x i16> @short3(
; CHECK: %RawLoad = load i32
; CHECK: %Offset = getelementptr i32, i32 addrspace(1)* %UnPckPtr, i32 1
; CHECK: load i32, i32 addrspace(1)* %Offset, align 4
; CHECK-NOT: load
; CHECK: insertelement <3 x i16> %{{.*}}, i16 %{{.*}}, i64 2
define <3 x i16> @short3(<3 x i16> addrspace(1)* %p) {
  %v = load <3 x i16>, <3 x i16> addrspace(1)* %p, align 8
  ret <3 x i16> %v
}

; Floats: one word each, cast back to float.
; CHECK-LABEL: define <4 x float> @float4(
; CHECK-COUNT-4: bitcast i32 %{{.*}} to float
define <4 x float> @float4(<4 x float> addrspace(1)* %p) {
  %v = load <4 x float>, <4 x float> addrspace(1)* %p, align 16
  ret <4 x float> %v
}

; Loaded only to be converted to float: one unpack of the word, and a pack
; rebuilds the integers for the load's other users.
; CHECK-LABEL: define <4 x float> @to_float(
; CHECK: %VectorUnpck = call <4 x float> @llvm.zrc.unpackui.v4f32.i32(i32 %RawLoad, i32 8)
; CHECK: %VectorPck = call <4 x i32> @llvm.zrc.packui.v4i32.v4f32(<4 x float> %VectorUnpck, i32 32)
; CHECK-NOT: call {{.*}}convert_float4
; CHECK-LABEL: define <4 x float> @to_float_signed(
; CHECK: call <4 x float> @llvm.zrc.unpacksi.v4f32.i32(i32 %RawLoad, i32 8)
define <4 x float> @to_float(<4 x i8> addrspace(1)* %p, <4 x i8> addrspace(1)* %q) {
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %p, align 4
  %f = call spir_func <4 x float> @_Z14convert_float4Dv4_h(<4 x i8> %v)
  store <4 x i8> %v, <4 x i8> addrspace(1)* %q, align 4
  ret <4 x float> %f
}
define <4 x float> @to_float_signed(<4 x i8> addrspace(1)* %p) {
  %v = load <4 x i8>, <4 x i8> addrspace(1)* %p, align 4
  %f = call spir_func <4 x float> @_Z14convert_float4Dv4_c(<4 x i8> %v)
  ret <4 x float> %f
}

; Three byte lanes give exactly three floats.
; CHECK-LABEL: define <3 x float> @to_float3(
; CHECK: call <4 x float> @llvm.zrc.unpackui
; CHECK: insertelement <3 x float> %{{.*}}, float %{{.*}}, i64 2
; CHECK-NOT: i64 3
define <3 x float> @to_float3(<3 x i8> addrspace(1)* %p) {
  %v = load <3 x i8>, <3 x i8> addrspace(1)* %p, align 4
  %f = call spir_func <3 x float> @_Z14convert_float3Dv3_h(<3 x i8> %v)
  ret <3 x float> %f
}

; Four halves: two words, each two zero-extended elements shifted and ored.
; CHECK-LABEL: define void @store_short4(
; CHECK: %PackZExt = zext i16 %{{.*}} to i32
; CHECK: %PackShr = shl i32 %PackZExt, 0
; CHECK: shl i32 %{{.*}}, 16
; CHECK: store i32 %{{.*}}, i32 addrspace(1)* %UnPckPtr, align 4
; CHECK: store i32 %{{.*}}, i32 addrspace(1)* %Offset, align 4
define void @store_short4(<4 x i16> addrspace(1)* %p, <4 x i16> %v) {
  store <4 x i16> %v, <4 x i16> addrspace(1)* %p, align 8
  ret void
}

; Six bytes are not whole words: written as they are, never as a word that
; would clobber the two bytes after them.
; CHECK-LABEL: define void @store_short3(
; CHECK-NEXT: store <3 x i16> %v, <3 x i16> addrspace(1)* %p, align 8
define void @store_short3(<3 x i16> addrspace(1)* %p, <3 x i16> %v) {
  store <3 x i16> %v, <3 x i16> addrspace(1)* %p, align 8
  ret void
}

; CHECK-LABEL: define void @store_rte(
; CHECK: %VectorPck = call i32 @llvm.zrc.packui.i32.v4f32(<4 x float> %f, i32 8)
; CHECK: store i32 %VectorPck, i32 addrspace(1)* %UnPckPtr, align 4
; CHECK-NOT: convert_uchar4
define void @store_rte(<4 x i8> addrspace(1)* %p, <4 x float> %f) {
  %c = call spir_func <4 x i8> @_Z18convert_uchar4_rteDv4_f(<4 x float> %f)
  store <4 x i8> %c, <4 x i8> addrspace(1)* %p, align 4
  ret void
}

; Private memory and 64-bit elements stay.
; CHECK-LABEL: define void @stays(
; CHECK: load <4 x i8>, <4 x i8>* %a
; CHECK: load <2 x i64>, <2 x i64> addrspace(1)* %l
define void @stays(<4 x i8>* %a, <2 x i64> addrspace(1)* %l, <2 x i64> addrspace(1)* %o) {
  %v = load <4 x i8>, <4 x i8>* %a, align 4
  %w = load <2 x i64>, <2 x i64> addrspace(1)* %l, align 16
  store <2 x i64> %w, <2 x i64> addrspace(1)* %o, align 16
  ret void
}
