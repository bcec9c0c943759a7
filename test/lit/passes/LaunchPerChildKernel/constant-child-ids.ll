; Each constant kernel ID gets its own copy of the launch function with the
; ID built in; calls of one ID share it; the call passes undef instead. A
; launch function whose ID is already unused, and a call whose ID is not a
; constant, are left alone.
; RUN: %vx-opt -specialise-kernel-enqueue -S %s | FileCheck %s

declare void @use(i32)

define internal i32 @"::KVT:KernelEnqueue"(i32* %NDRange, i32 %kernelID) {
  call void @use(i32 %kernelID)
  ret i32 0
}

define internal i32 @"::KVT:KernelEnqueue.1"(i32* %NDRange, i32 %kernelID) {
  call void @use(i32 %kernelID)
  ret i32 0
}

define internal i32 @"::KVT:KernelEnqueue.2"(i32* %NDRange, i32 %kernelID) {
  ret i32 0
}

; CHECK-LABEL: define void @parent(
; CHECK-NEXT: call i32 @"::KVT:KernelEnqueueConstProp"(i32* %r, i32 undef)
; CHECK-NEXT: call i32 @"::KVT:KernelEnqueueConstProp.{{[0-9]+}}"(i32* %r, i32 undef)
; CHECK-NEXT: call i32 @"::KVT:KernelEnqueueConstProp"(i32* %r, i32 undef)
; CHECK-NEXT: call i32 @"::KVT:KernelEnqueue"(i32* %r, i32 %k)
; CHECK-NEXT: call i32 @"::KVT:KernelEnqueue.1ConstProp"(i32* %r, i32 undef)
; CHECK-NEXT: call i32 @"::KVT:KernelEnqueue.2"(i32* %r, i32 5)
define void @parent(i32* %r, i32 %k) {
  call i32 @"::KVT:KernelEnqueue"(i32* %r, i32 0)
  call i32 @"::KVT:KernelEnqueue"(i32* %r, i32 1)
  call i32 @"::KVT:KernelEnqueue"(i32* %r, i32 0)
  call i32 @"::KVT:KernelEnqueue"(i32* %r, i32 %k)
  call i32 @"::KVT:KernelEnqueue.1"(i32* %r, i32 2)
  call i32 @"::KVT:KernelEnqueue.2"(i32* %r, i32 5)
  ret void
}

; CHECK-LABEL: define internal i32 @"::KVT:KernelEnqueueConstProp"(
; CHECK: call void @use(i32 0)
; CHECK-LABEL: define internal i32 @"::KVT:KernelEnqueueConstProp.{{[0-9]+}}"(
; CHECK: call void @use(i32 1)
; CHECK-LABEL: define internal i32 @"::KVT:KernelEnqueue.1ConstProp"(
; CHECK: call void @use(i32 2)
