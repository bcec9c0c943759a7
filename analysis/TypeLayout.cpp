//===- TypeLayout.cpp - Type sizes, alignments and register formats -------===//
//
// The target's layout rules. They never consult LLVM's data layout: the
// generator, the lowerings and the IR passes must agree on one answer, and
// the target's answer differs from LLVM's for three-element vectors, i1,
// pointers by address space and struct rounding.
//
//===----------------------------------------------------------------------===//

#include "utility/TypeLayout.h"

#include "GLCommonTypes.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalValue.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/ErrorHandling.h"

#include <numeric>

using namespace llvm;

namespace {

// Registers per pointer for the fixed-size address spaces; 0 marks the ones
// whose width the target gives (SetTargetPointerRegs).
const unsigned PointerRegsByAS[] = {0, 0, 0, 0, 3, 2};

// The width the target gave the calling thread; 64-bit until it does.
thread_local unsigned TargetPointerRegs = 2;

// Address spaces whose pointers carry their pointee in registers.
struct ASRange {
  // Both ends are inclusive, so {11, 16} covers 16 itself.
  unsigned First, Last;
};
const ASRange PointeeHoldingAS[] = {{6, 7}, {11, 16}};

struct IntFormatRow {
  unsigned Key; // bit width or byte size
  agVX_REGFORMAT Signed, Unsigned;
};

// A 64-bit integer gets a 32-bit format because it is held as two registers. Width 33 maps to the
// unsigned format whichever signedness is asked for.
const IntFormatRow IntFormatsByWidth[] = {
    {1, VXFMT_S32, VXFMT_U32},  {8, VXFMT_S8, VXFMT_U8},
    {16, VXFMT_S16, VXFMT_U16}, {24, VXFMT_S32, VXFMT_U32},
    {32, VXFMT_S32, VXFMT_U32}, {33, VXFMT_U32, VXFMT_U32},
    {64, VXFMT_S32, VXFMT_U32},
};

const IntFormatRow IntFormatsBySize[] = {
    {1, VXFMT_S8, VXFMT_U8},   {2, VXFMT_S16, VXFMT_U16},
    {3, VXFMT_S32, VXFMT_U32}, {4, VXFMT_S32, VXFMT_U32},
    {8, VXFMT_S32, VXFMT_U32},
};

// Indexed by format code; 0 where a format has no size.
const unsigned RegFormatBytes[] = {4, 2, 0, 0, 4, 4, 2, 2, 0, 1, 1};

// Only an exact key matches, with no rounding to the next row: width 48 finds nothing and yields
// VXFMT_UNTYPED.
agVX_REGFORMAT lookupIntFormat(ArrayRef<IntFormatRow> Rows, unsigned Key,
                               bool Signed) {
  for (const IntFormatRow &Row : Rows)
    if (Row.Key == Key)
      return Signed ? Row.Signed : Row.Unsigned;
  return VXFMT_UNTYPED;
}

bool holdsPointee(unsigned AS) {
  for (const ASRange &R : PointeeHoldingAS)
    if (AS >= R.First && AS <= R.Last)
      return true;
  return false;
}

// Alignments need not be powers of two, and types without a size report 0.
unsigned roundUp(unsigned Value, unsigned Align) {
  // Division is used instead of a bit mask because a three-register pointer aligns to 12 bytes:
  // roundUp(16, 12) is 27 / 12 * 12 = 24. A zero alignment leaves the value alone and avoids
  // dividing by zero.
  return Align ? (Value + Align - 1) / Align * Align : Value;
}

// Zero means no constraint, so the other operand is returned. For powers of two the result is
// simply the larger one, but 12 and 8 give 24.
unsigned leastCommonMultiple(unsigned A, unsigned B) {
  if (!A || !B)
    return A ? A : B;
  return std::lcm(A, B);
}

// GLSL images count one component, samplers one when multisampled and none
// otherwise. False when the type is neither.
bool getOpaqueComponents(const Type *T, unsigned &Count) {
  if (GLCommonTypes::IsImageType(T)) {
    Count = 1;
    return true;
  }
  bool MultiSample = false, Array = false, SignedInt = false, AnyInt = false,
       Shadow = false, Buffer = false;
  if (GLCommonTypes::IsUsedAsSampler(T, MultiSample, Array, SignedInt, AnyInt,
                                     Shadow, Buffer)) {
    // A count of 0 is a real answer for a sampler, so callers must test the return value and not
    // Count.
    Count = MultiSample ? 1 : 0;
    return true;
  }
  return false;
}

unsigned vectorLength(const Type *T) {
  return cast<VectorType>(T)->getElementCount().getKnownMinValue();
}

// The size a value takes once every padding byte is dropped.
unsigned trimmedByteSize(const Type *T) {
  // Sums the leaves without alignment. For {i8, <3 x float>} this gives 1 + 12 = 13, where
  // GetByteSizeOfType gives 32. TrimmedCopyConstant relies on it to skip as many bytes as it would
  // have written.
  if (auto *AT = dyn_cast<ArrayType>(T))
    return AT->getNumElements() * trimmedByteSize(AT->getElementType());
  if (auto *VT = dyn_cast<VectorType>(T))
    return vectorLength(VT) * trimmedByteSize(VT->getElementType());
  if (auto *ST = dyn_cast<StructType>(T)) {
    unsigned Size = 0;
    for (Type *E : ST->elements())
      Size += trimmedByteSize(E);
    return Size;
  }
  return Utility::GetByteSizeOfType(T, false);
}

// Bytes are taken by shifting, so the output order does not depend on the host. Bytes beyond the
// value's words are written as zero, and the returned pointer is where the next value goes.
uint8_t *writeLittleEndian(const APInt &V, unsigned Bytes, uint8_t *Out) {
  const uint64_t *Words = V.getRawData();
  unsigned NumWords = V.getNumWords();
  for (unsigned B = 0; B < Bytes; ++B) {
    unsigned W = B / 8;
    Out[B] = W < NumWords ? uint8_t(Words[W] >> (8 * (B % 8))) : 0;
  }
  return Out + Bytes;
}

// Looks for a scalar user that cannot work from the comparison result as it is. One such user is
// enough for true; no users at all gives false. Users producing vectors are ignored.
bool needsScalarBoolean(const Instruction *I,
                        SmallPtrSetImpl<const Instruction *> &Visited) {
  // Unreachable code may feed a logical operation to itself.
  if (!Visited.insert(I).second)
    return false;
  for (const Use &U : I->uses()) {
    const auto *User = cast<Instruction>(U.getUser());
    if (User->getType()->isVectorTy())
      continue;
    if (isa<SelectInst>(User)) {
      // Operand 0 is the condition, which a select consumes directly. As one of the two arms the
      // boolean is a value to be copied, so it has to exist as a scalar.
      if (U.getOperandNo() != 0)
        return true;
      continue;
    }
    if (isa<CastInst>(User)) {
      // Sign extension is the one cast accepted; a zext, for example, forces the scalar boolean.
      if (!isa<SExtInst>(User))
        return true;
      continue;
    }
    if (const auto *BO = dyn_cast<BinaryOperator>(User)) {
      unsigned Op = BO->getOpcode();
      if (Op == Instruction::And || Op == Instruction::Or ||
          Op == Instruction::Xor) {
        // A logical operation has no need of its own and passes on that of its users: an And
        // feeding only a conditional branch needs nothing. An operation already visited answers
        // false without losing a need, since a true found earlier has already ended the search.
        if (needsScalarBoolean(BO, Visited))
          return true;
        continue;
      }
      return true;
    }
    if (const auto *Br = dyn_cast<BranchInst>(User))
      if (Br->isConditional())
        continue;
    // Whatever was not accepted above, such as a store, call, phi or return, takes the boolean as
    // a value.
    return true;
  }
  return false;
}

} // namespace

// The result is in register components: five elements of <3 x float> make 5 * 4 = 20. An array
// size that is not a constant counts as one element.
unsigned Utility::GetAllocaNumElements(const AllocaInst &AI) {
  uint64_t Count = 1;
  if (const auto *C = dyn_cast<ConstantInt>(AI.getArraySize()))
    Count = C->getZExtValue();
  return static_cast<unsigned>(Count *
                               GetNumElements(AI.getAllocatedType(), false));
}

// Counts register components, not bytes, so i8 and float both count 1. NoPad3 reaches only a
// vector at the outermost level: <3 x float> gives 3 with it and 4 without, while [2 x <3 x
// float>] gives 8 either way.
unsigned Utility::GetNumElements(const Type *T, bool NoPad3) {
  if (auto *AT = dyn_cast<ArrayType>(T))
    return AT->getNumElements() * GetNumElements(AT->getElementType(), false);
  if (auto *VT = dyn_cast<VectorType>(T)) {
    unsigned N = vectorLength(VT);
    if (N == 3 && !NoPad3)
      N = 4;
    return N * GetNumElements(VT->getElementType(), false);
  }
  // Images and samplers have to be recognised before the struct and pointer cases, which would
  // otherwise count their members or the pointer's registers.
  if (T->isStructTy() || T->isPointerTy()) {
    unsigned Count;
    if (getOpaqueComponents(T, Count))
      return Count;
  }
  if (auto *ST = dyn_cast<StructType>(T)) {
    unsigned Count = 0;
    for (Type *E : ST->elements())
      Count += GetNumElements(E, ST->isPacked());
    return Count;
  }
  if (auto *PT = dyn_cast<PointerType>(T)) {
    // A function pointer stands for the value the function returns, so it takes that type's
    // component count.
    if (auto *FT = dyn_cast<FunctionType>(PT->getPointerElementType()))
      return GetNumElements(FT->getReturnType(), false);
    return PointerSizeInRegs(PT);
  }
  if (T->isDoubleTy() || T->isIntegerTy(64))
    return 2;
  return 1;
}

// Peels arrays and vectors into a multiplier, then sizes what is left. [3 x <3 x float>] gives 3 *
// 4 * 4 = 48 bytes.
unsigned Utility::GetByteSizeOfType(const Type *T, bool NoPad3) {
  unsigned Multiplier = 1;
  for (;;) {
    if (auto *AT = dyn_cast<ArrayType>(T)) {
      Multiplier *= AT->getNumElements();
      T = AT->getElementType();
    } else if (auto *VT = dyn_cast<VectorType>(T)) {
      unsigned N = vectorLength(VT);
      Multiplier *= (N == 3 && !NoPad3) ? 4 : N;
      T = VT->getElementType();
    } else {
      break;
    }
    // The caller's NoPad3 covers only the outermost level; vectors inside an array are always
    // padded to four.
    NoPad3 = false;
  }

  unsigned Size;
  if (auto *ST = dyn_cast<StructType>(T)) {
    if (ST->getNumElements() == 0)
      return 0;
    // The packed flag only decides whether three-element vectors after the
    // first element stay unpadded; alignment padding applies regardless.
    Type *First = ST->getElementType(0);
    // For {i8, i32, i16} the end offset goes 1, then 4 + 4 = 8, then 8 + 2 = 10, and the final
    // rounding to 4 makes the size 12.
    unsigned Offset = GetByteSizeOfType(First, false);
    unsigned StructAlign = GetAlignmentOfType(First);
    for (unsigned I = 1, E = ST->getNumElements(); I != E; ++I) {
      Type *Elt = ST->getElementType(I);
      unsigned EltAlign = GetAlignmentOfType(Elt);
      // The common multiple, not the maximum, keeps every member aligned when structs are laid end
      // to end: alignments 12 and 8 need a size that is a multiple of 24.
      StructAlign = leastCommonMultiple(StructAlign, EltAlign);
      Offset =
          roundUp(Offset, EltAlign) + GetByteSizeOfType(Elt, ST->isPacked());
    }
    Size = roundUp(Offset, StructAlign);
  } else if (auto *PT = dyn_cast<PointerType>(T)) {
    Size = 4 * PointerSizeInRegs(PT);
  } else if (T->isIntegerTy(1)) {
    // One bit divided by eight would give 0, yet a boolean occupies a whole byte.
    Size = 1;
  } else {
    Size = unsigned(T->getPrimitiveSizeInBits().getFixedSize() / 8);
  }
  return Size * Multiplier;
}

// An array aligns as its element and a struct as its most aligned member, with 1 for an empty
// struct. Anything else aligns to its own padded size, so <3 x float> aligns to 16.
unsigned Utility::GetAlignmentOfType(const Type *T) {
  while (auto *AT = dyn_cast<ArrayType>(T))
    T = AT->getElementType();
  if (auto *ST = dyn_cast<StructType>(T)) {
    unsigned Align = 1;
    for (Type *E : ST->elements())
      Align = std::max(Align, GetAlignmentOfType(E));
    return Align;
  }
  return GetByteSizeOfType(T, false);
}

unsigned Utility::GetStructElementOffset(const StructType *ST, unsigned Index) {
  assert(Index < ST->getNumElements() && "element index out of range");
  unsigned Offset = 0;
  for (unsigned I = 1; I <= Index; ++I) {
    unsigned End = Offset + GetByteSizeOfType(ST->getElementType(I - 1), false);
    // The end of the previous member is rounded up for the next one: in {i8, i32, i16}, index 2
    // starts at 8.
    Offset = roundUp(End, GetAlignmentOfType(ST->getElementType(I)));
  }
  return Offset;
}

// Offsets count register components with no alignment gaps: in {float, <3 x float>, i64}, index 2
// starts at 1 + 4 = 5. A pointer is indexed like an array of its pointee, and an index past a
// struct's end gives the struct's total.
unsigned Utility::GetRegisterOffset(const Type *T, unsigned Index) {
  if (Index == 0)
    return 0;
  if (auto *ST = dyn_cast<StructType>(T)) {
    unsigned Offset = 0;
    for (unsigned I = 0; I < Index && I < ST->getNumElements(); ++I)
      Offset += GetNumElements(ST->getElementType(I), false);
    return Offset;
  }
  if (auto *AT = dyn_cast<ArrayType>(T))
    return Index * GetNumElements(AT->getElementType(), false);
  if (auto *PT = dyn_cast<PointerType>(T))
    return Index * GetNumElements(PT->getPointerElementType(), false);
  // A lane of a vector starts after the components of the lanes before it.
  if (auto *VT = dyn_cast<VectorType>(T))
    return Index * GetNumElements(VT->getElementType(), false);
  return 0;
}

// This is an average over the components, padding included: {i8, i32} gives 8 / 2 = 4. Types with
// no components, such as an empty struct, give 0.
unsigned Utility::GetByteSizeOfElement(const Type *T) {
  unsigned Count = GetNumElements(T, false);
  return Count ? GetByteSizeOfType(T, false) / Count : 0;
}

// Gives the one component size shared by the whole type, or 0 when sizes differ or a gap would
// appear. {<2 x float>, float} gives 4; {float, <2 x float>} gives 0, because the vector would
// have to move from offset 4 to 8.
unsigned Utility::GetTypeSizeIfConsistent(const Type *T) {
  while (auto *AT = dyn_cast<ArrayType>(T)) {
    Type *E = AT->getElementType();
    unsigned Align = GetAlignmentOfType(E);
    if (!Align || GetByteSizeOfType(E, false) % Align)
      return 0;
    T = E;
  }
  if (auto *VT = dyn_cast<VectorType>(T))
    return GetByteSizeOfType(VT->getElementType(), false);
  auto *ST = dyn_cast<StructType>(T);
  if (!ST)
    return GetByteSizeOfType(T, false);
  // An opaque struct has no element list to read, so it must be turned away before element 0 is
  // fetched.
  if (ST->isOpaque() || ST->getNumElements() == 0)
    return 0;

  unsigned Size = GetTypeSizeIfConsistent(ST->getElementType(0));
  if (!Size)
    return 0;
  unsigned Offset = GetByteSizeOfType(ST->getElementType(0), false);
  for (unsigned I = 1, E = ST->getNumElements(); I != E; ++I) {
    Type *Elt = ST->getElementType(I);
    if (GetTypeSizeIfConsistent(Elt) != Size)
      return 0;
    unsigned Align = GetAlignmentOfType(Elt);
    // Offset is the unpadded end of the members so far. If it is not a multiple of the next
    // alignment, padding would be inserted, and the members no longer form one even run.
    if (Align && Offset % Align)
      return 0;
    Offset += GetByteSizeOfType(Elt, false);
  }
  return Size;
}

// Strips arrays, pointers and vectors in any nesting but stops at a struct, whose members have no
// single answer.
Type *Utility::GetPrimitiveType(Type *T) {
  for (;;) {
    if (auto *AT = dyn_cast<ArrayType>(T))
      T = AT->getElementType();
    else if (auto *PT = dyn_cast<PointerType>(T))
      T = PT->getPointerElementType();
    else if (auto *VT = dyn_cast<VectorType>(T))
      T = VT->getElementType();
    else
      return T;
  }
}

// Casting constness away only shares the loop above; the type is not modified.
const Type *Utility::GetPrimitiveType(const Type *T) {
  return GetPrimitiveType(const_cast<Type *>(T));
}

// Unlike GetPrimitiveType, this leaves vectors whole: [4 x <2 x float>] gives <2 x float>.
Type *Utility::GetArrayElementType(Type *T) {
  for (;;) {
    if (auto *AT = dyn_cast<ArrayType>(T))
      T = AT->getElementType();
    else if (auto *PT = dyn_cast<PointerType>(T))
      T = PT->getPointerElementType();
    else
      return T;
  }
}

const Type *Utility::GetArrayElementType(const Type *T) {
  return GetArrayElementType(const_cast<Type *>(T));
}

unsigned Utility::PointerSizeInRegs(const PointerType *PT) {
  unsigned AS = PT->getAddressSpace();
  // These spaces must be handled before the table lookup, which ends at space 5 and aborts beyond
  // it. A pointer in space 6 to <3 x float> takes 3 registers, as the pointee is counted unpadded.
  if (holdsPointee(AS))
    return GetNumElements(PT->getPointerElementType(), true);
  return PointerSizeInRegsForAS(AS);
}

unsigned Utility::PointerSizeInRegsForAS(unsigned AddrSpace) {
  if (AddrSpace >= array_lengthof(PointerRegsByAS))
    report_fatal_error("Unknown address space.");
  if (unsigned Regs = PointerRegsByAS[AddrSpace])
    return Regs;
  return TargetPointerRegs;
}

// Affects only the calling thread and only later queries. Each thread that lays out types has to
// set the width before its first query, or spaces 0 to 3 are sized at two registers.
void Utility::SetTargetPointerRegs(unsigned Regs) { TargetPointerRegs = Regs; }

agVX_REGFORMAT Utility::GetZRCFormat(const Type *T, bool Signed) {
  for (;;) {
    if (auto *FT = dyn_cast<FunctionType>(T))
      T = FT->getReturnType();
    else if (auto *AT = dyn_cast<ArrayType>(T))
      T = AT->getElementType();
    else if (auto *VT = dyn_cast<VectorType>(T))
      T = VT->getElementType();
    else if (auto *PT = dyn_cast<PointerType>(T)) {
      // Only a pointer to a function is followed further, to the return type. Any other pointer is
      // an address and is always VXFMT_S32, whatever Signed says.
      T = PT->getPointerElementType();
      if (!T->isFunctionTy())
        return VXFMT_S32;
    } else
      break;
  }
  if (T->isVoidTy() || T->isMetadataTy())
    return VXFMT_UNTYPED;
  if (T->isHalfTy())
    return VXFMT_F16;
  // A struct is treated as float without looking at its members, and a double uses the 32-bit
  // format for each of its two registers.
  if (T->isFloatTy() || T->isDoubleTy() || T->isStructTy())
    return VXFMT_F32;
  if (auto *IT = dyn_cast<IntegerType>(T))
    return lookupIntFormat(IntFormatsByWidth, IT->getBitWidth(), Signed);
  return VXFMT_UNTYPED;
}

agVX_REGFORMAT Utility::GetZRCIFormat(unsigned ByteSize, bool Signed) {
  return lookupIntFormat(IntFormatsBySize, ByteSize, Signed);
}

unsigned Utility::GetByteSizeOfRegFormat(const agVX_REGFORMAT &Format) {
  // Codes past the end of the table report 0, the same as formats listed without a size.
  return Format < array_lengthof(RegFormatBytes) ? RegFormatBytes[Format] : 0;
}

// Writes the constant with all padding dropped and returns the position after it, so calls chain
// through nested members. Skipped parts, including zeros and null pointers, are not written: the
// caller must supply a zeroed buffer of at least the trimmed size.
uint8_t *Utility::TrimmedCopyConstant(const Constant *C, uint8_t *Out) {
  // Addresses are resolved when the program is loaded, so globals and
  // expressions over them only reserve their bytes here.
  if (isa<GlobalValue>(C) || isa<ConstantExpr>(C) || isa<UndefValue>(C) ||
      isa<ConstantAggregateZero>(C) || isa<ConstantPointerNull>(C))
    return Out + trimmedByteSize(C->getType());
  if (isa<ConstantAggregate>(C)) {
    for (const Use &Op : C->operands())
      Out = TrimmedCopyConstant(cast<Constant>(Op.get()), Out);
    return Out;
  }
  // Arrays and vectors of simple numbers keep raw data and have no operands, so the loop above
  // would find nothing in them.
  if (auto *CDS = dyn_cast<ConstantDataSequential>(C)) {
    for (unsigned I = 0, E = CDS->getNumElements(); I != E; ++I)
      Out = TrimmedCopyConstant(CDS->getElementAsConstant(I), Out);
    return Out;
  }
  if (auto *CI = dyn_cast<ConstantInt>(C))
    return writeLittleEndian(CI->getValue(), GetByteSizeOfType(CI->getType()),
                             Out);
  // Each floating-point kind keeps its own bit pattern: a half is its 16-bit
  // pattern, not the low half of a float's.
  if (auto *CF = dyn_cast<ConstantFP>(C))
    return writeLittleEndian(CF->getValueAPF().bitcastToAPInt(),
                             GetByteSizeOfType(CF->getType()), Out);
  // Constants of other kinds still advance by their trimmed size, which keeps the members after
  // them in place.
  return Out + trimmedByteSize(C->getType());
}

bool Utility::NeedsScalarBooleanResult(const Instruction *I) {
  SmallPtrSet<const Instruction *, 8> Visited;
  return needsScalarBoolean(I, Visited);
}

// Follows the selects and phis behind V to the values they choose between, and holds only if each
// of those has a scalar type of the given width once pointers, arrays and vectors are stripped. A
// V that is neither select nor phi is refused at once.
bool Utility::ChoosesElementsOf(const Value *V, unsigned Bits) {
  if (!isa<SelectInst>(V) && !isa<PHINode>(V))
    return false;
  SmallPtrSet<const Value *, 8> Seen;
  SmallVector<const Value *, 8> Work = {V};
  while (!Work.empty()) {
    const Value *P = Work.pop_back_val();
    // Null and undef fit any width, so they cannot decide the answer. The Seen set ends the walk
    // when phis of a loop refer to each other.
    if (!Seen.insert(P).second || isa<ConstantPointerNull>(P) ||
        isa<UndefValue>(P))
      continue;
    if (const auto *S = dyn_cast<SelectInst>(P)) {
      Work.append({S->getTrueValue(), S->getFalseValue()});
    } else if (const auto *Phi = dyn_cast<PHINode>(P)) {
      Work.append(Phi->op_begin(), Phi->op_end());
    } else if (isa<BitCastInst>(P) || isa<AddrSpaceCastInst>(P)) {
      // The type before the cast is the one that counts: a float pointer cast to an i8 pointer is
      // still judged as 32 bits.
      Work.push_back(cast<Instruction>(P)->getOperand(0));
    } else {
      const Type *Prim = GetPrimitiveType(P->getType());
      if (!Prim || Prim->getPrimitiveSizeInBits() != Bits)
        return false;
    }
  }
  return true;
}
