//===- ZrcTriple.cpp - Recognising the target's triples -------------------===//

#include "platform/kvt/ZrcTriple.h"

#include "llvm/ADT/Triple.h"

using namespace llvm;

// Maps a triple to its architecture number by exact match of the architecture name; the text
// overload parses first, and the 64-bit test reuses this lookup.
kvt::ZrcArch kvt::getZrcArch(const Triple &T) {
  StringRef Arch = T.getArchName();
  if (Arch == "zrc64")
    return Zrc64;
  if (Arch == "zrc")
    return Zrc;
  return NotZrc;
}

kvt::ZrcArch kvt::getZrcArch(StringRef TripleText) {
  return getZrcArch(Triple(TripleText));
}

bool kvt::isZrc64Triple(const Triple &T) { return getZrcArch(T) == Zrc64; }
