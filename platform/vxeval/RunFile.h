//===- RunFile.h - The launch a kernel run file describes -----------------===//
//
// A run file names a kernel, its NDRange and its arguments with their
// initial contents, and the buffers to print after the run, so that the
// same launch can be given to the emulator and to another OpenCL runtime:
//
//   kernel vadd
//   global 1000              one to three sizes
//   local 64                 optional, as many sizes as global
//   offset 0                 optional, as many sizes as global
//   arg 0 buffer float 1000 random 7 -1 1
//   arg 3 scalar uint 1000
//   arg 4 local 256          bytes of __local memory
//   arg 5 struct 8 values 1 0 0 0 2 0 0 0
//                            a by-value argument of 8 bytes, given as bytes
//                            in the kernel's layout (any initialiser)
//   arg 6 pipe int 4         an empty pipe of 4 int packets
//   arg 7 pipe float4 8 2 iota 0 1
//                            a pipe of 8 float4 packets that holds 2
//                            (any initialiser, over their elements)
//   arg 8 pipe same 6        argument 6's pipe once more
//   arg 9 image2d float4 16 8 random 3 0 1
//                            a 2-D RGBA image of 16 x 8 texels: float4,
//                            uchar4 (normalised 8-bit), int4 or uint4
//                            channels; the initialiser fills its
//                            16 * 8 * 4 channels row after row
//   arg 9 image1d FORMAT W INIT, image1d_buffer FORMAT W INIT,
//         image1d_array FORMAT W LAYERS INIT,
//         image2d_array FORMAT W H LAYERS INIT, image3d FORMAT W H D INIT
//                            the other image types, filled row after row,
//                            slice after slice, layer after layer
//   arg 10 sampler normalised clamp linear
//                            normalised|unnormalised, none|clamp_to_edge|
//                            clamp|repeat|mirrored_repeat, nearest|linear
//   print 2 7 9              buffers, the packets left in pipes, images
//                            (an image prints as the buffer of its
//                            channels)
//
// Element types: char uchar short ushort int uint long ulong float.
// Initialisers: zero; const V; iota START STEP; values V...; random SEED LO
// HI (xorshift 13/17/5 from SEED, or 1 for 0).
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_RUNFILE_H
#define VX_PLATFORM_VXEVAL_RUNFILE_H

#include "platform/vxeval/Launcher.h"

#include <string>
#include <vector>

namespace vxeval {

enum class ElementType {
  Char,
  UChar,
  Short,
  UShort,
  Int,
  UInt,
  Long,
  ULong,
  Float,
  Half // 16-bit float; values are written as floats and rounded to half
};

struct RunFile {
  std::string Kernel;
  NDRange Range;
  bool HasLocal = false;
  std::vector<LaunchArgument> Args;
  // Per argument: element type and count of a buffer or scalar.
  std::vector<ElementType> Types;
  std::vector<uint64_t> Counts;
  // Per argument: the line that gives it, and whether it is a struct.
  std::vector<unsigned> Lines;
  std::vector<bool> Structs;
  // Per argument: the lanes of a pipe's packet (1 for everything else).
  std::vector<unsigned> Lanes;
  std::vector<unsigned> Print;
};

// False with "line N: ..." for a run file that does not describe a launch.
bool parseRunFile(const std::string &Text, RunFile &Run, std::string &Error);

// What a launch is checked against: the kernel's argument count and type
// names (empty where unknown) and the device's local memory.
struct KernelSignature {
  unsigned ArgumentCount = 0;
  std::vector<std::string> TypeNames;
  // Per argument: whether it is a pipe (empty where unknown); a pipe's type
  // name is its packet's.
  std::vector<bool> Pipes;
  uint64_t LocalMemoryBytes = 0;
};

// The signature of a compiled kernel on the emulator.
KernelSignature emulatorSignature(const VarnexKernelRecord &K);

// False with "line N: ..." when the run file gives the kernel more
// arguments than it has, a float for an integer argument or an integer for a
// float one, a buffer of other elements than the argument points to, a pipe for
// another argument or another argument for a pipe, packets of another size than
// the kernel's pipe takes, or more __local memory than the device has.
bool checkLaunch(const RunFile &Run, const KernelSignature &Signature,
                 std::string &Error);

// The printed buffers: "buffer N TYPE COUNT", then one value a line,
// integers in decimal and floats as C's %a. A printed pipe is "pipe N TYPE
// COUNT" with the elements of the packets a reader can take, in its order.
std::string printBuffers(const RunFile &Run);

const char *elementTypeName(ElementType T);

// The run file's name of an image shape: "image1d" .. "image3d".
const char *imageShapeName(LaunchArgument::ImageShape S);

} // namespace vxeval

#endif
