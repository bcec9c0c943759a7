//===- AdapterTest.cpp - clang-14 output into the driver's layout ---------===//
//
// Every module here is real clang-14 output of a .cl file under Inputs/,
// compiled during the test run; compileKernel also runs the verifier.
//
//===----------------------------------------------------------------------===//

#include "Adapter.h"
#include "AdapterSteps.h"
#include "test/common/ClangKernel.h"
#include "test/common/ParseIR.h"

#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <map>

using namespace llvm;
using namespace vxtest;

namespace {

const char *const InputDir = "test/unit/Adapter/Inputs/";

// The result can be null when the compilation fails, so callers assert it before they use the
// module.
std::unique_ptr<Module> compileInput(LLVMContext &C, StringRef File,
                                     KernelOptions Options = {}) {
  return compileKernel(C, (InputDir + File).str(), Options);
}

KernelOptions cl20() {
  KernelOptions O;
  O.Standard = "CL2.0";
  return O;
}

// Each entry of opencl.kernels holds its function as operand 0, and the lookup compares that
// function's name. The result is null both when the module has no such list and when the kernel is
// not in it.
const MDNode *kernelTuple(const Module &M, StringRef Kernel) {
  const NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels");
  if (!Kernels)
    return nullptr;
  for (const MDNode *N : Kernels->operands())
    if (auto *VM = dyn_cast<ValueAsMetadata>(N->getOperand(0)))
      if (VM->getValue()->getName() == Kernel)
        return N;
  return nullptr;
}

// A null node, an index past the end, a null operand and an operand that is no string all give an
// empty string. Calls can therefore be chained onto listOf: a missing list fails the comparison
// instead of crashing the test.
StringRef stringOp(const MDNode *N, unsigned I) {
  auto *S = N && I < N->getNumOperands()
                ? dyn_cast_or_null<MDString>(N->getOperand(I))
                : nullptr;
  return S ? S->getString() : "";
}

// The leading strings of a tuple's operand nodes: the list and property
// names in order.
std::vector<std::string> keysOf(const MDNode *Tuple) {
  std::vector<std::string> Keys;
  // Operand 0 is the kernel function, so the named nodes start at 1. An operand that is not a node
  // adds an empty key, which still shows up as a difference when the keys are compared.
  for (unsigned I = 1; I < Tuple->getNumOperands(); ++I)
    Keys.push_back(stringOp(dyn_cast<MDNode>(Tuple->getOperand(I)), 0).str());
  return Keys;
}

// Gives the first node that starts with Key, or null. Tests use the null result to show that a
// property is absent.
const MDNode *listOf(const MDNode *Tuple, StringRef Key) {
  for (unsigned I = 1; I < Tuple->getNumOperands(); ++I) {
    auto *N = dyn_cast<MDNode>(Tuple->getOperand(I));
    if (stringOp(N, 0) == Key)
      return N;
  }
  return nullptr;
}

// Unlike stringOp, this needs a non-null node and an index in range. An operand that is no integer
// constant gives all ones, which none of the expected values here equals.
uint64_t intOp(const MDNode *N, unsigned I) {
  auto *C = mdconst::dyn_extract<ConstantInt>(N->getOperand(I));
  return C ? C->getZExtValue() : ~0ull;
}

// Pred sees the callee's name as it stands in the module, mangling included. Indirect calls have
// no called function and are skipped. The calls come in module order, then in instruction order
// within a function.
std::vector<CallInst *> callsOf(Module &M, function_ref<bool(StringRef)> Pred) {
  std::vector<CallInst *> Calls;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (auto *CI = dyn_cast<CallInst>(&I))
        if (CI->getCalledFunction() && Pred(CI->getCalledFunction()->getName()))
          Calls.push_back(CI);
  return Calls;
}

// The text form lets a test compare whole modules, or search for a type name wherever it may still
// be in use.
std::string printed(const Module &M) {
  std::string S;
  raw_string_ostream OS(S);
  M.print(OS, nullptr);
  return OS.str();
}

// The order is part of what is tested. The type list is third here and so lands at operand 3 of
// the tuple, behind the function at operand 0.
const std::vector<std::string> ArgumentLists = {
    "kernel_arg_addr_space", "kernel_arg_access_qual", "kernel_arg_type",
    "kernel_arg_type_qual",  "kernel_arg_name",        "kernel_arg_base_type"};

TEST(AdapterKernelList, TupleHoldsListsInDriverOrderThenProperties) {
  LLVMContext C;
  auto M = compileInput(C, "vadd.cl");
  ASSERT_TRUE(M);
  const MDNode *T = kernelTuple(*M, "vadd");
  ASSERT_TRUE(T);
  EXPECT_EQ(mdconst::dyn_extract<Function>(T->getOperand(0)),
            M->getFunction("vadd"));
  std::vector<std::string> Expected = ArgumentLists;
  Expected.insert(Expected.end(), {"reqd_work_group_size",
                                   "work_group_size_hint", "vec_type_hint"});
  EXPECT_EQ(keysOf(T), Expected);
  // Readers take operand 3 as the type list.
  EXPECT_EQ(stringOp(dyn_cast<MDNode>(T->getOperand(3)), 0), "kernel_arg_type");

  const MDNode *Reqd = listOf(T, "reqd_work_group_size");
  // Four operands are the property's name and its three sizes, so the sizes start at index 1.
  ASSERT_EQ(Reqd->getNumOperands(), 4u);
  EXPECT_EQ(intOp(Reqd, 1), 8u);
  EXPECT_EQ(intOp(Reqd, 2), 4u);
  EXPECT_EQ(intOp(Reqd, 3), 1u);
  const MDNode *Hint = listOf(T, "work_group_size_hint");
  ASSERT_EQ(Hint->getNumOperands(), 4u);
  EXPECT_EQ(intOp(Hint, 1), 16u);

  const MDNode *Types = listOf(T, "kernel_arg_type");
  // Index 0 holds the list's name and the kernel's four arguments follow, so argument k, counted
  // from zero, is at index k + 1. The int argument n is thus at index 4 in each of these lists.
  ASSERT_EQ(Types->getNumOperands(), 5u);
  EXPECT_EQ(stringOp(Types, 1), "float*");
  EXPECT_EQ(stringOp(Types, 4), "int");
  EXPECT_EQ(stringOp(listOf(T, "kernel_arg_type_qual"), 3), "restrict");
  EXPECT_EQ(stringOp(listOf(T, "kernel_arg_name"), 4), "n");
  // In SPIR numbering 1 is the global address space. An argument passed by value, such as n, is
  // listed with 0.
  EXPECT_EQ(intOp(listOf(T, "kernel_arg_addr_space"), 1), 1u);
  EXPECT_EQ(intOp(listOf(T, "kernel_arg_addr_space"), 4), 0u);

  // The attachments moved into the tuple.
  for (const std::string &Key : Expected)
    EXPECT_FALSE(M->getFunction("vadd")->getMetadata(Key)) << Key;
}

// A kernel with only the hint must have no reqd_work_group_size node at all, rather than one
// filled with default sizes.
TEST(AdapterKernelList, HintAloneGivesNoRequiredSize) {
  LLVMContext C;
  auto M = compileInput(C, "local_barrier.cl");
  ASSERT_TRUE(M);
  const MDNode *T = kernelTuple(*M, "reduce");
  ASSERT_TRUE(T);
  EXPECT_FALSE(listOf(T, "reqd_work_group_size"));
  ASSERT_TRUE(listOf(T, "work_group_size_hint"));
  EXPECT_EQ(intOp(listOf(T, "work_group_size_hint"), 1), 64u);
  EXPECT_EQ(intOp(listOf(T, "kernel_arg_addr_space"), 2), 1u);
}

TEST(AdapterKernelList, KeepsTripleAndVersionsAndOnlyListsHostKernels) {
  LLVMContext C;
  auto M = compileInput(C, "opencl20.cl", cl20());
  ASSERT_TRUE(M);
  EXPECT_EQ(M->getTargetTriple(), "spir64-unknown-unknown");
  const NamedMDNode *Ocl = M->getNamedMetadata("opencl.ocl.version");
  ASSERT_TRUE(Ocl && Ocl->getNumOperands() == 1);
  // The version node holds the major number first, so CL2.0 gives 2 here.
  EXPECT_EQ(intOp(Ocl->getOperand(0), 0), 2u);
  EXPECT_TRUE(M->getNamedMetadata("opencl.spir.version"));

  // The kernel clang made for the enqueued block is no host entry point.
  std::vector<std::string> Names;
  for (const MDNode *N : M->getNamedMetadata("opencl.kernels")->operands())
    Names.push_back(
        cast<ValueAsMetadata>(N->getOperand(0))->getValue()->getName().str());
  // The comparison is exact and in order, so a kernel added to opencl20.cl has to be added here at
  // its place too.
  EXPECT_EQ(Names,
            (std::vector<std::string>{"images", "pipes", "atomics", "parent"}));
}

TEST(AdapterKernelList, RunsOnceAndEmptyModulesGetAnEmptyList) {
  LLVMContext C;
  KernelOptions Raw;
  // Without this the module would arrive already adapted and the first call below would have
  // nothing to change. The return value tells whether the module changed: true the first time,
  // then false with the printed text staying the same.
  Raw.Adapt = Raw.Promote = false;
  auto M = compileInput(C, "image_sampler.cl", Raw);
  ASSERT_TRUE(M);
  EXPECT_TRUE(vxadapter::adaptClangModule(*M));
  std::string Once = printed(*M);
  EXPECT_FALSE(vxadapter::adaptClangModule(*M));
  EXPECT_EQ(printed(*M), Once);

  // A module without kernels still gets the named list, with no operands, so finding the list does
  // not mean that there is a kernel.
  auto Empty = compileKernelSource(C, "int helper(int x) { return x; }\n");
  ASSERT_TRUE(Empty);
  ASSERT_TRUE(Empty->getNamedMetadata("opencl.kernels"));
  EXPECT_EQ(Empty->getNamedMetadata("opencl.kernels")->getNumOperands(), 0u);
}

// Clang passes a sampler as a pointer to the opaque struct opencl.sampler_t. The test follows the
// change to i32 through a kernel argument, a helper's parameter, the call between them and a
// constant sampler.
TEST(AdapterSamplers, ArgumentsAndHelpersTakeI32) {
  LLVMContext C;
  auto M = compileInput(C, "image_sampler.cl");
  ASSERT_TRUE(M);
  Type *I32 = Type::getInt32Ty(C);
  Function *Blur = M->getFunction("blur");
  ASSERT_TRUE(Blur);
  EXPECT_EQ(Blur->getArg(2)->getType(), I32);
  EXPECT_EQ(Blur->getArg(2)->getName(), "linear");
  Function *Fetch = M->getFunction("fetch");
  ASSERT_TRUE(Fetch);
  EXPECT_EQ(Fetch->getArg(1)->getType(), I32);
  // Clang calls this function to turn a sampler's integer into a pointer. Once samplers are plain
  // i32 values the call has no purpose, and its declaration must be gone as well.
  EXPECT_FALSE(M->getFunction("__translate_sampler_initializer"));
  EXPECT_EQ(printed(*M).find("opencl.sampler_t"), std::string::npos);
  // The argument metadata keeps the source type. The text search above does not trip over it,
  // since it looks for the name with its "opencl." prefix.
  EXPECT_EQ(stringOp(listOf(kernelTuple(*M, "blur"), "kernel_arg_type"), 3),
            "sampler_t");

  // After promotion the helper's sampler argument reaches read_imagef, and
  // the helper is called with the kernel's own argument.
  auto Reads =
      callsOf(*M, [](StringRef N) { return N.contains("read_imagef"); });
  ASSERT_EQ(Reads.size(), 2u);
  bool HelperRead = false, ConstantRead = false;
  for (CallInst *R : Reads) {
    EXPECT_EQ(R->getArgOperand(1)->getType(), I32);
    HelperRead |= R->getArgOperand(1) == Fetch->getArg(1);
    // 0x12 is what the table in ConstantSamplersKeepTheirEncoding gives for unnormalized
    // coordinates, clamping to the edge and nearest filtering.
    if (auto *CI = dyn_cast<ConstantInt>(R->getArgOperand(1)))
      ConstantRead = CI->getZExtValue() == 0x12;
  }
  EXPECT_TRUE(HelperRead);
  EXPECT_TRUE(ConstantRead);
  auto Calls = callsOf(*M, [](StringRef N) { return N == "fetch"; });
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0]->getArgOperand(1), Blur->getArg(2));
}

TEST(AdapterSamplers, DebugInformationFollowsTheI32Arguments) {
  // A sampler variable keeps its pointer type in the debug metadata; its
  // i32 value must still be bound to it after promotion.
  LLVMContext C;
  KernelOptions Options;
  Options.ClangArgs = {"-debug-info-kind=limited"};
  auto M = compileInput(C, "image_sampler.cl", Options);
  ASSERT_TRUE(M);
  // Keys have the form function.variable, such as "blur.linear". A later dbg.value for the same
  // variable replaces the earlier one, and those with several location operands are skipped
  // because getValue is meant for a single one.
  std::map<std::string, const Value *> Bound;
  for (Function &F : *M)
    for (Instruction &I : instructions(F))
      if (auto *Call = dyn_cast<DbgValueInst>(&I))
        if (Call->getNumVariableLocationOps() == 1)
          Bound[F.getName().str() + "." +
                Call->getVariable()->getName().str()] = Call->getValue();
  // Looking up a key that was never filled gives a null pointer, so a lost binding fails the
  // comparison. The image argument src is checked too, as an argument that is not a sampler.
  EXPECT_EQ(Bound["blur.linear"], M->getFunction("blur")->getArg(2));
  EXPECT_EQ(Bound["fetch.s"], M->getFunction("fetch")->getArg(1));
  EXPECT_EQ(Bound["blur.src"], M->getFunction("blur")->getArg(0));
}

// Each value is the sum of its flags: linear filtering gives 0x20, repeat 6 and normalized
// coordinates 1, which makes 0x27. Nearest filtering gives 0x10, clamp to edge 2 and clamp 4, so
// linear with clamp and unnormalized coordinates is 0x24.
TEST(AdapterSamplers, ConstantSamplersKeepTheirEncoding) {
  struct Case {
    const char *Flags;
    uint64_t Value;
  } Cases[] = {
      {"CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_NONE | CLK_FILTER_NEAREST",
       0x10},
      {"CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_NONE | CLK_FILTER_NEAREST",
       0x11},
      {"CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | "
       "CLK_FILTER_NEAREST",
       0x12},
      {"CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | "
       "CLK_FILTER_NEAREST",
       0x13},
      {"CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_LINEAR",
       0x27},
      {"CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_LINEAR",
       0x24},
  };
  for (const Case &K : Cases) {
    // LLVM adds a number to a struct type's name when the context already holds that name. A new
    // context for each case keeps one module's image types from affecting the next.
    LLVMContext C;
    std::string Source =
        std::string(
            "__kernel void k(read_only image2d_t i, __global int4 *o) {\n"
            "  const sampler_t s = ") +
        K.Flags + ";\n  o[0] = read_imagei(i, s, (int2)(0, 0));\n}\n";
    auto M = compileKernelSource(C, Source);
    ASSERT_TRUE(M) << K.Flags;
    auto Reads =
        callsOf(*M, [](StringRef N) { return N.contains("read_imagei"); });
    ASSERT_EQ(Reads.size(), 1u) << K.Flags;
    // The sampler is the second operand of read_imagei. It must be a literal integer by now; a
    // value loaded from the variable s would make this cast null.
    auto *S = dyn_cast<ConstantInt>(Reads[0]->getArgOperand(1));
    ASSERT_TRUE(S) << K.Flags;
    EXPECT_EQ(S->getZExtValue(), K.Value) << K.Flags;
  }
}

// The access part _ro, _wo or _rw is dropped together with a numeric suffix that LLVM may have
// added, so opencl.image2d_ro_t.3 becomes opencl.image2d_t. Names without an access part, without
// the opencl. prefix or with a suffix that is no number must give no new name.
TEST(AdapterTypes, DriverTypeNames) {
  struct Case {
    const char *Clang;
    const char *Driver; // null: not renamed
  } Cases[] = {
      {"opencl.image1d_ro_t", "opencl.image1d_t"},
      {"opencl.image1d_array_wo_t", "opencl.image1d_array_t"},
      {"opencl.image1d_buffer_rw_t", "opencl.image1d_buffer_t"},
      {"opencl.image2d_ro_t.3", "opencl.image2d_t"},
      {"opencl.image2d_array_depth_ro_t", "opencl.image2d_array_depth_t"},
      {"opencl.image3d_wo_t", "opencl.image3d_t"},
      {"opencl.pipe_ro_t", "opencl.pipe_t"},
      {"opencl.pipe_wo_t", "opencl.pipe_t"},
      {"opencl.image2d_t", nullptr},
      {"opencl.sampler_t", nullptr},
      {"opencl.event_t", nullptr},
      {"opencl.reserve_id_t", nullptr},
      {"struct.my_ro_t", nullptr},
      {"opencl.image2d_ro_t.x", nullptr},
  };
  for (const Case &K : Cases) {
    Optional<std::string> Name = vxadapter::driverTypeName(K.Clang);
    // The placeholder turns a missing name into an ordinary mismatch that prints the clang name,
    // instead of reading an empty Optional.
    if (K.Driver)
      EXPECT_EQ(Name.getValueOr("<none>"), K.Driver) << K.Clang;
    else
      EXPECT_FALSE(Name) << K.Clang;
  }
}

TEST(AdapterTypes, ImageArgumentsTakeTheDriversTypes) {
  LLVMContext C;
  auto M = compileInput(C, "opencl20.cl", cl20());
  ASSERT_TRUE(M);
  Function *F = M->getFunction("images");
  ASSERT_TRUE(F);
  // Characters 12 and 15 of the name tell dimension, array and buffer.
  const char *Expected[] = {"opencl.image1d_t",
                            "opencl.image1d_array_t",
                            "opencl.image1d_buffer_t",
                            "opencl.image2d_t",
                            "opencl.image2d_array_t",
                            "opencl.image2d_depth_t",
                            "opencl.image2d_array_depth_t",
                            "opencl.image3d_t"};
  // Counted from zero, character 12 of the names above is the 1, 2 or 3 of the dimension, and
  // character 15 is t for a plain image, a for an array, b for a buffer or d for depth.
  ASSERT_EQ(F->arg_size(), 8u);
  for (unsigned I = 0; I < 8; ++I) {
    auto *PT = cast<PointerType>(F->getArg(I)->getType());
    EXPECT_EQ(PT->getAddressSpace(), 1u);
    EXPECT_EQ(cast<StructType>(PT->getPointerElementType())->getName(),
              Expected[I]);
  }
  const MDNode *T = kernelTuple(*M, "images");
  // The type name no longer tells the access, so the metadata must still do so. Index 4 is the
  // fourth argument, the plain 2D image.
  EXPECT_EQ(stringOp(listOf(T, "kernel_arg_access_qual"), 4), "read_write");
  EXPECT_EQ(stringOp(listOf(T, "kernel_arg_type"), 3), "image1d_buffer_t");

  // Read and write access share one type.
  auto Image = compileInput(C, "image_sampler.cl");
  ASSERT_TRUE(Image);
  // The two types are compared with each other and not by name, because this context already holds
  // the image types of the first module and LLVM may have numbered the new ones.
  Function *Blur = Image->getFunction("blur");
  EXPECT_EQ(Blur->getArg(0)->getType(), Blur->getArg(1)->getType());
}

TEST(AdapterPipes, BuiltinsLoseSizeAndAlignment) {
  LLVMContext C;
  auto M = compileInput(C, "opencl20.cl", cl20());
  ASSERT_TRUE(M);
  // Args counts what is left after clang's trailing packet size and alignment are removed. The
  // reserved form of write_pipe goes from six operands to four: pipe, reservation, index and
  // pointer.
  struct Case {
    const char *Name;
    unsigned Args;
  } Cases[] = {
      {"read_pipe", 2},
      {"reserve_write_pipe", 2},
      {"write_pipe", 4},
      {"commit_write_pipe", 2},
      {"get_pipe_num_packets", 1},
      {"get_pipe_max_packets", 1},
  };
  for (const Case &K : Cases) {
    auto Calls = callsOf(
        *M, [&](StringRef N) { return vxadapter::plainName(N) == K.Name; });
    ASSERT_EQ(Calls.size(), 1u) << K.Name;
    EXPECT_EQ(Calls[0]->arg_size(), K.Args) << K.Name;
    // In LLVM a call whose convention differs from its callee's is undefined behavior, so the
    // rewritten calls must carry the convention of the SPIR built-ins.
    EXPECT_EQ(Calls[0]->getCallingConv(), CallingConv::SPIR_FUNC);
  }
  // Clang's own pipe functions start with two underscores; a call left over from them would mean
  // that one form was not rewritten.
  EXPECT_TRUE(callsOf(*M, [](StringRef N) {
                return N.startswith("__") && N.contains("pipe");
              }).empty());

  Function *Pipes = M->getFunction("pipes");
  auto *PT = cast<PointerType>(Pipes->getArg(0)->getType());
  EXPECT_EQ(cast<StructType>(PT->getPointerElementType())->getName(),
            "opencl.pipe_t");
  // The read-only and the write-only pipe share one type, so the packet type can be told only from
  // the metadata checked below.
  EXPECT_EQ(Pipes->getArg(0)->getType(), Pipes->getArg(1)->getType());
  const MDNode *T = kernelTuple(*M, "pipes");
  EXPECT_EQ(stringOp(listOf(T, "kernel_arg_type"), 1), "pipe(int)");
  EXPECT_EQ(stringOp(listOf(T, "kernel_arg_type"), 2), "pipe(float4)");
  EXPECT_EQ(stringOp(listOf(T, "kernel_arg_type_qual"), 1), "pipe");
}

// Consume and acquire both become 1, and numbers beyond seq_cst get 4, the strongest order. The
// mapping must not be applied twice: release goes from 3 to 2, and a second pass would turn that 2
// into 1, which is acquire.
TEST(AdapterMemoryOrder, ClangNumberingToDriverNumbering) {
  // relaxed, consume, acquire, release, acq_rel, seq_cst, beyond
  const unsigned Expected[] = {0, 1, 1, 2, 3, 4, 4, 4};
  for (unsigned O = 0; O < 8; ++O)
    EXPECT_EQ(vxadapter::driverMemoryOrder(O), Expected[O]) << O;
}

TEST(AdapterMemoryOrder, ExplicitBuiltinsAndFences) {
  LLVMContext C;
  auto M = compileInput(C, "opencl20.cl", cl20());
  ASSERT_TRUE(M);
  // Position is the order's operand index, counted from zero. The compare-exchange has two orders,
  // success at 3 and failure at 4, and so appears twice, which shows that both are mapped.
  struct Case {
    const char *Name;
    unsigned Position;
    uint64_t Order;
  } Cases[] = {
      {"atomic_store_explicit", 2, 2},     // release
      {"atomic_fetch_add_explicit", 2, 3}, // acq_rel
      {"atomic_fetch_min_explicit", 2, 4}, // seq_cst
      {"atomic_exchange_explicit", 2, 0},  // relaxed
      {"atomic_compare_exchange_weak_explicit", 3, 3},
      {"atomic_compare_exchange_weak_explicit", 4, 1}, // acquire
      {"atomic_work_item_fence", 1, 4},
  };
  for (const Case &K : Cases) {
    auto Calls = callsOf(
        *M, [&](StringRef N) { return vxadapter::plainName(N) == K.Name; });
    // The input must call each of these built-ins exactly once; a second use in opencl20.cl would
    // fail here before any order is looked at.
    ASSERT_EQ(Calls.size(), 1u) << K.Name;
    auto *O = dyn_cast<ConstantInt>(Calls[0]->getArgOperand(K.Position));
    ASSERT_TRUE(O) << K.Name;
    EXPECT_EQ(O->getZExtValue(), K.Order) << K.Name << " " << K.Position;
  }
  // Scopes are numbered alike and stay.
  auto Store = callsOf(*M, [](StringRef N) {
    return vxadapter::plainName(N) == "atomic_store_explicit";
  });
  EXPECT_EQ(cast<ConstantInt>(Store[0]->getArgOperand(3))->getZExtValue(), 1u);
  // The implicit form has no order argument to map.
  auto Implicit = callsOf(*M, [](StringRef N) {
    return vxadapter::plainName(N) == "atomic_fetch_add";
  });
  ASSERT_EQ(Implicit.size(), 1u);
  // Operand 1 is the number added and not an order, so it must come through unchanged.
  EXPECT_EQ(cast<ConstantInt>(Implicit[0]->getArgOperand(1))->getZExtValue(),
            1u);
}

// Folds the mapping emitted for a run-time order with the order fixed.
Constant *foldWith(Value *V, Argument *Order, Constant *Given,
                   const DataLayout &DL) {
  // The recursion ends at the order argument, which is replaced by Given, and at constants. Any
  // other value must be an instruction whose operands all fold; if one does not, the result is
  // null. Nothing guards against cycles, so the expression must not run through a loop.
  if (V == Order)
    return Given;
  if (auto *C = dyn_cast<Constant>(V))
    return C;
  auto *I = dyn_cast<Instruction>(V);
  if (!I)
    return nullptr;
  SmallVector<Constant *, 3> Ops;
  for (Value *Op : I->operands()) {
    Constant *C = foldWith(Op, Order, Given, DL);
    if (!C)
      return nullptr;
    Ops.push_back(C);
  }
  // Compares need their predicate and have a folding function of their own;
  // ConstantFoldInstOperands does not accept them.
  if (auto *Cmp = dyn_cast<CmpInst>(I))
    return ConstantFoldCompareInstOperands(Cmp->getPredicate(), Ops[0], Ops[1],
                                           DL);
  return ConstantFoldInstOperands(I, Ops, DL);
}

// The order is a function argument here, so the pass cannot replace a constant and has to emit
// instructions that compute the driver's number when the kernel runs.
TEST(AdapterMemoryOrder, RunTimeOrdersAreMappedInIR) {
  LLVMContext C;
  auto M = parseIR(C, R"(
declare spir_func i32 @_Z20atomic_load_explicitPU3AS4VU7_Atomici12memory_order(i32 addrspace(4)*, i32)
define spir_func i32 @f(i32 addrspace(4)* %p, i32 %o) {
  %v = call spir_func i32 @_Z20atomic_load_explicitPU3AS4VU7_Atomici12memory_order(i32 addrspace(4)* %p, i32 %o)
  ret i32 %v
}
)");
  ASSERT_TRUE(M);
  EXPECT_TRUE(vxadapter::mapMemoryOrders(*M));
  EXPECT_EQ(verify(*M), "");
  Function *F = M->getFunction("f");
  // In the mangled name the 20 is the length of atomic_load_explicit, so this prefix picks out the
  // one call in the module.
  auto Calls = callsOf(*M, [](StringRef N) { return N.startswith("_Z20"); });
  ASSERT_EQ(Calls.size(), 1u);
  Value *Mapped = Calls[0]->getArgOperand(1);
  ASSERT_NE(Mapped, F->getArg(1));
  // Folding the emitted instructions for each order compares them with driverMemoryOrder, so
  // run-time orders cannot drift from constant ones. Order 3, for example, must fold to 2, and 6
  // and 7 cover numbers beyond the last order.
  for (unsigned O = 0; O < 8; ++O) {
    Constant *R =
        foldWith(Mapped, F->getArg(1), ConstantInt::get(Type::getInt32Ty(C), O),
                 M->getDataLayout());
    ASSERT_TRUE(R && isa<ConstantInt>(R)) << O;
    EXPECT_EQ(cast<ConstantInt>(R)->getZExtValue(),
              vxadapter::driverMemoryOrder(O))
        << O;
  }
}

TEST(AdapterClang, ArgumentsFollowTheOptions) {
  vxadapter::ClangOptions O;
  O.ClangPath = "clang-14";
  O.Standard = "CL2.0";
  O.Pointers32 = true;
  // The last two arguments collide with options the tool sets itself. The repeated
  // -cl-kernel-arg-info must appear only once, and the -cl-std given here must give way to
  // Standard.
  O.ExtraArgs = {"-DN=4", "-I", "inc", "-cl-kernel-arg-info", "-cl-std=CL1.1"};
  std::vector<std::string> A = vxadapter::clangArguments(O, "k.cl", "k.ll");
  // The lambda holds A by reference, so after A is assigned again below, it counts in the new
  // list.
  auto Count = [&](StringRef S) { return std::count(A.begin(), A.end(), S); };
  EXPECT_EQ(A.front(), "clang-14");
  EXPECT_EQ(A[1], "-cc1");
  EXPECT_EQ(Count("spir-unknown-unknown"), 1);
  EXPECT_EQ(Count("-cl-std=CL2.0"), 1);
  EXPECT_EQ(Count("-cl-std=CL1.1"), 0);
  EXPECT_EQ(Count("-cl-kernel-arg-info"), 1);
  // These must be present whatever the caller asks for. At -O2 clang does not mark functions
  // optnone as it does at -O0, and -disable-llvm-passes still leaves the IR as the front end wrote
  // it.
  for (const char *Fixed :
       {"-finclude-default-header", "-cl-ext=-cl_khr_fp64", "-emit-llvm", "-O2",
        "-disable-llvm-passes", "-DN=4", "inc"})
    EXPECT_EQ(Count(Fixed), 1) << Fixed;
  EXPECT_EQ(A[A.size() - 3], "k.cl");
  EXPECT_EQ(A.back(), "k.ll");

  EXPECT_EQ(Count("-fdeclare-opencl-builtins"), 1);

  // The full header declares the built-ins itself, so the option that has clang declare them must
  // go, while the header's own include stays.
  O.Pointers32 = false;
  O.FullHeader = true;
  A = vxadapter::clangArguments(O, "k.cl", "k.ll");
  EXPECT_EQ(Count("spir64-unknown-unknown"), 1);
  EXPECT_EQ(Count("-finclude-default-header"), 1);
  EXPECT_EQ(Count("-fdeclare-opencl-builtins"), 0);
}

// The check happens in the preprocessor: if either macro is defined, #error stops the compilation
// and the module is null. EXPECT rather than ASSERT lets the second standard run even when the
// first fails.
TEST(AdapterClang, NoWideAtomicsAdvertised) {
  LLVMContext C;
  KernelOptions O;
  for (const char *Standard : {"CL1.2", "CL2.0"}) {
    O.ClangArgs = {std::string("-cl-std=") + Standard};
    auto M = compileKernelSource(
        C,
        "#if defined(cl_khr_int64_base_atomics) || "
        "defined(cl_khr_int64_extended_atomics)\n#error wide atomics\n"
        "#endif\n__kernel void k(__global int *p) { p[0] = 1; }\n",
        O);
    EXPECT_TRUE(M) << Standard;
  }
}

// The front end runs in a child of the tool through the library built
// against clang-14: its module and its failures are those clang-14 -cc1
// gives when started as a program.
TEST(AdapterClang, ChildFrontEndWritesWhatClangWrites) {
  struct Case {
    const char *Name, *Standard, *Source;
    bool Compiles;
  } Cases[] = {
      {"plain", "CL1.2",
       "__kernel void k(__global float *p) { p[get_global_id(0)] *= 2.0f; "
       "}\n",
       true},
      {"builtins", "CL2.0",
       "__kernel void k(__global float4 *p, __local int *l) {\n"
       "  size_t i = get_global_id(0);\n"
       "  p[i] = fma(p[i], (float4)(0.5f), sqrt(p[i]));\n"
       "  atomic_fetch_add((volatile __local atomic_int *)l, 1);\n}\n",
       true},
      {"opencl3", "CL3.0",
       "__kernel void k(__global int *p) { p[0] = __OPENCL_C_VERSION__; }\n",
       true},
      {"error", "CL1.2", "__kernel void k(__global int *p) { p[0] = q; }\n",
       false},
  };
  std::string Clang = vxadapter::findClang({});
  ASSERT_FALSE(Clang.empty());
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    SmallString<128> Source, Written;
    int FD;
    ASSERT_FALSE(sys::fs::createTemporaryFile("vx-child", "cl", FD, Source));
    {
      // The inner scope ends the stream's life, which flushes and closes the file before either
      // compilation reads it.
      raw_fd_ostream OS(FD, /*shouldClose=*/true);
      OS << K.Source;
    }
    ASSERT_FALSE(sys::fs::createTemporaryFile("vx-child", "ll", Written));
    // The removers delete both files when the iteration ends, also on the early continue and when
    // a later ASSERT returns.
    FileRemover RemoveSource(Source), RemoveWritten(Written);

    vxadapter::ClangOptions Options;
    Options.Standard = K.Standard;
    LLVMContext C;
    std::string Error;
    std::unique_ptr<Module> Child =
        vxadapter::compileOpenCL(C, Source, Options, Error);

    std::vector<std::string> Args =
        vxadapter::clangArguments(Options, Source, Written);
    std::vector<StringRef> Refs(Args.begin(), Args.end());
    Optional<StringRef> Quiet[] = {None, StringRef(""), StringRef("")};
    int Status = sys::ExecuteAndWait(Clang, Refs, None, Quiet);
    // The table's expectation is checked against the started program first, so a wrong entry in
    // Compiles shows up here and not as a fault of the child.
    ASSERT_EQ(Status == 0, K.Compiles);
    ASSERT_EQ(bool(Child), K.Compiles) << Error;
    if (!K.Compiles) {
      // The message names only the source file; clang's own diagnostics are not part of it.
      EXPECT_EQ(Error, "clang failed on " + Source.str().str());
      continue;
    }
    SMDiagnostic Diag;
    // Both modules live in the context C. A case using a named struct type, such as an image,
    // would get a numbered name in the second module and the texts would differ, so the sources
    // above use none.
    std::unique_ptr<Module> Started = parseIRFile(Written, Diag, C);
    ASSERT_TRUE(Started);
    // The module identifier is printed in the first line of the text and depends on how the module
    // was loaded, so it is made equal before comparing.
    Started->setModuleIdentifier(Child->getModuleIdentifier());
    std::string A, B;
    // Each temporary stream is destroyed at the end of its statement, so A and B hold the full
    // text by the time they are compared.
    raw_string_ostream(A) << *Child;
    raw_string_ostream(B) << *Started;
    EXPECT_EQ(A, B);
  }
}

// If the option were lost, SCALE would be an undeclared name and the compilation would fail at the
// assertion.
TEST(AdapterClang, DefinesReachClang) {
  LLVMContext C;
  KernelOptions O;
  O.ClangArgs = {"-DSCALE=3"};
  auto M = compileKernelSource(
      C, "__kernel void k(__global int *p) { p[0] = SCALE; }\n", O);
  ASSERT_TRUE(M);
  // One store of the constant 3 is enough; other stores, or stores of values that are not
  // constant, do not matter.
  bool Stored = false;
  for (Instruction &I : instructions(*M->getFunction("k")))
    if (auto *S = dyn_cast<StoreInst>(&I))
      if (auto *V = dyn_cast<ConstantInt>(S->getValueOperand()))
        Stored |= V->getZExtValue() == 3;
  EXPECT_TRUE(Stored);
}

} // namespace
