// A smoothing step over a w x h grid: each cell becomes the average of its
// 5x5 neighbourhood weighted by exp(-r^2 / (2 s^2)) and by how close the
// neighbour's value is (a bilateral filter), the border clamped. Weights
// are positive, so the quotient keeps the exponential's accuracy.
#pragma OPENCL FP_CONTRACT OFF

__kernel void stencilexp(__global const float *in, __global float *out,
                         uint w, uint h, float inv2s2, float inv2t2) {
  int x = get_global_id(0), y = get_global_id(1);
  if (x >= (int)w || y >= (int)h)
    return;
  float centre = in[y * w + x];
  float sum = 0.0f, norm = 0.0f;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      int nx = clamp(x + dx, 0, (int)w - 1);
      int ny = clamp(y + dy, 0, (int)h - 1);
      float v = in[ny * w + nx];
      float d = v - centre;
      float wgt = exp(-(float)(dx * dx + dy * dy) * inv2s2 - d * d * inv2t2);
      sum += wgt * v;
      norm += wgt;
    }
  out[y * w + x] = sum / norm;
}
