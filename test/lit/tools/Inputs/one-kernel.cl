__kernel void store_one(__global int *p) { p[get_global_id(0)] = 1; }
