// Memory fences clang writes as the fence instruction.
__kernel void fences(__global int *p, __local int *l) {
  size_t i = get_global_id(0);
  l[get_local_id(0)] = (int)i;
  __c11_atomic_thread_fence(__ATOMIC_SEQ_CST);
  p[i] = l[get_local_id(0)] + 1;
  __c11_atomic_thread_fence(__ATOMIC_RELEASE);
  mem_fence(CLK_GLOBAL_MEM_FENCE);
}
