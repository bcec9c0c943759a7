//===- TargetMachineTest.cpp - Registration, layouts, current machine -----===//

#include "ComputeProgram.h"
#include "ZRCTargetMachine.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Target/TargetOptions.h"

#include "gtest/gtest.h"

#include <cstring>
#include <memory>
#include <thread>

using namespace llvm;

namespace {
// Registers the zrc and zrc64 targets, then checks how they are found, which data layout each
// feature string gives, what a new machine holds, and which machine counts as current on a thread.
// The machine tests go through makeMachine, which registers the targets before looking one up, so
// each test can run alone or in any order. zrc then gives access to the members that the generic
// TargetMachine lacks.
unsigned countTargetsNamed(StringRef Name) {
  unsigned N = 0;
  for (const Target &T : TargetRegistry::targets())
    N += Name == T.getName();
  return N;
}

// A failed lookup is recorded as a non-fatal failure and gives null, because gtest's ASSERT macros
// need a function that returns void. The caller owns the machine.
std::unique_ptr<TargetMachine> makeMachine(StringRef TripleName,
                                           StringRef Features) {
  InitialiseVXWriter();
  const Target *T = FindTargetByName(TripleName);
  EXPECT_NE(T, nullptr);
  if (!T)
    return nullptr;
  return std::unique_ptr<TargetMachine>(T->createTargetMachine(
      TripleName, "", Features, TargetOptions(), None, None));
}

// The cast is unchecked, so TM must be non-null and hold a machine made by one of the two ZRC
// targets.
ZRCTargetMachine &zrc(std::unique_ptr<TargetMachine> &TM) {
  return static_cast<ZRCTargetMachine &>(*TM);
}
} // namespace

TEST(TargetRegistration, IdempotentAndByName) {
  // Registration runs twice so that the counts below would expose a second entry under either
  // name.
  InitialiseVXWriter();
  InitialiseVXWriter();
  EXPECT_EQ(countTargetsNamed("zrc"), 1u);
  EXPECT_EQ(countTargetsNamed("zrc64"), 1u);

  const Target *T32 = FindTargetByName("zrc");
  const Target *T64 = FindTargetByName("zrc64");
  ASSERT_TRUE(T32 && T64);
  EXPECT_EQ(T32, &TheZRCTarget);
  EXPECT_EQ(T64, &TheZRC64Target);
  EXPECT_STREQ(T32->getShortDescription(), "VXWriter");
  EXPECT_STREQ(T64->getShortDescription(), "VXWriter 64bit");
  EXPECT_FALSE(T32->hasJIT());
  EXPECT_TRUE(T32->hasTargetMachine());

  // No numeric architecture selects the target: only its name does.
  std::string Error;
  Triple RiscV("riscv64-unknown-unknown");
  // Depending on the backends linked in, this finds another target or null; both satisfy the
  // checks.
  const Target *ByTriple = TargetRegistry::lookupTarget("", RiscV, Error);
  EXPECT_NE(ByTriple, T32);
  EXPECT_NE(ByTriple, T64);
}

struct LayoutCase {
  const char *Triple;
  const char *Features;
  const char *Layout;
};

TEST(TargetMachine, DataLayoutPerApiAndWidth) {
  // The CL and RS layouts differ only in the ABI alignment of i64, 32 against 64 bits. VK is the
  // CL layout with four vector alignments added.
  const char *CL32 = "e-p:32:32:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-"
                     "i64:32:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32";
  const char *CL64 = "e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-"
                     "i64:32:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32:64";
  const char *RS32 = "e-p:32:32:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-"
                     "i64:64:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32";
  const char *RS64 = "e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-"
                     "i64:64:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32:64";
  const char *VK32 = "e-p:32:32:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-"
                     "i64:32:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32-v24:8:8-"
                     "v48:16:16-v96:32:32-v192:64:64";
  const char *VK64 = "e-p:64:64:64-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-"
                     "i64:32:64-f16:16:16-f32:32:32-f64:32:64-n8:16:32:64-"
                     "v24:8:8-v48:16:16-v96:32:32-v192:64:64";
  // Only an exact, case-sensitive "RS" or "VK" leaves the CL layout: "vk" and "VKX" both fall back
  // to it.
  const LayoutCase Cases[] = {
      {"zrc", "CL", CL32},   {"zrc64", "CL", CL64}, {"zrc", "", CL32},
      {"zrc64", "", CL64},   {"zrc", "GL", CL32},   {"zrc64", "XY", CL64},
      {"zrc", "RS", RS32},   {"zrc64", "RS", RS64}, {"zrc", "VK", VK32},
      {"zrc64", "VK", VK64}, {"zrc64", "vk", CL64}, {"zrc", "VKX", CL32},
  };
  for (const LayoutCase &C : Cases) {
    SCOPED_TRACE(std::string(C.Triple) + " / '" + C.Features + "'");
    auto TM = makeMachine(C.Triple, C.Features);
    ASSERT_TRUE(TM);
    EXPECT_EQ(TM->createDataLayout().getStringRepresentation(), C.Layout);
  }
}

TEST(TargetMachine, FreshMachineState) {
  auto TM = makeMachine("zrc64", "CL");
  ASSERT_TRUE(TM);
  ZRCTargetMachine &Z = zrc(TM);
  EXPECT_EQ(Z.getProgram(), nullptr);
  const ZRCTargetMachine::ZRCTMOptions &O = Z.getOptions();
  const uint8_t *Bytes = reinterpret_cast<const uint8_t *>(&O);
  // The flags fill offsets 0 to 8 and are read as raw bytes, so a new flag in that range is
  // covered without being named here.
  for (unsigned I = 0; I < 9; ++I)
    EXPECT_EQ(Bytes[I], 0) << "flag byte " << I;
  EXPECT_EQ(O.OptionWord, 500u);
  EXPECT_EQ(Z.getZRCTriple().str(), "zrc64");
  LLVMContext Ctx;
  Module M("subtarget", Ctx);
  Function *Fn =
      Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                       GlobalValue::ExternalLinkage, "f", M);
  // Asking twice must give the same object, so the subtarget is kept and not rebuilt for each
  // query.
  EXPECT_EQ(Z.getSubtargetImpl(*Fn), Z.getSubtargetImpl(*Fn));

  // Every C library function is unknown to LLVM's passes.
  LibFunc F;
  TargetLibraryInfo TLI(Z.getLibraryInfo());
  // The name must be recognised first, since F is set only on success; has() then tells whether
  // the function is available.
  ASSERT_TRUE(TLI.getLibFunc("sqrtf", F));
  EXPECT_FALSE(TLI.has(F));
}

TEST(TargetMachine, CurrentIsLastMadeOnThread) {
  auto First = makeMachine("zrc", "CL");
  EXPECT_EQ(ZRCTargetMachine::getCurrent(), &zrc(First));
  auto Second = makeMachine("zrc64", "RS");
  EXPECT_EQ(ZRCTargetMachine::getCurrent(), &zrc(Second));

  // Another thread has its own current machine.
  ZRCTargetMachine *Seen = &zrc(Second);
  std::thread([&] { Seen = ZRCTargetMachine::getCurrent(); }).join();
  EXPECT_EQ(Seen, nullptr);

  // Destroying the current machine clears the slot; it does not fall back to First, which is still
  // alive.
  Second.reset();
  EXPECT_EQ(ZRCTargetMachine::getCurrent(), nullptr);
}

TEST(TargetMachine, OptionsCopiedWhole) {
  auto TM = makeMachine("zrc", "CL");
  ZRCTargetMachine::ZRCTMOptions O;
  uint8_t *Bytes = reinterpret_cast<uint8_t *>(&O);
  // Each byte gets its offset plus one, so a field's value reveals where it lies. Pointers32 at
  // offset 8 reads 9, and OptionWord at offsets 12 to 15 holds 0d 0e 0f 10, which is 0x100f0e0d in
  // little-endian order.
  for (unsigned I = 0; I < sizeof(O); ++I)
    Bytes[I] = uint8_t(I + 1);
  zrc(TM).setOptions(O);
  EXPECT_EQ(memcmp(&zrc(TM).getOptions(), &O, sizeof(O)), 0);
  EXPECT_EQ(zrc(TM).getOptions().Pointers32, 9);
  EXPECT_EQ(zrc(TM).getOptions().OptionWord, 0x100f0e0du);
}
