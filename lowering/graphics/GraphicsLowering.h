//===- GraphicsLowering.h - What the GLSL and SPIR-V lowerings share ------===//
//
// One call being lowered, with the two names its dispatch reads and the
// operand requests every operation makes. An argument that must be a
// constant and is not fails the entry with a message naming the built-in
// and the argument: nothing is guessed.
//
//===----------------------------------------------------------------------===//

#ifndef VX_LOWERING_GRAPHICS_GRAPHICSLOWERING_H
#define VX_LOWERING_GRAPHICS_GRAPHICSLOWERING_H

#include "generator/VarnexGenerator.h"

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
class CallInst;
class GlobalVariable;
class Value;

struct GLCall {
  VarnexGenerator &G;
  const CallInst &I;
  StringRef F; // the callee's full name
  StringRef D; // its identifier

  GLCall(VarnexGenerator &G, const CallInst &I);

  const Value *arg(unsigned N) const;
  // False, with the entry failed, when the call has fewer than Count
  // arguments.
  bool needs(unsigned Count);
  // The call's result operand, and argument N's (format 8, sign mode 2
  // unless given).
  VarnexOperand *result(agVX_REGFORMAT Format = VXFMT_UNTYPED,
                        uint32_t Sign = VarnexGenerator::SignKeep);
  VarnexOperand *op(unsigned N, agVX_REGFORMAT Format = VXFMT_UNTYPED,
                    uint32_t Sign = VarnexGenerator::SignKeep);
  // R(x): four components, .xyzw.
  VarnexOperand *wide(VarnexOperand *X);
  // Argument N as a constant (limited to 32 bits); false, with the entry
  // failed, when it is not one. What names the argument in the message.
  bool constant(unsigned N, const char *What, uint32_t &Value);
  // Fails the entry: "<full name>: <Why>".
  void fail(const Twine &Why);
  // The module variable an argument points into, and its operand in the
  // global-operand map; null, with the entry failed, when there is none.
  const GlobalVariable *baseGlobal(unsigned N) const;
  VarnexOperand *globalOperand(unsigned N);
  // Built-in variable Id's operand; null, with the entry failed, when the
  // module has none.
  VarnexOperand *requiredBuiltin(unsigned Id);

  VarnexInst *typed(VarnexOpcode Opcode, ArrayRef<VarnexOperand *> Sources,
                    VarnexOperand *Dest = nullptr);
  VarnexInst *plain(VarnexOpcode Opcode, ArrayRef<VarnexOperand *> Sources,
                    VarnexOperand *Dest = nullptr) {
    return G.emit(Opcode, Sources, Dest);
  }
  VarnexInst *copy(VarnexOperand *Dest, VarnexOperand *Source) {
    return G.copy(Dest, Source);
  }
  VarnexOperand *imm(uint32_t V, agVX_REGFORMAT Format = VXFMT_U32) {
    return G.imm(V, Format);
  }
  // A special register (register type, format, components, register,
  // swizzle, qualifier).
  VarnexOperand *special(uint32_t RegisterType, agVX_REGFORMAT Format,
                         uint32_t Components, uint32_t Register,
                         uint16_t Swizzle = VX_SWIZZLE_XYZW,
                         uint8_t Qualifier = 0) {
    return G.GetSpecialOperand(RegisterType, Format, Components, Register,
                               Swizzle, Qualifier);
  }
};

// The swizzle that replicates channel C (0 to 3).
uint16_t replicatedChannel(unsigned C);

// The texture and image operations, and the shader-stage, barrier, memory
// and ray operations; each lowers one call.
void LowerGLSample(GLCall &C);
void LowerGLSampleDim(GLCall &C);
void LowerGLSampleLOD(GLCall &C);
void LowerGLImageDim(GLCall &C);
void LowerGLProgPack(GLCall &C);
void LowerGLTexWrite(GLCall &C);
void LowerGLImageAtomic(GLCall &C);

void LowerGLEmitVertex(GLCall &C);
void LowerGLEndPrimitive(GLCall &C);
void LowerGLDiscard(GLCall &C);
void LowerGLAnchor(GLCall &C);
void LowerGLRetnz(GLCall &C);
void LowerGLAddCarry(GLCall &C);
void LowerGLMulExtended(GLCall &C);
void LowerGLSPVBarrier(GLCall &C);
void LowerGLBarrierFamily(GLCall &C);
void LowerGLAlphaToCoverage(GLCall &C);
void LowerGLGenerateZOutput(GLCall &C);
void LowerGLInterpolate(GLCall &C);
void LowerGLTargetRead(GLCall &C);
void LowerGLAtomicBindingOffset(GLCall &C);
void LowerGLArrayLength(GLCall &C);
void LowerGLTrueHalf(GLCall &C);
void LowerGLFakeHalf(GLCall &C);
void LowerGLSaveSampleMask(GLCall &C);
void LowerGLSamplePosition(GLCall &C);
void LowerGLImageState(GLCall &C);
void LowerGLFrontFacing(GLCall &C);
void LowerGLFragCoord(GLCall &C);
void LowerGLPointSpriteCoord(GLCall &C);
void LowerGLHelperInvocation(GLCall &C);
void LowerGLFragDepth(GLCall &C);
void LowerGLSaveFragDepth(GLCall &C);
void LowerGLConstBufferLoad(GLCall &C);
void LowerGLQuantizeToF16(GLCall &C);
void LowerGLPackHalf2x16(GLCall &C);
void LowerGLUnpackHalf2x16(GLCall &C);
void LowerGLFrameCoord(GLCall &C);
void LowerGLFrameContext(GLCall &C);
void LowerGLFBAccum(GLCall &C);
void LowerGLRayRetire(GLCall &C);
void LowerGLRayWrite(GLCall &C);
void LowerGLRayEmit(GLCall &C);
void LowerGLRayRecycle(GLCall &C);
void LowerGLMOVVI(GLCall &C);
void LowerGLLoadWithOffset(GLCall &C);
void LowerGLStoreWithOffset(GLCall &C);
void LowerGLConstantBufferIndex(GLCall &C);

} // namespace llvm

#endif
