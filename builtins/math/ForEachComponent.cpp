//===- ForEachComponent.cpp - What the per-lane writers share -------------===//

#include "builtins/math/ForEachComponent.h"

#include "BuiltinsWriterPass.h"

#include "llvm/IR/Function.h"

using namespace llvm;

void vxmath::AdoptGLSLSignedness(WriterArgs &Args) {
  StringRef Name =
      BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getName();
  if (!Name.endswith(":m") && !Name.endswith(":h"))
    return;
  size_t Codes = Name.find('_');
  if (Codes == StringRef::npos || Name.substr(Codes + 1).front() != 'u')
    return;
  for (LLVMIRWriter::var &A : Args)
    A = A.AsUnsigned();
}
