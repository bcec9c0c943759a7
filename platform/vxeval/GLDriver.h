//===- GLDriver.h - Runs a compute entry of a graphics program ------------===//
//
// The emulator's graphics driver for compute shaders. A graphics entry
// record lists the module globals the entry uses where a kernel lists its
// arguments; the driver binds what a run file gives to those globals by
// name: a buffer (whose address a pointer uniform holds), the components
// of a uniform, or an image. A run file of a graphics entry is a kernel run
// file whose arguments are named globals:
//
//   kernel glsl_main
//   global 256                 invocations, one to three sizes
//   local 64                   the work-group size; only needed (and then
//                              needed) for an entry that fixes none
//   global src buffer float 256 random 1 -1 1
//   global scale values 2.5    the uniform's 32-bit components, a float
//                              where the text has '.', an exponent or
//                              "inf"/"nan", else an integer
//   global img image2d rgba32f 16 16 random 3 0 1
//                              rgba32f, rgba32i, rgba32ui or rgba8
//   print src img
//
// Global line K is argument K of the same launch in the kernel run-file
// form, which the OpenCL device runs with an OpenCL C kernel taking them in
// that order, so both sides print the same buffers.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_GLDRIVER_H
#define VX_PLATFORM_VXEVAL_GLDRIVER_H

#include "platform/vxeval/Launcher.h"
#include "platform/vxeval/RunFile.h"

#include <string>
#include <vector>

namespace vxeval {

// The run file of a graphics entry in the kernel form, line for line (so
// that errors name the same lines); Names receives the global of each
// argument. False with "line N: ..." for a global line that names no
// global, gives one twice, or a kind or format the driver does not know.
bool translateGLRunFile(const std::string &Text, std::string &KernelForm,
                        std::vector<std::string> &Names, std::string &Error);

// translateGLRunFile, then parseRunFile.
bool parseGLRunFile(const std::string &Text, RunFile &Run,
                    std::vector<std::string> &Names, std::string &Error);

// Runs compute entry K, compiled by CodeGenKernel, over Run's range with
// Run's arguments bound to the globals Names gives; buffers and images are
// read back into Run. False with a message for a run that gives a global
// the entry does not use, or leaves out one whose value the entry reads, and
// for a launch that stops.
bool launchGLEntry(const VarnexKernelRecord &K, RunFile &Run,
                   const std::vector<std::string> &Names, std::string &Error,
                   std::vector<uint8_t> *Printf = nullptr,
                   const LaunchOptions &Options = LaunchOptions());

} // namespace vxeval

#endif
