// Every kind of kernel argument, none of them used.
__kernel void arguments(__read_only image2d_t src, __write_only image3d_t dst,
                        sampler_t smp, __global const float *restrict in,
                        __local int *scratch, int n, float4 v) {}
