//===- KernelListTest.cpp - Kernel list editing and kernel metadata -------===//

#include "Utility.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// Tests how the kernel list in a module's named metadata is read, edited and written back, and how
// a kernel's metadata is looked up by key. Most tests parse this module, whose list names three of
// its four kernels in the order k2, k0, k1 and leaves out k3, so that order differs from
// definition order. EntryPointEditor collects edits until doIt writes them to the module;
// kernelOrder, argType and print then read the result back for comparison.
const char *ThreeKernels = R"(
define spir_kernel void @k0(i32 %a) {
  ret void
}
define spir_kernel void @k1(i32 %a) {
  ret void
}
define spir_kernel void @k2(i32 %a) {
  ret void
}
define spir_kernel void @k3(i32 %a) {
  ret void
}
!opencl.kernels = !{!0, !1, !2}
!0 = !{void (i32)* @k2, !10, !11}
!1 = !{void (i32)* @k0, !10, null, !12}
!2 = !{void (i32)* @k1, !13}
!10 = !{!"kernel_arg_addr_space", i32 0}
!11 = !{!"kernel_arg_type", !"int"}
!12 = !{!"kernel_arg_type", !"uint"}
!13 = !{!"kernel_arg_type", !"float"}
)";

// The kernel names of the list, in order.
std::vector<std::string> kernelOrder(const Module &M, StringRef Name) {
  std::vector<std::string> Names;
  // A missing list gives an empty result, so a test that cares whether the list exists must ask
  // for it separately. Operand 0 of every listed node must be a function, or the extraction fails.
  if (const NamedMDNode *List = M.getNamedMetadata(Name))
    for (const MDNode *Node : List->operands())
      Names.push_back(
          mdconst::extract<Function>(Node->getOperand(0))->getName().str());
  return Names;
}

std::string argType(const Function *F) {
  const MDNode *Types = Utility::GetKernelMetadata(F, "kernel_arg_type");
  if (!Types)
    return "<none>";
  return cast<MDString>(Types->getOperand(1))->getString().str();
}

// The text of the whole module lets a test detect any change, including one outside the kernel
// list.
std::string print(const Module &M) {
  std::string S;
  raw_string_ostream OS(S);
  M.print(OS, nullptr);
  return OS.str();
}

TEST(EntryPointEditor, ReadsInListOrderAndDropsNulls) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, ThreeKernels);
  ASSERT_TRUE(M);
  Utility::EntryPointEditor Editor(*M, "opencl.kernels");
  EXPECT_FALSE(Editor.isModified());
  std::vector<std::string> Names;
  for (auto &Entry : Editor.kernels())
    Names.push_back(Entry.first->getName().str());
  EXPECT_EQ(Names, (std::vector<std::string>{"k2", "k0", "k1"}));
  // The node of k0 holds an address space node, a null and a type node after the function;
  // dropping the null leaves two.
  EXPECT_EQ(Editor.kernels().lookup(M->getFunction("k0")).size(), 2u);
}

TEST(EntryPointEditor, RewritesInInsertionOrder) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, ThreeKernels);
  ASSERT_TRUE(M);
  Function *K0 = M->getFunction("k0"), *K2 = M->getFunction("k2"),
           *K3 = M->getFunction("k3");
  // Operand 1 of the list is k0's node, and the type node is its operand 3 because the null takes
  // place 2. It is fetched before the edits, which remove k0 from the list.
  Metadata *UIntTypes =
      M->getNamedMetadata("opencl.kernels")->getOperand(1)->getOperand(3).get();
  {
    Utility::EntryPointEditor Editor(*M, "opencl.kernels");
    Editor.removeKernel(*K0);
    Editor.addKernel(*K3, {UIntTypes});
    // Adding a listed kernel again replaces its metadata: k2 had type "int" and must read "uint"
    // afterwards, still at the head of the list.
    Editor.addKernel(*K2, {UIntTypes}); // keeps its first place
    // Adding k3 a second time must not create a second entry.
    Editor.addKernel(*K3, {UIntTypes});
    EXPECT_TRUE(Editor.isModified());
    Editor.doIt();
    EXPECT_FALSE(Editor.isModified());
  }
  EXPECT_EQ(kernelOrder(*M, "opencl.kernels"),
            (std::vector<std::string>{"k2", "k1", "k3"}));
  EXPECT_EQ(argType(K2), "uint");
  EXPECT_EQ(argType(K3), "uint");
  EXPECT_EQ(argType(M->getFunction("k1")), "float");
  // Only the list entry is gone; the function k0 itself stays in the module.
  EXPECT_EQ(argType(K0), "<none>");
  EXPECT_EQ(vxtest::verify(*M), "");

  // Reading the rewritten list back and writing it again changes nothing.
  std::string Once = print(*M);
  Utility::EntryPointEditor Again(*M, "opencl.kernels");
  Again.removeKernel(*K0); // not listed: still a rewrite
  Again.doIt();
  EXPECT_EQ(print(*M), Once);
}

TEST(EntryPointEditor, RoundTripIsStable) {
  std::string First;
  for (int Run = 0; Run < 3; ++Run) {
    // Each run uses a fresh context, so objects may lie at other addresses. Equal text shows that
    // the output order does not depend on pointer values.
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, ThreeKernels);
    ASSERT_TRUE(M);
    Utility::EntryPointEditor Editor(*M, "opencl.kernels");
    Editor.addKernel(*M->getFunction("k3"), {});
    Editor.doIt();
    std::string Text = print(*M);
    if (Run == 0)
      First = Text;
    EXPECT_EQ(Text, First);
  }
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, ThreeKernels);
  Utility::EntryPointEditor Editor(*M, "opencl.kernels");
  // An empty metadata list is allowed; k3 still gets an entry at the end.
  Editor.addKernel(*M->getFunction("k3"), {});
  Editor.doIt();
  EXPECT_EQ(kernelOrder(*M, "opencl.kernels"),
            (std::vector<std::string>{"k2", "k0", "k1", "k3"}));
  // Only the null operand of k0's node is gone.
  const MDNode *K0Node = M->getNamedMetadata("opencl.kernels")->getOperand(1);
  // The node had four operands: the function, the address space node, the null and the type node.
  EXPECT_EQ(K0Node->getNumOperands(), 3u);
}

TEST(EntryPointEditor, ModuleWithoutList) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, R"(
define spir_kernel void @k() {
  ret void
}
)");
  ASSERT_TRUE(M);
  {
    Utility::EntryPointEditor Editor(*M, "hsa.kernels");
    EXPECT_TRUE(Editor.kernels().empty());
    // With no list present and no edits made, writing must not leave an empty list behind.
    Editor.doIt();
  }
  EXPECT_EQ(M->getNamedMetadata("hsa.kernels"), nullptr);

  Utility::EntryPointEditor Editor(*M, "hsa.kernels");
  Editor.addKernel(*M->getFunction("k"), {MDString::get(Ctx, "x")});
  Editor.doIt();
  EXPECT_EQ(kernelOrder(*M, "hsa.kernels"), (std::vector<std::string>{"k"}));
  // The two operands are the function and the one string given to addKernel.
  EXPECT_EQ(M->getNamedMetadata("hsa.kernels")->getOperand(0)->getNumOperands(),
            2u);
  EXPECT_EQ(M->getNamedMetadata("opencl.kernels"), nullptr);
}

TEST(KernelMetadata, Lookups) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, ThreeKernels);
  ASSERT_TRUE(M);
  EXPECT_EQ(argType(M->getFunction("k2")), "int");
  EXPECT_EQ(argType(M->getFunction("k0")), "uint"); // after the null operand
  EXPECT_EQ(argType(M->getFunction("k3")), "<none>");
  // The node of k1 holds only a type node, so a listed kernel can still lack a key.
  EXPECT_EQ(
      Utility::GetKernelMetadata(M->getFunction("k1"), "kernel_arg_addr_space"),
      nullptr);

  // Operand 0 of a kernel node is never a key node, whatever it holds.
  auto Key = [&](StringRef K) {
    return MDNode::get(Ctx, {MDString::get(Ctx, K)});
  };
  MDNode *Node = MDNode::get(
      Ctx, {Key("kernel_arg_name"), Key("other"), Key("kernel_arg_name")});
  EXPECT_EQ(Utility::GetMetadataFromKernelNode(Node, "kernel_arg_name"),
            Node->getOperand(2).get());
  // An absent key and a null node both give null, so a caller can pass on a failed node lookup
  // unchecked.
  EXPECT_EQ(Utility::GetMetadataFromKernelNode(Node, "missing"), nullptr);
  EXPECT_EQ(Utility::GetMetadataFromKernelNode(nullptr, "other"), nullptr);

  // The table read once answers as the walk of the list does, for every
  // function and key: a kernel listed twice by its first entry, an empty
  // node and one that wraps no function skipped.
  const char *Twice = R"(
define spir_kernel void @k0(i32 %a) {
  ret void
}
define spir_kernel void @k1(i32 %a) {
  ret void
}
define void @helper() {
  ret void
}
!opencl.kernels = !{!0, !1, !2, !3, !4}
!0 = !{}
!1 = !{i32 7, !10}
!2 = !{void (i32)* @k1, !10, !11}
!3 = !{void (i32)* @k1, !12}
!4 = !{void (i32)* @k0, !12, !11}
!10 = !{!"kernel_arg_addr_space", i32 0}
!11 = !{!"kernel_arg_type", !"int"}
!12 = !{!"kernel_arg_type", !"uint"}
)";
  for (const char *Text : {ThreeKernels, Twice}) {
    LLVMContext C;
    auto N = vxtest::parseIR(C, Text);
    ASSERT_TRUE(N);
    // The table is built from the unedited list, and its answers are compared by pointer, so it
    // must return the very node in the module and not an equal copy.
    Utility::KernelNodes Nodes(*N);
    for (const Function &F : *N)
      for (const char *K :
           {"kernel_arg_type", "kernel_arg_addr_space", "missing"})
        EXPECT_EQ(Nodes.metadata(&F, K), Utility::GetKernelMetadata(&F, K))
            << F.getName().str() << " " << K;
    EXPECT_EQ(Nodes.node(nullptr), nullptr);
    if (Text == Twice) {
      // Entry 0 is empty and entry 1 starts with a number, so both are passed over. Entries 2 and
      // 3 both name k1 and the first wins, which makes its type "int" and not "uint".
      EXPECT_EQ(Nodes.node(N->getFunction("k1")),
                N->getNamedMetadata("opencl.kernels")->getOperand(2));
      EXPECT_EQ(Nodes.node(N->getFunction("helper")), nullptr);
    }
  }

  // Without "opencl.kernels" nothing is found.
  Utility::InvalidateModule(*M);
  EXPECT_EQ(Utility::GetKernelMetadata(M->getFunction("k2"), "kernel_arg_type"),
            nullptr);
}

} // namespace
