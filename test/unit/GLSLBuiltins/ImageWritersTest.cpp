//===- ImageWritersTest.cpp - Every image writer's generated calls --------===//

#include "Stubs.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace llvm;

namespace {

// One row describes a builtin and what its body should call. Data shapes both the generated
// parameter list and the expected argument count.
struct Op {
  const char *Stem;
  const char *Callee; // of the last call
  unsigned Data;      // value operands after the coordinate
  bool Returns;
};

// Callee stops before the image type; the test appends an underscore and the type, so
// imageAtomicAdd on uI2d expects __KVT_AtomicAdd_uI2d.
const Op Ops[] = {
    {"imageLoad", "__KVT_Sample.LOD.", 0, true},
    {"imageStore", "__KVT_TexWrite", 1, false},
    {"imageAtomicAdd", "__KVT_AtomicAdd", 1, true},
    {"imageAtomicMin", "__KVT_AtomicMin", 1, true},
    {"imageAtomicMax", "__KVT_AtomicMax", 1, true},
    {"imageAtomicAnd", "__KVT_AtomicAnd", 1, true},
    {"imageAtomicOr", "__KVT_AtomicOr", 1, true},
    {"imageAtomicXor", "__KVT_AtomicXor", 1, true},
    {"imageAtomicExchange", "__KVT_AtomicExchange", 1, true},
    {"imageAtomicCompSwap", "__KVT_AtomicCompSwap", 2, true},
};

TEST(GLSLImages, EachWriterCallsItsGeneratedFunction) {
  // Each row runs in two shapes: 2D takes two coordinates and a trailing i32, 3D takes three
  // coordinates and no trailing operand.
  for (const Op &O : Ops)
    for (bool TwoD : {true, false}) {
      std::string Image = TwoD ? "uI2d" : "uI3d";
      std::string Coord = TwoD ? "<2 x i32>" : "<3 x i32>";
      std::string Value =
          std::string(O.Stem) == "imageStore" ? "<4 x float>" : "i32";
      // The part after the image type is a plain x in each case, so the operand types can be read
      // from the declaration but not from the name.
      std::string Name = std::string(O.Stem) + "_" + Image + "_x:h";
      std::string Ret = std::string(O.Stem) == "imageLoad" ? "<4 x i32>"
                        : O.Returns                        ? "i32"
                                                           : "void";
      // Params and Args must grow in step, or the call would not match its declaration. For 2D
      // compare-and-swap Params ends as an image pointer, <2 x i32>, i32, i32, i32.
      std::string Params = "%image_" + Image + "*, " + Coord;
      std::string Args =
          "%image_" + Image + "* null, " + Coord + " zeroinitializer";
      for (unsigned D = 0; D < O.Data; ++D) {
        Params += ", " + Value;
        Args += ", " + Value + " zeroinitializer";
      }
      if (TwoD) {
        Params += ", i32";
        Args += ", i32 1";
      }
      SCOPED_TRACE(Name);
      std::string Text = "%image_" + Image +
                         " = type opaque\n"
                         "@_I6layers = global [2 x { i32 }] [{ i32 } { i32 5 "
                         "}, { i32 } { i32 6 }]\n!layers = !{!1}\n!1 = "
                         "!{!\"165\"}\n!glsl.shader_type = !{!0}\n!0 = "
                         "!{!\"Fragment\"}\ndeclare " +
                         Ret + " @\"" + Name + "\"(" + Params +
                         ")\ndefine void @glsl_main() {\n  call " + Ret +
                         " @\"" + Name + "\"(" + Args + ")\n  ret void\n}\n";
      // The context is declared before the module because it must outlive it.
      LLVMContext Ctx;
      auto M = glsltest::writeModule(Ctx, Text);
      ASSERT_TRUE(M);
      Function *F = M->getFunction(Name);
      // The text only declares the builtin, so a body here shows that a writer filled it in.
      ASSERT_FALSE(F->isDeclaration());
      // Filled in instruction order, which lets back() stand for the last call and Calls[0] for
      // the first.
      std::vector<CallBase *> Calls;
      unsigned LayerLoads = 0;
      for (Instruction &I : instructions(*F)) {
        if (auto *CB = dyn_cast<CallBase>(&I))
          Calls.push_back(CB);
        if (auto *GEP = dyn_cast<GetElementPtrInst>(&I))
          if (GEP->getPointerOperand()->getName() == "_I6layers") {
            ++LayerLoads;
            // The 2D rows index the layer table by their last parameter.
            EXPECT_EQ(GEP->getOperand(2), F->getArg(F->arg_size() - 1));
          }
      }
      // The 2D body looks up the layer table once; the 3D body leaves it alone, although the
      // global is present in both modules.
      EXPECT_EQ(LayerLoads, TwoD ? 1u : 0u);
      ASSERT_FALSE(Calls.empty());
      CallBase *Last = Calls.back();
      EXPECT_EQ(Last->getCalledFunction()->getName().str(),
                std::string(O.Callee) + "_" + Image);
      EXPECT_EQ(Last->getArgOperand(0), F->getArg(0));
      // The callee gets three coordinate lanes in both shapes, so the 2D body has to widen its
      // two.
      auto *CoordType =
          cast<FixedVectorType>(Last->getArgOperand(1)->getType());
      EXPECT_EQ(CoordType->getNumElements(), 3u);
      if (std::string(O.Stem) == "imageStore") {
        // A store is two calls: the data is packed first and the packed result is what gets
        // written.
        ASSERT_EQ(Calls.size(), 2u);
        EXPECT_EQ(Calls[0]->getCalledFunction()->getName().str(),
                  "__KVT_ProgPack_" + Image);
        EXPECT_EQ(Last->getArgOperand(2), Calls[0]);
        auto *R = cast<ReturnInst>(F->back().getTerminator());
        EXPECT_EQ(R->getReturnValue(), nullptr);
      } else if (std::string(O.Stem) == "imageLoad") {
        EXPECT_EQ(Last->arg_size(), 8u);
      } else {
        // The arguments are image, coordinate and data, which makes three for the simple atomics
        // and four for compare-and-swap. The trailing 2D operand is not passed on as an argument
        // of its own.
        ASSERT_EQ(Last->arg_size(), 2u + O.Data);
        // Compare-and-swap passes the value before the compare operand.
        if (O.Data == 2) {
          EXPECT_EQ(Last->getArgOperand(2), F->getArg(3));
          EXPECT_EQ(Last->getArgOperand(3), F->getArg(2));
        } else {
          EXPECT_EQ(Last->getArgOperand(2), F->getArg(2));
        }
      }
    }
}

// Both declared names end in :m, yet just the I2dm form has 16-bit components. The I3d form keeps
// i32, so the precision suffix alone must not narrow the result.
TEST(GLSLImages, SizeComponentsAreSixteenBitsOnlyThroughTheirRow) {
  LLVMContext Ctx;
  auto M = glsltest::writeModule(Ctx, R"(
%image_I2d = type opaque
%image_I3d = type opaque
declare <2 x i16> @"imageSize_I2dm_iv2_m:m"(%image_I2d*)
declare <3 x i32> @"imageSize_I3d_iv3:m"(%image_I3d*)
define void @glsl_main() {
  %a = call <2 x i16> @"imageSize_I2dm_iv2_m:m"(%image_I2d* null)
  %b = call <3 x i32> @"imageSize_I3d_iv3:m"(%image_I3d* null)
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)");
  ASSERT_TRUE(M);
  Type *I16 = Type::getInt16Ty(Ctx), *I32 = Type::getInt32Ty(Ctx);
  // The .i16 suffix keeps the narrow function apart from the 32-bit one of the same image type.
  // LLVM types are unique within a context, so comparing pointers compares the types.
  EXPECT_EQ(M->getFunction("__KVT_ImageDim_I2d.i16")->getReturnType(),
            FixedVectorType::get(I16, 2));
  EXPECT_EQ(M->getFunction("__KVT_ImageDim_I3d")->getReturnType(),
            FixedVectorType::get(I32, 3));
}

} // namespace
