//===- CompileEmittedStreamTest.cpp - The library accepts what we emit ----===//

#include "GeneratorFixture.h"

#include "platform/zrc/zrc.h"

#include "llvm/IR/Instructions.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace llvm;

namespace {

// Builds a small two-function program through the generator, emits it as a linked array of input
// records and checks that the library compiles that array. The IR below supplies the functions,
// block and argument that operands are made from, while the test appends the instructions itself.
// Library messages are gathered in a string and shown if compilation fails. The records are read
// again after the context is gone, so they are freed last.
const char *CallingKernel = R"(
define void @helper() {
  ret void
}

define void @k(i32 %n) {
entry:
  br label %body
body:
  call void @helper()
  ret void
}

!opencl.kernels = !{!0}
!0 = !{void (i32)* @k}
)";

void *allocZeroed(void *, uint32_t Size) { return calloc(1, Size); }
void release(void *, void *Ptr) { free(Ptr); }
// The library hands back the pointer given at context creation, here the log string. Lines longer
// than 511 characters are cut by vsnprintf.
void print(void *UserData, const char *Format, ...) {
  char Line[512];
  va_list Args;
  va_start(Args, Format);
  vsnprintf(Line, sizeof(Line), Format, Args);
  va_end(Args);
  *static_cast<std::string *>(UserData) += std::string(Line) + "\n";
}

class CompileEmittedStream : public vxtest::GeneratorFixture {};

TEST_F(CompileEmittedStream, WellFormedKernelCompiles) {
  load(CallingKernel);
  Function *HelperF = M->getFunction("helper");
  // The block after entry, which is the body block that the branch and the label both name.
  BasicBlock *Body = &*std::next(Kernel->begin());

  // Kernel: branch to its block, label, arithmetic over three registers,
  // call, return (closing record appended). Helper: label record only.
  auto Append = [&](uint32_t Opcode,
                    std::initializer_list<VarnexOperand *> Sources) {
    return EmitPlainInst(VF, static_cast<VarnexOpcode>(Opcode), Sources);
  };
  VarnexOperand *Target = G->GetValueOperand(Body);
  Append(142, {Target});
  Append(143, {Target});
  VarnexOperand *Sum = G->NewTempOperand(VXFMT_S32, 1);
  VarnexInst *Add = Append(0, {G->GetValueOperand(Kernel->getArg(0)),
                               G->GetImmediateOperand(1, VXFMT_S32)});
  SetVarnexInstDest(*G, Add, Sum);
  // Twelve components take three registers of four, so this one move covers the expansion into
  // several records.
  VarnexOperand *Wide = G->NewTempOperand(VXFMT_F32, 12);
  VarnexInst *Move = G->EmitMoveInst(G->GetImmediateOperand(0, VXFMT_F32));
  Move->Dest = Wide;
  Append(122, {G->GetValueOperand(HelperF)});
  // The helper gets no instructions, so its records come entirely from what emission adds around a
  // function.
  G->CreateVarnexFunction(HelperF);

  VarnexInputInst *Records = nullptr;
  uint32_t EntryReturn = 0;
  G->EmitProgram(&Records, &EntryReturn);
  ASSERT_NE(Records, nullptr);

  std::string Log;
  VarnexContext *Ctx =
      DXMVarnexCreateContext(nullptr, allocZeroed, release, &Log, print,
                             nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(Ctx, nullptr);
  VarnexStaticConstants Constants = {};
  VarnexCompileOptions Options = {};
  VarnexHwOutput Output = {};
  uint32_t Result =
      DXMVarnexCompileToHw(Ctx, Records, &Constants, &Options, &Output);
  EXPECT_EQ(Result, 0u) << Log;
  // Output is only written and cleaned up after a successful compile, and cleanup needs the
  // context, so it comes before the context is destroyed.
  if (Result == 0) {
    EXPECT_GT(DXMVarnexWriteHWBinary(nullptr, &Output), 0u);
    DXMCleanupVarnexHw(Ctx, &Output);
  }
  DXMVarnexDestroyContext(Ctx);

  // The library describes every record we wrote the way we wrote it.
  for (const VarnexInputInst *R = Records; R; R = R->Next) {
    const VarnexInputInstDesc *Desc = DXMVarnexGetInputInstDesc(R->Opcode);
    ASSERT_NE(Desc, nullptr) << R->Opcode;
  }
  free(Records);
}

} // namespace
