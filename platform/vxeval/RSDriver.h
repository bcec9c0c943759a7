//===- RSDriver.h - Runs a kernel of a RenderScript kernel stream ---------===//
//
// The emulator's RenderScript driver: it reads the kernel stream a script
// compiled to, rebuilds the kernel's input records from its hardware code,
// binds allocations and script values to the script's globals by their
// index, fills each constant slot as the stream's tables say, binds each
// allocation the kernel samples as an image, and runs the foreach over the
// output allocation's cells.
//
// A sampled allocation is seen as the image its samples' coordinates
// address: 2-D, one texel per element, rows of dimX elements, but a 3-D
// allocation folded onto rows of dimX * dimY elements (when those are at
// most 16384) or onto dimY * dimZ rows of dimX, a 1-D one a 1-D image or,
// above 16384 elements, rows of 16384. Its format is its element's: one to
// four channels of 8-, 16- or 32-bit integers, halves or floats. Each of
// the kernel's samplers is the driver's own (the compiler numbers them as
// it numbers the sampled allocations): unnormalised coordinates, nearest
// filtering, clamped to the edge, so that an element's coordinates read
// it. A sampler of the script's own (an rs_sampler global) and elements of
// 64-bit values or of more than four have no state here: the launch stops
// naming them.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_RSDRIVER_H
#define VX_PLATFORM_VXEVAL_RSDRIVER_H

#include "platform/vxeval/Launcher.h"
#include "platform/vxeval/RunFile.h"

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
  // Its element, Lanes values of Type (0 when the cells hold no whole
  // number of them): the format the driver gives it as an image.
  ElementType Type = ElementType::Float;
  unsigned Lanes = 1;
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
