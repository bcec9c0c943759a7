//===- GeneratorHooks.h - The lowering the target gives the generator -----===//

#ifndef VX_TARGET_GENERATORHOOKS_H
#define VX_TARGET_GENERATORHOOKS_H

#include "generator/CallLowering.h"

namespace llvm {

// The hooks of every target machine: the common lowering, each API's
// lowering table, and the slots later APIs fill, still empty.
const GeneratorHooks &getZRCGeneratorHooks();

} // namespace llvm

#endif
