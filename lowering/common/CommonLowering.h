//===- CommonLowering.h - Shared pieces of the common built-in lowering ---===//
//
// The dispatch of LowerBuiltinCall hands the image, conversion and printf
// families to their own files; the small emitters below are shared by all.
//
//===----------------------------------------------------------------------===//

#ifndef VX_LOWERING_COMMON_COMMONLOWERING_H
#define VX_LOWERING_COMMON_COMMONLOWERING_H

#include "llvm/ADT/StringRef.h"

#include <cstdint>

struct VarnexFunction;
struct VarnexInst;
struct VarnexOperand;

namespace llvm {
class CallInst;
class VarnexGenerator;

// Typed records of fixed opcode on the function's current location; the
// caller sets the destinations.
VarnexInst *AddVarnexInstOp0(VarnexFunction *F, VarnexOperand *A,
                             VarnexOperand *B);
VarnexInst *AddVarnexInstOp5(VarnexFunction *F, VarnexOperand *A,
                             VarnexOperand *B, VarnexOperand *C);
VarnexInst *AddVarnexInstOp30(VarnexFunction *F, VarnexOperand *A);
VarnexInst *AddVarnexInstOp54(VarnexFunction *F, VarnexOperand *A,
                              VarnexOperand *B);
VarnexInst *AddVarnexInstOp58(VarnexFunction *F, VarnexOperand *A,
                              VarnexOperand *B);
VarnexInst *AddVarnexInstOp67(VarnexFunction *F, VarnexOperand *A,
                              VarnexOperand *B);
// A typed record of any opcode with up to four sources and a destination.
VarnexInst *AddTyped(VarnexFunction *F, uint32_t Opcode, VarnexOperand *Dest,
                     VarnexOperand *A, VarnexOperand *B = nullptr,
                     VarnexOperand *C = nullptr, VarnexOperand *D = nullptr);
// A plain record of any opcode with up to four sources and a destination.
VarnexInst *AddPlain(VarnexFunction *F, uint32_t Opcode, VarnexOperand *Dest,
                     VarnexOperand *A, VarnexOperand *B = nullptr,
                     VarnexOperand *C = nullptr, VarnexOperand *D = nullptr);
// Dest = plain copy of Source.
VarnexInst *CopyInto(VarnexFunction *F, VarnexOperand *Dest,
                     VarnexOperand *Source);

// The image size query (opcode 107) on the generator's current function.
VarnexInst *EmitImageSizeQuery(VarnexGenerator &G, VarnexOperand *Image);

// The families LowerBuiltinCall sends on; each returns true.
bool LowerImageBuiltin(VarnexGenerator &G, const CallInst &I, StringRef Key);
bool LowerConversionBuiltin(VarnexGenerator &G, const CallInst &I,
                            StringRef Key);
bool LowerPrintfBuiltin(VarnexGenerator &G, const CallInst &I);

} // namespace llvm

#endif
