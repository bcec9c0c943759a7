// Images with a program-scope constant sampler, a sampler argument and a
// helper that receives the sampler.
const sampler_t nearest =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

float4 fetch(read_only image2d_t img, sampler_t s, float2 at) {
  return read_imagef(img, s, at);
}

__kernel void blur(read_only image2d_t src, write_only image2d_t dst,
                   sampler_t linear) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float4 v = read_imagef(src, nearest, p);
  v += fetch(src, linear, (float2)(0.5f, 0.5f));
  write_imagef(dst, p, v);
}
