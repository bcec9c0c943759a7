//===- PendingHandlers.cpp - Instructions without a translation yet -------===//
//
// Each handler here marks the kernel failed with a message that names the
// instruction, so that a kernel using it gets no program instead of a wrong
// one. A handler leaves this file when its translation is written.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "LogMessage.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/ErrorHandling.h"

#include <string>

using namespace llvm;

namespace {
std::string untranslated(const Instruction &I) {
  return std::string("Instruction not translated: ") + I.getOpcodeName();
}
} // namespace

#define VX_PENDING(NAME, TYPE)                                                 \
  void VarnexGenerator::NAME(const TYPE &I) {                                  \
    InvalidateKernel(untranslated(I).c_str());                                 \
  }
#define VX_PENDING_SIGNED(NAME, TYPE)                                          \
  void VarnexGenerator::NAME(const TYPE &I, bool) {                            \
    InvalidateKernel(untranslated(I).c_str());                                 \
  }

VX_PENDING(TranslateBinaryOp, BinaryOperator)
VX_PENDING_SIGNED(TranslateIntDiv, BinaryOperator)
VX_PENDING(TranslateFDiv, BinaryOperator)
VX_PENDING_SIGNED(TranslateIntRem, BinaryOperator)
VX_PENDING(TranslateUnaryOp, UnaryOperator)
VX_PENDING(TranslateFreeze, FreezeInst)
VX_PENDING(TranslateCompare, CmpInst)
VX_PENDING(TranslateSelect, SelectInst)
VX_PENDING(TranslateAlloca, AllocaInst)
VX_PENDING(TranslateLoad, LoadInst)
VX_PENDING(TranslateStore, StoreInst)
VX_PENDING(TranslateGetElementPtr, GetElementPtrInst)
VX_PENDING(TranslateCmpXchg, AtomicCmpXchgInst)
VX_PENDING(TranslateAtomicRMW, AtomicRMWInst)
VX_PENDING(TranslateTrunc, TruncInst)
VX_PENDING(TranslateIntExtend, CastInst)
VX_PENDING(TranslateFPToInt, CastInst)
VX_PENDING(TranslateIntToFP, CastInst)
VX_PENDING(TranslateFPTrunc, FPTruncInst)
VX_PENDING(TranslateFPExt, FPExtInst)
VX_PENDING(TranslatePtrToInt, PtrToIntInst)
VX_PENDING(TranslateIntToPtr, IntToPtrInst)
VX_PENDING(TranslateBitCast, BitCastInst)
VX_PENDING(TranslateAddrSpaceCast, AddrSpaceCastInst)
VX_PENDING(TranslateExtractElement, ExtractElementInst)
VX_PENDING(TranslateInsertElement, InsertElementInst)
VX_PENDING(TranslateShuffleVector, ShuffleVectorInst)
VX_PENDING(TranslateExtractValue, ExtractValueInst)
VX_PENDING(TranslateInsertValue, InsertValueInst)

// An intrinsic without a translation cannot be compiled at all.
void VarnexGenerator::TranslateIntrinsicCall(const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  LogMessage(VX_LOG_ERROR, "Could not find intrinsic of name %s",
             Callee ? Callee->getName().str().c_str() : "");
  report_fatal_error("Unimplemented intrinsic");
}
