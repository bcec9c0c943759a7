// The computation of imagegain.ll on images of four float channels.
__kernel void glsl_main(__read_only image2d_t src, __write_only image2d_t dst,
                        float gain) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, p, read_imagef(src, p) * gain);
}
