; A compute shader on the emulator: the run file binds the entry's globals
; by name (a buffer's address in a pointer uniform, a uniform's components)
; and, for an entry that fixes no work-group size, gives the size with its
; local line. Between the barrier() calls the group's shared tile is read
; across slots: with 64 invocations a group (two slots, dispatch mode 2
; chosen by the run) the random schedule with the race check on reports no
; race, and the same shader without its barrier stops.
; RUN: printf 'kernel glsl_main\nglobal 128\nlocal 64\nglobal src buffer float 128 iota 0 1\nglobal dst buffer float 128 zero\nglobal bias values 0.5\nprint dst\n' > %t.run
; RUN: %vxc --api GL --run %t.run %s | FileCheck %s
; RUN: %vxc --api GL --schedule random:7 --run %t.run %s | FileCheck %s
; RUN: %vxc --api GL --schedule random:31 --run %t.run %s | FileCheck %s
; Group 0: tile[63 - l] - tile[l + 1 mod 64] + 0.5; group 1 the same 64 on.
; CHECK: buffer 1 float 128
; CHECK-NEXT: 0x1.f4p+5
; CHECK-NEXT: 0x1.e4p+5
; CHECK: {{^}}0x1.f4p+5{{$}}
;
; RUN: sed -e '/call void @barrier()/d' %s > %t.nobarrier.ll
; RUN: %not %vxc --api GL --schedule random:7 --run %t.run %t.nobarrier.ll 2>&1 | FileCheck %s --check-prefix=RACE
; RACE: vxc: entry 'glsl_main': {{.*}}data race on local component
;
; Mode 1 takes no group of two slots.
; RUN: %not %vxc --api GL --no-span-tasks --run %t.run %s 2>&1 | FileCheck %s --check-prefix=MODE1
; MODE1: vxc: entry 'glsl_main': {{.*}}32
;
; The entry fixes no size, and the run gives none.
; RUN: printf 'kernel glsl_main\nglobal 128\nglobal src buffer float 128 zero\nglobal dst buffer float 128 zero\nglobal bias values 0.5\n' > %t.nolocal
; RUN: %not %vxc --api GL --run %t.nolocal %s 2>&1 | FileCheck %s --check-prefix=NOLOCAL
; NOLOCAL: the entry fixes no work-group size: give it with a 'local' line
;
; A fixed size that the run's local line contradicts, and one it repeats.
; RUN: sed -e 's/^;FIXED //' %s > %t.fixed.ll
; RUN: sed -e 's/^local 64/local 32/' %t.run > %t.run32
; RUN: %not %vxc --api GL --run %t.run32 %t.fixed.ll 2>&1 | FileCheck %s --check-prefix=FIXED
; FIXED: the entry's work-group is 64 x 1 x 1, which the run's range does not take
; RUN: %vxc --api GL --run %t.run %t.fixed.ll | FileCheck %s
; RUN: sed -e '/^local/d' %t.run > %t.runfixed
; RUN: %vxc --api GL --schedule random:3 --run %t.runfixed %t.fixed.ll | FileCheck %s
;
; Globals the entry does not use, or that it reads and the run leaves out.
; RUN: printf 'kernel glsl_main\nglobal 64\nlocal 64\nglobal src buffer float 64 zero\nglobal dst buffer float 64 zero\nglobal bias values 1.0\nglobal other values 3\n' > %t.other
; RUN: %not %vxc --api GL --run %t.other %s 2>&1 | FileCheck %s --check-prefix=OTHER
; OTHER: vxc: entry 'glsl_main': the entry uses no global 'other'
; RUN: printf 'kernel glsl_main\nglobal 64\nlocal 64\nglobal src buffer float 64 zero\nglobal dst buffer float 64 zero\n' > %t.nobias
; RUN: %not %vxc --api GL --run %t.nobias %s 2>&1 | FileCheck %s --check-prefix=NOBIAS
; NOBIAS: vxc: entry 'glsl_main': the entry reads global 'bias', which the run does not give
; RUN: printf 'kernel glsl_main\nglobal 64\nlocal 64\nglobal src buffer float 64 zero\nglobal dst values 1 2\nglobal bias values 1.0\n' > %t.notbuffer
; RUN: %not %vxc --api GL --run %t.notbuffer %s 2>&1 | FileCheck %s --check-prefix=NOTBUFFER
; The record does not say which uniforms hold addresses: values given for
; one make an address outside every buffer, where the run stops.
; NOTBUFFER: vxc: entry 'glsl_main': {{.*}} outside every buffer
;
; Run-file lines that describe no global, each with its line.
; RUN: printf 'kernel glsl_main\nglobal 64\nglobal bias values 1.0x\n' > %t.value
; RUN: %not %vxc --api GL --run %t.value %s 2>&1 | FileCheck %s --check-prefix=VALUE
; VALUE: line 3: '1.0x' is not a 32-bit value
; RUN: printf 'kernel glsl_main\nglobal 64\nglobal img image2d r11g11b10f 4 4 zero\n' > %t.format
; RUN: %not %vxc --api GL --run %t.format %s 2>&1 | FileCheck %s --check-prefix=FORMAT
; FORMAT: line 3: an image's format is rgba32f, rgba32i, rgba32ui or rgba8, not 'r11g11b10f'
; RUN: printf 'kernel glsl_main\nglobal 64\nglobal bias values 1\nglobal bias values 2\n' > %t.twice
; RUN: %not %vxc --api GL --run %t.twice %s 2>&1 | FileCheck %s --check-prefix=TWICE
; TWICE: line 4: global 'bias' is given twice
; RUN: printf 'kernel glsl_main\nglobal 64\nglobal bias sampler\n' > %t.kind
; RUN: %not %vxc --api GL --run %t.kind %s 2>&1 | FileCheck %s --check-prefix=KIND
; KIND: line 3: a global is a buffer, values or an image, not 'sampler'
; RUN: printf 'kernel glsl_main\nglobal 64\nprint dst\n' > %t.print
; RUN: %not %vxc --api GL --run %t.print %s 2>&1 | FileCheck %s --check-prefix=PRINT
; PRINT: line 3: 'print' names 'dst', which no global line before it gives
;
; Only compute entries launch.
; RUN: sed -e 's/"GLCompute"/"Fragment"/' %s > %t.fragment.ll
; RUN: %not %vxc --api GL --run %t.run %t.fragment.ll 2>&1 | FileCheck %s --check-prefix=STAGE
; STAGE: --run launches compute shaders; the module's entry is another stage

@_I3src = addrspace(11) global float addrspace(1)* null
@_I3dst = addrspace(11) global float addrspace(1)* null
@_I4bias = addrspace(11) global float 0.0
@_I4tile = addrspace(3) global [64 x float] undef

declare i32 @llvm.zrc.ugetglobalid(i32)
declare i32 @llvm.zrc.ugetlocalid(i32)
declare void @barrier()

define void @glsl_main() {
entry:
  %g = call i32 @llvm.zrc.ugetglobalid(i32 0)
  %l = call i32 @llvm.zrc.ugetlocalid(i32 0)
  %s = load float addrspace(1)*, float addrspace(1)* addrspace(11)* @_I3src
  %d = load float addrspace(1)*, float addrspace(1)* addrspace(11)* @_I3dst
  %ps = getelementptr float, float addrspace(1)* %s, i32 %g
  %x = load float, float addrspace(1)* %ps
  %pt = getelementptr [64 x float], [64 x float] addrspace(3)* @_I4tile, i32 0, i32 %l
  store float %x, float addrspace(3)* %pt
  call void @barrier()
  %m = sub i32 63, %l
  %pm = getelementptr [64 x float], [64 x float] addrspace(3)* @_I4tile, i32 0, i32 %m
  %a = load float, float addrspace(3)* %pm
  %l1 = add i32 %l, 1
  %k = and i32 %l1, 63
  %pk = getelementptr [64 x float], [64 x float] addrspace(3)* @_I4tile, i32 0, i32 %k
  %b = load float, float addrspace(3)* %pk
  %r = fsub float %a, %b
  %c = load float, float addrspace(11)* @_I4bias
  %rc = fadd float %r, %c
  %pd = getelementptr float, float addrspace(1)* %d, i32 %g
  store float %rc, float addrspace(1)* %pd
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"GLCompute"}
;FIXED !GLSL.API.work_group_size = !{!1}
;FIXED !1 = !{!"64", !"1", !"1"}
