//===- RegisterFiles.cpp - The generator's register files and counters ----===//
//
// Registers are handed out per file by component counters, four components
// to a register. A file fixes the register type and qualifier of what it
// holds; labels, images and samplers count plain indices instead. All of it
// is per kernel: ResetKernelState drops every operand and counter.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"

#include <cassert>
#include <type_traits>

using namespace llvm;

namespace {
// The table is indexed by file number, and the same number picks the file's counter, so a row, its
// enumerator and its counter have to move together. Allocation reads the row for type and
// qualifier, takes a position from the counter, and places the finished operand in an arena shared
// by the whole kernel. Operand pointers stay valid until deleteOperands resets that arena.
// ResetKernelState therefore has to run before a kernel's first allocation, and pointers from the
// previous kernel must not be used after it.
const RegisterFileInfo RegisterFiles[GRF_Count] = {
    {VRT_Temporary, 0, RegisterCounting::WholeRegisters},     // 0
    {VRT_Input13, 0, RegisterCounting::WholeRegisters},       // 1
    {VRT_Label, 0, RegisterCounting::PlainIndex},             // 2
    {VRT_Memory, 0, RegisterCounting::WholeRegisters},        // 3
    {VRT_Image, 0, RegisterCounting::PlainIndex},             // 4
    {VRT_Sampler, 0, RegisterCounting::PlainIndex},           // 5
    {VRT_Output14, 0, RegisterCounting::SingleComponents},    // 6
    {VRT_Output15, 0, RegisterCounting::WholeRegisters},      // 7
    {VRT_Output16, 0, RegisterCounting::WholeRegisters},      // 8
    {VRT_RegisterArray, 0, RegisterCounting::WholeRegisters}, // 9
    {VRT_Uniform12, 0, RegisterCounting::NoCounter},          // 10
    {VRT_Banked, 21, RegisterCounting::WholeRegisters},       // 11
    {VRT_Banked, 18, RegisterCounting::WholeRegisters},       // 12
    {VRT_Banked, 0, RegisterCounting::WholeRegisters},        // 13
    {VRT_Banked, 1, RegisterCounting::WholeRegisters},        // 14
    {VRT_Banked, 2, RegisterCounting::WholeRegisters},        // 15
    {VRT_Banked, 3, RegisterCounting::WholeRegisters},        // 16
    {VRT_Banked, 4, RegisterCounting::WholeRegisters},        // 17
    {VRT_Banked, 5, RegisterCounting::WholeRegisters},
    {VRT_Banked, 6, RegisterCounting::WholeRegisters},
    {VRT_Banked, 7, RegisterCounting::WholeRegisters},
    {VRT_Banked, 8, RegisterCounting::WholeRegisters},
    {VRT_Banked, 9, RegisterCounting::WholeRegisters},
    {VRT_Banked, 10, RegisterCounting::WholeRegisters},
    {VRT_Banked, 11, RegisterCounting::WholeRegisters},
    {VRT_Banked, 12, RegisterCounting::WholeRegisters},
    {VRT_Banked, 13, RegisterCounting::WholeRegisters},
    {VRT_Banked, 14, RegisterCounting::WholeRegisters},
    {VRT_Banked, 15, RegisterCounting::WholeRegisters}, // 28
};
} // namespace

// File must be below GRF_Count; the assert checks this only in builds that keep asserts. The
// reference points into the constant table, so it outlives kernel resets.
const RegisterFileInfo &llvm::GetRegisterFileInfo(unsigned File) {
  assert(File < GRF_Count && "no such register file");
  return RegisterFiles[File];
}

static bool countsPlainIndex(unsigned File) {
  return RegisterFiles[File].Counting == RegisterCounting::PlainIndex;
}

// Resetting the arena runs no destructors, so a member that owns memory would leak; this stops the
// build instead.
static_assert(std::is_trivially_destructible<VarnexOperand>::value,
              "operands are freed with the kernel's arena");

// The arena owns the result: callers must not delete it.
VarnexOperand *VarnexGenerator::newOwnedOperand(const VarnexOperand &Init) {
  return new (mOperandArena.Allocate<VarnexOperand>()) VarnexOperand(Init);
}

// The copy names the same register as the original and advances no counter, but its fields can be
// changed without touching the original.
VarnexOperand *VarnexGenerator::copyOperand(const VarnexOperand *Op) {
  return newOwnedOperand(*Op);
}

// With the counter at 5, three components align it to 8, giving register 2 from its first channel,
// and leave it at 11. A single component after that takes the last channel of register 2. Zero
// components skip the alignment and leave the counter alone, so the next operand may start at the
// same place.
VarnexOperand *VarnexGenerator::AllocateRegisterOperand(unsigned File,
                                                        agVX_REGFORMAT Format,
                                                        uint32_t Components,
                                                        const Value *V) {
  assert(File < GRF_Count && "no such register file");
  uint32_t &Counter = mRegisterCounters[File];
  // Three components align like four, so that no operand straddles two
  // registers.
  if (uint32_t Alignment = std::min<uint32_t>(Components, 4))
    Counter = alignTo(Counter, PowerOf2Ceil(Alignment));

  VarnexOperand Op;
  Op.Val = V;
  Op.RegisterType = RegisterFiles[File].RegisterType;
  Op.Qualifier = RegisterFiles[File].Qualifier;
  Op.Format = Format;
  Op.ComponentCount = Components;
  if (countsPlainIndex(File)) {
    Op.Register = Counter;
    Op.Swizzle = VX_SWIZZLE_XXXX;
  } else {
    Op.Register = Counter / 4;
    Op.Swizzle = GetStartChannelSwizzle(Counter % 4);
  }
  Counter += Components;
  return newOwnedOperand(Op);
}

uint32_t VarnexGenerator::NextRegisterIndex(unsigned File) const {
  uint32_t Counter = mRegisterCounters[File];
  return countsPlainIndex(File) ? Counter : alignTo(Counter, 4);
}

// Returns the number of components skipped: a counter of 6 aligned to 4 becomes 8 and yields 2.
// Zero returns early because alignTo needs a nonzero alignment.
uint32_t VarnexGenerator::AlignRegisterCounter(unsigned File,
                                               uint32_t Alignment) {
  uint32_t &Counter = mRegisterCounters[File];
  if (Alignment == 0)
    return 0;
  uint32_t Aligned = alignTo(Counter, Alignment);
  uint32_t Padding = Aligned - Counter;
  Counter = Aligned;
  return Padding;
}

// The counter must be a multiple of 4 on entry, since the operand starts at the first channel; the
// reset and the rounding below keep it so. From 8, three components take register 2 and move the
// counter to 12, while four take register 2 and move it to 16, skipping register 3.
VarnexOperand *VarnexGenerator::NewTempOperand(agVX_REGFORMAT Format,
                                               uint32_t Components,
                                               const Value *V) {
  uint32_t &Counter = mRegisterCounters[GRF_Temporary];
  VarnexOperand Op;
  Op.Val = V;
  Op.RegisterType = VRT_Temporary;
  Op.Format = Format;
  Op.ComponentCount = Components;
  Op.Register = Counter / 4;
  Op.Swizzle = GetWidthSwizzle(Components);
  // Temporaries never share a register, and one of four components leaves a
  // spare register behind it.
  Counter = alignDown(Counter + Components, 4) + 4;
  return newOwnedOperand(Op);
}

// These containers hold pointers into the arena, so they are emptied before it is reset.
void VarnexGenerator::deleteOperands() {
  mValueOperands.clear();
  mImageOperands.clear();
  mComponentCache.clear();
  mImmediates.clear();
  mSamplerOperands.clear();
  mImageWriteOperands.clear();
  mEnqueueTables.clear();
  // Everything below referred to the operands about to go.
  mStaticConstants.clear();
  mImageSamplerPairs.clear();
  mAS11Operands.clear();
  mOperandArena.Reset();
}

void VarnexGenerator::ResetKernelState(const Function *Kernel) {
  deleteOperands();
  mInputLayout.clear();
  mPrivateArrays.clear();

  for (uint32_t &Counter : mRegisterCounters)
    Counter = 0;
  // This has to follow the zeroing loop, which would wipe the starting values. A null Kernel
  // leaves the counters at zero.
  if (Kernel && psCI && isGraphicsModule()) {
    const Module *M = Kernel->getParent();
    if (psCI->mExecutionModel == ComputeInfo::EM_Fragment &&
        M->getNamedMetadata("blend.reserve_temp")) {
      // The reserved temporaries end at a register boundary so that the
      // first temporary cannot share their last register.
      mRegisterCounters[GRF_Temporary] =
          alignTo(psCI->getStackSizeRequirements(Kernel), 4);
    }
    // Starting at 3 puts a one-component input in the last channel of register 0, while wider ones
    // align up to register 1.
    if (psCI->mExecutionModel == ComputeInfo::EM_Frame)
      mRegisterCounters[GRF_Input13] = 3;
  }

  // These arrays keep operand pointers between calls, which would dangle now that the arena has
  // been reset.
  for (VarnexOperand *&Op : mWorkGroupConstants)
    Op = nullptr;
  for (VarnexOperand *&Op : mWorkItemInputs)
    Op = nullptr;
  for (VarnexOperand *&Op : mChildGroupInputs)
    Op = nullptr;
}
