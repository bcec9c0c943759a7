; Struct-return functions return their structure; each call stores the
; result where the old call passed its pointer. Foreach kernels whose
; coerced arguments are only bit-cast back take the bit-cast types.
; RUN: %vx-opt -coerced-argument-fixup -S %s | FileCheck %s
; RUN: %vx-opt -coerced-argument-fixup -S %s | FileCheck %s --check-prefix=KERN
; RUN: %vx-opt -coerced-argument-fixup -S %s | FileCheck %s --check-prefix=REC

%struct.P = type { float, float, i32 }

; CHECK-LABEL: define void @caller(%struct.P* %out)
; CHECK-NEXT: %[[A:[0-9]+]] = call %struct.P @make(i32 1)
; CHECK-NEXT: store %struct.P %[[A]], %struct.P* %out
; CHECK-NEXT: %second = getelementptr %struct.P, %struct.P* %out, i32 1
; CHECK-NEXT: %[[B:[0-9]+]] = call %struct.P @make(i32 2)
; CHECK-NEXT: store %struct.P %[[B]], %struct.P* %second
; CHECK-NEXT: %[[C:[0-9]+]] = call %struct.P @declared(float 3.0
; CHECK-NEXT: store %struct.P %[[C]], %struct.P* %out
define void @caller(%struct.P* %out) {
  call void @make(%struct.P* sret(%struct.P) %out, i32 1)
  %second = getelementptr %struct.P, %struct.P* %out, i32 1
  call void @make(%struct.P* sret(%struct.P) %second, i32 2)
  call void @declared(%struct.P* sret(%struct.P) %out, float 3.0)
  ret void
}

; The old function stays, without a name and without calls.
; CHECK: define void @0(%struct.P* sret(%struct.P) %r, i32 %n)
define void @make(%struct.P* sret(%struct.P) %r, i32 %n) {
  %f = getelementptr %struct.P, %struct.P* %r, i32 0, i32 2
  store i32 %n, i32* %f
  ret void
}

; CHECK: declare void @1(%struct.P* sret(%struct.P), float)
; CHECK: define void @2(%struct.P* sret(%struct.P) %r, i32 %n)
; CHECK: declare %struct.P @declared(float)
declare void @declared(%struct.P* sret(%struct.P), float)

; A foreach kernel keeps its struct-return argument and takes its bit-cast
; argument types; a coerced argument used otherwise too keeps its type.
; KERN-LABEL: define void @fe(<2 x float> %v, i32 %w.coerce, i32 %x)
; KERN-NEXT: %e = extractelement <2 x float> %v, i32 0
; KERN-NEXT: %w = bitcast i32 %w.coerce to float
; KERN-LABEL: define void @root(%struct.P* sret(%struct.P) %r, <2 x float> %v, float %w, i32 %x)
; KERN-NEXT: %w2 = fadd float %w, %w
; KERN-NOT: _fixed
; KERN: !{!"root"}
; KERN: !{!"fe"}
define void @root(%struct.P* sret(%struct.P) %r, i64 %v.coerce, i32 %w.coerce, i32 %x) {
  %v = bitcast i64 %v.coerce to <2 x float>
  %w = bitcast i32 %w.coerce to float
  %w2 = fadd float %w, %w
  %f = getelementptr %struct.P, %struct.P* %r, i32 0, i32 0
  store float %w2, float* %f
  ret void
}

define void @fe(i64 %v.coerce, i32 %w.coerce, i32 %x) {
  %v = bitcast i64 %v.coerce to <2 x float>
  %e = extractelement <2 x float> %v, i32 0
  %w = bitcast i32 %w.coerce to float
  %w2 = fadd float %w, %e
  %x2 = add i32 %x, %w.coerce
  ret void
}

; CHECK-LABEL: define %struct.P @make(i32 %n)
; CHECK-NEXT: entry:
; CHECK-NEXT: %ret = alloca %struct.P
; CHECK-NEXT: br label %[[BODY:[0-9]+]]
; CHECK: [[BODY]]:
; CHECK-NEXT: %f = getelementptr %struct.P, %struct.P* %ret, i32 0, i32 2
; CHECK-NEXT: store i32 %n, i32* %f
; CHECK-NEXT: %load_returned_value = load %struct.P, %struct.P* %ret
; CHECK-NEXT: ret %struct.P %load_returned_value

; A recursive call in the body is rebuilt like every other call, not left
; calling the new function with the old arguments.
; REC-LABEL: define %struct.P @rec(i32 %n)
; REC: %[[R:[0-9]+]] = call %struct.P @rec(i32 %m)
; REC-NEXT: store %struct.P %[[R]], %struct.P* %ret
define void @rec(%struct.P* sret(%struct.P) %r, i32 %n) {
  %c = icmp eq i32 %n, 0
  br i1 %c, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @rec(%struct.P* sret(%struct.P) %r, i32 %m)
  br label %done
done:
  %f = getelementptr %struct.P, %struct.P* %r, i32 0, i32 2
  store i32 %n, i32* %f
  ret void
}
define void @rec_caller(%struct.P* %out) {
  call void @rec(%struct.P* sret(%struct.P) %out, i32 3)
  ret void
}

!\23rs_export_foreach_name = !{!0, !1}
!0 = !{!"root"}
!1 = !{!"fe"}
