//===- PrintfRecordTest.cpp - printf records read back into text ----------===//
//
// A kernel's printf calls are run by the evaluator against a buffer in its
// memory; the records are read back the way the driver does, formatted on
// the host, and compared with the host's printf of the same arguments.
//
//===----------------------------------------------------------------------===//

#include "test/unit/Handlers/HandlerFixture.h"

#include "VarnexCompile.h"
#include "platform/vxeval/Printf.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace llvm;
using namespace vxtest;

namespace {

const uint64_t BufferBase = 0x1000;
const uint32_t HeaderBytes = 8;

const char *const PrintfModule = R"(
@fmt = private unnamed_addr addrspace(2) constant [31 x i8] c"%d %f %s %v2f %ld %u|%v2hd|%p\0A\00"
@str = private unnamed_addr addrspace(2) constant [6 x i8] c"hello\00"
@one = private unnamed_addr addrspace(2) constant [6 x i8] c"plain\00"

declare i32 @printf(i8 addrspace(2)*, ...)

define void @k(i32 %i, float %f, <2 x float> %v, i64 %l, i32 %u, <2 x i16> %h, i32 addrspace(1)* %p) {
  %a = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([31 x i8], [31 x i8] addrspace(2)* @fmt, i64 0, i64 0), i32 %i, float %f, i8 addrspace(2)* getelementptr inbounds ([6 x i8], [6 x i8] addrspace(2)* @str, i64 0, i64 0), <2 x float> %v, i64 %l, i32 %u, <2 x i16> %h, i32 addrspace(1)* %p)
  %b = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([6 x i8], [6 x i8] addrspace(2)* @one, i64 0, i64 0))
  ret void
}
)";

uint32_t bitsOf(float F) {
  uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

// Reads the records as the driver does: the buffer's first BufferSize bytes
// through the host formatter. Strings holds the kernel's string table.
std::string readRecords(const vxeval::Machine &Mach, uint32_t BufferSize,
                        const std::map<uint32_t, std::string> &Strings,
                        unsigned *Records) {
  std::vector<uint8_t> Buffer(BufferSize);
  for (uint32_t B = 0; B < BufferSize; ++B)
    Buffer[B] = Mach.loadByte(BufferBase + B);
  std::vector<const char *> Table;
  for (const auto &Entry : Strings) {
    if (Table.size() < Entry.first)
      Table.resize(Entry.first, nullptr);
    Table[Entry.first - 1] = Entry.second.c_str();
  }
  std::string Out, Error;
  EXPECT_TRUE(vxeval::formatPrintfBuffer(
      Buffer, Table.data(), uint32_t(Table.size()), Out, Error, Records))
      << Error;
  return Out;
}

class PrintfRecords : public HandlerFixture {
protected:
  const int I = -42;
  const float F = 3.25f;
  const float V[2] = {0.5f, -1.75f};
  const int64_t L = -1234567890123ll;
  const uint32_t U = 4000000000u;
  const int16_t H[2] = {-7, 300};
  const uint64_t P = 0x12345678ABCull;

  std::map<uint32_t, std::string> Strings;

  // The kernel's translation with the printf constants the prologue would
  // make.
  void translatePrintf(StringRef IR, bool RenderScript = false) {
    makeTargetMachine(false);
    load(IR);
    if (RenderScript)
      CI->mAPI = ComputeInfo::API_RenderScript;
    for (unsigned Id = 0; Id < VarnexGenerator::NumWorkGroupConstants; ++Id)
      G->workGroupConstant(CL_WGCONST(Id)) = G->NewTempOperand(VXFMT_U32, 1);
    for (unsigned Slot = 0; Slot < VX_SPECIAL_GLOBAL_ID_X; ++Slot)
      G->workItemInput(VarnexSpecialRegister(Slot)) =
          G->NewTempOperand(VXFMT_U32, 1);
    for (Instruction &I : instructions(*Kernel))
      if (!I.isTerminator())
        G->TranslateInstruction(I);
  }

  void setUpRun(vxeval::Machine &Mach, uint32_t BufferSize,
                bool RenderScript = false) {
    translatePrintf(PrintfModule, RenderScript);
    ASSERT_TRUE(G->isKernelValid());
    for (const char *S : {"%d %f %s %v2f %ld %u|%v2hd|%p\n", "hello", "plain"})
      Strings[G->AddFormatString(S)] = S;
    auto Arg = [&](unsigned N) { return G->FindValueOperand(arg(N)); };
    poke(Mach, Arg(0), 0, uint32_t(I));
    poke(Mach, Arg(1), 0, bitsOf(F));
    poke(Mach, Arg(2), 0, bitsOf(V[0]));
    poke(Mach, Arg(2), 1, bitsOf(V[1]));
    poke(Mach, Arg(3), 0, uint32_t(L));
    poke(Mach, Arg(3), 1, uint32_t(uint64_t(L) >> 32));
    poke(Mach, Arg(4), 0, U);
    poke(Mach, Arg(5), 0, uint32_t(int32_t(H[0])));
    poke(Mach, Arg(5), 1, uint32_t(int32_t(H[1])));
    poke(Mach, Arg(6), 0, uint32_t(P));
    poke(Mach, Arg(6), 1, uint32_t(P >> 32));
    poke(Mach, G->workGroupConstant(CL_WGCONST_PRINTF_BASE_ADDR_HI), 0,
         uint32_t(BufferBase >> 32));
    poke(Mach, G->workGroupConstant(CL_WGCONST_PRINTF_BASE_ADDR_LO), 0,
         uint32_t(BufferBase));
    poke(Mach, G->workGroupConstant(CL_WGCONST_PRINTF_SIZE), 0, BufferSize);
    Mach.storeWord(BufferBase, HeaderBytes);
  }

  std::string hostText() {
    char Buf[256];
    std::snprintf(Buf, sizeof(Buf), "%d %f %s %f,%f %lld %u|%d,%d|%p\n", I,
                  double(F), "hello", double(V[0]), double(V[1]), (long long)L,
                  U, int(H[0]), int(H[1]), reinterpret_cast<void *>(P));
    return std::string(Buf) + "plain";
  }
};

// Format number, then: 4 and the int, the float, the string's number, two
// floats, 8 and two words, 4 and the uint, 2 and two shorts, 8 and two
// address words.
const uint32_t FirstRecordBytes = 4 * (1 + 2 + 1 + 1 + 2 + 3 + 2 + 3 + 3);
const uint32_t SecondRecordBytes = 4;

TEST_F(PrintfRecords, ReadBackMatchesHostPrintf) {
  vxeval::Machine Mach;
  setUpRun(Mach, 4096);
  run(Mach);
  unsigned Records = 0;
  EXPECT_EQ(readRecords(Mach, 4096, Strings, &Records), hostText());
  EXPECT_EQ(Records, 2u);
  EXPECT_EQ(Mach.loadWord(BufferBase),
            HeaderBytes + FirstRecordBytes + SecondRecordBytes);
  EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("a")), 0), 0u);
  EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("b")), 0), 0u);
}

// A record that does not fit is dropped and its bytes are not given back,
// so the fill offset passes the size; the reader stops at the size.
TEST_F(PrintfRecords, FullBufferDropsRecordWithoutGivingBack) {
  const uint32_t Size = HeaderBytes + FirstRecordBytes + SecondRecordBytes - 1;
  vxeval::Machine Mach;
  setUpRun(Mach, Size);
  Mach.storeWord(BufferBase + HeaderBytes + FirstRecordBytes, 0xDEADBEEF);
  run(Mach);
  EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("a")), 0), 0u);
  EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("b")), 0), 0xFFFFFFFFu);
  EXPECT_EQ(Mach.loadWord(BufferBase),
            HeaderBytes + FirstRecordBytes + SecondRecordBytes);
  EXPECT_EQ(Mach.loadWord(BufferBase + HeaderBytes + FirstRecordBytes),
            0xDEADBEEFu);
  unsigned Records = 0;
  std::string Host = hostText();
  EXPECT_EQ(readRecords(Mach, Size, Strings, &Records),
            Host.substr(0, Host.size() - 5));
  EXPECT_EQ(Records, 1u);
  EXPECT_EQ(opcodes().find("(201)"), std::string::npos);
}

// A fill offset about to wrap gives an end below the size: that record
// must still be dropped. The next one starts past the header again.
TEST_F(PrintfRecords, WrappingFillOffsetDropsRecord) {
  vxeval::Machine Mach;
  setUpRun(Mach, 4096);
  Mach.storeWord(BufferBase, 0xFFFFFFF0u);
  run(Mach);
  EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("a")), 0), 0xFFFFFFFFu);
  uint32_t Second = 0xFFFFFFF0u + FirstRecordBytes;
  ASSERT_GE(Second, HeaderBytes);
  EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("b")), 0), 0u);
  EXPECT_EQ(Mach.loadWord(BufferBase), Second + SecondRecordBytes);
}

// RenderScript records start with the work-item's linear id, and a dropped
// record is counted in the header's second word.
TEST_F(PrintfRecords, RenderScriptRecordsCarryTheLinearId) {
  const uint32_t Size = HeaderBytes + FirstRecordBytes + 4;
  vxeval::Machine Mach;
  setUpRun(Mach, Size, /*RenderScript=*/true);
  // Local (3, 1, 2) packed as X and Y|Z<<16, group (1, 2, 0), enqueued
  // local size (4, 4, 4), offsets (5, 0, 1), global size (16, 8).
  poke(Mach, G->workItemInput(VX_SPECIAL_LOCAL_ID_X), 0, 3);
  poke(Mach, G->workItemInput(VX_SPECIAL_LOCAL_ID_Y), 0, 1 | (2 << 16));
  poke(Mach, G->workItemInput(VX_SPECIAL_GROUP_ID_X), 0, 1);
  poke(Mach, G->workItemInput(VX_SPECIAL_GROUP_ID_Y), 0, 2);
  poke(Mach, G->workItemInput(VX_SPECIAL_GROUP_ID_Z), 0, 0);
  for (unsigned D = 0; D < 3; ++D)
    poke(Mach,
         G->workGroupConstant(
             VxWorkGroupConstant(CL_WGCONST_ENQUEUED_LSIZE0, D)),
         0, 4);
  const uint32_t Offsets[3] = {5, 0, 1};
  for (unsigned D = 0; D < 3; ++D)
    poke(Mach, G->workGroupConstant(CL_WGCONST_GOFFSET0, D), 0, Offsets[D]);
  poke(Mach, G->workGroupConstant(CL_WGCONST_GSIZE0), 0, 16);
  poke(Mach, G->workGroupConstant(CL_WGCONST_GSIZE1), 0, 8);
  Mach.storeWord(BufferBase + 4, 0);
  run(Mach);
  uint32_t GX = 4 * 1 + 3 + 5, GY = 4 * 2 + 1 + 0, GZ = 4 * 0 + 2 + 1;
  EXPECT_EQ(Mach.loadWord(BufferBase + HeaderBytes), GX + 16 * (GY + 8 * GZ));
  EXPECT_EQ(Mach.loadWord(BufferBase + HeaderBytes + 4),
            G->AddFormatString("%d %f %s %v2f %ld %u|%v2hd|%p\n"));
  // Both records are a word longer; the second does not fit.
  EXPECT_EQ(Mach.loadWord(BufferBase),
            HeaderBytes + FirstRecordBytes + 4 + SecondRecordBytes + 4);
  EXPECT_EQ(Mach.loadWord(BufferBase + 4), 1u);
  EXPECT_EQ(peek(Mach, G->FindValueOperand(inst("b")), 0), 0xFFFFFFFFu);
}

TEST_F(PrintfRecords, DoubleArgumentFailsKernel) {
  translatePrintf(R"(
@fmt = private unnamed_addr addrspace(2) constant [3 x i8] c"%f\00"
declare i32 @printf(i8 addrspace(2)*, ...)
define void @k(double %d) {
  %a = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([3 x i8], [3 x i8] addrspace(2)* @fmt, i64 0, i64 0), double %d)
  ret void
}
)");
  EXPECT_FALSE(G->isKernelValid());
}

} // namespace
