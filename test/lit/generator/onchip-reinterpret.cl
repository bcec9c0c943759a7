// Local and private memory keep one component a lane of up to 32 bits.
// Chars read as an int through a pointer cast are lowered to whole lanes
// before the generator; halves read as an int are not, and the generator
// refuses them with a message. Words read as halves of long lanes compile.
// RUN: %not %vxc -DHALVES %s 2>&1 | FileCheck %s --check-prefix=REFUSED
// RUN: %vxc -DCHARS %s | FileCheck %s --check-prefix=WORDS
// RUN: %vxc %s | FileCheck %s --check-prefix=WORDS

__kernel void k(__global const char4 *a, __global const long2 *b,
                __global int *o, __local char4 *lc, __local long2 *ll,
                __local half *lh) {
  size_t l = get_local_id(0), g = get_global_id(0);
  lc[l] = a[g];
  ll[l] = b[g];
  ((__local ushort *)lh)[l] = (ushort)g;
  barrier(CLK_LOCAL_MEM_FENCE);
#if defined(CHARS)
  o[g] = ((__local int *)lc)[l];
#elif defined(HALVES)
  o[g] = ((__local int *)lh)[l];
#else
  o[g] = ((__local int *)ll)[l];
#endif
}

// REFUSED: error: Reinterpreting private or local memory between elements of different sizes is not supported
// WORDS: result: success
