// rsMatrixMultiply as a script calls it through the script header,
// compiled by clang-14 as C99 for both script targets.
#include "rs_device.h"

float4 m44v4(const rs_matrix4x4 *m, float4 v) { return rsMatrixMultiply(m, v); }
float4 m44v3(const rs_matrix4x4 *m, float3 v) { return rsMatrixMultiply(m, v); }
float4 m44v2(const rs_matrix4x4 *m, float2 v) { return rsMatrixMultiply(m, v); }
float3 m33v3(const rs_matrix3x3 *m, float3 v) { return rsMatrixMultiply(m, v); }
float3 m33v2(const rs_matrix3x3 *m, float2 v) { return rsMatrixMultiply(m, v); }
float2 m22v2(const rs_matrix2x2 *m, float2 v) { return rsMatrixMultiply(m, v); }
void m44m44(rs_matrix4x4 *m, const rs_matrix4x4 *r) { rsMatrixMultiply(m, r); }
