int undefined_helper(int);
__kernel void calls_undefined(__global int *p) { p[0] = undefined_helper(1); }
