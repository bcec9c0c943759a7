// The compute library's vector building blocks, called as its kernels call
// them. Built with -DVX_KVT the kernels call the blocks, whose bodies the
// library writes; built without, the same computation in plain OpenCL C,
// in the same order, which the OpenCL CPU device runs. The element-wise
// blocks index by group id * local size + local id, sigmoid and softmax by
// the global linear id (1-D here), the reductions by the global id.
#pragma OPENCL FP_CONTRACT OFF
// The device has no fp16: the half kernels are left out of its build and
// run against their host references (tools/vx-clrun/Reference.cpp), which
// round as the blocks do.
#ifdef cl_khr_fp16
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
#endif

#ifdef VX_KVT
void __KVT_VecAdd(global const float *a, global const float *b,
                  global float *out, int n);
void __attribute__((overloadable))
__KVT_VecSub(global const float *a, global const float *b, global float *out,
             int n);
void __KVT_VecDotProduct(global const float *a, global const float *b,
                         global float *out, int n);
void __KVT_SigmoidFun(global const float *in, global float *out, int n);
void __attribute__((overloadable))
__KVT_SoftmaxFun(global const float *in, global float *out, int n,
                 global const float *sum);
void __KVT_ParallelExponentAndPartSum(global const float *in,
                                      global float *partial, int n);
void __attribute__((overloadable))
__KVT_ParallelSumReduction(global const float *in, global float *partial,
                           int n);
void __KVT_MatrixVectorProduct(global const float *A, global const float *x,
                               global float *y, int rows, int cols);
// The half overloads: the sum formed in half, the difference and the
// product in float and rounded once as they are stored.
#ifdef cl_khr_fp16
void __attribute__((overloadable))
__KVT_VecAdd(global const half *a, global const half *b, global half *out,
             int n);
void __attribute__((overloadable))
__KVT_VecSub(global const half *a, global const half *b, global half *out,
             int n);
void __attribute__((overloadable))
__KVT_VecDotProduct(global const half *a, global const half *b,
                    global half *out, int n);
#endif

#define VEC(NAME, BLOCK, OP) BLOCK(a, b, out, n)
#define SIGMOID() __KVT_SigmoidFun(in, out, n)
#define SOFTMAX() __KVT_SoftmaxFun(in, out, n, sum)
#define PARTSUM(IN, PARTIAL, N) __KVT_ParallelExponentAndPartSum(IN, PARTIAL, N)
#define SUMREDUCE(IN, PARTIAL, N) __KVT_ParallelSumReduction(IN, PARTIAL, N)
#define MATVEC() __KVT_MatrixVectorProduct(A, x, y, rows, cols)
#define SHARED
#else
#define VEC(NAME, BLOCK, OP)                                                   \
  do {                                                                         \
    int i = (int)(get_group_id(0) * get_local_size(0) + get_local_id(0));      \
    if (i < n)                                                                 \
      out[i] = a[i] OP b[i];                                                   \
  } while (0)
#define SIGMOID()                                                              \
  do {                                                                         \
    int i = (int)(get_global_id(0) - get_global_offset(0));                                       \
    if (i < n)                                                                 \
      out[i] = 1.0f / (1.0f + exp(-in[i]));                                    \
  } while (0)
#define SOFTMAX()                                                              \
  do {                                                                         \
    int i = (int)(get_global_id(0) - get_global_offset(0));                                       \
    if (i < n)                                                                 \
      out[i] = exp(in[i]) / *sum;                                              \
  } while (0)

// The blocks' tree sum: element lid of a 32-element local array, halves
// added after a barrier each round.
void treeSum(global const float *in, global float *partial, int n, int expo,
             local float *p) {
  int lid = get_local_id(0), lsz = get_local_size(0), grp = get_group_id(0);
  int g = get_global_id(0);
  barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);
  p[lid] = g < n ? (expo ? exp(in[g]) : in[g]) : 0.0f;
  for (int h = lsz / 2; h > 0; h /= 2) {
    barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);
    if (lid < h)
      p[lid] = p[lid] + p[lid + h];
  }
  if (lid == 0)
    partial[grp] = p[0];
}
#define PARTSUM(IN, PARTIAL, N) treeSum(IN, PARTIAL, N, 1, shared)
#define SUMREDUCE(IN, PARTIAL, N) treeSum(IN, PARTIAL, N, 0, shared)

void matVec(global const float *A, global const float *x, global float *y,
            int rows, int cols, local float *d) {
  int G = get_num_groups(0), lsz = get_local_size(0), lid = get_local_id(0);
  for (int row = get_group_id(0); row < rows; row += G) {
    float acc = 0.0f;
    global const float *r = A + row * cols;
    for (int col = lid; col < cols; col += lsz)
      acc = acc + r[col] * x[col];
    d[lid] = acc;
    barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);
    for (int h = lsz / 2; h > 0; h /= 2) {
      barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);
      if (lid < h)
        d[lid] = d[lid] + d[lid + h];
    }
    if (lid == 0)
      y[row] = d[0];
    barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE);
  }
}
#define MATVEC() matVec(A, x, y, rows, cols, shared)
// The blocks' module-wide local array, declared by each kernel here.
#define SHARED local float shared[32]
#endif

kernel void vec_add(global const float *a, global const float *b,
                    global float *out, int n) {
  VEC(vec_add, __KVT_VecAdd, +);
}

kernel void vec_sub(global const float *a, global const float *b,
                    global float *out, int n) {
  VEC(vec_sub, __KVT_VecSub, -);
}

kernel void vec_mul(global const float *a, global const float *b,
                    global float *out, int n) {
  VEC(vec_mul, __KVT_VecDotProduct, *);
}

#ifdef cl_khr_fp16
kernel void vec_add_half(global const half *a, global const half *b,
                         global half *out, int n) {
  VEC(vec_add_half, __KVT_VecAdd, +);
}

kernel void vec_sub_half(global const half *a, global const half *b,
                         global half *out, int n) {
  VEC(vec_sub_half, __KVT_VecSub, -);
}

kernel void vec_mul_half(global const half *a, global const half *b,
                         global half *out, int n) {
  VEC(vec_mul_half, __KVT_VecDotProduct, *);
}
#endif

kernel void sigmoid(global const float *in, global float *out, int n) {
  SIGMOID();
}

kernel void softmax(global const float *in, global float *out, int n,
                    global const float *sum) {
  SOFTMAX();
}

kernel void exp_partsum(global const float *in, global float *partial,
                        int n) {
  SHARED;
  PARTSUM(in, partial, n);
}

kernel void sum_reduce(global const float *in, global float *partial, int n) {
  SHARED;
  SUMREDUCE(in, partial, n);
}

// Two reductions in a row over one local array: the second one's first
// store must wait for the first one's last reads.
kernel void reduce_twice(global const float *in, global float *partial,
                         global float *partial2, int n) {
  SHARED;
  SUMREDUCE(in, partial, n);
  PARTSUM(in, partial2, n);
  SUMREDUCE(in, partial, n);
}

kernel void matvec(global const float *A, global const float *x,
                   global float *y, int rows, int cols) {
  SHARED;
  MATVEC();
}
