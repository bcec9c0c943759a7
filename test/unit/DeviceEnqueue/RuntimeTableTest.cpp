//===- RuntimeTableTest.cpp - The runtime slots and their lowering --------===//

#include "opencl2/DeviceEnqueue/DeviceEnqueue.h"
#include "opencl2/Passes.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Pass.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <fstream>
#include <sstream>
#include <string>

using namespace llvm;
using namespace enqueue;

namespace {

// Checks the table of runtime functions that the device-enqueue lowering calls, then the lowering
// pass itself. One test fills the table in an empty module and compares declarations with the
// expected text from typeText. A second searches the generator's source text for the slot names.
// The third runs one pass object over two modules and counts what it made in each with countNamed.
// The tests share no state: each builds its own contexts and modules.
std::string typeText(Type *T) {
  std::string S;
  raw_string_ostream OS(S);
  T->print(OS);
  return OS.str();
}

// Every slot declared with its type and attributes, in slot order; a second
// fill finds the same functions.
TEST(EnqueueRuntimeFunctions, SlotsAreDeclaredOnce) {
  LLVMContext C;
  Module M("m", C);
  // The expected types below spell this name. In a fresh context it is free, so LLVM adds no
  // numeric suffix to it.
  StructType *NDRange = StructType::create(C, "opencl.ndrange_t");
  EnqueueRuntimeFunctions Table;
  Table.fill(M, NDRange);
  // The rows are indexed by slot number below, so a missing row has to stop the test here.
  ASSERT_EQ(getRuntimeFunctionRows().size(), unsigned(NumRuntimeSlots));
  struct Expected {
    RuntimeSlot Slot;
    const char *Type;
    bool ReadNone, NoUnwind;
  } Cases[] = {
      {CbufGetBufferSpace,
       "i32 (i32 addrspace(5)*, i32, i32, i32 addrspace(5)*, i32*, i32, i32)",
       false, true},
      {CbufWriteCtrlStream,
       "void (i32 addrspace(5)*, i32 addrspace(5)*, i32, i32, i32 "
       "addrspace(5)*, %opencl.ndrange_t*, i32)",
       false, true},
      {GetCtrlStreamBase, "i32 addrspace(5)* ()", true, true},
      {GetLMXDataSegmentBase, "i32 addrspace(5)* (i32)", false, true},
      {GetArgSharedOffset, "i32 (i32, i32)", true, true},
      {GetLowPart, "i32 (i8 addrspace(5)*)", true, true},
      {MutexLock, "void (i32)", false, false},
  };
  for (const Expected &E : Cases) {
    Function *F = Table[E.Slot];
    ASSERT_TRUE(F);
    SCOPED_TRACE(F->getName().str());
    // Slot and row are tied only by position: reordering the enum without the rows shows up as a
    // wrong name.
    EXPECT_EQ(F->getName(), getRuntimeFunctionRows()[E.Slot].Name);
    EXPECT_EQ(typeText(F->getFunctionType()), E.Type);
    EXPECT_EQ(F->hasFnAttribute(Attribute::ReadNone), E.ReadNone);
    EXPECT_EQ(F->hasFnAttribute(Attribute::NoUnwind), E.NoUnwind);
  }
  // Comparing the two booleans checks both directions: a pointer result must be noalias, and an
  // i32 or void result must not be.
  for (unsigned S = 0; S != NumRuntimeSlots; ++S) {
    Function *F = Table[RuntimeSlot(S)];
    EXPECT_EQ(F->hasRetAttribute(Attribute::NoAlias),
              F->getReturnType()->isPointerTy())
        << F->getName().str();
  }
  unsigned Before = M.size();
  EnqueueRuntimeFunctions Again;
  Again.fill(M, NDRange);
  EXPECT_EQ(M.size(), Before);
  EXPECT_EQ(Again[GetSharedsBase], Table[GetSharedsBase]);
  // The module started empty, so this equality also shows that no two slots share a function.
  EXPECT_EQ(M.size(), unsigned(NumRuntimeSlots));
}

// The generator lowers every slot but the two written in the module: each
// name of slots 2 to 24 stands in its enqueue-query or mutex lowering.
TEST(EnqueueRuntimeFunctions, GeneratorKnowsEverySlot) {
  std::string Sources;
  for (const char *File : {"lowering/opencl/EnqueueQueries.cpp",
                           "lowering/opencl/OpenCLBuiltinLowering.cpp"}) {
    std::ifstream In(vxtest::sourcePath(File));
    ASSERT_TRUE(In) << File;
    std::stringstream S;
    S << In.rdbuf();
    Sources += S.str();
  }
  for (unsigned S = GetCtrlStreamBase; S != NumRuntimeSlots; ++S) {
    // With its quotes, a name cannot be found as part of a longer one.
    std::string Quoted =
        std::string("\"") + getRuntimeFunctionRows()[S].Name + "\"";
    EXPECT_NE(Sources.find(Quoted), std::string::npos) << Quoted;
  }
}

// One enqueue of one block, so the counts below are all 1. The lowering has to trace the block
// function through field 3 of the literal; field 5 is the captured value.
const char *const Enqueues = R"(
%opencl.ndrange_t = type opaque
%lit = type { i8*, i32, i32, i8*, i8*, i32 }
declare %opencl.ndrange_t* @_Z10ndrange_1Dj(i32)
declare i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(i8*, i32, %opencl.ndrange_t*, i8*)
define internal void @block(%lit* %l) {
  ret void
}
define void @k(i32 %v) {
  %r = call %opencl.ndrange_t* @_Z10ndrange_1Dj(i32 64)
  %literal = alloca %lit
  %f3 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 3
  store i8* bitcast (void (%lit*)* @block to i8*), i8** %f3
  %f5 = getelementptr inbounds %lit, %lit* %literal, i32 0, i32 5
  store i32 %v, i32* %f5
  %b = bitcast %lit* %literal to i8*
  %e = call i32 @_Z14enqueue_kernel9ocl_queuei9ndrange_tU13block_pointerFvvE(i8* null, i32 0, %opencl.ndrange_t* %r, i8* %b)
  ret void
}
)";

// Counts declarations as well as definitions. Matching by prefix lets a name carry a suffix, such
// as an ID or a type.
unsigned countNamed(Module &M, StringRef Prefix) {
  unsigned N = 0;
  for (Function &F : M)
    N += F.getName().startswith(Prefix);
  return N;
}

// A pass object that served one module makes the second module's child,
// launch function and ID query anew in that module, and lists only its
// own child.
TEST(EnqueueLowering, ReusedPassStartsAfresh) {
  // Type names are the context's: one context each keeps both modules'
  // "opencl.ndrange_t" by its name.
  LLVMContext C1, C2;
  auto First = vxtest::parseIR(C1, Enqueues);
  auto Second = vxtest::parseIR(C2, Enqueues);
  ASSERT_TRUE(First && Second);
  // The pass is called directly, so the same object sees both modules and anything it kept from
  // the first would reach the second.
  std::unique_ptr<ModulePass> Pass(createLowerIndirectCallsPass());
  EXPECT_TRUE(Pass->runOnModule(*First));
  EXPECT_TRUE(Pass->runOnModule(*Second));
  for (Module *M : {First.get(), Second.get()}) {
    // verifyModule returns true for a broken module, and a call to a function of the other module
    // counts as broken.
    EXPECT_FALSE(verifyModule(*M, &errs()));
    EXPECT_EQ(countNamed(*M, "::KVT::EnqueuedKernel"), 1u);
    EXPECT_EQ(countNamed(*M, "::KVT:KernelEnqueue"), 1u);
    EXPECT_EQ(countNamed(*M, "::KVT:GetKernelID"), 1u);
    NamedMDNode *List = M->getNamedMetadata("opencl.enqueued_kernels");
    ASSERT_TRUE(List);
    ASSERT_EQ(List->getNumOperands(), 1u);
    // The kernel is the first operand of its list node, wrapped as constant metadata; the
    // extraction gives null for anything else.
    auto *W =
        mdconst::dyn_extract<Function>(List->getOperand(0)->getOperand(0));
    ASSERT_TRUE(W);
    EXPECT_EQ(W->getParent(), M);
  }
}

} // namespace
