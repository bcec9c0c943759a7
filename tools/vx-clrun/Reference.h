//===- Reference.h - Host versions of the differential kernels --*- C++ -*-===//
//
// The outputs of the kernels under test/diff computed on the host, for
// launches no OpenCL device here can run: work-group collectives, and
// ranges whose last group in a dimension is smaller than the others.
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_VXCLRUN_REFERENCE_H
#define VX_TOOLS_VXCLRUN_REFERENCE_H

#include "platform/vxeval/RunFile.h"

#include <string>

namespace vxclrun {

// Runs the reference of Run's kernel over Run's range, updating its buffer
// arguments in place. False with a message for a kernel without one, or
// arguments it does not take.
bool runReference(vxeval::RunFile &Run, std::string &Error);

} // namespace vxclrun

#endif
