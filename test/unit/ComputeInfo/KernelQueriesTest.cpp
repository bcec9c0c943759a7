//===- KernelQueriesTest.cpp - Call graph, built-ins, stack, variables ----===//

#include "Analyse.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <map>
#include <set>
#include <string>

using namespace llvm;
using vxtest::analyse;

namespace {

// Asks the module analysis questions about calls, built-ins, stack needs, variables and arguments,
// and compares the answers with values worked out by hand or by an independent search. Each test
// writes its module as IR text and passes it to analyse, which returns the module with its
// finished ComputeInfo; functions and globals are then looked up by name. The API is chosen by
// metadata in the text, so the same body can be asked about as compute or as graphics. Some
// answers are cached inside ComputeInfo, and several tests therefore repeat questions or change
// their order.
struct BarrierCase {
  const char *Name;
  const char *Kernel; // name of the kernel asked
  const char *Reqd;   // "x, y, z" or empty
  bool Expected;
};

class BarrierCoefficients : public ::testing::TestWithParam<BarrierCase> {};

TEST_P(BarrierCoefficients, ByRequiredSizeAndCalledBuiltins) {
  const BarrierCase &C = GetParam();
  // The size is spliced into the metadata node of with_barrier alone; for the other kernels C.Reqd
  // would have no effect. An empty string leaves the node with just the function.
  std::string Props =
      *C.Reqd ? std::string(", !{!\"reqd_work_group_size\", ") + C.Reqd + "}"
              : std::string();
  // through_helper reaches a collective built-in through a callee, which shows that the search
  // follows calls. The coefficient task has the same body as with_barrier, so a different answer
  // for it can come from its name alone.
  std::string IR = std::string(R"(
declare spir_func void @_Z7barrierj(i32)
declare spir_func i32 @_Z21work_group_reduce_addi(i32)
define spir_func void @helper() {
  %r = call spir_func i32 @_Z21work_group_reduce_addi(i32 1)
  ret void
}
define spir_kernel void @with_barrier() {
  call spir_func void @_Z7barrierj(i32 1)
  ret void
}
define spir_kernel void @through_helper() {
  call spir_func void @helper()
  ret void
}
define spir_kernel void @plain() { ret void }
define spir_kernel void @__KVT_CoefficientUpdateTask_with_barrier() {
  call spir_func void @_Z7barrierj(i32 1)
  ret void
}
!opencl.kernels = !{!0, !1, !2, !3}
!0 = !{void ()* @with_barrier)") +
                   (std::string(C.Kernel) == "with_barrier" ? Props : "") +
                   R"(}
!1 = !{void ()* @through_helper}
!2 = !{void ()* @plain}
!3 = !{void ()* @__KVT_CoefficientUpdateTask_with_barrier}
)";
  LLVMContext Ctx;
  auto A = analyse(Ctx, IR);
  EXPECT_EQ(A.CI->FunctionRequiresBarrierCoefficients(*A.fn(C.Kernel)),
            C.Expected);
}

// The product of the three sizes matters. 4 * 4 * 1 = 16 and 8 * 8 * 1 = 64 need coefficients, as
// does 33, while 17 and 8 * 4 * 1 = 32 do not, so the cases sit on both edges of the range 17 to
// 32. Without a required size the answer is true as soon as a barrier or collective is reached.
INSTANTIATE_TEST_SUITE_P(
    ComputeInfo, BarrierCoefficients,
    ::testing::Values(
        BarrierCase{"noSize", "with_barrier", "", true},
        BarrierCase{"size16", "with_barrier", "i32 4, i32 4, i32 1", true},
        BarrierCase{"size64", "with_barrier", "i32 8, i32 8, i32 1", true},
        BarrierCase{"size32", "with_barrier", "i32 8, i32 4, i32 1", false},
        BarrierCase{"size17", "with_barrier", "i32 17, i32 1, i32 1", false},
        BarrierCase{"size33", "with_barrier", "i32 33, i32 1, i32 1", true},
        BarrierCase{"collectiveInCallee", "through_helper", "", true},
        BarrierCase{"noneCalled", "plain", "", false},
        BarrierCase{"coefficientTask",
                    "__KVT_CoefficientUpdateTask_with_barrier", "", false}),
    [](const ::testing::TestParamInfo<BarrierCase> &I) {
      // gtest puts this into the test's name, so it has to be unique and made of letters, digits
      // and underscores.
      return std::string(I.param.Name);
    });

TEST(ComputeInfoKernels, SPVBarrierOnlyForGraphics) {
  // The body is shared and the metadata appended to it decides the API, so the two answers can
  // differ for no other reason.
  const char *Body = R"(
declare void @__KVT_SPVBarrier()
define void @glsl_main() {
  call void @__KVT_SPVBarrier()
  ret void
}
)";
  LLVMContext Ctx;
  auto Graphics =
      analyse(Ctx, std::string(Body) + "!glsl.shader_type = !{!0}\n!0 = "
                                       "!{!\"GLCompute\"}\n");
  EXPECT_TRUE(Graphics.CI->FunctionRequiresBarrierCoefficients(
      *Graphics.fn("glsl_main")));
  auto CL = analyse(Ctx, std::string(Body) + "!opencl.ocl.version = !{}\n");
  EXPECT_FALSE(CL.CI->FunctionRequiresBarrierCoefficients(*CL.fn("glsl_main")));
}

TEST(ComputeInfoKernels, DemangledUseReportsSixtyFourBitResults) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, R"(
declare spir_func i32 @_Z3absi(i32)
declare spir_func i64 @_Z3absl(i64)
declare spir_func <2 x i64> @_Z3absDv2_l(<2 x i64>)
define spir_kernel void @both() {
  %a = call spir_func i32 @_Z3absi(i32 1)
  %b = call spir_func i64 @_Z3absl(i64 1)
  ret void
}
define spir_kernel void @narrow() {
  %a = call spir_func i32 @_Z3absi(i32 1)
  ret void
}
define spir_kernel void @vector() {
  %a = call spir_func <2 x i64> @_Z3absDv2_l(<2 x i64> zeroinitializer)
  ret void
}
define spir_kernel void @none() { ret void }
!opencl.ocl.version = !{}
)");
  // Wide is expected as soon as one of the overloads called has a 64-bit result: @both mixes a
  // narrow and a wide one, and a vector of i64 counts as well.
  struct Case {
    const char *Kernel;
    bool Uses, Wide;
  } Cases[] = {{"both", true, true},
               {"narrow", true, false},
               {"vector", true, true},
               {"none", false, false}};
  for (const Case &C : Cases) {
    // Starts as true so that a query which forgets to write the flag is caught; narrow and none
    // both expect it to be cleared, even though none calls no overload at all.
    bool Wide = true;
    EXPECT_EQ(
        A.CI->FunctionUsesDemangledFunction(*A.fn(C.Kernel), "abs", &Wide),
        C.Uses)
        << C.Kernel;
    EXPECT_EQ(Wide, C.Wide) << C.Kernel;
    // The flag is optional, and leaving it out must not change the answer.
    EXPECT_EQ(A.CI->FunctionUsesDemangledFunction(*A.fn(C.Kernel), "abs"),
              C.Uses)
        << C.Kernel;
  }
  EXPECT_TRUE(A.CI->FunctionUsesMangledFunction(*A.fn("both"), "_Z3absl"));
  EXPECT_FALSE(A.CI->FunctionUsesMangledFunction(*A.fn("narrow"), "_Z3absl"));
  // This name is not even declared in the module, unlike _Z3absl above, which is declared but not
  // called from @narrow.
  EXPECT_FALSE(A.CI->FunctionUsesMangledFunction(*A.fn("narrow"), "_Z3nope"));
}

// A graph with a cycle (a <-> b), a self loop (s), a function only stored
// as a pointer (p) and one only passed as an argument (q).
const char *CallGraph = R"(
@slot = global void ()* null
declare void @take(void ()*)
define void @leaf() { ret void }
define void @a() {
  call void @b()
  call void @leaf()
  ret void
}
define void @b() {
  call void @a()
  ret void
}
define void @s() {
  call void @s()
  ret void
}
define void @p() { ret void }
define void @q() { ret void }
define void @top() {
  call void @a()
  store void ()* @p, void ()** @slot
  call void @take(void ()* @q)
  ret void
}
define void @unrelated() {
  call void @s()
  ret void
}
!opencl.ocl.version = !{}
)";

// Reachability by plain search, to compare every pair with.
std::set<std::pair<std::string, std::string>> referenceReach(const Module &M) {
  // Direct edges by name. Every function among a call's operands is an edge, so @q, which is
  // passed to @take, counts as called, while @p, which is merely stored, does not.
  std::map<std::string, std::set<std::string>> Calls;
  for (const Function &F : M)
    for (const Instruction &I : instructions(F))
      if (const auto *CB = dyn_cast<CallBase>(&I))
        for (const Value *Op : CB->operands())
          if (const auto *G = dyn_cast<Function>(Op))
            Calls[F.getName().str()].insert(G->getName().str());
  std::set<std::pair<std::string, std::string>> Reach;
  for (const Function &From : M) {
    // The starting function is not put into Seen at first. It gets there only if some path leads
    // back to it, so @a reaches itself through @b, but @leaf does not reach itself.
    std::set<std::string> Seen;
    std::vector<std::string> Work{From.getName().str()};
    while (!Work.empty()) {
      std::string Cur = Work.back();
      Work.pop_back();
      // A name enters the work list just the first time it is seen, which ends the search on
      // cycles. Looking up a function without calls creates an empty entry and adds nothing.
      for (const std::string &Next : Calls[Cur])
        if (Seen.insert(Next).second)
          Work.push_back(Next);
    }
    for (const std::string &To : Seen)
      Reach.insert({To, From.getName().str()});
  }
  return Reach;
}

TEST(ComputeInfoKernels, CalledFromFunctionMatchesSearchInAnyOrder) {
  // Every ordered pair is asked, once in module order and once backwards, with a new ComputeInfo
  // for each round. An answer cached too early inside the cycle would then differ from the
  // reference in one of the rounds.
  for (bool Reverse : {false, true}) {
    LLVMContext Ctx;
    auto A = analyse(Ctx, CallGraph);
    auto Reach = referenceReach(*A.M);
    std::vector<const Function *> Fns;
    for (const Function &F : *A.M)
      Fns.push_back(&F);
    if (Reverse)
      std::reverse(Fns.begin(), Fns.end());
    for (const Function *Callee : Fns)
      for (const Function *Caller : Fns) {
        // The pairs are stored callee first, in the same order as the arguments of the query.
        bool Expected = Reach.count({Callee->getName().str(),
                                     Caller->getName().str()}) != 0;
        EXPECT_EQ(A.CI->IsCalledFromFunction(Callee, Caller), Expected)
            << Callee->getName().str() << " from " << Caller->getName().str();
      }
  }
}

TEST(ComputeInfoKernels, CycleLeavesNoGuessForOtherPairs) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, CallGraph);
  // Asking from a function outside the cycle first must not leave a
  // provisional answer for the pairs inside it.
  EXPECT_FALSE(A.CI->IsCalledFromFunction(A.fn("leaf"), A.fn("unrelated")));
  EXPECT_FALSE(A.CI->IsCalledFromFunction(A.fn("a"), A.fn("unrelated")));
  EXPECT_FALSE(A.CI->IsCalledFromFunction(A.fn("b"), A.fn("unrelated")));
  // The path runs through the cycle: @top calls @a, which calls @leaf.
  EXPECT_TRUE(A.CI->IsCalledFromFunction(A.fn("leaf"), A.fn("top")));
  EXPECT_TRUE(A.CI->IsCalledFromFunction(A.fn("a"), A.fn("a")));
  // A direct call to itself makes a function reachable from itself; @leaf below makes no calls and
  // stays unreachable from itself.
  EXPECT_TRUE(A.CI->IsCalledFromFunction(A.fn("s"), A.fn("s")));
  EXPECT_FALSE(A.CI->IsCalledFromFunction(A.fn("leaf"), A.fn("leaf")));
  // Only calls count: a stored pointer is no call.
  EXPECT_FALSE(A.CI->IsCalledFromFunction(A.fn("p"), A.fn("top")));
  // Any operand of a call counts.
  EXPECT_TRUE(A.CI->IsCalledFromFunction(A.fn("q"), A.fn("top")));
}

TEST(ComputeInfoKernels, UsersAndGlobalsReachable) {
  LLVMContext Ctx;
  // @g is read through a constant getelementptr, so its user is a constant expression and not the
  // load. The walk over users has to pass through such constants to get to @reader, and from there
  // over the call to @k.
  auto A = analyse(Ctx, R"(
@g = addrspace(1) global i32 0
@h = addrspace(1) global i32 0
@self = addrspace(1) global i8 addrspace(1)* bitcast (i8 addrspace(1)* addrspace(1)* @self to i8 addrspace(1)*)
@table = addrspace(1) global i32 addrspace(1)* @h
define void @reader() {
  %x = load i32, i32 addrspace(1)* getelementptr (i32, i32 addrspace(1)* @g, i32 1)
  ret void
}
define spir_kernel void @k() {
  call void @reader()
  ret void
}
define spir_kernel void @other() { ret void }
!opencl.ocl.version = !{}
)");
  EXPECT_TRUE(A.CI->IsGlobalUsedBy(A.global("g"), A.fn("k")));
  EXPECT_TRUE(A.CI->IsGlobalUsedBy(A.global("g"), A.fn("reader")));
  // @other is a kernel in the same module but has no calls, so a use elsewhere must not be
  // credited to it.
  EXPECT_FALSE(A.CI->IsGlobalUsedBy(A.global("g"), A.fn("other")));
  // Used only from another global's initialiser, which no function reads.
  EXPECT_FALSE(A.CI->IsGlobalUsedBy(A.global("h"), A.fn("k")));
  // A global whose initialiser refers to itself ends the walk.
  EXPECT_FALSE(A.CI->IsGlobalUsedBy(A.global("self"), A.fn("k")));
  // Cached answers stay the same.
  EXPECT_TRUE(A.CI->IsGlobalUsedBy(A.global("g"), A.fn("k")));
}

// Escaping allocations (passed to a call) need stack; others do not.
const char *StackModule = R"(
declare void @use(i8*)
define void @needs6() {
  %a = alloca [6 x float]
  %p = bitcast [6 x float]* %a to i8*
  call void @use(i8* %p)
  ret void
}
define spir_kernel void @two_allocas() {
  %a = alloca <4 x float>
  %b = alloca [2 x <4 x float>]
  %pa = bitcast <4 x float>* %a to i8*
  %pb = bitcast [2 x <4 x float>]* %b to i8*
  call void @use(i8* %pa)
  call void @use(i8* %pb)
  ret void
}
define spir_kernel void @alloca_then_call() {
  %a = alloca <4 x float>
  %pa = bitcast <4 x float>* %a to i8*
  call void @use(i8* %pa)
  call void @needs6()
  ret void
}
define spir_kernel void @call_then_alloca() {
  call void @needs6()
  %a = alloca <3 x float>
  %pa = bitcast <3 x float>* %a to i8*
  call void @use(i8* %pa)
  ret void
}
define spir_kernel void @counted_alloca() {
  %a = alloca <4 x float>, i32 3
  %pa = bitcast <4 x float>* %a to i8*
  call void @use(i8* %pa)
  ret void
}
define spir_kernel void @restrict_only() {
  %a = alloca [16 x i32]
  %p = getelementptr [16 x i32], [16 x i32]* %a, i32 0, i32 3
  store i32 1, i32* %p
  %v = load i32, i32* %p
  ret void
}
!opencl.ocl.version = !{}
)";

TEST(ComputeInfoKernels, StackSizeRequirements) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, StackModule);
  // Sizes count 32-bit components. Allocations add up, 4 + 2 * 4 = 12. A call adds the callee's
  // need to what is allocated before it, 4 + 6 = 10, but an allocation after the call does not
  // stack on top of it, so call_then_alloca needs the larger part, 6. The 16 integers of
  // restrict_only do not escape and take nothing, and neither does a function without a body.
  const std::pair<const char *, unsigned> Cases[] = {
      {"needs6", 6},
      {"two_allocas", 12},
      {"alloca_then_call", 10},
      {"call_then_alloca", 6},
      {"restrict_only", 0},
      {"use", 0},
      // An allocation of three elements reserves three times its type.
      {"counted_alloca", 12},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(A.CI->getStackSizeRequirements(A.fn(C.first)), C.second)
        << C.first;
  // The result has to be stored under the function that was asked about, with the same value the
  // query returned.
  EXPECT_EQ(A.CI->mStackSizeCache.lookup(A.fn("two_allocas")), 12u);
}

// Cycles of one, two and three functions. The test below relies on the order of definitions: it
// takes the first function and the last one of each module, and in the third module the last is
// @k, which is not part of the cycle but calls into it.
const char *RecursionModules[] = {
    R"(
define void @self() {
  call void @self()
  ret void
}
!opencl.ocl.version = !{}
)",
    R"(
define void @ping() {
  call void @pong()
  ret void
}
define void @pong() {
  call void @ping()
  ret void
}
!opencl.ocl.version = !{}
)",
    R"(
define void @one() {
  call void @two()
  ret void
}
define void @two() {
  call void @three()
  ret void
}
define void @three() {
  call void @one()
  ret void
}
define spir_kernel void @k() {
  call void @two()
  ret void
}
!opencl.ocl.version = !{}
)"};

// Recursion is input: it is found, and the stack walk ends on it.
TEST(ComputeInfoKernels, RecursionOfAnyLengthIsFound) {
  for (const char *IR : RecursionModules) {
    LLVMContext Ctx;
    auto A = analyse(Ctx, IR);
    // For @k this asks for a cycle anywhere below the function, not just one through it.
    EXPECT_TRUE(A.CI->HasCallCycle(&A.M->getFunctionList().back())) << IR;
    // No function here allocates anything, so the need is 0 once the walk has ended.
    EXPECT_EQ(A.CI->getStackSizeRequirements(&*A.M->begin()), 0u) << IR;
  }
  LLVMContext Ctx;
  // Calling the same function twice meets it again without any recursion. A search that took each
  // repeated visit for a cycle would fail here.
  auto A = analyse(Ctx, R"(
define void @leaf() {
  ret void
}
define spir_kernel void @k() {
  call void @leaf()
  call void @leaf()
  ret void
}
!opencl.ocl.version = !{}
)");
  EXPECT_FALSE(A.CI->HasCallCycle(A.fn("k")));
}

TEST(ComputeInfoKernels, RecursionDoesNotTroubleReachability) {
  LLVMContext Ctx;
  // The two-function cycle: @ping reaches itself by way of @pong, and the query has to end with
  // the right answer in spite of the loop.
  auto A = analyse(Ctx, RecursionModules[1]);
  EXPECT_TRUE(A.CI->IsCalledFromFunction(A.fn("ping"), A.fn("ping")));
  EXPECT_TRUE(A.CI->IsCalledFromFunction(A.fn("pong"), A.fn("ping")));
}

// Graphics fragment shaders keep room for their blend temporaries.
TEST(ComputeInfoKernels, GraphicsStackFloor) {
  const char *Shader = R"(
@_I5color = addrspace(16) global <3 x float> zeroinitializer
@_I4mask = addrspace(16) global i32 0
define void @helper(<4 x float>* %p, [3 x i32]* %q, i32 %n) { ret void }
define void @glsl_main() { ret void }
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";
  // The two colour and mask globals give 4 + 4 = 8 for the main function. The reserve metadata
  // does not add to that, and the API marker in the third case brings the need down to 0. For the
  // helper the pointers count 4 and 3 components, and the plain integer %n counts nothing.
  struct Case {
    const char *Extra;
    const char *Fn;
    unsigned Need;
  } Cases[] = {
      // 3 components rounded to 4, 1 rounded to 4.
      {"", "glsl_main", 8},
      {"!blend.reserve_temp = !{}\n", "glsl_main", 8},
      {"!SPV.API.vyra = !{}\n", "glsl_main", 0},
      // A helper counts the components behind its pointer arguments.
      {"", "helper", 7},
  };
  for (const Case &C : Cases) {
    LLVMContext Ctx;
    auto A = analyse(Ctx, std::string(Shader) + C.Extra);
    EXPECT_EQ(A.CI->getStackSizeRequirements(A.fn(C.Fn)), C.Need)
        << C.Fn << " " << C.Extra;
  }
  LLVMContext Ctx;
  // With no such globals the reserve metadata shows its effect: it alone gives 4. Together with
  // the 8 above it leaves 8, so it acts as a minimum and not as an addition.
  auto A = analyse(Ctx, R"(
define void @glsl_main() { ret void }
!glsl.shader_type = !{!0}
!blend.reserve_temp = !{}
!0 = !{!"Fragment"}
)");
  EXPECT_EQ(A.CI->getStackSizeRequirements(A.fn("glsl_main")), 4u);
}

// The metadata for a global is found under its name without the _I and length prefix, so _I5first
// belongs to !first. The first string of a node is the built-in's number, and the optional third
// element lists pairs of qualifier and value. @first and @second share number 12 on purpose, and
// some strings are deliberately not numbers.
const char *ModuleVariables = R"(
@_I8position = addrspace(11) global <4 x float> zeroinitializer
@_I5first = addrspace(11) global i32 0
@_I6second = addrspace(11) global i32 0
@_I5plain = addrspace(11) global i32 0
@nometadata = addrspace(11) global i32 0
define void @glsl_main() { ret void }
define void @helper() { ret void }
!glsl.shader_type = !{!0}
!0 = !{!"Vertex"}
!position = !{!1}
!first = !{!2}
!second = !{!3}
!plain = !{!4}
!1 = !{!"0", !"0", !{!5, !6, !7}}
!2 = !{!"12", !"0", !{}}
!3 = !{!"12", !"0"}
!4 = !{!"0", !"0", !{!8}}
!5 = !{!"35", !"4"}
!6 = !{!"9", !"notanumber"}
!7 = !{!"35", !"7"}
!8 = !{!"x", !"3"}
)";

TEST(ComputeInfoKernels, BuiltinVariables) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, ModuleVariables);
  Function *Main = A.fn("glsl_main");
  // Two globals carry number 12, and the later one in the module is returned. The two queries
  // below show that the function argument does not change this, not even when it is null.
  EXPECT_EQ(A.CI->getBuiltinVariableByID(Main, 12), A.global("_I6second"));
  EXPECT_EQ(A.CI->getBuiltinVariableByID(A.fn("helper"), 12),
            A.global("_I6second"));
  EXPECT_EQ(A.CI->getBuiltinVariableByID(nullptr, 12), A.global("_I6second"));
  // Number 0 does stand in the metadata of two globals, but it counts as no built-in. 13 is
  // carried by none.
  EXPECT_EQ(A.CI->getBuiltinVariableByID(Main, 0), nullptr);
  EXPECT_EQ(A.CI->getBuiltinVariableByID(Main, 13), nullptr);
}

TEST(ComputeInfoKernels, LayoutQualifiers) {
  LLVMContext Ctx;
  auto A = analyse(Ctx, ModuleVariables);
  // The cases separate three situations: the qualifier is there and its value is written, it is
  // there but the value is left alone, or it is absent. For _I5plain the identifier is the text x,
  // which is read as 0, so asking for qualifier 0 finds the value 3.
  struct Case {
    const char *Global;
    unsigned Qualifier;
    bool Present;
    unsigned Value; // 77 stands for "left as it was"
  } Cases[] = {
      {"_I8position", 35, true, 4}, // the first pair decides
      {"_I8position", 9, true, 77}, // present, value does not parse
      {"_I8position", 10, false, 77}, {"_I5first", 35, false, 77},
      {"_I6second", 35, false, 77}, // no qualifier list at all
      {"_I5plain", 0, true, 3},     // an identifier that does not parse is 0
      {"nometadata", 35, false, 77},
  };
  for (const Case &C : Cases) {
    // Reset for each case, so that a value written by an earlier query cannot pass for this one's.
    unsigned Value = 77;
    auto Q = static_cast<tagVXGEN_LAYOUT_QUALFIER_ID>(C.Qualifier);
    EXPECT_EQ(A.CI->getLayoutQualifierInfo(A.global(C.Global), Q, &Value),
              C.Present)
        << C.Global << " " << C.Qualifier;
    EXPECT_EQ(Value, C.Value) << C.Global << " " << C.Qualifier;
    // The value pointer may be left out by callers that just need to know whether the qualifier is
    // present.
    EXPECT_EQ(A.CI->getLayoutQualifierInfo(A.global(C.Global), Q), C.Present);
  }
}

TEST(ComputeInfoKernels, ArgumentIndexAndStrings) {
  LLVMContext Ctx;
  // Each global but the first misses one condition for a string: @notconst is not constant, @ints
  // does not hold bytes, and @ext has no initialiser to read.
  auto A = analyse(Ctx, R"(
@str = private unnamed_addr addrspace(2) constant [4 x i8] c"abc\00"
@notconst = addrspace(1) global [4 x i8] c"abc\00"
@ints = addrspace(2) constant [2 x i32] [i32 1, i32 2]
@ext = external addrspace(2) constant [4 x i8]
define spir_kernel void @k(i32 %a, float addrspace(1)* %b) { ret void }
!opencl.ocl.version = !{}
)");
  Function *K = A.fn("k");
  // For a compute kernel the index is the argument's position in the signature.
  EXPECT_EQ(A.CI->getArgOrGlobalIndex(K, K->getArg(0)), 0u);
  EXPECT_EQ(A.CI->getArgOrGlobalIndex(K, K->getArg(1)), 1u);
  EXPECT_TRUE(A.CI->isGlobalString(A.global("str")));
  EXPECT_FALSE(A.CI->isGlobalString(A.global("notconst")));
  EXPECT_FALSE(A.CI->isGlobalString(A.global("ints")));
  EXPECT_FALSE(A.CI->isGlobalString(A.global("ext")));
}

// Both misuses have to end the process with their own message. The statements run in a child
// process, so the context and the analysis are built inside them and nothing is shared with the
// parent test.
TEST(ComputeInfoKernelsDeathTest, ArgumentIndexErrors) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The API is right here, but the value is a global and not one of the kernel's arguments.
  EXPECT_DEATH(
      {
        LLVMContext Ctx;
        auto A = analyse(Ctx, R"(
@g = addrspace(1) global i32 0
define spir_kernel void @k(i32 %a) { ret void }
!opencl.ocl.version = !{}
)");
        A.CI->getArgOrGlobalIndex(A.fn("k"), A.global("g"));
      },
      "Value is not an argument to the current kernel");
  // The reverse case: the value is a genuine argument, but the module is a graphics shader, so the
  // query is refused for its API.
  EXPECT_DEATH(
      {
        LLVMContext Ctx;
        auto A = analyse(Ctx, R"(
define void @glsl_main(i32 %a) { ret void }
!glsl.shader_type = !{!0}
!0 = !{!"Vertex"}
)");
        A.CI->getArgOrGlobalIndex(A.fn("glsl_main"),
                                  A.fn("glsl_main")->getArg(0));
      },
      "Function not implemented for this API");
}

} // namespace
