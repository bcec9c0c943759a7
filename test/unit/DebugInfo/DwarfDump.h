//===- DwarfDump.h - Objects of the same sources, read by llvm-dwarfdump --===//
//
// Something independent of the library to compare its debug information
// with: the source compiled by clang-14 -g for x86_64 into an object, whose
// DIEs llvm-dwarfdump-14 prints.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TEST_UNIT_DEBUGINFO_DWARFDUMP_H
#define VX_TEST_UNIT_DEBUGINFO_DWARFDUMP_H

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vxtest {

struct Die {
  std::string Offset;
  std::string TypeRef; // the offset DW_AT_type names
  bool Used = false;   // reached from the program, not a declaration
  std::string Tag;
  std::map<std::string, std::string> Attributes;
  int Parent = -1;

  bool has(const char *A) const { return Attributes.count(A) != 0; }
  // The text of a string attribute, or the number of a numeric one.
  std::string text(const char *A) const {
    auto It = Attributes.find(A);
    if (It == Attributes.end())
      return "";
    llvm::StringRef V = It->second;
    if (V.consume_front("\"") && V.consume_back("\""))
      return V.str();
    return V.str();
  }
  uint64_t number(const char *A) const {
    uint64_t N = 0;
    llvm::StringRef(text(A)).getAsInteger(0, N);
    return N;
  }
  int64_t signedNumber(const char *A) const {
    int64_t N = 0;
    llvm::StringRef(text(A)).getAsInteger(0, N);
    return N;
  }
  // The base name of DW_AT_decl_file.
  std::string file() const;
};

// The DIEs of llvm-dwarfdump's text, each with the index of its parent; the
// types the program reaches are marked used.
std::vector<Die> parseDwarfDump(llvm::StringRef Text);

// The source (relative to the source root) compiled by clang-14 -O2 -g for
// x86_64 and dumped; the test fails, and the result is empty, when a tool
// is missing or fails.
std::vector<Die> dumpX86Dwarf(llvm::StringRef ClFile);

} // namespace vxtest

#endif
