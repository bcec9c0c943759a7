//===- AtomicBuiltins.cpp - Bodies of the OpenCL 1.x and GLSL atomics -----===//
//
// Each body is one monotonic device-scope atomic on the pointer argument,
// returning the old value (the counter decrement returns the new one). The
// unsigned overloads of min and max are told apart by the element code of
// their mangled name (j or m), and then compare unsigned.
//
//===----------------------------------------------------------------------===//

#include "BuiltinsWriterPass.h"
#include "LLVMIRWriter.h"

#include "llvm/IR/Function.h"

#include <iterator>

using namespace llvm;
using namespace LLVMIRWriter;
using LLVMIRWriter::Internal::Register;

namespace {

using Args = SmallVector<var, 16>;

Register pointer(Args &A) {
  StringRef Name =
      BuiltinsWriterPass::GetCurrentFunction()->GetLLVMFunc()->getName();
  Register P = A[0];
  if (Name.startswith("_Z") && (Name.endswith("j") || Name.endswith("m")))
    return P.AsUnsigned();
  return P;
}

void AddWriter(Args &A) { Inst::Return(Inst::Atomic::Add(pointer(A), A[1])); }
void SubWriter(Args &A) { Inst::Return(Inst::Atomic::Sub(pointer(A), A[1])); }
void AndWriter(Args &A) { Inst::Return(Inst::Atomic::And(pointer(A), A[1])); }
void OrWriter(Args &A) { Inst::Return(Inst::Atomic::Or(pointer(A), A[1])); }
void XorWriter(Args &A) { Inst::Return(Inst::Atomic::Xor(pointer(A), A[1])); }
void XChgWriter(Args &A) { Inst::Return(Inst::Atomic::XChg(pointer(A), A[1])); }
void MinWriter(Args &A) { Inst::Return(Inst::Atomic::Min(pointer(A), A[1])); }
void MaxWriter(Args &A) { Inst::Return(Inst::Atomic::Max(pointer(A), A[1])); }
void CmpXChgWriter(Args &A) {
  Inst::Return(Inst::Atomic::CmpXChg(pointer(A), A[1], A[2]).GetElement(0));
}

// The literal takes the width of the pointer's element.
Register one(Args &A) {
  return Register(ConstantInt::get(
      cast<PointerType>(Register(A[0]).GetType())->getElementType(), 1));
}
void IncWriter(Args &A) { Inst::Return(Inst::Atomic::Add(pointer(A), one(A))); }
void DecWriter(Args &A) { Inst::Return(Inst::Atomic::Sub(pointer(A), one(A))); }
void CounterDecWriter(Args &A) {
  Register Old = Inst::Atomic::Sub(pointer(A), one(A));
  Inst::Return(Register(
      Internal::Builder().CreateSub(Old.GetValue(), one(A).GetValue())));
}
void CounterWriter(Args &A) {
  Register Zero(ConstantInt::get(
      cast<PointerType>(Register(A[0]).GetType())->getElementType(), 0));
  Inst::Return(Inst::Atomic::Add(pointer(A), Zero));
}

// "?" makes the character before it optional: atom_ and atomic_ alike.
const BuiltinWriterEntry AtomicRows[] = {
    {"atomi?c?_add*", AddWriter, 0, 0},
    {"atomi?c?_and*", AndWriter, 0, 0},
    {"atomi?c?_cmpxchg*", CmpXChgWriter, 0, 0},
    {"atomi?c?_dec*", DecWriter, 0, 0},
    {"atomi?c?_inc*", IncWriter, 0, 0},
    {"atomi?c?_max*", MaxWriter, 0, 0},
    {"atomi?c?_min*", MinWriter, 0, 0},
    {"atomi?c?_or*", OrWriter, 0, 0},
    {"atomi?c?_sub*", SubWriter, 0, 0},
    {"atomi?c?_xchg*", XChgWriter, 0, 0},
    {"atomi?c?_xor*", XorWriter, 0, 0},
};

// Prefixes: the two longer counter rows come before "atomicCounter".
const BuiltinWriterEntry GLSLAtomicRows[] = {
    {"atomicAdd", AddWriter, 0, 0},
    {"atomicSub", SubWriter, 0, 0},
    {"atomicAnd", AndWriter, 0, 0},
    {"atomicCompSwap", CmpXChgWriter, 0, 0},
    {"atomicMax", MaxWriter, 0, 0},
    {"atomicMin", MinWriter, 0, 0},
    {"atomicOr", OrWriter, 0, 0},
    {"atomicExchange", XChgWriter, 0, 0},
    {"atomicXor", XorWriter, 0, 0},
    {"atomicCounterIncrement", IncWriter, 0, 0},
    {"atomicCounterDecrement", CounterDecWriter, 0, 0},
    {"atomicCounter", CounterWriter, 0, 0},
};

} // namespace

BuiltinWriterTable AtomicBuiltinTable = {AtomicRows, std::size(AtomicRows)};
BuiltinWriterTable GLSLAtomicBuiltinTable = {GLSLAtomicRows,
                                             std::size(GLSLAtomicRows)};
