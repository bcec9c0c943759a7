//===- DebugRecordTest.cpp - __rsDebug records read back ------------------===//
//
// A kernel's __rsDebug calls run on the evaluator against a buffer in its
// memory; the records are read back as the driver reads them.
//
//===----------------------------------------------------------------------===//

#include "test/unit/Handlers/HandlerFixture.h"

#include "platform/android/log.h"

#include <cstring>

using namespace llvm;
using namespace vxtest;

namespace {

const uint64_t BufferBase = 0x2000;
const uint32_t HeaderBytes = 8;
// The linear id, the id, the string's number, a float and a float4.
const uint32_t RecordWords = 3 + 1 + 4;

const char *const DebugModule = R"(
@str = private unnamed_addr addrspace(2) constant [5 x i8] c"dbg!\00"
declare void @__rsDebug(i32, i8 addrspace(2)*, ...)
define void @k(float %f, <4 x float> %v) {
  call void (i32, i8 addrspace(2)*, ...) @__rsDebug(i32 7, i8 addrspace(2)* getelementptr inbounds ([5 x i8], [5 x i8] addrspace(2)* @str, i64 0, i64 0), float %f, <4 x float> %v)
  ret void
}
)";

class DebugRecords : public HandlerFixture {
protected:
  void setUpRun(vxeval::Machine &Mach, uint32_t BufferSize) {
    makeTargetMachine(false);
    load(DebugModule);
    CI->mAPI = ComputeInfo::API_RenderScript;
    for (unsigned Id = 0; Id < VarnexGenerator::NumWorkGroupConstants; ++Id)
      G->workGroupConstant(CL_WGCONST(Id)) = G->NewTempOperand(VXFMT_U32, 1);
    for (unsigned Slot = 0; Slot < VX_SPECIAL_GLOBAL_ID_X; ++Slot)
      G->workItemInput(VarnexSpecialRegister(Slot)) =
          G->NewTempOperand(VXFMT_U32, 1);
    for (Instruction &I : instructions(*Kernel))
      if (!I.isTerminator())
        G->TranslateInstruction(I);
    ASSERT_TRUE(G->isKernelValid());
    poke(Mach, G->FindValueOperand(arg(0)), 0, 0x40490FDBu);
    for (unsigned K = 0; K < 4; ++K)
      poke(Mach, G->FindValueOperand(arg(1)), K, 0x3F800000u + K);
    // Local (1, 2, 0), group (3, 0, 0), local size 4, global size (16, 4).
    poke(Mach, G->workItemInput(VX_SPECIAL_LOCAL_ID_X), 0, 1);
    poke(Mach, G->workItemInput(VX_SPECIAL_LOCAL_ID_Y), 0, 2);
    for (unsigned D = 0; D < 3; ++D) {
      poke(Mach, G->workItemInput(VX_SPECIAL_GROUP_ID_X, D), 0, D ? 0 : 3);
      poke(Mach,
           G->workGroupConstant(
               VxWorkGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D)),
           0, 4);
      poke(Mach, G->workGroupConstant(CL_WGCONST_GOFFSET0, D), 0, 0);
    }
    poke(Mach, G->workGroupConstant(CL_WGCONST_GSIZE0), 0, 16);
    poke(Mach, G->workGroupConstant(CL_WGCONST_GSIZE1), 0, 4);
    poke(Mach, G->workGroupConstant(RSC_RSDEBUG_ADDR_HI), 0,
         uint32_t(BufferBase >> 32));
    poke(Mach, G->workGroupConstant(RSC_RSDEBUG_ADDR_LO), 0,
         uint32_t(BufferBase));
    poke(Mach, G->workGroupConstant(RSC_RSDEBUG_SIZE), 0, BufferSize);
    Mach.storeWord(BufferBase, HeaderBytes);
    Mach.storeWord(BufferBase + 4, 0);
  }
};

TEST_F(DebugRecords, RecordCarriesIdStringAndValues) {
  vxeval::Machine Mach;
  setUpRun(Mach, 4096);
  run(Mach);
  uint32_t Expected[RecordWords] = {
      (4 * 3 + 1) + 16 * 2, 7,           G->AddFormatString("dbg!"),
      0x40490FDBu,          0x3F800000u, 0x3F800001u,
      0x3F800002u,          0x3F800003u};
  for (unsigned W = 0; W < RecordWords; ++W)
    EXPECT_EQ(Mach.loadWord(BufferBase + HeaderBytes + 4 * W), Expected[W])
        << "word " << W;
  EXPECT_EQ(Mach.loadWord(BufferBase), HeaderBytes + 4 * RecordWords);
  EXPECT_EQ(Mach.loadWord(BufferBase + 4), 0u);
}

// A record that does not fit is dropped and counted; its bytes are not
// given back, so later records never start inside earlier ones.
TEST_F(DebugRecords, FullBufferCountsTheDrop) {
  vxeval::Machine Mach;
  setUpRun(Mach, HeaderBytes + 4 * RecordWords - 1);
  Mach.storeWord(BufferBase + HeaderBytes, 0xDEADBEEFu);
  run(Mach);
  EXPECT_EQ(Mach.loadWord(BufferBase + HeaderBytes), 0xDEADBEEFu);
  EXPECT_EQ(Mach.loadWord(BufferBase), HeaderBytes + 4 * RecordWords);
  EXPECT_EQ(Mach.loadWord(BufferBase + 4), 1u);
  EXPECT_EQ(opcodes().find("(201)"), std::string::npos);
}

} // namespace
