//===- Mangler.h - Built-in names with their parameters' signedness -------===//
//
// Built-ins are declared under Itanium-mangled names, and LLVM types do not
// say whether an integer is signed: the name does. The Mangler reads a
// mangled name into its bare identifier and one (type, signedness) pair per
// parameter, and writes the name of a signature back the way clang-14 does,
// substitutions included, so that a declaration it makes is the one the
// front end made:
//
//   Mangler::DemangledName D(Ctx, "_Z5clampDv4_fS_S_", &M);
//   // D.name == "clamp", D.params: three <4 x float>, signed
//   Mangler::MangleFnName("max", {{Float4Ty, true}, {FloatTy, true}});
//   // "_Z3maxDv4_ff"
//
// Pointers: address space n > 0 is written as the vendor qualifier "U3ASn"
// (clang's OpenCL form); const and volatile are read and dropped, so a name
// with them reads fine but cannot be written again.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_MANGLER_H
#define VX_INCLUDE_MANGLER_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class Function;
class LLVMContext;
class Module;
class Type;
class raw_ostream;
} // namespace llvm

namespace Mangler {

class SubstitutionTable;

// One parameter or return type. isSigned is true for every type but the
// unsigned integers and the pointers and vectors built on them.
struct TypeSignPair {
  llvm::Type *type = nullptr;
  bool isSigned = true;

  TypeSignPair() = default;
  TypeSignPair(llvm::Type *T, bool Signed) : type(T), isSigned(Signed) {}

  // Reads one parameter code from the front of Rest and advances Rest past
  // it. Subs holds the candidates of the name read so far and receives the
  // new ones. Struct names resolve in M ("struct.NAME", then "NAME"); the
  // type is null when there is no such struct or no module. On a code the
  // reader does not know, type is null and Ok() is false; Rest is then
  // left where the code started.
  TypeSignPair(llvm::LLVMContext &Ctx, SubstitutionTable &Subs,
               llvm::StringRef &Rest, const llvm::Module *M);

  // Vector -> element; pointer to vector -> pointer to element in the same
  // address space; anything else unchanged. Signedness stays.
  TypeSignPair GetScalar() const;

  bool Ok() const { return Readable; }

private:
  bool Readable = true;
};

// The substitution candidates of one name, in order of appearance: every
// struct name, vector, qualified type and pointer (not the builtin types).
// A pointee is always qualified by its address space, private included.
// "S_" names candidate 0, "S0_" candidate 1, "SA_" candidate 11.
class SubstitutionTable {
public:
  struct Entry {
    llvm::Type *Ty = nullptr;
    bool Signed = true;
    unsigned AddressSpace = 0; // of a qualified type: what a pointer gets
    bool Qualified = false;
  };
  const Entry *get(unsigned Index) const {
    return Index < Entries.size() ? &Entries[Index] : nullptr;
  }
  void add(const Entry &E) { Entries.push_back(E); }
  unsigned size() const { return Entries.size(); }

private:
  llvm::SmallVector<Entry, 16> Entries;
};

// A mangled function name taken apart. A name that is not "_Z" + length +
// identifier (a nested "_ZN" name, a plain name) is the whole string with
// no parameters. A lone "v" is the empty parameter list.
struct DemangledName {
  llvm::StringRef name; // a view into the caller's string
  llvm::SmallVector<TypeSignPair, 16> params;
  // False when a parameter code could not be read; params then holds the
  // parameters before it.
  bool readable = true;

  DemangledName(llvm::LLVMContext &Ctx, llvm::StringRef Mangled,
                const llvm::Module *M);
};

// The code of one type, written in full (no substitutions).
llvm::raw_ostream &operator<<(llvm::raw_ostream &OS, const TypeSignPair &P);

// "_Z", the length, the name and the parameter codes with clang's
// substitutions; "v" for no parameters.
std::string MangleFnName(llvm::StringRef Name,
                         llvm::ArrayRef<TypeSignPair> Params);

// Declares Name(Params) returning Ret (void when Ret has no type) under its
// mangled name, or returns the function of that name when its type is the
// same; nounwind either way. Null when the module has a function of that
// name with another type.
llvm::Function *BuildFunction(llvm::Module &M, llvm::StringRef Name,
                              llvm::ArrayRef<TypeSignPair> Params,
                              TypeSignPair Ret);

} // namespace Mangler

#endif
