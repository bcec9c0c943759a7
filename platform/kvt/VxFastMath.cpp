//===- VxFastMath.cpp - The library's fast-math word ----------------------===//

#include "platform/kvt/VxFastMath.h"

#include "llvm/IR/Instruction.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;
using namespace llvm::kvt;

// Translates between the library's fast-math word and what an LLVM instruction can carry.
// setVxFastMath splits a word into LLVM flags and two metadata marks, and getVxFastMath joins them
// again; both leave the five shared flags to the two converters.
FastMathFlags kvt::toFastMathFlags(unsigned Word) {
  FastMathFlags FMF;
  // Unsafe algebra allowed everything the other four allow.
  bool Unsafe = Word & VXFM_UnsafeAlgebra;
  // Unsafe algebra switches on all five flags, so a word of 1 reads back as 31.
  FMF.setAllowReassoc(Unsafe);
  FMF.setNoNaNs(Unsafe || (Word & VXFM_NoNaNs));
  FMF.setNoInfs(Unsafe || (Word & VXFM_NoInfs));
  FMF.setNoSignedZeros(Unsafe || (Word & VXFM_NoSignedZeros));
  FMF.setAllowReciprocal(Unsafe || (Word & VXFM_AllowReciprocal));
  return FMF;
}

unsigned kvt::fromFastMathFlags(FastMathFlags FMF) {
  unsigned Word = 0;
  if (FMF.isFast() || FMF.allowReassoc())
    Word |= VXFM_UnsafeAlgebra;
  if (FMF.noNaNs())
    Word |= VXFM_NoNaNs;
  if (FMF.noInfs())
    Word |= VXFM_NoInfs;
  if (FMF.noSignedZeros())
    Word |= VXFM_NoSignedZeros;
  if (FMF.allowReciprocal())
    Word |= VXFM_AllowReciprocal;
  return Word;
}

unsigned kvt::getVxFastMath(const Instruction &I) {
  unsigned Word = 0;
  // Only floating-point operators have flags to ask for; other instructions can still carry the
  // metadata marks.
  if (isa<FPMathOperator>(I))
    Word = fromFastMathFlags(I.getFastMathFlags());
  if (I.hasMetadata()) {
    if (I.getMetadata(RelaxedPrecisionMDName))
      Word |= VXFM_RelaxedPrecision;
    if (I.getMetadata(PreciseMDName))
      Word |= VXFM_Precise;
  }
  return Word;
}

void kvt::setVxFastMath(Instruction &I, unsigned Word) {
  if (isa<FPMathOperator>(I)) {
    FastMathFlags Old = I.getFastMathFlags();
    FastMathFlags New = toFastMathFlags(Word);
    // copyFastMathFlags overwrites the whole set, so contract and afn are carried over first.
    New.setAllowContract(Old.allowContract());
    New.setApproxFunc(Old.approxFunc());
    I.copyFastMathFlags(New);
  }
  // The mark is the node's presence, and a null node erases an earlier one.
  MDNode *Empty = MDNode::get(I.getContext(), None);
  I.setMetadata(RelaxedPrecisionMDName,
                (Word & VXFM_RelaxedPrecision) ? Empty : nullptr);
  I.setMetadata(PreciseMDName, (Word & VXFM_Precise) ? Empty : nullptr);
}
