; RUN: %vxc %S/../../../examples/vadd.ll | FileCheck %s
; RUN: %vxc -O0 %S/../../../examples/vadd.ll | FileCheck %s
; The whole road on the bundled example: driver, pipeline, generator, then
; the hand-off, with both words of every pointer argument and the index.

; CHECK: kernels: 1
; CHECK: hand-off vadd: result 0
; CHECK-NEXT: hardware code: {{[1-9][0-9]*}} bytes
; CHECK-NEXT: constant table: {{[1-9][0-9]*}} register entries, 0 memory entries
; CHECK-DAG: kind 1 (argument) a=0 b=0 c=0
; CHECK-DAG: kind 1 (argument) a=0 b=1 c=0
; CHECK-DAG: kind 1 (argument) a=1 b=0 c=0
; CHECK-DAG: kind 1 (argument) a=1 b=1 c=0
; CHECK-DAG: kind 1 (argument) a=2 b=0 c=0
; CHECK-DAG: kind 1 (argument) a=2 b=1 c=0
; CHECK-DAG: kind 1 (argument) a=3 b=0 c=0
; CHECK: result: success
