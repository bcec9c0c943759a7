// Calls every overload of the built-ins the name tables hold, so that the
// table test reads clang's own names from the declarations. A family that
// fills its table adds its calls here.
// Not in clang's header, yet a query the table answers.
size_t __attribute__((overloadable)) get_enqueued_local_linear_id(void);

// GLSL atomics, spelt as the GLSL front end declares them.
uint __attribute__((overloadable)) atomicAdd(global uint *, uint);
uint __attribute__((overloadable)) atomicSub(global uint *, uint);
uint __attribute__((overloadable)) atomicAnd(global uint *, uint);
uint __attribute__((overloadable)) atomicCompSwap(global uint *, uint, uint);
uint __attribute__((overloadable)) atomicMax(global uint *, uint);
uint __attribute__((overloadable)) atomicMin(global uint *, uint);
uint __attribute__((overloadable)) atomicOr(global uint *, uint);
uint __attribute__((overloadable)) atomicExchange(global uint *, uint);
uint __attribute__((overloadable)) atomicXor(global uint *, uint);
uint __attribute__((overloadable)) atomicCounterIncrement(global uint *);
uint __attribute__((overloadable)) atomicCounterDecrement(global uint *);
uint __attribute__((overloadable)) atomicCounter(global uint *);

// The memory rows' names clang-14 does not make: the named address-space
// manglings, the unprefixed conversions and the platform lock.
uint vx_fence_constant(constant void *p) __asm__("_Z9get_fencePU10CLconstantKv");
uint vx_fence_generic(generic void *p) __asm__("_Z9get_fencePU9CLgenericv");
uint vx_fence_global(global void *p) __asm__("_Z9get_fencePU8CLglobalv");
uint vx_fence_local(local void *p) __asm__("_Z9get_fencePU7CLlocalv");
uint vx_fence_private(private void *p) __asm__("_Z9get_fencePU9CLprivatev");
global void *vx_to_global(generic void *p) __asm__("_Z9to_globalPU3AS4v");
local void *vx_to_local(generic void *p) __asm__("_Z8to_localPU3AS4v");
private void *vx_to_private(generic void *p) __asm__("_Z10to_privatePU3AS4v");
event_t vx_strided_local(local float *d, const global float *s, size_t n,
                         size_t stride, event_t e)
    __asm__("_Z29async_work_group_strided_copyPU7CLlocalfPU8CLglobalKfmm9ocl_event");
event_t vx_strided_global(global float *d, const local float *s, size_t n,
                          size_t stride, event_t e)
    __asm__("_Z29async_work_group_strided_copyPU8CLglobalfPU7CLlocalKfmm9ocl_event");
void vx_vstorea_half_rtz(float v, size_t o, generic half *p) __asm__("_Z16vstorea_half_rtzfmPU3AS4Dh");
void vx_vstorea_half_rte(float v, size_t o, generic half *p) __asm__("_Z16vstorea_half_rtefmPU3AS4Dh");
void vx_vstorea_half_rtp(float v, size_t o, generic half *p) __asm__("_Z16vstorea_half_rtpfmPU3AS4Dh");
void vx_vstorea_half_rtn(float v, size_t o, generic half *p) __asm__("_Z16vstorea_half_rtnfmPU3AS4Dh");
float vx_vload(size_t o, const generic float *p) __asm__("_Z5vloadmPU3AS4Kf");
void vx_vstore(float v, size_t o, generic float *p) __asm__("_Z6vstorefmPU3AS4f");
void __KVT_PLATFORM_LOCK(void);
void __KVT_PLATFORM_UNLOCK(void);

kernel void names(global ulong *out, queue_t q, local float *l) {
  // Work-item functions.
  out[0] = get_global_id(0) + get_local_id(0) + get_group_id(0);
  out[1] = get_local_size(0) + get_enqueued_local_size(0);
  out[2] = get_global_size(0) + get_global_offset(0);
  out[2] += smoothstep(0.0f, 1.0f, (float)out[0]) +
            smoothstep(0.0f, 1.0f, (float4)(out[0])).s0;
  out[3] = get_local_linear_id() + get_enqueued_local_linear_id() +
           get_global_linear_id();
  work_group_barrier(CLK_LOCAL_MEM_FENCE);
  work_group_barrier(CLK_GLOBAL_MEM_FENCE, memory_scope_work_group);
  // Enqueue markers.
  clk_event_t e;
  enqueue_marker(q, 0, 0, &e);
  capture_event_profiling_info(e, CLK_PROFILING_COMMAND_EXEC_TIME,
                               (global void *)out);
  // OpenCL 1.x atomics.
  global int *gi = (global int *)out;
  local uint lu[1];
  out[4] = atomic_add(gi, 1) + atom_add(gi, 1) + atomic_sub(lu, 1u) +
           atomic_and(gi, 1) + atomic_or(gi, 1) + atomic_xor(gi, 1) +
           atom_xor(gi, 1) + atomic_xchg(gi, 1) +
           atomic_xchg((global float *)out, 1.0f) + atomic_min(gi, 1) +
           atomic_min((global uint *)out, 1u) + atomic_max(lu, 1u) +
           atomic_inc(lu) + atomic_dec(gi) + atomic_cmpxchg(gi, 1, 2);
  // GLSL atomics.
  global uint *gu = (global uint *)out;
  out[5] = atomicAdd(gu, 1u) + atomicSub(gu, 1u) + atomicAnd(gu, 1u) +
           atomicCompSwap(gu, 1u, 2u) + atomicMax(gu, 1u) + atomicMin(gu, 1u) +
           atomicOr(gu, 1u) + atomicExchange(gu, 1u) + atomicXor(gu, 1u) +
           atomicCounterIncrement(gu) + atomicCounterDecrement(gu) +
           atomicCounter(gu);
  // Vector data: loads and stores of every width, half loads and stores.
  {
    global float *f = (global float *)out;
    global half *h = (global half *)out;
    float16 v = vload16(0, f) + vload8(0, f).s0 + vload4(0, f).s0 +
                vload3(0, f).s0 + vload2(0, f).s0;
    vstore2(v.s01, 0, f);
    vstore3(v.s012, 0, f);
    vstore4(v.s0123, 0, f);
    vstore8(v.lo, 0, f);
    vstore16(v, 0, f);
    v += vload_half(0, h) + vload_half2(0, h).s0 + vload_half3(0, h).s0 +
         vload_half4(0, h).s0 + vload_half8(0, h).s0 + vload_half16(0, h);
    v += vloada_half2(0, h).s0 + vloada_half3(0, h).s0 +
         vloada_half4(0, h).s0 + vloada_half8(0, h).s0 + vloada_half16(0, h);
#define VX_HALF_STORES(R)                                                      \
  vstore_half##R(v.s0, 0, h);                                                  \
  vstore_half4##R(v.s0123, 0, h);                                              \
  vstorea_half4##R(v.s0123, 0, h);
    VX_HALF_STORES()
    VX_HALF_STORES(_rtz)
    VX_HALF_STORES(_rte)
    VX_HALF_STORES(_rtp)
    VX_HALF_STORES(_rtn)
#undef VX_HALF_STORES
    vx_vstorea_half_rtz(v.s0, 0, h);
    vx_vstorea_half_rte(v.s0, 0, h);
    vx_vstorea_half_rtp(v.s0, 0, h);
    vx_vstorea_half_rtn(v.s0, 0, h);
    vx_vstore(vx_vload(0, f), 0, f);
  }
  // Copies, fences, conversions and the platform lock.
  {
    event_t e = async_work_group_copy(l, (global float *)out, 16, 0);
    e = async_work_group_strided_copy(l, (global float *)out, 16, 2, e);
    e = async_work_group_strided_copy((global float *)out, l, 16, 2, e);
    wait_group_events(1, &e);
    prefetch((global float *)out, 4);
    generic ulong *g = out;
    out[4] = get_fence(g) + get_fence((const generic ulong *)g) +
             (to_global(g) != 0) + (to_local(g) != 0) + (to_private(g) != 0);
    out[5] = vx_fence_constant(0) + vx_fence_generic(out) +
             vx_fence_global(out) + vx_fence_local(0) + vx_fence_private(0) +
             (vx_to_global(out) != 0) + (vx_to_local(out) != 0) +
             (vx_to_private(out) != 0);
    vx_strided_local(l, (global float *)out, 16, 2, e);
    vx_strided_global((global float *)out, l, 16, 2, e);
    __KVT_PLATFORM_LOCK();
    __KVT_PLATFORM_UNLOCK();
  }
}

// GLSL comparisons, spelt as the GLSL front end names them.
#define VX_GLSL(R, Name, P, ...)                                               \
  R vx_glsl_##Name##_m(__VA_ARGS__) __asm__(#Name P ":m");                   \
  R vx_glsl_##Name##_h(__VA_ARGS__) __asm__(#Name P ":h");
// Each test on float, uint and (third) int or bool vectors, and scalars.
#define VX_GLSL_VECTORS(Name, Third, Spelt, T)                                 \
  VX_GLSL(int4, Name##_v, "_vf4", float4, float4)                              \
  VX_GLSL(int4, Name##_uv, "_uvu4", uint4, uint4)                              \
  VX_GLSL(int4, Name##Third, Spelt, T, T)                                      \
  VX_GLSL(int, Name, "f", float, float)
VX_GLSL_VECTORS(greaterThanEqual, _iv, "_ivi4", int4)
VX_GLSL_VECTORS(greaterThan, _iv, "_ivi4", int4)
VX_GLSL_VECTORS(lessThanEqual, _iv, "_ivi4", int4)
VX_GLSL_VECTORS(lessThan, _iv, "_ivi4", int4)
VX_GLSL_VECTORS(notEqual, _bv, "_bvb4", int4)
VX_GLSL_VECTORS(equal, _bv, "_bvb4", int4)
VX_GLSL(int4, isinf_v, "_vf4", float4)
VX_GLSL(int, isinf, "f", float)
VX_GLSL(int4, isnan_v, "_vf4", float4)
VX_GLSL(int, isnan, "f", float)
VX_GLSL(int, any, "_bvb4", int4)
VX_GLSL(int, all, "_bvb4", int4)
VX_GLSL(int4, not, "_bvb4", int4)
VX_GLSL(uint, usubBorrow, "_uuu", uint, uint, uint *)

// Integer and relational overloads: scalars and vectors of 4 (of 3 for the
// relational tests, which the vector rows must take too).
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
#define VX_SINK(X) (*(global __typeof__(X) *)sink = (X))
#define VX_INTEGER(T)                                                          \
  {                                                                            \
    T a = (T)1, b = (T)2, c = (T)3;                                            \
    VX_SINK(abs(a));                                                           \
    VX_SINK(abs_diff(a, b));                                                   \
    VX_SINK(add_sat(a, b));                                                    \
    VX_SINK(hadd(a, b));                                                       \
    VX_SINK(rhadd(a, b));                                                      \
    VX_SINK(clz(a));                                                           \
    VX_SINK(ctz(a));                                                           \
    VX_SINK(mad_hi(a, b, c));                                                  \
    VX_SINK(mad_sat(a, b, c));                                                 \
    VX_SINK(mul_hi(a, b));                                                     \
    VX_SINK(rotate(a, b));                                                     \
    VX_SINK(sub_sat(a, b));                                                    \
    VX_SINK(popcount(a));                                                      \
  }
#define VX_INTEGER_WIDTHS(T) VX_INTEGER(T) VX_INTEGER(T##4)
#define VX_UPSAMPLE(H, L)                                                      \
  VX_SINK(upsample((H)1, (L)2));                                               \
  VX_SINK(upsample((H##4)1, (L##4)2));
#define VX_FLOATING(T, I)                                                      \
  {                                                                            \
    T x = (T)1, y = (T)2;                                                      \
    VX_SINK(isequal(x, y));                                                    \
    VX_SINK(isnotequal(x, y));                                                 \
    VX_SINK(isgreater(x, y));                                                  \
    VX_SINK(isgreaterequal(x, y));                                             \
    VX_SINK(isless(x, y));                                                     \
    VX_SINK(islessequal(x, y));                                                \
    VX_SINK(islessgreater(x, y));                                              \
    VX_SINK(isfinite(x));                                                      \
    VX_SINK(isinf(x));                                                         \
    VX_SINK(isnan(x));                                                         \
    VX_SINK(isnormal(x));                                                      \
    VX_SINK(isordered(x, y));                                                  \
    VX_SINK(isunordered(x, y));                                                \
    VX_SINK(signbit(x));                                                       \
    VX_SINK(bitselect(x, y, x));                                               \
    VX_SINK(select(x, y, (I)1));                                               \
  }
#define VX_FLOATING_WIDTHS(T, I) VX_FLOATING(T, I) VX_FLOATING(T##3, I##3)
#define VX_SELECTS(T, U)                                                       \
  VX_SINK(any((T)1));                                                          \
  VX_SINK(all((T)1));                                                          \
  VX_SINK(bitselect((T)1, (T)2, (T)3));                                        \
  VX_SINK(select((T)1, (T)2, (T)3));                                           \
  VX_SINK(select((T)1, (T)2, (U)3));
#define VX_SHUFFLES(T, U)                                                      \
  VX_SINK(shuffle((T##4)1, (U##2)3));                                          \
  VX_SINK(shuffle2((T##8)1, (T##8)2, (U##16)3));

#define VX_GLSL_CALL(Name, ...)                                                \
  VX_SINK(vx_glsl_##Name##_m(__VA_ARGS__));                                    \
  VX_SINK(vx_glsl_##Name##_h(__VA_ARGS__));
#define VX_GLSL_VECTOR_CALLS(Name, Third)                                      \
  VX_GLSL_CALL(Name##_v, (float4)1, (float4)2)                                 \
  VX_GLSL_CALL(Name##_uv, (uint4)1, (uint4)2)                                  \
  VX_GLSL_CALL(Name##Third, (int4)1, (int4)2)                                  \
  VX_GLSL_CALL(Name, 1.0f, 2.0f)

// Double overloads, which the tables match and the target refuses: spelt
// with float types, since the fixtures compile without cl_khr_fp64.
int vx_isequal_d(float x, float y) __asm__("_Z7isequaldd");
long4 vx_isless_d4(float4 x, float4 y) __asm__("_Z6islessDv4_dS_");
int vx_signbit_d(float x) __asm__("_Z7signbitd");
float vx_select_d(float a, float b, long c) __asm__("_Z6selectddl");
float4 vx_shuffle_d4(float4 x, ulong4 m) __asm__("_Z7shuffleDv4_dDv4_m");

kernel void integers(global ulong *sink) {
  VX_INTEGER_WIDTHS(char)
  VX_INTEGER_WIDTHS(uchar)
  VX_INTEGER_WIDTHS(short)
  VX_INTEGER_WIDTHS(ushort)
  VX_INTEGER_WIDTHS(int)
  VX_INTEGER_WIDTHS(uint)
  VX_INTEGER_WIDTHS(long)
  VX_INTEGER_WIDTHS(ulong)
  VX_SINK(mul24(1, 2));
  VX_SINK(mul24((uint4)1, (uint4)2));
  VX_SINK(mad24(1, 2, 3));
  VX_SINK(mad24((uint4)1, (uint4)2, (uint4)3));
  VX_UPSAMPLE(char, uchar)
  VX_UPSAMPLE(ushort, ushort)
  VX_UPSAMPLE(int, uint)
}

kernel void relationals(global ulong *sink) {
  VX_FLOATING_WIDTHS(float, int)
  VX_FLOATING_WIDTHS(half, short)
  VX_SELECTS(char, uchar)
  VX_SELECTS(int4, uint4)
  VX_SHUFFLES(float, uint)
  VX_SHUFFLES(uchar, uchar)
  VX_SINK(vx_isequal_d(1.0f, 2.0f));
  VX_SINK(vx_isless_d4((float4)1, (float4)2));
  VX_SINK(vx_signbit_d(1.0f));
  VX_SINK(vx_select_d(1.0f, 2.0f, 3));
  VX_SINK(vx_shuffle_d4((float4)1, (ulong4)2));
  uint borrow;
  VX_GLSL_CALL(usubBorrow, 1u, 2u, &borrow)
  VX_GLSL_VECTOR_CALLS(greaterThanEqual, _iv)
  VX_GLSL_VECTOR_CALLS(greaterThan, _iv)
  VX_GLSL_VECTOR_CALLS(lessThanEqual, _iv)
  VX_GLSL_VECTOR_CALLS(lessThan, _iv)
  VX_GLSL_VECTOR_CALLS(notEqual, _bv)
  VX_GLSL_VECTOR_CALLS(equal, _bv)
  VX_GLSL_CALL(isinf_v, (float4)1)
  VX_GLSL_CALL(isinf, 1.0f)
  VX_GLSL_CALL(isnan_v, (float4)1)
  VX_GLSL_CALL(isnan, 1.0f)
  VX_GLSL_CALL(any, (int4)1)
  VX_GLSL_CALL(all, (int4)1)
  VX_GLSL_CALL(not, (int4)1)
}
#undef VX_SINK

kernel void pipes(__write_only pipe int w, __read_only pipe int r,
                  global int *o) {
  int v = 0;
  reserve_id_t a = reserve_write_pipe(w, 2), b = reserve_read_pipe(r, 2);
  reserve_id_t c = work_group_reserve_write_pipe(w, 2);
  reserve_id_t d = work_group_reserve_read_pipe(r, 2);
  o[0] = write_pipe(w, &v) + read_pipe(r, &v) + write_pipe(w, a, 0, &v) +
         read_pipe(r, b, 0, &v) + is_valid_reserve_id(a) +
         get_pipe_num_packets(r) + get_pipe_max_packets(w);
  commit_write_pipe(w, a);
  commit_read_pipe(r, b);
  work_group_commit_write_pipe(w, c);
  work_group_commit_read_pipe(r, d);
}

// The compute library's building blocks, declared plainly.
void __KVT_Gen_MatMul_SubRow(void);
void __KVT_Complex_MatMul32(void);
void __KVT_BNNM_SubRow(void);
void __KVT_Convolve_UnitStride_NoPadding(void);
void __KVT_MaxPool(void);
void __KVT_AvgPool(void);
void __KVT_MatMul_SubRow_ArbSize(void);
void __KVT_Copy_To_Shared(void);
void __KVT_Complex_ComputeVectorMAD(void);
void __KVT_LRN_Compute_Scaled_Values(void);
void __KVT_MatMul_Stripe_Real(void);
void __KVT_MatMul_Stripe_Complex(void);
void __KVT_VecAdd(void);
void __KVT_VecSub(void);
void __KVT_VecDotProduct(void);
void __KVT_SigmoidFun(void);
void __KVT_SoftmaxFun(void);
void __KVT_ParallelExponentAndPartSum(void);
void __KVT_ParallelSumReduction(void);
void __KVT_MatrixVectorProduct(void);
void __KVT_Spmv_csr_scalar(void);
void __KVT_Spmv_csr_vector(void);
void __KVT_ConvInput2Col(void);
void __KVT_ConvInput2Row(void);
void __KVT_FFT(void);
void __KVT_IFFT(void);
kernel void kvt_blocks(void) {
  __KVT_Gen_MatMul_SubRow();
  __KVT_Complex_MatMul32();
  __KVT_BNNM_SubRow();
  __KVT_Convolve_UnitStride_NoPadding();
  __KVT_MaxPool();
  __KVT_AvgPool();
  __KVT_MatMul_SubRow_ArbSize();
  __KVT_Copy_To_Shared();
  __KVT_Complex_ComputeVectorMAD();
  __KVT_LRN_Compute_Scaled_Values();
  __KVT_MatMul_Stripe_Real();
  __KVT_VecAdd();
  __KVT_VecSub();
  __KVT_VecDotProduct();
  __KVT_SigmoidFun();
  __KVT_SoftmaxFun();
  __KVT_ParallelExponentAndPartSum();
  __KVT_ParallelSumReduction();
  __KVT_MatrixVectorProduct();
  __KVT_Spmv_csr_scalar();
  __KVT_Spmv_csr_vector();
  __KVT_ConvInput2Col();
  __KVT_ConvInput2Row();
  __KVT_FFT();
  __KVT_IFFT();
  __KVT_MatMul_Stripe_Complex();
}
