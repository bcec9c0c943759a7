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

// The image size query (opcode 107) on the generator's current function.
VarnexInst *EmitImageSizeQuery(VarnexGenerator &G, VarnexOperand *Image);

// The families LowerBuiltinCall sends on; each returns true.
bool LowerImageQuery(VarnexGenerator &G, const CallInst &I, StringRef Key);
bool LowerImageRead(VarnexGenerator &G, const CallInst &I, StringRef Key);
bool LowerImageWrite(VarnexGenerator &G, const CallInst &I, StringRef Key);
bool LowerConversionBuiltin(VarnexGenerator &G, const CallInst &I,
                            StringRef Key);
bool LowerPrintfBuiltin(VarnexGenerator &G, const CallInst &I);

// A record reserved in a driver buffer addressed by (Hi, Lo) and of Limit
// bytes: Old is its offset, Address its address; Size holds its bytes.
struct DeviceRecord {
  VarnexOperand *Old, *Size, *Address;
};
// Reserves Bytes and opens the conditional block of a record that fits.
DeviceRecord OpenDeviceRecord(VarnexGenerator &G, VarnexOperand *Hi,
                              VarnexOperand *Lo, VarnexOperand *Limit,
                              uint32_t Bytes);
// In the block's else branch: counts the dropped record at byte 4.
void CountDroppedRecord(VarnexGenerator &G, VarnexOperand *Hi,
                        VarnexOperand *Lo, const DeviceRecord &R);
// The work-item's global linear id under RenderScript.
VarnexOperand *EmitLinearWorkItemId(VarnexGenerator &G);

} // namespace llvm

#endif
