//===- NamesTest.cpp - Demangling, mangling and pipe names ----------------===//

#include "Utility.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace {

// Checks the Utility helpers that take mangled names apart, build them from a function type and
// recognise pipe built-ins. Each test walks a table of inputs and expected results, so a new case
// is a new row. The text here is loaded into the out argument before a demangling call, which lets
// a row demand that the helper left that argument alone.
const char *const Untouched = "<untouched>";

struct DemangleRow {
  const char *Name;
  // When set, the result keeps the type codes after the identifier: _Z13get_global_idj gives
  // get_global_idj instead of get_global_id, with j as the rest either way.
  bool Keep;
  const char *Result;
  // Untouched means the out argument must not be written, which differs from an empty rest: _Z9abc
  // has an identifier but nothing after it.
  const char *Rest;
};

const DemangleRow DemangleRows[] = {
    // Names as clang-14 writes them for OpenCL C built-ins.
    {"_Z13get_global_idj", false, "get_global_id", "j"},
    {"_Z13get_global_idj", true, "get_global_idj", "j"},
    {"_Z6vload4mPU3AS1Kf", false, "vload4", "mPU3AS1Kf"},
    {"_Z6vload4mPU3AS1Kf", true, "vload4mPU3AS1Kf", "mPU3AS1Kf"},
    {"_Z7barrierj", false, "barrier", "j"},
    {"_Z18convert_float4_rteDv4_i", false, "convert_float4_rte", "Dv4_i"},
    {"_Z21async_work_group_copyPU3AS3fPU3AS1Kfm9ocl_event", false,
     "async_work_group_copy", "PU3AS3fPU3AS1Kfm9ocl_event"},
    {"_Z12write_imagef14ocl_image2d_woDv2_iDv4_f", false, "write_imagef",
     "14ocl_image2d_woDv2_iDv4_f"},
    {"_Z3maxii", false, "max", "ii"},
    // Plain names and names without an identifier stay as they are.
    {"barrier", false, "barrier", Untouched},
    {"printf", true, "printf", Untouched},
    {"_Z", false, "_Z", Untouched},
    {"_", false, "_", Untouched},
    {"", false, "", Untouched},
    {"_Z12", false, "_Z12", Untouched},
    {"_ZN3foo3barEv", false, "_ZN3foo3barEv", Untouched},
    // A length past the end is clamped.
    {"_Z9abc", false, "abc", ""},
    {"_Z9abc", true, "abc", ""},
    {"_Z3abc", false, "abc", ""},
};

TEST(Names, DemangleFunctionName) {
  for (const DemangleRow &R : DemangleRows) {
    // Reset for each row, so a rest left by the row before cannot pass for this one's.
    StringRef Rest = Untouched;
    EXPECT_EQ(Utility::DemangleFunctionName(R.Name, R.Keep, &Rest), R.Result)
        << R.Name << (R.Keep ? " keeping codes" : "");
    EXPECT_EQ(Rest, R.Rest) << R.Name;
    EXPECT_EQ(Utility::DemangleFunctionName(R.Name, R.Keep), R.Result);
  }
}

// The rows skip two leading characters whatever they are, read a decimal length and take that many
// characters: xx10abcdefghijkl gives the ten from a to j. A length past the end takes what is
// left.
TEST(Names, DemangleValueName) {
  struct Row {
    const char *Name, *Result;
  } Rows[] = {{"_I5colorxyz", "color"},
              {"_I5col", "col"},
              {"_O3pos", "pos"},
              {"xx10abcdefghijkl", "abcdefghij"},
              {"_I12", ""},
              {"_I", ""},
              {"", ""}};
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::DemangleValueName(R.Name), R.Result) << R.Name;
}

TEST(Names, GetMangledName) {
  LLVMContext Ctx;
  Type *I1 = Type::getInt1Ty(Ctx), *I8 = Type::getInt8Ty(Ctx),
       *I16 = Type::getInt16Ty(Ctx), *I24 = Type::getIntNTy(Ctx, 24),
       *I32 = Type::getInt32Ty(Ctx), *I64 = Type::getInt64Ty(Ctx),
       *Half = Type::getHalfTy(Ctx), *Float = Type::getFloatTy(Ctx),
       *Void = Type::getVoidTy(Ctx);
  // The context is new, so LLVM adds no number to the name and the expected text can hold struct.S
  // exactly.
  StructType *Named = StructType::create(Ctx, {I32}, "struct.S");
  // A literal struct has no name, and row st expects nothing for it after P1struct.S.
  StructType *Literal = StructType::get(Ctx, {I32, I32});

  struct Row {
    const char *Name;
    Type *Ret;
    std::vector<Type *> Params;
    // The return type's code follows the name, then come the parameters: vload4 reads as 6vload4,
    // Dv4_f, i, P3f. The 24-bit integer shares code b with i1.
    const char *Mangled;
  } Rows[] = {
      {"vload4",
       FixedVectorType::get(Float, 4),
       {I32, PointerType::get(Float, 3)},
       "_Z6vload4Dv4_fiP3f"},
      {"foo", Void, {}, "_Z3fooV"},
      {"ints", Void, {I1, I8, I16, I32, I64, I24}, "_Z4intsVbcsilb"},
      {"h", Half, {FixedVectorType::get(Half, 2)}, "_Z1hhDv2_h"},
      {"arr",
       Void,
       {PointerType::get(ArrayType::get(I8, 4), 0)},
       "_Z3arrVP0Av4_c"},
      {"st",
       Named,
       {PointerType::get(Named, 1), Literal},
       "_Z2ststruct.SP1struct.S"},
      {"vstore3",
       Void,
       {FixedVectorType::get(Float, 3), I64, PointerType::get(Float, 1)},
       "_Z7vstore3VDv3_flP1f"},
  };
  for (const Row &R : Rows) {
    FunctionType *FT = FunctionType::get(R.Ret, R.Params, false);
    EXPECT_EQ(Utility::GetMangledName(R.Name, FT), R.Mangled) << R.Name;
  }
}

TEST(Names, IsPipeFunction) {
  // A name counts by its _pipe ending or as one of two whole query names, so
  // get_pipe_num_packets_x fails.
  struct Row {
    const char *Name;
    bool Pipe;
  } Rows[] = {
      {"read_pipe", true},
      {"write_pipe", true},
      {"reserve_write_pipe", true},
      {"work_group_reserve_read_pipe", true},
      {"_pipe", true},
      {"get_pipe_num_packets", true},
      {"get_pipe_max_packets", true},
      {"pipe", false},
      {"", false},
      {"get_pipe_num_packets_x", false},
      {"read_pipe_x", false},
      {"read_image", false},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Utility::IsPipeFunction(R.Name), R.Pipe) << R.Name;
}

} // namespace
