//===- ManglerTest.cpp - Mangled names against clang-14 and the demangler -===//

#include "Mangler.h"

#include "test/common/ClangKernel.h"

#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include "gtest/gtest.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace llvm;
using Mangler::TypeSignPair;

namespace {

// Checks the mangler in both directions, from a mangled name to type and sign pairs and from such
// pairs back to a name. The type table is turned into overloaded declarations of f and a kernel
// that calls them; clang compiles that source, and the callees' names are the truth for reading
// and writing. Declarations, calls and comparisons all walk one list of signatures by index, so
// they have to keep the same order. The remaining tests use fixed names, LLVM's demangler, a long
// substitution chain, names at which reading stops, and functions declared in a module.
struct ClType {
  const char *Spelling; // OpenCL C
  bool Signed;          // what the reader must say
  bool Qualified;       // const or volatile: readable, not writable again
  const char *Value;    // an expression of the type
};

// Signed is true for floats, halves and structs too; only unsigned integers, their vectors and
// pointers to them carry false. The values t, s and &t refer to locals that source() declares in
// the kernel, so a new struct type needs a local there as well.
const ClType Types[] = {
    {"char", true, false, "(char)0"},
    {"uchar", false, false, "(uchar)0"},
    {"short", true, false, "(short)0"},
    {"ushort", false, false, "(ushort)0"},
    {"int", true, false, "0"},
    {"uint", false, false, "0u"},
    {"long", true, false, "0l"},
    {"ulong", false, false, "0ul"},
    {"float", true, false, "0.0f"},
    {"half", true, false, "(half)0"},
    {"float2", true, false, "(float2)0"},
    {"float3", true, false, "(float3)0"},
    {"float4", true, false, "(float4)0"},
    {"float8", true, false, "(float8)0"},
    {"float16", true, false, "(float16)0"},
    {"int4", true, false, "(int4)0"},
    {"uint4", false, false, "(uint4)0"},
    {"char3", true, false, "(char3)0"},
    {"uchar16", false, false, "(uchar16)0"},
    {"short8", true, false, "(short8)0"},
    {"ushort2", false, false, "(ushort2)0"},
    {"half4", true, false, "(half4)0"},
    {"ulong2", false, false, "(ulong2)0"},
    {"global float*", true, false, "(global float*)0"},
    {"global uint*", false, false, "(global uint*)0"},
    {"local int*", true, false, "(local int*)0"},
    {"constant uint*", false, false, "(constant uint*)0"},
    {"private char*", true, false, "(private char*)0"},
    {"float4*", true, false, "(float4*)0"}, // generic
    {"global uchar4*", false, false, "(global uchar4*)0"},
    {"global const float*", true, true, "(global const float*)0"},
    {"local volatile int*", true, true, "(local volatile int*)0"},
    {"const uint*", false, true, "(const uint*)0"},
    {"struct T", true, false, "t"},
    {"S", true, false, "s"},
    {"struct T*", true, false, "&t"},
};

// Each type alone, three times over, and each with the next one in a
// pattern that reuses both.
std::vector<std::vector<unsigned>> signatures() {
  // The four patterns have 1, 3, 5 and 4 parameters and start with a different type for each I, so
  // no two signatures are equal and each becomes an overload of its own. With 36 types that makes
  // 144. Indexes wrap around: I = 35 gives {35, 0, 35, 0, 0} and {35, 6, 6, 35}.
  std::vector<std::vector<unsigned>> Sigs;
  const unsigned N = std::size(Types);
  for (unsigned I = 0; I < N; ++I) {
    Sigs.push_back({I});
    Sigs.push_back({I, I, I});
    Sigs.push_back({I, (I + 1) % N, I, (I + 1) % N, (I + 1) % N});
    Sigs.push_back({I, (I + 7) % N, (I + 7) % N, I});
  }
  return Sigs;
}

std::string source(const std::vector<std::vector<unsigned>> &Sigs) {
  std::string S = "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
                  "struct T { int x; float y; };\n"
                  "typedef struct { char c; int i; } S;\n";
  for (const auto &Sig : Sigs) {
    // The attribute makes clang accept many functions called f in C and give each a mangled name,
    // which is what the test reads.
    S += "void __attribute__((overloadable)) f(";
    for (unsigned I = 0; I < Sig.size(); ++I)
      S += std::string(I ? ", " : "") + Types[Sig[I]].Spelling;
    S += ");\n";
  }
  // Declared apart from the list and called last, so the callees number one more than the
  // signatures.
  S += "void __attribute__((overloadable)) f(void);\n";
  S += "kernel void k(void) {\n  struct T t = {0, 0.0f}; S s = {0, 0};\n";
  // Same order as the declarations: the test pairs the n-th call with the n-th signature by
  // position alone.
  for (const auto &Sig : Sigs) {
    S += "  f(";
    for (unsigned I = 0; I < Sig.size(); ++I)
      S += std::string(I ? ", " : "") + Types[Sig[I]].Value;
    S += ");\n";
  }
  return S + "  f();\n}\n";
}

// Unqualified pointers are generic in OpenCL C 2.0 and private in 1.2.
struct ClangAgreement : ::testing::TestWithParam<const char *> {};

TEST_P(ClangAgreement, OnOverloadableDeclarations) {
  const auto Sigs = signatures();
  LLVMContext Ctx;
  vxtest::KernelOptions Opts;
  Opts.Standard = GetParam();
  Opts.Adapt = false;
  Opts.ClangArgs = {"-cl-ext=+cl_khr_fp16"};
  auto M = vxtest::compileKernelSource(Ctx, source(Sigs), Opts);
  ASSERT_TRUE(M);

  // The calls come in declaration order: the n-th call's callee is the
  // n-th signature.
  std::vector<Function *> Callees;
  // The kernel's source has no branches, so the entry block holds all the calls.
  // getCalledFunction() is null for an indirect call and is tested before the name is asked for;
  // the prefix leaves out calls to anything but f.
  for (Instruction &I : M->getFunction("k")->getEntryBlock())
    if (auto *CB = dyn_cast<CallBase>(&I))
      if (CB->getCalledFunction() &&
          CB->getCalledFunction()->getName().startswith("_Z1f"))
        Callees.push_back(CB->getCalledFunction());
  ASSERT_EQ(Callees.size(), Sigs.size() + 1);

  unsigned Substituted = 0, Unwritable = 0;
  for (unsigned S = 0; S < Sigs.size(); ++S) {
    Function *F = Callees[S];
    const std::string Name = F->getName().str();
    SCOPED_TRACE(Name);
    // The module is passed so that struct parameters can be given a type; without one they read as
    // null, as a later test shows.
    Mangler::DemangledName D(Ctx, Name, M.get());
    EXPECT_TRUE(D.readable);
    EXPECT_EQ(D.name, "f");
    ASSERT_EQ(D.params.size(), F->arg_size());
    bool Qualified = false;
    for (unsigned I = 0; I < F->arg_size(); ++I) {
      const ClType &T = Types[Sigs[S][I]];
      SCOPED_TRACE(T.Spelling);
      Argument *A = F->getArg(I);
      // Structs by value arrive as byval pointers to the struct.
      Type *Want = A->hasByValAttr() ? A->getParamByValType() : A->getType();
      // Comparing pointers is enough, since LLVM keeps one object per type in a context. It needs
      // the name to be read in the same context the kernel was compiled in.
      EXPECT_EQ(D.params[I].type, Want);
      EXPECT_EQ(D.params[I].isSigned, T.Signed);
      Qualified |= T.Qualified;
    }
    // Offset 4 starts the search behind "_Z1f", at the parameter codes.
    Substituted += Name.find('S', 4) != std::string::npos;
    // Written from the pairs just read, not from the table, so this closes the round trip from
    // clang's name and back.
    const std::string Written = Mangler::MangleFnName("f", D.params);
    if (Qualified) {
      // By design: the pairs carry no const or volatile.
      ++Unwritable;
      EXPECT_NE(Written, Name);
    } else {
      EXPECT_EQ(Written, Name);
    }
  }
  // These two counts keep the test from passing on signatures that exercise neither substitutions
  // nor qualifiers.
  EXPECT_GT(Substituted, Sigs.size() / 2);
  EXPECT_GT(Unwritable, 0u);

  // f(void) has no parameter pair at all: the reader must give an empty list for it, and an empty
  // list must be written as clang writes void.
  Mangler::DemangledName Void(Ctx, Callees.back()->getName(), M.get());
  EXPECT_TRUE(Void.params.empty());
  EXPECT_EQ(Mangler::MangleFnName("f", {}), Callees.back()->getName());
}

INSTANTIATE_TEST_SUITE_P(Mangler, ClangAgreement,
                         ::testing::Values("CL1.2", "CL2.0"));

// The writer's names read back by LLVM's Itanium demangler (the one that
// llvm-cxxfilt-14 runs).
TEST(Mangler, WrittenNamesDemangleAsTheirSignature) {
  LLVMContext Ctx;
  Type *F = Type::getFloatTy(Ctx), *I32 = Type::getInt32Ty(Ctx);
  Type *F4 = FixedVectorType::get(F, 4), *I4 = FixedVectorType::get(I32, 4);
  Type *H = Type::getHalfTy(Ctx);
  // The name is written without the "struct." prefix, as 13rs_allocation, 13 being the length of
  // what remains.
  StructType *ST = StructType::create(Ctx, {I32}, "struct.rs_allocation");
  struct Case {
    const char *Name;
    std::vector<TypeSignPair> Params;
    const char *Mangled;
    const char *Demangled;
  };
  // In the case "g" the candidates count up as the name is written: S_ is the AS1 float, S0_ the
  // pointer to it, S1_ the float4, S2_ the AS3 float4 and S3_ the pointer to that. The last three
  // parameters therefore shrink to S0_, S3_ and S1_.
  const Case Cases[] = {
      {"f", {{F4, true}, {I4, true}, {I4, true}}, "_Z1fDv4_fDv4_iS0_",
       "f(float vector[4], int vector[4], int vector[4])"},
      {"get_group_id", {{I32, false}}, "_Z12get_group_idj",
       "get_group_id(unsigned int)"},
      {"barrier", {{I32, false}}, "_Z7barrierj", "barrier(unsigned int)"},
      {"clamp", {{F4, true}, {F4, true}, {F4, true}}, "_Z5clampDv4_fS_S_",
       "clamp(float vector[4], float vector[4], float vector[4])"},
      {"g",
       {{PointerType::get(F, 1), true},
        {PointerType::get(F4, 3), true},
        {PointerType::get(F, 1), true},
        {PointerType::get(F4, 3), true},
        {F4, true}},
       "_Z1gPU3AS1fPU3AS3Dv4_fS0_S3_S1_",
       "g(float AS1*, float vector[4] AS3*, float AS1*, float vector[4] AS3*, "
       "float vector[4])"},
      {"h", {{ST, true}, {PointerType::get(ST, 0), true}, {ST, true}},
       "_Z1h13rs_allocationPS_S_",
       "h(rs_allocation, rs_allocation*, rs_allocation)"},
      {"u", {{FixedVectorType::get(H, 8), true}, {Type::getInt8Ty(Ctx), false}},
       "_Z1uDv8_Dhh", "u(half vector[8], unsigned char)"},
      {"get_work_dim", {}, "_Z12get_work_dimv", "get_work_dim()"},
  };
  for (const Case &C : Cases) {
    const std::string Name = Mangler::MangleFnName(C.Name, C.Params);
    EXPECT_EQ(Name, C.Mangled);
    // With no buffer passed in, the demangler allocates the text and the caller must free it. It
    // returns null for a name it cannot parse, hence the assertion before the comparison.
    char *Text = itaniumDemangle(Name.c_str(), nullptr, nullptr, nullptr);
    ASSERT_NE(Text, nullptr) << Name;
    EXPECT_STREQ(Text, C.Demangled);
    std::free(Text);
    // And read back: S0_ of the first case is the int4, not the float4.
    Module M("m", Ctx);
    // An empty module is enough for "h" to read back the very struct made above, as named structs
    // belong to the context.
    Mangler::DemangledName D(Ctx, C.Mangled, &M);
    ASSERT_EQ(D.params.size(), C.Params.size()) << C.Mangled;
    for (unsigned I = 0; I < C.Params.size(); ++I) {
      EXPECT_EQ(D.params[I].type, C.Params[I].type) << C.Mangled << " " << I;
      EXPECT_EQ(D.params[I].isSigned, C.Params[I].isSigned) << C.Mangled;
    }
  }
}

// Substitution indexes past 9 are base 36 and name candidates, not
// parameters. (Private pointees stay out: clang counts their qualification
// as a candidate, the demangler does not, and clang is what must match.)
TEST(Mangler, ReadsLongSubstitutionChains) {
  LLVMContext Ctx;
  std::vector<TypeSignPair> Params;
  // The first pointer adds three candidates (vector, qualified vector, pointer), each later one
  // two, as the vector is already known: 3 + 6 * 2 = 15. Numbering starts with S_ and goes on with
  // S0_, so the AS1 pointer, third in line, is S1_ and the AS7 pointer, fifteenth, is SD_.
  for (unsigned AS = 1; AS <= 7; ++AS) // fifteen candidates
    Params.push_back({PointerType::get(
                          FixedVectorType::get(Type::getInt32Ty(Ctx), 2), AS),
                      false});
  Params.push_back(Params[6]);
  Params.push_back(Params[0]);
  const std::string Name = Mangler::MangleFnName("x", Params);
  EXPECT_NE(Name.find("SD_S1_"), std::string::npos) << Name;
  Mangler::DemangledName D(Ctx, Name, nullptr);
  ASSERT_EQ(D.params.size(), Params.size());
  for (unsigned I = 0; I < Params.size(); ++I) {
    EXPECT_EQ(D.params[I].type, Params[I].type) << I;
    EXPECT_FALSE(D.params[I].isSigned);
  }
  char *Text = itaniumDemangle(Name.c_str(), nullptr, nullptr, nullptr);
  ASSERT_NE(Text, nullptr);
  // Only the tail is compared: the seventh parameter in full and the two substitutions after it,
  // which must resolve to AS7 and AS1.
  EXPECT_NE(std::string(Text).find("AS7*, unsigned int vector[2] AS7*, "
                                   "unsigned int vector[2] AS1*)"),
            std::string::npos)
      << Text;
  std::free(Text);
}

TEST(Mangler, NamesItDoesNotReadAreWholeOrCutShort) {
  LLVMContext Ctx;
  // No prefix, no length, a length without a name, and a nested name: each comes back whole as the
  // name, with no parameters.
  for (const char *Whole : {"foo", "_Z", "_Z12", "_ZN3fooEv"}) {
    Mangler::DemangledName D(Ctx, Whole, nullptr);
    EXPECT_EQ(D.name, Whole);
    EXPECT_TRUE(D.params.empty());
  }
  // An unknown code stops the reading: the parameters before it stay.
  Mangler::DemangledName Bad(Ctx, "_Z3fooiS3_f", nullptr);
  EXPECT_FALSE(Bad.readable);
  EXPECT_EQ(Bad.params.size(), 1u);
  // A struct without a module reads without a type.
  Mangler::DemangledName Opaque(Ctx, "_Z3foo13rs_allocationi", nullptr);
  ASSERT_EQ(Opaque.params.size(), 2u);
  EXPECT_EQ(Opaque.params[0].type, nullptr);
  EXPECT_TRUE(Opaque.params[1].type->isIntegerTy(32));
}

TEST(Mangler, BuildFunctionDeclaresOnce) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Type *F4 = FixedVectorType::get(Type::getFloatTy(Ctx), 4);
  TypeSignPair P[] = {{F4, true}, {Type::getFloatTy(Ctx), true}};
  Function *A = Mangler::BuildFunction(M, "max", P, {F4, true});
  Function *B = Mangler::BuildFunction(M, "max", P, {F4, true});
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A, B);
  EXPECT_EQ(A->getName(), "_Z3maxDv4_ff");
  EXPECT_TRUE(A->hasFnAttribute(Attribute::NoUnwind));
  // The same name with another result type is refused, not cast.
  EXPECT_EQ(Mangler::BuildFunction(M, "max", P, {}), nullptr);
  Function *V = Mangler::BuildFunction(M, "barrier",
                                       {{Type::getInt32Ty(Ctx), false}}, {});
  EXPECT_TRUE(V->getReturnType()->isVoidTy());
  // The scalar of a pointer to a vector is a pointer to the element, in the same address space.
  EXPECT_EQ(TypeSignPair(PointerType::get(F4, 3), true).GetScalar().type,
            PointerType::get(Type::getFloatTy(Ctx), 3));
}

} // namespace
