//===- FunctionTranslation.cpp - Blocks, instructions and PHI copies ------===//
//
// A function is translated block by block in the order of LayOutBlocks: each
// block opens with its label record, and each instruction goes through one
// dispatch over its LLVM opcode. PHI nodes write nothing themselves; every edge
// into a block assigns all of its PHIs at once through temporaries.
//
//===----------------------------------------------------------------------===//

#include "generator/BlockLayout.h"
#include "generator/VarnexGenerator.h"

#include "utility/TypeLayout.h"

#include "platform/kvt/VxIntrinsics.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

using namespace llvm;

namespace {

bool sameLocation(const VarnexOperand &A, const VarnexOperand &B) {
  return A.RegisterType == B.RegisterType && A.Format == B.Format &&
         A.ComponentCount == B.ComponentCount && A.Register == B.Register &&
         A.PointerKind == B.PointerKind && A.Swizzle == B.Swizzle &&
         A.Qualifier == B.Qualifier && A.IndexOperand == B.IndexOperand;
}

// LLVM 14's own debug markers, which the maker's layer gives no number.
bool isLaterDebugIntrinsic(const Function &F) {
  Intrinsic::ID ID = F.getIntrinsicID();
  return ID == Intrinsic::dbg_label || ID == Intrinsic::dbg_addr;
}
} // namespace

namespace {
// The first type among T's scalars that no register holds: integers other
// than 1, 8, 16, 32 and 64 bits, floating point other than half, float and
// double (double fails where it is used, with its own message), pointers
// into unknown address spaces.
const Type *unsupportedType(const Type *T) {
  if (const auto *VT = dyn_cast<VectorType>(T))
    return unsupportedType(VT->getElementType());
  if (const auto *AT = dyn_cast<ArrayType>(T))
    return unsupportedType(AT->getElementType());
  if (const auto *ST = dyn_cast<StructType>(T)) {
    for (const Type *E : ST->elements())
      if (const Type *Bad = unsupportedType(E))
        return Bad;
    return nullptr;
  }
  if (const auto *IT = dyn_cast<IntegerType>(T)) {
    unsigned W = IT->getBitWidth();
    return W == 1 || W == 8 || W == 16 || W == 32 || W == 64 ? nullptr : T;
  }
  if (T->isFloatingPointTy())
    return T->isHalfTy() || T->isFloatTy() || T->isDoubleTy() ? nullptr : T;
  // Pointers into address spaces the target has no memory for.
  if (const auto *PT = dyn_cast<PointerType>(T)) {
    static const unsigned Known[] = {0,  1,  2,  3,  4,  5,  7,
                                     11, 12, 13, 14, 15, 16, 24};
    return is_contained(Known, PT->getAddressSpace()) ? nullptr : T;
  }
  return nullptr;
}

const Type *unsupportedTypeIn(const Instruction &I) {
  if (const Type *Bad = unsupportedType(I.getType()))
    return Bad;
  for (const Value *Op : I.operands())
    if (const Type *Bad = unsupportedType(Op->getType()))
      return Bad;
  if (const auto *A = dyn_cast<AllocaInst>(&I))
    return unsupportedType(A->getAllocatedType());
  return nullptr;
}
} // namespace

void VarnexGenerator::TranslateFunction(const Function &F) {
  VarnexFunction *VF = mCurrentFunction;
  for (const BasicBlock *BB : LayOutBlocks(F)) {
    VarnexOperand *Label = GetValueOperand(BB, VXFMT_UNTYPED, SignKeep);
    EmitPlainInst(VF, VXOP_LABEL, Label);
    for (const Instruction &I : *BB) {
      if (const Type *Bad = unsupportedTypeIn(I)) {
        std::string Message;
        raw_string_ostream OS(Message);
        OS << "unsupported type ";
        Bad->print(OS);
        InvalidateKernel(OS.str().c_str());
        return;
      }
      if (isa<PHINode>(I))
        continue;
      if (const DebugLoc &DL = I.getDebugLoc()) {
        VF->CurrentLine = DL.getLine();
        VF->CurrentScope = DL.getScope();
        VF->CurrentInlinedAt = DL.getInlinedAt();
      }
      TranslateInstruction(I);
    }
  }
}

void VarnexGenerator::TranslateInstruction(const Instruction &I) {
  switch (I.getOpcode()) {
  case Instruction::Ret:
    return TranslateRet(cast<ReturnInst>(I));
  case Instruction::Br:
    return TranslateBr(cast<BranchInst>(I));
  case Instruction::Switch:
    return TranslateSwitch(cast<SwitchInst>(I));
  case Instruction::Add:
  case Instruction::FAdd:
  case Instruction::Sub:
  case Instruction::FSub:
  case Instruction::Mul:
  case Instruction::FMul:
  case Instruction::FRem:
  case Instruction::Shl:
  case Instruction::LShr:
  case Instruction::AShr:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
    return TranslateBinaryOp(cast<BinaryOperator>(I));
  case Instruction::UDiv:
  case Instruction::SDiv:
    return TranslateIntDiv(cast<BinaryOperator>(I),
                           I.getOpcode() == Instruction::SDiv);
  case Instruction::FDiv:
    return TranslateFDiv(cast<BinaryOperator>(I));
  case Instruction::URem:
  case Instruction::SRem:
    return TranslateIntRem(cast<BinaryOperator>(I),
                           I.getOpcode() == Instruction::SRem);
  case Instruction::FNeg:
    return TranslateUnaryOp(cast<UnaryOperator>(I));
  case Instruction::Freeze:
    return TranslateFreeze(cast<FreezeInst>(I));
  case Instruction::ICmp:
  case Instruction::FCmp:
    return TranslateCompare(cast<CmpInst>(I));
  case Instruction::Select:
    return TranslateSelect(cast<SelectInst>(I));
  case Instruction::Alloca:
    return TranslateAlloca(cast<AllocaInst>(I));
  case Instruction::Load:
    return TranslateLoad(cast<LoadInst>(I));
  case Instruction::Store:
    return TranslateStore(cast<StoreInst>(I));
  case Instruction::GetElementPtr:
    return TranslateGetElementPtr(cast<GetElementPtrInst>(I));
  case Instruction::AtomicCmpXchg:
    return TranslateCmpXchg(cast<AtomicCmpXchgInst>(I));
  case Instruction::AtomicRMW:
    return TranslateAtomicRMW(cast<AtomicRMWInst>(I));
  case Instruction::Trunc:
    return TranslateTrunc(cast<TruncInst>(I));
  case Instruction::ZExt:
  case Instruction::SExt:
    return TranslateIntExtend(cast<CastInst>(I));
  case Instruction::FPToUI:
  case Instruction::FPToSI:
    return TranslateFPToInt(cast<CastInst>(I));
  case Instruction::UIToFP:
  case Instruction::SIToFP:
    return TranslateIntToFP(cast<CastInst>(I));
  case Instruction::FPTrunc:
    return TranslateFPTrunc(cast<FPTruncInst>(I));
  case Instruction::FPExt:
    return TranslateFPExt(cast<FPExtInst>(I));
  case Instruction::PtrToInt:
    return TranslatePtrToInt(cast<PtrToIntInst>(I));
  case Instruction::IntToPtr:
    return TranslateIntToPtr(cast<IntToPtrInst>(I));
  case Instruction::BitCast:
    return TranslateBitCast(cast<BitCastInst>(I));
  case Instruction::AddrSpaceCast:
    return TranslateAddrSpaceCast(cast<AddrSpaceCastInst>(I));
  case Instruction::ExtractElement:
    return TranslateExtractElement(cast<ExtractElementInst>(I));
  case Instruction::InsertElement:
    return TranslateInsertElement(cast<InsertElementInst>(I));
  case Instruction::ShuffleVector:
    return TranslateShuffleVector(cast<ShuffleVectorInst>(I));
  case Instruction::ExtractValue:
    return TranslateExtractValue(cast<ExtractValueInst>(I));
  case Instruction::InsertValue:
    return TranslateInsertValue(cast<InsertValueInst>(I));
  case Instruction::PHI:
    return; // realised by the copies on the incoming edges
  case Instruction::Invoke:
  case Instruction::Resume:
  case Instruction::Unreachable:
  case Instruction::UserOp1:
  case Instruction::UserOp2:
    emit(VXOP_UNSUPPORTED, {});
    return;
  case Instruction::Call: {
    const auto &CI = cast<CallInst>(I);
    const Function *Callee = CI.getCalledFunction();
    kvt::VxIntrinsic Id = kvt::getVxIntrinsic(CI);
    if (Id == kvt::dbg_declare || Id == kvt::dbg_value)
      return; // the debug-information builder reads them from the module
    if (Id == kvt::not_intrinsic) {
      if (!Callee || !Callee->isIntrinsic())
        return TranslateCall(CI);
      if (isLaterDebugIntrinsic(*Callee))
        return;
    }
    return TranslateIntrinsicCall(CI);
  }
  case Instruction::Fence:
    // A fence names no address space: it orders global and local memory,
    // as mem_fence with both flags does. One work-item alone needs none.
    if (cast<FenceInst>(I).getSyncScopeID() != SyncScope::SingleThread) {
      EmitNoOperandInst(mCurrentFunction, VXOP_FENCE_GLOBAL);
      EmitNoOperandInst(mCurrentFunction, VXOP_FENCE_LOCAL);
    }
    return;
  default:
    break;
  }
  // IndirectBr, VAArg, LandingPad and the other exception-handling
  // instructions: input no OpenCL C source gives.
  std::string Message =
      std::string("Instruction cannot be translated: ") + I.getOpcodeName();
  InvalidateKernel(Message.c_str());
}

void VarnexGenerator::EmitPhiMoves(const BasicBlock *Succ,
                                   const BasicBlock *Pred) {
  SmallVector<std::pair<VarnexOperand *, VarnexOperand *>, 3> Pending;
  for (const PHINode &Phi : Succ->phis()) {
    int Index = Phi.getBasicBlockIndex(Pred);
    if (Index < 0)
      continue;
    VarnexOperand *In =
        GetValueOperand(Phi.getIncomingValue(Index), VXFMT_UNTYPED, SignKeep);
    VarnexOperand *Out = RetypeOperand(
        GetValueOperand(&Phi, VXFMT_UNTYPED, SignKeep), In->Format);
    if (sameLocation(*In, *Out))
      continue;
    VarnexOperand *Temp = NewTempOperand(In->Format, In->ComponentCount);
    (emit(VXOP_MOV, In))->Dest = Temp;
    Pending.push_back({Out, Temp});
  }
  for (auto It = Pending.rbegin(); It != Pending.rend(); ++It)
    (emit(VXOP_MOV, It->second))->Dest = It->first;
}
