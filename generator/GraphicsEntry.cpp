//===- GraphicsEntry.cpp - What a graphics entry point sets up ------------===//
//
// A GLSL or SPIR-V entry point has no kernel arguments: it reads and writes
// module variables, each of which lives in one operand for the whole entry
// (the global-operand map), and built-in variables bound to the hardware's
// special registers. Its record lists those variables instead of
// arguments; the entry records themselves are written by the graphics
// lowering, which reaches the generator through its hook.
//
//===----------------------------------------------------------------------===//

#include "generator/VarnexGenerator.h"

#include "ComputeInfo.h"
#include "ComputeProgram.h"
#include "GLCommonTypes.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

#include <cstdlib>
#include <cstring>

using namespace llvm;

//===----------------------------------------------------------------------===//
// The global-operand map
//===----------------------------------------------------------------------===//

VarnexOperand *
VarnexGenerator::FindGlobalOperand(const GlobalVariable *G) const {
  // Gives null for an unbound variable and adds nothing to the map.
  return mGlobalOperandMap.lookup(G);
}

void VarnexGenerator::BindGlobalOperand(const GlobalVariable *G,
                                        VarnexOperand *Op) {
  // The last binding wins. Code that already fetched the earlier operand keeps its pointer to it,
  // so bindings belong before the first use.
  mGlobalOperandMap[G] = Op;
}

VarnexOperand *
VarnexGenerator::GetMappedGlobalOperand(const GlobalVariable *G) {
  // The operand is made at the first request and kept, so every later request gets the same one. A
  // variable that needs a particular register must therefore be bound before anything asks for it
  // here.
  if (VarnexOperand *Op = FindGlobalOperand(G))
    return Op;
  VarnexOperand *Op = GetGlobalOperand(G);
  BindGlobalOperand(G, Op);
  return Op;
}

VarnexOperand *
VarnexGenerator::GetSpecialOperand(uint32_t RegisterType, agVX_REGFORMAT Format,
                                   uint32_t Components, uint32_t Register,
                                   uint16_t Swizzle, uint8_t Qualifier) {
  // Fields that are not parameters keep the defaults of VarnexOperand; a caller needing another
  // ElementWidth sets it on the result, as Bind does in SetUpGraphicsEntry.
  VarnexOperand Op;
  Op.RegisterType = RegisterType;
  Op.Format = Format;
  Op.ComponentCount = Components;
  Op.Register = Register;
  Op.Swizzle = Swizzle;
  Op.Qualifier = Qualifier;
  return newOwnedOperand(Op);
}

VarnexOperand *VarnexGenerator::GetBuiltinVariableOperand(unsigned Id) {
  // The lookup is per kernel, so mCurrentKernel must be set. Callers have to expect null, both
  // without compute information and when the kernel lacks the variable.
  GlobalVariable *G =
      psCI ? psCI->getBuiltinVariableByID(mCurrentKernel, Id) : nullptr;
  return G ? GetMappedGlobalOperand(G) : nullptr;
}

VarnexOperand *VarnexGenerator::GetDimensionOperand(unsigned D) {
  // D doubles as the register number, so 0 to 3 are accepted and anything larger gives null.
  if (D > 3)
    return nullptr;
  return GetSpecialOperand(32, VXFMT_U32, 1, D, VX_SWIZZLE_XXXX);
}

//===----------------------------------------------------------------------===//
// Set-up
//===----------------------------------------------------------------------===//

uint32_t VarnexGenerator::SetUpGraphicsLayout(const Function &Kernel) {
  // The entry's own input-layout entry, then the barrier coefficients' (the
  // coefficient operand's qualifier is that entry's position).
  mInputLayout.push_back(
      {static_cast<uint32_t>(mInputLayout.size()), VX_INPUT_LAYOUT_ENTRY, 0});
  uint32_t Extra = 3;
  if (mBarrierCoefficientShared) {
    // Has to be read before the push, when the size is still the position the new entry will take.
    // Starting from an empty layout, the entry's own is 0 and this one is 1. The operand is
    // changed in place, so whoever already holds it sees the qualifier as well.
    mBarrierCoefficientShared->Qualifier =
        static_cast<uint8_t>(mInputLayout.size());
    mInputLayout.push_back({static_cast<uint32_t>(mInputLayout.size()), 2, 4});
    // Puts the existing coefficient operand in the map, so GetMappedGlobalOperand returns it and
    // does not make a separate one for the built-in.
    if (GlobalVariable *G = psCI->getBuiltinVariableByID(&Kernel, 188))
      BindGlobalOperand(G, mBarrierCoefficientShared);
    mRegisterCounters[GRF_Shared] = 0;
    Extra += 2;
  }
  return Extra;
}

namespace {
// The immediate address a bound module variable's loads and stores start
// from.
VarnexOperand bindingAddress(const GlobalVariable *G) {
  // The offset is relative to the variable, hence register 0; Val records which variable it
  // belongs to.
  VarnexOperand Op;
  Op.Val = G;
  Op.RegisterType = VRT_Immediate;
  Op.Format = VXFMT_U32;
  Op.ComponentCount = 1;
  Op.Register = 0;
  Op.PointerKind = VPK_Offset;
  return Op;
}
} // namespace

// Fills two maps for the entry: the global-operand map says which register holds a variable's
// data, and the value operand stands for its address. mCurrentKernel must be set beforehand, since
// the function, the module and the built-in lookups all come from it.
void VarnexGenerator::SetUpGraphicsEntry() {
  mCurrentFunction = CreateVarnexFunction(mCurrentKernel);
  const Module &M = *mCurrentKernel->getParent();
  unsigned Stage = psCI->mExecutionModel;
  bool Fragment = Stage == ComputeInfo::EM_Fragment;
  bool Geometry = Stage == ComputeInfo::EM_Geometry;

  // A null variable is ignored, so the result of Builtin can be passed straight in for a built-in
  // the entry does not use.
  auto Bind = [&](const GlobalVariable *G, uint32_t RegisterType,
                  agVX_REGFORMAT Format, uint32_t Components, uint32_t Register,
                  uint8_t Qualifier = 0, uint32_t Width = 1) {
    if (!G)
      return;
    VarnexOperand *Op = GetSpecialOperand(RegisterType, Format, Components,
                                          Register, VX_SWIZZLE_XYZW, Qualifier);
    Op->ElementWidth = Width;
    BindGlobalOperand(G, Op);
    // An address operand that already exists is kept; only the register binding is replaced.
    if (!FindValueOperand(G))
      SetValueOperand(G, newOwnedOperand(bindingAddress(G)));
  };
  auto Builtin = [&](unsigned Id) {
    return psCI->getBuiltinVariableByID(mCurrentKernel, Id);
  };
  auto Elements = [](const GlobalVariable *G) {
    return Utility::GetNumElements(G->getValueType());
  };

  Bind(Builtin(151), 11, VXFMT_S32, 4, 5, 0, 4);
  // Both variables are banked at register 0 and only the qualifier, 27 or 28, tells them apart.
  // The true argument lets the lookup find variables with internal linkage, which it would
  // otherwise pass over.
  for (const auto &Row :
       {std::make_pair("_I19::KVT::PushConstant_str", 27),
        std::make_pair("_I27::KVT::IndirectRayPipelines_str", 28)})
    if (const GlobalVariable *G = M.getGlobalVariable(Row.first, true))
      Bind(G, VRT_Banked, VXFMT_UNTYPED, Elements(G), 0,
           static_cast<uint8_t>(Row.second));
  if (M.getNamedMetadata("GLSL.ReserveAllocateGLPosition"))
    if (const GlobalVariable *G = Builtin(Geometry ? 108 : 1)) {
      // Takes the first four components of the output file, and the counter moves on by the same
      // four so that later outputs do not land on them. Both happen only if the variable exists.
      Bind(G, VRT_Output14, VXFMT_F32, 4, 0);
      mRegisterCounters[GRF_Output14] += 4;
    }
  // No fixed register is given for this one; asking for it now makes GetGlobalOperand create its
  // operand during set-up.
  if (const GlobalVariable *G = Builtin(164))
    GetMappedGlobalOperand(G);
  if (!Fragment) {
    Bind(Builtin(107), 11, VXFMT_F32, 1, 3);
    Bind(Builtin(112), 11, VXFMT_S32, 1, 6);
    Bind(Builtin(184), VRT_Output14, VXFMT_S32, 1, 78);
    // The same built-in lives in an output register for geometry entries and in a type 11 register
    // for the other non-fragment stages.
    if (Geometry)
      Bind(Builtin(124), VRT_Output14, VXFMT_S32, 1, 77);
    else
      Bind(Builtin(124), 11, VXFMT_S32, 1, 4);
    // Looked up so that their caches are warm; nothing is bound for them.
    (void)Builtin(148);
    (void)Builtin(146);
  } else if (M.getNamedMetadata("blend.reserve_temp")) {
    // Variables of address space 16 get consecutive registers in module order, four components to
    // a register. With 4, 6 and 4 components they start at registers 0, 1 and 3, because the six
    // round up to two registers.
    uint32_t Register = 0;
    for (const GlobalVariable &G : M.globals()) {
      if (G.getAddressSpace() != 16)
        continue;
      uint32_t Components = Utility::GetNumElements(G.getValueType(), true);
      Bind(&G, VRT_RegisterArray, VXFMT_F32, Components, Register);
      Register += divideCeil(Components, 4);
    }
  }
}

bool VarnexGenerator::isSamplerOrImageVariable(const GlobalVariable *G) const {
  if (psCI->isSampler(G) || psCI->isImage(G))
    return true;
  // Arrays get past the two checks above, so all their dimensions are stripped and the innermost
  // element is tested.
  Type *T = G->getValueType();
  if (!T->isArrayTy())
    return false;
  while (auto *AT = dyn_cast<ArrayType>(T))
    T = AT->getElementType();
  // The type checks take pointer types, so the element is wrapped in a pointer of the variable's
  // own address space.
  Type *P = T->getPointerTo(G->getAddressSpace());
  return GLCommonTypes::IsSamplerType(P) || GLCommonTypes::IsImageType(P);
}

// Does nothing for a variable already bound, so repeated calls are harmless.
void VarnexGenerator::SetUpGraphicsSampler(const GlobalVariable *G) {
  if (FindGlobalOperand(G))
    return;
  VarnexOperand *Op = GetSamplerOperand(G);
  // The product of all dimensions: a [4 x [2 x sampler]] counts 8. DescribeGLGlobal later divides
  // that by the outer 4 and reports 2 components per element.
  unsigned Elements = 1;
  for (Type *T = G->getValueType(); auto *AT = dyn_cast<ArrayType>(T);
       T = AT->getElementType())
    Elements *= AT->getNumElements();
  if (Elements > 1) {
    // The count is changed on a copy, so the operand GetSamplerOperand returned keeps its own.
    Op = copyOperand(Op);
    Op->ComponentCount = Elements;
  }
  BindGlobalOperand(G, Op);
}

//===----------------------------------------------------------------------===//
// Entry records
//===----------------------------------------------------------------------===//

void VarnexGenerator::DescribeGLGlobal(const GlobalVariable *G) {
  // Private variables are the entry's own; samplers and images are the
  // driver's to bind wherever they were declared.
  bool Bound = isSamplerOrImageVariable(G);
  if ((G->getAddressSpace() == 0 && !Bound) ||
      !psCI->IsGlobalUsedBy(G, mCurrentKernel))
    return;
  unsigned First = 0, Index = 0, Count = 0;
  // The variables of an interface block array share one record, made for the first of them. The
  // values start at 0, so a variable outside such an array, for which Count stays 0, is always
  // recorded.
  psCI->getInterfaceBlockArrayIndex(G, First, Index, Count);
  if (Count != 0 && Index != First)
    return;
  // Local memory of a compute entry has no operand of its own: the driver
  // has nothing to place for it.
  const VarnexOperand *O = FindGlobalOperand(G);
  // This makes the order matter: variables must be bound before they are described, or they get no
  // record.
  if (!O)
    return;
  // Only the outermost dimension is reported, and 0 means the variable is not an array.
  uint32_t ArraySize = 0;
  if (auto *AT = dyn_cast<ArrayType>(G->getValueType()))
    ArraySize = static_cast<uint32_t>(AT->getNumElements());

  VarnexGLGlobalEntry E;
  // Clears what is not assigned below, in particular SamplerUseFlags, into which bits are only
  // ORed.
  memset(&E, 0, sizeof(E));
  StringRef Name = Utility::DemangleValueName(G->getName());
  // The extra zeroed byte terminates the name. The list entry carries this pointer on, so the name
  // must not be freed here.
  E.Name = static_cast<char *>(calloc(Name.size() + 1, 1));
  if (!E.Name)
    report_fatal_error("Out of memory!");
  memcpy(E.Name, Name.data(), Name.size());
  E.Qualifier = E.Qualifier2 = O->Qualifier;
  E.RegisterType = O->RegisterType;
  E.Register = O->Register;
  E.ArraySize = ArraySize;
  // Twelve components in an array of 3 give 4 per element. The test on ArraySize also keeps a
  // non-array from dividing by zero.
  E.ComponentsPerElement = E.ComponentsPerElement2 =
      ArraySize ? O->ComponentCount / ArraySize : O->ComponentCount;
  // Registers of the Output14 file count single components, the others count groups of four.
  // Register 5 with start channel 2 gives 7 in the first case and 22 in the second.
  E.StartComponent = O->RegisterType == VRT_Output14
                         ? O->Register + O->startChannel()
                         : O->Register * 4 + O->startChannel();
  if (O->RegisterType == VRT_Sampler && isSamplerOrImageVariable(G) &&
      !psCI->isImage(G)) {
    // The fetch test comes first, so a sampler used for both fetches and gathers does not get the
    // gather bit 2. Bit 4 needs a fetch with an explicit level on a sampler that is not
    // multisampled.
    if (psCI->SamplerIsArgumentInFunction(G, "texelFetch")) {
      if (!psCI->isMultiSampler(G) &&
          psCI->SamplerIsArgumentInFunction(G, ".LOD"))
        E.SamplerUseFlags |= 4;
    } else if (psCI->SamplerIsArgumentInFunction(G, ".Gather")) {
      E.SamplerUseFlags |= 2;
    }
  }
  mGLGlobalEntries.push_back(E);
}

//===----------------------------------------------------------------------===//
// Fragment outputs
//===----------------------------------------------------------------------===//

void VarnexGenerator::EmitFragmentOutputCopy() {
  // N sets the size of both sides of the transfer. The operands below are built with four
  // components at register 0 and then resized to N.
  uint32_t N = psCI->getStackSizeRequirements(mCurrentKernel);
  const Module &M = *mCurrentKernel->getParent();
  if (M.getNamedMetadata("optimiseLinkOutReg")) {
    VarnexOperand *From = ResizeOperand(
        GetSpecialOperand(VRT_RegisterArray, VXFMT_F16, 4, 0, VX_SWIZZLE_XYZW),
        N);
    VarnexOperand *To = ResizeOperand(
        GetSpecialOperand(VRT_Output16, VXFMT_F16, 4, 0, VX_SWIZZLE_XYZW), N);
    // With the metadata present the half-precision outputs go from the register array to the
    // output registers by this one instruction, and the return keeps the plain copy below from
    // being emitted too.
    emit(VXOP_PACK,
         {From, imm(14, VXFMT_F32), imm(0, VXFMT_F32), imm(0, VXFMT_F32)}, To);
    return;
  }
  // Otherwise the values move from the temporaries into the register array. Both sides have the
  // same unsigned format, so no conversion is asked for, whatever type the outputs have.
  VarnexOperand *From = ResizeOperand(
      GetSpecialOperand(VRT_Temporary, VXFMT_U32, 4, 0, VX_SWIZZLE_XYZW), N);
  VarnexOperand *To = ResizeOperand(
      GetSpecialOperand(VRT_RegisterArray, VXFMT_U32, 4, 0, VX_SWIZZLE_XYZW),
      N);
  copy(To, From);
}
