//===- RSTypes.cpp - Recognising the RenderScript object types ------------===//

#include "analysis/RSTypes.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace {
// The struct named exactly Name, or Name followed by "." and a suffix.
bool isNamedObject(const Type *T, StringRef Name) {
  const auto *ST = dyn_cast_or_null<StructType>(T);
  if (!ST || ST->isLiteral() || !ST->hasName())
    return false;
  StringRef Own = ST->getName();
  if (!Own.consume_front(Name))
    return false;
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
