//===- GraphicsVariables.cpp - Operands placed by rules of their own ------===//
//
// Three kinds of operands do not follow the value rules: the module variables
// of a graphics entry point, which live in the file their address space and
// interface block choose; the combined image/sampler registers of graphics
// modules, handed out in pairs; and the device-side enqueue tables, read
// element by element by the enqueue queries.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "GLCommonTypes.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

#include <cassert>

using namespace llvm;

//===----------------------------------------------------------------------===//
// Image/sampler pairs
//===----------------------------------------------------------------------===//

// Pairs a value needs: one per element of the array it points to.
static unsigned countPairsOf(const Value *V) {
  // Array levels multiply: a pointer to [4 x [2 x T]] needs 4 * 2 = 8 pairs. A value that is not a
  // pointer, or that points to something other than an array, needs one.
  Type *T = V->getType();
  if (!T->isPointerTy())
    return 1;
  T = T->getPointerElementType();
  unsigned Count = 1;
  while (auto *AT = dyn_cast<ArrayType>(T)) {
    Count *= AT->getNumElements();
    T = AT->getElementType();
  }
  return Count;
}

// Returns an index into mImageSamplerPairs rather than a pair, because an array's pairs are
// appended one after another and callers add the element number to it. The search compares only
// the sampler's Val, which is the same for all of an array's pairs, so it stops at the first of
// them. A value seen before gets its old registers back.
size_t VarnexGenerator::findOrAllocateImageSamplerPairs(const Value *V) {
  for (size_t K = 0, E = mImageSamplerPairs.size(); K != E; ++K)
    if (mImageSamplerPairs[K].first->Val == V)
      return K;

  size_t First = mImageSamplerPairs.size();
  unsigned Count = countPairsOf(V);
  for (unsigned K = 0; K < Count; ++K) {
    VarnexOperand Op;
    Op.Val = V;
    Op.Format = VXFMT_F32;
    Op.ComponentCount = 1;
    Op.Swizzle = VX_SWIZZLE_XYZW;
    // The counter moves once per pair, not once per operand: sampler and image share the register
    // number and differ only in register type.
    Op.Register = mRegisterCounters[GRF_Sampler]++;
    Op.RegisterType = VRT_Sampler;
    VarnexOperand *Sampler = newOwnedOperand(Op);
    Op.RegisterType = VRT_Image;
    VarnexOperand *Image = newOwnedOperand(Op);
    mImageSamplerPairs.push_back({Sampler, Image});
  }
  return First;
}

// Recognises an address that steps into an array of samplers. Two indices are the least that can
// do so, the first stepping over the pointer and the next choosing the element; other addresses
// yield null and are treated as a value with pairs of its own.
static const GEPOperator *getSamplerArrayElement(const Value *V) {
  const auto *GEP = dyn_cast<GEPOperator>(V);
  if (!GEP || GEP->getNumIndices() < 2 ||
      !GEP->getSourceElementType()->isArrayTy())
    return nullptr;
  return GEP;
}

// A load is looked through first, so a loaded sampler and its address share a pair. After that
// there are three cases: a constant array element picks one of the array's pairs, a variable
// element gets a derived pair addressed through an index register, and other values use the first
// pair allocated for them.
VarnexGenerator::ImageSamplerPair
VarnexGenerator::GetImageSamplerPair(const Value *V) {
  if (const auto *LI = dyn_cast<LoadInst>(V))
    V = LI->getPointerOperand();

  ImageSamplerPair Pair;
  if (const GEPOperator *GEP = getSamplerArrayElement(V)) {
    size_t First = findOrAllocateImageSamplerPairs(GEP->getPointerOperand());
    const Value *Index = GEP->getOperand(GEP->getNumOperands() - 1);
    if (const auto *CI = dyn_cast<ConstantInt>(Index)) {
      // If the array's first pair is at position 5, element 2 is the pair at position 7.
      size_t K = First + CI->getZExtValue();
      assert(K < mImageSamplerPairs.size() && "sampler index out of range");
      Pair = mImageSamplerPairs[std::min(K, mImageSamplerPairs.size() - 1)];
    } else {
      VarnexOperand *IndexOp = GetValueOperand(Index);
      auto Found = std::find_if(
          mImageSamplerPairs.begin(), mImageSamplerPairs.end(),
          [V](const ImageSamplerPair &P) { return P.first->Val == V; });
      if (Found == mImageSamplerPairs.end()) {
        VarnexOperand *Temp = NewTempOperand(VXFMT_U32, 1);
        copyFirstComponent(Temp, IndexOp);
        // Held by value because the push_back below can reallocate the vector and would leave a
        // reference dangling.
        ImageSamplerPair Base = mImageSamplerPairs[First];
        auto Derive = [&](const VarnexOperand *From) {
          VarnexOperand *Op = copyOperand(From);
          // The derived pair carries the element address as its Val, which is what the search
          // above compares, so a later request for the same address finds this pair instead of
          // adding another.
          Op->Val = V;
          Op->PointerKind = VPK_Offset;
          Op->Swizzle = VX_SWIZZLE_XYZW;
          // Sampler and image share one index temporary, so a single copy into it redirects both.
          Op->IndexOperand = Temp;
          return Op;
        };
        Pair = {Derive(Base.first), Derive(Base.second)};
        mImageSamplerPairs.push_back(Pair);
      } else {
        // The index may have changed since the pair was made.
        Pair = *Found;
        copyFirstComponent(Pair.first->IndexOperand, IndexOp);
        // Skips a second copy when both operands read the same index temporary, as the pairs
        // derived above do.
        if (Pair.second->IndexOperand != Pair.first->IndexOperand)
          copyFirstComponent(Pair.second->IndexOperand, IndexOp);
      }
    }
  } else {
    Pair = mImageSamplerPairs[findOrAllocateImageSamplerPairs(V)];
  }

  // Binding again would only copy the register onto itself.
  if (!FindValueOperand(V))
    SetValueOperand(V, psCI && psCI->isImage(V) ? Pair.first : Pair.second);
  return Pair;
}

//===----------------------------------------------------------------------===//
// Graphics module variables
//===----------------------------------------------------------------------===//

// The swizzle of N channels starting at Start, the last one repeated.
static uint16_t packedSwizzle(unsigned Start, unsigned Components) {
  // Channels take three bits each, lowest first. Start 1 with 2 components gives channels 1, 2, 2,
  // 2, that is 1 + (2 << 3) + (2 << 6) + (2 << 9) = 0x491. Components must be at least 1, since
  // Components - 1 is unsigned; placeInFile calls this with 1 to 3 only.
  uint16_t Swizzle = 0;
  for (unsigned K = 0; K < 4; ++K) {
    unsigned Channel = Start + std::min(K, Components - 1);
    Swizzle |= (Channel & 3) << (3 * K);
  }
  return Swizzle;
}

// Gives Op the next place in a register file and advances that file's counter. The counter runs in
// components, while the register number is the counter divided by the file's unit: 1 for files
// counted in single components, otherwise 4.
void VarnexGenerator::placeInFile(unsigned File, VarnexOperand &Op,
                                  unsigned Components, bool MayPack,
                                  bool AdvanceByRoundedCount) {
  const RegisterFileInfo &Info = GetRegisterFileInfo(File);
  uint32_t &Counter = mRegisterCounters[File];
  unsigned Unit = Info.Counting == RegisterCounting::SingleComponents ? 1 : 4;
  Op.RegisterType = Info.RegisterType;
  Op.Qualifier = Info.Qualifier;

  unsigned Remainder = Counter % 4;
  if (MayPack && Components >= 1 && Components <= 3 &&
      Remainder + Components <= 4) {
    // With the counter at 5, two components fit behind the one already used: register 1, channels
    // 1 and 2, counter 7. Two more would need 3 + 2 = 5 channels, so they drop to the path below.
    Op.Register = Counter / 4;
    Op.Swizzle = packedSwizzle(Remainder, Components);
    Counter += Components;
    return;
  }
  // In a file with unit 4, a counter of 7 is raised to 8 and the variable starts at register 2,
  // channel 0.
  Counter = alignTo(Counter, Unit);
  Op.Register = Counter / Unit;
  Op.Swizzle = GetWidthSwizzle(Components);
  // Rounding turns 3 components into an advance of 4. In a file with unit 4 the next unpacked
  // variable is aligned anyway, so the choice matters mainly where the unit is 1.
  Counter += AdvanceByRoundedCount ? alignTo(Components, 4) : Components;
}

// Returns the register operand of a module variable and separately binds the variable itself to an
// address operand. The result is not remembered under G, and a second call would take new space
// wherever placeInFile is used, so a caller that needs the same place again must keep the operand.
VarnexOperand *VarnexGenerator::GetGlobalOperand(const GlobalVariable *G) {
  if (psCI && (psCI->isSampler(G) || psCI->isImage(G)))
    return GetSamplerOperand(G);

  Type *Pointee = G->getValueType();
  unsigned AddrSpace = G->getType()->getAddressSpace();
  unsigned Components = Utility::GetNumElements(Pointee, true);
  unsigned Dimension;
  bool SignedInteger, IsArray;
  agVX_REGFORMAT Format;
  if (GLCommonTypes::IsUsedAsImage(Pointee, Dimension, SignedInteger, IsArray))
    Format = SignedInteger ? VXFMT_S32 : VXFMT_F32;
  else
    Format = GetGLSLVariableFormat(Pointee, AddrSpace, 0, false);

  VarnexOperand Op;
  Op.Format = Format;
  Op.PointerKind = VPK_Offset;
  Op.Swizzle = GetWidthSwizzle(Components);

  switch (AddrSpace) {
  case 7:
    Op.RegisterType = GetRegisterFileInfo(GRF_Shared).RegisterType;
    Op.Register = 0;
    // Taken before the push, so the qualifier is the position of the entry about to be added: 0
    // for the first variable, 1 for the second. The register stays 0, which leaves the qualifier
    // to tell these variables apart.
    Op.Qualifier = static_cast<uint8_t>(mInputLayout.size());
    mInputLayout.push_back(
        {static_cast<uint32_t>(mInputLayout.size()), Components, 0xFFFFFFFFu});
    break;
  case 11: {
    unsigned First = 0, Index = 0, Count = 0;
    if (psCI)
      psCI->getInterfaceBlockArrayIndex(G, First, Index, Count);
    if (Count != 0) {
      // Each block array index selects its own register file. The check stops an index that runs
      // past the last file before it is used to look up a counter.
      int File = 14 + static_cast<int>(Index);
      if (File < int(GRF_Bank21) || File >= int(GRF_Count))
        report_fatal_error("Too many interface blocks");
      placeInFile(File, Op, Components, false, false);
    } else if (psCI &&
               psCI->getLayoutQualifierInfo(
                   G, static_cast<tagVXGEN_LAYOUT_QUALFIER_ID>(9)) &&
               psCI->getLayoutQualifierInfo(
                   G, static_cast<tagVXGEN_LAYOUT_QUALFIER_ID>(10))) {
      // Both layout qualifiers must be present. The count set here also ends up in ComponentCount
      // below, and the XYXY swizzle has to follow placeInFile, which writes a swizzle of its own.
      Components = 2;
      placeInFile(GRF_Bank21, Op, Components, false, false);
      Op.Swizzle = VX_SWIZZLE_XYXY;
    } else {
      placeInFile(GRF_Argument, Op, Components, true, false);
    }
    break;
  }
  case 12: {
    unsigned First = 0, Index = 0, Count = 0;
    if (psCI)
      psCI->getInterfaceBlockArrayIndex(G, First, Index, Count);
    Op.RegisterType = GetRegisterFileInfo(GRF_Uniform12).RegisterType;
    Op.Register = 0;
    // No counter moves here: variables of this space share register 0 and are told apart by the
    // block index.
    Op.Qualifier = static_cast<uint8_t>(Index);
    break;
  }
  case 13:
    placeInFile(GRF_Input13, Op, Components, false, false);
    break;
  case 14: {
    // Without the named metadata, the counter advances in whole groups of four components. The
    // parent test covers a variable that belongs to no module.
    bool Packed = G->getParent() &&
                  G->getParent()->getNamedMetadata("GLSL.PackedVertexOutput");
    placeInFile(GRF_Output14, Op, Components, false, !Packed);
    break;
  }
  case 15:
    placeInFile(GRF_Output15, Op, Components, false, false);
    break;
  case 16:
    placeInFile(GRF_Output16, Op, Components, false, false);
    break;
  default:
    // Other spaces have no file of their own; keep them with the plain
    // interface variables.
    placeInFile(GRF_Argument, Op, Components, false, false);
    break;
  }
  // Set after the switch because one case changes Components.
  Op.ComponentCount = Components;

  VarnexOperand *Result = newOwnedOperand(Op);
  if (AddrSpace == 11)
    mAS11Operands.push_back(Result);

  // As a value, the variable stands for offset 0, not for the register just chosen. An existing
  // binding is left alone.
  if (!FindValueOperand(G)) {
    VarnexOperand *Address = newOwnedOperand();
    Address->Val = G;
    Address->RegisterType = VRT_Immediate;
    Address->Format = VXFMT_U32;
    Address->ComponentCount = 1;
    Address->Register = 0;
    Address->PointerKind = VPK_Offset;
    mValueOperands[G] = Address;
  }
  return Result;
}

//===----------------------------------------------------------------------===//
// Device-side enqueue tables
//===----------------------------------------------------------------------===//

VarnexOperand *VarnexGenerator::getEnqueueTable(unsigned Placeholder) const {
  // Null when no table is stored under the placeholder; find, unlike operator[], does not insert
  // an empty entry.
  auto It = mEnqueueTables.find(Placeholder);
  return It == mEnqueueTables.end() ? nullptr : It->second;
}

// The first call lays out all the tables at once, and later calls only read from them. The sizes
// come from the kernel list as it stands at that first call, so the list must be complete by then.
VarnexOperand *
VarnexGenerator::AllocateEnqueuedKernelRegisters(VarnexOperand *Index,
                                                 unsigned Slot) {
  assert(Slot <= 6 && "no such enqueue table slot");
  unsigned PointerWidth = pointerComponents();
  // The launch buffers' addresses are 64-bit device addresses whatever the
  // kernel's pointer width.
  const unsigned AddressWidth = 2;
  if (mEnqueueTables.empty()) {
    unsigned N = psCI ? psCI->mEnqueuedKernels.size() : 0;
    unsigned Arguments = 0;
    if (psCI)
      for (const Function *F : psCI->mEnqueuedKernels)
        Arguments += F->arg_size();
    // With 3 kernels, a pointer width of 2 and 5 arguments in total, the sizes are 6, 6, 6, 6, 3,
    // 3, 3, 54 and 5. The order is the slot order used for the lookup below.
    const unsigned Sizes[NumEnqueueTables] = {AddressWidth * N,
                                              AddressWidth * N,
                                              AddressWidth * N,
                                              PointerWidth * N,
                                              N,
                                              N,
                                              N,
                                              18 * N,
                                              Arguments};
    for (unsigned K = 0; K < NumEnqueueTables; ++K) {
      AlignRegisterCounter(GRF_Enqueue, 4);
      VarnexOperand *Table =
          AllocateRegisterOperand(GRF_Enqueue, VXFMT_S32, Sizes[K]);
      mEnqueueTables[FirstEnqueuePlaceholder + K] = Table;
      // The record's register ranges are how the constant table tells
      // which table, kernel and word each loaded constant is.
      mGlobalRangeOperands.push_back(Table);
    }
  }

  // Slots 0 to 2 read the address tables, one address per kernel; 3 reads
  // the fourth table by component; 4 to 6 the per-kernel tables.
  unsigned Width = Slot <= 2 ? AddressWidth : 1;
  VarnexOperand *Element =
      GetArrayElementOperand(mEnqueueTables[FirstEnqueuePlaceholder + Slot],
                             Index, 0, VXFMT_S32, Width);
  return ResizeOperand(Element, Width, 0);
}
