//===- PrintfLowering.cpp - printf as a record in the printf buffer -------===//
//
// The device does not format: each call reserves a record in the printf
// buffer (DeviceRecords.cpp) and, when the record fits, stores the
// format's number and the arguments for the driver to format after the
// run.
//
//===----------------------------------------------------------------------===//

#include "lowering/common/CommonLowering.h"

#include "Utility.h"
#include "VarnexCompile.h"
#include "generator/VarnexGenerator.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

// The text of a string constant argument, when it is one.
bool stringConstant(const Value *V, StringRef &Text) {
  if (!V->getType()->isPointerTy())
    return false;
  const auto *GV = dyn_cast<GlobalVariable>(V->stripPointerCasts());
  if (!GV || !GV->hasInitializer() || GV->isDeclaration())
    return false;
  const auto *DS = dyn_cast<ConstantDataSequential>(GV->getInitializer());
  if (!DS || !DS->isString())
    return false;
  StringRef Raw = DS->getRawDataValues();
  Text = Raw.substr(0, Raw.find('\0'));
  return true;
}

enum class EntryKind { String, Integer, Float, ShortPointer, LongPointer };

struct Entry {
  EntryKind Kind;
  const Value *V;
  unsigned Words; // record words of the entry
};

} // namespace

bool llvm::LowerPrintfBuiltin(VarnexGenerator &G, const CallInst &I) {
  VarnexFunction *F = G.getCurrentVarnexFunction();
  bool RS = G.isRenderScriptModule();

  // Size the record first: the reservation precedes the store.
  SmallVector<Entry, 8> Entries;
  unsigned Words = RS ? 2 : 1;
  for (unsigned A = 1, N = I.arg_size(); A < N; ++A) {
    const Value *V = I.getArgOperand(A);
    Type *T = V->getType();
    StringRef Text;
    Entry E{EntryKind::Integer, V, 0};
    if (stringConstant(V, Text)) {
      E.Kind = EntryKind::String;
      E.Words = 1;
    } else if (T->isPointerTy()) {
      VarnexOperand *P =
          G.GetValueOperand(V, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
      bool Short = P->PointerKind == VPK_Offset || G.hasPointers32();
      E.Kind = Short ? EntryKind::ShortPointer : EntryKind::LongPointer;
      E.Words = Short ? 2 : 3;
    } else if (T->getScalarType()->isIntegerTy()) {
      E.Words = 1 + Utility::GetNumElements(T);
    } else if (T->getScalarType()->isFloatTy() ||
               T->getScalarType()->isHalfTy()) {
      E.Kind = EntryKind::Float;
      E.Words = Utility::GetNumElements(T);
    } else {
      // The front end gives the device no double; nothing else can be
      // recorded.
      G.InvalidateKernel("printf argument type is not supported");
      return true;
    }
    Words += E.Words;
    Entries.push_back(E);
  }
  uint32_t Bytes = Words * 4;

  VarnexOperand *Res =
      G.GetValueOperand(&I, VXFMT_S32, VarnexGenerator::SignKeep);
  VarnexOperand *Hi = G.workGroupConstant(CL_WGCONST_PRINTF_BASE_ADDR_HI);
  VarnexOperand *Lo = G.workGroupConstant(CL_WGCONST_PRINTF_BASE_ADDR_LO);
  VarnexOperand *Sz = G.workGroupConstant(CL_WGCONST_PRINTF_SIZE);
  DeviceRecord Record = OpenDeviceRecord(G, Hi, Lo, Sz, Bytes);
  VarnexOperand *Addr = Record.Address;

  VarnexOperand *Rec = G.temp(VXFMT_U32, Words);
  unsigned W = 0;
  auto Put = [&](VarnexOperand *Source) {
    G.copy(G.component(Rec, W++), G.RetypeOperand(Source, VXFMT_U32));
  };
  if (RS)
    Put(EmitLinearWorkItemId(G));
  StringRef Format;
  uint32_t FormatId = 0;
  if (stringConstant(I.getArgOperand(0), Format))
    FormatId = G.AddFormatString(Format);
  Put(G.imm(FormatId, VXFMT_U32));

  for (const Entry &E : Entries) {
    StringRef Text;
    switch (E.Kind) {
    case EntryKind::String:
      stringConstant(E.V, Text);
      Put(G.imm(G.AddFormatString(Text), VXFMT_U32));
      break;
    case EntryKind::Integer: {
      VarnexOperand *V =
          G.GetValueOperand(E.V, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
      Type *T = E.V->getType();
      Put(G.imm(T->getScalarType()->getPrimitiveSizeInBits() / 8, VXFMT_U32));
      for (unsigned C = 0; C + 1 < E.Words; ++C)
        Put(G.component(V, C));
      break;
    }
    case EntryKind::Float: {
      VarnexOperand *V =
          G.GetValueOperand(E.V, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
      for (unsigned C = 0; C < E.Words; ++C)
        Put(G.component(V, C));
      break;
    }
    case EntryKind::ShortPointer:
    case EntryKind::LongPointer: {
      VarnexOperand *V =
          G.GetValueOperand(E.V, VXFMT_UNTYPED, VarnexGenerator::SignKeep);
      bool Long = E.Kind == EntryKind::LongPointer;
      Put(G.imm(Long ? 8 : 4, VXFMT_U32));
      Put(G.component(V, 0));
      if (Long)
        Put(V->ComponentCount > 1 ? G.component(V, 1) : G.imm(0, VXFMT_U32));
      break;
    }
    }
  }
  if (!G.hasPointers32()) {
    G.EmitMemoryStore(Addr, Rec, Words);
  } else {
    // The buffer's address has two words even with 32-bit pointers: store
    // where the reservation was made.
    VarnexOperand *Src[5] = {G.component(Addr, 1), G.component(Addr, 0),
                             G.imm(Words, VXFMT_U32), G.imm(3, VXFMT_U32), Rec};
    G.emit(VXOP_STORE, Src);
  }
  G.copy(Res, G.imm(0, VXFMT_S32));

  EmitNoOperandInst(F, VXOP_ELSE);
  if (RS)
    CountDroppedRecord(G, Hi, Lo, Record);
  G.copy(Res, G.imm(0xFFFFFFFFu, VXFMT_S32));
  EmitNoOperandInst(F, VXOP_ENDIF);
  return true;
}
