//===- BuiltinVariables.cpp - Driver variables and declaration checks -----===//
//
// The front end fixes the parameter lists of these built-ins; a declaration
// that does not fit is refused rather than read out of range.
//
//===----------------------------------------------------------------------===//

#include "builtins/glsl/GLSLWriters.h"

#include "BuiltinsWriterPass.h"
#include "ComputeInfo.h"
#include "GLCommonTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

Function &current() {
  return *BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc();
}

// The count is tested first because A[0] would be out of range on an empty list. Either failure
// has already refused the body, so a caller only has to stop on false.
bool firstHasType(const vxglsl::Args &A, bool Image) {
  if (!vxglsl::HasParameters(A, 1))
    return false;
  Type *T = A[0].GetType();
  if (Image ? GLCommonTypes::IsImageType(T) : GLCommonTypes::IsSamplerType(T))
    return true;
  vxglsl::RefuseBody("parameter 0 of \"" + current().getName() + "\" is no " +
                     (Image ? "image" : "sampler"));
  return false;
}

} // namespace

vxglsl::Register vxglsl::LaneOf(const Register &R, unsigned I) {
  return R.GetVectorSize() > 1 ? R.GetElement(I) : R;
}

vxglsl::Register vxglsl::ConstInt32(int32_t V) {
  return Register(
      ConstantInt::getSigned(Type::getInt32Ty(current().getContext()), V));
}
// LLVM's i32 carries no sign, so the register itself has to be marked unsigned.
vxglsl::Register vxglsl::ConstUInt32(uint32_t V) {
  return Register(ConstantInt::get(Type::getInt32Ty(current().getContext()), V))
      .AsUnsigned();
}
vxglsl::Register vxglsl::ConstFloat(float V) {
  return Register(ConstantFP::get(Type::getFloatTy(current().getContext()), V));
}

// Null when no ComputeInfo is set, so callers must test the result before using it.
GlobalVariable *vxglsl::BuiltinVariableGlobal(uint32_t Number) {
  ComputeInfo *CI = BuiltinsWriterPass::psCI.get();
  return CI ? CI->getBuiltinVariableByID(&current(), Number) : nullptr;
}

// A missing variable gives null with no load emitted and no refusal; RequireBuiltinVariable is the
// variant that also refuses the body.
Value *LoadBuiltinVariable(uint32_t Number) {
  GlobalVariable *G = vxglsl::BuiltinVariableGlobal(Number);
  if (!G)
    return nullptr;
  IRBuilder<> &B = BuiltinsWriterPass::GetCurrentFunction()->GetIRBuilder();
  return B.CreateLoad(G->getValueType(), G);
}

// Control returns to the caller after the refusal, which is why the checks below still return
// false themselves.
void vxglsl::RefuseBody(const Twine &Message) {
  FailBuiltinBody(current(), Message);
  DeclineBuiltinBody();
}

// Count is a minimum: with Count 2, one parameter is refused while three pass.
bool vxglsl::HasParameters(const Args &A, unsigned Count) {
  if (A.size() >= Count)
    return true;
  RefuseBody("\"" + current().getName() + "\" has " + Twine(A.size()) +
             " parameters where " + Twine(Count) + " are read");
  return false;
}

bool vxglsl::FirstIsSampler(const Args &A) { return firstHasType(A, false); }
bool vxglsl::FirstIsImage(const Args &A) { return firstHasType(A, true); }

// Emits no load, so it can run before any code is written for the body.
bool vxglsl::HasBuiltinVariable(uint32_t Number) {
  if (BuiltinVariableGlobal(Number))
    return true;
  RefuseBody("Built-in variable " + Twine(Number) + " is missing");
  return false;
}

// Null here means that the body has already been refused.
Value *vxglsl::RequireBuiltinVariable(uint32_t Number) {
  return HasBuiltinVariable(Number) ? LoadBuiltinVariable(Number) : nullptr;
}
