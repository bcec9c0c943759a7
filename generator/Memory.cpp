//===- Memory.cpp - Loads, stores and private allocations -----------------===//
//
// Ordinary pointers go through the memory instructions, which move whole
// 32-bit words; values with parts narrower than a word are packed into
// words before a store and unpacked after a load. Pointers into on-chip
// storage (private arrays and stack, local memory, register arrays) are
// offsets and become indexed operands. A generic pointer carries its
// address space as a tag and is dispatched over it at run time.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/ErrorHandling.h"

#include <algorithm>

using namespace llvm;

namespace {

// A scalar part of a value: its first component and its place in memory.
struct Leaf {
  // Counted in 32-bit components from the start of the whole value, so a 64-bit part takes up two
  // of them.
  unsigned Component;
  // Counted from the start of the value in memory. Dividing by 4 gives the word that holds the
  // part, and the remainder gives its byte within that word.
  unsigned ByteOffset;
  // At most 4 for integer and floating-point parts of up to 64 bits, because collectLeaves splits
  // an 8-byte part into two entries.
  unsigned Bytes;
};

// Walks the type recursively and appends its scalar parts to Out in declaration order. Component
// and Byte are the position of T inside the outermost value, so callers start both at 0.
// PackVectorWords, UnpackVectorWords and needsRepacking all take their layout from this list,
// which keeps loads and stores in agreement.
void collectLeaves(Type *T, unsigned Component, unsigned Byte,
                   SmallVectorImpl<Leaf> &Out) {
  if (auto *ST = dyn_cast<StructType>(T)) {
    // Component and byte positions are looked up separately because they drift apart. In a struct
    // of an i8 and an i32 placed at byte 4, the two members can be neighbouring components
    // although three padding bytes lie between them.
    for (unsigned K = 0; K < ST->getNumElements(); ++K)
      collectLeaves(ST->getElementType(K),
                    Component + Utility::GetRegisterOffset(ST, K),
                    Byte + Utility::GetStructElementOffset(ST, K), Out);
    return;
  }
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    Type *E = AT->getElementType();
    unsigned Comps = Utility::GetNumElements(E);
    unsigned Size = Utility::GetByteSizeOfType(E);
    // The stride is Comps in components and Size in bytes. For an array of i16 with one component
    // per element, element 3 is component 3 but starts at byte 6.
    for (unsigned K = 0; K < AT->getNumElements(); ++K)
      collectLeaves(E, Component + K * Comps, Byte + K * Size, Out);
    return;
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    Type *E = VT->getElementType();
    unsigned Comps = Utility::GetNumElements(E);
    unsigned Size = Utility::GetByteSizeOfType(E);
    for (unsigned K = 0; K < VT->getNumElements(); ++K)
      collectLeaves(E, Component + K * Comps, Byte + K * Size, Out);
    return;
  }
  unsigned Bytes = Utility::GetByteSizeOfType(T);
  // Splitting here means the packing and unpacking loops only have to deal with parts that fit in
  // one word.
  if (Bytes == 8) {
    // A 64-bit value is two words, low word first.
    Out.push_back({Component, Byte, 4});
    Out.push_back({Component + 1, Byte + 4, 4});
    return;
  }
  Out.push_back({Component, Byte, Bytes});
}

// Whether the value's components are not simply its memory words in order:
// some part is narrower than a word, or padding moves a part.
bool needsRepacking(Type *T) {
  // Examples: <2 x i16> has its second part at component 1 but byte 2, so it needs repacking. <4 x
  // i32> has parts at bytes 0, 4, 8 and 12 for components 0 to 3 and can be moved as it stands. A
  // scalar i8 also answers true, since its one part is narrower than a word.
  SmallVector<Leaf, 16> Leaves;
  collectLeaves(T, 0, 0, Leaves);
  for (const Leaf &L : Leaves)
    if (L.Bytes < 4 || L.ByteOffset != 4 * L.Component)
      return true;
  return false;
}

// Gives 0xFF for one byte and 0xFFFF for two. Four bytes and up are handled apart because shifting
// a 32-bit value by 32 is undefined in C++.
uint32_t byteMask(unsigned Bytes) {
  return Bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * Bytes)) - 1;
}

// Translates an LLVM address space into the operand that the load instructions carry. Spaces 1, 4
// and 5 share code 3, the same code that the store paths write as a literal, so a change here has
// to be matched there.
uint32_t addressSpaceCode(unsigned AS) {
  switch (AS) {
  case 1:
  case 4:
  case 5:
    return 3;
  case 2:
    return 1;
  case 3:
    return 2;
  default:
    return 0;
  }
}

// TranslateLoad uses this to send a load through emitOnChipLoad, where onChipOperand finds the
// register array. Apart from space 2, these are the spaces that chooseAddressKind treats as
// one-component offsets unless the pointer is a kernel argument.
bool isRegisterArraySpace(unsigned AS) {
  return AS == 2 || AS == 7 || (AS >= 11 && AS <= 16) || AS == 24;
}
} // namespace

//===----------------------------------------------------------------------===//
// Addresses and the memory instructions
//===----------------------------------------------------------------------===//

unsigned VarnexGenerator::addressSpaceOf(const Value *Pointer) const {
  // For RenderScript the space written in the pointer type is not relied on; the analysis decides
  // it, as it does in chooseAddressKind.
  if (isRenderScriptModule() && psCI)
    return psCI->RSDecideAddressSpace(Pointer);
  return Pointer->getType()->getPointerAddressSpace();
}

// Tells whether the high word of an address is meaningful. With 32-bit pointers that is so only
// for non-atomic OpenCL accesses through address space 5, whose pointers chooseAddressKind gives
// two components. Pointer may be null when the operand stands for no LLVM value.
bool VarnexGenerator::hasTwoWordAddress(const Value *Pointer,
                                        bool Atomic) const {
  if (!hasPointers32())
    return true;
  return !Atomic && isOpenCLModule() && Pointer &&
         Pointer->getType()->isPointerTy() &&
         Pointer->getType()->getPointerAddressSpace() == 5;
}

// The memory instructions have a slot for the high word whatever the pointer width. An address of
// one component gets zero there even when TwoWords is set, because component would hand back its
// low word again.
VarnexOperand *VarnexGenerator::highWordOrZero(VarnexOperand *Address,
                                               bool TwoWords) {
  if (TwoWords && Address->ComponentCount >= 2)
    return component(Address, 1);
  return imm(0);
}

// Third is an element offset that may be negative and Words is the number of 32-bit words to read.
// The destination is left open: the caller sets Dest on the returned instruction once it knows
// whether the words can go straight to the result.
VarnexInst *VarnexGenerator::EmitMemoryLoad(VarnexOperand *Address,
                                            uint32_t Third, uint32_t Words,
                                            unsigned AddrSpace) {
  // The address space is tested besides the operand's value because Address may be a computed
  // temporary with no value attached, in which case hasTwoWordAddress cannot see that the space is
  // 5.
  bool Two = hasTwoWordAddress(Address->Val, false) ||
             (AddrSpace == 5 && isOpenCLModule());
  // The start is a signed element offset: a burst may begin before the
  // address it was formed around.
  return emit(VXOP_LOAD, {highWordOrZero(Address, Two), component(Address, 0),
                          imm(Third, VXFMT_S32),
                          imm(addressSpaceCode(AddrSpace)), imm(Words)});
}

// Takes data that is already laid out as memory words; emitGlobalStore does any packing first.
// Words counts 32-bit units, and narrower data is marked by the format of Data.
void VarnexGenerator::EmitMemoryStore(VarnexOperand *Address,
                                      VarnexOperand *Data, uint32_t Words) {
  // An immediate is a single component holding one pattern. For more than four words it is first
  // spread over a temporary with one component for each word, so that the store has real registers
  // to read.
  if (Words > 4 && Data->isImmediate()) {
    VarnexOperand *Wide = NewTempOperand(Data->Format, Words);
    copy(Wide, Data);
    Data = Wide;
  }
  bool Two = hasTwoWordAddress(Address->Val, false);
  emit(VXOP_STORE, {highWordOrZero(Address, Two), component(Address, 0),
                    imm(Words), imm(3), Data});
}

//===----------------------------------------------------------------------===//
// Words and elements
//===----------------------------------------------------------------------===//

unsigned VarnexGenerator::UnpackVectorWords(VarnexOperand *Elements,
                                            VarnexOperand *Words, Type *T,
                                            unsigned FirstElement,
                                            unsigned FirstWord) {
  // Elements has one component for each scalar part, while Words holds the raw memory image. The
  // two must not share registers, since an early result could overwrite a word that a later part
  // still has to be taken from.
  SmallVector<Leaf, 16> Leaves;
  collectLeaves(T, 0, 0, Leaves);
  for (const Leaf &L : Leaves) {
    VarnexOperand *Word = component(Words, FirstWord + L.ByteOffset / 4);
    // The result is written as unsigned so that the copy, shift and mask move bits without any
    // conversion, whatever format the element itself has.
    VarnexOperand *Out = RetypeOperand(
        component(Elements, FirstElement + L.Component), VXFMT_U32);
    if (L.Bytes >= 4) {
      copy(Out, Word);
      continue;
    }
    // For the second i8 of a word the shift is 8 and the mask 0xFF, so 0x44332211 yields 0x22.
    unsigned Shift = 8 * (L.ByteOffset % 4);
    emit(VXOP_LSHR, {Word, imm(Shift, VXFMT_S32)}, Out);
    // A part that ends at the top of its word needs no mask, because the logical shift has already
    // filled the upper bits with zeros. An i8 at byte 3 has shift 24, and 24 + 8 is 32.
    if (Shift + 8 * L.Bytes != 32)
      emit(VXOP_AND, {Out, imm(byteMask(L.Bytes))}, Out);
  }
  // Counts 32-bit parts, so a 64-bit element adds two.
  return Leaves.size();
}

unsigned VarnexGenerator::UnpackStructWords(VarnexOperand *Elements,
                                            VarnexOperand *Words, Type *T,
                                            unsigned FirstElement,
                                            unsigned FirstWord) {
  // collectLeaves already descends into structs, so the vector routine handles them unchanged.
  return UnpackVectorWords(Elements, Words, T, FirstElement, FirstWord);
}

// The inverse of UnpackVectorWords. It builds the memory words one after another, merging the
// parts that fall into each, and returns how many words it wrote. Elements are still being read
// while words are written, so the two operands must not overlap; emitGlobalStore passes a fresh
// temporary for Words.
unsigned VarnexGenerator::PackVectorWords(VarnexOperand *Elements,
                                          VarnexOperand *Words, Type *T,
                                          unsigned FirstElement,
                                          unsigned FirstWord) {
  SmallVector<Leaf, 16> Leaves;
  collectLeaves(T, 0, 0, Leaves);
  // Rounds up to whole words: 6 bytes give (6 + 3) / 4 = 2.
  unsigned Count = (Utility::GetByteSizeOfType(T, true) + 3) / 4;
  VarnexOperand *Scratch = NewTempOperand(VXFMT_U32, 1);
  for (unsigned W = 0; W < Count; ++W) {
    VarnexOperand *Word = component(Words, FirstWord + W);
    // Stays true until some part has been placed in this word. The first part is written directly
    // and the later ones are merged in, so the word needs no clearing beforehand.
    bool First = true;
    for (const Leaf &L : Leaves) {
      if (L.ByteOffset / 4 != W)
        continue;
      VarnexOperand *In = RetypeOperand(
          component(Elements, FirstElement + L.Component), VXFMT_U32);
      if (L.Bytes >= 4) {
        copy(Word, In);
        First = false;
        continue;
      }
      unsigned Shift = 8 * (L.ByteOffset % 4);
      // Later parts are prepared in Scratch so that what the word already holds survives until the
      // OR. For <2 x i8> of 0x11 and 0x22, the word starts as 0x11, Scratch becomes 0x22 and then
      // 0x2200, and the OR gives 0x2211.
      VarnexOperand *Into = First ? Word : Scratch;
      // The mask drops whatever the register holds above the narrow value, such as the sign bits
      // of a negative char, which would otherwise spill into the neighbouring parts.
      emit(VXOP_AND, {In, imm(byteMask(L.Bytes))}, Into);
      if (Shift)
        emit(VXOP_SHL, {Into, imm(Shift, VXFMT_S32)}, Into);
      if (!First)
        emit(VXOP_OR, {Word, Scratch}, Word);
      First = false;
    }
    // A word made up only of padding is zeroed, so the store does not write an uninitialized
    // register.
    if (First)
      copy(Word, imm(0));
  }
  return Count;
}

//===----------------------------------------------------------------------===//
// On-chip storage and generic pointers
//===----------------------------------------------------------------------===//

VarnexOperand *VarnexGenerator::getRegisterArrayFor(const Value *Pointer) {
  // Traces the pointer to the object it was derived from and returns the operand that holds that
  // object. A null result means no array is known; onChipOperand then fails the kernel.
  const Value *Base = psCI ? psCI->GetOriginalPointer(Pointer) : nullptr;
  // When the pointer was itself read from somewhere, the storage is identified by the place it was
  // read from, so the search goes on from there.
  if (const auto *LI = dyn_cast_or_null<LoadInst>(Base))
    Base = psCI->GetOriginalPointer(LI->getPointerOperand());
  if (const auto *G = dyn_cast_or_null<GlobalVariable>(Base)) {
    if (isGraphicsModule())
      return GetMappedGlobalOperand(G);
    // A constant global kept in registers lives in its static range, a
    // script value in the range the driver fills.
    if (VarnexOperand *Range = mConstantRanges.lookup(G))
      return Range;
    if (isRenderScriptModule())
      return GetGlobalOperand(G);
    return nullptr;
  }
  if (Base)
    return GetValueOperand(Base);
  return nullptr;
}

// Returns the set of spaces a pointer may refer to, as bits of ComputeInfo::PossibleAS. An empty
// answer for a generic pointer is widened to all three spaces, since otherwise emitGenericSwitch
// would emit no arm and the access would be lost.
unsigned VarnexGenerator::possibleSpaces(const Value *P) const {
  unsigned Bits = psCI ? psCI->getPossibleAS(P).bits() : 7u;
  if (!Bits && P->getType()->isPointerTy() &&
      P->getType()->getPointerAddressSpace() == 4)
    return 7u;
  return Bits;
}

// Emits a run-time switch over the tag of a generic pointer and calls Arm once for each possible
// space, between its CASE and BREAK, so code emitted by Arm lands in that case. Nothing is emitted
// when none of the three bits is set.
void VarnexGenerator::emitGenericSwitch(
    VarnexOperand *Pointer, unsigned Possible,
    function_ref<void(VarnexOperand *, unsigned)> Arm) {
  if (!(Possible & 7u))
    return;
  // Component 2 of a generic pointer is its tag: 3 for local, 0 for private and 1 for global.
  // emitGlobalGuarded compares with the same value 1, so the numbers have to change together.
  emit(VXOP_SWITCH, {component(Pointer, 2)});
  static const struct {
    unsigned Bit, Tag;
  } Cases[] = {{ComputeInfo::PossibleAS::Local, 3},
               {ComputeInfo::PossibleAS::Private, 0},
               {ComputeInfo::PossibleAS::Global, 1}};
  for (const auto &C : Cases) {
    if (!(Possible & C.Bit))
      continue;
    emit(VXOP_CASE, {imm(C.Tag)});
    Arm(Pointer, C.Tag);
    EmitNoOperandInst(mCurrentFunction, VXOP_BREAK);
  }
  // The default arm is empty: a tag outside the listed cases performs no access.
  EmitNoOperandInst(mCurrentFunction, VXOP_DEFAULT);
  EmitNoOperandInst(mCurrentFunction, VXOP_BREAK);
  EmitNoOperandInst(mCurrentFunction, VXOP_ENDSWITCH);
}

// Component K of the private, local or register-array storage at Address;
// null (with the kernel failed) when no register array holds the pointer.
VarnexOperand *VarnexGenerator::onChipOperand(const Value *Pointer,
                                              VarnexOperand *Address,
                                              unsigned AS,
                                              agVX_REGFORMAT Format, unsigned K,
                                              const char *Failure) {
  // Mind the argument order of the helpers: the private one takes the format before the component,
  // the others the component first. The trailing 0 asks them to work out the element width from
  // the pointer's type.
  if (AS == 0)
    return GetPrivateMemoryOperand(Address, Format, K);
  if (AS == 3)
    return GetMemoryOperand(Address, K, Format, 0);
  VarnexOperand *Array = getRegisterArrayFor(Pointer);
  if (!Array) {
    InvalidateKernel(Failure);
    return nullptr;
  }
  return GetArrayElementOperand(Array, Address, K, Format, 0);
}

// The bytes of one lane of the storage behind a pointer type: the scalar
// of its element after arrays and vectors; 0 for structs and others.
static unsigned valueLaneBytes(Type *T) {
  // A pointer to [8 x <4 x i16>] addresses lanes of 2 bytes. An i1 rounds up to one byte.
  while (T->isArrayTy() || T->isVectorTy())
    T = T->isArrayTy() ? T->getArrayElementType()
                       : cast<VectorType>(T)->getElementType();
  if (!T->isIntegerTy() && !T->isFloatingPointTy())
    return 0;
  return unsigned(T->getPrimitiveSizeInBits() + 7) / 8;
}

static unsigned laneBytes(Type *PtrTy) {
  return valueLaneBytes(PtrTy->getPointerElementType());
}

// On-chip storage keeps one component a lane of up to 32 bits, so an access
// through a cast between narrow and wider lanes (chars read as an int)
// would read other lanes than the bytes it names.
bool VarnexGenerator::reinterpretsOnChipLanes(const Value *Pointer,
                                              Type *Accessed) {
  unsigned Access =
      Accessed ? valueLaneBytes(Accessed) : laneBytes(Pointer->getType());
  // 64-bit lanes take two 32-bit components, so words and double words
  // mix; bytes and halves do not.
  auto Differs = [&](unsigned Lane) {
    // An i64 read through an i32 pointer has a smaller lane of 4 bytes and passes; an i32 read
    // through an i8 pointer has a smaller lane of 1 and is rejected.
    if (Lane == Access || std::min(Lane, Access) >= 4)
      return false;
    InvalidateKernel("Reinterpreting private or local memory between "
                     "elements of different sizes is not supported");
    return true;
  };
  // When the caller names the accessed type, it may already differ from the type of the pointer it
  // is used with, which the walk below would not notice because it starts with the pointer's
  // operand.
  if (Accessed && Access && laneBytes(Pointer->getType()) &&
      Differs(laneBytes(Pointer->getType())))
    return true;
  // An access size of 0, as for structs and pointers, skips the walk, since there is no lane size
  // to compare.
  for (const Value *V = Pointer; Access;) {
    bool Stepped = false;
    if (const auto *GEP = dyn_cast<GEPOperator>(V)) {
      V = GEP->getPointerOperand();
      Stepped = true;
    } else if (const auto *Cast = dyn_cast<BitCastOperator>(V)) {
      V = Cast->getOperand(0);
    } else {
      return false;
    }
    if (!V->getType()->isPointerTy())
      return false;
    // A choice between pointers (to_local's and to_private's NULL or the
    // pointer, as bytes) only names storage: what matters is the storage
    // it chooses from, unless an offset steps in its type.
    if (!Stepped && Utility::ChoosesElementsOf(V, 8 * Access))
      return false;
    // A struct or pointer element has no single lane size, so the walk ends there and the access
    // is accepted.
    unsigned Lane = laneBytes(V->getType());
    if (!Lane)
      return false;
    if (Differs(Lane))
      return true;
  }
  return false;
}

void VarnexGenerator::emitOnChipLoad(const LoadInst &I, VarnexOperand *R,
                                     VarnexOperand *Address, unsigned AS) {
  // Register arrays are not checked for lane sizes, only private and local storage.
  if ((AS == 0 || AS == 3) && reinterpretsOnChipLanes(I.getPointerOperand()))
    return;
  // A three-element vector's padding lane is not stored, and so not read:
  // it is zero, as in a vector built lane by lane, so that whole-vector
  // operations read only what was written.
  unsigned Read = R->ComponentCount;
  if (auto *VT = dyn_cast<FixedVectorType>(I.getType()))
    if (VT->getNumElements() == 3)
      Read = std::min(Read,
                      3 * Utility::GetNumElements(VT->getElementType(), false));
  for (unsigned K = Read; K < R->ComponentCount; ++K)
    copy(component(R, K), imm(0, R->Format));
  // On-chip storage is read one component at a time, each through its own indexed operand. A
  // missing register array has already failed the kernel by the time onChipOperand returns null,
  // so stopping halfway is harmless.
  for (unsigned K = 0; K < Read; ++K) {
    VarnexOperand *Src =
        onChipOperand(I.getPointerOperand(), Address, AS, R->Format, K,
                      "Load from an unknown register array");
    if (!Src)
      return;
    copy(component(R, K), Src);
  }
}

// Writes the first N components of D, one indexed copy for each. It has the same lane check and
// the same early exit as emitOnChipLoad.
void VarnexGenerator::emitOnChipStore(const StoreInst &I, VarnexOperand *D,
                                      VarnexOperand *Address, unsigned AS,
                                      unsigned N) {
  if ((AS == 0 || AS == 3) && reinterpretsOnChipLanes(I.getPointerOperand()))
    return;
  // Data that stands in memory (a load alias) is read whole first: each
  // component is its own record, and an earlier one could overwrite what a
  // later one reads.
  if (N > 1 &&
      (D->RegisterType == VRT_Memory || D->RegisterType == VRT_RegisterArray)) {
    VarnexOperand *T = NewTempOperand(D->Format, N);
    for (unsigned K = 0; K < N; ++K)
      copy(component(T, K), component(D, K));
    D = T;
  }
  for (unsigned K = 0; K < N; ++K) {
    VarnexOperand *Dst =
        onChipOperand(I.getPointerOperand(), Address, AS, D->Format, K,
                      "Store to an unknown register array");
    if (!Dst)
      return;
    copy(Dst, component(D, K));
  }
}

//===----------------------------------------------------------------------===//
// Load
//===----------------------------------------------------------------------===//

void VarnexGenerator::emitGlobalLoad(const LoadInst &I, VarnexOperand *R,
                                     VarnexOperand *PP) {
  Type *T = I.getType();
  unsigned AS = addressSpaceOf(I.getPointerOperand());
  unsigned Bytes = Utility::GetByteSizeOfType(T, true);
  unsigned Words = (Bytes + 3) / 4;
  bool Unpack = T->isStructTy() || needsRepacking(T);
  // A pointer is loaded whole: its components are the address words themselves.
  if (T->isPointerTy())
    Unpack = false;

  VarnexInst *Rec;
  if (I.isAtomic()) {
    // Builds the operands in the order EmitMemoryLoad uses, with a zero start offset, but adds the
    // memory order and scope selectors. Atomic accesses use the high word only when pointers are
    // 64 bits wide.
    bool Two = hasTwoWordAddress(I.getPointerOperand(), true);
    VarnexOperand *Sources[5] = {highWordOrZero(PP, Two), component(PP, 0),
                                 imm(0, VXFMT_S32), imm(addressSpaceCode(AS)),
                                 imm(Words)};
    Rec = EmitTypedInst(
        mCurrentFunction, VXOP_LOAD, Sources,
        VarnexTypedFields::selectors(GetMemoryOrderCode(I), GetMemoryScope(I)));
  } else {
    Rec = EmitMemoryLoad(PP, 0, Words, AS);
  }
  if (!Unpack) {
    Rec->Dest = R;
    return;
  }
  bool Scalar = !T->isAggregateType() && !T->isVectorTy();
  // A narrow scalar keeps the result's own format on the temporary, while vectors and aggregates
  // are read as plain unsigned words for unpacking.
  VarnexOperand *W = NewTempOperand(Scalar ? R->Format : VXFMT_U32, Words);
  Rec->Dest = W;
  // A scalar that gets here is narrower than a word and starts at byte 0, so a mask without a
  // shift is enough: an i16 keeps the low 0xFFFF.
  if (Scalar)
    emit(VXOP_AND, {W, imm(byteMask(Bytes))}, R);
  else
    UnpackVectorWords(R, W, T, 0, 0);
}

// Performs the private and local arms of a generic access. OnChip must not contain the global bit:
// every tag other than 3 is passed on as private storage, so a global arm would index the stack
// with an address.
void VarnexGenerator::emitOnChipGenericAccess(
    VarnexOperand *Pointer, unsigned OnChip,
    function_ref<void(VarnexOperand *, unsigned)> Access) {
  VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
  // On-chip, the first two components multiply into a single index. This is done before the switch
  // so that the private and local arms can share the result.
  emit(VXOP_MUL, {component(Pointer, 0), component(Pointer, 1)}, T);
  emitGenericSwitch(Pointer, OnChip, [&](VarnexOperand *, unsigned Tag) {
    Access(T, Tag == 3 ? 3 : 0);
  });
}

// Runs the global access, under a test of the tag only when the pointer is generic and could also
// point on-chip. If analysis leaves just global memory, the access is emitted without a branch.
void VarnexGenerator::emitGlobalGuarded(VarnexOperand *Pointer,
                                        unsigned Possible,
                                        function_ref<void()> Access) {
  const unsigned GlobalBit = ComputeInfo::PossibleAS::Global;
  bool Tested = Pointer->PointerKind == VPK_Generic && (Possible & ~GlobalBit);
  if (Tested) {
    VarnexOperand *T = NewTempOperand(VXFMT_U32, 1);
    emit(VXOP_EQ, {component(Pointer, 2), imm(1)}, T);
    emit(VXOP_IF, {T});
  }
  Access();
  if (Tested)
    EmitNoOperandInst(mCurrentFunction, VXOP_ENDIF);
}

// Dispatches a load by the kind of its pointer. Offsets are settled entirely in the first block; a
// generic pointer may pass through both the on-chip switch and the guarded global load, of which
// the tag lets only one take effect at run time.
void VarnexGenerator::TranslateLoad(const LoadInst &I) {
  const Value *P = I.getPointerOperand();
  VarnexOperand *R = GetValueOperand(&I);
  VarnexOperand *PP = GetValueOperand(P);
  unsigned AS = addressSpaceOf(P);
  bool Graphics = isGraphicsModule();
  unsigned Possible = possibleSpaces(P);
  const unsigned GlobalBit = ComputeInfo::PossibleAS::Global;

  if (PP->PointerKind == VPK_Offset || PP->PointerKind == VPK_Generic) {
    // No load is emitted: the result becomes another name for the pointer's operand.
    // GetValueOperand resolves such a load the same way and records nothing for it, so the alias
    // can still be set here.
    if (loadsGraphicsHandle(&I)) {
      SetValueOperand(&I, PP);
      return;
    }
    // Atomic loads from local memory have their own instruction and read a single component, so
    // they leave before the component-wise path.
    if (I.isAtomic() && AS == 3) {
      VarnexOperand *Mem = GetMemoryOperand(PP, 0, R->Format, 0);
      EmitTypedInst(mCurrentFunction, VXOP_LATOMIC_LOAD, Mem,
                    VarnexTypedFields::selectors(GetMemoryOrderCode(I),
                                                 GetMemoryScope(I)))
          ->Dest = R;
      return;
    }
    // The global bit is removed here because emitGlobalGuarded at the end takes care of that
    // space.
    if (AS == 4 && (Possible & ~GlobalBit)) {
      emitOnChipGenericAccess(PP, Possible & ~GlobalBit,
                              [&](VarnexOperand *Address, unsigned AS) {
                                emitOnChipLoad(I, R, Address, AS);
                              });
    } else if (AS == 0 || AS == 3 || isRegisterArraySpace(AS)) {
      emitOnChipLoad(I, R, PP, AS);
    }
    if (PP->PointerKind == VPK_Offset)
      return;
    // A generic pointer that can only be on-chip is finished. One with an empty set goes on to the
    // global load.
    if (!(Possible & GlobalBit) && (Possible & ~GlobalBit))
      return;
  }

  // Samplers and images in graphics code are handles, so the load passes on the operand of the
  // pointer instead of reading memory.
  if (Graphics && psCI && (psCI->isSampler(&I) || psCI->isImage(&I))) {
    SetValueOperand(&I, PP);
    return;
  }

  emitGlobalGuarded(PP, Possible, [&] { emitGlobalLoad(I, R, PP); });
}

//===----------------------------------------------------------------------===//
// Store
//===----------------------------------------------------------------------===//

void VarnexGenerator::emitGlobalStore(const StoreInst &I, VarnexOperand *D,
                                      VarnexOperand *PP) {
  Type *T = I.getValueOperand()->getType();
  // One word is right for scalars of up to 32 bits; the narrow ones are told apart by the format
  // of D.
  uint32_t Words = 1;
  if (T->isPointerTy()) {
    Words = hasPointers32() ? 1 : 2;
  } else if ((T->isVectorTy() || T->isAggregateType()) && needsRepacking(T)) {
    // Pack into as many whole words as the bytes need; a value of fewer
    // than four bytes keeps its narrow format so that only its own bytes
    // are written.
    unsigned Bytes = Utility::GetByteSizeOfType(T, true);
    Words = (Bytes + 3) / 4;
    agVX_REGFORMAT Format = Bytes == 1   ? VXFMT_U8
                            : Bytes == 2 ? VXFMT_U16
                                         : VXFMT_U32;
    // Packing runs on unsigned 32-bit words and the narrow format is applied only afterwards. A <2
    // x i8> is merged into one word and then stored as U16, touching two bytes.
    VarnexOperand *Packed = NewTempOperand(VXFMT_U32, Words);
    PackVectorWords(D, Packed, T, 0, 0);
    D = RetypeOperand(Packed, Format);
  } else if (T->isVectorTy() || T->isAggregateType()) {
    Words = Utility::GetNumElements(T, true);
  } else if (T->getScalarSizeInBits() == 64) {
    Words = 2;
  }

  if (I.isAtomic()) {
    // The same widening that EmitMemoryStore does; the atomic path does not go through it.
    if (Words > 4 && D->isImmediate()) {
      VarnexOperand *Wide = NewTempOperand(D->Format, Words);
      copy(Wide, D);
      D = Wide;
    }
    bool Two = hasTwoWordAddress(I.getPointerOperand(), true);
    VarnexOperand *Sources[5] = {highWordOrZero(PP, Two), component(PP, 0),
                                 imm(Words), imm(3), D};
    EmitTypedInst(
        mCurrentFunction, VXOP_STORE, Sources,
        VarnexTypedFields::selectors(GetMemoryOrderCode(I), GetMemoryScope(I)));
    return;
  }
  EmitMemoryStore(PP, D, Words);
}

// Mirrors TranslateLoad: local atomics first, then on-chip storage, then global memory under a tag
// test if the pointer may also be on-chip.
void VarnexGenerator::TranslateStore(const StoreInst &I) {
  const Value *P = I.getPointerOperand();
  const Value *V = I.getValueOperand();
  VarnexOperand *D = GetValueOperand(V);
  VarnexOperand *PP = GetValueOperand(P);
  unsigned AS = P->getType()->getPointerAddressSpace();
  unsigned Possible = possibleSpaces(P);
  const unsigned GlobalBit = ComputeInfo::PossibleAS::Global;

  if (PP->PointerKind == VPK_Offset || PP->PointerKind == VPK_Generic) {
    unsigned N = Utility::GetNumElements(V->getType(), true);
    if (I.isAtomic() && AS == 3) {
      VarnexOperand *Mem = GetMemoryOperand(PP, 0, D->Format, 0);
      // Here the value is the source and the memory operand the destination, the reverse of the
      // local atomic load.
      EmitTypedInst(mCurrentFunction, VXOP_LATOMIC_STORE, D,
                    VarnexTypedFields::selectors(GetMemoryOrderCode(I),
                                                 GetMemoryScope(I)))
          ->Dest = Mem;
      return;
    }
    if (AS == 3 || AS == 0 || (isGraphicsModule() && AS != 4)) {
      emitOnChipStore(I, D, PP, AS, N);
    } else if (Possible & ~GlobalBit) {
      emitOnChipGenericAccess(PP, Possible & ~GlobalBit,
                              [&](VarnexOperand *Address, unsigned AS) {
                                emitOnChipStore(I, D, Address, AS, N);
                              });
    }
    // An offset has no meaning as a memory address, so it must not reach the global store below.
    if (PP->PointerKind == VPK_Offset)
      return;
    if (!(Possible & GlobalBit) && (Possible & ~GlobalBit))
      return;
  }

  emitGlobalGuarded(PP, Possible, [&] { emitGlobalStore(I, D, PP); });
}

//===----------------------------------------------------------------------===//
// Alloca
//===----------------------------------------------------------------------===//

void VarnexGenerator::TranslateAlloca(const AllocaInst &I) {
  // Storage is laid out while code is generated, so the element count has to be a constant.
  if (!isa<ConstantInt>(I.getArraySize()))
    return InvalidateKernel("Dynamic allocations are not supported.");
  VarnexOperand *R = GetValueOperand(&I);
  // Allocations that the analysis does not mark as restricted share one stack per function. The
  // others get a private array of their own, which GetPrivateMemoryOperand finds again through
  // mPrivateArrays.
  if (!psCI || !psCI->IsAllocaRestrict(&I)) {
    VarnexFunction *VF = mCurrentFunction;
    // The stack top is created and zeroed at the first such allocation, so functions without one
    // pay nothing for it.
    if (!VF->StackOperand) {
      VF->StackOperand = NewTempOperand(VXFMT_S32, 1);
      copy(VF->StackOperand, imm(0, VXFMT_S32));
    }
    // The allocation's address is the top before it is raised. Allocations of 4 and then 16
    // elements get offsets 0 and 4 and leave the top at 20.
    copy(R, VF->StackOperand);
    emit(VXOP_ADD,
         {VF->StackOperand, imm(Utility::GetAllocaNumElements(I), VXFMT_S32)},
         VF->StackOperand);
    return;
  }
  // Numbering starts at 1. GetPrivateMemoryOperand stores the number in a uint8_t, so 255 is the
  // last that fits and 256 would wrap to 0.
  unsigned Number = static_cast<unsigned>(mPrivateArrays.size()) + 1;
  if (Number >= 256)
    InvalidateKernel("Too many private memory allocations");
  mPrivateArrays[&I] = Number;
  // An array of its own starts at offset 0; the number, not the offset, tells such arrays apart.
  copy(R, imm(0, VXFMT_S32));
}
