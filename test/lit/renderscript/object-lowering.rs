// Object globals get keys in module order, allocations and samplers
// counted together; runtime calls go through forwarding functions that
// switch over the key. On the 32-bit target the [1 x i32] loads read the
// array key; on the 64-bit one the copy of the object becomes a key store.
// RUN: %vxc --api RS --print-input %s | %vx-opt -rs-object-lowering -S | FileCheck %s --check-prefixes=CHECK,P64
// RUN: %vxc --api RS --ptr32 --print-input %s | %vx-opt -rs-object-lowering-ptr32 -S | FileCheck %s --check-prefixes=CHECK,P32

rs_allocation A;
rs_sampler S;
rs_allocation B;

float RS_KERNEL k(float in, uint32_t x) {
  return rsSample(A, S, in).x + *(const float *)rsGetElementAt(B, x) +
         *(const float *)rsGetElementAt(A, x);
}

static uint32_t helper(rs_allocation a) {
  rs_allocation c = a;
  return rsAllocationGetDimX(c);
}
uint32_t RS_KERNEL k2(float in, uint32_t x) { return helper(B); }

// CHECK: @A = {{.*}}global %struct.rs_allocation zeroinitializer
// CHECK-NEXT: @.A_KeyC = private constant i32 0
// CHECK-NEXT: @.A_KeyA = private constant [1 x i32] zeroinitializer
// CHECK-NEXT: @S = {{.*}}global %struct.rs_sampler zeroinitializer
// CHECK-NEXT: @.S_KeyC = private constant i32 1
// CHECK-NEXT: @.S_KeyA = private constant [1 x i32] [i32 1]
// CHECK-NEXT: @B = {{.*}}global %struct.rs_allocation zeroinitializer
// CHECK-NEXT: @.B_KeyC = private constant i32 2
// CHECK-NEXT: @.B_KeyA = private constant [1 x i32] [i32 2]

// CHECK-LABEL: define {{.*}}float @k(
// P32: load [1 x i32], [1 x i32]* @.A_KeyA
// P32: load [1 x i32], [1 x i32]* @.S_KeyA
// P32: call <4 x float> @[[SAMPLE:[0-9]+]]([1 x i32] {{.*}}, [1 x i32]
// P32: load [1 x i32], [1 x i32]* @.B_KeyA
// P32: call i8* @[[GET:[0-9]+]]([1 x i32]
// P64-NOT: call void @llvm.memcpy
// P64: %allocation_key{{[0-9]*}} = load i32, i32* @.A_KeyC
// P64-NEXT: %allcoa_bitcast{{[0-9]*}} = bitcast %struct.rs_allocation* %byval-temp to i32*
// P64-NEXT: store i32 %allocation_key{{[0-9]*}}, i32* %allcoa_bitcast
// P64: load i32, i32* @.S_KeyC
// P64: call <4 x float> @[[SAMPLE:[0-9]+]](%struct.rs_allocation* {{.*}}, %struct.rs_sampler*
// P64: load i32, i32* @.B_KeyC
// P64: call i8* @[[GET:[0-9]+]](%struct.rs_allocation* {{.*}}%byval-temp

// The forwarding function reads the key and calls the declaration under
// the runtime function's name.
// CHECK: ; Function Attrs: alwaysinline
// CHECK-NEXT: define internal <4 x float> @[[SAMPLE]](
// CHECK-NEXT: %TheAllocation = call %struct.rs_allocation* @__rsGlobalQueryFn(
// CHECK-NEXT: %TheSampler = call %struct.rs_sampler* @__rsGlobalQueryFn.1(
// CHECK-NEXT: %ForwardCall = call <4 x float> @_Z8rsSample13rs_allocation10rs_samplerf(%struct.rs_allocation* %TheAllocation, %struct.rs_sampler* %TheSampler,
// CHECK: ; Function Attrs: alwaysinline
// CHECK-NEXT: define internal i8* @[[GET]](
// CHECK-NEXT: %TheAllocation = call %struct.rs_allocation* @__rsGlobalQueryFn(
// CHECK-NEXT: %ForwardCall = call i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation* %TheAllocation, i32 %1)
// CHECK-NEXT: ret i8* %ForwardCall
// CHECK: declare i8* @_Z14rsGetElementAt13rs_allocationj(%struct.rs_allocation*{{.*}}, i32 noundef)

// A copy of an allocation parameter into a local copies its first word.
// P64-LABEL: define internal i32 @helper(
// P64: %argument_bitcast{{[0-9]*}} = bitcast %struct.rs_allocation* %a to i32*
// P64-NEXT: %argument_value{{[0-9]*}} = load i32, i32* %argument_bitcast
// P64-NEXT: %allcoa_bitcast{{[0-9]*}} = bitcast %struct.rs_allocation* %c to i32*
// P64-NEXT: store i32 %argument_value

// The query functions: allocations over keys 0 and 2, samplers over 1.
// P64: define private %struct.rs_allocation* @__rsGlobalQueryFn(%struct.rs_allocation* %RSGlobalObjectKey)
// P64-NEXT: %key_bitcast = bitcast %struct.rs_allocation* %RSGlobalObjectKey to i32*
// P64-NEXT: %key_value = load i32, i32* %key_bitcast
// P64-NEXT: switch i32 %key_value, label %[[DEF:[0-9]+]] [
// P32: define private %struct.rs_allocation* @__rsGlobalQueryFn([1 x i32] %RSGlobalObjectKey)
// P32-NEXT: %[[KEY:[0-9]+]] = extractvalue [1 x i32] %RSGlobalObjectKey, 0
// P32-NEXT: switch i32 %[[KEY]], label %[[DEF:[0-9]+]] [
// CHECK-NEXT: i32 0, label %A
// CHECK-NEXT: i32 2, label %B
// CHECK-NEXT: ]
// CHECK: A:
// CHECK-NEXT: ret %struct.rs_allocation* @A
// CHECK: B:
// CHECK-NEXT: ret %struct.rs_allocation* @B
// CHECK: [[DEF]]:
// CHECK-NEXT: unreachable
// CHECK: define private %struct.rs_sampler* @__rsGlobalQueryFn.1(
// CHECK: i32 1, label %S
// CHECK: S:
// CHECK-NEXT: ret %struct.rs_sampler* @S
