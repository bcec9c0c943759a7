//===- ReserveIds.h - Reservation ids between pointers and integers -------===//
//
// Front ends keep reservation ids as pointers to an opaque type in the
// private address space; the pipe built-ins take them as i32. The generator
// holds a private pointer as an element offset and rebuilds its integer as
// the byte offset, so the id travels as the byte address of word id, which
// survives that round trip (0xFFFFFFFF, the invalid id, included).
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_RESERVEIDS_H
#define VX_INCLUDE_UTILITY_RESERVEIDS_H

#include "llvm/IR/IRBuilder.h"

namespace Utility {

// The i32 id a reservation-id pointer stands for.
inline llvm::Value *ReserveIdToInt(llvm::IRBuilderBase &B, llvm::Value *Id) {
  llvm::Value *Bytes =
      B.CreateTrunc(B.CreatePtrToInt(Id, B.getInt64Ty()), B.getInt32Ty());
  return B.CreateAShr(Bytes, 2);
}

// The reservation-id pointer of type T for the i32 id.
inline llvm::Value *ReserveIdFromInt(llvm::IRBuilderBase &B, llvm::Value *Id,
                                     llvm::Type *T) {
  return B.CreateIntToPtr(B.CreateShl(B.CreateSExt(Id, B.getInt64Ty()), 2), T);
}

} // namespace Utility

#endif
