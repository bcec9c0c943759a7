// Images of every shape besides 2-D: 1-D, 1-D buffer, 1-D array, 2-D array
// and 3-D. Reads through a sampler argument and constant samplers with
// nearest and linear filtering, integer and float coordinates reaching past
// every edge and layer, reads without a sampler, writes of every shape and
// the size and format queries.
#pragma OPENCL EXTENSION cl_khr_3d_image_writes : enable
#pragma OPENCL FP_CONTRACT OFF

__constant sampler_t Edge = CLK_NORMALIZED_COORDS_FALSE |
                            CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
__constant sampler_t Border =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;
__constant sampler_t NormRepeat =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_NEAREST;
__constant sampler_t LinEdge =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_LINEAR;
__constant sampler_t LinBorder =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_LINEAR;
__constant sampler_t LinMirror = CLK_NORMALIZED_COORDS_TRUE |
                                 CLK_ADDRESS_MIRRORED_REPEAT |
                                 CLK_FILTER_LINEAR;
__constant sampler_t LinRepeat =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_LINEAR;

// A layer coordinate below the first layer, between layers and past the
// last: layers round to the nearest and clamp.
float layerAt(int n) { return n * 0.37f - 1.1f; }

// The layer of normalised coordinates is not normalised, but the device
// scales it by the layer count: reads with normalised coordinates take
// layers that land alike either way, below the first, near it and past the
// last.
float normalisedLayerAt(int n, int layers) {
  int k = n % 3;
  return k == 0 ? -0.7f : k == 1 ? 0.1f : layers + 0.3f;
}

// 1-D, 1-D buffer and 1-D array images, three texels past each edge.
__kernel void oned(__read_only image1d_t a, __read_only image1d_buffer_t b,
                   __read_only image1d_array_t c, sampler_t s,
                   __global float4 *o, __global int *q) {
  int x = get_global_id(0);
  int w = get_image_width(a), wc = get_image_width(c);
  int layers = get_image_array_size(c);
  float u = x - 3 + 0.25f * (x % 4), v = u / w, t = layerAt(x);
  __global float4 *r = o + 12 * x;
  r[0] = read_imagef(a, s, u);
  r[1] = read_imagef(a, Border, x - 3);
  r[2] = read_imagef(a, NormRepeat, v * 2.5f);
  r[3] = read_imagef(a, LinEdge, u);
  r[4] = read_imagef(a, LinMirror, v * 2.5f);
  r[5] = read_imagef(a, x % w);
  // The buffer's width is 7 in every run.
  r[6] = read_imagef(b, x % 7);
  r[7] = read_imagef(c, s, (float2)(u, t));
  r[8] = read_imagef(c, LinBorder, (float2)(u, t));
  r[9] = read_imagef(c, LinRepeat,
                     (float2)(u / wc * 2.5f, normalisedLayerAt(x, layers)));
  r[10] = read_imagef(c, Edge, (int2)(x - 3, x / 2 - 2));
  r[11] = read_imagef(c, (int2)(x % wc, x % layers));
  if (x == 0) {
    q[0] = w;
    q[1] = get_image_channel_order(a);
    q[2] = get_image_channel_data_type(a);
    q[3] = wc;
    q[4] = layers;
    q[5] = get_image_channel_data_type(c);
    q[6] = get_image_channel_order(c);
#ifdef VX_BUFFER_QUERIES
    // The device has no queries of 1-D buffer images: the emulator's must
    // give the run's width, RGBA and the first image's channel type.
    q[7] = get_image_width(b);
    q[8] = get_image_channel_order(b);
    q[9] = get_image_channel_data_type(b);
#else
    q[7] = 7;
    q[8] = CLK_RGBA;
    q[9] = q[2];
#endif
  }
}

// A 2-D array, two texels past each edge, the layer from below the first
// to past the last.
__kernel void twodarray(__read_only image2d_array_t a, sampler_t s,
                        __global float4 *o, __global int *q) {
  int x = get_global_id(0), y = get_global_id(1);
  int n = y * get_global_size(0) + x;
  int w = get_image_width(a), h = get_image_height(a);
  int layers = get_image_array_size(a);
  float2 u = (float2)(x - 2 + 0.25f * (n % 4), y - 2 + 0.3f);
  float2 v = u / (float2)(w, h) * 2.5f;
  float t = layerAt(n % 11), tn = normalisedLayerAt(n, layers);
  __global float4 *r = o + 7 * n;
  r[0] = read_imagef(a, s, (float4)(u, t, 0));
  r[1] = read_imagef(a, Border, (int4)(x - 2, y - 2, n % 5 - 1, 0));
  r[2] = read_imagef(a, NormRepeat, (float4)(v, tn, 0));
  r[3] = read_imagef(a, LinEdge, (float4)(u, t, 0));
  r[4] = read_imagef(a, LinMirror, (float4)(v, tn, 0));
  r[5] = read_imagef(a, LinBorder, (float4)(u, t, 0));
  r[6] = read_imagef(a, (int4)(x % w, y % h, n % layers, 0));
  if (n == 0) {
    int2 d = get_image_dim(a);
    q[0] = w;
    q[1] = h;
    q[2] = layers;
    q[3] = d.x;
    q[4] = d.y;
    q[5] = get_image_channel_data_type(a);
    q[6] = get_image_channel_order(a);
  }
}

// A 3-D image: x and y two texels past each edge, z through every slice
// and past both ends.
__kernel void threed(__read_only image3d_t a, sampler_t s, __global float4 *o,
                     __global int *q) {
  int x = get_global_id(0), y = get_global_id(1);
  int n = y * get_global_size(0) + x;
  int w = get_image_width(a), h = get_image_height(a), d = get_image_depth(a);
  float4 u =
      (float4)(x - 2 + 0.25f * (n % 4), y - 2 + 0.3f, (n % 9) * 0.6f - 1.4f, 0);
  float4 v = u / (float4)(w, h, d, 1) * 2.5f;
  __global float4 *r = o + 8 * n;
  r[0] = read_imagef(a, s, u);
  r[1] = read_imagef(a, Border, (int4)(x - 2, y - 2, n % 7 - 2, 0));
  r[2] = read_imagef(a, NormRepeat, v);
  r[3] = read_imagef(a, LinEdge, u);
  r[4] = read_imagef(a, LinMirror, v);
  r[5] = read_imagef(a, LinBorder, u);
  r[6] = read_imagef(a, LinRepeat, v);
  r[7] = read_imagef(a, (int4)(x % w, y % h, n % d, 0));
  if (n == 0) {
    int4 e = get_image_dim(a);
    q[0] = w;
    q[1] = h;
    q[2] = d;
    q[3] = e.x;
    q[4] = e.y;
    q[5] = e.z;
    q[6] = e.w;
    q[7] = get_image_channel_data_type(a);
  }
}

// Every texel of each shape written from a read of its source shifted past
// the edges; work-items (x, y, z) over the 3-D size, the smaller shapes
// written by the first row or slice.
__kernel void writes(__read_only image1d_t a, __read_only image1d_array_t b,
                     __read_only image2d_array_t c, __read_only image3d_t d,
                     sampler_t s, __write_only image1d_t wa,
                     __write_only image1d_buffer_t wb,
                     __write_only image1d_array_t wc,
                     __write_only image2d_array_t wd,
                     __write_only image3d_t we) {
  int x = get_global_id(0), y = get_global_id(1), z = get_global_id(2);
  // No 8-bit channel lands on a tie, which the device rounds away from
  // zero.
  float4 k = (float4)(0.75f, 0.5f, 1.25f, -0.5f);
  float4 m = (float4)(-0.078125f, 0.296875f, -0.140625f, 0.546875f);
  if (y == 0 && z == 0) {
    write_imagef(wa, x, read_imagef(a, s, x - 1.5f) * k + m);
    write_imagef(wb, x, read_imagef(a, s, x + 0.5f) * k + m);
  }
  if (y == 0)
    write_imagef(wc, (int2)(x, z),
                 read_imagef(b, s, (float2)(x - 1.5f, z + 0.6f)) * k + m);
  write_imagef(
      wd, (int4)(x, y, z, 0),
      read_imagef(c, s, (float4)(x - 1.5f, y + 0.5f, z - 0.6f, 0)) * k + m);
  write_imagef(
      we, (int4)(x, y, z, 0),
      read_imagef(d, s, (float4)(x - 1.5f, y + 0.5f, z - 0.5f, 0)) * k + m);
}

// Integer channels of every shape: signed reads without a sampler, unsigned
// reads through one with integer and float coordinates, writes of both, and
// the channel types.
__kernel void integers(__read_only image1d_t ia, __read_only image1d_array_t ib,
                       __read_only image2d_array_t ic, __read_only image3d_t id,
                       __read_only image1d_t ua, __read_only image2d_array_t uc,
                       __read_only image3d_t ud, sampler_t s,
                       __write_only image1d_array_t wi,
                       __write_only image3d_t wu, __global int4 *o,
                       __global int *q) {
  int x = get_global_id(0), y = get_global_id(1), z = get_global_id(2);
  int n = (z * get_global_size(1) + y) * get_global_size(0) + x;
  __global int4 *r = o + 8 * n;
  int4 i3 = read_imagei(id, (int4)(x, y, z, 0));
  r[0] = read_imagei(ia, x);
  r[1] = read_imagei(ib, (int2)(x, z));
  r[2] = read_imagei(ic, (int4)(x, y, z, 0));
  r[3] = as_int4(read_imageui(ua, s, x - 1));
  r[4] = as_int4(read_imageui(uc, s, (int4)(x + 1, y - 1, z + 1, 0)));
  r[5] = as_int4(read_imageui(ud, s, (int4)(x - 1, y + 1, z - 2, 0)));
  r[6] = read_imagei(ic, s, (float4)(x - 0.5f, y + 0.7f, z * 0.6f + 0.3f, 0));
  r[7] = as_int4(read_imageui(ua, s, x * 1.3f - 1.5f));
  if (n == 0) {
    q[0] = get_image_channel_data_type(ia);
    q[1] = get_image_channel_data_type(ud);
    q[2] = get_image_channel_order(ic);
    q[3] = get_image_channel_data_type(wi);
    q[4] = get_image_channel_data_type(wu);
  }
  if (y == 0)
    write_imagei(wi, (int2)(x, z), i3 * 3 - (int4)(1, 2, 3, 4));
  write_imageui(wu, (int4)(x, y, z, 0),
                as_uint4(i3) + (uint4)(x, y, z, 0xFFFFFFF0u));
}

// The other integer writes: signed into 1-D and 2-D array images, unsigned
// into 1-D buffer and 1-D array ones, of a 1-D buffer read and of a 1-D
// array read through a sampler, its layer past the last clamped.
__kernel void intwrites(__read_only image1d_buffer_t ib,
                        __read_only image1d_array_t ub, sampler_t s,
                        __write_only image1d_t wi,
                        __write_only image2d_array_t wia,
                        __write_only image1d_buffer_t wub,
                        __write_only image1d_array_t wua) {
  int x = get_global_id(0), y = get_global_id(1), z = get_global_id(2);
  int4 i = read_imagei(ib, x);
  uint4 u = read_imageui(ub, s, (int2)(x - 1, z + 1));
  if (y == 0 && z == 0) {
    write_imagei(wi, x, i - (int4)(x));
    write_imageui(wub, x, u * 7u);
  }
  if (y == 0)
    write_imageui(wua, (int2)(x, z), u + (uint4)(z));
  write_imagei(wia, (int4)(x, y, z, 0), i * (int4)(y + 1, z - 1, 3, -1));
}
