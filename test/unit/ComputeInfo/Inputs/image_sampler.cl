constant sampler_t nearest =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

// Integer coordinates with an unnormalised constant sampler.
kernel void sharpen(read_only image2d_t src, write_only image2d_t dst) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float4 c = read_imagef(src, nearest, p);
  write_imagef(dst, p, c * 2.0f);
}

// A sampler from the host, read with floating-point coordinates.
kernel void blur(read_only image2d_t src, sampler_t s, global float4 *out,
                 int width) {
  int x = get_global_id(0);
  int y = get_global_id(1);
  float2 p = (float2)(x + 0.5f, y + 0.5f);
  out[y * width + x] = read_imagef(src, s, p);
}
