// By-value struct arguments that the kernel changes: every work-item works
// on its own copy, so none sees another's changes and the launch's bytes
// stay as they were for the work-items that run later.
struct Acc {
  int x, y;
  int v[4];
};

__kernel void byval_bump(__global int *o, struct Acc s) {
  size_t i = get_global_id(0);
  s.x += (int)i;
  s.v[i & 3] += 1;
  o[3 * i + 0] = s.x;
  o[3 * i + 1] = s.v[i & 3];
  o[3 * i + 2] = s.y + s.v[(i + 1) & 3];
}

__attribute__((noinline)) void grow(struct Acc *p, int k) {
  p->x += k;
  p->v[k & 3] = p->x * 2;
}

// The struct's address goes to a function that is not inlined.
__kernel void byval_escape(__global int *o, struct Acc s) {
  int i = (int)get_global_id(0);
  grow(&s, i);
  o[2 * i + 0] = s.x;
  o[2 * i + 1] = s.v[i & 3] + s.y;
}
