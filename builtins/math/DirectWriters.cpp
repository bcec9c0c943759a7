//===- DirectWriters.cpp - Math built-ins of one or two operations --------===//
//
// Bodies that map onto one target or LLVM intrinsic, which the generator
// translates into one Varnex operation.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

using namespace LLVMIRWriter;

void SqrtWriter(MathWriterArgs &Args) { Inst::Return(Inst::Sqrt(Args[0])); }
