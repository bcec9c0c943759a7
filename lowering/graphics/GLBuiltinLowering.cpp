//===- GLBuiltinLowering.cpp - Dispatch of the GLSL and SPIR-V built-ins --===//
//
// By the time a graphics module reaches the generator, the built-in writers
// and the graphics passes have turned its texture, image, interpolation,
// memory and ray functions into calls of a small set of internal functions
// whose names spell out the operation. One ordered list of name tests picks
// the operation of each; the first test that holds decides. A name that no
// test accepts fails the entry: an entry whose result would never be
// written is no success.
//
//===----------------------------------------------------------------------===//

#include "lowering/graphics/GraphicsLowering.h"

#include "ComputeInfo.h"
#include "lowering/LoweringTables.h"
#include "utility/Names.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <string>

using namespace llvm;

//===----------------------------------------------------------------------===//
// The call being lowered
//===----------------------------------------------------------------------===//

GLCall::GLCall(VarnexGenerator &G, const CallInst &I)
    : G(G), I(I),
      F(I.getCalledFunction() ? I.getCalledFunction()->getName() : StringRef()),
      D(Utility::DemangleFunctionName(F)) {}

// Null for an N past the last argument, so op, constant and baseGlobal can meet a short call
// without reading beyond its operands.
const Value *GLCall::arg(unsigned N) const {
  return N < I.arg_size() ? I.getArgOperand(N) : nullptr;
}

// Checks a minimum only; surplus arguments are ignored. Operations that use arg's result directly,
// such as the image in argument 0, call this first, because arg gives null for a missing one.
bool GLCall::needs(unsigned Count) {
  if (I.arg_size() >= Count)
    return true;
  fail("takes " + Twine(Count) + " arguments, not " + Twine(I.arg_size()));
  return false;
}

VarnexOperand *GLCall::result(agVX_REGFORMAT Format, uint32_t Sign) {
  return G.GetValueOperand(&I, Format, Sign);
}

// A missing argument fails the entry but still yields an operand, the immediate 0. Callers can
// therefore finish building their record without a null test; the entry is already marked as
// failed.
VarnexOperand *GLCall::op(unsigned N, agVX_REGFORMAT Format, uint32_t Sign) {
  const Value *V = arg(N);
  if (!V) {
    fail("argument " + Twine(N) + " is missing");
    return G.imm(0);
  }
  return G.GetValueOperand(V, Format, Sign);
}

VarnexOperand *GLCall::wide(VarnexOperand *X) {
  return G.ResizeOperand(X, 4, VX_SWIZZLE_XYZW);
}

// A missing argument and one known only at run time are refused alike. Value is left unwritten on
// failure, so a caller must return before reading it.
bool GLCall::constant(unsigned N, const char *What, uint32_t &Value) {
  const auto *CI = dyn_cast_or_null<ConstantInt>(arg(N));
  if (!CI) {
    fail("argument " + Twine(N) + " (" + What + ") is not a constant");
    return false;
  }
  // Clamps instead of truncating: the 64-bit constant 0x100000005 becomes 0xFFFFFFFF, not 5.
  // Constants of up to 32 bits pass unchanged, read as unsigned, so an i32 of -1 gives 0xFFFFFFFF.
  uint64_t V = CI->getValue().getLimitedValue(0xFFFFFFFFu);
  Value = static_cast<uint32_t>(V);
  return true;
}

void GLCall::fail(const Twine &Why) {
  // A Twine only refers to its pieces, so the text is built into a string that outlives the call
  // taking its characters.
  std::string Message = (F + ": " + Why).str();
  G.InvalidateKernel(Message.c_str());
}

// Walks from the argument back towards its origin, through casts, element addresses and loads,
// until a module variable turns up. A pointer loaded from a variable counts as that variable. Any
// other origin, such as a phi or an alloca, ends the walk with null. Null alone does not fail the
// entry here: globalOperand, LowerGLProgPack and LowerGLArrayLength each report it themselves.
const GlobalVariable *GLCall::baseGlobal(unsigned N) const {
  const Value *V = arg(N);
  while (V) {
    V = V->stripPointerCasts();
    if (const auto *GV = dyn_cast<GlobalVariable>(V))
      return GV;
    // GEPOperator matches both the instruction and the constant-expression form, so a constant
    // address into a variable is followed too.
    if (const auto *GEP = dyn_cast<GEPOperator>(V))
      V = GEP->getPointerOperand();
    else if (const auto *LI = dyn_cast<LoadInst>(V))
      V = LI->getPointerOperand();
    else
      break;
  }
  return nullptr;
}

// One message serves two cases: the argument leads to no module variable, or the variable has no
// operand in the generator's map. Callers only have to test for null and return.
VarnexOperand *GLCall::globalOperand(unsigned N) {
  const GlobalVariable *GV = baseGlobal(N);
  VarnexOperand *Op = GV ? G.FindGlobalOperand(GV) : nullptr;
  if (!Op)
    fail("argument " + Twine(N) + " is no module variable of the entry");
  return Op;
}

// For operations that cannot do without the variable. Those that treat it as optional, such as
// LowerGLDiscard and LowerGLFragCoord, ask the generator directly, so its absence does not fail
// the entry.
VarnexOperand *GLCall::requiredBuiltin(unsigned Id) {
  VarnexOperand *Op = G.GetBuiltinVariableOperand(Id);
  if (!Op)
    fail("the module has no built-in variable " + Twine(Id));
  return Op;
}

VarnexInst *GLCall::typed(VarnexOpcode Opcode,
                          ArrayRef<VarnexOperand *> Sources,
                          VarnexOperand *Dest) {
  VarnexInst *R = EmitTypedInst(G.getCurrentVarnexFunction(), Opcode, Sources,
                                VarnexTypedFields());
  // Opcodes that write a word pair get their destination through SetVarnexInstDest; the others
  // take the operand as it is. With a null Dest the record is returned without one, which is how
  // the operations with two results fill in Dest and Dest2 themselves.
  if (Dest && WritesWordPair(Opcode))
    SetVarnexInstDest(G, R, Dest);
  else if (Dest)
    R->Dest = Dest;
  return R;
}

// Only the low two bits of C count, which keeps the index inside the table: 2 gives .zzzz, and 5
// would wrap to .yyyy. A caller for whom a larger channel is an error has to check first, as
// lowerGather does.
uint16_t llvm::replicatedChannel(unsigned C) {
  static const uint16_t Swizzles[4] = {VX_SWIZZLE_XXXX, VX_SWIZZLE_YYYY,
                                       VX_SWIZZLE_ZZZZ, VX_SWIZZLE_WWWW};
  return Swizzles[C & 3];
}

//===----------------------------------------------------------------------===//
// The ordered tests
//===----------------------------------------------------------------------===//

void llvm::LowerGLAnchor(GLCall &) {}

namespace {

enum class Key : uint8_t {
  Full,       // the full name
  Identifier, // the identifier
  // Lets a single row accept both umulExtended and imulExtended; LowerGLMulExtended then looks at
  // the first letter again to choose the sign.
  Tail,       // the identifier without its first character
};
enum class Test : uint8_t { Contains, Prefix, Equal };

struct GLRow {
  Key K;
  Test T;
  const char *Text;
  void (*Lower)(GLCall &);
};

// Order matters, since several names satisfy more than one row. "__KVT_SPVBarrier" also contains
// "arrier", so its row must stay above the general barrier row. That text lacks its first letter
// so that "barrier" and "memoryBarrier" both match. The dot in "__KVT_Sample." keeps the size and
// level queries out of the sampling row. A new row with a short Contains text belongs below the
// more exact ones it would swallow.
const GLRow GLRows[] = {
    {Key::Full, Test::Contains, "EmitVertex", LowerGLEmitVertex},
    {Key::Full, Test::Contains, "EndPrimitive", LowerGLEndPrimitive},
    {Key::Full, Test::Contains, "discard", LowerGLDiscard},
    {Key::Full, Test::Prefix, "KVT::Anchor", LowerGLAnchor},
    {Key::Full, Test::Prefix, "__KVT_Sample.", LowerGLSample},
    {Key::Full, Test::Prefix, "__KVT_SampleDim", LowerGLSampleDim},
    {Key::Full, Test::Prefix, "__KVT_SampleLOD", LowerGLSampleLOD},
    {Key::Full, Test::Prefix, "__KVT_ImageDim", LowerGLImageDim},
    {Key::Full, Test::Prefix, "__KVT_ProgPack", LowerGLProgPack},
    {Key::Full, Test::Prefix, "__KVT_TexWrite", LowerGLTexWrite},
    {Key::Full, Test::Prefix, "RetnzInst", LowerGLRetnz},
    {Key::Full, Test::Prefix, "__KVT_Atomic", LowerGLImageAtomic},
    {Key::Identifier, Test::Equal, "uaddCarry", LowerGLAddCarry},
    {Key::Tail, Test::Equal, "mulExtended", LowerGLMulExtended},
    {Key::Identifier, Test::Equal, "__KVT_SPVBarrier", LowerGLSPVBarrier},
    {Key::Full, Test::Contains, "arrier", LowerGLBarrierFamily},
    {Key::Full, Test::Equal, "__KVT_Alpha2Coverage", LowerGLAlphaToCoverage},
    {Key::Full, Test::Equal, "__KVT_GenerateZOutput", LowerGLGenerateZOutput},
    {Key::Full, Test::Prefix, "__KVT_InterPolate", LowerGLInterpolate},
    {Key::Identifier, Test::Prefix, "__KVT_SPVtargetRead", LowerGLTargetRead},
    {Key::Identifier, Test::Equal, "KVT::AddOffsetToAtomicBinding",
     LowerGLAtomicBindingOffset},
    {Key::Full, Test::Prefix, "__KVT_UAlength", LowerGLArrayLength},
    {Key::Full, Test::Prefix, "KVT::GetTrueHalf", LowerGLTrueHalf},
    {Key::Full, Test::Prefix, "KVT::GetFakeHalf", LowerGLFakeHalf},
    {Key::Full, Test::Prefix, "__KVT_SaveSampleMask", LowerGLSaveSampleMask},
    {Key::Full, Test::Equal, "KVT::UpdateSamplePosition",
     LowerGLSamplePosition},
    {Key::Identifier, Test::Equal, "__KVT_GetImageState", LowerGLImageState},
    {Key::Full, Test::Prefix, "__KVT_GetFrontFacing", LowerGLFrontFacing},
    {Key::Full, Test::Prefix, "__KVT_GetFragCoord", LowerGLFragCoord},
    {Key::Full, Test::Prefix, "KVT::GetPointSpriteCoord",
     LowerGLPointSpriteCoord},
    {Key::Full, Test::Prefix, "__KVT_GetHelperInvocation",
     LowerGLHelperInvocation},
    {Key::Full, Test::Prefix, "__KVT_GetFragDepth", LowerGLFragDepth},
    {Key::Full, Test::Prefix, "__KVT_SaveFragDepth", LowerGLSaveFragDepth},
    {Key::Full, Test::Equal, "_Z21__KVT_ConstBufferLoad:h",
     LowerGLConstBufferLoad},
    {Key::Full, Test::Equal, "__KVT_QuantizeToF16", LowerGLQuantizeToF16},
    {Key::Full, Test::Prefix, "_Z12packHalf2x16_v2", LowerGLPackHalf2x16},
    {Key::Full, Test::Prefix, "_Z14unpackHalf2x16_ui", LowerGLUnpackHalf2x16},
    {Key::Full, Test::Prefix, "::KVT::GetFrameCoord", LowerGLFrameCoord},
    {Key::Full, Test::Prefix, "::KVT::GetFrameShaderFrameContext",
     LowerGLFrameContext},
    {Key::Full, Test::Prefix, "::KVT::FBAccum", LowerGLFBAccum},
    {Key::Full, Test::Prefix, "::KVT::RayRetire", LowerGLRayRetire},
    {Key::Full, Test::Prefix, "::KVT::RayWrite", LowerGLRayWrite},
    {Key::Full, Test::Prefix, "::KVT::VXRayEmit", LowerGLRayEmit},
    {Key::Full, Test::Prefix, "::KVT::RayRecycle", LowerGLRayRecycle},
    {Key::Identifier, Test::Equal, "KVT::MOVVI", LowerGLMOVVI},
    {Key::Identifier, Test::Prefix, "KVT::LoadWithOffset",
     LowerGLLoadWithOffset},
    {Key::Identifier, Test::Prefix, "KVT::StoreWithOffset",
     LowerGLStoreWithOffset},
    {Key::Identifier, Test::Prefix, "KVT::ConstantBufferIndex",
     LowerGLConstantBufferIndex},
};

// Applies one row's test to the name form that the row selects. All comparisons are case-sensitive
// and purely textual, so arguments and types play no part in the choice.
bool holds(const GLRow &Row, const GLCall &C) {
  StringRef Name = Row.K == Key::Full         ? C.F
                   : Row.K == Key::Identifier ? C.D
                                              : C.D.drop_front(1);
  switch (Row.T) {
  case Test::Contains:
    return Name.contains(Row.Text);
  case Test::Prefix:
    return Name.startswith(Row.Text);
  case Test::Equal:
    return Name == Row.Text;
  }
  return false;
}

// Gives LowerGLBuiltinCall the signature that the lowering table wants. It returns true even for a
// name no row accepts, because the entry has already been failed by then.
bool lowerGLCall(VarnexGenerator &G, const CallInst &I) {
  LowerGLBuiltinCall(G, I);
  return true;
}

} // namespace

// Runs the first matching row and stops, so exactly one operation handles a call. The handlers
// return nothing; they report trouble by failing the entry through the GLCall.
void llvm::LowerGLBuiltinCall(VarnexGenerator &G, const CallInst &I) {
  GLCall C(G, I);
  for (const GLRow &Row : GLRows)
    if (holds(Row, C)) {
      Row.Lower(C);
      return;
    }
  std::string Message = ("Unimplemented builtin " + C.F).str();
  G.InvalidateKernel(Message.c_str());
}

const BuiltinLoweringTable llvm::GLSLLoweringTable = {"GLSL", {}, lowerGLCall};
