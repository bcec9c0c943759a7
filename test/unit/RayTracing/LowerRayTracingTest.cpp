//===- LowerRayTracingTest.cpp - Ray words on the bench -------------------===//

#include "RayFixture.h"
#include "RayWords.h"

#include "ComputeInfo.h"
#include "graphics/Passes.h"
#include "test/common/ParseIR.h"
#include "utility/InvalidInput.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Operator.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

#include <cstring>
#include <random>

using namespace llvm;
using namespace raytest;

namespace {

// Lowers ray emission, unpacking, vertex reads and image additions with the real pass, runs the
// result and checks the words it writes. A test builds IR text with rayModule(), prepares it in a
// RayRun, sets globals and incoming words, and calls run(), whose log wordsOf() turns into a map
// from word number to value. Payloads pass in and out as flat arrays of 32-bit words, with
// FieldBase giving the first word of a field. Later tests run the pass without executing the code,
// to see refused input and a refreshed analysis.
const char *const Emit = "call void @\"::KVT::RayEmit\"(i32 20, i32 1, "
                         "%payload %p), !tbaa.struct !95";

// The bit pattern of a float, as payloads and logs hold raw 32-bit words.
uint32_t bitsOf(float F) {
  uint32_t U;
  std::memcpy(&U, &F, 4);
  return U;
}

// The numbers of the words that were written, so a test can also catch a word too many. Take the
// set before indexing the map with a word that may be missing, since operator[] would insert it.
std::set<unsigned> keysOf(const std::map<unsigned, uint32_t> &Words) {
  std::set<unsigned> K;
  for (auto &W : Words)
    K.insert(W.first);
  return K;
}

// Coordinates (3, 5) give 0x00140030; a frame context of 1 adds 8 to word
// 14 and bit 24 to word 7; masking keeps 14 bits of x.
TEST(RayEmission, PixelWordAndFrameContext) {
  for (bool FrameContext : {false, true})
    for (bool Masked : {false, true}) {
      SCOPED_TRACE(std::to_string(FrameContext) + std::to_string(Masked));
      RayRun R;
      ModuleOptions O;
      O.FrameContext = FrameContext;
      O.Masked = Masked;
      R.prepare(rayModule(fillShader("s", {4, 6, 8, 9, 10}, Emit), O));
      if (HasFatalFailure())
        return;
      if (FrameContext)
        *R.global(".TQLFrameContext") = 1;
      uint32_t In[20] = {};
      // 0x4003 has bit 14 set; the 14-bit mask brings it back to 3, so the masked and unmasked
      // runs expect the same pixel word.
      In[FieldBase[6]] = Masked ? 0x4003 : 3;
      In[FieldBase[6] + 1] = 5;
      auto Words = wordsOf(R.run("s", In));
      // x sits at bit 4 and y at bit 18: 3 << 4 is 0x30 and 5 << 18 is 0x140000.
      EXPECT_EQ(Words[14], 0x00140030u | (FrameContext ? 8 : 0));
      EXPECT_EQ((Words[7] >> 24) & 1, FrameContext ? 1u : 0u);
    }
}

// Fields 0 and 2 (and the fields of words 7 and 8), no user words: words
// 0-5, 7, 8 and nothing else; A = 20 is limited to 15, B = 1 sets bit 31.
TEST(RayEmission, FreshEmissionWritesOnlyItsWords) {
  RayRun R;
  R.prepare(rayModule(
      fillShader("s", {0, 2, 4, 8, 9, 10},
                 "call void @\"::KVT::RayEmit\"(i32 20, i32 1, %payload %p)")));
  if (HasFatalFailure())
    return;
  uint32_t In[20] = {};
  // Field 0 takes In[0] to In[2] and field 2 takes In[4] to In[6]; the word between them is field
  // 1, which this shader does not fill.
  for (unsigned I = 0; I < 3; ++I) {
    In[I] = bitsOf(1.5f + I);
    In[4 + I] = bitsOf(-2.0f - I);
  }
  In[FieldBase[4]] = 9;
  In[FieldBase[8]] = 1;  // bit 29
  In[FieldBase[9]] = 0;  // bit 28 clear
  In[FieldBase[10]] = 7; // bit 26
  std::vector<Entry> Log = R.run("s", In);
  auto Words = wordsOf(Log);
  EXPECT_EQ(keysOf(Words), (std::set<unsigned>{0, 1, 2, 3, 4, 5, 7, 8}));
  for (unsigned I = 0; I < 3; ++I) {
    EXPECT_EQ(Words[I], In[I]);
    EXPECT_EQ(Words[3 + I], In[4 + I]);
  }
  // From the top: B at bit 31, field 8 at bit 29, field 10 at bit 26 and the limited A of 15 at
  // bits 20 to 23. Field 10 was 7, so any non-zero value counts as one bit.
  EXPECT_EQ(Words[7], (15u << 20) | 0x80000000u | 0x20000000u | 0x04000000u);
  EXPECT_EQ(Words[8], 9u << 25);
  ASSERT_FALSE(Log.empty());
  // Qualified because the string Emit above hides the log kind of the same name. The emission has
  // to come last, after the words it sends.
  EXPECT_EQ(Log.back().Kind, uint32_t(raytest::Emit));
  EXPECT_EQ(*R.global(".TQLUnusedRayCount"), 99u);
}

// Four shaders that unpack the incoming ray into a local and send it on. "forward" and "shade"
// leave it untouched, "lane" stores 2.0 into a lane of field 11 picked at run time, and "changed"
// stores 77 into field 12. What differs between them is what the pass has to notice as written.
const char *const Forward = R"(
define void @forward(i32* %in) {
  %pl = alloca %payload
  %r = call %payload @"::KVT::UnpackIncomingRay"()
  store %payload %r, %payload* %pl
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayEmit"(i32 3, i32 1, %payload %p), !tbaa.struct !95
  ret void
}
define void @shade(i32* %in) {
  %pl = alloca %payload
  %r = call %payload @"::KVT::UnpackIncomingRay"()
  store %payload %r, %payload* %pl
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayShade"(i32 3, i32 1, %payload %p), !tbaa.struct !95
  ret void
}
define void @lane(i32* %in) {
  %pl = alloca %payload
  %r = call %payload @"::KVT::UnpackIncomingRay"()
  store %payload %r, %payload* %pl
  %i = load i32, i32* %in
  %g = getelementptr %payload, %payload* %pl, i32 0, i32 11, i32 %i
  store float 2.0, float* %g
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayEmit"(i32 3, i32 1, %payload %p), !tbaa.struct !95
  ret void
}
define void @changed(i32* %in) {
  %pl = alloca %payload
  %r = call %payload @"::KVT::UnpackIncomingRay"()
  store %payload %r, %payload* %pl
  %g = getelementptr %payload, %payload* %pl, i32 0, i32 12
  store i32 77, i32* %g
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayEmit"(i32 3, i32 1, %payload %p), !tbaa.struct !95
  ret void
}
)";

// An unchanged forwarded ray is recycled; only words 6, 7 and 8 are
// written, from the incoming ones; its shading variant writes word 8 only.
TEST(RayEmission, ForwardedRayIsRecycled) {
  RayRun R;
  R.prepare(rayModule(Forward));
  if (HasFatalFailure())
    return;
  // Random but repeatable incoming words, so that a word taken from the wrong place or masked
  // wrongly is very unlikely to match.
  std::mt19937 G(110);
  for (unsigned I = 0; I < 40; ++I)
    R.InWords[I] = G();
  const uint32_t *In = R.InWords;
  std::vector<Entry> Log = R.run("forward", nullptr);
  ASSERT_GE(Log.size(), 2u);
  EXPECT_EQ(Log[0].Kind, uint32_t(Recycle));
  // The recycle names the incoming ray by the word at byte offset 128, with bit 16 added.
  EXPECT_EQ(Log[0].A, In[128 / 4] | 0x10000u);
  EXPECT_EQ(*R.global(".TQLInRayRetire"), 0u);
  auto Words = wordsOf(Log);
  EXPECT_EQ(keysOf(Words), (std::set<unsigned>{6, 7, 8}));
  // The outgoing word 6 comes from the incoming word 12, not from the incoming word 6.
  EXPECT_EQ(Words[6], In[12]);
  // The low 20 bits of the incoming word survive, with the bits of 0x1B set in them; the top 12
  // bits, which hold the flags and A, do not carry over.
  EXPECT_EQ(Words[7], (In[7] & 0x000FFFFFu) | 0x1Bu);
  // Drops the top seven bits, where field 4 is kept. The shading variant below does the same and
  // sets bit 24.
  EXPECT_EQ(Words[8], In[8] & 0x01FFFFFFu);

  *R.global(".TQLInRayRetire") = 1;
  Log = R.run("shade", nullptr);
  ASSERT_GE(Log.size(), 2u);
  EXPECT_EQ(Log[0].Kind, uint32_t(Recycle));
  // Set to 1 just before the run, so a zero here must have been written since.
  EXPECT_EQ(*R.global(".TQLInRayRetire"), 0u);
  Words = wordsOf(Log);
  EXPECT_EQ(keysOf(Words), (std::set<unsigned>{8}));
  EXPECT_EQ(Words[8], (In[8] & 0x01FFFFFFu) | 0x01000000u);

  // A user field written after forwarding gets its word; the one before
  // it keeps its place without a write.
  Words = wordsOf(R.run("changed", nullptr));
  // Field 11 owns words 15 and 16, so field 12 lands in word 17 even though the two before it are
  // not written.
  EXPECT_EQ(keysOf(Words), (std::set<unsigned>{6, 7, 8, 17}));
  EXPECT_EQ(Words[17], 77u);

  // A lane chosen at run time still names its field.
  uint32_t Lane = 1;
  Words = wordsOf(R.run("lane", &Lane));
  // Which lane was stored is unknown when the pass runs, so both words of field 11 are written.
  // With index 1 only the second, word 16, holds 2.0.
  EXPECT_EQ(keysOf(Words), (std::set<unsigned>{6, 7, 8, 15, 16}));
  EXPECT_EQ(Words[16], bitsOf(2.0f));
}

TEST(RayEmission, MaskedFieldFour) {
  RayRun R;
  ModuleOptions O;
  O.Masked = true;
  R.prepare(rayModule(fillShader("s", {4, 7, 8, 9, 10}, Emit), O));
  if (HasFatalFailure())
    return;
  uint32_t In[20] = {};
  // Seven bits are kept, so 130 becomes 2. For field 7 below eight are kept, and 0x1AB becomes
  // 0xAB.
  In[FieldBase[4]] = 130;
  In[FieldBase[7]] = 0x1AB;
  auto Words = wordsOf(R.run("s", In));
  EXPECT_EQ(Words[8], 2u << 25);
  EXPECT_EQ(Words[9], 0xABu << 24);
}

// Every field random; the decoder reads them back from the words, and an
// unpacking of those words gives back every carried field.
TEST(RayWords, EmittedFieldsDecodeAndUnpackBack) {
  RayRun R;
  std::set<unsigned> All;
  for (unsigned F = 0; F < 13; ++F)
    All.insert(F);
  // Both shaders live in one module: "s" turns a payload into words and "u" turns words back into
  // a payload. Each round sends one random payload through both.
  R.prepare(rayModule(fillShader("s", All, Emit) +
                      unpackShader("u", ", !tbaa.struct !95")));
  if (HasFatalFailure())
    return;
  std::mt19937 G(49);
  for (unsigned Round = 0; Round < 50; ++Round) {
    uint32_t In[20];
    for (uint32_t &W : In)
      W = G();
    // Brings the narrow fields into range first: 7 bits for field 4, 14 for each coordinate, 8 for
    // field 7 and one for each flag. The module is built without masking, so wider values would
    // not come back as they went in.
    In[FieldBase[4]] &= 0x7F;
    In[FieldBase[6]] &= 0x3FFF;
    In[FieldBase[6] + 1] &= 0x3FFF;
    In[FieldBase[7]] &= 0xFF;
    for (unsigned F : {8, 9, 10})
      In[FieldBase[F]] = G() & 1;
    auto Words = wordsOf(R.run("s", In));
    // With every field filled, words 10 and 11 are still not written.
    EXPECT_EQ(keysOf(Words), (std::set<unsigned>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                 12, 13, 14, 15, 16, 17}));
    // Starts at zero, so the words that were not emitted are 0 for the decoder and for the
    // unpacking.
    uint32_t W[40] = {};
    for (auto &P : Words)
      W[P.first] = P.second;
    DecodedRay D = decodeRay(W, 3, 0, 3);
    for (unsigned I = 0; I < 3; ++I) {
      EXPECT_EQ(D.Origin[I], In[I]);
      EXPECT_EQ(D.Direction[I], In[4 + I]);
    }
    EXPECT_EQ(D.Field3, In[FieldBase[3]]);
    EXPECT_EQ(D.Field4, In[FieldBase[4]]);
    EXPECT_EQ(D.Field5, In[FieldBase[5]]);
    EXPECT_EQ(D.Field5Again, In[FieldBase[5]]);
    EXPECT_EQ(D.X, In[FieldBase[6]]);
    EXPECT_EQ(D.Y, In[FieldBase[6] + 1]);
    EXPECT_EQ(D.Field7, In[FieldBase[7]]);
    EXPECT_EQ(D.Flag8, In[FieldBase[8]] != 0);
    EXPECT_EQ(D.Flag9, In[FieldBase[9]] != 0);
    EXPECT_EQ(D.Flag10, In[FieldBase[10]] != 0);
    // Emit passes 20, which is limited to the largest four-bit value.
    EXPECT_EQ(D.A, 15u);
    EXPECT_TRUE(D.BNonZero);
    EXPECT_FALSE(D.Shading);
    EXPECT_EQ(D.Low20, 0u);
    EXPECT_EQ(D.PixelFrame, 0u);
    EXPECT_EQ(D.User, (std::vector<uint32_t>{In[16], In[17], In[18]}));

    // The emitted words become the incoming ray of the second shader, which closes the round trip.
    std::memcpy(R.InWords, W, sizeof(W));
    uint32_t Out[20] = {};
    R.run("u", Out);
    for (unsigned F = 0; F < 13; ++F) {
      // Field 1 is not compared, and field 10 does not return the value that was sent: it is
      // checked on its own below.
      if (F == 1 || F == 10)
        continue;
      // Fields 0 and 2 are vectors of three, fields 6 and 11 of two, and the rest are single
      // words.
      unsigned Lanes = F == 0 || F == 2 ? 3 : F == 6 || F == 11 ? 2 : 1;
      for (unsigned L = 0; L < Lanes; ++L)
        EXPECT_EQ(Out[FieldBase[F] + L], In[FieldBase[F] + L])
            << "field " << F << " lane " << L;
    }
    EXPECT_EQ(Out[FieldBase[10]], 1u); // ".TQLPrefixEnable"
  }
}

// The unpacking examples, with a frame context of 1 and three scenes.
TEST(IncomingRay, UnpackExamples) {
  RayRun R;
  ModuleOptions O;
  O.FrameContext = true;
  R.prepare(rayModule(
      unpackShader("u", ", !tbaa.struct !95") + unpackShader("bare", ""), O));
  if (HasFatalFailure())
    return;
  *R.global(".TQLFrameContext") = 1;
  R.InWords[14] = 0x00140030;
  // Bit 28 is set and bit 29 is clear, so field 9 must read 1 and field 8 must read 0; bit 31
  // belongs to neither.
  R.InWords[7] = 0x10000000 | 0x80000000;
  R.InWords[9] = 0xAB000000;
  // Five in the top seven bits. With a frame context of 1 and three scenes it unpacks as 2, three
  // lower.
  R.InWords[8] = 5u << 25;
  uint32_t Out[20] = {};
  R.run("u", Out);
  EXPECT_EQ(Out[FieldBase[6]], 3u);
  EXPECT_EQ(Out[FieldBase[6] + 1], 5u);
  EXPECT_EQ(Out[FieldBase[9]], 1u);
  EXPECT_EQ(Out[FieldBase[8]], 0u);
  EXPECT_EQ(Out[FieldBase[7]], 0xABu);
  EXPECT_EQ(Out[FieldBase[4]], 2u);

  // Without tbaa.struct no user word is read.
  Function *Bare = R.M->getFunction("bare");
  ASSERT_TRUE(Bare);
  // Looks at loads through an address with a constant second index. User words begin at 15, so a
  // larger index than 14 would be a user word.
  for (Instruction &I : instructions(*Bare)) {
    auto *L = dyn_cast<LoadInst>(&I);
    auto *GEP = L ? dyn_cast<GEPOperator>(L->getPointerOperand()) : nullptr;
    if (GEP && GEP->getNumOperands() > 2)
      if (auto *C = dyn_cast<ConstantInt>(GEP->getOperand(2)))
        EXPECT_LE(C->getZExtValue(), 14u);
  }
}

TEST(IncomingRay, VertexReadTakesByteAOfWordNine) {
  RayRun R;
  R.prepare(rayModule(R"(
define void @v(i32* %out) {
  %n = load i32, i32* %out
  %a = call float @"::KVT::MOVRAYVI"(i32 1, i32 2)
  %o = bitcast i32* %out to float*
  store float %a, float* %o
  %b = call float @"::KVT::MOVRAYVI"(i32 %n, i32 2)
  %o1 = getelementptr float, float* %o, i32 1
  store float %b, float* %o1
  ret void
}
)"));
  if (HasFatalFailure())
    return;
  // Every float holds its own index, so a value read shows which element it came from.
  float *Vertices = reinterpret_cast<float *>(R.global("_I6vertex"));
  for (unsigned I = 0; I < 128; ++I)
    Vertices[I] = float(I);
  // Byte 1 is 7, and element 7 * 8 + 2 = 58 is what both reads must return.
  R.InWords[9] = 0x00000700;
  float Out[2];
  // A run-time byte of 5 is byte 1.
  uint32_t Five = 5;
  // Out is input as well as output: the shader loads the byte number from its first word before it
  // stores a result there. The bits of 5 are copied in, as 5.0f would be another number. Only the
  // low two bits count, so 5 selects byte 1.
  std::memcpy(&Out[0], &Five, 4);
  R.run("v", reinterpret_cast<uint32_t *>(Out));
  EXPECT_EQ(Out[0], 58.0f);
  EXPECT_EQ(Out[1], 58.0f);
}

// "add4" calls the real image addition with four float lanes. "suffixed" calls a defined function
// whose name merely starts the same way, and that call must survive the pass.
const char *const ImageAdds = R"(
declare void @"::KVT::ImageAdd"(%image_I2d*, <2 x i32>, <4 x float>)
define void @"::KVT::ImageAddf"(%image_I2d*, <2 x i32>, float) {
  ret void
}
define void @add4(i32* %in) {
  call void @"::KVT::ImageAdd"(%image_I2d* null, <2 x i32> <i32 3, i32 5>, <4 x float> <float 1.0, float 2.0, float 3.0, float 4.0>)
  ret void
}
define void @suffixed(i32* %in) {
  call void @"::KVT::ImageAddf"(%image_I2d* null, <2 x i32> <i32 3, i32 5>, float 1.0)
  ret void
}
)";

// The records of four float lanes, one float and two integers.
TEST(ImageAccumulation, RecordsOfSixThreeAndFourElements) {
  RayRun R;
  R.prepare(rayModule(ImageAdds));
  if (HasFatalFailure())
    return;
  std::vector<Entry> Log = R.run("add4", nullptr);
  // One opening entry and six elements: the pixel word, a word for the lane count and the four
  // lanes. The opening entry gives the 6.
  ASSERT_EQ(Log.size(), 7u);
  EXPECT_EQ(Log[0].Kind, uint32_t(Accum));
  EXPECT_EQ(Log[0].A, 6u);
  // The same pixel word as a ray at (3, 5) gets, plus 7.
  EXPECT_EQ(Log[1].B, 0x00140030u + 7);
  // The lane count less one in the top two bits: four lanes give 3 << 30. One lane gives 0 and two
  // give 0x40000000 in the test below.
  EXPECT_EQ(Log[2].B, 0xC0000000u);
  for (unsigned I = 0; I < 4; ++I)
    EXPECT_EQ(Log[3 + I].B, bitsOf(float(I + 1)));

  // "::KVT::ImageAdd" and more is no image addition.
  Function *S = R.M->getFunction("suffixed");
  bool Kept = false;
  for (Instruction &I : instructions(*S))
    if (auto *C = dyn_cast<CallInst>(&I))
      Kept |= C->getCalledFunction() &&
              C->getCalledFunction()->getName() == "::KVT::ImageAddf";
  EXPECT_TRUE(Kept);
}

// The scalar case passes float coordinates and must reach the same pixel word as integer ones. The
// integer case expects its lanes unconverted, -9 as its 32-bit pattern.
TEST(ImageAccumulation, ScalarAndIntegerValues) {
  RayRun R;
  R.prepare(rayModule(R"(
declare void @"::KVT::ImageAdd"(%image_I2d*, <2 x float>, float)
define void @add1(i32* %in) {
  call void @"::KVT::ImageAdd"(%image_I2d* null, <2 x float> <float 3.0, float 5.0>, float 2.5)
  ret void
}
)"));
  if (HasFatalFailure())
    return;
  std::vector<Entry> Log = R.run("add1", nullptr);
  ASSERT_EQ(Log.size(), 4u);
  EXPECT_EQ(Log[0].A, 3u);
  EXPECT_EQ(Log[1].B, 0x00140030u + 7);
  EXPECT_EQ(Log[2].B, 0u);
  EXPECT_EQ(Log[3].B, bitsOf(2.5f));

  // A module of its own, because the same function name is declared here with other parameter
  // types.
  RayRun I;
  I.prepare(rayModule(R"(
declare void @"::KVT::ImageAdd"(%image_I2d*, <2 x i32>, <2 x i32>)
define void @add2(i32* %in) {
  call void @"::KVT::ImageAdd"(%image_I2d* null, <2 x i32> <i32 3, i32 5>, <2 x i32> <i32 -9, i32 12>)
  ret void
}
)"));
  if (HasFatalFailure())
    return;
  Log = I.run("add2", nullptr);
  ASSERT_EQ(Log.size(), 5u);
  EXPECT_EQ(Log[0].A, 4u);
  EXPECT_EQ(Log[2].B, 0x40000000u);
  EXPECT_EQ(Log[3].B, uint32_t(-9));
  EXPECT_EQ(Log[4].B, 12u);
}

// Memory the store walk does not follow counts as fully written.
TEST(RayEmission, PayloadsFilledOtherwiseEmitEveryWord) {
  // The payload is filled by a 16-byte memcpy in "copied", by another function in "called", and
  // comes through a cast pointer in "argument". Words must not be dropped in any of them, even
  // though the memcpy covers only the start of the payload.
  RayRun R;
  R.prepare(rayModule(R"(
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)
define void @fill(%payload* %pl, i32* %in) noinline {
  %c = bitcast i32* %in to %payload*
  %v = load %payload, %payload* %c
  store %payload %v, %payload* %pl
  ret void
}
define void @copied(i32* %in) {
  %pl = alloca %payload
  %d = bitcast %payload* %pl to i8*
  %s = bitcast i32* %in to i8*
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %d, i8* %s, i64 16, i1 false)
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayEmit"(i32 1, i32 0, %payload %p), !tbaa.struct !95
  ret void
}
define void @argument(i32* %in) {
  %pl = bitcast i32* %in to %payload*
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayEmit"(i32 1, i32 0, %payload %p), !tbaa.struct !95
  ret void
}
define void @called(i32* %in) {
  %pl = alloca %payload
  call void @fill(%payload* %pl, i32* %in)
  %p = load %payload, %payload* %pl
  call void @"::KVT::RayEmit"(i32 1, i32 0, %payload %p), !tbaa.struct !95
  ret void
}
)"));
  if (HasFatalFailure())
    return;
  const std::set<unsigned> Every{0, 1, 2,  3,  4,  5,  6,  7,
                                 8, 9, 12, 13, 14, 15, 16, 17};
  uint32_t In[64] = {};
  EXPECT_EQ(keysOf(wordsOf(R.run("copied", In))), Every);
  EXPECT_EQ(keysOf(wordsOf(R.run("called", In))), Every);
  EXPECT_EQ(keysOf(wordsOf(R.run("argument", In))), Every);
}

// A tbaa.struct reaching past the payload marks no word past it; without
// tbaa.struct there are no user words.
TEST(RayEmission, WordMapStaysInsideThePayload) {
  RayRun R;
  std::string Body =
      fillShader("past", {11, 12},
                 "call void @\"::KVT::RayEmit\"(i32 1, i32 0, %payload %p), "
                 "!tbaa.struct !97") +
      fillShader("none", {11, 12},
                 "call void @\"::KVT::RayEmit\"(i32 1, i32 0, %payload %p)") +
      "!97 = !{i64 96, i64 4000, !96}\n";
  R.prepare(rayModule(Body));
  if (HasFatalFailure())
    return;
  uint32_t In[20] = {};
  In[FieldBase[12]] = 44;
  auto Words = wordsOf(R.run("past", In));
  EXPECT_EQ(keysOf(Words), (std::set<unsigned>{7, 8, 15}));
  EXPECT_EQ(Words[15], 44u);
  EXPECT_EQ(keysOf(wordsOf(R.run("none", In))), (std::set<unsigned>{7, 8}));
}

// Input the pass cannot lower: the call stays, nothing of its lowering is
// left, and its function is refused with the reason.
TEST(RayFaults, BadInputIsRefusedWithAMessage) {
  // Name is the function to inspect after the pass and Says is a part of the message expected for
  // it.
  struct Fault {
    const char *Name;
    std::string Text;
    const char *Says;
  } Faults[] = {
      {"escape", rayModule(R"(
define void @escape(void (i32, i32, %payload)** %slot) {
  store void (i32, i32, %payload)* @"::KVT::RayEmit", void (i32, i32, %payload)** %slot
  ret void
}
)"),
       "used other than by a call"},
      {"s",
       rayModule(fillShader("s", {0}, Emit),
                 [] {
                   ModuleOptions O;
                   O.MaxScenes = "";
                   return O;
                 }()),
       "SPV.MaxScenes"},
      {"s",
       rayModule(fillShader("s", {0}, Emit),
                 [] {
                   ModuleOptions O;
                   // A metadata string where a number is needed.
                   O.MaxScenes = "!\"three\"";
                   return O;
                 }()),
       "SPV.MaxScenes"},
      {"s",
       rayModule(R"(
%bad = type { <3 x float>, i32, <3 x float>, i32, i32, i32, <2 x i32>, i8, i32, i32, i32 }
define void @s(%bad %p) {
  call void @"::KVT::RayEmit"(i32 1, i32 0, %bad %p)
  ret void
}
)",
                 [] {
                   ModuleOptions O;
                   // The payload type of this module is %bad, whose field 7 is an i8.
                   O.Payload = "%bad";
                   return O;
                 }()),
       "payload field 7"},
      {"s", rayModule(R"(
define void @s(i32 %a) {
  %r = call float @"::KVT::MOVRAYVI"(i32 4, i32 0)
  ret void
}
)"),
       "vertex byte 4"},
      {"s", rayModule(R"(
declare void @"::KVT::ImageAdd"(%image_I2d*, <2 x i32>, <2 x half>)
define void @s() {
  call void @"::KVT::ImageAdd"(%image_I2d* null, <2 x i32> zeroinitializer, <2 x half> zeroinitializer)
  ret void
}
)"),
       "32-bit lanes"},
      {"s", rayModule(R"(
declare void @"::KVT::ImageAdd"(%image_I2d*, <2 x i32>, <8 x float>)
define void @s() {
  call void @"::KVT::ImageAdd"(%image_I2d* null, <2 x i32> zeroinitializer, <8 x float> zeroinitializer)
  ret void
}
)"),
       "one to four"},
      {"s", rayModule(R"(
define void @s(%payload %p) {
  call void @"::KVT::RayEmit"(i32 1, i32 0, %payload %p)
  ret void
}
)"),
       ""},
  };
  for (const Fault &F : Faults) {
    SCOPED_TRACE(F.Says);
    // A fresh context for every case, so that types and names of one module cannot affect the
    // next.
    LLVMContext Ctx;
    auto M = vxtest::parseIR(Ctx, F.Text);
    ASSERT_TRUE(M);
    legacy::PassManager PM;
    PM.add(createLowerRayTracingPass());
    PM.run(*M);
    // Refused input must still leave a valid module behind.
    ASSERT_EQ(vxtest::verify(*M), "");
    Function *Fn = M->getFunction(F.Name);
    ASSERT_TRUE(Fn);
    std::string Message = Utility::GetInvalidInputMessage(*Fn).str();
    if (!*F.Says) {
      // The last one is fine: a built payload counts as fully written.
      EXPECT_EQ(Message, "");
      continue;
    }
    EXPECT_NE(Message.find(F.Says), std::string::npos) << Message;
    // Not even an unused declaration may stay: the helper functions a lowering would call have to
    // be gone from the module when it is refused.
    for (const char *Made : {"::KVT::RayWriteI", "::KVT::RayWriteF",
                             "::KVT::VXRayEmit", "::KVT::FBAccum"})
      EXPECT_FALSE(M->getFunction(Made)) << Made << " is left declared";
    for (Instruction &I : instructions(*Fn))
      if (auto *C = dyn_cast<CallInst>(&I))
        if (Function *Callee = C->getCalledFunction())
          EXPECT_FALSE(Callee->getName().startswith("::KVT::RayWrite") ||
                       Callee->getName() == "::KVT::VXRayEmit" ||
                       Callee->getName() == "::KVT::FBAccum")
              << "a lowering was left behind";
  }
}

// The pass replaces calls the analysis has answered about, so a later pass
// gets a fresh analysis.
struct AskBefore : public ModulePass {
  static char ID;
  // Belongs to the caller, who must keep it alive until the pass manager has run.
  bool *Answer;
  explicit AskBefore(bool *A) : ModulePass(ID), Answer(A) {}
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    // Requesting the analysis makes the pass manager supply it, computed again if an earlier pass
    // did not preserve it. This pass preserves everything itself, so a second computation is due
    // to the lowering between the two askers.
    AU.addRequired<ComputeInfo>();
    AU.setPreservesAll();
  }
  bool runOnModule(Module &M) override {
    *Answer = getAnalysis<ComputeInfo>().IsCalledFromFunction(
        M.getFunction("::KVT::RayEmit"), M.getFunction("s"));
    return false;
  }
};
// The pass is identified by the address of ID, so the value does not matter.
char AskBefore::ID = 0;

TEST(RayPass, TheAnalysisIsAskedAfreshAfterThePass) {
  LLVMContext Ctx;
  auto M = vxtest::parseIR(Ctx, rayModule(fillShader("s", {0}, Emit)));
  ASSERT_TRUE(M);
  // Both start as the opposite of what is expected, so a pass that did not run fails the test.
  bool Before = false, After = true;
  legacy::PassManager PM;
  // The pass manager owns the passes it is given.
  PM.add(new AskBefore(&Before));
  PM.add(createLowerRayTracingPass());
  PM.add(new AskBefore(&After));
  PM.run(*M);
  EXPECT_TRUE(Before);
  EXPECT_FALSE(After);
}

} // namespace

namespace {

// Field 6 of float lanes is packed through fptoui and unpacked through
// uitofp; i1 flags 8 and 9 are unpacked from their bits.
TEST(RayPayloadKinds, FloatPixelAndBooleanFlagsRoundTrip) {
  RayRun R;
  ModuleOptions O;
  // A payload that ends at field 10, so there are no user words. Its coordinates are floats and
  // its flags 8 and 9 are i1, unlike the integer fields of the other tests.
  O.Payload = "%alt";
  R.prepare(rayModule(R"(
%alt = type { <3 x float>, i32, <3 x float>, i32, i32, i32, <2 x float>, i32, i1, i1, i32 }
define void @emit(i32* %in) {
  %x = load i32, i32* %in
  %xf = uitofp i32 %x to float
  %v = insertelement <2 x float> <float 0.0, float 9.0>, float %xf, i32 0
  %b = trunc i32 %x to i1
  %p0 = insertvalue %alt zeroinitializer, <2 x float> %v, 6
  %p1 = insertvalue %alt %p0, i1 %b, 8
  %p = insertvalue %alt %p1, i1 true, 9
  call void @"::KVT::RayEmit"(i32 0, i32 0, %alt %p)
  ret void
}
define void @unpack(i32* %out) {
  %r = call %alt @"::KVT::UnpackIncomingRay"()
  %v = extractvalue %alt %r, 6
  %x = extractelement <2 x float> %v, i32 0
  %y = extractelement <2 x float> %v, i32 1
  %o = bitcast i32* %out to float*
  store float %x, float* %o
  %o1 = getelementptr float, float* %o, i32 1
  store float %y, float* %o1
  %f8 = extractvalue %alt %r, 8
  %f9 = extractvalue %alt %r, 9
  %w8 = zext i1 %f8 to i32
  %w9 = zext i1 %f9 to i32
  %o2 = getelementptr i32, i32* %out, i32 2
  store i32 %w8, i32* %o2
  %o3 = getelementptr i32, i32* %out, i32 3
  store i32 %w9, i32* %o3
  ret void
}
)",
                      O));
  if (HasFatalFailure())
    return;
  uint32_t In = 1;
  auto Words = wordsOf(R.run("emit", &In));
  // The floats 1.0 and 9.0 are packed as the integers 1 and 9, at the same places as integer
  // coordinates.
  EXPECT_EQ(Words[14], (1u << 4) | (9u << 18));
  // Flag 9 is constant true and sets bit 28; flag 8 is the low bit of the input, 1, and sets bit
  // 29.
  EXPECT_EQ(Words[7] & 0x30000000u, 0x30000000u);
  // Only the pixel word and the flag word are carried over, as they hold everything "unpack"
  // stores.
  R.InWords[14] = Words[14];
  R.InWords[7] = Words[7];
  float Out[4];
  R.run("unpack", reinterpret_cast<uint32_t *>(Out));
  EXPECT_EQ(Out[0], 1.0f);
  EXPECT_EQ(Out[1], 9.0f);
  uint32_t Flags[2];
  // The last two results are integers stored in a float array, so their bits are copied out rather
  // than converted.
  std::memcpy(Flags, &Out[2], 8);
  EXPECT_EQ(Flags[0], 1u);
  EXPECT_EQ(Flags[1], 1u);
}

} // namespace
