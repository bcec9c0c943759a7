//===- VxIntrinsics.cpp - The maker's intrinsic numbering -----------------===//
//
// The rows of VxIntrinsics.def are the only record of the numbers. Standard
// intrinsics are declared by LLVM with exactly the overload slots LLVM 14
// takes, whatever list a creator passes; the target's intrinsics are declared
// here, their names mangled as LLVM mangles overloaded names.
//
//===----------------------------------------------------------------------===//

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::kvt;

namespace {

// Links the maker's intrinsic numbers to LLVM's ids and to names, and declares the functions
// behind them. A declaration starts from its table row, whose shape says how to reduce the
// creator's types to overload slots; the slots then go to LLVM for standard intrinsics, or to a
// signature builder and the name mangler for the target's own. Lookups in the other direction use
// two maps built from the same rows on first use. The rows must stay in ascending order of number,
// because they are found by binary search.
const VxIntrinsicInfo IntrinsicTable[] = {
#define VX_INTRINSIC(Number, Enumerator, Name, LLVMID, Shape, Kind, Attrs)     \
  {kvt::Enumerator,                                                            \
   #Enumerator,                                                                \
   Name,                                                                       \
   Intrinsic::LLVMID,                                                          \
   VxOverloadShape::Shape,                                                     \
   VxOperandKind::Kind,                                                        \
   VxAttrSet::Attrs},
#include "platform/kvt/VxIntrinsics.def"
};

constexpr StringLiteral ZrcPrefix("llvm.zrc.");

//===----------------------------------------------------------------------===//
// Signatures of the target's intrinsics
//===----------------------------------------------------------------------===//

bool fitsKind(Type *T, VxOperandKind Kind) {
  switch (Kind) {
  case VxOperandKind::Int:
    return T->isIntOrIntVectorTy();
  case VxOperandKind::FP:
    return T->isFPOrFPVectorTy();
  case VxOperandKind::Any:
    return T->isIntOrIntVectorTy() || T->isFPOrFPVectorTy();
  }
  return false;
}

// A scalar counts as one lane, just like a vector of one element, which is why buildIsNaN also
// compares whether both types are vectors.
unsigned laneCount(Type *T) {
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return VT->getNumElements();
  return 1;
}

// The single slot type serves as the result and as every operand: three operands of float give
// float (float, float, float). As in the other builders, null means that the types do not fit, and
// declareZrc passes it on.
template <unsigned NumOperands>
FunctionType *buildSameType(LLVMContext &, ArrayRef<Type *> Tys,
                            VxOperandKind Kind) {
  Type *T = Tys[0];
  if (!fitsKind(T, Kind))
    return nullptr;
  SmallVector<Type *, 4> Params(NumOperands, T);
  return FunctionType::get(T, Params, false);
}

// This shape has no slots, so the type list is empty and must not be indexed.
FunctionType *buildFixed32(LLVMContext &C, ArrayRef<Type *>, VxOperandKind) {
  Type *I32 = Type::getInt32Ty(C);
  return FunctionType::get(I32, {I32}, false);
}

// Slot 0 is the result and slot 1 the pointer; the pointee is not compared with the result type.
FunctionType *buildLoadAlias(LLVMContext &, ArrayRef<Type *> Tys,
                             VxOperandKind) {
  if (!Tys[0]->isFirstClassType() || !Tys[1]->isPointerTy())
    return nullptr;
  return FunctionType::get(Tys[0], {Tys[1]}, false);
}

// Only the two pointers are overloaded. The i32 result and the trailing i32 operand are fixed and
// so do not appear in the mangled name.
FunctionType *buildAsyncCopy(LLVMContext &C, ArrayRef<Type *> Tys,
                             VxOperandKind) {
  if (!Tys[0]->isPointerTy() || !Tys[1]->isPointerTy())
    return nullptr;
  Type *I32 = Type::getInt32Ty(C);
  return FunctionType::get(I32, {Tys[0], Tys[1], I32}, false);
}

// Accepts 16 lanes of 32 bits, such as <16 x i32> or <16 x float>. Pointer elements are refused,
// since their primitive size is reported as 0.
bool isBurstVector(Type *T) {
  auto *VT = dyn_cast<FixedVectorType>(T);
  return VT && VT->getNumElements() == 16 &&
         VT->getElementType()->getPrimitiveSizeInBits() == 32;
}

FunctionType *buildBurstLoad(LLVMContext &C, ArrayRef<Type *> Tys,
                             VxOperandKind) {
  if (!isBurstVector(Tys[0]) || !Tys[1]->isPointerTy())
    return nullptr;
  Type *I32 = Type::getInt32Ty(C);
  return FunctionType::get(Tys[0], {Tys[1], I32, I32}, false);
}

// The stored vector is slot 1 but operand 3, behind the two i32 operands; the shape's Picks of 0
// and 3 reflect that.
FunctionType *buildBurstStore(LLVMContext &C, ArrayRef<Type *> Tys,
                              VxOperandKind) {
  if (!Tys[0]->isPointerTy() || !isBurstVector(Tys[1]))
    return nullptr;
  Type *I32 = Type::getInt32Ty(C);
  return FunctionType::get(Type::getVoidTy(C), {Tys[0], I32, I32, Tys[1]},
                           false);
}

// The result is one element of the operand type, so two <3 x float> operands give a float. A
// scalar passes the lane check as a vector of one.
FunctionType *buildDot(LLVMContext &, ArrayRef<Type *> Tys,
                       VxOperandKind Kind) {
  Type *V = Tys[0];
  if (!fitsKind(V, Kind) || laneCount(V) > 4)
    return nullptr;
  return FunctionType::get(V->getScalarType(), {V, V}, false);
}

// Result and operand must agree in shape: <4 x i1> goes with <4 x float> and i1 with float, while
// i1 with <1 x float> is refused.
FunctionType *buildIsNaN(LLVMContext &, ArrayRef<Type *> Tys, VxOperandKind) {
  Type *R = Tys[0], *T = Tys[1];
  if (!R->isIntOrIntVectorTy() || !T->isFPOrFPVectorTy() ||
      R->isVectorTy() != T->isVectorTy() || laneCount(R) != laneCount(T))
    return nullptr;
  return FunctionType::get(R, {T}, false);
}

// The result must have 32-bit integer elements; the packed value may be any floating-point scalar
// or vector.
FunctionType *buildPack(LLVMContext &C, ArrayRef<Type *> Tys, VxOperandKind) {
  Type *R = Tys[0], *V = Tys[1];
  if (!R->isIntOrIntVectorTy(32) || !V->isFPOrFPVectorTy())
    return nullptr;
  return FunctionType::get(R, {V, Type::getInt32Ty(C)}, false);
}

FunctionType *buildPtrAdd(LLVMContext &C, ArrayRef<Type *> Tys, VxOperandKind) {
  if (!Tys[0]->isPointerTy() || !Tys[1]->isPointerTy())
    return nullptr;
  return FunctionType::get(Tys[0], {Tys[1], Type::getInt32Ty(C)}, false);
}

// The mirror of buildPack, except that the packed word must be a scalar integer, of any width.
FunctionType *buildUnpack(LLVMContext &C, ArrayRef<Type *> Tys, VxOperandKind) {
  Type *R = Tys[0], *W = Tys[1];
  if (!R->isFPOrFPVectorTy() || !W->isIntegerTy())
    return nullptr;
  return FunctionType::get(R, {W, Type::getInt32Ty(C)}, false);
}

using SignatureBuilder = FunctionType *(*)(LLVMContext &, ArrayRef<Type *>,
                                           VxOperandKind);

// Ties an overload shape to the way its slots are filled and its signature is built.
struct ShapeInfo {
  VxOverloadShape Shape;
  unsigned NumSlots;
  // The operands whose types fill the slots when a creator passes one type
  // per operand.
  unsigned Picks[3];
  SignatureBuilder Build; // null for standard intrinsics
};

// Rows must follow the order of VxOverloadShape, since getShape indexes by the enum's value. Picks
// skips operands whose types are not overloaded: memset takes operands 0 and 2 and leaves out the
// i8 value, and the lifetime markers take the pointer behind the size.
const ShapeInfo ShapeTable[] = {
    {VxOverloadShape::None, 0, {}, nullptr},
    {VxOverloadShape::StdNone, 0, {}, nullptr},
    {VxOverloadShape::StdOne, 1, {0}, nullptr},
    {VxOverloadShape::StdMemTransfer, 3, {0, 1, 2}, nullptr},
    {VxOverloadShape::StdMemSet, 2, {0, 2}, nullptr},
    {VxOverloadShape::StdLifetime, 1, {1}, nullptr},
    {VxOverloadShape::Unary, 1, {0}, buildSameType<1>},
    {VxOverloadShape::Binary, 1, {0}, buildSameType<2>},
    {VxOverloadShape::Ternary, 1, {0}, buildSameType<3>},
    {VxOverloadShape::Quaternary, 1, {0}, buildSameType<4>},
    {VxOverloadShape::Fixed32, 0, {}, buildFixed32},
    {VxOverloadShape::LoadAlias, 2, {0, 1}, buildLoadAlias},
    {VxOverloadShape::AsyncCopy, 2, {0, 1}, buildAsyncCopy},
    {VxOverloadShape::BurstLoad, 2, {0, 1}, buildBurstLoad},
    {VxOverloadShape::BurstStore, 2, {0, 3}, buildBurstStore},
    {VxOverloadShape::Dot, 1, {0}, buildDot},
    {VxOverloadShape::IsNaN, 2, {0, 1}, buildIsNaN},
    {VxOverloadShape::Pack, 2, {0, 1}, buildPack},
    {VxOverloadShape::PtrAdd, 2, {0, 1}, buildPtrAdd},
    {VxOverloadShape::Unpack, 2, {0, 1}, buildUnpack},
};

const ShapeInfo &getShape(VxOverloadShape Shape) {
  const ShapeInfo &S = ShapeTable[static_cast<unsigned>(Shape)];
  // Checked only in builds with assertions; elsewhere a misplaced row would silently give a shape
  // another signature.
  assert(S.Shape == Shape && "shape table out of order");
  return S;
}

// Reduces a creator's list to the declaration's slots; false when the list
// cannot fill them.
bool pickOverloadTypes(const ShapeInfo &S, ArrayRef<Type *> Given,
                       SmallVectorImpl<Type *> &Slots) {
  // A list of exactly the slot count is taken as the slots themselves, and only a longer one as
  // one type per operand. For memset, {pointer, i64} is used as it is, while {pointer, i8, i64} is
  // reduced to the same two.
  if (Given.size() == S.NumSlots) {
    Slots.append(Given.begin(), Given.end());
  } else if (Given.size() > S.NumSlots) {
    for (unsigned I = 0; I != S.NumSlots; ++I) {
      // A list can be longer than the slots and still miss a picked operand: a burst store given
      // three types has no operand 3.
      if (S.Picks[I] >= Given.size())
        return false;
      Slots.push_back(Given[S.Picks[I]]);
    }
  } else {
    return false;
  }
  // Null entries are refused here, before a builder or the mangler dereferences them. An empty
  // slot list passes, as shapes without overloads need.
  return llvm::all_of(Slots, [](Type *T) { return T != nullptr; });
}

//===----------------------------------------------------------------------===//
// Names
//===----------------------------------------------------------------------===//

// LLVM's mangling of an overload type, as typed pointers spell it.
void mangleType(Type *Ty, std::string &Out) {
  // An i32 pointer in address space 1 becomes p1i32; an opaque one stops at p1, as it has no
  // pointee to spell.
  if (auto *PT = dyn_cast<PointerType>(Ty)) {
    Out += "p" + std::to_string(PT->getAddressSpace());
    if (!PT->isOpaque())
      mangleType(PT->getPointerElementType(), Out);
  } else if (auto *AT = dyn_cast<ArrayType>(Ty)) {
    Out += "a" + std::to_string(AT->getNumElements());
    mangleType(AT->getElementType(), Out);
  } else if (auto *ST = dyn_cast<StructType>(Ty)) {
    // A literal struct is spelled by its elements, so {i32, float} gives sl_i32f32s; an identified
    // one is spelled by its name alone. The closing s marks where a nested struct ends.
    if (ST->isLiteral()) {
      Out += "sl_";
      for (Type *E : ST->elements())
        mangleType(E, Out);
    } else {
      Out += "s_";
      if (ST->hasName())
        Out += ST->getName().str();
    }
    Out += "s";
  } else if (auto *FT = dyn_cast<FunctionType>(Ty)) {
    Out += "f_";
    mangleType(FT->getReturnType(), Out);
    for (Type *P : FT->params())
      mangleType(P, Out);
    if (FT->isVarArg())
      Out += "vararg";
    Out += "f";
  } else if (auto *VT = dyn_cast<VectorType>(Ty)) {
    // <4 x float> gives v4f32, and its scalable form nxv4f32.
    ElementCount EC = VT->getElementCount();
    if (EC.isScalable())
      Out += "nx";
    Out += "v" + std::to_string(EC.getKnownMinValue());
    mangleType(VT->getElementType(), Out);
  } else if (auto *IT = dyn_cast<IntegerType>(Ty)) {
    Out += "i" + std::to_string(IT->getBitWidth());
  } else {
    switch (Ty->getTypeID()) {
    case Type::VoidTyID:
      Out += "isVoid";
      break;
    case Type::MetadataTyID:
      Out += "Metadata";
      break;
    case Type::HalfTyID:
      Out += "f16";
      break;
    case Type::BFloatTyID:
      Out += "bf16";
      break;
    case Type::FloatTyID:
      Out += "f32";
      break;
    case Type::DoubleTyID:
      Out += "f64";
      break;
    case Type::X86_FP80TyID:
      Out += "f80";
      break;
    case Type::FP128TyID:
      Out += "f128";
      break;
    case Type::PPC_FP128TyID:
      Out += "ppcf128";
      break;
    case Type::X86_MMXTyID:
      Out += "x86mmx";
      break;
    case Type::X86_AMXTyID:
      Out += "x86amx";
      break;
    default:
      Out += "unknown";
      break;
    }
  }
}

// Standard names come from LLVM itself. No module is at hand here to number unnamed struct types,
// hence the variant of getName that does without one; the slots must not contain such types.
std::string buildName(const VxIntrinsicInfo &Row, ArrayRef<Type *> Slots) {
  if (Row.LLVMID != Intrinsic::not_intrinsic)
    return Slots.empty() ? Intrinsic::getName(Row.LLVMID).str()
                         : Intrinsic::getNameNoUnnamedTypes(Row.LLVMID, Slots);
  // Each slot adds a dot and its mangled type, so slots of float and an i32 pointer in address
  // space 1 append .f32.p1i32.
  std::string Name = Row.Name;
  for (Type *T : Slots) {
    Name += '.';
    mangleType(T, Name);
  }
  return Name;
}

// Holds only the target's names, without overload suffixes; getVxIntrinsicForName strips those
// while searching.
const StringMap<VxIntrinsic> &getZrcNameMap() {
  static const StringMap<VxIntrinsic> Map = [] {
    StringMap<VxIntrinsic> M;
    for (const VxIntrinsicInfo &Row : IntrinsicTable)
      if (StringRef(Row.Name).startswith(ZrcPrefix))
        M[Row.Name] = Row.Number;
    return M;
  }();
  return Map;
}

const DenseMap<unsigned, VxIntrinsic> &getIDMap() {
  static const DenseMap<unsigned, VxIntrinsic> Map = [] {
    DenseMap<unsigned, VxIntrinsic> M;
    for (const VxIntrinsicInfo &Row : IntrinsicTable)
      if (Row.LLVMID != Intrinsic::not_intrinsic)
        M[Row.LLVMID] = Row.Number;
    return M;
  }();
  return Map;
}

//===----------------------------------------------------------------------===//
// Declarations
//===----------------------------------------------------------------------===//

const Attribute::AttrKind PureAttrs[] = {
    Attribute::ReadNone, Attribute::NoUnwind, Attribute::WillReturn,
    Attribute::NoSync, Attribute::NoFree};
// Convergent forbids making a call depend on further conditions, which reading no memory alone
// would permit.
const Attribute::AttrKind PureConvergentAttrs[] = {
    Attribute::ReadNone, Attribute::NoUnwind, Attribute::WillReturn,
    Attribute::NoSync,   Attribute::NoFree,   Attribute::Convergent};
// ArgMemOnly limits the reads to memory reached through the pointer operands, so accesses to
// unrelated memory can still be moved across a call.
const Attribute::AttrKind ReadAttrs[] = {
    Attribute::ReadOnly,   Attribute::ArgMemOnly, Attribute::NoUnwind,
    Attribute::WillReturn, Attribute::NoSync,     Attribute::NoFree};
const Attribute::AttrKind WriteAttrs[] = {
    Attribute::WriteOnly,  Attribute::ArgMemOnly, Attribute::NoUnwind,
    Attribute::WillReturn, Attribute::NoSync,     Attribute::NoFree};
// Not nosync: the copy is shared by the work-group.
const Attribute::AttrKind CopyAttrs[] = {
    Attribute::ArgMemOnly, Attribute::NoUnwind, Attribute::WillReturn,
    Attribute::NoFree, Attribute::Convergent};

// WritesOp0ReadsOp1 adds what function attributes cannot express: which pointer operand is written
// and which is read.
struct AttrSetInfo {
  VxAttrSet Set;
  ArrayRef<Attribute::AttrKind> FnAttrs;
  bool WritesOp0ReadsOp1;
};

// Indexed by the value of VxAttrSet, so the order must match the enum. The first two sets add
// nothing; standard intrinsics get their attributes from LLVM when they are declared.
const AttrSetInfo AttrSetTable[] = {
    {VxAttrSet::FromLLVM, {}, false},
    {VxAttrSet::Unknown, {}, false},
    {VxAttrSet::P, PureAttrs, false},
    {VxAttrSet::PC, PureConvergentAttrs, false},
    {VxAttrSet::RD, ReadAttrs, false},
    {VxAttrSet::WR, WriteAttrs, false},
    {VxAttrSet::CP, CopyAttrs, true},
};

// Attributes are only added, never removed, so applying a set again to an existing declaration
// changes nothing.
void addAttributes(Function &F, VxAttrSet Set) {
  const AttrSetInfo &Info = AttrSetTable[static_cast<unsigned>(Set)];
  assert(Info.Set == Set && "attribute set table out of order");
  for (Attribute::AttrKind Kind : Info.FnAttrs)
    F.addFnAttr(Kind);
  if (Info.WritesOp0ReadsOp1) {
    F.addParamAttr(0, Attribute::WriteOnly);
    F.addParamAttr(1, Attribute::ReadOnly);
  }
}

Function *declareStandard(Module &M, const VxIntrinsicInfo &Row,
                          ArrayRef<Type *> Slots) {
  LLVMContext &C = M.getContext();
  FunctionType *FT = Intrinsic::getType(C, Row.LLVMID, Slots);
  // LLVM builds a type from anything it is given; refuse what its verifier
  // would reject.
  SmallVector<Intrinsic::IITDescriptor, 8> Descriptors;
  Intrinsic::getIntrinsicInfoTableEntries(Row.LLVMID, Descriptors);
  ArrayRef<Intrinsic::IITDescriptor> Remaining = Descriptors;
  SmallVector<Type *, 4> Matched;
  // The signature must match the descriptors, leave none over (matchIntrinsicVarArg returns true
  // on a mismatch) and yield exactly the given slots as its overload types.
  if (Intrinsic::matchIntrinsicSignature(FT, Remaining, Matched) !=
          Intrinsic::MatchIntrinsicTypes_Match ||
      Intrinsic::matchIntrinsicVarArg(FT->isVarArg(), Remaining) ||
      ArrayRef<Type *>(Matched) != Slots)
    return nullptr;
  std::string Name = Slots.empty()
                         ? Intrinsic::getName(Row.LLVMID).str()
                         : Intrinsic::getName(Row.LLVMID, Slots, &M, FT);
  // The name may already belong to a variable or to a function of another type. Such a module gets
  // null rather than a declaration that does not fit the caller's operands.
  if (GlobalValue *Existing = M.getNamedValue(Name)) {
    auto *F = dyn_cast<Function>(Existing);
    return F && F->getFunctionType() == FT ? F : nullptr;
  }
  return Intrinsic::getDeclaration(&M, Row.LLVMID, Slots);
}

Function *declareZrc(Module &M, const VxIntrinsicInfo &Row,
                     const ShapeInfo &Shape, ArrayRef<Type *> Slots) {
  // Rows that get here have no LLVM id, so their shape must be one with a builder; the standard
  // shapes hold null there.
  FunctionType *FT = Shape.Build(M.getContext(), Slots, Row.Kind);
  if (!FT)
    return nullptr;
  std::string Name = buildName(Row, Slots);
  Function *F = nullptr;
  // The lookup has to come before Function::Create, which would rename a second function of this
  // name, and the altered name might no longer be recognised.
  if (GlobalValue *Existing = M.getNamedValue(Name)) {
    F = dyn_cast<Function>(Existing);
    if (!F || F->getFunctionType() != FT)
      return nullptr;
  } else {
    F = Function::Create(FT, GlobalValue::ExternalLinkage, Name, M);
  }
  // Also on declarations read from text: what the library's passes conclude
  // from a call depends on them.
  addAttributes(*F, Row.Attrs);
  return F;
}

//===----------------------------------------------------------------------===//
// Attribute kinds
//===----------------------------------------------------------------------===//

struct AttrKindPair {
  // One attribute in both numberings; getLLVMAttrKind and getVxAttrKind search the same pairs from
  // either side.
  unsigned VendorKind;
  Attribute::AttrKind Kind;
};

const AttrKindPair AttrKindTable[] = {
    {2, Attribute::AlwaysInline}, {14, Attribute::NoAlias},
    {16, Attribute::NoCapture},   {17, Attribute::NoDuplicate},
    {19, Attribute::NoInline},    {26, Attribute::NoUnwind},
    {29, Attribute::ReadNone},    {30, Attribute::ReadOnly},
};

// LLVM intrinsics without a number of their own whose declarations of one
// type are exactly a target intrinsic, so calls of them translate as it.
struct AliasInfo {
  const char *FullName;
  VxIntrinsic Number;
};

// Full names, suffix included: the i32 form has an alias, whereas llvm.bitreverse.i64 finds none.
const AliasInfo AliasTable[] = {
    {"llvm.bitreverse.i32", zrc_bitrev},
};

VxIntrinsic getAlias(StringRef FullName) {
  for (const AliasInfo &A : AliasTable)
    if (FullName == A.FullName)
      return A.Number;
  return not_intrinsic;
}

// An alignment on the call site takes precedence over one on the callee's declaration. With
// neither, or with an indirect call that has no known callee, the answer is 1, which promises
// nothing.
Align paramAlign(const CallBase &CB, unsigned ArgNo) {
  if (MaybeAlign A = CB.getParamAlign(ArgNo))
    return *A;
  if (const Function *F = CB.getCalledFunction())
    if (MaybeAlign A = F->getParamAlign(ArgNo))
      return *A;
  return Align(1);
}

} // namespace

ArrayRef<VxIntrinsicInfo> kvt::getVxIntrinsicTable() { return IntrinsicTable; }

const VxIntrinsicInfo *kvt::getVxIntrinsicInfo(VxIntrinsic V) {
  // Finds the first row whose number is not below V. With rows 3, 5 and 9, a search for 6 stops at
  // 9, and the comparison after it turns that into null.
  const VxIntrinsicInfo *It =
      llvm::partition_point(IntrinsicTable, [V](const VxIntrinsicInfo &Row) {
        return Row.Number < V;
      });
  if (It == std::end(IntrinsicTable) || It->Number != V)
    return nullptr;
  return It;
}

// Ids without a row also give not_intrinsic. Callers test the result as a condition and then try
// the aliases, so not_intrinsic has to remain zero.
VxIntrinsic kvt::getVxIntrinsicForID(Intrinsic::ID ID) {
  if (ID == Intrinsic::not_intrinsic)
    return not_intrinsic;
  const auto &Map = getIDMap();
  auto It = Map.find(ID);
  return It == Map.end() ? not_intrinsic : It->second;
}

VxIntrinsic kvt::getVxIntrinsicForName(StringRef Name) {
  if (!Name.startswith("llvm."))
    return not_intrinsic;
  if (!Name.startswith(ZrcPrefix)) {
    // LLVM's lookup copes with overload suffixes by itself, so only the target's names need the
    // prefix search below.
    if (VxIntrinsic V = getVxIntrinsicForID(Function::lookupIntrinsicID(Name)))
      return V;
    return getAlias(Name);
  }
  // Overload suffixes contain no known name, so the longest known prefix
  // ending at a dot is the intrinsic.
  const StringMap<VxIntrinsic> &Map = getZrcNameMap();
  StringRef Prefix = Name;
  while (Prefix.size() > ZrcPrefix.size()) {
    auto It = Map.find(Prefix);
    if (It != Map.end())
      return It->second;
    // From llvm.zrc.x.y.i32 the search falls back to llvm.zrc.x.y and then to llvm.zrc.x. If that
    // is unknown too, its last dot is at index 8, inside the 9 characters of the prefix, and the
    // search ends.
    size_t Dot = Prefix.rfind('.');
    if (Dot == StringRef::npos || Dot < ZrcPrefix.size())
      break;
    Prefix = Prefix.take_front(Dot);
  }
  return not_intrinsic;
}

VxIntrinsic kvt::getVxIntrinsic(const Function *F) {
  if (!F || !F->isIntrinsic())
    return not_intrinsic;
  // isIntrinsic goes by the llvm. prefix, so the target's functions pass it although LLVM has no
  // id for them; they are resolved by name further down. A function LLVM does know needs no name
  // parsing unless its id has no row.
  if (Intrinsic::ID ID = F->getIntrinsicID()) {
    if (VxIntrinsic V = getVxIntrinsicForID(ID))
      return V;
    return getAlias(F->getName());
  }
  if (F->getName().startswith(ZrcPrefix))
    return getVxIntrinsicForName(F->getName());
  return not_intrinsic;
}

VxIntrinsic kvt::getVxIntrinsic(const CallBase &CB) {
  // An indirect call has no called function, and the null pointer gives not_intrinsic.
  return getVxIntrinsic(CB.getCalledFunction());
}

// The target's own intrinsics and unknown numbers both give Intrinsic::not_intrinsic, so this
// result alone cannot tell them apart.
Intrinsic::ID kvt::getLLVMIntrinsicID(VxIntrinsic V) {
  const VxIntrinsicInfo *Row = getVxIntrinsicInfo(V);
  return Row ? Row->LLVMID : Intrinsic::not_intrinsic;
}

StringRef kvt::getVxIntrinsicBaseName(VxIntrinsic V) {
  const VxIntrinsicInfo *Row = getVxIntrinsicInfo(V);
  return Row ? StringRef(Row->Name) : StringRef();
}

bool kvt::isZrcIntrinsic(VxIntrinsic V) {
  // An unknown number has an empty base name, which cannot start with the prefix, so the answer is
  // false.
  return getVxIntrinsicBaseName(V).startswith(ZrcPrefix);
}

StringRef kvt::getZrcIntrinsicPrefix() { return ZrcPrefix; }

std::string kvt::getVxIntrinsicName(VxIntrinsic V,
                                    ArrayRef<Type *> OverloadTys) {
  const VxIntrinsicInfo *Row = getVxIntrinsicInfo(V);
  if (!Row || !*Row->Name)
    return std::string();
  // Reserved numbers keep their bare name: it is all a call of one can have.
  if (Row->Shape == VxOverloadShape::None)
    return Row->Name;
  SmallVector<Type *, 4> Slots;
  // Types are picked but not checked against the signature, so a target intrinsic can get a name
  // here for types that getOrDeclareVxIntrinsic refuses. An empty string means that there is no
  // name to give.
  if (!pickOverloadTypes(getShape(Row->Shape), OverloadTys, Slots))
    return std::string();
  return buildName(*Row, Slots);
}

Function *kvt::getOrDeclareVxIntrinsic(Module &M, VxIntrinsic V,
                                       ArrayRef<Type *> OverloadTys) {
  const VxIntrinsicInfo *Row = getVxIntrinsicInfo(V);
  // Reserved numbers have a row but no signature, so there is nothing to declare.
  if (!Row || Row->Shape == VxOverloadShape::None)
    return nullptr;
  const ShapeInfo &Shape = getShape(Row->Shape);
  SmallVector<Type *, 4> Slots;
  // 3.7 declared the lifetime markers on i8* without overload types.
  if (Row->Shape == VxOverloadShape::StdLifetime && OverloadTys.empty())
    Slots.push_back(Type::getInt8PtrTy(M.getContext()));
  else if (!pickOverloadTypes(Shape, OverloadTys, Slots))
    return nullptr;
  // Both paths return an existing declaration if its type fits, so repeated requests share one
  // function.
  if (Row->LLVMID != Intrinsic::not_intrinsic)
    return declareStandard(M, *Row, Slots);
  return declareZrc(M, *Row, Shape, Slots);
}

MaybeAlign kvt::getMemIntrinsicAlignment(const CallBase &CB) {
  // One alignment has to hold for both pointers, so the smaller counts: 16 for the destination and
  // 4 for the source give 4.
  if (isa<MemTransferInst>(CB))
    return std::min(paramAlign(CB, 0), paramAlign(CB, 1));
  if (isa<MemSetInst>(CB))
    return paramAlign(CB, 0);
  // None says that the call is not a memory intrinsic, unlike an alignment of 1, which says that
  // nothing better is known.
  return None;
}

Attribute::AttrKind kvt::getLLVMAttrKind(unsigned VendorKind) {
  for (const AttrKindPair &P : AttrKindTable)
    if (P.VendorKind == VendorKind)
      return P.Kind;
  // Kinds outside the table give Attribute::None, so a caller has to test for it before adding the
  // attribute.
  return Attribute::None;
}

unsigned kvt::getVxAttrKind(Attribute::AttrKind Kind) {
  for (const AttrKindPair &P : AttrKindTable)
    if (P.Kind == Kind)
      return P.VendorKind;
  // No pair uses 0, which leaves it free to mean that the maker's numbering has no counterpart
  // here.
  return 0;
}
