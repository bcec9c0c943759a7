//===- ImageTest.cpp - Image reads, writes and queries --------------------===//

#include "test/unit/Handlers/HandlerFixture.h"

#include <string>

using namespace llvm;
using namespace vxtest;

namespace {

// Translates image built-ins called from one fixed kernel signature and checks the records for
// reads, writes and queries. The declarations below are put in front of each body, and the
// fixture's run adds the kernel around it, so a test supplies the calls alone. Most tests compare
// the opcode list; the others follow operands back to the kernel's arguments by index. The tests
// also cover how accesses in one kernel affect each other: a read without a sampler shares its
// sampler operand with writes, and a float-sampled image cannot be written too.
const char *const Types = R"(
%img = type opaque
declare <4 x float> @_Z11read_imagef3imgiDv2_f(%img addrspace(1)*, i32, <2 x float>)
declare <4 x i32> @_Z12read_imageui3imgiDv2_i(%img addrspace(1)*, i32, <2 x i32>)
declare <4 x float> @_Z11read_imagef3imgDv2_i(%img addrspace(1)*, <2 x i32>)
declare <4 x float> @_Z11read_imagef3imgiDv2_fS0_S0_(%img addrspace(1)*, i32, <2 x float>, <2 x float>, <2 x float>)
declare void @_Z12write_imagef3imgDv2_iDv4_f(%img addrspace(1)*, <2 x i32>, <4 x float>)
declare void @_Z12write_imagei3imgDv2_iDv4_i(%img addrspace(1)*, <2 x i32>, <4 x i32>)
declare i32 @_Z16get_image_height3img(%img addrspace(1)*)
declare <2 x i32> @_Z13get_image_dim3img(%img addrspace(1)*)
declare i64 @_Z20get_image_array_size3img(%img addrspace(1)*)
declare i32 @_Z27get_image_channel_data_type3img(%img addrspace(1)*)
declare i32 @_Z23get_image_channel_order3img(%img addrspace(1)*)
declare i32 @_Z24get_image_num_mip_levels3img(%img addrspace(1)*)
)";

class Images : public HandlerFixture {
protected:
  // Tests refer to the parameters by position: %a is arg(0), %b 1, %s 2, %f 3, %c 4, %col 5 and
  // %icol 6, so inserting one shifts the indices used below. Inside this class the name hides the
  // run that takes an evaluator machine.
  void run(const std::string &Body) {
    translate(std::string(Types) +
              "define void @k(%img addrspace(1)* %a, %img addrspace(1)* %b, "
              "i32 %s, <2 x float> %f, <2 x i32> %c, <4 x float> %col, "
              "<4 x i32> %icol) {\n" +
              Body + "\n  ret void\n}\n");
  }
  // Searches from the end, so the latest record with the opcode is found. A missing one is a
  // non-fatal failure and gives null, which the caller has to check before using the result.
  const VarnexInst *last(uint32_t Opcode) {
    for (auto It = VF->Instructions.rbegin(); It != VF->Instructions.rend();
         ++It)
      if ((*It)->Opcode == Opcode)
        return *It;
    ADD_FAILURE() << "no record " << Opcode;
    return nullptr;
  }
};

TEST_F(Images, Reads) {
  struct {
    const char *Body;
    const char *Opcodes;
    // Counts the operands of the read itself: the form with explicit gradients carries 7, the
    // others 6.
    unsigned Sources;
  } Rows[] = {
      // Integer coordinates with a sampler that allows them stay integers.
      {"%r = call <4 x i32> @_Z12read_imageui3imgiDv2_i(%img addrspace(1)* "
       "%a, i32 16, <2 x i32> %c)",
       "sample.lod(85)", 6},
      // A sampler that is not a constant may normalise: converted.
      {"%r = call <4 x i32> @_Z12read_imageui3imgiDv2_i(%img addrspace(1)* "
       "%a, i32 %s, <2 x i32> %c)",
       "mov.rne(159) sample.lod(85)", 6},
      {"%r = call <4 x float> @_Z11read_imagef3imgiDv2_fS0_S0_(%img "
       "addrspace(1)* %a, i32 %s, <2 x float> %f, <2 x float> %f, <2 x float> "
       "%f)",
       "sample.grad(88)", 7},
      // Without a sampler: the integer coordinates are read as they are.
      {"%r = call <4 x float> @_Z11read_imagef3imgDv2_i(%img addrspace(1)* "
       "%a, <2 x i32> %c)",
       "sample.lod(85)", 6},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.Body);
    run(R.Body);
    EXPECT_EQ(opcodes(), R.Opcodes);
    const VarnexInst *Read = VF->Instructions.back();
    EXPECT_EQ(Read->getNumSources(), R.Sources);
    // The read has to write straight into the register of %r. A copy afterwards would also show up
    // in the opcode list.
    EXPECT_EQ(Read->Dest->Register, G->FindValueOperand(inst("r"))->Register);
  }
}

TEST_F(Images, ReadWithoutSamplerUsesTheWriteSampler) {
  run("%r = call <4 x float> @_Z11read_imagef3imgDv2_i(%img addrspace(1)* %a, "
      "<2 x i32> %c)\n"
      "  call void @_Z12write_imagef3imgDv2_iDv4_f(%img addrspace(1)* %b, <2 x "
      "i32> %c, <4 x float> %col)");
  ASSERT_TRUE(G->isKernelValid());
  const VarnexInst *Read = last(85), *Write = last(113);
  ASSERT_TRUE(Read && Write);
  // The coordinates are the register of %c itself, so no conversion to float took place.
  EXPECT_EQ(Read->Sources[0]->Register, G->FindValueOperand(arg(4))->Register);
  // Compared as pointers: the read and the write have to use the very operand the generator hands
  // out for a null sampler, not merely an equal one.
  EXPECT_EQ(Read->Sources[1], G->GetSamplerOperand(nullptr));
  EXPECT_EQ(Write->Sources[2], G->GetSamplerOperand(nullptr));
}

// A float colour is packed and stored directly. For an integer colour the choice is left to run
// time: and plus ne make the condition, one arm packs before its store and the other stores the
// colour without packing.
TEST_F(Images, Writes) {
  run("call void @_Z12write_imagef3imgDv2_iDv4_f(%img addrspace(1)* %b, <2 x "
      "i32> %c, <4 x float> %col)");
  EXPECT_EQ(opcodes(), "pack.colour(173) img.store(113)");
  run("call void @_Z12write_imagei3imgDv2_iDv4_i(%img addrspace(1)* %b, <2 x "
      "i32> %c, <4 x i32> %icol)");
  EXPECT_EQ(opcodes(), "and(62) ne(55) if(148) mov(158) pack.colour(173) "
                       "img.store(113) else(120) img.store(113) endif(121)");
  EXPECT_TRUE(G->isKernelValid());
}

// Both calls name %a. The read comes first and is lowered normally; the write then marks the
// kernel invalid and must add no record, which is why the last record is still the sample.
TEST_F(Images, WritingAnImageSampledWithFloatsFailsTheKernel) {
  run("%r = call <4 x float> @_Z11read_imagef3imgiDv2_f(%img addrspace(1)* "
      "%a, i32 16, <2 x float> %f)\n"
      "  call void @_Z12write_imagef3imgDv2_iDv4_f(%img addrspace(1)* %a, <2 x "
      "i32> %c, <4 x float> %col)");
  EXPECT_FALSE(G->isKernelValid());
  EXPECT_EQ(VF->Instructions.back()->Opcode, 85u);
}

// Height and dimensions come from an img.size record, with one more mov to pick out the height.
// The remaining queries are plain copies, two for the 64-bit array size and one for each 32-bit
// value.
TEST_F(Images, Queries) {
  struct {
    const char *Body;
    const char *Opcodes;
  } Rows[] = {
      {"%r = call i32 @_Z16get_image_height3img(%img addrspace(1)* %a)",
       "img.size(107) mov(158)"},
      {"%r = call <2 x i32> @_Z13get_image_dim3img(%img addrspace(1)* %a)",
       "img.size(107)"},
      {"%r = call i64 @_Z20get_image_array_size3img(%img addrspace(1)* %a)",
       "mov(158) mov(158)"},
      {"%r = call i32 @_Z27get_image_channel_data_type3img(%img addrspace(1)* "
       "%a)",
       "mov(158)"},
      {"%r = call i32 @_Z23get_image_channel_order3img(%img addrspace(1)* %a)",
       "mov(158)"},
      {"%r = call i32 @_Z24get_image_num_mip_levels3img(%img addrspace(1)* "
       "%a)",
       "mov(158)"},
  };
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.Body);
    run(R.Body);
    EXPECT_EQ(opcodes(), R.Opcodes);
  }
  // The description words: data type 3, order 4, mip levels 6.
  const unsigned Words[] = {3, 4, 6};
  // Relies on the last three rows being data type, order and mip levels, in the order of Words.
  for (unsigned N = 0; N < 3; ++N) {
    run(Rows[3 + N].Body);
    const VarnexOperand *Image = G->GetValueOperand(arg(0));
    const VarnexInst *Copy = VF->Instructions.back();
    // Register and channel are flattened into one channel number, four per register. For an image
    // at channel 0 of register R, word 6 is R * 4 + 6, which is channel 2 of register R + 1.
    EXPECT_EQ(Copy->Sources[0]->Register * 4 + Copy->Sources[0]->startChannel(),
              Image->Register * 4 + Image->startChannel() + Words[N]);
  }
}

} // namespace
