// Image reads with nearest filtering: a sampler argument and constant
// samplers of each addressing mode, integer, unnormalised and normalised
// coordinates reaching past every edge, the size queries.
__constant sampler_t Edge =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
__constant sampler_t Border =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;
__constant sampler_t NormEdge =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
__constant sampler_t NormBorder =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;
__constant sampler_t Repeat =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_NEAREST;
__constant sampler_t Mirror =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_MIRRORED_REPEAT | CLK_FILTER_NEAREST;

__kernel void images(__read_only image2d_t src, sampler_t s,
                     __global float4 *o, __global int *size) {
  int x = get_global_id(0), y = get_global_id(1);
  int n = y * get_global_size(0) + x;
  int w = get_image_width(src), h = get_image_height(src);
  // Two texels past each edge, between texel centres and on them.
  float2 u = (float2)(x - 2 + 0.25f * (n % 4), y - 2 + 0.3f);
  float2 v = u / (float2)(w, h);
  // Normalised coordinates beyond [0, 1] wrap once or twice.
  float2 far = v * 2.5f;
  o[8 * n + 0] = read_imagef(src, s, u);
  o[8 * n + 1] = read_imagef(src, Edge, (int2)(x - 2, y - 2));
  o[8 * n + 2] = read_imagef(src, Border, u);
  o[8 * n + 3] = read_imagef(src, NormEdge, v);
  o[8 * n + 4] = read_imagef(src, NormBorder, v);
  o[8 * n + 5] = read_imagef(src, Repeat, far);
  o[8 * n + 6] = read_imagef(src, Mirror, far);
  o[8 * n + 7] = read_imagef(src, Border, (int2)(x - 2, y - 2));
  if (n == 0) {
    size[0] = w;
    size[1] = h;
  }
}

// A write of every texel from a read through the sampler argument, shifted
// past the edges.
__kernel void writes(__read_only image2d_t src, sampler_t s,
                     __write_only image2d_t dst) {
  int x = get_global_id(0), y = get_global_id(1);
  float4 c = read_imagef(src, s, (float2)(x - 1.5f, y + 0.5f));
  write_imagef(dst, (int2)(x, y), c * 0.75f - 0.125f);
}

// Integer channels, read without a sampler and with one.
__kernel void integers(__read_only image2d_t a, __read_only image2d_t b,
                       sampler_t s, __write_only image2d_t ia,
                       __write_only image2d_t ub) {
  int x = get_global_id(0), y = get_global_id(1);
  int4 i = read_imagei(a, (int2)(x, y));
  uint4 u = read_imageui(b, s, (int2)(x - 1, y + 1));
  write_imagei(ia, (int2)(x, y), i * 3 - (int4)(1, 2, 3, 4));
  write_imageui(ub, (int2)(x, y), u + (uint4)(x, y, 7, 0xFFFFFFF0u));
}

// Linear filtering in each addressing mode, between texel centres and past
// the edges.
__constant sampler_t LinEdge =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_LINEAR;
__constant sampler_t LinBorder =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_LINEAR;
__constant sampler_t LinNormEdge =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_LINEAR;
__constant sampler_t LinRepeat =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_LINEAR;
__constant sampler_t LinMirror =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_MIRRORED_REPEAT | CLK_FILTER_LINEAR;

__kernel void linear(__read_only image2d_t src, __global float4 *o) {
  int x = get_global_id(0), y = get_global_id(1);
  int n = y * get_global_size(0) + x;
  int w = get_image_width(src), h = get_image_height(src);
  float2 u = (float2)(x - 2 + 0.25f * (n % 4), y - 2 + 0.375f);
  float2 v = u / (float2)(w, h);
  float2 far = v * 2.5f;
  o[5 * n + 0] = read_imagef(src, LinEdge, u);
  o[5 * n + 1] = read_imagef(src, LinBorder, u);
  o[5 * n + 2] = read_imagef(src, LinNormEdge, v);
  o[5 * n + 3] = read_imagef(src, LinRepeat, far);
  o[5 * n + 4] = read_imagef(src, LinMirror, far);
}

// Helpers that are not inlined, taking an image, a sampler or both, each
// called with two images: every read is of the image its call passes.
__attribute__((noinline)) float4 sampled(__read_only image2d_t im, sampler_t s,
                                         float2 p) {
  return read_imagef(im, s, p);
}
__attribute__((noinline)) float4 atEdge(__read_only image2d_t im, int2 p) {
  return read_imagef(im, Edge, p);
}
__attribute__((noinline)) float4 withSampler(sampler_t s, float2 p,
                                             __read_only image2d_t a,
                                             __read_only image2d_t b) {
  return read_imagef(a, s, p) - 2.0f * read_imagef(b, s, p);
}

__kernel void helpers(__read_only image2d_t a, __read_only image2d_t b,
                      sampler_t s, __global float4 *o) {
  int x = get_global_id(0), y = get_global_id(1);
  int n = y * get_global_size(0) + x;
  float2 u = (float2)(x - 1 + 0.25f, y - 1 + 0.5f);
  o[6 * n + 0] = sampled(a, s, u);
  o[6 * n + 1] = sampled(b, s, u);
  o[6 * n + 2] = atEdge(a, (int2)(x - 1, y - 1));
  o[6 * n + 3] = atEdge(b, (int2)(x - 1, y - 1));
  o[6 * n + 4] = withSampler(s, u, a, b);
  o[6 * n + 5] = withSampler(s, u, b, a);
}
