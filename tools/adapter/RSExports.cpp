//===- RSExports.cpp - A script's markers as the driver's export lists ----===//
//
// The driver's front end wrote what a script exports as named metadata;
// clang writes the markers of rs_device.h as annotations. A foreach kernel's
// signature comes from its parameters: in the pointer form the leading
// pointers are inputs and a pointer named "out" is the output; in the kernel
// form the parameters before the first index or context parameter are
// inputs, and a result (or clang's sret pointer) is the output. The index
// and context parameters are known by their names.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "analysis/RSMetadata.h"

#include "llvm/ADT/StringSwitch.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <string>

using namespace llvm;
using namespace vxadapter;

namespace {

// The bit of a parameter known by its name; 0 for any other name.
unsigned namedParameterBit(StringRef Name) {
  // The match is on the whole name and its case. signatureOf also uses the 0 as its test for an
  // ordinary input.
  return StringSwitch<unsigned>(Name)
      .Case("usrData", RSSig_UsrData)
      .Case("ctxt", RSSig_Ctxt)
      .Case("x", RSSig_X)
      .Case("y", RSSig_Y)
      .Case("z", RSSig_Z)
      .Default(0);
}

// The function lists are in annotation order and serve only as membership tests;
// adaptRenderScriptModule takes their order from the module.
struct Marked {
  std::vector<Function *> Kernels, Foreach, Invokable;
  // With the source line of the marker: clang emits globals in order of
  // first use, the lists follow the source.
  std::vector<std::pair<unsigned, GlobalVariable *>> Exported;
};

Marked readAnnotations(Module &M) {
  Marked Out;
  GlobalVariable *List = M.getGlobalVariable("llvm.global.annotations");
  if (!List || !List->hasInitializer())
    return Out;
  // An initializer of another kind, such as a zero one, leaves Rows null and the loop without a
  // turn.
  auto *Rows = dyn_cast<ConstantArray>(List->getInitializer());
  for (unsigned I = 0, E = Rows ? Rows->getNumOperands() : 0; I != E; ++I) {
    auto *Row = dyn_cast<ConstantStruct>(Rows->getOperand(I));
    if (!Row || Row->getNumOperands() < 2)
      continue;
    // A row holds the annotated object, the annotation text, the file and the line. The first two
    // may be wrapped in pointer casts, which have to come off before their kind can be tested.
    auto *Target = Row->getOperand(0)->stripPointerCasts();
    auto *Text =
        dyn_cast<GlobalVariable>(Row->getOperand(1)->stripPointerCasts());
    auto *Data = Text && Text->hasInitializer()
                     ? dyn_cast<ConstantDataArray>(Text->getInitializer())
                     : nullptr;
    if (!Data || !Data->isCString())
      continue;
    StringRef Kind = Data->getAsCString();
    if (auto *F = dyn_cast<Function>(Target)) {
      if (Kind == "rs_kernel")
        Out.Kernels.push_back(F);
      else if (Kind == "rs_foreach")
        Out.Foreach.push_back(F);
      else if (Kind == "rs_invokable")
        Out.Invokable.push_back(F);
    } else if (auto *G = dyn_cast<GlobalVariable>(Target)) {
      auto *Line = Row->getNumOperands() > 3
                       ? dyn_cast<ConstantInt>(Row->getOperand(3))
                       : nullptr;
      if (Kind == "rs_export")
        Out.Exported.emplace_back(Line ? Line->getZExtValue() : 0, G);
    }
  }
  return Out;
}

// Removes the annotation list and the strings only it used.
void dropAnnotations(Module &M) {
  GlobalVariable *List = M.getGlobalVariable("llvm.global.annotations");
  if (!List)
    return;
  // The list goes first because it is what uses the strings; while it exists, none of them would
  // be found unused.
  List->eraseFromParent();
  std::vector<GlobalVariable *> Dead;
  for (GlobalVariable &G : M.globals())
    if (G.getSection() == "llvm.metadata" && G.hasPrivateLinkage()) {
      // The casts through which the list reached a string can outlive it and would still count as
      // uses.
      G.removeDeadConstantUsers();
      if (G.use_empty())
        Dead.push_back(&G);
    }
  // Erased in a loop of its own, since erasing inside the walk would invalidate its iterator.
  for (GlobalVariable *G : Dead)
    G->eraseFromParent();
}

bool signatureOf(Function &F, bool KernelForm, unsigned &Sig,
                 std::string &Error) {
  Sig = KernelForm ? unsigned(RSSig_Kernel) : 0u;
  unsigned N = F.arg_size(), I = 0, Inputs = 0;
  if (KernelForm) {
    // A function with an sret pointer returns void, so the result test alone would miss its
    // output. Starting at 1 keeps that pointer from being counted as an input.
    if (N && F.hasParamAttribute(0, Attribute::StructRet)) {
      Sig |= RSSig_Out;
      I = 1;
    } else if (!F.getReturnType()->isVoidTy()) {
      Sig |= RSSig_Out;
    }
    for (; I < N && !namedParameterBit(F.getArg(I)->getName()); ++I)
      ++Inputs;
  } else {
    // usrData is a pointer too, so its name has to end the run of inputs. A parameter that is not
    // a pointer also ends it, and is refused below unless it has one of the known names.
    for (; I < N && F.getArg(I)->getType()->isPointerTy() &&
           F.getArg(I)->getName() != "out" &&
           !namedParameterBit(F.getArg(I)->getName());
         ++I)
      ++Inputs;
    if (I < N && F.getArg(I)->getName() == "out" &&
        F.getArg(I)->getType()->isPointerTy()) {
      Sig |= RSSig_Out;
      ++I;
    }
  }
  // One bit covers any number of inputs; the count itself is not recorded.
  if (Inputs)
    Sig |= RSSig_In;
  // The rest in the order the signature decodes them.
  unsigned Order[] = {RSSig_UsrData, RSSig_Ctxt, RSSig_X, RSSig_Y, RSSig_Z};
  // Next only moves forward, so names may be left out but not swapped. With y before x, y stops at
  // index 3, and the search for x then runs from there to 5 and is refused.
  unsigned Next = 0;
  for (; I < N; ++I) {
    StringRef Name = F.getArg(I)->getName();
    unsigned Bit = namedParameterBit(Name);
    while (Next < 5 && Order[Next] != Bit)
      ++Next;
    if (!Bit || Next == 5) {
      Error = "parameter '" + Name.str() + "' of '" + F.getName().str() +
              "' is out of place: after the inputs and the output come "
              "usrData, ctxt, x, y, z in this order";
      return false;
    }
    Sig |= Bit;
  }
  return true;
}

MDNode *textRow(LLVMContext &C, ArrayRef<StringRef> Texts) {
  SmallVector<Metadata *, 2> Ops;
  for (StringRef T : Texts)
    Ops.push_back(MDString::get(C, T));
  return MDNode::get(C, Ops);
}

// A last digit from 2 to 4 is the lane count: "float3" gives Lanes 3 and the name "float", hence
// <3 x float>. Signed and unsigned names share a type, as LLVM integers have no sign. An unknown
// name gives null, which the caller reports.
Type *elementType(LLVMContext &C, StringRef Name) {
  unsigned Lanes = 1;
  if (!Name.empty() && Name.back() >= '2' && Name.back() <= '4') {
    Lanes = Name.back() - '0';
    Name = Name.drop_back();
  }
  Type *T = StringSwitch<Type *>(Name)
                .Cases("char", "uchar", Type::getInt8Ty(C))
                .Cases("short", "ushort", Type::getInt16Ty(C))
                .Cases("int", "uint", Type::getInt32Ty(C))
                .Cases("long", "ulong", Type::getInt64Ty(C))
                .Case("float", Type::getFloatTy(C))
                .Default(nullptr);
  if (T && Lanes > 1)
    T = FixedVectorType::get(T, Lanes);
  return T;
}
} // namespace

// Reads the markers first, writes the lists from them and removes the annotations last. When it
// returns false, Error is set and the metadata added up to that point stays in M.
bool vxadapter::adaptRenderScriptModule(
    Module &M, const std::vector<std::pair<std::string, std::string>> &Pragmas,
    const RSOptions &Options, std::string &Error) {
  LLVMContext &C = M.getContext();
  Marked Marks = readAnnotations(M);

  NamedMDNode *Names = nullptr, *Signatures = nullptr;
  // Row i of the names belongs to row i of the signatures. The signature is worked out before
  // either row is added, so a refused function cannot leave the two lists with different lengths.
  auto AddForeach = [&](Function *F, bool KernelForm) {
    unsigned Sig;
    if (!signatureOf(*F, KernelForm, Sig, Error))
      return false;
    // Created with the first kernel, so a script without any gets no empty lists.
    if (!Names) {
      Names = M.getOrInsertNamedMetadata("#rs_export_foreach_name");
      Signatures = M.getOrInsertNamedMetadata("#rs_export_foreach");
    }
    Names->addOperand(textRow(C, {F->getName()}));
    Signatures->addOperand(textRow(C, {std::to_string(Sig)}));
    return true;
  };
  // Kernels in source order whatever their form.
  for (Function &F : M) {
    // A function with both markers is listed once, in the kernel form.
    bool IsKernel = is_contained(Marks.Kernels, &F);
    if ((IsKernel || is_contained(Marks.Foreach, &F)) &&
        !AddForeach(&F, IsKernel))
      return false;
  }
  if (!Marks.Invokable.empty()) {
    NamedMDNode *Funcs = M.getOrInsertNamedMetadata("#rs_export_func");
    for (Function &F : M)
      if (is_contained(Marks.Invokable, &F))
        Funcs->addOperand(textRow(C, {F.getName()}));
  }
  // The sort is stable, so variables declared on one source line keep their annotation order.
  std::stable_sort(
      Marks.Exported.begin(), Marks.Exported.end(),
      [](const auto &A, const auto &B) { return A.first < B.first; });
  std::vector<GlobalVariable *> Exported;
  // A variable annotated more than once keeps its first place. Duplicates would shift the
  // positions that the runtime information below uses as indices.
  for (const auto &E : Marks.Exported)
    if (!is_contained(Exported, E.second))
      Exported.push_back(E.second);
  if (!Exported.empty()) {
    NamedMDNode *Vars = M.getOrInsertNamedMetadata("#rs_export_var");
    for (GlobalVariable *G : Exported)
      Vars->addOperand(textRow(C, {G->getName()}));
  }
  if (!Pragmas.empty()) {
    NamedMDNode *Rows = M.getOrInsertNamedMetadata("#pragma");
    for (const auto &P : Pragmas)
      Rows->addOperand(textRow(C, {P.first, P.second}));
  }

  Type *I32 = Type::getInt32Ty(C);
  if (!Options.RuntimeInfo.empty()) {
    NamedMDNode *Rows = M.getOrInsertNamedMetadata("#rs_global_runtime_info");
    for (const RSRuntimeInfoRow &R : Options.RuntimeInfo) {
      // The variable is found by name among the exported ones, and its position there is its row
      // in "#rs_export_var".
      auto It = find_if(Exported, [&](const GlobalVariable *G) {
        return G->getName() == R.Global;
      });
      Type *Element = elementType(C, R.Element);
      // Both failures end here; if both apply, the message reports the unknown type.
      if (It == Exported.end() || !Element) {
        Error = "runtime information for '" + R.Global + "' (" + R.Element +
                "): " + (Element ? "not an exported variable" : "unknown type");
        return false;
      }
      // The element type is carried by a null constant of that type. If b is the second exported
      // variable and its element is "float4", the row starts with i32 1 and a zero <4 x float>,
      // followed by the values as i32.
      SmallVector<Metadata *, 10> Ops = {
          ConstantAsMetadata::get(ConstantInt::get(I32, It - Exported.begin())),
          ConstantAsMetadata::get(Constant::getNullValue(Element))};
      for (unsigned V : R.Values)
        Ops.push_back(ConstantAsMetadata::get(ConstantInt::get(I32, V)));
      Rows->addOperand(MDNode::get(C, Ops));
    }
  }
  if (Options.HasRecompile) {
    SmallVector<Metadata *, 3> Ops;
    for (unsigned V : Options.Recompile)
      Ops.push_back(ConstantAsMetadata::get(ConstantInt::get(I32, V)));
    M.getOrInsertNamedMetadata("#rs_recompile_execution_parameters")
        ->addOperand(MDNode::get(C, Ops));
  }

  narrowPrintfArguments(M);
  // Has to wait until the markers have been read, since they exist only in this list.
  dropAnnotations(M);
  // The ARM processor clang compiled for is not the GPU.
  for (Function &F : M)
    for (const char *Attr : {"target-cpu", "target-features", "use-soft-float"})
      F.removeFnAttr(Attr);
  M.setTargetTriple("");
  M.setDataLayout("");
  return true;
}
