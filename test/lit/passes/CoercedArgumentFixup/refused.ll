; Input the rewrite cannot handle is refused with a message on the log and
; a mark on the function; the tool carries on and the output verifies.
; RUN: %vx-opt -coerced-argument-fixup -S %s -o %t.ll 2>%t.err
; RUN: FileCheck %s --check-prefix=LOG < %t.err
; RUN: FileCheck %s < %t.ll

; LOG-DAG: Unable to find expected sequence
; LOG-DAG: Unable to rebuild the uses of _Z4usedDv2_f that are not calls

; The temporary is read back in its own type, not through a cast.
; CHECK: define i64 @_Z3ownDv2_f(i64 %v.coerce) #[[OWN:[0-9]+]]
define i64 @_Z3ownDv2_f(i64 %v.coerce) {
  %tmp = alloca i64, align 8
  store i64 %v.coerce, i64* %tmp, align 8
  %v = load i64, i64* %tmp
  ret i64 %v
}
define i64 @caller(i64 %a) {
  %r = call i64 @_Z3ownDv2_f(i64 %a)
  ret i64 %r
}

; Its address is stored: the calls move to the new function, the old one
; keeps the store, and both are marked.
@slot = global i8* null
define float @_Z4usedDv2_f(i64 %v.coerce) {
  %v = bitcast i64 %v.coerce to <2 x float>
  %x = extractelement <2 x float> %v, i32 0
  ret float %x
}
define float @user(i64 %a) {
  store i8* bitcast (float (i64)* @_Z4usedDv2_f to i8*), i8** @slot
  %r = call float @_Z4usedDv2_f(i64 %a)
  ret float %r
}
; CHECK: define float @0(i64 %v.coerce) #[[USED:[0-9]+]]
; CHECK-LABEL: define float @user(
; CHECK: store i8* bitcast (float (i64)* @0 to i8*), i8** @slot
; CHECK: call float @_Z4usedDv2_f(<2 x float>
; CHECK: define float @_Z4usedDv2_f(<2 x float> %v) #[[USED]]
; CHECK: attributes #[[OWN]] = { "vx-invalid"="Unable to find expected sequence" }
; CHECK: attributes #[[USED]] = { "vx-invalid"="Unable to rebuild the uses of _Z4usedDv2_f
