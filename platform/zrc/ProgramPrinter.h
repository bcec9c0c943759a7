//===- ProgramPrinter.h - Stable text of an input-instruction stream ------===//
//
// One record a line, in program order:
//
//   <index>: <name>(<opcode>) [<dest>[, <dest2>]] [<- <src>, ...] [attrs]
//
// An operand is <register type><register>, then @q<qualifier> when the
// qualifier is set, [<index register>*<element width>] when it is indexed,
// .<swizzle> for sources or .<write mask> for destinations, :<format> on
// typed opcodes, and mod=0x<modifiers> when any are set. Immediates print
// as imm(0x<value>). The record's type bits, extra flag, line and debug id
// follow when they are not zero. Tests and vxc compare this text verbatim.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_ZRC_PROGRAMPRINTER_H
#define VX_PLATFORM_ZRC_PROGRAMPRINTER_H

#include "VarnexInputInst.h"

#include <string>

namespace llvm {
class raw_ostream;
} // namespace llvm

struct VarnexKernelRecord;
struct _VARNEX_DIE_;

namespace llvm {

// One record, without the leading index and without a line feed.
void printVarnexInputInst(raw_ostream &OS, const VarnexInputInst &Inst);

// Every record from First on, one a line. A list whose back links do not
// match ends with a line saying so instead of running on.
void printVarnexProgram(raw_ostream &OS, const VarnexInputInst *First);

// "kernel <name>" and the kernel's program.
void printVarnexKernel(raw_ostream &OS, const VarnexKernelRecord &Kernel);

std::string printVarnexProgramToString(const VarnexInputInst *First);

// A debug-record chain, one record a line ("die <id> parent <id> <tag>")
// with an indented line per attribute: strings quoted, references as
// "-> <id>", locations as operands with their value kind and channel count.
// A chain longer than any kernel's ends with a line saying so.
void printDebugChain(raw_ostream &OS, const _VARNEX_DIE_ *First);

} // namespace llvm

#endif
