//===- OperandAllocation.cpp - Operands for LLVM values and constants -----===//
//
// Every translation obtains its operands here: the register an LLVM value
// lives in, immediates and static constants for constants, temporaries, and
// operands derived from operands (another format, width or channel, an
// element of a register array, a memory reference). Immediates and channel
// operands are cached so that repeated uses share one operand.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "GLCommonTypes.h"
#include "analysis/CoefficientUpdate.h"
#include "analysis/RSTypes.h"
#include "platform/kvt/VxFastMath.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Argument.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

//===----------------------------------------------------------------------===//
// Constants
//===----------------------------------------------------------------------===//

static bool getScalarBits(const Constant *C, uint32_t &Bits);

// The one constant that every element but undefined integer ones repeats.
static bool getRepeatedElementBits(const Constant *C, unsigned NumElements,
                                   uint32_t &Bits) {
  // LLVM constants are uniqued, so comparing pointers compares type and value. <5, undef, 5> of
  // i32 gives 5. An undefined float is not skipped, because getScalarBits gives it a NaN pattern
  // of its own.
  const Constant *Repeated = nullptr;
  for (unsigned K = 0; K < NumElements; ++K) {
    const Constant *E = C->getAggregateElement(K);
    // An element that cannot be extracted makes the whole constant unfit for an immediate.
    if (!E)
      return false;
    if (isa<UndefValue>(E) && !E->getType()->isFloatingPointTy())
      continue;
    if (Repeated && E != Repeated)
      return false;
    Repeated = E;
  }
  // All elements were undefined integers, or there were none, so zero is as good as any other
  // value.
  if (!Repeated) {
    Bits = 0;
    return true;
  }
  return getScalarBits(Repeated, Bits);
}

// Tries to express a constant as one 32-bit pattern that holds for all its components, which is
// what an immediate operand can carry. On false, Bits is not to be used, and GetValueOperand
// places the constant in the static range instead.
static bool getScalarBits(const Constant *C, uint32_t &Bits) {
  if (const auto *CI = dyn_cast<ConstantInt>(C)) {
    unsigned Width = CI->getBitWidth();
    if (Width == 64) {
      uint64_t V = CI->getZExtValue();
      // A 64-bit integer has two components that would both read the same pattern, so its halves
      // must match: 0 and -1 qualify, while 1 has halves 0 and 1 and does not.
      if ((V >> 32) != (V & 0xFFFFFFFFu))
        return false;
      Bits = static_cast<uint32_t>(V);
      return true;
    }
    if (Width > 32)
      return false;
    // Narrow integers are zero-extended, so an i8 of -1 becomes 0xFF.
    Bits = static_cast<uint32_t>(CI->getZExtValue());
    return true;
  }
  if (const auto *CF = dyn_cast<ConstantFP>(C)) {
    // Half-width floats keep their own bit pattern, so a half 1.0 gives 0x3C00 and the operand's
    // format has to say how to read it.
    if (CF->getType()->getPrimitiveSizeInBits() <= 16) {
      Bits = static_cast<uint32_t>(
          CF->getValueAPF().bitcastToAPInt().getZExtValue());
      return true;
    }
    APFloat F = CF->getValueAPF();
    bool Lost;
    F.convert(APFloat::IEEEsingle(), APFloat::rmTowardZero, &Lost);
    Bits = static_cast<uint32_t>(F.bitcastToAPInt().getZExtValue());
    return true;
  }
  // Undefined integers and pointers become 0, undefined floats a quiet NaN of their width: 0x7E00
  // for half and 0x7FC00000 for single precision.
  if (isa<UndefValue>(C)) {
    Type *T = C->getType()->getScalarType();
    if (!T->isFloatingPointTy()) {
      Bits = 0;
      return true;
    }
    if (T->getPrimitiveSizeInBits() <= 16) {
      Bits = static_cast<uint32_t>(APFloat::getQNaN(T->getFltSemantics())
                                       .bitcastToAPInt()
                                       .getZExtValue());
      return true;
    }
    Bits = 0x7FC00000u;
    return true;
  }
  // Null pointers give 0 here, but GetValueOperand intercepts them earlier, because some address
  // spaces use another null pattern.
  if (isa<ConstantAggregateZero>(C) || isa<ConstantPointerNull>(C)) {
    Bits = 0;
    return true;
  }
  if (const auto *CV = dyn_cast<ConstantVector>(C)) {
    // A true splat is settled at once. Otherwise the element-wise test still accepts vectors that
    // differ only in undefined integer lanes.
    if (const Constant *Splat = CV->getSplatValue())
      if (getScalarBits(Splat, Bits))
        return true;
    return getRepeatedElementBits(CV, CV->getNumOperands(), Bits);
  }
  // Covers arrays as well as vectors of plain data, so [4 x i32] filled with 7 also becomes a
  // single immediate.
  if (const auto *CDS = dyn_cast<ConstantDataSequential>(C))
    return getRepeatedElementBits(CDS, CDS->getNumElements(), Bits);
  return false;
}

bool llvm::GetConstantBits(const Constant *C, uint32_t &Bits) {
  return getScalarBits(C, Bits);
}

// Looks through structs, arrays and vectors for a pointer into private or local storage, address
// spaces 0 and 3. It does not follow pointers to the types they address.
bool llvm::HoldsOnChipPointer(const Type *T) {
  if (const auto *PT = dyn_cast<PointerType>(T))
    return PT->getAddressSpace() == 0 || PT->getAddressSpace() == 3;
  if (const auto *ST = dyn_cast<StructType>(T))
    return any_of(ST->elements(), HoldsOnChipPointer);
  if (const auto *AT = dyn_cast<ArrayType>(T))
    return HoldsOnChipPointer(AT->getElementType());
  if (const auto *VT = dyn_cast<VectorType>(T))
    return HoldsOnChipPointer(VT->getElementType());
  return false;
}

// In compute kernels offset 0 is a real place, since TranslateAlloca hands it to the first
// allocation, so a null on-chip pointer needs a pattern other than zero.
bool VarnexGenerator::hasOnesNull() const {
  return !isGraphicsModule() && !isRenderScriptModule();
}

// Only a plain pointer into space 0 or 3 gets the all-ones null. Aggregates and vectors of such
// pointers still answer 0 because of the isPointerTy test.
uint32_t VarnexGenerator::nullPattern(const Type *PointerTy) const {
  return hasOnesNull() && PointerTy->isPointerTy() &&
                 HoldsOnChipPointer(PointerTy)
             ? 0xFFFFFFFFu
             : 0;
}

// True when the pointer provably starts from an allocation, a global or a kernel argument. False
// only means unknown: the walk may end at a load or a choice between pointers.
bool VarnexGenerator::pointsIntoObject(const Value *P) const {
  const Value *Object = getUnderlyingObject(P);
  return isa<AllocaInst>(Object) || isa<GlobalVariable>(Object) ||
         isKernelArgument(Object);
}

bool VarnexGenerator::mayBeOnChipNull(const Value *P) const {
  // A zero null pattern makes this false at once, so the question arises only for on-chip pointers
  // in modules that use the all-ones null.
  return nullPattern(P->getType()) && !pointsIntoObject(P);
}

VarnexOperand *VarnexGenerator::GetImmediateOperand(uint32_t Pattern,
                                                    agVX_REGFORMAT Format) {
  // Slot refers into the cache, so filling it in also registers the operand. The same operand is
  // handed out for each later request with this pattern and format, so callers must derive a copy
  // rather than change it.
  VarnexOperand *&Slot = mImmediates[{Pattern, Format}];
  if (!Slot) {
    Slot = newOwnedOperand();
    Slot->RegisterType = VRT_Immediate;
    Slot->Format = Format;
    Slot->ComponentCount = 1;
    // The register field of an immediate carries the value itself, and the XXXX swizzle makes
    // every channel read it.
    Slot->Register = Pattern;
    Slot->Swizzle = VX_SWIZZLE_XXXX;
  }
  return Slot;
}

//===----------------------------------------------------------------------===//
// Formats
//===----------------------------------------------------------------------===//

agVX_REGFORMAT llvm::GetGLSLVariableFormat(Type *T, unsigned AddrSpace,
                                           unsigned FastMath, bool Signed) {
  // Only the type that is finally reached decides the format, so pointers and then arrays are
  // peeled off first.
  while (T->isPointerTy())
    T = T->getPointerElementType();
  // A struct element is represented by its first member, so an array of structs that begin with a
  // float is treated as float. An empty struct stays as it is and ends the loop.
  while (T->isArrayTy()) {
    Type *E = T->getArrayElementType();
    if (E->isVectorTy())
      E = cast<VectorType>(E)->getElementType();
    else if (auto *ST = dyn_cast<StructType>(E))
      E = ST->getNumElements() ? ST->getElementType(0) : E;
    else if (E->isArrayTy())
      E = E->getArrayElementType();
    // An array of scalars takes the scalar's format.
    T = E;
  }

  bool Relaxed = FastMath & kvt::VXFM_RelaxedPrecision;
  bool Multisample, Array, Kind1, AnyInteger, Shadow, Buffer;
  // The flags filled in by IsUsedAsSampler are read only after it has returned true. Samplers of
  // integers are left to the tests below.
  if (T->isFPOrFPVectorTy() || GLCommonTypes::IsMatrixType(T) ||
      (GLCommonTypes::IsUsedAsSampler(T, Multisample, Array, Kind1, AnyInteger,
                                      Shadow, Buffer) &&
       !AnyInteger))
    return Relaxed ? VXFMT_F16 : VXFMT_F32;
  if (T->isStructTy())
    return VXFMT_F32;

  Type *S = T->getScalarType();
  if (!S->isIntegerTy())
    return VXFMT_UNTYPED;
  unsigned Bits = S->getIntegerBitWidth();
  // A boolean takes a full 32-bit register whatever signedness was asked for.
  if (Bits == 1)
    return VXFMT_U32;
  unsigned Bytes = (Bits + 7) / 8;
  if (Signed) {
    // Address space 11 gets 16-bit formats for bytes, signed and unsigned alike. Integers of more
    // than two bytes fall to the 32-bit formats, so an i64 is described by its 32-bit components.
    if (Bytes == 1)
      return AddrSpace == 11 ? VXFMT_S16 : VXFMT_S8;
    return Bytes == 2 ? VXFMT_S16 : VXFMT_S32;
  }
  if (Bytes == 1) {
    if (AddrSpace == 11)
      return VXFMT_U16;
    return AddrSpace == 0 ? VXFMT_U8 : VXFMT_U8_GLSL;
  }
  return Bytes == 2 ? VXFMT_U16 : VXFMT_U32;
}

VarnexOperand *VarnexGenerator::RetypeOperand(VarnexOperand *Op,
                                              agVX_REGFORMAT Format) {
  // The format changes on a copy because the operand may be shared through a cache or the value
  // map. No instruction is emitted: the same register is merely read as another type, without
  // converting its bits.
  if (Op->Format == Format)
    return Op;
  VarnexOperand *Copy = copyOperand(Op);
  Copy->Format = Format;
  return Copy;
}

VarnexOperand *VarnexGenerator::SetOperandSignedness(VarnexOperand *Op,
                                                     bool Signed) {
  // Formats outside these pairs, such as the floats and VXFMT_U8_GLSL, have no counterpart here
  // and come back unchanged.
  static const agVX_REGFORMAT Pairs[][2] = {
      {VXFMT_S32, VXFMT_U32}, {VXFMT_S16, VXFMT_U16}, {VXFMT_S8, VXFMT_U8}};
  for (const auto &Pair : Pairs)
    if (Op->Format == Pair[0] || Op->Format == Pair[1])
      return RetypeOperand(Op, Pair[Signed ? 0 : 1]);
  return Op;
}

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

VarnexOperand *VarnexGenerator::FindValueOperand(const Value *V) const {
  auto It = mValueOperands.find(V);
  return It == mValueOperands.end() ? nullptr : It->second;
}

// Makes V share the register of Op. If V already has an operand, other instructions may refer to
// it, so the first component is copied there by an instruction. Use the returned operand, since it
// may not be Op.
VarnexOperand *VarnexGenerator::SetValueOperand(const Value *V,
                                                VarnexOperand *Op) {
  if (VarnexOperand *Existing = FindValueOperand(V)) {
    copyFirstComponent(Existing, Op);
    return Existing;
  }
  VarnexOperand *Copy = newOwnedOperand(*Op);
  // The copy carries V rather than the source's value, because later code reads element types and
  // address spaces through this field.
  Copy->Val = V;
  mValueOperands[V] = Copy;
  return Copy;
}

VarnexOperand *VarnexGenerator::NewTempOperandForType(Type *T, bool Signed) {
  return NewTempOperand(Utility::GetZRCFormat(T, Signed),
                        Utility::GetNumElements(T, false));
}

static bool isFloatingPointValue(const Value *V) {
  // Only instructions carry fast-math flags, and GetValueOperand casts the value to Instruction
  // after a true answer, so constants and arguments have to fail here.
  if (!isa<Instruction>(V))
    return false;
  if (V->getType()->isFPOrFPVectorTy())
    return true;
  // A floating-point comparison yields an integer type but can still carry the flags.
  return isa<FCmpInst>(V);
}

// True only for arguments of the kernel being generated; parameters of other functions answer
// false and live in ordinary temporaries.
bool VarnexGenerator::isKernelArgument(const Value *V) const {
  const auto *A = dyn_cast<Argument>(V);
  return A && mCurrentKernel && A->getParent() == mCurrentKernel;
}

// A by-value argument is the address of its bytes in memory, and so is
// every pointer into it.
bool VarnexGenerator::derivesFromByValArgument(const Value *V) const {
  if (!psCI || !mCurrentKernel)
    return false;
  const auto *A = dyn_cast_or_null<Argument>(psCI->GetOriginalPointer(V));
  return A && A->hasByValAttr() && isKernelArgument(A);
}

// Sets the pointer kind and component count of a pointer value's operand. The translations of
// loads and stores choose between on-chip and memory access by that kind.
void VarnexGenerator::choosePointerOperand(const Value *V,
                                           VarnexOperand &Op) const {
  chooseAddressKind(V, Op);
  // An offset is one component whatever the address width: a wider operand
  // would be copied whole with only its first component ever written.
  if (Op.PointerKind == VPK_Offset)
    Op.ComponentCount = 1;
}

void VarnexGenerator::chooseAddressKind(const Value *V,
                                        VarnexOperand &Op) const {
  Op.ComponentCount = pointerComponents();
  bool KernelArg = isKernelArgument(V);
  unsigned AddrSpace = V->getType()->getPointerAddressSpace();

  // A single known origin decides by itself. When there are several, all must be allocation
  // pointers, and finding none does not count as an allocation.
  if (isRenderScriptModule()) {
    // Pointers into an allocation are offsets whatever space they claim.
    bool IntoAllocation = false;
    if (const Value *Base = psCI->GetOriginalPointer(V)) {
      IntoAllocation = IsRSAllocationPointerType(Base->getType());
    } else {
      SmallVector<const Value *, 10> Bases;
      psCI->GetOriginalPointers(V, Bases);
      IntoAllocation = !Bases.empty();
      for (const Value *B : Bases)
        IntoAllocation &= IsRSAllocationPointerType(B->getType());
    }
    if (IntoAllocation) {
      Op.PointerKind = VPK_Offset;
      return;
    }
    // Replaces the space in the type by the decided one before the switch, matching what
    // addressSpaceOf reports for loads.
    AddrSpace = psCI->RSDecideAddressSpace(V);
  }

  switch (AddrSpace) {
  case 0:
    // Private pointers are offsets, except for kernel arguments and pointers into by-value
    // arguments, whose bytes stand in memory.
    Op.PointerKind =
        KernelArg || derivesFromByValArgument(V) ? VPK_Address : VPK_Offset;
    return;
  case 1:
    Op.PointerKind = VPK_Address;
    return;
  case 2: {
    const Value *Base = psCI ? psCI->GetOriginalPointer(V) : nullptr;
    // A pointer read from memory is an address: an offset into the static
    // constants is never stored (storing it spills the range), and a table
    // of addresses lives in memory.
    const auto *G = dyn_cast_or_null<GlobalVariable>(Base);
    if (isa_and_nonnull<LoadInst>(Base) ||
        (G && mProgramGlobalOffsets.count(G)))
      Op.PointerKind = VPK_Address;
    else if (Base && !isa<Argument>(Base))
      Op.PointerKind =
          psCI->RangeNeedsSpilling(Base) ? VPK_Address : VPK_Offset;
    else
      Op.PointerKind = VPK_Address;
    return;
  }
  case 3:
    Op.PointerKind = VPK_Offset;
    return;
  case 4:
    Op.PointerKind = VPK_Generic;
    // The first two components locate the data and the third holds the tag that emitGenericSwitch
    // tests.
    Op.ComponentCount = 3;
    return;
  case 5:
    Op.PointerKind = VPK_Address;
    // Two components even with 32-bit pointers, which is what hasTwoWordAddress expects of this
    // space in OpenCL.
    Op.ComponentCount = 2;
    return;
  case 7:
  case 11:
  case 12:
  case 13:
  case 14:
  case 15:
  case 16:
  case 24:
    Op.PointerKind = KernelArg ? VPK_Address : VPK_Offset;
    Op.ComponentCount = 1;
    return;
  default:
    Op.PointerKind = VPK_None;
    return;
  }
}

// Files whose counter ends each value operand at a register boundary.
static bool roundsAfterValue(unsigned File) {
  return File == GRF_Temporary || File == GRF_StaticConstant ||
         File == GRF_Argument || File == GRF_ImageState;
}

// Returns the operand of a value, allocating its register on first use. The value's kind picks the
// register file, its type the format and width, and the file's counter the register. Later calls
// find the recorded operand, and a different format or sign gives a derived view of the same
// register.
VarnexOperand *VarnexGenerator::GetValueOperand(const Value *V,
                                                agVX_REGFORMAT Format,
                                                uint32_t SignMode) {
  if (VarnexOperand *Op = FindValueOperand(V)) {
    // An explicit format takes precedence over the sign mode, and the recorded operand keeps the
    // format it was first given.
    if (Format != VXFMT_UNTYPED)
      return RetypeOperand(Op, Format);
    if (SignMode != SignKeep)
      return SetOperandSignedness(Op, SignMode == SignSigned);
    return Op;
  }

  bool Signed = SignMode != SignUnsigned;
  bool Graphics = isGraphicsModule();
  Type *T = V->getType();
  VarnexOperand Op;
  Op.Val = V;
  Op.Swizzle = VX_SWIZZLE_XYZW;
  Op.Format = Format == VXFMT_UNTYPED ? VXFMT_F32 : Format;
  unsigned File = GRF_Temporary;

  if (isa<BasicBlock>(V)) {
    File = GRF_Label;
    // Functions must be tested before constants, because an LLVM Function is also a Constant and
    // would otherwise land in the static constants.
    Op.ComponentCount = 1;
  } else if (const auto *F = dyn_cast<Function>(V)) {
    File = GRF_Label;
    if (F == mCurrentKernel) {
      // With a component count of zero the label counter does not advance, so functions with a
      // reserved register number use up no label.
      Op.ComponentCount = 0;
      Op.Register = VX_KERNEL_FUNCTION_REGISTER;
    } else if (CoefficientUpdate::isCoefficientUpdateTask(*F)) {
      Op.ComponentCount = 0;
      Op.Register = VX_COEFF_TASK_FUNCTION_REGISTER;
    } else {
      Op.ComponentCount = 1;
    }
  } else if (psCI && psCI->isImage(V)) {
    File = GRF_ImageState;
    Op.ComponentCount = 8;
    Op.Format = VXFMT_S32;
  } else if (const auto *C = dyn_cast<Constant>(V)) {
    if (Format == VXFMT_UNTYPED)
      Op.Format = Utility::GetZRCFormat(T, Signed);
    // Handled before the general constant test, which would turn every null pointer into 0, even
    // in spaces whose null is all ones.
    if (isa<ConstantPointerNull>(C))
      return GetImmediateOperand(nullPattern(T), Op.Format);
    uint32_t Bits;
    // Immediates are not entered in the value map. Their own cache already shares them by pattern
    // and format.
    if (GetConstantBits(C, Bits))
      return GetImmediateOperand(Bits, Op.Format);
    File = GRF_StaticConstant;
    Op.ComponentCount = Utility::GetNumElements(T, false);
    Op.Swizzle = GetWidthSwizzle(Op.ComponentCount);
  } else {
    // The load and its pointer name the same handle, so the request is passed on and nothing is
    // recorded for the load itself.
    if (loadsGraphicsHandle(V))
      return GetValueOperand(cast<LoadInst>(V)->getPointerOperand(), Format,
                             SignMode);
    if (isKernelArgument(V)) {
      if (!Graphics && psCI && psCI->isSampler(V))
        return GetSamplerOperand(V);
      File = Graphics ? GRF_Temporary : GRF_Argument;
    }
    if (!T->isPointerTy()) {
      Op.ComponentCount = Utility::GetNumElements(T, Graphics);
      if (Format == VXFMT_UNTYPED) {
        unsigned Dimension;
        bool SignedInteger, IsArray;
        if (!Graphics) {
          Op.Format = Utility::GetZRCFormat(T, Signed);
        } else if (GLCommonTypes::IsUsedAsImage(T, Dimension, SignedInteger,
                                                IsArray)) {
          Op.Format = SignedInteger ? VXFMT_S32 : VXFMT_F32;
        } else {
          unsigned FastMath = 0;
          if (isFloatingPointValue(V))
            FastMath = kvt::getVxFastMath(*cast<Instruction>(V));
          Op.Format = GetGLSLVariableFormat(T, 0, FastMath, Signed);
        }
      }
    } else {
      if (Format == VXFMT_UNTYPED)
        Op.Format = VXFMT_S32;
      // The kind of pointer can change the component count, so the swizzle is set only after this.
      choosePointerOperand(V, Op);
    }
    Op.Swizzle = GetWidthSwizzle(Op.ComponentCount);
  }

  const RegisterFileInfo &Info = GetRegisterFileInfo(File);
  uint32_t &Counter = mRegisterCounters[File];
  Op.RegisterType = Info.RegisterType;
  Op.Qualifier = Info.Qualifier;
  // Labels are numbered one by one, whereas the other files count components, four to a register.
  if (File == GRF_Label) {
    if (Op.ComponentCount)
      Op.Register = Counter;
  } else {
    // A one-component register operand may have left the counter inside a
    // register; a value never starts in one that is partly taken.
    if (roundsAfterValue(File))
      Counter = alignTo(Counter, 4);
    Op.Register = Counter / 4;
  }
  Counter += Op.ComponentCount;
  if (roundsAfterValue(File))
    Counter = alignTo(Counter, 4);

  VarnexOperand *Result = newOwnedOperand(Op);
  mValueOperands[V] = Result;
  // Only constants that did not fit an immediate get here, so the list holds exactly those whose
  // contents need register space.
  if (File == GRF_StaticConstant)
    mStaticConstants.push_back(Result);
  return Result;
}

//===----------------------------------------------------------------------===//
// Derived operands
//===----------------------------------------------------------------------===//

// Channels numbered from the start channel: one repeats it, two alternate,
// three (and none) fall back to the start, four or more run on.
static uint16_t deriveSwizzle(unsigned Start, unsigned Components) {
  unsigned Channels[4];
  switch (Components) {
  case 1:
    Channels[0] = Channels[1] = Channels[2] = Channels[3] = 0;
    break;
  case 2:
    Channels[0] = 0, Channels[1] = 1, Channels[2] = 0, Channels[3] = 1;
    break;
  case 0:
  case 3:
    Channels[0] = 0, Channels[1] = 1, Channels[2] = 2, Channels[3] = 0;
    break;
  default:
    Channels[0] = 0, Channels[1] = 1, Channels[2] = 2, Channels[3] = 3;
    break;
  }
  uint16_t Swizzle = 0;
  // Each channel takes three bits, the first one lowest, and wraps around within the register.
  // Start 1 with two components selects 1, 2, 1, 2, which encodes as 0x451.
  for (unsigned K = 0; K < 4; ++K)
    Swizzle |= ((Start + Channels[K]) % 4) << (3 * K);
  return Swizzle;
}

VarnexOperand *VarnexGenerator::ResizeOperand(VarnexOperand *Op,
                                              uint32_t Components,
                                              uint16_t Swizzle) {
  // The register stays the same and only the width and channel selection of the copy change. A
  // swizzle of 0 means derive one, so a selection of channel 0 four times, which also encodes as
  // 0, cannot be requested explicitly.
  VarnexOperand *Copy = copyOperand(Op);
  Copy->ComponentCount = Components;
  Copy->Swizzle =
      Swizzle ? Swizzle : deriveSwizzle(Op->startChannel() & 3, Components);
  return Copy;
}

VarnexOperand *VarnexGenerator::GetComponentOperand(VarnexOperand *Op,
                                                    unsigned Component) {
  // A one-component operand or an immediate stands for all its components, so it is returned for
  // any index. This lets a scalar immediate serve as a whole vector in the per-component copies.
  if (Op->isImmediate() || Op->ComponentCount == 1)
    return Op;
  return GetCachedComponentOperand(Op, Component);
}

VarnexOperand *VarnexGenerator::GetCachedComponentOperand(VarnexOperand *Op,
                                                          unsigned Component) {
  // The key is the operand's identity, not its contents. A cached component is a snapshot from the
  // first request and does not follow later changes to Op.
  VarnexOperand *&Slot = mComponentCache[{Op, Component}];
  if (Slot)
    return Slot;
  VarnexOperand *C = newOwnedOperand(*Op);
  C->ComponentCount = 1;
  unsigned Start = Op->startChannel() & 3;
  if (Op->RegisterType == VRT_Output14) {
    // One component per register.
    C->Register = Op->Register + Component;
    C->Swizzle = GetStartChannelSwizzle(Start);
  } else {
    // An operand that starts inside a register carries on into the next.
    unsigned Channel = Start + Component;
    C->Register = Op->Register + Channel / 4;
    C->Swizzle = GetStartChannelSwizzle(Channel % 4);
  }
  Slot = C;
  return C;
}

// The indexed operands built below take only temporaries as their index, so an index of another
// kind is moved into one first.
VarnexOperand *VarnexGenerator::copyIntoTemporary(VarnexOperand *Op) {
  VarnexOperand *Temp = NewTempOperand(Op->Format, 1);
  copyFirstComponent(Temp, Op);
  return Temp;
}

// The type a pointer-typed value addresses, through one pointer and one
// array level.
static Type *getAddressedType(const Value *V) {
  if (!V)
    return nullptr;
  Type *T = V->getType();
  // A pointer to [8 x i32] gives i32. Only one array level is removed, so nested arrays still give
  // an array.
  if (T->isPointerTy())
    T = T->getPointerElementType();
  if (T->isArrayTy())
    T = T->getArrayElementType();
  return T;
}

// Components per element behind an address: a vector's lanes (three count
// four), two per 64-bit lane or scalar.
uint32_t VarnexGenerator::GetMemoryElementWidth(Type *T) {
  if (!T)
    return 1;
  unsigned Lanes = 1;
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    // A <3 x i64> counts four lanes of two components, 8 in all, and a <4 x float> counts 4.
    // Structs, pointers and unknown types count 1.
    Lanes = VT->getNumElements() == 3 ? 4 : VT->getNumElements();
    T = VT->getElementType();
  } else if (!T->isIntegerTy() && !T->isFloatingPointTy()) {
    return 1;
  }
  return T->getPrimitiveSizeInBits() == 64 ? 2 * Lanes : Lanes;
}

// Builds a one-component operand for an element of a register array. Constant parts of the
// position are folded into the register and channel, while a run-time index stays attached as
// IndexOperand, with ElementWidth giving the components per index step.
VarnexOperand *VarnexGenerator::GetArrayElementOperand(VarnexOperand *Array,
                                                       VarnexOperand *Index,
                                                       uint32_t Offset,
                                                       agVX_REGFORMAT Format,
                                                       uint32_t Width) {
  VarnexOperand Op;
  if (isGraphicsModule()) {
    // In graphics code the index counts components, whatever width was passed, and the array may
    // begin inside a register, so its start channel is added.
    Width = 1;
    Op.RegisterType = Array->RegisterType;
    Offset += Array->startChannel() & 3;
  } else {
    Op.RegisterType = VRT_Banked;
    // The element's components as the range lays them out: a 64-bit lane
    // takes two, a three-element vector four lanes. Indexes count elements.
    if (Width == 0)
      Width = GetMemoryElementWidth(
          getAddressedType(Index && Index->Val ? Index->Val : Array->Val));
  }
  Op.Format = Format == VXFMT_UNTYPED ? Array->Format : Format;

  if (Index) {
    // The register field of an immediate is its value. Index 3 with width 4 and offset 1 gives
    // component 13, which is channel 1 of the third register after the start.
    if (Index->isImmediate())
      Offset += Width * Index->Register;
    else if (Index->isTemporary())
      Op.IndexOperand = Index;
    else
      Op.IndexOperand = copyIntoTemporary(Index);
  }

  Op.ComponentCount = 1;
  Op.Register = Array->Register + Offset / 4;
  Op.Swizzle = GetStartChannelSwizzle(Offset % 4);
  Op.PointerKind = Array->PointerKind;
  Op.Qualifier = Array->Qualifier;
  Op.ElementWidth = Width;
  return newOwnedOperand(Op);
}

VarnexOperand *VarnexGenerator::GetMemoryOperand(VarnexOperand *Address,
                                                 uint32_t Offset,
                                                 agVX_REGFORMAT Format,
                                                 uint32_t Width) {
  VarnexOperand Op;
  Op.RegisterType = VRT_Memory;
  // Local memory uses qualifier 1 unless the pointer leads back to an independent global with an
  // area of its own, whose number then replaces it.
  Op.Qualifier = 1;
  if (Address->Val && psCI) {
    const Value *Base = psCI->GetOriginalPointer(Address->Val);
    // An independent local global has its own shared-register area.
    const auto *G = dyn_cast_or_null<GlobalVariable>(Base);
    if (G && psCI->isPointerIndependent(G)) {
      auto It = mSharedRegisterLocals.find(G);
      if (It != mSharedRegisterLocals.end())
        Op.Qualifier = static_cast<uint8_t>(It->second);
    }
  }

  Type *Element = getAddressedType(Address->Val);
  if (Format == VXFMT_UNTYPED)
    Format = Element ? Utility::GetZRCFormat(Element, true) : VXFMT_S32;
  if (Width == 0)
    Width = GetMemoryElementWidth(Element);

  // A constant address needs no index register: it is scaled by the element width and added to the
  // component offset.
  if (Address->isImmediate())
    Offset += Width * Address->Register;
  else if (Address->isTemporary())
    Op.IndexOperand = Address;
  else
    Op.IndexOperand = copyIntoTemporary(Address);

  Op.Format = Format;
  Op.ComponentCount = 1;
  Op.Register = Offset / 4;
  Op.Swizzle = GetStartChannelSwizzle(Offset % 4);
  Op.ElementWidth = Width;
  return newOwnedOperand(Op);
}

// Refers to private storage by a register array and an index. A restricted allocation is picked
// out by the number TranslateAlloca gave it; all others leave the qualifier at its default and use
// the shared stack.
VarnexOperand *VarnexGenerator::GetPrivateMemoryOperand(VarnexOperand *Address,
                                                        agVX_REGFORMAT Format,
                                                        uint32_t Offset) {
  VarnexOperand Op;
  Op.RegisterType = VRT_RegisterArray;
  const Value *V = Address->Val;
  if (V && psCI && psCI->IsAllocaRestrict(V)) {
    const Value *Base = V;
    // The number is recorded under the allocation itself, so a pointer derived from it has to be
    // traced back before the lookup.
    if (!isa<AllocaInst>(V) && !isa<GlobalVariable>(V))
      Base = psCI->GetOriginalPointer(V);
    auto It = mPrivateArrays.find(Base);
    if (It != mPrivateArrays.end())
      Op.Qualifier = static_cast<uint8_t>(It->second);
  }
  if (Format == VXFMT_UNTYPED) {
    Type *Element = getAddressedType(V);
    Format = Element ? Utility::GetZRCFormat(Element, true) : VXFMT_S32;
  }
  Op.Format = Format;
  // Unlike the local-memory operand, a constant address is not folded into the offset but moved
  // into a temporary, so there is an index in every case.
  Op.IndexOperand =
      Address->isTemporary() ? Address : copyIntoTemporary(Address);
  Op.ComponentCount = 1;
  Op.Register = Offset / 4;
  Op.Swizzle = GetStartChannelSwizzle(Offset % 4);
  return newOwnedOperand(Op);
}

//===----------------------------------------------------------------------===//
// Samplers and images
//===----------------------------------------------------------------------===//

VarnexOperand *VarnexGenerator::GetSamplerOperand(const Value *V) {
  // Graphics code keeps the sampler and image of a value as a pair. Elsewhere each sampler gets
  // one operand on first use, and later calls return the same one.
  if (isGraphicsModule())
    return GetImageSamplerPair(V).first;
  VarnexOperand *&Slot = mSamplerOperands[V];
  if (!Slot)
    Slot = AllocateRegisterOperand(GRF_Sampler, VXFMT_F32, 1, V);
  return Slot;
}

VarnexOperand *VarnexGenerator::GetImageOperand(const Value *V) {
  if (isGraphicsModule())
    return GetImageSamplerPair(V).second;
  VarnexOperand *&Slot = mImageOperands[V];
  if (!Slot) {
    Slot = newOwnedOperand();
    Slot->Val = V;
    Slot->RegisterType = VRT_Image;
    Slot->Format = VXFMT_F32;
    Slot->ComponentCount = 1;
    Slot->Swizzle = VX_SWIZZLE_XYZW;
    // Images are numbered singly, so the counter is the register number and is not divided by four
    // as it is for values.
    Slot->Register = mRegisterCounters[GRF_Image]++;
  }
  return Slot;
}

VarnexOperand *VarnexGenerator::GetImageWriteOperand(const Value *Image) {
  // Cached per image, so repeated writes share one operand. It is taken from the same file as the
  // eight-component image values, one component at a time, which is a reason why GetValueOperand
  // aligns the counter before it places a value.
  VarnexOperand *&Slot = mImageWriteOperands[Image];
  if (!Slot)
    Slot = AllocateRegisterOperand(GRF_ImageState, VXFMT_U32, 1);
  return Slot;
}
