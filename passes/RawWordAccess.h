//===- RawWordAccess.h - Vectors of narrow elements as whole words --------===//
//
// The two per-block steps of the integer vector pack pass that read and
// write vectors of 8- and 16-bit elements in global memory as 32-bit words.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PASSES_RAWWORDACCESS_H
#define VX_PASSES_RAWWORDACCESS_H

namespace llvm {
class BasicBlock;
class ComputeInfo;
} // namespace llvm

namespace vxpasses {

// A word reinterpreted as narrow integers that only feed a conversion to
// float becomes one unpack of the word. True when anything changed.
bool LowerConversionBitCasts(llvm::BasicBlock &BB);

// Vector loads and stores of global memory become loads and stores of whole
// words. True when anything changed.
bool LowerRawWordAccesses(llvm::BasicBlock &BB, const llvm::ComputeInfo &CI);

} // namespace vxpasses

#endif
