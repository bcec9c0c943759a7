//===- VxIntrinsics.h - The maker's intrinsic numbering ---------*- C++ -*-===//
//
// The library identifies intrinsics by the numbers of the maker's LLVM build.
// Stock LLVM knows the standard ones under other ids and none of the target
// ones (a "llvm.zrc." declaration reports id 0), so every question of the
// form "which intrinsic is this call" and every declaration of an intrinsic
// goes through this layer.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_KVT_VXINTRINSICS_H
#define VX_PLATFORM_KVT_VXINTRINSICS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/Support/Alignment.h"

#include <cstdint>
#include <string>

namespace llvm {
class CallBase;
class Function;
class Module;
class Type;

namespace kvt {

enum VxIntrinsic : unsigned {
  not_intrinsic = 0,
#define VX_INTRINSIC(Number, Enumerator, ...) Enumerator = Number,
#include "platform/kvt/VxIntrinsics.def"
};

// Which overload types a declaration takes and how its type is built.
enum class VxOverloadShape : uint8_t {
  None,           // not declarable: role and signature unknown
  StdNone,        // standard, not overloaded
  StdOne,         // standard, one type (that of operand 0)
  StdMemTransfer, // standard: dst pointer, src pointer, length
  StdMemSet,      // standard: dst pointer, length (operands 0 and 2)
  StdLifetime,    // standard: the pointer (operand 1), i8* when none given
  Unary,          // T(T), overloaded on T
  Binary,         // T(T, T)
  Ternary,        // T(T, T, T)
  Quaternary,     // T(T, T, T, T)
  Fixed32,        // i32(i32), not overloaded
  LoadAlias,      // V(P); overloaded on (V, P)
  AsyncCopy,      // i32(Pdst, Psrc, i32 count); on (Pdst, Psrc)
  BurstLoad,      // <16 x T>(P, i32 count, i32 word offset); on (<16 x T>, P)
  BurstStore,     // void(P, i32 count, i32 word offset, <16 x T>); on (P, V)
  Dot,            // S(V, V), S the element type of V; on (V)
  IsNaN,          // R(T), R an integer type of T's lane count; on (R, T)
  Pack,           // R(V, i32 width); on (R, V)
  PtrAdd,         // P2(P, i32); on (P2, P)
  Unpack,         // <k x float>(W, i32 width); on (<k x float>, W)
};

// What T of a target intrinsic may be.
enum class VxOperandKind : uint8_t { Any, Int, FP };

// Function attributes of a target intrinsic's declaration.
enum class VxAttrSet : uint8_t {
  FromLLVM, // a standard intrinsic: LLVM's own
  Unknown,  // never declared
  P,        // readnone nounwind willreturn nosync nofree
  PC,       // P + convergent: reads other lanes
  RD,       // readonly argmemonly nounwind willreturn nosync nofree
  WR,       // writeonly argmemonly nounwind willreturn nosync nofree
  CP,       // argmemonly nounwind willreturn nofree convergent;
            // reads operand 1, writes operand 0
};

struct VxIntrinsicInfo {
  VxIntrinsic Number;
  const char *Enumerator;
  const char *Name; // without overload suffixes; empty when never named
  Intrinsic::ID LLVMID;
  VxOverloadShape Shape;
  VxOperandKind Kind;
  VxAttrSet Attrs;
};

// Every known number, sorted.
ArrayRef<VxIntrinsicInfo> getVxIntrinsicTable();
// The row of a number, or null.
const VxIntrinsicInfo *getVxIntrinsicInfo(VxIntrinsic V);

// The maker's number of an intrinsic declaration; 0 for ordinary functions
// and for LLVM intrinsics that have none. "llvm.bitreverse.i32" is the
// target's bit reverse (3498), other widths have no number.
VxIntrinsic getVxIntrinsic(const Function *F);
// The same for a call's direct callee.
VxIntrinsic getVxIntrinsic(const CallBase &CB);
// By name, overload suffixes allowed ("llvm.zrc.abs.v4f32", "llvm.ceil.f32").
VxIntrinsic getVxIntrinsicForName(StringRef Name);
// Only the intrinsics numbered whatever their types.
VxIntrinsic getVxIntrinsicForID(Intrinsic::ID ID);

// not_intrinsic for the target's own intrinsics.
Intrinsic::ID getLLVMIntrinsicID(VxIntrinsic V);
// "llvm.zrc.abs", "llvm.ceil"; empty for unknown or unnamed numbers.
StringRef getVxIntrinsicBaseName(VxIntrinsic V);
bool isZrcIntrinsic(VxIntrinsic V);
// The name prefix of every target intrinsic ("llvm.zrc.").
StringRef getZrcIntrinsicPrefix();

// The full name of a declaration overloaded on the given types. A list
// longer than the declaration's overload slots is read as one type per
// operand and only the slots are kept, so every creator gets the same name.
// Empty when the types do not fill the slots.
std::string getVxIntrinsicName(VxIntrinsic V, ArrayRef<Type *> OverloadTys);

// Declares the intrinsic (or returns the existing declaration) with the
// attributes the row gives; the lifetime markers default to i8*. Null when
// the number cannot be declared, the types do not fit its signature, or the
// module already has something else of that name.
Function *getOrDeclareVxIntrinsic(Module &M, VxIntrinsic V,
                                  ArrayRef<Type *> OverloadTys);

// The one alignment the memory intrinsics carried as an operand: the smaller
// of destination and source for copies and moves, the destination's for
// memset, 1 where no alignment is given. None for other calls.
MaybeAlign getMemIntrinsicAlignment(const CallBase &CB);

// The maker's attribute kinds by number; Attribute::None when the number has
// no counterpart, 0 back.
Attribute::AttrKind getLLVMAttrKind(unsigned VendorKind);
unsigned getVxAttrKind(Attribute::AttrKind Kind);

} // namespace kvt
} // namespace llvm

#endif
