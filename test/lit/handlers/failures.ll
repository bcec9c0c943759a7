; Instructions without a translation, and programs that cannot be valid,
; mark their kernel failed with a message; the other kernels still compile.
; RUN: %not %vxc --generator-only %s | FileCheck %s

; CHECK: kernel fine
; CHECK: failed kernel: cast_between_spaces
; CHECK-NEXT: failed kernel: float_remainder
; CHECK-NEXT: failed kernel: atomic_nand
; CHECK-NEXT: failed kernel: atomic_fadd
; CHECK-NEXT: failed kernel: many_arrays
; CHECK-NEXT: error: Atomic operation not translated: fadd
; CHECK-NEXT: error: Atomic operation not translated: nand
; CHECK-NEXT: error: Invalid generic address space casting detected. Source program is invalid.
; CHECK-NEXT: error: Instruction not translated: frem
; CHECK-NEXT: error: Too many private memory allocations
; CHECK: result: failure

define void @fine(i32 addrspace(1)* %o) {
  store i32 1, i32 addrspace(1)* %o
  ret void
}

define void @cast_between_spaces(i32 addrspace(1)* %g) {
  %l = addrspacecast i32 addrspace(1)* %g to i32 addrspace(3)*
  store i32 0, i32 addrspace(3)* %l
  ret void
}

define void @float_remainder(float %a, float %b, float addrspace(1)* %o) {
  %r = frem float %a, %b
  store float %r, float addrspace(1)* %o
  ret void
}

define void @atomic_nand(i32 addrspace(1)* %g, i32 %v) {
  %r = atomicrmw nand i32 addrspace(1)* %g, i32 %v seq_cst
  ret void
}

define void @atomic_fadd(float addrspace(1)* %g, float %v) {
  %r = atomicrmw fadd float addrspace(1)* %g, float %v seq_cst
  ret void
}

; 256 arrays of their own: one more than the numbers 1 to 255 allow.
define void @many_arrays(i32 addrspace(1)* %o) {
  %a0 = alloca i32
  store i32 0, i32* %a0
  %a1 = alloca i32
  store i32 1, i32* %a1
  %a2 = alloca i32
  store i32 2, i32* %a2
  %a3 = alloca i32
  store i32 3, i32* %a3
  %a4 = alloca i32
  store i32 4, i32* %a4
  %a5 = alloca i32
  store i32 5, i32* %a5
  %a6 = alloca i32
  store i32 6, i32* %a6
  %a7 = alloca i32
  store i32 7, i32* %a7
  %a8 = alloca i32
  store i32 8, i32* %a8
  %a9 = alloca i32
  store i32 9, i32* %a9
  %a10 = alloca i32
  store i32 10, i32* %a10
  %a11 = alloca i32
  store i32 11, i32* %a11
  %a12 = alloca i32
  store i32 12, i32* %a12
  %a13 = alloca i32
  store i32 13, i32* %a13
  %a14 = alloca i32
  store i32 14, i32* %a14
  %a15 = alloca i32
  store i32 15, i32* %a15
  %a16 = alloca i32
  store i32 16, i32* %a16
  %a17 = alloca i32
  store i32 17, i32* %a17
  %a18 = alloca i32
  store i32 18, i32* %a18
  %a19 = alloca i32
  store i32 19, i32* %a19
  %a20 = alloca i32
  store i32 20, i32* %a20
  %a21 = alloca i32
  store i32 21, i32* %a21
  %a22 = alloca i32
  store i32 22, i32* %a22
  %a23 = alloca i32
  store i32 23, i32* %a23
  %a24 = alloca i32
  store i32 24, i32* %a24
  %a25 = alloca i32
  store i32 25, i32* %a25
  %a26 = alloca i32
  store i32 26, i32* %a26
  %a27 = alloca i32
  store i32 27, i32* %a27
  %a28 = alloca i32
  store i32 28, i32* %a28
  %a29 = alloca i32
  store i32 29, i32* %a29
  %a30 = alloca i32
  store i32 30, i32* %a30
  %a31 = alloca i32
  store i32 31, i32* %a31
  %a32 = alloca i32
  store i32 32, i32* %a32
  %a33 = alloca i32
  store i32 33, i32* %a33
  %a34 = alloca i32
  store i32 34, i32* %a34
  %a35 = alloca i32
  store i32 35, i32* %a35
  %a36 = alloca i32
  store i32 36, i32* %a36
  %a37 = alloca i32
  store i32 37, i32* %a37
  %a38 = alloca i32
  store i32 38, i32* %a38
  %a39 = alloca i32
  store i32 39, i32* %a39
  %a40 = alloca i32
  store i32 40, i32* %a40
  %a41 = alloca i32
  store i32 41, i32* %a41
  %a42 = alloca i32
  store i32 42, i32* %a42
  %a43 = alloca i32
  store i32 43, i32* %a43
  %a44 = alloca i32
  store i32 44, i32* %a44
  %a45 = alloca i32
  store i32 45, i32* %a45
  %a46 = alloca i32
  store i32 46, i32* %a46
  %a47 = alloca i32
  store i32 47, i32* %a47
  %a48 = alloca i32
  store i32 48, i32* %a48
  %a49 = alloca i32
  store i32 49, i32* %a49
  %a50 = alloca i32
  store i32 50, i32* %a50
  %a51 = alloca i32
  store i32 51, i32* %a51
  %a52 = alloca i32
  store i32 52, i32* %a52
  %a53 = alloca i32
  store i32 53, i32* %a53
  %a54 = alloca i32
  store i32 54, i32* %a54
  %a55 = alloca i32
  store i32 55, i32* %a55
  %a56 = alloca i32
  store i32 56, i32* %a56
  %a57 = alloca i32
  store i32 57, i32* %a57
  %a58 = alloca i32
  store i32 58, i32* %a58
  %a59 = alloca i32
  store i32 59, i32* %a59
  %a60 = alloca i32
  store i32 60, i32* %a60
  %a61 = alloca i32
  store i32 61, i32* %a61
  %a62 = alloca i32
  store i32 62, i32* %a62
  %a63 = alloca i32
  store i32 63, i32* %a63
  %a64 = alloca i32
  store i32 64, i32* %a64
  %a65 = alloca i32
  store i32 65, i32* %a65
  %a66 = alloca i32
  store i32 66, i32* %a66
  %a67 = alloca i32
  store i32 67, i32* %a67
  %a68 = alloca i32
  store i32 68, i32* %a68
  %a69 = alloca i32
  store i32 69, i32* %a69
  %a70 = alloca i32
  store i32 70, i32* %a70
  %a71 = alloca i32
  store i32 71, i32* %a71
  %a72 = alloca i32
  store i32 72, i32* %a72
  %a73 = alloca i32
  store i32 73, i32* %a73
  %a74 = alloca i32
  store i32 74, i32* %a74
  %a75 = alloca i32
  store i32 75, i32* %a75
  %a76 = alloca i32
  store i32 76, i32* %a76
  %a77 = alloca i32
  store i32 77, i32* %a77
  %a78 = alloca i32
  store i32 78, i32* %a78
  %a79 = alloca i32
  store i32 79, i32* %a79
  %a80 = alloca i32
  store i32 80, i32* %a80
  %a81 = alloca i32
  store i32 81, i32* %a81
  %a82 = alloca i32
  store i32 82, i32* %a82
  %a83 = alloca i32
  store i32 83, i32* %a83
  %a84 = alloca i32
  store i32 84, i32* %a84
  %a85 = alloca i32
  store i32 85, i32* %a85
  %a86 = alloca i32
  store i32 86, i32* %a86
  %a87 = alloca i32
  store i32 87, i32* %a87
  %a88 = alloca i32
  store i32 88, i32* %a88
  %a89 = alloca i32
  store i32 89, i32* %a89
  %a90 = alloca i32
  store i32 90, i32* %a90
  %a91 = alloca i32
  store i32 91, i32* %a91
  %a92 = alloca i32
  store i32 92, i32* %a92
  %a93 = alloca i32
  store i32 93, i32* %a93
  %a94 = alloca i32
  store i32 94, i32* %a94
  %a95 = alloca i32
  store i32 95, i32* %a95
  %a96 = alloca i32
  store i32 96, i32* %a96
  %a97 = alloca i32
  store i32 97, i32* %a97
  %a98 = alloca i32
  store i32 98, i32* %a98
  %a99 = alloca i32
  store i32 99, i32* %a99
  %a100 = alloca i32
  store i32 100, i32* %a100
  %a101 = alloca i32
  store i32 101, i32* %a101
  %a102 = alloca i32
  store i32 102, i32* %a102
  %a103 = alloca i32
  store i32 103, i32* %a103
  %a104 = alloca i32
  store i32 104, i32* %a104
  %a105 = alloca i32
  store i32 105, i32* %a105
  %a106 = alloca i32
  store i32 106, i32* %a106
  %a107 = alloca i32
  store i32 107, i32* %a107
  %a108 = alloca i32
  store i32 108, i32* %a108
  %a109 = alloca i32
  store i32 109, i32* %a109
  %a110 = alloca i32
  store i32 110, i32* %a110
  %a111 = alloca i32
  store i32 111, i32* %a111
  %a112 = alloca i32
  store i32 112, i32* %a112
  %a113 = alloca i32
  store i32 113, i32* %a113
  %a114 = alloca i32
  store i32 114, i32* %a114
  %a115 = alloca i32
  store i32 115, i32* %a115
  %a116 = alloca i32
  store i32 116, i32* %a116
  %a117 = alloca i32
  store i32 117, i32* %a117
  %a118 = alloca i32
  store i32 118, i32* %a118
  %a119 = alloca i32
  store i32 119, i32* %a119
  %a120 = alloca i32
  store i32 120, i32* %a120
  %a121 = alloca i32
  store i32 121, i32* %a121
  %a122 = alloca i32
  store i32 122, i32* %a122
  %a123 = alloca i32
  store i32 123, i32* %a123
  %a124 = alloca i32
  store i32 124, i32* %a124
  %a125 = alloca i32
  store i32 125, i32* %a125
  %a126 = alloca i32
  store i32 126, i32* %a126
  %a127 = alloca i32
  store i32 127, i32* %a127
  %a128 = alloca i32
  store i32 128, i32* %a128
  %a129 = alloca i32
  store i32 129, i32* %a129
  %a130 = alloca i32
  store i32 130, i32* %a130
  %a131 = alloca i32
  store i32 131, i32* %a131
  %a132 = alloca i32
  store i32 132, i32* %a132
  %a133 = alloca i32
  store i32 133, i32* %a133
  %a134 = alloca i32
  store i32 134, i32* %a134
  %a135 = alloca i32
  store i32 135, i32* %a135
  %a136 = alloca i32
  store i32 136, i32* %a136
  %a137 = alloca i32
  store i32 137, i32* %a137
  %a138 = alloca i32
  store i32 138, i32* %a138
  %a139 = alloca i32
  store i32 139, i32* %a139
  %a140 = alloca i32
  store i32 140, i32* %a140
  %a141 = alloca i32
  store i32 141, i32* %a141
  %a142 = alloca i32
  store i32 142, i32* %a142
  %a143 = alloca i32
  store i32 143, i32* %a143
  %a144 = alloca i32
  store i32 144, i32* %a144
  %a145 = alloca i32
  store i32 145, i32* %a145
  %a146 = alloca i32
  store i32 146, i32* %a146
  %a147 = alloca i32
  store i32 147, i32* %a147
  %a148 = alloca i32
  store i32 148, i32* %a148
  %a149 = alloca i32
  store i32 149, i32* %a149
  %a150 = alloca i32
  store i32 150, i32* %a150
  %a151 = alloca i32
  store i32 151, i32* %a151
  %a152 = alloca i32
  store i32 152, i32* %a152
  %a153 = alloca i32
  store i32 153, i32* %a153
  %a154 = alloca i32
  store i32 154, i32* %a154
  %a155 = alloca i32
  store i32 155, i32* %a155
  %a156 = alloca i32
  store i32 156, i32* %a156
  %a157 = alloca i32
  store i32 157, i32* %a157
  %a158 = alloca i32
  store i32 158, i32* %a158
  %a159 = alloca i32
  store i32 159, i32* %a159
  %a160 = alloca i32
  store i32 160, i32* %a160
  %a161 = alloca i32
  store i32 161, i32* %a161
  %a162 = alloca i32
  store i32 162, i32* %a162
  %a163 = alloca i32
  store i32 163, i32* %a163
  %a164 = alloca i32
  store i32 164, i32* %a164
  %a165 = alloca i32
  store i32 165, i32* %a165
  %a166 = alloca i32
  store i32 166, i32* %a166
  %a167 = alloca i32
  store i32 167, i32* %a167
  %a168 = alloca i32
  store i32 168, i32* %a168
  %a169 = alloca i32
  store i32 169, i32* %a169
  %a170 = alloca i32
  store i32 170, i32* %a170
  %a171 = alloca i32
  store i32 171, i32* %a171
  %a172 = alloca i32
  store i32 172, i32* %a172
  %a173 = alloca i32
  store i32 173, i32* %a173
  %a174 = alloca i32
  store i32 174, i32* %a174
  %a175 = alloca i32
  store i32 175, i32* %a175
  %a176 = alloca i32
  store i32 176, i32* %a176
  %a177 = alloca i32
  store i32 177, i32* %a177
  %a178 = alloca i32
  store i32 178, i32* %a178
  %a179 = alloca i32
  store i32 179, i32* %a179
  %a180 = alloca i32
  store i32 180, i32* %a180
  %a181 = alloca i32
  store i32 181, i32* %a181
  %a182 = alloca i32
  store i32 182, i32* %a182
  %a183 = alloca i32
  store i32 183, i32* %a183
  %a184 = alloca i32
  store i32 184, i32* %a184
  %a185 = alloca i32
  store i32 185, i32* %a185
  %a186 = alloca i32
  store i32 186, i32* %a186
  %a187 = alloca i32
  store i32 187, i32* %a187
  %a188 = alloca i32
  store i32 188, i32* %a188
  %a189 = alloca i32
  store i32 189, i32* %a189
  %a190 = alloca i32
  store i32 190, i32* %a190
  %a191 = alloca i32
  store i32 191, i32* %a191
  %a192 = alloca i32
  store i32 192, i32* %a192
  %a193 = alloca i32
  store i32 193, i32* %a193
  %a194 = alloca i32
  store i32 194, i32* %a194
  %a195 = alloca i32
  store i32 195, i32* %a195
  %a196 = alloca i32
  store i32 196, i32* %a196
  %a197 = alloca i32
  store i32 197, i32* %a197
  %a198 = alloca i32
  store i32 198, i32* %a198
  %a199 = alloca i32
  store i32 199, i32* %a199
  %a200 = alloca i32
  store i32 200, i32* %a200
  %a201 = alloca i32
  store i32 201, i32* %a201
  %a202 = alloca i32
  store i32 202, i32* %a202
  %a203 = alloca i32
  store i32 203, i32* %a203
  %a204 = alloca i32
  store i32 204, i32* %a204
  %a205 = alloca i32
  store i32 205, i32* %a205
  %a206 = alloca i32
  store i32 206, i32* %a206
  %a207 = alloca i32
  store i32 207, i32* %a207
  %a208 = alloca i32
  store i32 208, i32* %a208
  %a209 = alloca i32
  store i32 209, i32* %a209
  %a210 = alloca i32
  store i32 210, i32* %a210
  %a211 = alloca i32
  store i32 211, i32* %a211
  %a212 = alloca i32
  store i32 212, i32* %a212
  %a213 = alloca i32
  store i32 213, i32* %a213
  %a214 = alloca i32
  store i32 214, i32* %a214
  %a215 = alloca i32
  store i32 215, i32* %a215
  %a216 = alloca i32
  store i32 216, i32* %a216
  %a217 = alloca i32
  store i32 217, i32* %a217
  %a218 = alloca i32
  store i32 218, i32* %a218
  %a219 = alloca i32
  store i32 219, i32* %a219
  %a220 = alloca i32
  store i32 220, i32* %a220
  %a221 = alloca i32
  store i32 221, i32* %a221
  %a222 = alloca i32
  store i32 222, i32* %a222
  %a223 = alloca i32
  store i32 223, i32* %a223
  %a224 = alloca i32
  store i32 224, i32* %a224
  %a225 = alloca i32
  store i32 225, i32* %a225
  %a226 = alloca i32
  store i32 226, i32* %a226
  %a227 = alloca i32
  store i32 227, i32* %a227
  %a228 = alloca i32
  store i32 228, i32* %a228
  %a229 = alloca i32
  store i32 229, i32* %a229
  %a230 = alloca i32
  store i32 230, i32* %a230
  %a231 = alloca i32
  store i32 231, i32* %a231
  %a232 = alloca i32
  store i32 232, i32* %a232
  %a233 = alloca i32
  store i32 233, i32* %a233
  %a234 = alloca i32
  store i32 234, i32* %a234
  %a235 = alloca i32
  store i32 235, i32* %a235
  %a236 = alloca i32
  store i32 236, i32* %a236
  %a237 = alloca i32
  store i32 237, i32* %a237
  %a238 = alloca i32
  store i32 238, i32* %a238
  %a239 = alloca i32
  store i32 239, i32* %a239
  %a240 = alloca i32
  store i32 240, i32* %a240
  %a241 = alloca i32
  store i32 241, i32* %a241
  %a242 = alloca i32
  store i32 242, i32* %a242
  %a243 = alloca i32
  store i32 243, i32* %a243
  %a244 = alloca i32
  store i32 244, i32* %a244
  %a245 = alloca i32
  store i32 245, i32* %a245
  %a246 = alloca i32
  store i32 246, i32* %a246
  %a247 = alloca i32
  store i32 247, i32* %a247
  %a248 = alloca i32
  store i32 248, i32* %a248
  %a249 = alloca i32
  store i32 249, i32* %a249
  %a250 = alloca i32
  store i32 250, i32* %a250
  %a251 = alloca i32
  store i32 251, i32* %a251
  %a252 = alloca i32
  store i32 252, i32* %a252
  %a253 = alloca i32
  store i32 253, i32* %a253
  %a254 = alloca i32
  store i32 254, i32* %a254
  %a255 = alloca i32
  store i32 255, i32* %a255
  ret void
}

!opencl.kernels = !{!0, !1, !2, !3, !4, !5}
!opencl.ocl.version = !{!6}
!0 = !{void (i32 addrspace(1)*)* @fine}
!1 = !{void (i32 addrspace(1)*)* @cast_between_spaces}
!2 = !{void (float, float, float addrspace(1)*)* @float_remainder}
!3 = !{void (i32 addrspace(1)*, i32)* @atomic_nand}
!4 = !{void (float addrspace(1)*, float)* @atomic_fadd}
!5 = !{void (i32 addrspace(1)*)* @many_arrays}
!6 = !{i32 1, i32 2}
