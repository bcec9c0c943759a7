//===- WorkItemBuiltins.cpp - Bodies of the OpenCL work-item functions ----===//
//
// The queries become the target's work-item intrinsics, which the generator
// translates; only get_local_size may ask the runtime for the actual size of
// a work-group instead. The linear ids are composed from the other queries,
// called by their mangled names, which the same writing pass then gives
// bodies.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"
#include "Utility.h"
#include "builtins/opencl/CommonBuiltins.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

Module &module() {
  return *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getParent();
}

Type *sizeType() {
  Module &M = module();
  return M.getDataLayout().getIntPtrType(M.getContext(), 1);
}

// Declares (or reuses) a query that does not touch memory.
Function *declareQuery(StringRef Name, Type *Ret) {
  Module &M = module();
  auto *FT = FunctionType::get(Ret, {Type::getInt32Ty(M.getContext())}, false);
  Value *Callee = M.getOrInsertFunction(Name, FT).getCallee();
  auto *F = cast<Function>(Callee->stripPointerCasts());
  F->addFnAttr(Attribute::ReadNone);
  return F;
}

Register callQuery(Function *F, unsigned Dim) {
  IRBuilder<> &B = Internal::Builder();
  return Register(Utility::CreateCall(B, F, {B.getInt32(Dim)}));
}

Register dim(int D) { return As<Int>(Register(D)); }

void EnqueueMarkerWriter(Args &) { Inst::Return(Register(0)); }

void GetEnqueuedLocalSizeWriter(Args &A) {
  Inst::Return(Inst::GetLocalSize(A[0]));
}

void GetLocalSizeWriter(Args &A) {
  if (!BuiltinsWriterPass::GetFlags().ActualLocalSize) {
    GetEnqueuedLocalSizeWriter(A);
    return;
  }
  Function *F = declareQuery("::KVT:GetActualLocalSize",
                             Type::getInt32Ty(module().getContext()));
  IRBuilder<> &B = Internal::Builder();
  Value *D = B.CreateZExtOrTrunc(A[0].GetValue(), B.getInt32Ty());
  Inst::Return(Register(Utility::CreateCall(B, F, {D})));
}

void GetGlobalIdWriter(Args &A) { Inst::Return(Inst::GetGlobalID(A[0])); }
void GetLocalIdWriter(Args &A) { Inst::Return(Inst::GetLocalID(A[0])); }
void GetGroupIdWriter(Args &A) { Inst::Return(Inst::GetGroupID(A[0])); }
void GetGlobalOffsetWriter(Args &A) {
  Inst::Return(Inst::GetGlobalOffset(A[0]));
}
void GetGlobalSizeWriter(Args &A) { Inst::Return(Inst::GetGlobalSize(A[0])); }

// (i2 * s1) * s0 + i1 * s0 + i0, in 32-bit unsigned arithmetic.
Register linearise(const Register &I0, const Register &I1, const Register &I2,
                   const Register &S0, const Register &S1) {
  var T = I2 * S1;
  T = T * S0;
  var U = I1 * S0;
  var R = T + U;
  R = R + I0;
  return Register(R);
}

Register asUInt(const Register &R) { return As<Int>(R).AsUnsigned(); }

void GetGlobalLinearIdWriter(Args &) {
  Function *GetId = declareQuery("_Z13get_global_idj", sizeType());
  var G0 = asUInt(callQuery(GetId, 0));
  var G1 = asUInt(callQuery(GetId, 1));
  var G2 = asUInt(callQuery(GetId, 2));
  var S0 = Inst::GetGlobalSize(dim(0));
  var S1 = Inst::GetGlobalSize(dim(1));
  G0 -= Inst::GetGlobalOffset(dim(0));
  G1 -= Inst::GetGlobalOffset(dim(1));
  G2 -= Inst::GetGlobalOffset(dim(2));
  Inst::Return(linearise(G0, G1, G2, S0, S1));
}

void localLinearId(StringRef SizeQuery) {
  Function *GetSize = declareQuery(SizeQuery, sizeType());
  var Z0 = asUInt(callQuery(GetSize, 0));
  var Z1 = asUInt(callQuery(GetSize, 1));
  var L0 = Inst::GetLocalID(dim(0));
  var L1 = Inst::GetLocalID(dim(1));
  var L2 = Inst::GetLocalID(dim(2));
  Inst::Return(linearise(L0, L1, L2, Z0, Z1));
}

void GetLocalLinearIdWriter(Args &) { localLinearId("_Z14get_local_sizej"); }
void GetEnqueuedLocalLinearIdWriter(Args &) {
  localLinearId("_Z23get_enqueued_local_sizej");
}

// The memory scope of the two-argument form changes nothing.
void WorkGroupBarrierWriter(Args &A) { Inst::Barrier(A[0]); }

// "smoothstep" is shadowed by its class row wherever the class writers run.
const BuiltinWriterEntry WorkItemRows[] = {
    {"enqueue_marker", EnqueueMarkerWriter, 0, 0},
    {"capture_event_profiling_info", EnqueueMarkerWriter, 0, 0},
    {"smoothstep", SmoothstepTableWriter, 0, 0},
    {"get_local_size", GetLocalSizeWriter, 0, 0},
    {"get_enqueued_local_size", GetEnqueuedLocalSizeWriter, 0, 0},
    {"get_global_id", GetGlobalIdWriter, 0, 0},
    {"get_local_id", GetLocalIdWriter, 0, 0},
    {"get_group_id", GetGroupIdWriter, 0, 0},
    {"get_local_linear_id", GetLocalLinearIdWriter, 0, 0},
    {"get_enqueued_local_linear_id", GetEnqueuedLocalLinearIdWriter, 0, 0},
    {"get_global_linear_id", GetGlobalLinearIdWriter, 0, 0},
    {"get_global_offset", GetGlobalOffsetWriter, 0, 0},
    {"get_global_size", GetGlobalSizeWriter, 0, 0},
    {"work_group_barrier", WorkGroupBarrierWriter, 0, 0},
};

} // namespace

BuiltinWriterTable WorkItemBuiltinTable = {WorkItemRows,
                                           std::size(WorkItemRows)};
