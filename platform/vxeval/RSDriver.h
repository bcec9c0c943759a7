//===- RSDriver.h - Runs a kernel of a RenderScript kernel stream ---------===//
//
// The emulator's RenderScript driver: it reads the kernel stream a script
// compiled to, rebuilds the kernel's input records from its hardware code,
// binds allocations and script values to the script's globals by their
// index, fills each constant slot as the stream's tables say, and runs the
// foreach over the output allocation's cells.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_RSDRIVER_H
#define VX_PLATFORM_VXEVAL_RSDRIVER_H

#include "platform/vxeval/Launcher.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vxeval {

struct RSAllocationBinding {
  std::string Global; // the rs_allocation global's name
  unsigned Arg = 0;   // its cells: this launch argument
  uint32_t Dims[3] = {1, 1, 1};
  uint32_t ElementSize = 0;
};

struct RSValueBinding {
  std::string Global;
  std::vector<uint8_t> Bytes; // the value as the device lays it out
};

struct RSLaunch {
  std::string Kernel;
  // The kernel's inputs, in order, then its output: the allocations the
  // stream names ".input0", ..., ".output0".
  std::vector<RSAllocationBinding> KernelAllocations;
  // rs_allocation globals of the script bound by name.
  std::vector<RSAllocationBinding> Globals;
  std::vector<RSValueBinding> Values;
  bool HasLocal = false;
  uint64_t Local[3] = {1, 1, 1};
  // The script was compiled for 32-bit pointers.
  bool Pointers32 = false;
  // Global indices by name, for a stream compiled with runtime
  // information, which lists no globals: those of the first stream.
  std::map<std::string, uint32_t> KnownIndices;
};

// The global indices a stream lists, by name.
bool readRSGlobalIndices(const std::vector<uint8_t> &Stream,
                         std::map<std::string, uint32_t> &Indices,
                         std::string &Error);

// The format strings of printf and rsDebug records a stream lists, by
// their numbers; false with a message for a number no global can have.
bool readRSStrings(const std::vector<uint8_t> &Stream,
                   std::map<uint32_t, std::string> &Strings,
                   std::string &Error);

// Runs the launch; Args hold the allocations' cells, read back after it.
// False with a message for a stream that does not read or a launch the
// stream cannot make.
bool launchRSStream(const std::vector<uint8_t> &Stream, const RSLaunch &L,
                    std::vector<LaunchArgument> &Args, std::string &Error,
                    std::vector<uint8_t> *Printf = nullptr,
                    const LaunchOptions &Options = LaunchOptions());

} // namespace vxeval

#endif
