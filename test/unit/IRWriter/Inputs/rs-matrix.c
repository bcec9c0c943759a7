// rsMatrixMultiply as a script calls it, compiled by clang-14 as C99 for
// both script targets. The types are local stand-ins of the script header's
// matrix structs and vectors.
typedef float float2 __attribute__((ext_vector_type(2)));
typedef float float3 __attribute__((ext_vector_type(3)));
typedef float float4 __attribute__((ext_vector_type(4)));
typedef struct { float m[16]; } rs_matrix4x4;
typedef struct { float m[9]; } rs_matrix3x3;
typedef struct { float m[4]; } rs_matrix2x2;
#define OL __attribute__((overloadable))

float4 OL rsMatrixMultiply(const rs_matrix4x4 *m, float4 in);
float4 OL rsMatrixMultiply(const rs_matrix4x4 *m, float3 in);
float4 OL rsMatrixMultiply(const rs_matrix4x4 *m, float2 in);
float3 OL rsMatrixMultiply(const rs_matrix3x3 *m, float3 in);
float3 OL rsMatrixMultiply(const rs_matrix3x3 *m, float2 in);
float2 OL rsMatrixMultiply(const rs_matrix2x2 *m, float2 in);
void OL rsMatrixMultiply(rs_matrix4x4 *m, const rs_matrix4x4 *rhs);

float4 m44v4(const rs_matrix4x4 *m, float4 v) { return rsMatrixMultiply(m, v); }
float4 m44v3(const rs_matrix4x4 *m, float3 v) { return rsMatrixMultiply(m, v); }
float4 m44v2(const rs_matrix4x4 *m, float2 v) { return rsMatrixMultiply(m, v); }
float3 m33v3(const rs_matrix3x3 *m, float3 v) { return rsMatrixMultiply(m, v); }
float3 m33v2(const rs_matrix3x3 *m, float2 v) { return rsMatrixMultiply(m, v); }
float2 m22v2(const rs_matrix2x2 *m, float2 v) { return rsMatrixMultiply(m, v); }
void m44m44(rs_matrix4x4 *m, const rs_matrix4x4 *r) { rsMatrixMultiply(m, r); }
