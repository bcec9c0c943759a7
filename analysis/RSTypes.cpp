//===- RSTypes.cpp - Recognising the RenderScript object types ------------===//

#include "analysis/RSTypes.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {
// The struct named exactly Name, or Name followed by "." and a suffix.
bool isNamedObject(const Type *T, StringRef Name) {
  const auto *ST = dyn_cast_or_null<StructType>(T);
  // Literal structs have no name and asking one for it asserts, so that test comes before the name
  // is read. Null and non-struct types stop here too, which lets the predicates built on this take
  // either.
  if (!ST || ST->isLiteral() || !ST->hasName())
    return false;
  StringRef Own = ST->getName();
  if (!Own.consume_front(Name))
    return false;
  // With "struct.rs_allocation.1" the remainder is ".1" and matches; "struct.rs_allocation_x"
  // leaves "_x" and does not.
  return Own.empty() || Own.front() == '.';
}
} // namespace

bool IsRSAllocationType(const Type *T) {
  return isNamedObject(T, "struct.rs_allocation");
}

bool IsRSSamplerType(const Type *T) {
  return isNamedObject(T, "struct.rs_sampler");
}

bool IsRSElementType(const Type *T) {
  return isNamedObject(T, "struct.rs_element");
}

bool IsRSScriptType(const Type *T) {
  return isNamedObject(T, "struct.rs_script");
}

bool IsRSAllocationPointerType(const Type *T) {
  const auto *PT = dyn_cast_or_null<PointerType>(T);
  return PT && IsRSAllocationType(PT->getPointerElementType());
}

namespace {
bool pointsTo(const Type *T, bool (*Test)(const Type *)) {
  const auto *PT = dyn_cast_or_null<PointerType>(T);
  return PT && Test(PT->getPointerElementType());
}

// A global's own type is a pointer to what it holds, so this matches globals holding the object
// struct itself, not ones holding a pointer to it. The first match in module order wins, and its
// address space comes with the returned type.
PointerType *findObjectPointerType(const Module &M,
                                   bool (*Test)(const Type *)) {
  for (const GlobalVariable &G : M.globals())
    if (pointsTo(G.getType(), Test))
      return G.getType();
  return nullptr;
}
} // namespace

bool IsRSSamplerPointerType(const Type *T) {
  return pointsTo(T, IsRSSamplerType);
}

bool IsRSElementPointerType(const Type *T) {
  return pointsTo(T, IsRSElementType);
}

bool IsRSScriptPointerType(const Type *T) {
  return pointsTo(T, IsRSScriptType);
}

bool IsRSObjectPointerType(const Type *T) {
  return IsRSAllocationPointerType(T) || IsRSSamplerPointerType(T) ||
         IsRSElementPointerType(T) || IsRSScriptPointerType(T);
}

bool IsPointerToPointerType(const Type *T) {
  const auto *PT = dyn_cast_or_null<PointerType>(T);
  return PT && PT->getPointerElementType()->isPointerTy();
}

// The object structs are tested first because the general struct test below would claim them as
// RSKind_Struct. Null passes through those tests and must be caught before the first member call
// on T.
unsigned GetRSTypeKind(const Type *T) {
  if (IsRSAllocationType(T))
    return RSKind_Allocation;
  if (IsRSSamplerType(T))
    return RSKind_Sampler;
  if (IsRSElementType(T))
    return RSKind_Element;
  if (IsRSScriptType(T))
    return RSKind_Script;
  if (!T)
    return RSKind_Other;
  if (T->isPointerTy())
    return RSKind_Pointer;
  if (T->isVectorTy())
    return RSKind_Vector;
  if (T->isArrayTy())
    return RSKind_Array;
  if (T->isStructTy())
    return RSKind_Struct;
  // Integers of any width count as scalars, but double is not listed and reports RSKind_Other.
  if (T->isHalfTy() || T->isFloatTy() || T->isIntegerTy())
    return RSKind_Scalar;
  return RSKind_Other;
}

PointerType *FindRSAllocationPointerType(const Module &M) {
  return findObjectPointerType(M, IsRSAllocationType);
}

PointerType *FindRSSamplerPointerType(const Module &M) {
  return findObjectPointerType(M, IsRSSamplerType);
}

// Arguments 0 and 1 are the id and the text, so counting starts at 2. Values of <3 x float>, i64
// and a pointer give 3 + 2 + 1 = 6 words.
unsigned GetRSDebugValueWords(const CallInst &Call) {
  unsigned Words = 0;
  for (unsigned A = 2; A < Call.arg_size(); ++A) {
    Type *T = Call.getArgOperand(A)->getType();
    // A pointer counts as one word here even where GetNumElements would give its width in
    // registers. Passing true keeps a three-element vector at three words instead of four.
    Words += T->isPointerTy() ? 1 : Utility::GetNumElements(T, true);
  }
  return Words;
}
