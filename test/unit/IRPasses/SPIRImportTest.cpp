//===- SPIRImportTest.cpp - Which modules the SPIR import accepts ---------===//

#include "opencl2/Passes.h"
#include "test/unit/IRPasses/CallGraphFixture.h"

#include "utility/InvalidInput.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// Runs the SPIR import pass over small modules written as text and checks the message it leaves on
// a kernel, where an empty message means the kernel was accepted. Three tables drive the
// parameterised tests: one varies a kernel's parameter and body, one the module's triple and
// version lists, and one the kernel records and atomics. Each test joins its text, parses it in a
// context of its own, runs the pass and reads the mark back from the function. A last test gives
// the pass a module that already has the target's own triple and expects no change.
const char *SPIRHead = "target triple = \"spir-unknown-unknown\"\n";
// Both version lists share node !1, so text joined to this must not define !1 again. The modules
// in RecordCases number their own nodes 0, 2 and 3 for that reason.
const char *Versions = "!opencl.spir.version = !{!1}\n"
                       "!opencl.ocl.version = !{!1}\n!1 = !{i32 1, i32 2}\n";

struct Case {
  const char *Name;
  // A non-empty value ends in a newline, because "define" is joined straight after it.
  const char *Types;   // declarations the kernel's module starts with
  // Written as type, space, name. The test cuts at the last space to get the type, so the name
  // itself must hold no space.
  const char *Param;   // the kernel's one parameter
  // Each instruction ends in a newline, since "ret void" follows directly.
  const char *Body;    // instructions before "ret void"
  const char *Message; // empty when accepted
};

// A refusal names the parameter's whole type, not the part that caused it: the i128 inside %S is
// reported as "%S*". SelfReferentialStruct holds a pointer to itself, so a walk through pointers
// and members has to stop at a type it has already met. Among the opaque types the accepted one
// has the prefix "opencl." with its dot; the bare name "opencl" is refused.
const Case Cases[] = {
    {"Float", "", "float %x", "", ""},
    {"IntsUpTo64", "", "i64 %x",
     "%y = trunc i64 %x to i8\n%z = zext i8 %y "
     "to i16\nstore i16 %z, i16* null\n",
     ""},
    {"Double", "", "double %x", "",
     "SPIR import: unsupported type double in kernel k"},
    {"PointerToDouble", "", "double addrspace(1)* %x", "",
     "SPIR import: unsupported type double addrspace(1)* in kernel k"},
    {"I128InStruct", "%S = type { i32, i128 }\n", "%S* %x", "",
     "SPIR import: unsupported type %S* in kernel k"},
    {"OpenCLOpaque", "%opencl.clk_event_t = type opaque\n",
     "%opencl.clk_event_t* %x", "", ""},
    {"OtherOpaque", "%my.thing = type opaque\n", "%my.thing* %x", "",
     "SPIR import: unsupported type %my.thing* in kernel k"},
    {"ShortOpaque", "%opencl = type opaque\n", "%opencl* %x", "",
     "SPIR import: unsupported type %opencl* in kernel k"},
    {"SelfReferentialStruct", "%N = type { %N*, float }\n", "%N* %x", "", ""},
    // A double only in an unused result does not count; a used one does.
    {"UnusedDouble", "", "float %x", "%d = fpext float %x to double\n", ""},
    {"UsedDouble", "", "float %x",
     "%d = fpext float %x to double\n%f = fptrunc double %d to float\n"
     "store float %f, float* null\n",
     "SPIR import: unsupported type double in kernel k"},
    // Only a float widening is narrowed: printf of a double call's result
    // keeps the call, whose double then refuses the module.
    {"DoubleCallInPrintf",
     "declare i32 @printf(i8*, ...)\ndeclare double @f(float, float)\n",
     "float %x",
     "%d = call double @f(float %x, float 2.0)\n"
     "%r = call i32 (i8*, ...) @printf(i8* null, double %d)\n",
     "SPIR import: unsupported type double in kernel k"},
    {"WidenedFloatInPrintf", "declare i32 @printf(i8*, ...)\n", "float %x",
     "%d = fpext float %x to double\n"
     "%r = call i32 (i8*, ...) @printf(i8* null, double %d)\n",
     ""},
};

// Holds no state; the context and the module are locals of the test body, so no case sees types or
// metadata of another.
class SPIRImportCase : public ::testing::TestWithParam<Case> {};

TEST_P(SPIRImportCase, KernelFailsWithTheReason) {
  const Case &C = GetParam();
  // Declared before the module so that it is destroyed after it; a module must not outlive its
  // context.
  LLVMContext Ctx;
  // The kernel list is first written with the 11-character placeholder "void (...)*", which is
  // then replaced by the kernel's pointer type. For "double addrspace(1)* %x" the cut at the last
  // space gives "double addrspace(1)*", hence "void (double addrspace(1)*)*"; a cut at the first
  // space would leave only "double". No table entry may contain the placeholder, because the first
  // match is the one replaced.
  std::string IR = std::string(SPIRHead) + C.Types + "define void @k(" +
                   C.Param + ") {\n" + C.Body + "ret void\n}\n" + Versions +
                   vxtest::openCLKernels({"k"}, "void (...)*");
  // The list's reference type must be the kernel's own.
  IR.replace(IR.find("void (...)*"), 11,
             std::string("void (") +
                 StringRef(C.Param).rsplit(' ').first.str() + ")*");
  auto M = vxtest::parseIR(Ctx, IR);
  ASSERT_TRUE(M);
  // True is expected for refused modules too, because leaving a message on the kernel is itself a
  // change to the module.
  EXPECT_TRUE(vxtest::runPasses(*M, {createSPIRImportPass("zrc")}));
  Function *K = M->getFunction("k");
  EXPECT_EQ(Utility::GetInvalidInputMessage(*K), C.Message);
  // The kernel list stays so that the kernel fails instead of vanishing.
  EXPECT_NE(M->getNamedMetadata("opencl.kernels"), nullptr);
  // The test looks at the message's first character, which is the terminator when the kernel is
  // accepted. An accepted module takes the triple handed to the pass, while a refused one keeps
  // its SPIR triple.
  EXPECT_EQ(M->getTargetTriple(), *C.Message ? "spir-unknown-unknown" : "zrc");
}

// The table's names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Types, SPIRImportCase, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case> &I) {
                           return std::string(I.param.Name);
                         });

struct ModuleCase {
  const char *Name;
  // Everything that precedes the two kernels: the triple and whichever version lists the case has.
  const char *Head;
  const char *Message;
};

// Each head has one thing wrong, so the expected message does not depend on the order in which the
// pass makes its checks. The first entry uses the spir64 triple, and its complaint is about the
// missing version list, not the triple.
const ModuleCase ModuleCases[] = {
    {"NoSPIRVersion",
     "target triple = \"spir64-unknown-unknown\"\n"
     "!opencl.ocl.version = !{!1}\n!1 = !{i32 1, i32 2}\n",
     "SPIR import: the module has no \"opencl.spir.version\""},
    {"OtherTriple",
     "target triple = \"x86_64-unknown-linux-gnu\"\n"
     "!opencl.spir.version = !{!1}\n!opencl.ocl.version = !{!1}\n"
     "!1 = !{i32 1, i32 2}\n",
     "SPIR import: unsupported target triple \"x86_64-unknown-linux-gnu\""},
    {"NoOCLVersion",
     "target triple = \"spir-unknown-unknown\"\n"
     "!opencl.spir.version = !{!1}\n!1 = !{i32 1, i32 2}\n",
     "SPIR import: the module has no \"opencl.ocl.version\""},
};

class SPIRImportModule : public ::testing::TestWithParam<ModuleCase> {};

// A fault of the module belongs to no single kernel, so the same message has to appear on both.
// Marking just the first would let @b through unnoticed.
TEST_P(SPIRImportModule, EveryKernelFails) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, std::string(GetParam().Head) +
                                    "define void @a() {\n ret void\n}\n"
                                    "define void @b() {\n ret void\n}\n" +
                                    vxtest::openCLKernels({"a", "b"}));
  ASSERT_TRUE(M);
  EXPECT_TRUE(vxtest::runPasses(*M, {createSPIRImportPass("zrc64")}));
  for (const char *K : {"a", "b"})
    EXPECT_EQ(Utility::GetInvalidInputMessage(*M->getFunction(K)),
              GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(Modules, SPIRImportModule,
                         ::testing::ValuesIn(ModuleCases),
                         [](const ::testing::TestParamInfo<ModuleCase> &I) {
                           return std::string(I.param.Name);
                         });

// Kernel records and atomics that the import refuses, each a whole module.
struct RecordCase {
  const char *Name;
  const char *Module;  // after the SPIR triple and versions
  // Not "k" in every entry: the mangled-name case has to look up the kernel under that mangled
  // name.
  const char *Kernel;  // the function whose mark is read
  const char *Message; // empty when accepted
};

// Argument info holds its own name followed by one value per argument, so a node with just the
// name gives 0 values for 1 argument. Both nodes of EmptyArgumentInfo are like that, and the
// message names the first. In AtomicBuiltinOnConstant the atomic sits in @f, which @k calls: the
// mark is read from @k but the text names @f. AtomicOnGlobal is the same kind of call with address
// space 1 in place of 2, and passes.
const RecordCase RecordCases[] = {
    {"ArgumentInfoPerArgument",
     "define spir_kernel void @k(i32 %x, float %y) {\n ret void\n}\n"
     "!opencl.kernels = !{!0}\n!0 = !{void (i32, float)* @k, !2}\n"
     "!2 = !{!\"kernel_arg_type\", !\"int\", !\"float\"}\n",
     "k", ""},
    {"EmptyArgumentInfo",
     "define spir_kernel void @k(i32 %x) {\n ret void\n}\n"
     "!opencl.kernels = !{!0}\n!0 = !{void (i32)* @k, !2, !3}\n"
     "!2 = !{!\"kernel_arg_addr_space\"}\n!3 = !{!\"kernel_arg_type\"}\n",
     "k",
     "SPIR import: \"kernel_arg_addr_space\" of kernel k gives 0 values for 1 "
     "arguments"},
    {"MangledName",
     "define spir_kernel void @_Z13get_global_idj(i32 %x) {\n ret void\n}\n"
     "!opencl.kernels = !{!0}\n!0 = !{void (i32)* @_Z13get_global_idj}\n",
     "_Z13get_global_idj",
     "SPIR import: kernel _Z13get_global_idj has a mangled name"},
    {"SpirFuncListed",
     "define spir_func void @k() {\n ret void\n}\n"
     "!opencl.kernels = !{!0}\n!0 = !{void ()* @k}\n",
     "k", "SPIR import: the spir_func k is listed as a kernel"},
    {"ListedTwice",
     "define spir_kernel void @k() {\n ret void\n}\n"
     "!opencl.kernels = !{!0, !0}\n!0 = !{void ()* @k}\n",
     "k", "SPIR import: kernel k is listed twice in \"opencl.kernels\""},
    {"AtomicBuiltinOnConstant",
     "declare spir_func i32 @_Z10atomic_addPU3AS2Vii(i32 addrspace(2)*, i32)\n"
     "define spir_func void @f(i32 addrspace(2)* %p) {\n"
     " %r = call spir_func i32 @_Z10atomic_addPU3AS2Vii(i32 addrspace(2)* %p, "
     "i32 1)\n ret void\n}\n"
     "define spir_kernel void @k(i32 addrspace(2)* %p) {\n"
     " call spir_func void @f(i32 addrspace(2)* %p)\n ret void\n}\n"
     "!opencl.kernels = !{!0}\n!0 = !{void (i32 addrspace(2)*)* @k}\n",
     "k", "SPIR import: an atomic operation on __constant memory in f"},
    {"AtomicInstructionOnConstant",
     "define spir_kernel void @k(i32 addrspace(2)* %p) {\n"
     " %r = atomicrmw add i32 addrspace(2)* %p, i32 1 seq_cst\n ret void\n}\n"
     "!opencl.kernels = !{!0}\n!0 = !{void (i32 addrspace(2)*)* @k}\n",
     "k", "SPIR import: an atomic operation on __constant memory in k"},
    {"AtomicOnGlobal",
     "declare spir_func i32 @_Z10atomic_addPU3AS1Vii(i32 addrspace(1)*, i32)\n"
     "define spir_kernel void @k(i32 addrspace(1)* %p) {\n"
     " %r = call spir_func i32 @_Z10atomic_addPU3AS1Vii(i32 addrspace(1)* %p, "
     "i32 1)\n ret void\n}\n"
     "!opencl.kernels = !{!0}\n!0 = !{void (i32 addrspace(1)*)* @k}\n",
     "k", ""},
};

class SPIRImportRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SPIRImportRecord, KernelFailsWithTheReason) {
  const RecordCase &C = GetParam();
  LLVMContext Ctx;
  // The module text brings its own kernel list, because these cases need lists with duplicates,
  // argument info or a spir_func in them.
  auto M = vxtest::parseIR(Ctx, std::string(SPIRHead) + Versions + C.Module);
  ASSERT_TRUE(M);
  vxtest::runPasses(*M, {createSPIRImportPass("zrc")});
  EXPECT_EQ(Utility::GetInvalidInputMessage(*M->getFunction(C.Kernel)),
            C.Message);
}

INSTANTIATE_TEST_SUITE_P(Records, SPIRImportRecord,
                         ::testing::ValuesIn(RecordCases),
                         [](const ::testing::TestParamInfo<RecordCase> &I) {
                           return std::string(I.param.Name);
                         });

// The kernel takes a double and the module has no version lists, either of which would be refused
// under a SPIR triple. Here neither may matter.
TEST(SPIRImport, OwnTripleIsLeftAlone) {
  LLVMContext Ctx;
  auto M =
      vxtest::parseIR(Ctx, "target triple = \"zrc64\"\n"
                           "define void @k(double %x) {\n ret void\n}\n" +
                               vxtest::openCLKernels({"k"}, "void (double)*"));
  ASSERT_TRUE(M);
  // The pass is asked for "zrc" while the module says "zrc64", so a pass that rewrote the triple
  // regardless would show up in the next check.
  EXPECT_FALSE(vxtest::runPasses(*M, {createSPIRImportPass("zrc")}));
  EXPECT_EQ(M->getTargetTriple(), "zrc64");
  // Shows that the pass adds no attributes to a module it skips.
  EXPECT_FALSE(M->getFunction("k")->hasFnAttribute(Attribute::NoUnwind));
  EXPECT_EQ(Utility::GetInvalidInputMessage(*M->getFunction("k")), "");
}

} // namespace
