//===- Mangler.cpp - Built-in names with their parameters' signedness -----===//
//
// Reader and writer keep the same substitution candidates clang-14 keeps:
// struct names, vectors, a qualified type as a whole (vendor address-space
// qualifier and const/volatile together) and pointers, each after its parts.
//
//===----------------------------------------------------------------------===//

#include "Mangler.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <vector>

using namespace llvm;
using namespace Mangler;

namespace {

// Turns a mangled built-in name into a base name plus LLVM types with a sign flag, and turns such
// a list back into a name. DemangledName strips the prefix and builds TypeSignPairs one after
// another; they share the remaining text and one SubstitutionTable, because a back reference may
// point into an earlier parameter. MangleFnName sends its parameters through a single Writer for
// the same reason. Reader and Writer must record candidates in the same order, or the numbers in S
// codes stop matching. BuildFunction uses the written name to find or declare the function in a
// module.
struct BuiltinCode {
  char Code;
  unsigned Bits; // 0 for the floating-point and void codes
  bool Signed;
};

// Several codes share a width and sign: 'a' and 'c' both read as a signed i8, 'l' and 'x' as a
// signed i64. The writer has one spelling for each, so a parameter read from 'x' is written back
// as 'l'.
const BuiltinCode IntegerCodes[] = {
    {'b', 1, false}, {'c', 8, true},  {'a', 8, true},  {'h', 8, false},
    {'s', 16, true}, {'t', 16, false}, {'i', 32, true}, {'j', 32, false},
    {'l', 64, true}, {'m', 64, false}, {'x', 64, true}, {'y', 64, false},
};

bool readNumber(StringRef &Rest, unsigned &N) {
  size_t Digits = 0;
  while (Digits < Rest.size() && isDigit(Rest[Digits]))
    ++Digits;
  // getAsInteger returns true on failure, so a number too large for unsigned is refused here as
  // well. Rest is moved only on success.
  if (Digits == 0 || Rest.substr(0, Digits).getAsInteger(10, N))
    return false;
  Rest = Rest.drop_front(Digits);
  return true;
}

// A substitution reference after its "S": "_" is 0, a base-36 number n
// then "_" is n + 1.
bool readSeqId(StringRef &Rest, unsigned &Index) {
  if (Rest.consume_front("_")) {
    Index = 0;
    return true;
  }
  unsigned N = 0;
  size_t Len = 0;
  for (; Len < Rest.size() && Rest[Len] != '_'; ++Len) {
    char C = Rest[Len];
    if (isDigit(C))
      N = N * 36 + (C - '0');
    else if (C >= 'A' && C <= 'Z')
      N = N * 36 + (C - 'A' + 10);
    else
      return false;
  }
  // Len equal to the size means the closing underscore was never found.
  if (Len == 0 || Len == Rest.size())
    return false;
  Rest = Rest.drop_front(Len + 1);
  // Undoes the offset of writeSeqId: "S0_" is entry 1, "SA_" is entry 11 and "S10_" is entry 37.
  Index = N + 1;
  return true;
}

// Tries the "struct." spelling first, since operator<< strips that prefix when it writes a name.
// The lookup is by context; the module only supplies it, and without one the result is null.
StructType *findStruct(const Module *M, StringRef Name) {
  if (!M)
    return nullptr;
  LLVMContext &Ctx = M->getContext();
  if (StructType *ST = StructType::getTypeByName(Ctx, ("struct." + Name).str()))
    return ST;
  return StructType::getTypeByName(Ctx, Name);
}

// Recursive-descent reader: each call consumes one type from the front of Rest and describes it in
// E. Entries go into Subs after their parts, so nested reads number themselves first.
class Reader {
public:
  Reader(LLVMContext &Ctx, SubstitutionTable &Subs, const Module *M)
      : Ctx(Ctx), Subs(Subs), M(M) {}

  // One type; false on a code it does not know.
  bool read(StringRef &Rest, SubstitutionTable::Entry &E) {
    if (Rest.empty())
      return false;
    char C = Rest.front();
    for (const BuiltinCode &B : IntegerCodes)
      if (B.Code == C) {
        Rest = Rest.drop_front();
        E = {IntegerType::get(Ctx, B.Bits), B.Signed, 0};
        return true;
      }
    switch (C) {
    case 'v':
      Rest = Rest.drop_front();
      E = {Type::getVoidTy(Ctx), true, 0};
      return true;
    case 'f':
      Rest = Rest.drop_front();
      E = {Type::getFloatTy(Ctx), true, 0};
      return true;
    case 'd':
      Rest = Rest.drop_front();
      E = {Type::getDoubleTy(Ctx), true, 0};
      return true;
    case 'D':
      if (Rest.consume_front("Dh")) {
        E = {Type::getHalfTy(Ctx), true, 0};
        return true;
      }
      if (Rest.consume_front("Dv"))
        return readVector(Rest, E);
      return false;
    case 'P':
      Rest = Rest.drop_front();
      return readPointer(Rest, E);
    case 'K':
    case 'V':
    case 'r':
    case 'U':
      return readQualified(Rest, E);
    case 'S':
      return readSubstitution(Rest, E);
    default:
      if (isDigit(C))
        return readStruct(Rest, E);
      return false;
    }
  }

private:
  bool readStruct(StringRef &Rest, SubstitutionTable::Entry &E) {
    unsigned Len;
    if (!readNumber(Rest, Len) || Len == 0 || Len > Rest.size())
      return false;
    // A struct the context does not know leaves a null type but still reads as a success. The
    // entry is added anyway, because leaving it out would shift the number of each later
    // candidate.
    E = {findStruct(M, Rest.take_front(Len)), true, 0, false};
    Rest = Rest.drop_front(Len);
    Subs.add(E);
    return true;
  }

  bool readVector(StringRef &Rest, SubstitutionTable::Entry &E) {
    unsigned Lanes;
    if (!readNumber(Rest, Lanes) || Lanes == 0 || !Rest.consume_front("_"))
      return false;
    SubstitutionTable::Entry Elem;
    // An element that reads well can still have a null type, when it is an unknown struct, so both
    // are tested before the vector is formed.
    if (!read(Rest, Elem) || !Elem.Ty || !VectorType::isValidElementType(Elem.Ty))
      return false;
    E = {FixedVectorType::get(Elem.Ty, Lanes), Elem.Signed, 0, false};
    Subs.add(E);
    return true;
  }

  bool readPointer(StringRef &Rest, SubstitutionTable::Entry &E) {
    SubstitutionTable::Entry Pointee;
    if (!read(Rest, Pointee))
      return false;
    // A pointee written without qualifiers is private-qualified.
    if (!Pointee.Qualified)
      Subs.add({Pointee.Ty, Pointee.Signed, 0, true});
    Type *To = Pointee.Ty;
    // LLVM has no pointer to void, so i8 stands in. The candidate recorded above keeps void, so a
    // later reference to it still reads as void.
    if (To && To->isVoidTy())
      To = Type::getInt8Ty(Ctx);
    // The address space belongs to the pointer in LLVM but is written on the pointee, so it moves
    // from the pointee's entry to the pointer type here. The pointer's own entry starts again at
    // 0, and the pointee's sign is carried up.
    E = {To ? PointerType::get(To, Pointee.AddressSpace) : nullptr,
         Pointee.Signed, 0, false};
    Subs.add(E);
    return true;
  }

  // Vendor qualifiers, then r, V, K, then the type: one candidate.
  bool readQualified(StringRef &Rest, SubstitutionTable::Entry &E) {
    unsigned AddressSpace = 0;
    while (Rest.consume_front("U")) {
      unsigned Len;
      if (!readNumber(Rest, Len) || Len == 0 || Len > Rest.size())
        return false;
      StringRef Qualifier = Rest.take_front(Len);
      Rest = Rest.drop_front(Len);
      // "U3AS1" gives the qualifier "AS1" and so address space 1. A vendor qualifier without the
      // "AS" prefix is consumed and leaves the number as it was.
      if (Qualifier.consume_front("AS") &&
          Qualifier.getAsInteger(10, AddressSpace))
        return false;
    }
    Rest.consume_front("r");
    Rest.consume_front("V");
    Rest.consume_front("K");
    if (!read(Rest, E))
      return false;
    // Set after the read, since read overwrites the whole entry. The const, volatile and restrict
    // marks are consumed but not stored.
    E.AddressSpace = AddressSpace;
    E.Qualified = true;
    Subs.add(E);
    return true;
  }

  bool readSubstitution(StringRef &Rest, SubstitutionTable::Entry &E) {
    StringRef Start = Rest;
    Rest = Rest.drop_front();
    unsigned Index;
    const SubstitutionTable::Entry *Found = nullptr;
    if (readSeqId(Rest, Index))
      Found = Subs.get(Index);
    if (!Found) {
      Rest = Start;
      return false;
    }
    // Copies the entry with its address space and Qualified flag, so a pointer to a referenced
    // qualified type gets the right space and adds no second pointee candidate.
    E = *Found;
    return true;
  }

  LLVMContext &Ctx;
  SubstitutionTable &Subs;
  const Module *M;
};

void writeSeqId(raw_ostream &OS, unsigned Index) {
  OS << 'S';
  if (Index > 0) {
    // The inverse of readSeqId. Index 0 writes "S_"; index 37 becomes 36, whose base-36 digits
    // come out lowest first as 0, 1 and are then written reversed, giving "S10_".
    unsigned N = Index - 1;
    char Digits[16];
    unsigned Len = 0;
    do {
      unsigned D = N % 36;
      Digits[Len++] = D < 10 ? char('0' + D) : char('A' + D - 10);
      N /= 36;
    } while (N);
    while (Len)
      OS << Digits[--Len];
  }
  OS << '_';
}

// The length counts the "AS" letters too: address space 1 gives "U3AS1".
std::string vendorAddressSpace(unsigned AddressSpace) {
  std::string AS = "AS" + utostr(AddressSpace);
  return "U" + utostr(AS.size()) + AS;
}

// The code of a builtin type, or empty for types that are candidates.
std::string builtinCode(Type *T, bool Signed) {
  if (T->isHalfTy())
    return "Dh";
  if (T->isFloatTy())
    return "f";
  if (T->isDoubleTy())
    return "d";
  if (T->isVoidTy())
    return "v";
  if (auto *IT = dyn_cast<IntegerType>(T)) {
    switch (IT->getBitWidth()) {
    case 1:
      return "b";
    case 8:
      return Signed ? "c" : "h";
    case 32:
      return Signed ? "i" : "j";
    case 64:
      return Signed ? "l" : "m";
    default:
      return Signed ? "s" : "t";
    }
  }
  return std::string();
}

// The code with no substitutions in it. The Writer compares these strings to decide whether two
// types are the same candidate, so they must not depend on what was written before.
std::string fullCode(const TypeSignPair &P) {
  std::string S;
  raw_string_ostream OS(S);
  OS << P;
  return OS.str();
}

// Writes parameters in order and remembers each candidate by its full code. For two float pointers
// in address space 1 the first writes "PU3AS1f" and records "U3AS1f" and then "PU3AS1f"; the
// second matches entry 1 and writes "S0_".
class Writer {
public:
  explicit Writer(raw_ostream &OS) : OS(OS) {}

  void write(Type *T, bool Signed) {
    std::string Builtin = builtinCode(T, Signed);
    if (!Builtin.empty()) {
      OS << Builtin;
      return;
    }
    std::string Key = fullCode({T, Signed});
    if (substitute(Key))
      return;
    if (auto *PT = dyn_cast<PointerType>(T)) {
      OS << 'P';
      // The pointee is qualified by its address space, private too (which
      // is written as nothing), and that is a candidate of its own.
      Type *To = PT->getPointerElementType();
      unsigned AS = PT->getAddressSpace();
      std::string Qualifier = AS ? vendorAddressSpace(AS) : std::string();
      // The "<private>" mark appears only in the key, never in the output. It keeps a
      // private-qualified vector or struct apart from the same type unqualified, as the two are
      // separate candidates.
      std::string Qualified =
          (AS ? Qualifier : std::string("<private>")) + fullCode({To, Signed});
      if (!substitute(Qualified)) {
        OS << Qualifier;
        write(To, Signed);
        Candidates.push_back(Qualified);
      }
    } else if (auto *VT = dyn_cast<FixedVectorType>(T)) {
      OS << "Dv" << VT->getNumElements() << '_';
      write(VT->getElementType(), Signed);
    } else if (auto *AT = dyn_cast<ArrayType>(T)) {
      OS << "Av" << AT->getNumElements() << '_';
      write(AT->getElementType(), Signed);
    } else {
      OS << Key;
    }
    // Pushed after the parts, whose own candidates need the lower numbers. A type found by
    // substitute returns earlier and is not recorded twice.
    Candidates.push_back(Key);
  }

private:
  bool substitute(const std::string &Key) {
    for (unsigned I = 0; I < Candidates.size(); ++I)
      if (Candidates[I] == Key) {
        writeSeqId(OS, I);
        return true;
      }
    return false;
  }

  raw_ostream &OS;
  std::vector<std::string> Candidates;
};

} // namespace

// Writes one type on its own, with no back references; a null type writes nothing. The sign flag
// is passed down to the element or pointee, as LLVM integer types carry none.
raw_ostream &Mangler::operator<<(raw_ostream &OS, const TypeSignPair &P) {
  Type *T = P.type;
  if (!T)
    return OS;
  std::string Builtin = builtinCode(T, P.isSigned);
  if (!Builtin.empty())
    return OS << Builtin;
  if (auto *ST = dyn_cast<StructType>(T)) {
    StringRef Name = ST->hasName() ? ST->getName() : StringRef();
    Name.consume_front("struct.");
    return OS << Name.size() << Name;
  }
  if (auto *AT = dyn_cast<ArrayType>(T))
    return OS << "Av" << AT->getNumElements() << '_'
              << TypeSignPair(AT->getElementType(), P.isSigned);
  if (auto *PT = dyn_cast<PointerType>(T)) {
    OS << 'P';
    if (unsigned AS = PT->getAddressSpace())
      OS << vendorAddressSpace(AS);
    return OS << TypeSignPair(PT->getPointerElementType(), P.isSigned);
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return OS << "Dv" << VT->getNumElements() << '_'
              << TypeSignPair(VT->getElementType(), P.isSigned);
  // Function, label and metadata types have no code.
  return OS;
}

// Takes one parameter off the front of Rest. On failure Rest is put back to where it was, though
// candidates already added to Subs stay.
TypeSignPair::TypeSignPair(LLVMContext &Ctx, SubstitutionTable &Subs,
                           StringRef &Rest, const Module *M) {
  StringRef Start = Rest;
  SubstitutionTable::Entry E;
  if (!Reader(Ctx, Subs, M).read(Rest, E)) {
    Rest = Start;
    Readable = false;
    return;
  }
  type = E.Ty;
  isSigned = E.Signed;
}

// Reduces a vector to its element and a pointer to a vector to a pointer to that element in the
// same address space. Other types, null included, come back unchanged.
TypeSignPair TypeSignPair::GetScalar() const {
  if (!type)
    return *this;
  if (auto *VT = dyn_cast<VectorType>(type))
    return {VT->getElementType(), isSigned};
  if (auto *PT = dyn_cast<PointerType>(type))
    if (auto *VT = dyn_cast<VectorType>(PT->getPointerElementType()))
      return {PointerType::get(VT->getElementType(), PT->getAddressSpace()),
              isSigned};
  return *this;
}

DemangledName::DemangledName(LLVMContext &Ctx, StringRef Mangled,
                             const Module *M)
    : name(Mangled) {
  StringRef Rest = Mangled;
  unsigned Len;
  // A name that is not mangled this way stays whole in name, with no parameters and without being
  // marked unreadable.
  if (!Rest.consume_front("_Z") || !readNumber(Rest, Len) || Rest.empty())
    return;
  name = Rest.take_front(Len);
  Rest = Rest.drop_front(Len);
  // A lone "v" is an empty parameter list, not a parameter of type void.
  if (Rest == "v")
    return;
  SubstitutionTable Subs;
  while (!Rest.empty()) {
    TypeSignPair P(Ctx, Subs, Rest, M);
    if (!P.Ok()) {
      // Parameters read before the unknown code stay in params, so callers must check the flag
      // before relying on the list.
      readable = false;
      return;
    }
    params.push_back(P);
  }
}

std::string Mangler::MangleFnName(StringRef Name,
                                  ArrayRef<TypeSignPair> Params) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "_Z" << Name.size() << Name;
  if (Params.empty())
    OS << 'v';
  Writer W(OS);
  for (const TypeSignPair &P : Params)
    W.write(P.type, P.isSigned);
  return OS.str();
}

Function *Mangler::BuildFunction(Module &M, StringRef Name,
                                 ArrayRef<TypeSignPair> Params,
                                 TypeSignPair Ret) {
  SmallVector<Type *, 16> Types;
  for (const TypeSignPair &P : Params)
    Types.push_back(P.type);
  Type *RetTy = Ret.type ? Ret.type : Type::getVoidTy(M.getContext());
  FunctionType *FT = FunctionType::get(RetTy, Types, false);
  std::string Mangled = MangleFnName(Name, Params);
  Function *F = M.getFunction(Mangled);
  // Function types are unique within a context, so comparing pointers is enough. A declaration of
  // the same name with another type is reported as null, not replaced.
  if (F && F->getFunctionType() != FT)
    return nullptr;
  if (!F)
    F = Function::Create(FT, GlobalValue::ExternalLinkage, Mangled, M);
  F->addFnAttr(Attribute::NoUnwind);
  return F;
}
