//===- RSBuiltinLowering.cpp - Runtime functions of RenderScript kernels --===//
//
// What the RenderScript passes leave as calls: the allocation queries, read
// from the six register arrays the driver fills per bound allocation,
// sampling, random numbers, the debug record and the command counter. A
// call this lowering cannot take fails the compile with its message.
//
//===----------------------------------------------------------------------===//

#include "lowering/LoweringTables.h"
#include "lowering/common/CommonLowering.h"

#include "LogMessage.h"
#include "Utility.h"
#include "analysis/RSTypes.h"
#include "generator/VarnexGenerator.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace {

enum AllocationField : unsigned {
  FieldPointer = 0,
  FieldWidth = 1,
  FieldHeight = 2,
  FieldDepth = 3,
  FieldElementSize = 4,
  FieldStride = 5,
};

// Word Offset of field F of the call's allocation into the result.
bool lowerAllocationField(VarnexGenerator &G, const CallInst &I, unsigned F,
                          unsigned Offset) {
  // Only an allocation global has a number: any other value (an object
  // the front end passed by value and no pass resolved) would read the
  // fields of whichever allocation happens to be number 0.
  VarnexOperand *Array = G.getRSAllocationArray(F);
  const auto *Global =
      I.arg_size()
          ? dyn_cast<GlobalVariable>(I.getArgOperand(0)->stripPointerCasts())
          : nullptr;
  if (!Array || !Global || !IsRSAllocationType(Global->getValueType())) {
    G.InvalidateKernel("Allocation query on no allocation");
    return true;
  }
  VarnexOperand *Allocation = G.GetValueOperand(I.getArgOperand(0));
  VarnexOperand *Result =
      G.GetValueOperand(&I, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
  unsigned Width = F == FieldPointer || F == FieldStride ? 2 : 1;
  if (F != FieldPointer) {
    G.copy(
        G.component(Result, 0),
        G.GetArrayElementOperand(Array, Allocation, Offset, VXFMT_U32, Width));
    return true;
  }
  for (unsigned W = 0; W < Result->ComponentCount && W < 2; ++W)
    G.copy(G.component(Result, W),
           G.GetArrayElementOperand(Array, Allocation, W, VXFMT_U32, Width));
  return true;
}

bool lowerDimension(VarnexGenerator &G, const CallInst &I, StringRef Name) {
  char D = Name.size() > 18 ? Name[18] : 0;
  unsigned F = D == 'X'   ? FieldWidth
               : D == 'Y' ? FieldHeight
               : D == 'Z' ? FieldDepth
                          : 6;
  if (F == 6) {
    G.InvalidateKernel("Invalid dimension");
    return true;
  }
  return lowerAllocationField(G, I, F, 0);
}

bool lowerStride(VarnexGenerator &G, const CallInst &I, StringRef Name) {
  char D = Name.size() > 21 ? Name[21] : 0;
  if (D != 'X' && D != 'Y') {
    G.InvalidateKernel("Invalid dimension");
    return true;
  }
  return lowerAllocationField(G, I, FieldStride, D == 'X' ? 0 : 1);
}

bool failUnknown(VarnexGenerator &G, const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  LogMessage(VX_LOG_ERROR, "Could not find builtin of name %s",
             Callee ? Callee->getName().str().c_str() : "");
  G.InvalidateKernel("Unimplemented builtin");
  return true;
}

bool lowerElementSize(VarnexGenerator &G, const CallInst &I, StringRef Name) {
  if (Name != "rsAllocationGetElementSize")
    return failUnknown(G, I);
  return lowerAllocationField(G, I, FieldElementSize, 0);
}

bool lowerBasePointer(VarnexGenerator &G, const CallInst &I, StringRef) {
  return lowerAllocationField(G, I, FieldPointer, 0);
}

bool lowerCommandCounter(VarnexGenerator &G, const CallInst &I,
                         StringRef Name) {
  if (Name != "__rsGetCommandCounter")
    return failUnknown(G, I);
  VarnexOperand *Result = G.GetValueOperand(&I, VXFMT_UNTYPED);
  G.copy(Result,
         G.RetypeOperand(G.workGroupConstant(RSC_SHARED_COMMAND_COUNTER),
                         VXFMT_S32));
  return true;
}

// rsSample (allocation, sampler, coordinates) and rsSamplePhony
// (allocation, slot, coordinates): the allocation is read as an image.
bool lowerSample(VarnexGenerator &G, const CallInst &I, StringRef) {
  if (I.arg_size() < 3) {
    G.InvalidateKernel("Unimplemented builtin");
    return true;
  }
  VarnexOperand *Result = G.GetValueOperand(&I);
  VarnexOperand *Coordinates = G.GetValueOperand(I.getArgOperand(2));
  VarnexOperand *Sampler = G.GetSamplerOperand(I.getArgOperand(1));
  VarnexOperand *Image = G.GetImageOperand(I.getArgOperand(0));
  VarnexOperand *Zero = G.imm(0, VXFMT_U32);
  G.emit(VXOP_SAMPLE_LOD, {Coordinates, Sampler, Image, Zero, Zero, Zero},
         Result);
  return true;
}

// A xorshift step on the first state word, mixed with the other two; the
// result scales it into [min, max).
bool lowerRand(VarnexGenerator &G, const CallInst &I, StringRef Name) {
  if (Name != "rsRand")
    return failUnknown(G, I);
  VarnexOperand *S = G.getRSRandState();
  VarnexOperand *Result = G.GetValueOperand(&I);
  if (!S || Result->Format != VXFMT_F32 || I.arg_size() < 1 ||
      I.arg_size() > 2) {
    G.InvalidateKernel("Unknown number of arguments for rsRand builtin.");
    return true;
  }
  VarnexOperand *S0 = G.component(S, 0);
  VarnexOperand *T = G.temp(VXFMT_U32, 1);
  const struct {
    VarnexOpcode Shift;
    uint32_t By;
  } Steps[] = {{VXOP_SHL, 8}, {VXOP_LSHR, 5}, {VXOP_SHL, 1}};
  for (const auto &Step : Steps) {
    G.emit(Step.Shift, {S0, G.imm(Step.By, VXFMT_U32)}, T);
    G.emit(VXOP_XOR, {S0, T}, S0);
  }
  G.emit(VXOP_XOR, {S0, G.component(S, 1)}, S0);
  G.emit(VXOP_XOR, {S0, G.component(S, 2)}, S0);

  G.copy(Result, S0);
  VarnexOperand *F = G.temp(VXFMT_F32, 1);
  G.copy(F, G.imm(0xFFFFFFFFu, VXFMT_U32));
  G.emit(VXOP_DIV, {Result, F}, Result);
  // The one-argument form draws from [0, its argument).
  bool OneArgument = I.arg_size() == 1;
  VarnexOperand *Min =
      OneArgument ? G.imm(0, VXFMT_F32) : G.GetValueOperand(I.getArgOperand(0));
  VarnexOperand *Max = G.GetValueOperand(I.getArgOperand(OneArgument ? 0 : 1));
  G.emit(VXOP_SUB, {Max, Min}, F);
  G.emit(VXOP_MAD, {Result, F, Min}, Result);
  return true;
}

// The text of a constant expression that addresses a string global.
bool stringOf(const Value *V, StringRef &Text) {
  const auto *G = dyn_cast<GlobalVariable>(V->stripPointerCasts());
  if (!G || !G->hasInitializer())
    return false;
  const auto *DS = dyn_cast<ConstantDataSequential>(G->getInitializer());
  if (!DS || !DS->isString())
    return false;
  StringRef Raw = DS->getRawDataValues();
  Text = Raw.substr(0, Raw.find('\0'));
  return true;
}

// __rsDebug (id, string, values...): a record of the linear id, the id,
// the string's number and every word of the values.
bool lowerDebug(VarnexGenerator &G, const CallInst &I, StringRef) {
  const auto *Id =
      I.arg_size() >= 2 ? dyn_cast<ConstantInt>(I.getArgOperand(0)) : nullptr;
  StringRef Text;
  if (!Id || !stringOf(I.getArgOperand(1), Text)) {
    G.InvalidateKernel("__rsDebug takes a constant id and string");
    return true;
  }
  uint32_t Words = 3 + GetRSDebugValueWords(I);
  VarnexOperand *Hi = G.workGroupConstant(RSC_RSDEBUG_ADDR_HI);
  VarnexOperand *Lo = G.workGroupConstant(RSC_RSDEBUG_ADDR_LO);
  VarnexOperand *Size = G.workGroupConstant(RSC_RSDEBUG_SIZE);
  DeviceRecord Record = OpenDeviceRecord(G, Hi, Lo, Size, Words * 4);

  VarnexOperand *Rec = G.temp(VXFMT_U32, Words);
  unsigned W = 0;
  auto Put = [&](VarnexOperand *Source) {
    G.copy(G.component(Rec, W++), G.RetypeOperand(Source, VXFMT_U32));
  };
  Put(EmitLinearWorkItemId(G));
  Put(G.imm(static_cast<uint32_t>(Id->getZExtValue()), VXFMT_U32));
  Put(G.imm(G.AddFormatString(Text), VXFMT_U32));
  for (unsigned A = 2; A < I.arg_size(); ++A) {
    const Value *V = I.getArgOperand(A);
    VarnexOperand *Op =
        G.GetValueOperand(V, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
    if (V->getType()->isPointerTy()) {
      Put(G.component(
          Op, Op->PointerKind == VPK_Offset || Op->ComponentCount < 2 ? 0 : 1));
      continue;
    }
    unsigned N = Utility::GetNumElements(V->getType(), true);
    for (unsigned C = 0; C < N; ++C)
      Put(G.component(Op, C));
  }
  G.EmitMemoryStore(Record.Address, Rec, Words);
  EmitNoOperandInst(G.getCurrentVarnexFunction(), VXOP_ELSE);
  CountDroppedRecord(G, Hi, Lo, Record);
  EmitNoOperandInst(G.getCurrentVarnexFunction(), VXOP_ENDIF);
  return true;
}

// In the order the names are told apart: the first row whose prefix
// begins the name decides, and whole-name rows check the rest.
const BuiltinLoweringRow RSRows[] = {
    {"rsRand", lowerRand},
    {"rsAllocationGetDim", lowerDimension},
    {"rsAllocationGetStride", lowerStride},
    {"rsAllocationGetElementSize", lowerElementSize},
    {"rsSample", lowerSample},
    {"rsGetAllocationBasePtr", lowerBasePointer},
    {"__rsDebug", lowerDebug},
    {"__rsGetCommandCounter", lowerCommandCounter},
};

bool lowerRS(VarnexGenerator &G, const CallInst &I) {
  const Function *Callee = I.getCalledFunction();
  StringRef Name =
      Callee ? Utility::DemangleFunctionName(Callee->getName()) : StringRef();
  if (lowerByRows(RSRows, G, I, Name))
    return true;
  return failUnknown(G, I);
}

} // namespace

const BuiltinLoweringTable llvm::RenderScriptLoweringTable = {"renderscript",
                                                              RSRows, lowerRS};
