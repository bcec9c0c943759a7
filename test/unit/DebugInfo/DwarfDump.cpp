//===- DwarfDump.cpp - Objects of the same sources, read by llvm-dwarfdump ===//

#include "DwarfDump.h"

#include "Adapter.h"
#include "test/common/ClangKernel.h"

#include "llvm/ADT/Optional.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Program.h"

#include "gtest/gtest.h"

#include <unistd.h>

using namespace llvm;
using namespace vxtest;

namespace {

// The suffix also takes in DW_TAG_subrange_type; typedefs, members and enumerators lack it and are
// named one by one. DIEs with these tags are not starting points for markUsed().
bool isType(const Die &X) {
  StringRef Tag = X.Tag;
  return Tag.endswith("_type") || Tag == "DW_TAG_typedef" ||
         Tag == "DW_TAG_member" || Tag == "DW_TAG_enumerator";
}

// x86 code describes the built-ins it calls (barrier, get_global_id,
// read_imagef) with their parameter types, which the kernel's own metadata
// never names: only the types the program itself reaches are compared.
void markUsed(std::vector<Die> &Dies) {
  std::map<std::string, int> ByOffset;
  for (size_t I = 0; I < Dies.size(); ++I)
    ByOffset[Dies[I].Offset] = int(I);
  // Looks at the DIE and its ancestors, so the parameters of a declared built-in are left out
  // along with the declaration.
  auto inDeclaration = [&](int I) {
    for (; I >= 0; I = Dies[I].Parent)
      if (Dies[I].has("DW_AT_declaration"))
        return true;
    return false;
  };
  std::vector<int> Work;
  for (size_t I = 0; I < Dies.size(); ++I)
    if (!isType(Dies[I]) && !inDeclaration(int(I)))
      Work.push_back(int(I));
  while (!Work.empty()) {
    int I = Work.back();
    Work.pop_back();
    // Types can lead back to themselves, as a struct holding a pointer to its own type does;
    // without this test the loop would not end.
    if (Dies[I].Used)
      continue;
    Dies[I].Used = true;
    auto Ref = ByOffset.find(Dies[I].TypeRef);
    if (Ref != ByOffset.end())
      Work.push_back(Ref->second);
    // A used type brings its members, subranges and enumerators.
    if (isType(Dies[I]))
      for (size_t J = 0; J < Dies.size(); ++J)
        if (Dies[J].Parent == I)
          Work.push_back(int(J));
  }
}

// The search path comes first, then the fixed location. An empty result means neither gave an
// executable, and the caller has to test for it.
std::string findTool(StringRef Name, StringRef Fallback) {
  if (ErrorOr<std::string> Found = sys::findProgramByName(Name))
    return *Found;
  return sys::fs::can_execute(Fallback) ? Fallback.str() : "";
}

// Runs Program with Args; its standard output, or "" after a failure.
std::string run(StringRef Program, std::vector<std::string> Args) {
  SmallString<128> Out;
  int FD;
  if (sys::fs::createTemporaryFile("vx-dwarf", "txt", FD, Out))
    return "";
  ::close(FD);
  FileRemover Remove(Out);
  // By convention the first argument is the program itself. Refs points into Args, so it is built
  // after this insertion, which may move the strings.
  Args.insert(Args.begin(), Program.str());
  std::vector<StringRef> Refs(Args.begin(), Args.end());
  // The slots are standard input, output and error. None leaves a stream inherited, so the tool's
  // error messages appear in the test's own output.
  Optional<StringRef> Redirects[] = {None, StringRef(Out), None};
  if (sys::ExecuteAndWait(Program, Refs, None, Redirects) != 0)
    return "";
  auto Buffer = MemoryBuffer::getFile(Out);
  return Buffer ? (*Buffer)->getBuffer().str() : "";
}

} // namespace

std::string Die::file() const {
  return sys::path::filename(text("DW_AT_decl_file")).str();
}

// The DIEs of llvm-dwarfdump's text, each with the index of its parent.
std::vector<Die> vxtest::parseDwarfDump(StringRef Text) {
  std::vector<Die> Dies;
  std::vector<std::pair<size_t, int>> Open; // (indent, die)
  SmallVector<StringRef, 0> Lines;
  Text.split(Lines, '\n');
  for (StringRef Line : Lines) {
    if (Line.startswith("0x") && Line.contains(": ")) {
      StringRef Rest = Line.split(':').second;
      size_t Indent = Rest.find_first_not_of(' ');
      StringRef Tag = Rest.trim();
      // Closes DIEs at the same or a deeper indent, leaving the parent on top: with 1, 3 and 5
      // open, a line at indent 3 pops 5 and 3 and keeps 1. This precedes the tag test so that NULL
      // lines close DIEs too.
      while (!Open.empty() && Open.back().first >= Indent)
        Open.pop_back();
      if (!Tag.startswith("DW_TAG_"))
        continue; // NULL ends a list of children
      Die D;
      D.Offset = Line.split(':').first.str();
      D.Tag = Tag.str();
      D.Parent = Open.empty() ? -1 : Open.back().second;
      Dies.push_back(D);
      Open.push_back({Indent, int(Dies.size() - 1)});
      continue;
    }
    StringRef Trimmed = Line.trim();
    if (!Trimmed.startswith("DW_AT_") || Dies.empty())
      continue;
    std::pair<StringRef, StringRef> NameValue = Trimmed.split('\t');
    StringRef Value = NameValue.second.trim();
    // A value that continues on further lines has no closing bracket here and keeps just its first
    // line.
    if (Value.consume_front("(") && Value.endswith(")"))
      Value = Value.drop_back();
    // A reference: (0x... "name").
    if (Value.startswith("0x") && Value.contains(" \"")) {
      // For 0x0000002a "unsigned int" the TypeRef becomes 0x0000002a and the value "unsigned int".
      // The split is at the first space, so the name stays whole; Die::text() strips its quotes.
      if (NameValue.first == "DW_AT_type")
        Dies.back().TypeRef = Value.split(' ').first.str();
      Value = Value.split(' ').second;
    }
    Dies.back().Attributes[NameValue.first.str()] = Value.str();
  }
  // Has to wait for the last line, because a type reference may name a DIE further down.
  markUsed(Dies);
  return Dies;
}

std::vector<Die> vxtest::dumpX86Dwarf(StringRef ClFile) {
  vxadapter::ClangOptions Options;
  std::string Clang = vxadapter::findClang(Options);
  std::string DwarfDump =
      findTool("llvm-dwarfdump-14", "/usr/lib/llvm-14/bin/llvm-dwarfdump");
  // EXPECT rather than ASSERT, whose plain return does not compile in a function with a result;
  // the early return below stops the work instead.
  EXPECT_FALSE(Clang.empty());
  EXPECT_FALSE(DwarfDump.empty()) << "llvm-dwarfdump-14 is missing";
  SmallString<128> Object;
  if (Clang.empty() || DwarfDump.empty() ||
      sys::fs::createTemporaryFile("vx-dwarf", "o", Object))
    return {};
  FileRemover Remove(Object);
  // The driver, not -cc1: it finds the OpenCL header for x86_64.
  std::string Diagnostics =
      run(Clang, {"-target", "x86_64-unknown-linux-gnu", "-x", "cl",
                  "-cl-std=CL1.2", "-Xclang", "-finclude-default-header",
                  "-Xclang", "-cl-ext=-cl_khr_fp64", "-Xclang",
                  "-cl-ext=+cl_khr_fp16", "-O2", "-g", "-gdwarf-4", "-c",
                  sourcePath(ClFile), "-o", Object.str().str()});
  EXPECT_EQ(Diagnostics, "");
  std::string Text = run(DwarfDump, {"--debug-info", Object.str().str()});
  // run() answers a failed dump with an empty string, which fails the test here and then parses to
  // an empty list.
  EXPECT_FALSE(Text.empty());
  return parseDwarfDump(Text);
}
