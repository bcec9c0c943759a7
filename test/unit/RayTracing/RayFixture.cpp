//===- RayFixture.cpp -----------------------------------------------------===//

#include "RayFixture.h"

#include "graphics/Passes.h"
#include "test/common/ParseIR.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Pass.h"

#include "gtest/gtest.h"

using namespace llvm;

namespace raytest {

namespace {

// Field types of the fixture payload, as text; lanes and whether float.
struct FieldShape {
  unsigned Lanes;
  bool Float;
};
// The order and lane counts have to match the %payload type text and FieldBase. Each base is the
// sum of the lanes before it, so field 6 starts at 3+1+3+1+1+1 = 10, and the 13 fields fill 19
// buffer words.
constexpr FieldShape Shapes[13] = {
    {3, true},  {1, false}, {3, true},  {1, false}, {1, false},
    {1, false}, {2, false}, {1, false}, {1, false}, {1, false},
    {1, false}, {2, true},  {1, false}};

// Gives "<3 x float>" for field 0 and plain "i32" for field 1, since a one-lane field is a scalar
// in %payload, not a one-element vector.
std::string fieldType(unsigned F) {
  const FieldShape &S = Shapes[F];
  std::string E = S.Float ? "float" : "i32";
  return S.Lanes == 1 ? E : "<" + std::to_string(S.Lanes) + " x " + E + ">";
}

} // namespace

// Body follows the globals and declarations it may use. Metadata numbers 90 to 96 belong to this
// function, so Body must not define them itself.
std::string rayModule(const std::string &Body, const ModuleOptions &O) {
  std::string T = R"(
%payload = type { <3 x float>, i32, <3 x float>, i32, i32, i32, <2 x i32>, i32, i32, i32, i32, <2 x float>, i32 }
%image_I2d = type opaque
@.TQLUnusedRayCount = global i32 100
@.TQLInRayRetire = global i32 1
@.TQLPrefixEnable = global i32 1
@"_I17::KVT::InRayWords_str" = global [40 x i32] zeroinitializer
@_I6vertex = global [128 x float] zeroinitializer
@log = global [4096 x i32] zeroinitializer
@logn = global i32 0
)";
  if (O.FrameContext)
    T += "@.TQLFrameContext = global i32 0\n";
  // The emit declarations take the payload by value in the type O.Payload names, so a shader's
  // call has to pass that same type.
  T += "declare void @\"::KVT::RayEmit\"(i32, i32, " + O.Payload + ")\n";
  T += "declare void @\"::KVT::RayEmitX\"(i32, i32, " + O.Payload + ", i32)\n";
  T += "declare void @\"::KVT::RayShade\"(i32, i32, " + O.Payload + ")\n";
  T += "declare " + O.Payload + " @\"::KVT::UnpackIncomingRay\"()\n";
  // log3 writes its three words at logn and then moves logn on by 3. The 4096-word array holds
  // 1365 entries, which bounds what one run may log.
  T += R"(declare float @"::KVT::MOVRAYVI"(i32, i32)
define void @log3(i32 %k, i32 %a, i32 %b) {
  %n = load i32, i32* @logn
  %p0 = getelementptr [4096 x i32], [4096 x i32]* @log, i32 0, i32 %n
  store i32 %k, i32* %p0
  %n1 = add i32 %n, 1
  %p1 = getelementptr [4096 x i32], [4096 x i32]* @log, i32 0, i32 %n1
  store i32 %a, i32* %p1
  %n2 = add i32 %n, 2
  %p2 = getelementptr [4096 x i32], [4096 x i32]* @log, i32 0, i32 %n2
  store i32 %b, i32* %p2
  %n3 = add i32 %n, 3
  store i32 %n3, i32* @logn
  ret void
}
)";
  T += Body;
  // In node !95, 88 is a byte offset and 12 a size: with <3 x float> taking 16 bytes, field 11
  // lies at 88 to 95 and field 12 at 96 to 99.
  T += R"(
!glsl.shader_type = !{!90}
!90 = !{!"Fragment"}
!vertex = !{!91}
!91 = !{!"173"}
!SPV.MaxRaySize = !{!93}
!93 = !{i32 128}
!SPV.VertexStride = !{!94}
!94 = !{i32 32}
!95 = !{i64 88, i64 12, !96}
!96 = !{!"any"}
)";
  // An empty MaxScenes drops the named node altogether instead of leaving it with no operand, so a
  // test can lower a module that lacks it.
  if (!O.MaxScenes.empty())
    T += "!SPV.MaxScenes = !{!92}\n!92 = !{" + O.MaxScenes + "}\n";
  if (O.Masked)
    T += "!SPV.MaskOverflowingRayFields = !{}\n";
  return T;
}

std::string fillShader(const std::string &Name,
                       const std::set<unsigned> &Fields,
                       const std::string &Emission) {
  std::string T = "define void @" + Name + "(i32* %in) {\n";
  T += "  %pl = alloca %payload\n";
  for (unsigned F : Fields) {
    // Acc is the SSA value built so far. A vector starts as undef and gains one lane per
    // insertelement, so every lane is defined by the time it is stored.
    std::string Acc = "undef", Ty = fieldType(F), S = "f" + std::to_string(F);
    for (unsigned L = 0; L < Shapes[F].Lanes; ++L) {
      std::string V = "%" + S + "_" + std::to_string(L);
      // Field 2, lane 1 reads word 4 + 1 = 5 of the input, under the name %f2_1p. Field and lane
      // in the name keep the SSA names unique.
      T += "  " + V + "p = getelementptr i32, i32* %in, i32 " +
           std::to_string(FieldBase[F] + L) + "\n";
      T += "  " + V + "i = load i32, i32* " + V + "p\n";
      std::string Lane = V + "i";
      // The bitcast keeps the word's bits, so a test can compare float fields as exact integers.
      if (Shapes[F].Float) {
        T += "  " + V + "f = bitcast i32 " + V + "i to float\n";
        Lane = V + "f";
      }
      if (Shapes[F].Lanes == 1) {
        Acc = Lane;
        break;
      }
      std::string E = Shapes[F].Float ? "float" : "i32";
      T += "  " + V + "v = insertelement " + Ty + " " + Acc + ", " + E + " " +
           Lane + ", i32 " + std::to_string(L) + "\n";
      Acc = V + "v";
    }
    T += "  %" + S + "g = getelementptr %payload, %payload* %pl, i32 0, i32 " +
         std::to_string(F) + "\n";
    T += "  store " + Ty + " " + Acc + ", " + Ty + "* %" + S + "g\n";
  }
  // Fields left out of the set were never stored, so their parts of %p are undefined and a test
  // should not depend on them.
  T += "  %p = load %payload, %payload* %pl\n";
  T += "  " + Emission + "\n  ret void\n}\n";
  return T;
}

std::string unpackShader(const std::string &Name, const std::string &Suffix) {
  std::string T = "define void @" + Name + "(i32* %out) {\n";
  // Suffix lands directly behind the call's closing parenthesis, so a non-empty one has to bring
  // its own leading comma.
  T += "  %r = call %payload @\"::KVT::UnpackIncomingRay\"()" + Suffix + "\n";
  for (unsigned F = 0; F < 13; ++F) {
    // Word 3 of the output, the place of field 1, is therefore never stored and keeps what the
    // caller put there.
    if (F == 1)
      continue;
    std::string S = "%u" + std::to_string(F), Ty = fieldType(F);
    T += "  " + S + " = extractvalue %payload %r, " + std::to_string(F) + "\n";
    for (unsigned L = 0; L < Shapes[F].Lanes; ++L) {
      std::string V = S + "_" + std::to_string(L);
      std::string Lane = S;
      // A scalar field is already the extractvalue result, and extractelement accepts only
      // vectors, so Lane stays S for it.
      if (Shapes[F].Lanes > 1) {
        T += "  " + V + " = extractelement " + Ty + " " + S + ", i32 " +
             std::to_string(L) + "\n";
        Lane = V;
      }
      if (Shapes[F].Float) {
        T += "  " + V + "i = bitcast float " + Lane + " to i32\n";
        Lane = V + "i";
      }
      T += "  " + V + "p = getelementptr i32, i32* %out, i32 " +
           std::to_string(FieldBase[F] + L) + "\n";
      T += "  store i32 " + Lane + ", i32* " + V + "p\n";
    }
  }
  T += "  ret void\n}\n";
  return T;
}

namespace {

// Looks through pointer casts, so a call whose callee was cast to another function type is still
// recognised. An indirect call gives null.
Function *calleeOf(CallInst *C) {
  return dyn_cast<Function>(C->getCalledOperand()->stripPointerCasts());
}

// The calls the graphics call lowering would translate, as logger calls;
// the image state and the field extract get stand-ins (state lane 0 is 7,
// the extract gives its operand).
void stubLeftCalls(Module &M) {
  Function *Log = M.getFunction("log3");
  // The calls are gathered first because the second loop inserts and erases instructions, which
  // would upset the iteration over them.
  std::vector<CallInst *> Calls;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (auto *C = dyn_cast<CallInst>(&I))
        if (calleeOf(C))
          Calls.push_back(C);
  for (CallInst *C : Calls) {
    StringRef Name = calleeOf(C)->getName();
    IRBuilder<> B(C);
    // B inserts right before C, so entries appear in the order in which the shader would have made
    // the original calls.
    auto LogIt = [&](uint32_t K, Value *A, Value *V) {
      B.CreateCall(Log, {B.getInt32(K), A, V});
    };
    if (Name == "::KVT::RayWriteI") {
      // The call has the value first and the word second; the entry has them the other way round.
      LogIt(WriteI, C->getArgOperand(1), C->getArgOperand(0));
    } else if (Name == "::KVT::RayWriteF") {
      LogIt(WriteF, C->getArgOperand(1),
            B.CreateBitCast(C->getArgOperand(0), B.getInt32Ty()));
    } else if (Name == "::KVT::RayRecycle") {
      LogIt(Recycle, C->getArgOperand(0), B.getInt32(0));
    } else if (Name == "::KVT::VXRayEmit") {
      LogIt(Emit, B.getInt32(0), B.getInt32(0));
    } else if (Name == "::KVT::FBAccum") {
      // The record is an array passed by value. One call logs the count and then the first member
      // of each element, so N elements give N + 1 entries.
      Value *Record = C->getArgOperand(0);
      LogIt(Accum, C->getArgOperand(1), B.getInt32(0));
      unsigned N = cast<ArrayType>(Record->getType())->getNumElements();
      for (unsigned I = 0; I < N; ++I)
        LogIt(AccumElement, B.getInt32(I),
              B.CreateExtractValue(Record, {I, 0}));
    } else if (Name.startswith("_Z19__KVT_GetImageState")) {
      // The result's uses have to move to the constant before the call is erased below, since an
      // instruction with uses cannot be deleted.
      C->replaceAllUsesWith(ConstantVector::get(
          {B.getInt32(7), B.getInt32(0), B.getInt32(0), B.getInt32(0)}));
    } else if (Name.startswith("llvm.zrc.vxop81")) {
      C->replaceAllUsesWith(C->getArgOperand(0));
    } else {
      // Skips the erase, so every other call, including those to log3, stays in the module.
      continue;
    }
    C->eraseFromParent();
  }
}

} // namespace

void RayRun::prepare(const std::string &Text) {
  // A failing ASSERT returns from prepare alone, not from the test that called it; Bench and
  // InWords may then still be null.
  M = vxtest::parseIR(Ctx, Text);
  ASSERT_TRUE(M);
  {
    legacy::PassManager PM;
    PM.add(createLowerRayTracingPass());
    PM.add(createVerifierPass());
    PM.run(*M);
  }
  // Checked before and after the stubbing, so a broken module can be blamed on the lowering or on
  // the stubs.
  ASSERT_EQ(vxtest::verify(*M), "");
  stubLeftCalls(*M);
  ASSERT_EQ(vxtest::verify(*M), "");
  // Built only now, because the code it runs has to contain the logger calls.
  Bench = std::make_unique<vxbench::ExecutionBench>(*M);
  ASSERT_TRUE(Bench->ok()) << Bench->error();
  InWords = global("_I17::KVT::InRayWords_str");
}

uint32_t *RayRun::global(const std::string &Name) {
  return static_cast<uint32_t *>(Bench->lookup(Name));
}

std::vector<Entry> RayRun::run(const std::string &Shader, uint32_t *Buffer) {
  // Only the counter is reset. Older words stay in the log array, but the loop below stops at the
  // new count; the other globals keep their values between runs.
  uint32_t *N = global("logn");
  uint32_t *Log = global("log");
  *N = 0;
  Bench->call<void(uint32_t *)>(Shader, Buffer);
  std::vector<Entry> Entries;
  // Steps over whole entries: a count of 6 gives I = 0 and 3, a count of 0 gives none.
  for (uint32_t I = 0; I + 2 < *N; I += 3)
    Entries.push_back({Log[I], Log[I + 1], Log[I + 2]});
  return Entries;
}

std::map<unsigned, uint32_t> wordsOf(const std::vector<Entry> &Log) {
  std::map<unsigned, uint32_t> Words;
  for (const Entry &E : Log)
    if (E.Kind == WriteI || E.Kind == WriteF) {
      // Integer and float writes share one index space. A repeated word marks the test as failed
      // but goes on, and the later value stays in the map.
      EXPECT_FALSE(Words.count(E.A)) << "word " << E.A << " written twice";
      Words[E.A] = E.B;
    }
  return Words;
}

} // namespace raytest
