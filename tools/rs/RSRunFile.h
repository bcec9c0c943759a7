//===- RSRunFile.h - The launch of a RenderScript foreach kernel ----------===//
//
// A RenderScript run file is a kernel run file (platform/vxeval/RunFile.h)
// read this way, with lines of its own that begin with "rs":
//
//   kernel root
//   global 16 4              the allocations' dimensions: one kernel
//                            instance per element
//   arg 0 buffer float 64 iota 0 1
//   arg 1 buffer float 64 zero
//                            the kernel's inputs in order, then its
//                            output; an element holds COUNT / cells values
//   arg 2 buffer int 8 iota 0 1
//   rs bind tab 2 8          the script's rs_allocation global "tab" is
//                            argument 2, of dimensions 8 (default: the
//                            launch's)
//   rs set gScale float 2.5  a script global's value before the launch
//   rs debug 64              the rsDebug buffer's size in bytes, its two
//                            header words included (DefaultDebugBytes)
//   print 1
//
//===----------------------------------------------------------------------===//

#ifndef VX_TOOLS_RS_RSRUNFILE_H
#define VX_TOOLS_RS_RSRUNFILE_H

#include "platform/vxeval/RunFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxrs {

// What a script's allocation global refers to on the host: the layout of
// struct vx_rs_allocation in rs_host.h.
struct HostAllocation {
  char *data;
  uint32_t dimX, dimY, dimZ;
  uint32_t elementSize;
};

struct Binding {
  std::string Global;
  unsigned Arg = 0;
  uint32_t Dims[3] = {1, 1, 1};
};

struct Setting {
  std::string Global;
  std::vector<uint8_t> Bytes; // the value in the host's layout
};

// The rsDebug buffer a driver gives a launch unless told otherwise.
constexpr uint32_t DefaultDebugBytes = 1u << 16;

struct Launch {
  vxeval::RunFile Run;
  uint32_t DebugBytes = DefaultDebugBytes;
  uint32_t Dims[3] = {1, 1, 1};
  std::vector<Binding> Bindings;
  std::vector<Setting> Settings;

  // Bytes of one element of the argument's allocation, 0 when its count
  // does not divide into its cells.
  uint32_t elementSize(unsigned Arg) const;
  // Its dimensions: its binding's, else the launch's.
  void dims(unsigned Arg, uint32_t Out[3]) const;
  // The argument's buffer as an allocation.
  HostAllocation hostAllocation(unsigned Arg);
};

// False with "line N: ..." for a file that describes no launch.
bool parseLaunch(const std::string &Text, Launch &L, std::string &Error);

// Bytes of one value of the type.
unsigned typeSize(vxeval::ElementType T);

} // namespace vxrs

#endif
