//===- PipeSupport.cpp - Pipes as pointers to the runtime's pipe object ---===//
//
// Pipes arrive as pointers to an opaque type. The runtime hands kernels a
// packed record in global memory, "opencl.pipe" {buffer, read index, write
// index, free slots, capacity, committed}: every pipe built-in is declared
// again to take a pointer to it (and the packet pointer with its packet
// type), and every function with pipe parameters is cloned to take that
// pointer. Reservation ids stay clang's pointers outside the built-ins and
// reach them as i32 (utility/ReserveIds.h); 0xFFFFFFFF is the invalid id.
//
//===----------------------------------------------------------------------===//

#include "opencl2/Passes.h"

#include "ComputeInfo.h"
#include "VarnexABI.h"
#include "utility/Calls.h"
#include "utility/InvalidInput.h"
#include "utility/Names.h"
#include "utility/ReserveIds.h"
#include "utility/TypeLayout.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Pass.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

using namespace llvm;

namespace {

// Works in two stages whose order matters. First the calls of the pipe built-ins are rebuilt one
// by one on declarations that take the pipe object, while the functions around them still have
// their old signatures. Then the functions with pipe parameters are cloned, so each clone copies a
// body whose built-in calls are already converted, and the remaining calls and kernel records move
// from the originals to the clones. The fields are set at the start of a run and read by the
// helpers, which therefore cannot be called before it.
class PipeSupportPass : public ModulePass {
public:
  static char ID;
  PipeSupportPass() : ModulePass(ID) {}
  StringRef getPassName() const override { return "PipeSupportPass"; }
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<ComputeInfo>();
  }
  bool runOnModule(Module &M) override;

private:
  void redeclareCall(CallInst *C, StringRef Bare);
  Function *createPipeClone(Function &G);
  void rewriteKernelEntry(Function &K, Function &Clone);

  StructType *PipeTy = nullptr;
  PointerType *PipePtrTy = nullptr;
  // Null unless the module names a work_group_reserve_ function; runOnModule tests the same prefix
  // as redeclareCall, so both exist whenever that appends them.
  GlobalVariable *WGReserve = nullptr;
  GlobalVariable *WGReserveIndex = nullptr;
};

char PipeSupportPass::ID = 0;

// Null for anything but a typed pointer to a named struct. Opaque pointers have to leave first
// because they have no element type to ask for, and literal structs because they have no name to
// compare.
StructType *pointeeStruct(Type *T) {
  auto *PT = dyn_cast<PointerType>(T);
  if (!PT || PT->isOpaque())
    return nullptr;
  auto *ST = dyn_cast<StructType>(PT->getPointerElementType());
  return ST && ST->hasName() ? ST : nullptr;
}

// Compares a prefix because LLVM appends a suffix such as ".0" when a struct name is already taken
// in the context.
bool isReserveId(Type *T) {
  StructType *ST = pointeeStruct(T);
  return ST && ST->getName().startswith("opencl.reserve_id_t");
}

// A front end's pipe type ("opencl.pipe_t", "opencl.pipe_ro_t", ...) or the
// pipe object itself.
bool isPipeType(Type *T) {
  StructType *ST = pointeeStruct(T);
  return ST && ST->getName().startswith("opencl.pipe");
}

// Emits any conversion at B's insertion point and returns null when no rule fits, so a caller has
// to check the result or know that the types convert.
Value *castTo(IRBuilder<> &B, Value *V, Type *T) {
  if (V->getType() == T)
    return V;
  if (isReserveId(V->getType()) && T->isIntegerTy(32))
    return Utility::ReserveIdToInt(B, V);
  if (V->getType()->isPointerTy() && T->isPointerTy())
    return B.CreatePointerBitCastOrAddrSpaceCast(V, T);
  return nullptr;
}

// The packet pointer of a read or write: the pointer under the casts, or,
// where the front end gave the packet size, the nearest to it whose pointee
// has that size. A call whose casts offer no such pointer fails its
// function: the copy would move another number of bytes.
Value *packetPointer(CallInst &C, Value *Packet, StringRef Bare) {
  Value *Original = Packet->stripPointerCasts();
  auto *Node = C.getMetadata("vx.pipe.packet_size");
  auto *Size = Node && Node->getNumOperands() == 1
                   ? mdconst::dyn_extract<ConstantInt>(Node->getOperand(0))
                   : nullptr;
  if (!Size)
    return Original;
  // The size is asked for only after isSized(), since a pointee such as an opaque struct has none.
  auto Fits = [&](Value *V) {
    Type *T = cast<PointerType>(V->getType())->getPointerElementType();
    return T->isSized() &&
           Utility::GetByteSizeOfType(T) == Size->getZExtValue();
  };
  if (Fits(Original))
    return Original;
  // stripPointerCasts also looks through zero-index GEPs, while this chain stops at them. With a
  // packet size of 4 and an i8* cast from the i32* first element of a [4 x i32], the original
  // points to 16 bytes and does not fit; the chain is {i8*, i32*}, and searching it from the
  // innermost end returns the i32*.
  SmallVector<Value *, 4> Chain{Packet};
  while (auto *Op = dyn_cast<Operator>(Chain.back())) {
    if (Op->getOpcode() != Instruction::BitCast &&
        Op->getOpcode() != Instruction::AddrSpaceCast)
      break;
    Chain.push_back(Op->getOperand(0));
  }
  for (Value *V : reverse(Chain))
    if (Fits(V))
      return V;
  Type *T = cast<PointerType>(Original->getType())->getPointerElementType();
  std::string Pointee =
      T->isSized()
          ? std::to_string(Utility::GetByteSizeOfType(T)) + "-byte data"
          : "a type without a size";
  // The function is marked and the original pointer still returned, so the call is rewritten like
  // the others and the pass can finish the module.
  Utility::MarkInvalidInput(
      *C.getFunction(),
      Bare.str() + " moves packets of " + std::to_string(Size->getZExtValue()) +
          " bytes, but its packet pointer points to " + Pointee);
  return Original;
}

} // namespace

// Builds a new argument list and signature side by side, finds or creates a declaration of that
// signature, and replaces C by a call of it. C is erased on success, so a caller walking D's users
// must have stepped past it.
void PipeSupportPass::redeclareCall(CallInst *C, StringRef Bare) {
  Function *D = C->getCalledFunction();
  Module &M = *D->getParent();
  IRBuilder<> B(C);
  // The last argument of a commit or reserve call is no packet, so it must not go through
  // packetPointer.
  const bool KeepsPacket =
      !Bare.contains("commit") && !Bare.contains("reserve");
  SmallVector<Type *, 6> Params;
  SmallVector<Value *, 6> Args;
  const unsigned N = C->arg_size();
  // A call whose first argument is no pipe stays on its old declaration, which then still has a
  // use and is kept by runOnModule.
  if (N == 0 || !isPipeType(C->getArgOperand(0)->getType()))
    return;
  for (unsigned I = 0; I != N; ++I) {
    Value *A = C->getArgOperand(I);
    Type *T = A->getType();
    if (I == 0)
      T = PipePtrTy;
    else if (isReserveId(T))
      T = B.getInt32Ty();
    else if (I == N - 1 && N >= 2 && KeepsPacket && T->isPointerTy()) {
      // The packet keeps its own type so that the copy knows its size.
      A = packetPointer(*C, A, Bare);
      T = A->getType();
    }
    Value *Cast = castTo(B, A, T);
    if (!Cast)
      return;
    Params.push_back(T);
    Args.push_back(Cast);
  }
  // The appended parameters are part of the signature, so a work-group reservation needs a
  // declaration with two more parameters than the source call has arguments.
  if (Bare.startswith("work_group_reserve_")) {
    Params.push_back(WGReserve->getType());
    Params.push_back(WGReserveIndex->getType());
    Args.push_back(WGReserve);
    Args.push_back(WGReserveIndex);
  }
  // The new declaration returns the id as i32; the callers still expect the pointer type of D, so
  // the result is converted back before it replaces C.
  Type *RetTy = D->getReturnType();
  const bool ReturnsId = isReserveId(RetTy);
  if (ReturnsId)
    RetTy = B.getInt32Ty();
  auto *FT = FunctionType::get(RetTy, Params, false);

  // Function types are unique in a context, so comparing pointers is enough. Calls with the same
  // packet type share one declaration, while reads into i32* and into float* need two, since the
  // packet type is part of the signature.
  Function *Target = nullptr;
  for (Function &F : M)
    if (F.isDeclaration() && F.getFunctionType() == FT &&
        Utility::DemangleFunctionName(F.getName()) == Bare) {
      Target = &F;
      break;
    }
  if (!Target) {
    // D still holds its name here, so LLVM makes the new function's name unique by changing it.
    Target = Function::Create(FT, D->getLinkage(), D->getName(), &M);
    Target->setCallingConv(D->getCallingConv());
  }
  CallInst *New = Utility::CreateCall(B, Target, Args);
  New->copyMetadata(*C);
  Value *Result = New;
  if (ReturnsId)
    Result = Utility::ReserveIdFromInt(B, New, D->getReturnType());
  New->takeName(C);
  C->replaceAllUsesWith(Result);
  C->eraseFromParent();
}

// Leaves G and its callers as they are; runOnModule redirects the calls once all clones exist.
Function *PipeSupportPass::createPipeClone(Function &G) {
  SmallVector<Type *, 8> Params;
  for (Argument &A : G.args())
    Params.push_back(isPipeType(A.getType()) ? PipePtrTy : A.getType());
  auto *FT = FunctionType::get(G.getReturnType(), Params, false);
  Function *Clone =
      Function::Create(FT, G.getLinkage(), G.getName(), G.getParent());
  Clone->setCallingConv(G.getCallingConv());
  // The casts back to the old pipe types need a block that runs before the copied body. They let
  // that body keep using the types it was written with.
  BasicBlock *Entry = BasicBlock::Create(G.getContext(), "", Clone);
  IRBuilder<> B(Entry);
  ValueToValueMapTy VMap;
  for (auto Pair : zip(G.args(), Clone->args())) {
    Argument &Old = std::get<0>(Pair), &New = std::get<1>(Pair);
    New.setName(Old.getName());
    // CloneFunctionInto needs a mapping for every old argument, the unchanged ones included.
    VMap[&Old] =
        Old.getType() == New.getType()
            ? static_cast<Value *>(&New)
            : B.CreatePointerBitCastOrAddrSpaceCast(&New, Old.getType());
  }
  SmallVector<ReturnInst *, 4> Returns;
  CloneFunctionInto(Clone, &G, VMap, CloneFunctionChangeType::GlobalChanges,
                    Returns);
  // B still stands at the end of the cast block, which has no terminator until this branch into
  // the copied entry.
  B.CreateBr(cast<BasicBlock>(VMap[&G.getEntryBlock()]));
  return Clone;
}

// The clone takes the kernel's place in the kernel list, its pipes in the
// global address space.
void PipeSupportPass::rewriteKernelEntry(Function &K, Function &Clone) {
  NamedMDNode *List = K.getParent()->getNamedMetadata("opencl.kernels");
  if (!List)
    return;
  LLVMContext &Ctx = K.getContext();
  for (unsigned I = 0, E = List->getNumOperands(); I != E; ++I) {
    MDNode *Node = List->getOperand(I);
    if (Node->getNumOperands() == 0 ||
        mdconst::dyn_extract_or_null<Function>(Node->getOperand(0)) != &K)
      continue;
    // Operand 0 of a record is the kernel function itself; the others are tuples that start with a
    // key string.
    SmallVector<Metadata *, 8> Ops{ValueAsMetadata::get(&Clone)};
    for (unsigned J = 1; J != Node->getNumOperands(); ++J) {
      Metadata *Op = Node->getOperand(J);
      auto *Tuple = dyn_cast_or_null<MDTuple>(Op);
      auto *Key = Tuple && Tuple->getNumOperands()
                      ? dyn_cast<MDString>(Tuple->getOperand(0))
                      : nullptr;
      if (Key && Key->getString() == "kernel_arg_addr_space" &&
          Tuple->getNumOperands() == K.arg_size() + 1) {
        // A kernel with a pipe and a local pointer recorded as {key, 0, 3} becomes {key, 1, 3}.
        // The + 1 skips the key, and the operand count checked above keeps the index in range.
        SmallVector<Metadata *, 8> Spaces{Key};
        for (Argument &A : K.args())
          Spaces.push_back(isPipeType(A.getType())
                               ? ConstantAsMetadata::get(
                                     ConstantInt::get(Type::getInt32Ty(Ctx), 1))
                               : Tuple->getOperand(A.getArgNo() + 1).get());
        Op = MDTuple::get(Ctx, Spaces);
      }
      Ops.push_back(Op);
    }
    // The record is replaced at its own index, so the kernels keep their order in the list.
    List->setOperand(I, MDTuple::get(Ctx, Ops));
  }
}

bool PipeSupportPass::runOnModule(Module &M) {
  getAnalysis<ComputeInfo>();
  bool HasPipeBuiltin = false, HasWGReserve = false;
  for (Function &F : M) {
    StringRef Bare = Utility::DemangleFunctionName(F.getName());
    HasPipeBuiltin |= Utility::IsPipeFunction(Bare);
    HasWGReserve |= Bare.startswith("work_group_reserve_");
  }
  // Without a pipe built-in the module is left untouched, even if functions have pipe parameters.
  if (!HasPipeBuiltin)
    return false;

  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  // Struct names belong to the context, not the module, so the type may already have its body from
  // elsewhere; then that body is kept.
  PipeTy = StructType::getTypeByName(Ctx, "opencl.pipe");
  if (!PipeTy || PipeTy->isOpaque()) {
    // VX_PIPE_PACKETS, then the 32-bit fields in their order.
    Type *Fields[] = {Type::getInt64Ty(Ctx), I32, I32, I32, I32, I32};
    // Packed, the i64 and five i32 fields take 8 + 5 * 4 = 28 bytes; with an 8-byte aligned i64 an
    // unpacked struct would be padded to 32 and arrays of it would have another stride.
    static_assert(sizeof(Fields) / sizeof(Fields[0]) == VX_PIPE_FIELD_COUNT,
                  "one member per pipe field");
    if (PipeTy)
      PipeTy->setBody(Fields, /*isPacked=*/true);
    else
      PipeTy = StructType::create(Ctx, Fields, "opencl.pipe", true);
  }
  PipePtrTy = PipeTy->getPointerTo(1);

  // Cleared first, since a pass object can run on several modules and must not keep variables of
  // an earlier one.
  WGReserve = WGReserveIndex = nullptr;
  if (HasWGReserve) {
    // Address space 3 is local memory, shared by the work-group, and cannot carry an initial
    // value, hence undef.
    WGReserve = new GlobalVariable(
        M, ArrayType::get(I32, 2), false, GlobalValue::InternalLinkage,
        UndefValue::get(ArrayType::get(I32, 2)), "::KVT::LOCAL::WG_RESERVE",
        nullptr, GlobalValue::NotThreadLocal, 3);
    WGReserveIndex = new GlobalVariable(
        M, I32, false, GlobalValue::InternalLinkage, ConstantInt::get(I32, 0),
        "::KVT::WG_RESERVE_INDEX", nullptr, GlobalValue::NotThreadLocal, 0);
  }

  // Collected up front because redeclareCall adds functions to the module, which this list must
  // not pick up.
  SmallVector<Function *, 8> Declarations;
  for (Function &F : M)
    if (F.isDeclaration() &&
        Utility::IsPipeFunction(Utility::DemangleFunctionName(F.getName())))
      Declarations.push_back(&F);
  for (Function *D : Declarations) {
    StringRef Bare = Utility::DemangleFunctionName(D->getName());
    // The iterator advances before the call is handled, as redeclareCall erases it from this use
    // list.
    for (User *U : make_early_inc_range(D->users()))
      if (auto *C = dyn_cast<CallInst>(U))
        if (C->getCalledFunction() == D)
          redeclareCall(C, Bare);
  }
  // Checked after all calls are rebuilt, because one old declaration can serve as the target for
  // calls of another.
  for (Function *D : Declarations)
    if (D->use_empty())
      D->eraseFromParent();

  // Every definition with a pipe parameter gets a clone that takes the pipe
  // object; calls follow, and kernels hand their entry on.
  SmallVector<Function *, 8> WithPipes;
  for (Function &F : M)
    if (!F.isDeclaration() && any_of(F.args(), [&](Argument &A) {
          return isPipeType(A.getType()) && A.getType() != PipePtrTy;
        }))
      WithPipes.push_back(&F);
  DenseMap<Function *, Function *> Clones;
  // All clones are made before any call moves, so calls between these functions, including
  // recursive ones copied into the clones, are found among the users of the originals below.
  for (Function *G : WithPipes)
    Clones[G] = createPipeClone(*G);
  for (Function *G : WithPipes) {
    Function *Clone = Clones[G];
    for (User *U : make_early_inc_range(G->users())) {
      auto *C = dyn_cast<CallInst>(U);
      if (!C || C->getCalledFunction() != G)
        continue;
      IRBuilder<> B(C);
      SmallVector<Value *, 8> Args;
      // The call's arguments have G's parameter types, so castTo changes just the pipes, pointer
      // to pointer, and cannot return null here.
      for (auto Pair : zip(C->args(), Clone->args()))
        Args.push_back(
            castTo(B, std::get<0>(Pair).get(), std::get<1>(Pair).getType()));
      CallInst *New = Utility::CreateCall(B, Clone, Args);
      New->copyMetadata(*C);
      New->takeName(C);
      C->replaceAllUsesWith(New);
      C->eraseFromParent();
    }
    rewriteKernelEntry(*G, *Clone);
  }
  // The old bodies may still refer to each other; dropping them all first removes those uses,
  // whatever the order of erasure.
  for (Function *G : WithPipes)
    G->dropAllReferences();
  for (Function *G : WithPipes) {
    Function *Clone = Clones[G];
    if (G->use_empty()) {
      // The name is copied because erasing G frees it, and handed over afterwards because two
      // functions of a module cannot share one.
      std::string Name = G->getName().str();
      G->eraseFromParent();
      Clone->setName(Name);
    }
  }
  return true;
}

ModulePass *llvm::createPipeSupportPass() { return new PipeSupportPass(); }
