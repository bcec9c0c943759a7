//===- PipeCalls.cpp - clang's pipe built-ins to the library's ------------===//
//
// clang-14 calls "__read_pipe_2", "__reserve_write_pipe",
// "__get_pipe_num_packets_ro" and so on, each with the packet size and
// alignment as two trailing i32 arguments. The library recognises the pipe
// built-ins by their OpenCL names and reads the packet pointer as the last
// argument, so each such call becomes a call of the OpenCL built-in without
// the two trailing arguments; the packet size stays as the call's
// "vx.pipe.packet_size" metadata. The 2- and 4-argument forms of read_pipe
// and write_pipe share a name, so the new declarations are mangled.
//
//===----------------------------------------------------------------------===//

#include "AdapterSteps.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <vector>

using namespace llvm;
using namespace vxadapter;

namespace {

// "__read_pipe_2" -> "read_pipe", "__get_pipe_num_packets_ro" ->
// "get_pipe_num_packets"; empty for anything else.
std::string openCLPipeName(StringRef Name) {
  if (!Name.consume_front("__"))
    return "";
  if (!Name.consume_back("_2") && !Name.consume_back("_4") &&
      !Name.consume_back("_ro"))
    Name.consume_back("_wo");
  if (Name.endswith("_pipe") || Name == "get_pipe_num_packets" ||
      Name == "get_pipe_max_packets")
    return Name.str();
  return "";
}

} // namespace

bool vxadapter::isClangPipeBuiltin(StringRef Name) {
  return !openCLPipeName(Name).empty();
}

namespace {

bool isStructPointer(Type *T, StringRef Name) {
  auto *PT = dyn_cast<PointerType>(T);
  auto *ST = PT ? dyn_cast<StructType>(PT->getPointerElementType()) : nullptr;
  return ST && ST->hasName() && ST->getName() == Name;
}

// The parameter code of one of the few types a pipe built-in takes; empty
// for any other type.
std::string pipeParameterCode(Type *T) {
  if (isStructPointer(T, "opencl.pipe_t"))
    return "8ocl_pipe";
  if (isStructPointer(T, "opencl.reserve_id_t"))
    return "13ocl_reserveid";
  if (T->isIntegerTy(32))
    return "j";
  if (auto *PT = dyn_cast<PointerType>(T)) {
    if (!PT->getPointerElementType()->isIntegerTy(8))
      return "";
    unsigned AS = PT->getAddressSpace();
    return AS == 0 ? "Pv" : ("PU3AS" + Twine(AS) + "v").str();
  }
  return "";
}

Function *openCLPipeDeclaration(Function &F) {
  std::string Name = openCLPipeName(F.getName());
  FunctionType *FT = F.getFunctionType();
  unsigned Kept = FT->getNumParams();
  if (Name.empty() || FT->isVarArg() || Kept < 3 ||
      !FT->getParamType(Kept - 1)->isIntegerTy(32) ||
      !FT->getParamType(Kept - 2)->isIntegerTy(32))
    return nullptr;
  Kept -= 2;
  std::string Mangled = "_Z" + std::to_string(Name.size()) + Name;
  for (unsigned I = 0; I != Kept; ++I) {
    std::string Code = pipeParameterCode(FT->getParamType(I));
    if (Code.empty())
      return nullptr;
    Mangled += Code;
  }
  auto *NewTy = FunctionType::get(FT->getReturnType(),
                                  FT->params().take_front(Kept), false);
  Module &M = *F.getParent();
  if (Function *Existing = M.getFunction(Mangled))
    return Existing->getFunctionType() == NewTy ? Existing : nullptr;
  Function *NF =
      Function::Create(NewTy, F.getLinkage(), F.getAddressSpace(), Mangled, &M);
  NF->setCallingConv(F.getCallingConv());
  NF->setAttributes(AttributeList::get(M.getContext(),
                                       F.getAttributes().getFnAttrs(),
                                       F.getAttributes().getRetAttrs(), {}));
  return NF;
}

} // namespace

bool vxadapter::renamePipeBuiltins(Module &M) {
  std::vector<Function *> Declarations;
  for (Function &F : M)
    if (F.isDeclaration() && F.getName().startswith("__") &&
        F.getName().contains("pipe"))
      Declarations.push_back(&F);

  bool Changed = false;
  for (Function *F : Declarations) {
    Function *NF = openCLPipeDeclaration(*F);
    if (!NF)
      continue;
    unsigned Kept = NF->arg_size();
    for (User *U : make_early_inc_range(F->users())) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != F)
        continue;
      SmallVector<Value *, 4> Args(Call->args().begin(),
                                   Call->args().begin() + Kept);
      auto *New = CallInst::Create(NF, Args, "", Call);
      New->setCallingConv(NF->getCallingConv());
      New->setDebugLoc(Call->getDebugLoc());
      New->copyMetadata(*Call);
      // The packet size clang derived from the pipe's type, for the
      // library to check against the packet pointer it finds.
      if (auto *Size = dyn_cast<ConstantInt>(Call->getArgOperand(Kept)))
        New->setMetadata(
            "vx.pipe.packet_size",
            MDNode::get(M.getContext(), ConstantAsMetadata::get(Size)));
      New->takeName(Call);
      Call->replaceAllUsesWith(New);
      Call->eraseFromParent();
      Changed = true;
    }
    if (F->use_empty())
      F->eraseFromParent();
  }
  return Changed;
}
