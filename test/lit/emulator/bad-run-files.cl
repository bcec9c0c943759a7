// A run file that does not describe a launch is a clear error with its line,
// before anything is compiled; so is a launch the kernel cannot take.
// RUN: printf 'kernel vadd\nglobal 4\nfrobnicate 3\n' > %t.1
// RUN: %not %vxc --run %t.1 %s 2>&1 | FileCheck %s --check-prefix=KEYWORD
// KEYWORD: vxc: {{.*}}: line 3: unknown keyword 'frobnicate'
// RUN: printf 'global 4\n' > %t.2
// RUN: %not %vxc --run %t.2 %s 2>&1 | FileCheck %s --check-prefix=NOKERNEL
// NOKERNEL: no 'kernel' line
// RUN: printf 'kernel vadd\nglobal 4x\n' > %t.3
// RUN: %not %vxc --run %t.3 %s 2>&1 | FileCheck %s --check-prefix=NUMBER
// NUMBER: line 2: '4x' is not a non-negative integer
// RUN: printf 'kernel vadd\nglobal 4\narg 0 buffer float 3 values 1 2\n' > %t.4
// RUN: %not %vxc --run %t.4 %s 2>&1 | FileCheck %s --check-prefix=VALUES
// VALUES: line 3: 'values' gives 2 values for 3 elements
// RUN: printf 'kernel vadd\nglobal 4\narg 0 scalar uint 1\nprint 0\n' > %t.5
// RUN: %not %vxc --run %t.5 %s 2>&1 | FileCheck %s --check-prefix=PRINT
// PRINT: line 4: 'print 0' names no buffer, pipe or image argument
// RUN: printf 'kernel vadd\nglobal 4\narg 1 scalar uint 1\n' > %t.6
// RUN: %not %vxc --run %t.6 %s 2>&1 | FileCheck %s --check-prefix=MISSING
// MISSING: argument 0 is missing
// RUN: printf 'kernel vadd\nglobal 4 4\nlocal 2\n' > %t.7
// RUN: %not %vxc --run %t.7 %s 2>&1 | FileCheck %s --check-prefix=DIMS
// DIMS: 'local' has 1 sizes, 'global' 2
// RUN: printf 'kernel vadd\nglobal 4\narg 0 scalar uchar 256\n' > %t.8
// RUN: %not %vxc --run %t.8 %s 2>&1 | FileCheck %s --check-prefix=RANGE
// RANGE: line 3: '256' does not fit uchar
// RUN: printf 'kernel vadd\nglobal 4\narg 0 buffer double 4 zero\n' > %t.9
// RUN: %not %vxc --run %t.9 %s 2>&1 | FileCheck %s --check-prefix=TYPE
// TYPE: unknown element type 'double'
// RUN: %not %vxc --run %t.missing %s 2>&1 | FileCheck %s --check-prefix=NOFILE
// NOFILE: vxc: cannot read
//
// Launches that do not fit the kernel.
// RUN: printf 'kernel nosuch\nglobal 4\n' > %t.10
// RUN: %not %vxc --run %t.10 %s 2>&1 | FileCheck %s --check-prefix=NAME
// NAME: no compiled kernel 'nosuch'
// RUN: printf 'kernel vadd\nglobal 4\narg 0 scalar uint 1\n' > %t.11
// RUN: %not %vxc --run %t.11 %s 2>&1 | FileCheck %s --check-prefix=COUNT
// COUNT: kernel 'vadd': kernel takes 2 arguments, 1 given
// RUN: printf 'kernel vadd\nglobal 4\narg 0 scalar uint 1\narg 1 scalar uint 4\n' > %t.12
// RUN: %not %vxc --run %t.12 %s 2>&1 | FileCheck %s --check-prefix=KIND
// KIND: argument 0 is a pointer but the launch gives a scalar
// RUN: printf 'kernel vadd\nglobal 4\narg 0 buffer int 4 zero\narg 1 buffer uint 1 zero\n' > %t.13
// RUN: %not %vxc --run %t.13 %s 2>&1 | FileCheck %s --check-prefix=KIND2
// KIND2: argument 1 is not a pointer but the launch gives a buffer
// RUN: printf 'kernel vadd\nglobal 4\narg 0 buffer int 4 zero\narg 1 scalar uint 4\narg 2 scalar uint 4\n' > %t.14
// RUN: %not %vxc --run %t.14 %s 2>&1 | FileCheck %s --check-prefix=EXTRA
// EXTRA: vxc: {{.*}}: line 5: argument 2: kernel 'vadd' takes 2 arguments
// RUN: printf 'kernel vadd\nglobal 4\narg 0 buffer int 4 zero\narg 1 scalar float 4.5\n' > %t.15
// RUN: %not %vxc --run %t.15 %s 2>&1 | FileCheck %s --check-prefix=FLOAT
// FLOAT: vxc: {{.*}}: line 4: argument 1 is uint but the run file gives float
// RUN: printf 'kernel scratch\nglobal 4\narg 0 buffer int 4 zero\narg 1 local 32769\n' > %t.16
// RUN: %not %vxc --run %t.16 %s 2>&1 | FileCheck %s --check-prefix=LOCAL
// LOCAL: vxc: {{.*}}: line 4: __local memory of 32769 bytes is more than the device's 32768
// RUN: printf 'kernel vadd\nglobal 4\narg 0 buffer ulong 67108864 zero\narg 1 scalar uint 4\n' > %t.17
// RUN: %not %vxc --run %t.17 %s 2>&1 | FileCheck %s --check-prefix=HUGE
// HUGE: vxc: {{.*}}: line 3: the buffers take more than 268435456 bytes

__kernel void scratch(__global int *c, __local int *l) {
  l[get_local_id(0)] = 1;
  c[get_global_id(0)] = l[0];
}

__kernel void vadd(__global int *c, uint n) {
  size_t i = get_global_id(0);
  if (i < n)
    c[i] = (int)i;
}
