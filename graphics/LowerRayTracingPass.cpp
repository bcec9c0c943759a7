//===- LowerRayTracingPass.cpp - Ray calls into ray words -----------------===//
//
// A ray-tracing shader emits rays, unpacks the ray that started it, reads
// vertex data through that ray and accumulates into images through calls of
// reserved functions. This pass rewrites them into ray-word writes and
// reads, which the graphics call lowering turns into instructions.
// Unpacking goes last: the emissions look for payloads stored from its
// results. The pass changes calls that the compute analysis has answered
// questions about, so it does not keep that analysis.
//
//===----------------------------------------------------------------------===//

#include "graphics/Passes.h"
#include "graphics/RayTracing.h"

#include "ComputeInfo.h"
#include "utility/Calls.h"
#include "utility/InvalidInput.h"
#include "utility/Lists.h"
#include "utility/Names.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Pass.h"

#include <vector>

using namespace llvm;
using namespace vxray;

namespace {

// Looked up by this exact name in LoadInRayWord. The array is not created when absent; the
// lowering that needs it fails.
const char *const InRayWords = "_I17::KVT::InRayWords_str";

// A module pass, because lowering a call may add function declarations to the module or remove
// them again.
class LowerRayTracingPass : public ModulePass {
public:
  static char ID;
  LowerRayTracingPass() : ModulePass(ID) {}
  StringRef getPassName() const override {
    return "Lower ray tracing operations";
  }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
    // This promise binds the lowerings: they may add instructions beside a call but must not split
    // its block or change a branch.
    AU.setPreservesCFG();
  }
  bool runOnModule(Module &M) override;
};

enum class RayCall { None, Emit, Shade, ImageAdd, Unpack, VertexRead };

// Four kinds match by prefix of the demangled name, so longer names with the same start count too,
// while the image addition needs the exact raw name. No prefix here begins another, so the order
// of the tests does not matter.
RayCall classify(const Function &F) {
  StringRef Name = Utility::DemangleFunctionName(F.getName());
  if (Name.startswith("::KVT::RayEmit"))
    return RayCall::Emit;
  if (Name.startswith("::KVT::RayShade"))
    return RayCall::Shade;
  if (F.getName() == "::KVT::ImageAdd")
    return RayCall::ImageAdd;
  if (Name.startswith("::KVT::UnpackIncomingRay"))
    return RayCall::Unpack;
  if (Name.startswith("::KVT::MOVRAYVI"))
    return RayCall::VertexRead;
  return RayCall::None;
}

// Lowers the calls among a snapshot of F's users; others are refused.
void lowerUses(RayLowering &L, Function &F, RayCall Kind) {
  // The snapshot is needed because lowering a call changes F's use list during the walk.
  std::vector<User *> Users(F.user_begin(), F.user_end());
  for (User *U : Users) {
    auto *Call = dyn_cast<CallInst>(U);
    // A call that merely passes F as an argument is a user as well, and is refused here.
    if (!Call || Call->getCalledOperand() != &F) {
      L.refuseUse(U, F.getName());
      continue;
    }
    switch (Kind) {
    case RayCall::Emit:
    case RayCall::Shade:
      L.lowerEmission(Call, Kind == RayCall::Shade);
      break;
    case RayCall::ImageAdd:
      L.lowerImageAdd(Call);
      break;
    case RayCall::Unpack:
      L.lowerUnpacking(Call);
      break;
    case RayCall::VertexRead:
      L.lowerVertexRead(Call);
      break;
    case RayCall::None:
      break;
    }
  }
}

} // namespace

char LowerRayTracingPass::ID = 0;

bool LowerRayTracingPass::runOnModule(Module &M) {
  RayLowering L(M, getAnalysis<ComputeInfo>());
  // Lowering can declare and erase functions, so the list is taken before any call is touched.
  std::vector<Function *> Functions;
  for (Function &F : M)
    Functions.push_back(&F);
  std::vector<Function *> Unpacking;
  for (Function *F : Functions) {
    RayCall Kind = classify(*F);
    if (Kind == RayCall::Unpack)
      Unpacking.push_back(F);
    else if (Kind != RayCall::None)
      lowerUses(L, *F, Kind);
  }
  for (Function *F : Unpacking)
    lowerUses(L, *F, RayCall::Unpack);
  return true;
}

ModulePass *llvm::createLowerRayTracingPass() {
  return new LowerRayTracingPass();
}

// The builder gets no insertion point here; lower() sets it for each call. Masked depends on the
// metadata's presence, not its contents.
RayLowering::RayLowering(Module &M, ComputeInfo &CI)
    : M(M), DL(M.getDataLayout()), CI(CI), B(M.getContext()),
      Masked(M.getNamedMetadata("SPV.MaskOverflowingRayFields") != nullptr) {}

// The first message is kept, since later ones may merely follow from a placeholder value.
// Recording an error does not stop the caller, which has to return by itself.
void RayLowering::fail(const Twine &Message) {
  if (Error.empty())
    Error = "\"" + CallName + "\": " + Message.str();
}

void RayLowering::refuseUse(User *U, StringRef Callee) {
  std::string Message =
      "\"" + Callee.str() + "\" is used other than by a call of it";
  if (auto *I = dyn_cast<Instruction>(U)) {
    Utility::MarkInvalidInput(*I->getFunction(), Message);
    return;
  }
  // For a user that is no instruction, such as a constant cast of the function, the instructions
  // that use it are looked up one level on and their functions marked.
  for (User *Inner : U->users())
    if (auto *I = dyn_cast<Instruction>(Inner))
      Utility::MarkInvalidInput(*I->getFunction(), Message);
}

// Runs one lowering as a transaction: Body's result replaces the call, or, if an error was
// recorded, its instructions are removed and the call stays in a function marked invalid. Body
// must insert directly before the call in the same block, and may return null for a call with a
// result only after fail().
void RayLowering::lower(CallInst *Call, function_ref<Value *()> Body) {
  Error.clear();
  Declared.clear();
  CallName = Call->getCalledOperand()->getName().str();
  BasicBlock *BB = Call->getParent();
  // Null when the call is first in its block; the clean-up then starts from the front of the
  // block.
  Instruction *Before = Call->getPrevNode();
  B.SetInsertPoint(Call);
  B.SetCurrentDebugLocation(Call->getDebugLoc());
  Value *New = Body();
  if (!Error.empty()) {
    // Take back what the lowering inserted, users first.
    std::vector<Instruction *> Made;
    for (Instruction *I = Before ? Before->getNextNode() : &BB->front();
         I != Call; I = I->getNextNode())
      Made.push_back(I);
    for (auto It = Made.rbegin(); It != Made.rend(); ++It)
      (*It)->eraseFromParent();
    // Declared is cleared for each call, so this removes what the failed lowering declared itself
    // and leaves functions that were there before.
    for (Function *F : Declared)
      if (F->use_empty())
        F->eraseFromParent();
    Utility::MarkInvalidInput(*Call->getFunction(), Error);
    return;
  }
  // A replacement of another type, such as a void record call for a call with a result, cannot
  // stand in for the old value, so its uses get undef first.
  if (!Call->getType()->isVoidTy() && New->getType() != Call->getType())
    Call->replaceAllUsesWith(UndefValue::get(Call->getType()));
  Utility::ReplaceList Replace;
  Replace.mDeferredDelete = true;
  Replace.add(Call, New);
  Replace.doIt();
}

GlobalVariable *RayLowering::global(StringRef Name, bool Integer) {
  // The second argument also admits globals with internal linkage.
  GlobalVariable *G = M.getGlobalVariable(Name, true);
  if (!G || (Integer && !G->getValueType()->isIntegerTy())) {
    fail("the module has no " + Twine(Integer ? "integer " : "") + "global \"" +
         Name + "\"");
    return nullptr;
  }
  return G;
}

// The function type is built from the arguments, so an existing function of that name may have a
// different one. New declarations are noted in Declared so that a failed lowering can take them
// back.
CallInst *RayLowering::callNamed(StringRef Name, Type *Ret,
                                 ArrayRef<Value *> Args) {
  SmallVector<Type *, 4> Params;
  for (Value *V : Args)
    Params.push_back(V->getType());
  auto *FT = FunctionType::get(Ret, Params, false);
  Function *F = M.getFunction(Name);
  if (!F) {
    F = Function::Create(FT, GlobalValue::ExternalLinkage, Name, M);
    Declared.push_back(F);
  }
  if (F->getFunctionType() == FT)
    return Utility::CreateCall(B, F, Args);
  // Records of another length call the one declaration through a cast.
  CallInst *Call = B.CreateCall(
      FT, B.CreateBitCast(F, FT->getPointerTo(F->getAddressSpace())), Args);
  // A call made through a cast starts with the C convention, and a mismatch with the callee's
  // would be undefined behaviour.
  Call->setCallingConv(F->getCallingConv());
  return Call;
}

// Leaves out the instruction when either side is a constant zero, as happens to the context term
// when there is no frame context.
Value *RayLowering::orWith(Value *A, Value *V) {
  if (auto *C = dyn_cast<ConstantInt>(V))
    if (C->isZero())
      return A;
  if (auto *C = dyn_cast<ConstantInt>(A))
    if (C->isZero())
      return V;
  return B.CreateOr(A, V);
}

Value *RayLowering::addWith(Value *A, Value *V) {
  if (auto *C = dyn_cast<ConstantInt>(V))
    if (C->isZero())
      return A;
  return B.CreateAdd(A, V);
}

// Any non-zero field gives Bit, so an i1 true and an i32 of 2 have the same effect.
Value *RayLowering::flagSelect(Value *Field, uint32_t Bit) {
  Value *NonZero =
      B.CreateICmpNE(Field, Constant::getNullValue(Field->getType()));
  return B.CreateSelect(NonZero, i32(Bit), i32(0));
}

// A 32-bit value as an i32 word.
Value *RayLowering::toWord(Value *V) {
  if (V->getType()->isIntegerTy(32))
    return V;
  // Narrower integers are zero-extended, so an i1 true becomes 1 and not all ones.
  if (V->getType()->isIntegerTy())
    return B.CreateZExtOrTrunc(V, B.getInt32Ty());
  return B.CreateBitCast(V, B.getInt32Ty());
}

// The value is the first operand of the first node of a named metadata list. Zero is also the
// result on failure, so the recorded error is what tells the two apart.
uint64_t RayLowering::ReadIntegerModuleFlag(StringRef Name) {
  NamedMDNode *N = M.getNamedMetadata(Name);
  const MDNode *Node = N && N->getNumOperands() ? N->getOperand(0) : nullptr;
  const auto *C =
      Node && Node->getNumOperands()
          ? mdconst::dyn_extract_or_null<ConstantInt>(Node->getOperand(0))
          : nullptr;
  if (!C || C->getBitWidth() > 64) {
    fail("the module has no integer \"" + Name + "\"");
    return 0;
  }
  return C->getZExtValue();
}

// A missing context global is no error: it yields the constant zero, which lets callers fold the
// context term away. One of another type is an error.
Value *RayLowering::LoadFrameContext() {
  GlobalVariable *G = M.getGlobalVariable(".TQLFrameContext", true);
  if (!G)
    return i32(0);
  if (!G->getValueType()->isIntegerTy(32)) {
    fail("\".TQLFrameContext\" is no i32");
    return i32(0);
  }
  return B.CreateLoad(B.getInt32Ty(), G);
}

// The zero returned on failure keeps the caller's arithmetic well formed until lower() discards
// it. The length check matters for user fields, whose word number grows with the payload.
Value *RayLowering::LoadInRayWord(unsigned N) {
  GlobalVariable *G = M.getGlobalVariable(InRayWords, true);
  auto *AT = G ? dyn_cast<ArrayType>(G->getValueType()) : nullptr;
  if (!AT || !AT->getElementType()->isIntegerTy(32)) {
    fail("the module has no i32 array \"" + Twine(InRayWords) + "\"");
    return i32(0);
  }
  if (N >= AT->getNumElements()) {
    fail("\"" + Twine(InRayWords) + "\" has no word " + Twine(N));
    return i32(0);
  }
  return B.CreateLoad(B.getInt32Ty(),
                      B.CreateConstInBoundsGEP2_32(AT, G, 0, N));
}

// Mask is given in the word's own bit positions and applied before the shift: 0x26000000 with mask
// 0xFE000000 and shift 25 gives 19.
Value *RayLowering::ExtractBitField(Value *V, uint32_t Mask, unsigned Shift) {
  if (Mask != 0xFFFFFFFF)
    V = B.CreateAnd(V, i32(Mask));
  if (Shift)
    V = B.CreateLShr(V, i32(Shift));
  return V;
}

Value *RayLowering::PackPixelWord(Value *Coord, Value *Addend) {
  Value *X = B.CreateExtractElement(Coord, B.getInt64(0));
  Value *Y = B.CreateExtractElement(Coord, B.getInt64(1));
  if (X->getType()->isFloatingPointTy()) {
    X = B.CreateFPToUI(X, B.getInt32Ty());
    Y = B.CreateFPToUI(Y, B.getInt32Ty());
  }
  // Each coordinate has 14 bits. Unmasked, an x of 16384 shifted by 4 would set bit 18, the lowest
  // bit of y.
  if (Masked) {
    X = B.CreateAnd(X, i32(0x3FFF));
    Y = B.CreateAnd(Y, i32(0x3FFF));
  }
  Value *W = B.CreateOr(B.CreateShl(X, i32(4)), B.CreateShl(Y, i32(18)));
  Value *F = B.CreateMul(LoadFrameContext(), i32(8));
  if (Addend)
    F = B.CreateAdd(Addend, F);
  return orWith(W, F);
}

BitVector RayLowering::MarkPayloadWords(const MDNode *TBAAStruct,
                                        Type *Payload) const {
  uint64_t Bits = DL.getTypeSizeInBits(Payload).getFixedSize();
  BitVector Map((Bits + 31) / 32);
  if (!TBAAStruct)
    return Map;
  // The operands come in threes of byte offset, byte size and type tag. A member at offset 4 of
  // size 8 marks words 1 and 2; an entry without constant offset and size is skipped.
  for (unsigned I = 0; I + 2 < TBAAStruct->getNumOperands(); I += 3) {
    auto *Offset =
        mdconst::dyn_extract_or_null<ConstantInt>(TBAAStruct->getOperand(I));
    auto *Size = mdconst::dyn_extract_or_null<ConstantInt>(
        TBAAStruct->getOperand(I + 1));
    if (!Offset || !Size)
      continue;
    uint64_t From = Offset->getZExtValue(), To = From + Size->getZExtValue();
    // Bytes past the payload have no word of it.
    for (uint64_t Byte = From; Byte < To && Byte / 4 < Map.size(); Byte += 4)
      Map.set(Byte / 4);
  }
  return Map;
}

namespace {

bool is32BitLane(Type *T) { return T->isIntegerTy(32) || T->isFloatTy(); }

// Why a user field cannot travel in words: a leaf that is no 32-bit
// integer or float; empty when it can.
std::string userFieldFault(Type *T) {
  // The search goes depth first and returns the first fault. An empty struct has no leaf and
  // passes.
  if (auto *ST = dyn_cast<StructType>(T)) {
    for (Type *E : ST->elements())
      if (std::string F = userFieldFault(E); !F.empty())
        return F;
    return "";
  }
  if (auto *AT = dyn_cast<ArrayType>(T))
    return userFieldFault(AT->getElementType());
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return userFieldFault(VT->getElementType());
  return is32BitLane(T) ? "" : "has a leaf that is no 32-bit integer or float";
}

} // namespace

bool RayLowering::checkPayload(Type *T) {
  auto *ST = dyn_cast<StructType>(T);
  if (!ST || ST->isOpaque() || ST->getNumElements() < 11) {
    fail("the payload is no struct of at least 11 fields");
    return false;
  }
  for (unsigned I = 0; I < ST->getNumElements(); ++I) {
    Type *F = ST->getElementType(I);
    auto *VT = dyn_cast<FixedVectorType>(F);
    const char *Fault = nullptr;
    // Declared outside the switch because Fault may point into its buffer until the message has
    // been built.
    std::string UserFault;
    switch (I) {
    case 0:
    case 2:
      if (!VT || VT->getNumElements() < 3 || !is32BitLane(VT->getElementType()))
        Fault = "is no vector of three or more 32-bit lanes";
      break;
    // Field 1 may have any type, as unpacking does not fill it.
    case 1:
      break;
    case 6:
      if (!VT || VT->getNumElements() != 2 ||
          !is32BitLane(VT->getElementType()))
        Fault = "is no vector of two i32 or float lanes";
      break;
    case 8:
    case 9:
      if (!F->isIntegerTy(32) && !F->isIntegerTy(1))
        Fault = "is no i32 or i1";
      break;
    case 3:
    case 4:
    case 5:
    case 7:
    case 10:
      if (!F->isIntegerTy(32))
        Fault = "is no i32";
      break;
    default:
      UserFault = userFieldFault(F);
      if (!UserFault.empty())
        Fault = UserFault.c_str();
      break;
    }
    if (Fault) {
      fail("payload field " + Twine(I) + " " + Fault);
      return false;
    }
  }
  return true;
}
