// The functionalities check on clang's output: what the GPU cannot run
// renames the kernel KVT::UnsupportedKernel; a multiply-add (llvm.fmuladd)
// and the lifetime markers are accepted; an atomic update of a script
// global is a write.
// RUN: %vxc --api RS --print-input %s | %vx-opt -module-functionalities-checking -S | FileCheck %s
// RUN: %vxc --api RS --ptr32 --print-input %s | %vx-opt -module-functionalities-checking -S | FileCheck %s

int gCount;

void RS_FOREACH madd(const float *in, float *out) {
  float t[2] = {*in, 2.0f};
  *out = t[0] * t[1] + 1.0f;
}
void RS_FOREACH wide(const float *in, float *out, const void *usrData,
                     uint32_t x) {
  *out = (float)(*in * 2.0);
}
void RS_FOREACH counter(const int *in, int *out) {
  int old = __atomic_fetch_add(&gCount, 1, __ATOMIC_RELAXED);
  *out = *in + (old == 0);
}
void RS_FOREACH calls(const int *in, int *out) { *out = *in; }
void RS_INVOKABLE reset(void) { gCount = 0; }

// CHECK: define {{.*}}void @madd(
// CHECK: call float @llvm.fmuladd.f32
// The invokable is renamed first: the kernel list starts with it.
// CHECK: define internal void @"KVT::UnsupportedKernel.1"(float* {{.*}}%in
// CHECK: fpext float
// CHECK: define internal void @"KVT::UnsupportedKernel.2"(i32* {{.*}}%in
// CHECK: atomicrmw add
// CHECK: define {{.*}}void @calls(
// CHECK: define internal void @"KVT::UnsupportedKernel"()
