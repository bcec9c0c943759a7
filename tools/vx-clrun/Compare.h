//===- Compare.h - Compares two printed launch outputs ----------*- C++ -*-===//
//
// Reads two outputs in the format of vxeval::printBuffers, each after the
// kernel's printf lines, and compares the printf lines as a collection (in
// any order) and the buffers one by one against the print list of their run
// file: integers exactly, floats within a number of units in the last place.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_VXCLRUN_COMPARE_H
#define VX_TOOLS_VXCLRUN_COMPARE_H

#include "platform/vxeval/RunFile.h"

#include <cstdint>
#include <string>

namespace vxclrun {

enum class CompareResult { Match, Mismatch, Error };

// How far a float may be from its expected value: Ulps units in the last
// place. At 0 the comparison is of bits, and a zero matches only a zero of
// its sign unless EitherZero, for the functions that leave the sign of a
// zero result open (min, max and what is built on them).
struct FloatBound {
  uint32_t Ulps = 0;
  bool EitherZero = false;
};

// Mismatch: Message is the one line that names the kernel, the buffer and
// the first differing element. Error: an output that cannot be read.
//
// The target flushes float subnormals, so two alternatives count for each
// element: a float whose expected value is subnormal may be a zero of its
// sign, and Flushed, when given, is the output of the same launch with
// subnormal operands and results flushed (the device's build under
// -cl-denorms-are-zero): an element, integers included, may match it instead
// of Expected. The printf lines match one output or the other as a whole.
CompareResult compareOutputs(const vxeval::RunFile &Run,
                             const std::string &Expected,
                             const std::string &Actual, FloatBound Bound,
                             std::string &Message,
                             const std::string *Flushed = nullptr);

} // namespace vxclrun

#endif
