//===- Launcher.h - Runs a compiled kernel over an NDRange ----------------===//
//
// The host side of the emulator: fills the constant banks that a compiled
// kernel's constant table asks for (argument words, work-group constants),
// the work-item inputs, and runs the kernel group after group, each group's
// work-items in slots of 32, with global buffers as host memory.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_LAUNCHER_H
#define VX_PLATFORM_VXEVAL_LAUNCHER_H

#include "ComputeProgram.h"
#include "VarnexABI.h"
#include "platform/vxeval/Printf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxeval {

// A pipe as the runtime keeps it between launches: the fields of the pipe
// object "opencl.pipe" that generated code updates, and the reservation word
// of each slot (0: no reservation starts there). In device memory the pipe
// object is 28 packed bytes {i64 packets, i32 read index, i32 write index,
// i32 free slots, i32 capacity, i32 committed packets}; the packets lie back
// to back at the address of field 0, and the reservation words directly
// before them, word I of slot I at packets - 4 * (capacity - I).
struct PipeState {
  uint32_t PacketBytes = 0;
  int32_t ReadIndex = 0, WriteIndex = 0, FreeSlots = 0, Capacity = 0,
          Committed = 0;
  std::vector<uint32_t> Reservations;
};

struct LaunchArgument {
  enum ArgKind { Buffer, Scalar, Local, Pipe, Image, Sampler };
  ArgKind Kind = Scalar;
  // Buffer: its contents, read back after the run. Scalar: the value's
  // little-endian bytes. Pipe: its packet slots, read back after the run.
  // Image: its texels row after row, four channels each, read back after
  // the run.
  std::vector<uint8_t> Bytes;
  // Local: bytes of __local memory.
  uint64_t LocalBytes = 0;
  // Pipe: the counters and reservations, read back after the run.
  PipeState Ring;
  // Pipe: the index of an earlier pipe argument whose pipe this one passes
  // too (a kernel that reads and writes one pipe), or -1.
  int SamePipeAs = -1;
  // Image: an image of four channels (RGBA) of one channel type, of one of
  // the shapes of OpenCL C's image types (numbered as the kernel argument
  // kinds are), its texels row after row, slice after slice, layer after
  // layer. Height is 1 for 1-D images, Depth 1 but for 3-D ones, Layers 1
  // but for arrays.
  enum ChannelType { Float, UNorm8, Int32, UInt32 };
  ChannelType Channels = Float;
  enum ImageShape {
    Image1D,
    Image1DBuffer,
    Image1DArray,
    Image2D,
    Image2DArray,
    Image3D
  };
  ImageShape Shape = Image2D;
  uint64_t Width = 0, Height = 0, Depth = 1, Layers = 1;
  // Sampler: the bits of an OpenCL C sampler_t literal (normalised
  // coordinates 1; addressing 0 none, 2 clamp to edge, 4 clamp, 6 repeat,
  // 8 mirrored repeat; filter 0x10 nearest, 0x20 linear).
  uint32_t SamplerBits = 0;
};

// An empty pipe of Capacity packets of PacketBytes each, as a runtime
// creates it: every slot free, nothing committed.
LaunchArgument makePipeArgument(uint32_t PacketBytes, uint32_t Capacity);

// Appends one packet to a pipe argument as a committed write would; false
// when the pipe is full.
bool pushPacket(LaunchArgument &Pipe, const uint8_t *Packet);

// The bytes of the packets a reader can take, in the order it takes them.
std::vector<uint8_t> readablePackets(const LaunchArgument &Pipe);

// The emulated device's local memory, as a runtime would report it.
constexpr uint64_t DeviceLocalMemoryBytes = VX_DEVICE_LOCAL_MEMORY_BYTES;

struct NDRange {
  unsigned Dimensions = 1;
  uint64_t Global[3] = {1, 1, 1};
  uint64_t Local[3] = {1, 1, 1};
  uint64_t Offset[3] = {0, 0, 0};
};

struct LaunchOptions {
  // Reads of components that nothing wrote are warnings, not failures.
  bool WarnUnwritten = false;
  // Races between work-items are warnings, not failures.
  bool WarnRaces = false;
  // Slots interleave record by record, and work-groups run, in an order
  // drawn from the seed (`--schedule random:SEED`).
  bool RandomSchedule = false;
  uint32_t ScheduleSeed = 1;
  // Receives the warnings of the run, each naming its work-item.
  std::vector<std::string> *Warnings = nullptr;
  // Receives, launch after launch, where each one's printf records end.
  std::vector<PrintfLaunch> *PrintfLaunches = nullptr;
  // RenderScript's rsDebug buffer: its size in bytes, the fill offset and
  // the drop count included, and, when given, what receives it after the
  // run, up to the smaller of its fill offset and its size.
  uint32_t RSDebugBytes = 1u << 16;
  std::vector<uint8_t> *RSDebug = nullptr;
};

// Runs kernel K, compiled by CodeGenKernel, over Range. Buffer arguments
// are updated in place. Program, when given, is K's program: its global data
// is loaded for the launch. Printf, when given, receives the printf buffer up
// to its fill offset. False with a message when the launch cannot be made or
// the code stops (an opcode without semantics, an access outside every
// buffer among them).
bool launchKernel(const VarnexKernelRecord &K, const NDRange &Range,
                  std::vector<LaunchArgument> &Args, std::string &Error,
                  const ComputeProgram *Program = nullptr,
                  std::vector<uint8_t> *Printf = nullptr,
                  const LaunchOptions &Options = LaunchOptions());

// A constant slot whose value the caller's driver decides rather than a
// constant table: a literal, a work-group constant by id, or a word of
// the address the launch gives a buffer argument.
struct PresetSlot {
  enum SlotKind { Literal, WorkGroupConstant, AddressLow, AddressHigh };
  SlotKind Kind = Literal;
  uint32_t Bank = 0, Component = 0;
  uint32_t Value = 0; // the literal, the id, or the argument's index
};

// launchKernel with the constant slots given.
bool launchKernelWithSlots(const VarnexKernelRecord &K, const NDRange &Range,
                           std::vector<LaunchArgument> &Args,
                           const std::vector<PresetSlot> &Slots,
                           std::string &Error,
                           std::vector<uint8_t> *Printf = nullptr,
                           const LaunchOptions &Options = LaunchOptions());

} // namespace vxeval

#endif
