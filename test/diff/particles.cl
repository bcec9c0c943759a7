// The likelihood step of a particle filter tracking a disc in an image:
// each particle sums the log of the intensities (offset by one) under the
// disc's sample points around its position, then takes a weight from the
// mean log-likelihood; a work-group reduction in local memory gives each
// group's weight sum, by which its weights are normalised.
#pragma OPENCL FP_CONTRACT OFF

__kernel void particles(__global const float *image, uint w, uint h,
                        __global const float *px, __global const float *py,
                        __global const int *dx, __global const int *dy,
                        uint samples, __global const float *weights,
                        __global float *logLik, __global float *newWeights,
                        __local float *partial) {
  uint i = get_global_id(0), l = get_local_id(0), n = get_local_size(0);
  float ll = 0.0f;
  for (uint s = 0; s < samples; ++s) {
    int x = clamp((int)rint(px[i]) + dx[s], 0, (int)w - 1);
    int y = clamp((int)rint(py[i]) + dy[s], 0, (int)h - 1);
    ll += log(1.0f + image[y * w + x] * 0.0625f);
  }
  logLik[i] = ll;
  float wt = weights[i] * exp(ll / (float)samples - 2.0f);
  partial[l] = wt;
  barrier(CLK_LOCAL_MEM_FENCE);
  for (uint stride = n / 2; stride > 0; stride /= 2) {
    if (l < stride)
      partial[l] += partial[l + stride];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  newWeights[i] = wt / partial[0];
}
