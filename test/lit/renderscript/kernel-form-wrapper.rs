// Kernel-form kernels get pointer-form wrappers under their names; the
// argument processing then reads the wrapper's elements from the
// allocation globals at the work item's global ids, with as many indices
// as the driver's recompile row asks for.
// RUN: %vxc --api RS --print-input %s > %t64.ll
// RUN: %vx-opt -filterscript-function-conversion -S %t64.ll | FileCheck %s --check-prefix=WRAP
// RUN: %vxc --api RS --ptr32 --print-input %s > %t32.ll
// RUN: %vx-opt -filterscript-function-conversion -S %t32.ll | FileCheck %s --check-prefix=WRAP32
// RUN: %vx-opt -filterscript-function-conversion -always-inline -argument-processing -S %t64.ll | FileCheck %s --check-prefixes=ARGS,IDX3
// RUN: %vxc --api RS --print-input --rs-recompile 9,0,1 %s | %vx-opt -filterscript-function-conversion -always-inline -argument-processing -S | FileCheck %s --check-prefixes=ARGS,IDX1
// RUN: %vxc --api RS --print-input --rs-recompile 9,5,1 %s | %vx-opt -filterscript-function-conversion -always-inline -argument-processing -S | FileCheck %s --check-prefixes=ARGS,IDX2
// RUN: %vxc --api RS --print-input --rs-recompile 9,5,2 %s | %vx-opt -filterscript-function-conversion -always-inline -argument-processing -S | FileCheck %s --check-prefixes=ARGS,IDX3

typedef struct Wide { int a, b, c, d, e; } Wide;

int2 RS_KERNEL pairUp(int in, uint32_t x) {
  int2 r = {in, (int)x};
  return r;
}
Wide RS_KERNEL widen(int in, uint32_t x, uint32_t y) {
  Wide w = {in, (int)x, (int)y, 0, 1};
  return w;
}
void RS_FOREACH root(const float *in, float *out, uint32_t x) {
  *out = *in + (float)x;
}

// WRAP: ; Function Attrs: alwaysinline
// WRAP-NEXT: define {{.*}}<2 x i32> @0(i32 {{.*}}%in, i32 {{.*}}%x)
// WRAP: ; Function Attrs: alwaysinline
// WRAP-NEXT: define {{.*}}void @1(%struct.Wide* {{.*}}sret(%struct.Wide) {{.*}}%agg.result, i32 {{.*}}%in, i32 {{.*}}%x, i32 {{.*}}%y)
// WRAP: define void @pairUp(i32* %in, <2 x i32>* %out, i32 %x) {
// WRAP-NEXT: body:
// WRAP-NEXT:   %loadedinput = load i32, i32* %in
// WRAP-NEXT:   %callwrapper = call <2 x i32> @0(i32 %loadedinput, i32 %x)
// WRAP-NEXT:   store <2 x i32> %callwrapper, <2 x i32>* %out
// WRAP-NEXT:   ret void
// The hidden output comes after the inputs under its own name; the call
// passes it first and stores nothing.
// WRAP: define void @widen(i32* %in, %struct.Wide* %agg.result, i32 %x, i32 %y) {
// WRAP-NEXT: body:
// WRAP-NEXT:   %loadedinput = load i32, i32* %in
// WRAP-NEXT:   call void @1(%struct.Wide* %agg.result, i32 %loadedinput, i32 %x, i32 %y)
// WRAP-NEXT:   ret void
// 0x2B becomes 0x0B, 0x3B 0x1B; the pointer-form row stays.
// WRAP: !\23rs_export_foreach_name = !{![[N0:[0-9]+]], ![[N1:[0-9]+]], ![[N2:[0-9]+]]}
// WRAP: !\23rs_export_foreach = !{![[S0:[0-9]+]], ![[S1:[0-9]+]], ![[S0]]}
// WRAP-DAG: ![[N0]] = !{!"pairUp"}
// WRAP-DAG: ![[N1]] = !{!"widen"}
// WRAP-DAG: ![[N2]] = !{!"root"}
// WRAP-DAG: ![[S0]] = !{!"11"}
// WRAP-DAG: ![[S1]] = !{!"27"}

// On the 32-bit target the 20-byte result is an sret pointer too.
// WRAP32: define void @widen(i32* %in, %struct.Wide* %agg.result, i32 %x, i32 %y)

// The pointer-form kernel comes first in the module, the wrappers after.
// ARGS-LABEL: define {{.*}}void @root(
// ARGS: %id_0 = call i32 @_Z13get_global_idj(i32 0)
// IDX1: %in_pointer = call i8* @[[GET:_Z14rsGetElementAt[A-Za-z0-9_.]*]](%struct.rs_allocation* @.input0, i32 %id_0)
// IDX2: %in_pointer = call i8* @[[GET:_Z14rsGetElementAt[A-Za-z0-9_.]*]](%struct.rs_allocation* @.input0, i32 %id_0, i32 %id_1)
// IDX3: %in_pointer = call i8* @[[GET:_Z14rsGetElementAt[A-Za-z0-9_.]*]](%struct.rs_allocation* @.input0, i32 %id_0, i32 %id_1, i32 %id_2)
// ARGS: %in_final_pointer = bitcast i8* %in_pointer to float*
// ARGS: store i32 %id_0, i32* %x.addr
// ARGS-LABEL: define void @pairUp(i32* %in, <2 x i32>* %out, i32 %x)
// ARGS: %id_0 = call i32 @_Z13get_global_idj(i32 0)
// ARGS-NEXT: %id_1 = call i32 @_Z13get_global_idj(i32 1)
// ARGS-NEXT: %id_2 = call i32 @_Z13get_global_idj(i32 2)
// IDX1-NEXT: %in_pointer = call i8* @[[GET]](%struct.rs_allocation* @.input0, i32 %id_0)
// IDX2-NEXT: %in_pointer = call i8* @[[GET]](%struct.rs_allocation* @.input0, i32 %id_0, i32 %id_1)
// IDX3-NEXT: %in_pointer = call i8* @[[GET]](%struct.rs_allocation* @.input0, i32 %id_0, i32 %id_1, i32 %id_2)
// ARGS-NEXT: %in_final_pointer = bitcast i8* %in_pointer to i32*
// ARGS-NEXT: %out_pointer = call i8* @[[GET]](%struct.rs_allocation* @.output0,
// ARGS-NEXT: %out_final_pointer = bitcast i8* %out_pointer to <2 x i32>*
// ARGS: load i32, i32* %in_final_pointer
// ARGS: store <2 x i32> {{.*}}, <2 x i32>* %out_final_pointer
// ARGS-LABEL: define void @widen(
// ARGS: %in_pointer = call i8* @[[GET]](%struct.rs_allocation* @.input0,
// ARGS: %out_final_pointer = bitcast i8* %out_pointer to %struct.Wide*
// ARGS: declare i32 @_Z13get_global_idj(i32) #[[RN:[0-9]+]]
// ARGS: declare i8* @[[GET]](%struct.rs_allocation*, {{.*}}) #[[RN]]
// ARGS: attributes #[[RN]] = { nounwind readnone }
