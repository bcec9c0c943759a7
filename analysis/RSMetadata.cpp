//===- RSMetadata.cpp - A script's exports as its named metadata lists ----===//

#include "analysis/RSMetadata.h"
#include "ComputeInfoHelpers.h"

#include "ComputeInfo.h"
#include "LogMessage.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <string>
#include <utility>
#include <vector>

using namespace llvm;

namespace {
// Looks up and edits the exports a script records in its module's named metadata, where an
// export's index is its row number. Foreach names and signatures are two lists matched by row: a
// function's name gives the row, the row gives the signature, and its flag bits tell
// GetRSKernelArguments what each parameter is for. SetForEachSignature rewrites both lists. Other
// functions fetch constants stored as row operands, for globals and for recompilation.
constexpr const char *ForEachNames = "#rs_export_foreach_name";
constexpr const char *ForEachSignatures = "#rs_export_foreach";

// The row whose operand 0 is the text; RSNoIndex when none is.
uint32_t findRow(const NamedMDNode *List, StringRef Name) {
  if (!List)
    return RSNoIndex;
  for (unsigned I = 0, E = List->getNumOperands(); I != E; ++I) {
    const MDNode *Row = List->getOperand(I);
    if (Row && Row->getNumOperands() &&
        computeinfo::getString(Row->getOperand(0)) == Name)
      return I;
  }
  return RSNoIndex;
}

StringRef rowString(const NamedMDNode *List, unsigned Row) {
  const MDNode *Node = List->getOperand(Row);
  return Node && Node->getNumOperands()
             ? computeinfo::getString(Node->getOperand(0))
             : StringRef();
}

// Null stands for an operand that is absent or not a constant, so callers can read a fixed number
// of columns even from a shorter row.
Constant *rowConstant(const MDNode *Row, unsigned I) {
  if (I >= Row->getNumOperands())
    return nullptr;
  return mdconst::dyn_extract_or_null<Constant>(Row->getOperand(I));
}

bool isKeyGlobalName(StringRef Name) {
  return Name.startswith(".") &&
         (Name.endswith("_KeyA") || Name.endswith("_KeyC"));
}

// The row of the list that names F, itself or as its ".helper_" function.
uint32_t findExportRow(const Module &M, const Function &F,
                       const NamedMDNode *List) {
  if (!List)
    return RSNoIndex;
  for (unsigned I = 0, E = List->getNumOperands(); I != E; ++I) {
    StringRef N = rowString(List, I);
    if (M.getFunction(N) == &F)
      return I;
    // A row "blur" also stands for the function ".helper_blur"; a name that already has the prefix
    // is not given a second one.
    if (!N.startswith(".helper_") &&
        M.getFunction((".helper_" + N).str()) == &F)
      return I;
  }
  return RSNoIndex;
}
} // namespace

uint32_t GetForEachIndex(const Module &M, const char *Name, size_t Length) {
  return findRow(M.getNamedMetadata(ForEachNames), StringRef(Name, Length));
}

uint32_t GetExportVarIndex(const Module &M, const char *Name, size_t Length) {
  return findRow(M.getNamedMetadata("#rs_export_var"), StringRef(Name, Length));
}

// Finds F's row by name and parses the same row of the signature list as decimal text. Without a
// signature list the parameter count decides: three parameters give (1 << 3) - 1 = 7. An unlisted
// function gets 0, no flags.
uint32_t GetForEachSignature(const Function &F) {
  const Module &M = *F.getParent();
  const NamedMDNode *Signatures = M.getNamedMetadata(ForEachSignatures);
  if (!Signatures) {
    // Every parameter is one flag bit; 32 and more fill the word.
    size_t N = F.arg_size();
    return N >= 32 ? 0xFFFFFFFFu : (1u << N) - 1;
  }
  uint32_t Row = findRow(M.getNamedMetadata(ForEachNames), F.getName());
  if (Row == RSNoIndex)
    return 0;
  StringRef Text =
      Row < Signatures->getNumOperands() ? rowString(Signatures, Row) : "";
  uint64_t Value;
  // getAsInteger returns true on failure. Parsing into 64 bits lets 4294967296 be refused rather
  // than wrapped to 0.
  if (!Text.getAsInteger(10, Value) && Value <= 0xFFFFFFFFu)
    return static_cast<uint32_t>(Value);
  std::string T = Text.str(), Name = F.getName().str();
  LogMessage(VX_LOG_ERROR,
             "Non-integer signature value '%s' from function '%s'", T.c_str(),
             Name.c_str());
  return 0;
}

// The signature does not count the inputs: they are the parameters left once the flagged others
// are taken off. A void function with four parameters and in, out, x and y set has 4 - 2 - 1 = 1
// input.
ForEachSignatureInfo DecodeForEachSignature(const Function &F) {
  uint32_t Sig = GetForEachSignature(F);
  ForEachSignatureInfo Info;
  Info.in = Sig & RSSig_In;
  Info.out = Sig & RSSig_Out;
  Info.x = Sig & RSSig_X;
  Info.y = Sig & RSSig_Y;
  Info.z = Sig & RSSig_Z;
  Info.usrData = Sig & RSSig_UsrData;
  Info.ctxt = Sig & RSSig_Ctxt;
  if (!Info.in)
    return Info;
  int64_t Count = static_cast<int64_t>(F.arg_size());
  for (bool Flag : {Info.x, Info.y, Info.z, Info.usrData, Info.ctxt})
    Count -= Flag;
  // The output uses up a parameter only when the function returns void.
  if (Info.out && F.getReturnType()->isVoidTy())
    --Count;
  // More flags than parameters make the count negative, which the unsigned cast would turn into a
  // huge number of inputs.
  Info.inputCount = static_cast<uint32_t>(Count < 0 ? 0 : Count);
  return Info;
}

// Rebuilds both lists with a new signature in F's row. If either list is missing it returns false
// and changes nothing.
bool SetForEachSignature(Function &F, uint32_t Signature) {
  Module &M = *F.getParent();
  NamedMDNode *Names = M.getNamedMetadata(ForEachNames);
  NamedMDNode *Signatures = M.getNamedMetadata(ForEachSignatures);
  if (!Names || !Signatures)
    return false;
  LLVMContext &C = M.getContext();
  std::vector<std::pair<MDNode *, MDNode *>> Rows;
  for (unsigned I = 0, E = Names->getNumOperands(); I != E; ++I) {
    MDNode *Name = Names->getOperand(I);
    MDNode *Sig =
        I < Signatures->getNumOperands() ? Signatures->getOperand(I) : nullptr;
    if (rowString(Names, I) == F.getName()) {
      Name = MDNode::get(C, MDString::get(C, F.getName()));
      Sig = MDNode::get(C, MDString::get(C, std::to_string(Signature)));
    }
    Rows.emplace_back(Name, Sig);
  }
  // The row nodes belong to the context and survive this, but the two list pointers do not, so
  // both lists are fetched again below.
  Names->eraseFromParent();
  Signatures->eraseFromParent();
  Names = M.getOrInsertNamedMetadata(ForEachNames);
  Signatures = M.getOrInsertNamedMetadata(ForEachSignatures);
  for (auto &Row : Rows) {
    Names->addOperand(Row.first);
    if (Row.second)
      Signatures->addOperand(Row.second);
  }
  return true;
}

GlobalRuntimeInfo GetGlobalRuntimeInfo(const Module &M, const ComputeInfo &CI,
                                       const Value *V) {
  GlobalRuntimeInfo Info;
  const NamedMDNode *List = M.getNamedMetadata("#rs_global_runtime_info");
  const auto *G = dyn_cast_or_null<GlobalVariable>(V);
  if (!List || !G || isKeyGlobalName(G->getName()))
    return Info;
  unsigned Index = CI.getArgOrGlobalIndex(nullptr, G);
  if (Index == RSNoIndex)
    return Info;
  for (const MDNode *Row : List->operands()) {
    auto *Id =
        dyn_cast_or_null<ConstantInt>(Row ? rowConstant(Row, 0) : nullptr);
    if (!Id || Id->getValue().getActiveBits() > 32 ||
        Id->getZExtValue() != Index)
      continue;
    Info.element = rowConstant(Row, 1);
    Info.dimX = rowConstant(Row, 2);
    Info.dimY = rowConstant(Row, 3);
    Info.dimZ = rowConstant(Row, 4);
    Info.strideX = rowConstant(Row, 5);
    Info.strideY = rowConstant(Row, 6);
    Info.flag7 = rowConstant(Row, 7);
    Info.flag8 = rowConstant(Row, 8);
    Info.flag9 = rowConstant(Row, 9);
    Info.valid = true;
    return Info;
  }
  return Info;
}

// True means the list exists, even with no row in it, in which case the outputs become null. On
// false they are left untouched. A null P0, P1 or P2 is skipped.
bool GetRecompileExecutionParameters(const Module &M, Constant **P0,
                                     Constant **P1, Constant **P2) {
  const NamedMDNode *List =
      M.getNamedMetadata("#rs_recompile_execution_parameters");
  if (!List)
    return false;
  const MDNode *Row = List->getNumOperands() ? List->getOperand(0) : nullptr;
  Constant **Out[] = {P0, P1, P2};
  for (unsigned I = 0; I < 3; ++I)
    if (Out[I])
      *Out[I] = Row ? rowConstant(Row, I) : nullptr;
  return true;
}

// If F has no row, climbs to the function holding the first call among F's users, and so on
// upwards. IsForeach goes both ways: it picks the list for F, and on success tells which list the
// returned row belongs to.
uint32_t GetExportIndex(const Module &M, const Function &F, bool &IsForeach,
                        const ComputeInfo &CI) {
  SmallPtrSet<const Function *, 8> Seen;
  const Function *Current = &F;
  bool Foreach = IsForeach;
  // Meeting a function twice means the calls form a cycle, where climbing would never end.
  while (Seen.insert(Current).second) {
    uint32_t Row = findExportRow(
        M, *Current,
        M.getNamedMetadata(Foreach ? ForEachNames : "#rs_export_func"));
    if (Row != RSNoIndex) {
      IsForeach = Foreach;
      return Row;
    }
    if (Current->getName() == "init" || Current->getName() == "root")
      return RSNoIndex;
    const CallInst *FirstCall = nullptr;
    for (const User *U : Current->users())
      if ((FirstCall = dyn_cast<CallInst>(U)))
        break;
    if (!FirstCall)
      return RSNoIndex;
    Current = FirstCall->getFunction();
    Foreach = CI.IsForeachable(Current);
    IsForeach = Foreach;
  }
  // The first callers lead back to a function already asked.
  return RSNoIndex;
}

RSKernelArguments GetRSKernelArguments(Function &F) {
  RSKernelArguments Args;
  if (F.arg_empty()) {
    LogMessage(VX_LOG_ERROR, "This function has no arguments!");
    return Args;
  }
  ForEachSignatureInfo Info = DecodeForEachSignature(F);
  unsigned N = F.arg_size(), Next = 0;
  for (; Next < Info.inputCount; ++Next) {
    if (Next >= N || !F.getArg(Next)->getType()->isPointerTy())
      return Args;
    Args.inputs.push_back(F.getArg(Next));
  }
  struct Role {
    bool Flag;
    bool Pointer;
    Argument **Into;
  };
  // The table's order is the parameter order after the inputs. With in, usrData and x set on a
  // function of three parameters, there is 3 - 2 = 1 input, parameter 0; usrData then takes
  // parameter 1 and x parameter 2.
  const Role Roles[] = {
      {Info.out, true, &Args.output}, {Info.usrData, true, &Args.usrData},
      {Info.ctxt, true, &Args.ctxt},  {Info.x, false, &Args.x},
      {Info.y, false, &Args.y},       {Info.z, false, &Args.z}};
  for (const Role &R : Roles) {
    if (!R.Flag)
      continue;
    if (Next >= N || F.getArg(Next)->getType()->isPointerTy() != R.Pointer)
      return RSKernelArguments();
    *R.Into = F.getArg(Next++);
  }
  // Set only here, after each flagged parameter was found and its type was a pointer or not as
  // expected, so callers must test it before using the rest.
  Args.valid = true;
  return Args;
}
