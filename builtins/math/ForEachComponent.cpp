//===- ForEachComponent.cpp - What the per-lane writers share -------------===//

#include "builtins/math/ForEachComponent.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"

#include <cstring>

using namespace llvm;

// Reads the name of the function being generated, so it must run while that function is current;
// "clamp_uv3:m" passes the suffix test and has 'u' after its first underscore.
void vxmath::AdoptGLSLSignedness(WriterArgs &Args) {
  StringRef Name =
      BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getName();
  if (!Name.endswith(":m") && !Name.endswith(":h"))
    return;
  size_t Codes = Name.find('_');
  // The suffix check guarantees at least two characters after the underscore, so front() never
  // reads an empty string.
  if (Codes == StringRef::npos || Name.substr(Codes + 1).front() != 'u')
    return;
  for (LLVMIRWriter::var &A : Args)
    A = A.AsUnsigned();
}

LLVMIRWriter::Internal::Register
vxmath::Literal(const LLVMIRWriter::Internal::Register &Like, double V) {
  Type *T = Like.GetType();
  Type *E = T->getScalarType();
  if (!E->isFloatingPointTy())
    E = Type::getFloatTy(T->getContext());
  Constant *C = ConstantFP::get(E, V);
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    C = ConstantVector::getSplat(VT->getElementCount(), C);
  return LLVMIRWriter::Internal::Register(C);
}

double vxmath::FloatOfBits(uint32_t Bits) {
  float F;
  // Copying the bytes reinterprets the bits without breaking aliasing rules: 0x3f800000 becomes
  // 1.0.
  std::memcpy(&F, &Bits, sizeof F);
  return F;
}

bool vxmath::IsHalf(const LLVMIRWriter::var &V) {
  return V.GetType()->getScalarType()->isHalfTy();
}

bool vxmath::HalfLanesViaFloat(const WriterArgs &Args) {
  bool Half = false;
  for (const LLVMIRWriter::var &A : Args) {
    // One pointer rules out the float detour even after a half was seen, because widening applies
    // to values only.
    if (A.GetType()->isPointerTy())
      return false;
    Half |= IsHalf(A);
  }
  return Half;
}
