// The assignment step of k-means: each point finds its nearest of k
// centres over f features, the distance sqrt(sum pow(|x - c|, p)) for
// p = 2 (Euclidean), and its distance in the p = 3 norm, pow(sum, 1/3).
// Points are feature-major (feature j of point i at j * npoints + i), as
// the column layout keeps neighbouring work-items' reads together.
#pragma OPENCL FP_CONTRACT OFF

__kernel void kmeans(__global const float *points,
                     __global const float *centres, __global int *membership,
                     __global float *dist, uint npoints, uint k, uint f) {
  uint i = get_global_id(0);
  if (i >= npoints)
    return;
  int best = 0;
  float bestDist = MAXFLOAT, bestCube = 0.0f;
  for (uint c = 0; c < k; ++c) {
    float sq = 0.0f, cube = 0.0f;
    for (uint j = 0; j < f; ++j) {
      float d = fabs(points[j * npoints + i] - centres[c * f + j]);
      sq += pow(d, 2.0f);
      cube += pow(d, 3.0f);
    }
    float e = sqrt(sq);
    if (e < bestDist) {
      bestDist = e;
      bestCube = pow(cube, 1.0f / 3.0f);
      best = c;
    }
  }
  membership[i] = best;
  dist[2 * i] = bestDist;
  dist[2 * i + 1] = bestCube;
}
