// Every vload and vstore width with the work-item's offset, every half load
// (the aligned 3-lane form 4 apart) and every half store in every rounding,
// and work-group copies, plain and strided, in both directions.
#define PLAIN(W)                                                               \
  vstore##W(vload##W(i, f) * 2.0f, i, of);                                     \
  of += n * W;                                                                 \
  vstore##W(vload##W(i, x) + (int)i, i, oi);                                   \
  oi += n * W;
#define HALF_LOADS(W)                                                          \
  vstore##W(vload_half##W(i, h), i, of);                                       \
  of += n * W;                                                                 \
  vstore##W(vloada_half##W(i, h), i, of);                                      \
  of += n * W;
#define HALF_STORES(R)                                                         \
  vstore_half##R(s, i, oh);                                                    \
  oh += n;                                                                     \
  vstore_half##R(t, i, oh);                                                    \
  oh += n;                                                                     \
  vstore_half2##R(vload2(i, f) * t, i, oh);                                    \
  oh += n * 2;                                                                 \
  vstore_half3##R(vload3(i, f), i, oh);                                        \
  oh += n * 3;                                                                 \
  vstore_half4##R(vload4(i, f) * t, i, oh);                                    \
  oh += n * 4;                                                                 \
  vstore_half8##R(vload8(i, f), i, oh);                                        \
  oh += n * 8;                                                                 \
  vstore_half16##R(vload16(i, f), i, oh);                                      \
  oh += n * 16;                                                                \
  vstorea_half2##R(vload2(i, f), i, oh);                                       \
  oh += n * 2;                                                                 \
  vstorea_half3##R(vload3(i, f) * t, i, oh);                                   \
  oh += n * 4;                                                                 \
  vstorea_half4##R(vload4(i, f), i, oh);                                       \
  oh += n * 4;                                                                 \
  vstorea_half8##R(vload8(i, f) * t, i, oh);                                   \
  oh += n * 8;                                                                 \
  vstorea_half16##R(vload16(i, f), i, oh);                                     \
  oh += n * 16;

__kernel void vdata(__global const float *f, __global const int *x,
                    __global const half *h, __global float *of,
                    __global int *oi, __global half *oh, __local float *lf) {
  size_t i = get_global_id(0), n = get_global_size(0);
  PLAIN(2) PLAIN(3) PLAIN(4) PLAIN(8) PLAIN(16)
  of[i] = vload_half(i, h);
  of += n;
  of[i] = vload_half(n - 1 - i, h);
  of += n;
  HALF_LOADS(2) HALF_LOADS(3) HALF_LOADS(4) HALF_LOADS(8) HALF_LOADS(16)
  float s = f[i];
  // Down into the half subnormals.
  float t = s * 0x1p-30f;
  HALF_STORES() HALF_STORES(_rte) HALF_STORES(_rtz) HALF_STORES(_rtp)
  HALF_STORES(_rtn)

  size_t g = get_group_id(0), l = get_local_id(0), m = get_local_size(0);
  event_t e = async_work_group_copy(lf, f + g * m, m, 0);
  wait_group_events(1, &e);
  of[g * m + l] = lf[(l + 1) % m];
  of += n;
  barrier(CLK_LOCAL_MEM_FENCE);
  e = async_work_group_strided_copy(lf, f + g * m * 2, m, 2, 0);
  wait_group_events(1, &e);
  of[g * m + l] = lf[m - 1 - l];
  of += n;
  barrier(CLK_LOCAL_MEM_FENCE);
  lf[l] = (float)(l * 3 + g);
  barrier(CLK_LOCAL_MEM_FENCE);
  e = async_work_group_copy(of + g * m, lf, m, 0);
  wait_group_events(1, &e);
  of += n;
  e = async_work_group_strided_copy(of + g * m * 2, lf, m, 2, 0);
  wait_group_events(1, &e);
}
