//===- Names.cpp - Taking built-in names apart and building them ----------===//

#include "utility/Names.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

// Builds and splits names made of "_Z", a decimal length, the identifier and type codes. Building
// writes the codes through writeTypeCode, which recurses into array, pointer and vector elements
// and takes integers and other scalars from two tables. Splitting uses readLength to find the
// identifier and returns views into the caller's string, so that string must outlive the result.
struct TypeCodeRow {
  Type::TypeID ID;
  const char *Code;
};

const TypeCodeRow ScalarCodes[] = {
    {Type::VoidTyID, "V"},
    {Type::HalfTyID, "h"},
    {Type::FloatTyID, "f"},
    {Type::DoubleTyID, "d"},
};

struct IntCodeRow {
  unsigned Width;
  const char *Code;
};

const IntCodeRow IntegerCodes[] = {
    {1, "b"}, {8, "c"}, {16, "s"}, {32, "i"}, {64, "l"},
};

const char *const OddIntegerCode = "b";

// Reads the decimal length that starts at Pos; Pos is left at the first
// character after it.
size_t readLength(StringRef Name, size_t &Pos) {
  // The cap at Name.size() in each round keeps a long run of digits from overflowing.
  size_t Value = 0;
  for (; Pos < Name.size() && isDigit(Name[Pos]); ++Pos)
    Value = std::min<size_t>(Value * 10 + (Name[Pos] - '0'), Name.size());
  return Value;
}

void writeTypeCode(raw_ostream &OS, Type *T) {
  if (auto *IT = dyn_cast<IntegerType>(T)) {
    for (const IntCodeRow &Row : IntegerCodes)
      if (Row.Width == IT->getBitWidth()) {
        OS << Row.Code;
        return;
      }
    OS << OddIntegerCode;
    return;
  }
  if (auto *ST = dyn_cast<StructType>(T)) {
    // Fields are not visited, which ends the recursion for a struct that points to itself.
    if (ST->hasName())
      OS << ST->getName();
    return;
  }
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    OS << "Av" << AT->getNumElements() << '_';
    writeTypeCode(OS, AT->getElementType());
    return;
  }
  if (auto *PT = dyn_cast<PointerType>(T)) {
    OS << 'P' << PT->getAddressSpace();
    writeTypeCode(OS, PT->getPointerElementType());
    return;
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    OS << "Dv" << VT->getNumElements() << '_';
    writeTypeCode(OS, VT->getElementType());
    return;
  }
  for (const TypeCodeRow &Row : ScalarCodes)
    if (Row.ID == T->getTypeID()) {
      OS << Row.Code;
      return;
    }
}

} // namespace

// "_Z3fooif" gives "foo", or "fooif" with KeepParameterCodes, and Rest becomes "if"; Rest stays
// untouched when Name comes back whole.
StringRef Utility::DemangleFunctionName(StringRef Name, bool KeepParameterCodes,
                                        StringRef *Rest) {
  if (!Name.startswith("_Z"))
    return Name;
  size_t Pos = 2;
  size_t Length = readLength(Name, Pos);
  // Without length digits ("_Z" alone, all digits, or a nested "_ZN...")
  // there is no plain identifier to give.
  if (Pos == 2 || Pos == Name.size())
    return Name;
  if (Rest)
    *Rest = Name.substr(Pos + Length);
  return KeepParameterCodes ? Name.substr(Pos) : Name.substr(Pos, Length);
}

// Skips two leading characters without checking them; with no digits after them the result is
// empty.
StringRef Utility::DemangleValueName(StringRef Name) {
  size_t Pos = 2;
  size_t Length = readLength(Name, Pos);
  return Name.substr(Pos, Length);
}

// The return type's code comes before those of the parameters: "foo" as i32 (float, <4 x i32>)
// gives "_Z3fooifDv4_i".
std::string Utility::GetMangledName(StringRef Name, FunctionType *FT) {
  std::string Result;
  raw_string_ostream OS(Result);
  OS << "_Z" << Name.size() << Name;
  writeTypeCode(OS, FT->getReturnType());
  for (Type *Param : FT->params())
    writeTypeCode(OS, Param);
  return OS.str();
}

bool Utility::IsPipeFunction(StringRef Name) {
  return Name.endswith("_pipe") || Name == "get_pipe_num_packets" ||
         Name == "get_pipe_max_packets";
}
