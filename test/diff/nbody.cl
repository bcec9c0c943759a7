// One leapfrog step of an n-body simulation: each work-item sums the
// softened attraction of all bodies, read tile by tile through local
// memory, with rsqrt for 1/r, then advances its velocity and position.
// pos holds x, y, z and the mass.
#pragma OPENCL FP_CONTRACT OFF

__kernel void nbody(__global const float4 *pos, __global const float4 *vel,
                    __global float4 *newPos, __global float4 *newVel,
                    __local float4 *tile, uint n, float dt, float eps2) {
  uint i = get_global_id(0), l = get_local_id(0), tl = get_local_size(0);
  float4 p = pos[i];
  float3 acc = (float3)(0.0f);
  for (uint base = 0; base < n; base += tl) {
    tile[l] = pos[base + l];
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint j = 0; j < tl; ++j) {
      float4 q = tile[j];
      float3 d = q.xyz - p.xyz;
      float r2 = dot(d, d) + eps2;
      float inv = rsqrt(r2);
      acc += d * (q.w * inv * inv * inv);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  float4 v = vel[i];
  v.xyz += acc * dt;
  newVel[i] = v;
  newPos[i] = (float4)(p.xyz + v.xyz * dt, p.w);
}
