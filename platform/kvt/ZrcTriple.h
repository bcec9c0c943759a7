//===- ZrcTriple.h - Recognising the target's triples ---------------------===//
//
// Stock LLVM parses "zrc" and "zrc64" as an unknown architecture, so the
// target is told apart by the architecture name alone.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_KVT_ZRCTRIPLE_H
#define VX_PLATFORM_KVT_ZRCTRIPLE_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Triple;

namespace kvt {

// The architecture numbers the maker's build gives the two triples.
enum ZrcArch : unsigned { NotZrc = 0, Zrc = 25, Zrc64 = 26 };

ZrcArch getZrcArch(const Triple &T);
ZrcArch getZrcArch(StringRef TripleText);

// The single test of pointer width for the target's triples.
bool isZrc64Triple(const Triple &T);

} // namespace kvt
} // namespace llvm

#endif
