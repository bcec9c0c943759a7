//===- CommonBuiltinLowering.cpp - Built-ins every source API shares ------===//
//
// Calls of declared functions reach the generator by name. The families
// recognised here are the same for every source API; anything else goes on
// to the API's own lowering.
//
//===----------------------------------------------------------------------===//

#include "lowering/LoweringTables.h"
#include "lowering/common/CommonLowering.h"

#include "ComputeInfo.h"
#include "Utility.h"
#include "VarnexCompile.h"
#include "generator/VarnexGenerator.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

// No destination is passed; the record is returned so that the caller can set one.
VarnexInst *llvm::EmitImageSizeQuery(VarnexGenerator &G, VarnexOperand *Image) {
  VarnexOperand *Zero = G.imm(0, VXFMT_U32);
  return G.emit(VXOP_IMG_SIZE, {Image, Zero, Zero});
}

namespace {

// The native_ and half_ functions without a body, by the name after the
// prefix. powr and the exponentials get theirs from the built-in writers, so
// a call without one is left to the API's lowering to report.
struct MathRow {
  // Compared as a prefix of the built-in's name, so the order of the rows matters.
  const char *Name;
  void (*Emit)(VarnexGenerator &G, const CallInst &I, bool Half,
               VarnexOperand *R, VarnexOperand *X);
};

// Sine and cosine from the one record that gives both; Cos picks which
// destination is the result.
void emitSinCos(VarnexGenerator &G, bool Cos, VarnexOperand *R,
                VarnexOperand *X) {
  // The record writes sine to Dest and cosine to Dest2. Both need an operand, so the unwanted one
  // goes to a temporary as wide as X.
  VarnexInst *SC = G.emit(VXOP_SINCOS, X);
  if (Cos) {
    SC->Dest = G.temp(VXFMT_F32, X->ComponentCount);
    SC->Dest2 = R;
  } else {
    SC->Dest = R;
    SC->Dest2 = G.temp(VXFMT_F32, X->ComponentCount);
  }
}

// The half form has a single-result opcode of its own; the native form goes through the combined
// record and discards the sine.
void emitCos(VarnexGenerator &G, const CallInst &, bool Half, VarnexOperand *R,
             VarnexOperand *X) {
  if (Half)
    G.emit(VXOP_COS_HALF, X, R);
  else
    emitSinCos(G, true, R, X);
}

void emitSin(VarnexGenerator &G, const CallInst &, bool Half, VarnexOperand *R,
             VarnexOperand *X) {
  if (Half)
    G.emit(VXOP_SIN_HALF, X, R);
  else
    emitSinCos(G, false, R, X);
}

// Both prefixes give the same record, so the Half flag is ignored.
void emitSqrt(VarnexGenerator &G, const CallInst &, bool, VarnexOperand *R,
              VarnexOperand *X) {
  G.emit(VXOP_SQRT, X, R);
}

// Computes sine over cosine, with temporaries as wide as the result. The native form gets both
// from one record, while the half form needs two and uses the scaled divide.
void emitTan(VarnexGenerator &G, const CallInst &, bool Half, VarnexOperand *R,
             VarnexOperand *X) {
  VarnexOperand *S = G.temp(VXFMT_F32, R->ComponentCount);
  VarnexOperand *Co = G.temp(VXFMT_F32, R->ComponentCount);
  if (Half) {
    G.emit(VXOP_SIN_HALF, X, S);
    G.emit(VXOP_COS_HALF, X, Co);
    G.EmitScaledDivide(R, S, Co);
  } else {
    VarnexInst *SC = G.emit(VXOP_SINCOS, X);
    SC->Dest = S;
    SC->Dest2 = Co;
    G.emit(VXOP_DIV, {S, Co})->Dest = R;
  }
}

void emitDivide(VarnexGenerator &G, const CallInst &I, bool Half,
                VarnexOperand *R, VarnexOperand *X) {
  // lowerMath fetches only the first argument, so the divisor is fetched here.
  VarnexOperand *Y = G.GetValueOperand(I.getArgOperand(1), VXFMT_UNTYPED,
                                       VarnexGenerator::SignKeep);
  if (Half)
    G.EmitScaledDivide(R, X, Y);
  else
    G.emit(VXOP_DIV, {X, Y})->Dest = R;
}

// rsqrt has the hardware reciprocal square root of its own, the record the
// math table's writer uses.
void emitRsqrt(VarnexGenerator &G, const CallInst &, bool, VarnexOperand *R,
               VarnexOperand *X) {
  G.emit(VXOP_RSQ, X, R);
}

void emitRecip(VarnexGenerator &G, const CallInst &, bool, VarnexOperand *R,
               VarnexOperand *X) {
  G.emit(VXOP_RCP, X, R);
}

// log2 of X, divided by log2 of the base.
template <uint32_t LogOfBase>
void emitLog(VarnexGenerator &G, const CallInst &, bool, VarnexOperand *R,
             VarnexOperand *X) {
  // R first holds log2 of X and is then divided in place. For log10 of 100 that is about 6.644 /
  // 3.322 = 2.
  G.emit(VXOP_LOG2, X, R);
  // LogOfBase is the bit pattern of a float, since a template argument cannot carry the float
  // itself here. Zero marks log2, which needs no division.
  if (LogOfBase)
    G.emit(VXOP_DIV, {R, G.imm(LogOfBase, R->Format)})->Dest = R;
}

// The first row whose name is a prefix wins. "log" must stay after "log2" and "log10", or it would
// take both of them and divide by the wrong number.
const MathRow MathRows[] = {
    {"cos", emitCos},
    {"sin", emitSin},
    {"sqrt", emitSqrt},
    {"tan", emitTan},
    {"divide", emitDivide},
    {"rsqrt", emitRsqrt},
    {"recip", emitRecip},
    {"log2", emitLog<0>},
    {"log10", emitLog<0x40549A78u>},
    {"log", emitLog<0x3FB8AA3Bu>},
};

// Prefix is the length of "native_" or "half_". Dropping 7 characters of "native_cos" leaves
// "cos", which selects the first row.
bool lowerMath(VarnexGenerator &G, const CallInst &I, StringRef Key,
               size_t Prefix) {
  StringRef Name = Key.drop_front(Prefix);
  for (const MathRow &Row : MathRows) {
    if (!Name.startswith(Row.Name))
      continue;
    // Operands are requested only after a row has matched, so an unknown name returns false with
    // nothing emitted.
    VarnexOperand *R =
        G.GetValueOperand(&I, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
    VarnexOperand *X = G.GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED,
                                         VarnexGenerator::SignKeep);
    // The prefix length doubles as the half flag: 5 is the length of "half_". Another prefix of
    // that length would be taken for half as well.
    Row.Emit(G, I, Prefix == 5, R, X);
    return true;
  }
  return false;
}

bool lowerNumGroups(VarnexGenerator &G, const CallInst &I) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  VarnexOperand *R =
      G.GetValueOperand(&I, VXFMT_UNTYPED, VarnexGenerator::SignUnsigned);
  // The count is a 32-bit value. For a 64-bit result the high word is set to zero and the code
  // below writes only the low word.
  if (I.getType()->isIntegerTy(64)) {
    G.copy(G.component(R, 1), G.imm(0, VXFMT_U32));
    R = G.component(R, 0);
  }
  const Value *D = I.getArgOperand(0);
  // A constant dimension needs a single copy and no branching. A constant 5 is clamped to 2 and
  // reads the same count as dimension 2.
  if (const auto *CI = dyn_cast<ConstantInt>(D)) {
    // Dimensions above 2 have no group count; they read dimension 2, as
    // the variable form's default does.
    uint64_t Dim = CI->getValue().getLoBits(64).getZExtValue();
    if (Dim > 2)
      Dim = 2;
    G.copy(R, G.workGroupConstant(CL_WGCONST_NUM_GROUPS0, Dim));
    return true;
  }
  // A dimension known only at run time becomes a switch in the generated code, with cases 0 and 1
  // and a default.
  G.emit(VXOP_SWITCH,
         G.GetValueOperand(D, VXFMT_UNTYPED, VarnexGenerator::SignKeep));
  for (unsigned Dim = 0; Dim < 3; ++Dim) {
    // Making dimension 2 the default arm covers every larger value too, so R is written on each
    // path.
    if (Dim < 2)
      G.emit(VXOP_CASE, G.imm(Dim, VXFMT_U32));
    else
      G.emit(VXOP_DEFAULT, {});
    G.copy(R, G.workGroupConstant(CL_WGCONST_NUM_GROUPS0, Dim));
    // Ends each arm; without it case 0 would run on and R would finish with the count of dimension
    // 2.
    G.emit(VXOP_BREAK, {});
  }
  G.emit(VXOP_ENDSWITCH, {});
  return true;
}

// The read, write and full fences all come here and are lowered alike.
bool lowerFence(VarnexGenerator &G, const CallInst &I) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  // Flags that are not constant count as both bits set, so the unknown case fences global and
  // local memory instead of too little.
  uint64_t Flags = 3;
  if (const auto *CI = dyn_cast<ConstantInt>(I.getArgOperand(0)))
    Flags = CI->getZExtValue();
  // Bit 1 asks for the global fence and bit 0 for the local one; 3 gives both, global first.
  // Constant flags of 0 emit nothing, yet the call still counts as lowered.
  if (Flags & 2)
    EmitNoOperandInst(F, VXOP_FENCE_GLOBAL);
  if (Flags & 1)
    EmitNoOperandInst(F, VXOP_FENCE_LOCAL);
  return true;
}

// Zero the result and both one-component staging temporaries.
void zeroStaging(VarnexGenerator &G, VarnexOperand *R, VarnexOperand *T1,
                 VarnexOperand *T2) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  // Each operand gets a zero in its own format, because T1 follows the source and T2 the result.
  for (VarnexOperand *Op : {R, T1, T2})
    G.copy(Op, G.imm(0, Op->Format));
}

bool lowerFakeHalf(VarnexGenerator &G, const CallInst &I) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  const Value *Src = I.getArgOperand(0);
  VarnexOperand *R =
      G.GetValueOperand(&I, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
  VarnexOperand *X =
      G.GetValueOperand(Src, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
  VarnexOperand *T1 = G.temp(X->Format, 1);
  VarnexOperand *T2 = G.temp(R->Format, 1);
  zeroStaging(G, R, T1, T2);
  // Components are handled one at a time: T1 takes component C of the source, the unpack writes
  // T2, and T2 is copied to the same component of R. The source must have at least as many
  // components as R.
  for (unsigned C = 0; C < R->ComponentCount; ++C) {
    G.copy(T1, G.component(X, C));
    G.emit(VXOP_UNPACK,
           {T1, G.imm(14, VXFMT_F32), G.imm(0, VXFMT_F32), G.imm(0, VXFMT_F32)},
           T2);
    G.copy(G.component(R, C), T2);
  }
  return true;
}

// Stages each component like lowerFakeHalf, but with a pack. RenderScript differs twice: in the
// last pack operand, and in a second pass over the results.
bool lowerTrueHalf(VarnexGenerator &G, const CallInst &I) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  bool RS = G.isRenderScriptModule();
  VarnexOperand *R =
      G.GetValueOperand(&I, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
  VarnexOperand *X = G.GetValueOperand(I.getArgOperand(0), VXFMT_UNTYPED,
                                       VarnexGenerator::SignKeep);
  VarnexOperand *T1 = G.temp(X->Format, 1);
  VarnexOperand *T2 = G.temp(R->Format, 1);
  zeroStaging(G, R, T1, T2);
  for (unsigned C = 0; C < R->ComponentCount; ++C) {
    G.copy(T1, G.component(X, C));
    G.emit(VXOP_PACK,
           {T1, G.imm(14, VXFMT_F32), G.imm(0, VXFMT_F32),
            G.imm(RS ? 0 : 1, VXFMT_F32)},
           T2);
    G.copy(G.component(R, C), T2);
  }
  if (!RS)
    return true;
  // RenderScript expects values beyond the half range as infinities.
  VarnexOperand *A = G.temp(VXFMT_F32, 1);
  // B has two uses per component: first the outcome of the sign test, then the infinity chosen by
  // it. The infinities are bit patterns, so B is an integer and is viewed as a float only for the
  // compare.
  VarnexOperand *B = G.temp(VXFMT_U32, 1);
  // This is 65505.0, one more than 65504, the largest finite half. A magnitude must exceed it to
  // be replaced.
  VarnexOperand *Limit = G.imm(0x477FE100u, VXFMT_F32);
  VarnexOperand *PosInf = G.imm(0x7C00u, VXFMT_U32);
  VarnexOperand *NegInf = G.imm(0xFC00u, VXFMT_U32);
  VarnexOperand *Zero = G.imm(0, VXFMT_F32);
  for (unsigned C = 0; C < X->ComponentCount; ++C) {
    VarnexOperand *XC = G.component(X, C);
    // Viewed as an integer so that the final select moves half bit patterns, not float values.
    VarnexOperand *RC = G.RetypeOperand(G.component(R, C), VXFMT_U32);
    G.emit(VXOP_LT, {XC, Zero}, G.RetypeOperand(B, VXFMT_F32));
    G.emit(VXOP_SELECT, {B, NegInf, PosInf}, B);
    G.emit(VXOP_ABS, G.RetypeOperand(XC, VXFMT_F32), A);
    // A changes here from the magnitude to the outcome of the range test.
    G.emit(VXOP_LT, {Limit, A}, A);
    // Replaces only results that are out of range: 70000.0 gives 0x7C00, -70000.0 gives 0xFC00,
    // and 1.0 keeps its packed value.
    G.emit(VXOP_SELECT, {A, B, RC}, RC);
  }
  return true;
}

// The 7 must stay the length of "native_", the text of its row in CommonRows.
bool lowerNative(VarnexGenerator &G, const CallInst &I, StringRef Key) {
  return lowerMath(G, I, Key, 7);
}

// The 5 is the length of "half_" and also what makes lowerMath choose the half forms.
bool lowerHalf(VarnexGenerator &G, const CallInst &I, StringRef Key) {
  return lowerMath(G, I, Key, 5);
}

bool lowerWorkDim(VarnexGenerator &G, const CallInst &I, StringRef) {
  G.copy(G.GetValueOperand(&I, VXFMT_UNTYPED, VarnexGenerator::SignUnsigned),
         G.workGroupConstant(CL_WGCONST_WORKDIM));
  return true;
}

// Adapts a lowering that has no use for the name to the signature the rows share. The target is a
// template argument, so each one yields a plain function that fits the table.
template <bool (*Lower)(VarnexGenerator &, const CallInst &)>
bool byCall(VarnexGenerator &G, const CallInst &I, StringRef) {
  return Lower(G, I);
}

// A handler may serve a whole family and look at the name again, as lowerNative does. The byCall
// rows drop the name, so their lowerings cannot tell which spelling was called.
const BuiltinLoweringRow CommonRows[] = {
    {"native_", lowerNative},
    {"half_", lowerHalf},
    {"get_work_dim", lowerWorkDim},
    {"get_num_groups", byCall<lowerNumGroups>},
    {"read_image", LowerImageRead},
    {"write_image", LowerImageWrite},
    {"get_image_", LowerImageQuery},
    {"mem_fence", byCall<lowerFence>},
    {"read_mem_fence", byCall<lowerFence>},
    {"write_mem_fence", byCall<lowerFence>},
    {"convert_", LowerConversionBuiltin},
    {"printf", byCall<LowerPrintfBuiltin>},
    {"__GetFakeHalf", byCall<lowerFakeHalf>},
    {"__GetTrueHalf", byCall<lowerTrueHalf>},
};

} // namespace

bool llvm::LowerBuiltinCall(VarnexGenerator &G, const CallInst &I) {
  // An indirect call has no Function behind it, so Callee is null and the key is made from an
  // empty name.
  const auto *Callee = dyn_cast<Function>(I.getCalledOperand());
  StringRef Key = Utility::DemangleFunctionName(
      Callee ? Callee->getName() : StringRef(), true);
  return lowerByRows(CommonRows, G, I, Key);
}

// Holds the rows as well as the entry point, so the list can be walked without lowering a call.
const BuiltinLoweringTable llvm::CommonLoweringTable = {"common", CommonRows,
                                                        LowerBuiltinCall};
