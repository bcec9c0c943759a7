//===- RefusedBuiltins.cpp - Why a kernel's built-in call was refused -----===//

#include "RefusedBuiltins.h"

#include "Mangler.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

// Turns the library's log into one readable line per failed kernel and refused built-in. The
// mangled names behind this prefix are collected into a set, each failed kernel's call graph is
// walked for declarations, and a declaration found in the set is demangled, its parameters spelled
// as OpenCL C types, and given a reason chosen from its bare name.
const char NoLowering[] = "No lowering for ";

// OpenCL C's name of a parameter type.
std::string typeName(const Mangler::TypeSignPair &P) {
  Type *T = P.type;
  if (!T)
    return "?";
  if (auto *PT = dyn_cast<PointerType>(T)) {
    // Indexed by address space; 0, 4 and anything from 5 up print without a qualifier.
    static const char *const Spaces[] = {"", "__global ", "__constant ",
                                         "__local ", ""};
    unsigned AS = PT->getAddressSpace();
    // The pointee inherits the signedness, so an unsigned i32 pointer in address space 1 comes out
    // as "__global uint *".
    std::string Pointee = typeName(
        Mangler::TypeSignPair(PT->getPointerElementType(), P.isSigned));
    return (AS < 5 ? Spaces[AS] : "") + Pointee + " *";
  }
  std::string Lanes;
  // The lane count is kept aside and the element type named alone, then both are joined: an
  // unsigned <4 x i32> gives "uint" + "4".
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    Lanes = std::to_string(VT->getNumElements());
    T = VT->getElementType();
  }
  std::string Base;
  if (T->isHalfTy())
    Base = "half";
  else if (T->isFloatTy())
    Base = "float";
  else if (T->isDoubleTy())
    Base = "double";
  else if (T->isVoidTy())
    Base = "void";
  else if (T->isIntegerTy(1))
    Base = "bool";
  else if (auto *IT = dyn_cast<IntegerType>(T)) {
    // Widths other than 8, 16 and 64 fall through to "int".
    unsigned Bits = IT->getBitWidth();
    Base = Bits == 8    ? "char"
           : Bits == 16 ? "short"
           : Bits == 64 ? "long"
                        : "int";
    if (!P.isSigned)
      Base = "u" + Base;
  } else if (auto *ST = dyn_cast<StructType>(T)) {
    Base = ST->hasName() ? ST->getName().str() : "struct";
  } else {
    Base = "?";
  }
  return Base + Lanes;
}

// Why the target refuses a built-in it has no lowering for.
const char *refusal(StringRef Name) {
  if (Name.contains("sub_group"))
    return "sub-groups are not offered by this target";
  return "this target has no lowering for it";
}

// The declarations a kernel calls, directly or through its callees.
void calledDeclarations(const Function &Kernel,
                        SmallVectorImpl<const Function *> &Out) {
  // A function enters Seen once, which ends the walk on recursion and lists a declaration once
  // however often it is called.
  SmallPtrSet<const Function *, 16> Seen;
  SmallVector<const Function *, 16> Work = {&Kernel};
  Seen.insert(&Kernel);
  while (!Work.empty()) {
    const Function *F = Work.pop_back_val();
    for (const Instruction &I : instructions(*F)) {
      const auto *Call = dyn_cast<CallBase>(&I);
      // Indirect calls have no called function and are skipped; functions with a body are queued
      // so that their own calls are found too.
      const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
      if (!Callee || !Seen.insert(Callee).second)
        continue;
      if (Callee->isDeclaration())
        Out.push_back(Callee);
      else
        Work.push_back(Callee);
    }
  }
}

} // namespace

std::string vxtools::sourceCallName(const Module &M, StringRef Mangled) {
  if (!Mangled.startswith("_Z"))
    return Mangled.str();
  Mangler::DemangledName D(M.getContext(), Mangled, &M);
  std::string Out = D.name.str() + "(";
  for (size_t K = 0; K < D.params.size(); ++K)
    Out += (K ? ", " : "") + typeName(D.params[K]);
  // Parameters that could not all be read end in an ellipsis: "f(int, ...)", or "f(...)" when none
  // was.
  if (!D.readable)
    Out += D.params.empty() ? "..." : ", ...";
  return Out + ")";
}

std::vector<std::string>
vxtools::refusedBuiltinLines(const Module &M, ArrayRef<std::string> Failed,
                             ArrayRef<std::string> LogLines) {
  StringSet<> Refused;
  // The rest of the line after the prefix is taken as the name. sizeof counts the terminating
  // null, hence 17 - 1 = 16 characters dropped.
  for (const std::string &L : LogLines)
    if (StringRef(L).startswith(NoLowering))
      Refused.insert(StringRef(L).drop_front(sizeof(NoLowering) - 1));
  std::vector<std::string> Lines;
  if (Refused.empty())
    return Lines;
  for (const std::string &Name : Failed) {
    const Function *Kernel = M.getFunction(Name);
    if (!Kernel)
      continue;
    SmallVector<const Function *, 16> Callees;
    calledDeclarations(*Kernel, Callees);
    // Compared by mangled name, as logged, so overloads of one built-in stay distinct.
    for (const Function *Callee : Callees)
      if (Refused.count(Callee->getName())) {
        std::string Source = sourceCallName(M, Callee->getName());
        // Cut at the parenthesis so that a parameter's type name cannot sway the reason. Bare
        // points into Source, which has to outlive it.
        StringRef Bare =
            StringRef(Source).take_until([](char C) { return C == '('; });
        Lines.push_back("kernel '" + Name + "': " + Source +
                        " is not supported (" + refusal(Bare) + ")");
      }
  }
  return Lines;
}
