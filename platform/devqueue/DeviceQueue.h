//===- DeviceQueue.h - The driver's side of device-side enqueue -*- C++ -*-===//
//
// A kernel that enqueues children reads, through the work-group constants
// 35 to 52 and a table row per child, where the three launch buffers lie,
// how far each is filled and what each child's prebuilt control-stream
// entry, data-sequencer data and shared registers are. This stand-in owns
// host copies of all of them, answers those reads and decodes what the
// launches wrote, so that tests and a launcher can play the driver.
//
// Each buffer's write offset (bytes) is followed by the buffer's size in
// bytes: the reservations of the launch code refuse to pass it.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_DEVQUEUE_DEVICEQUEUE_H
#define VX_PLATFORM_DEVQUEUE_DEVICEQUEUE_H

#include "VarnexABI.h"

#include <cstdint>
#include <vector>

namespace vxdevqueue {

// Work-group constants of a parent kernel; a 64-bit address is a pair,
// high word first.
enum WorkGroupConstant : unsigned {
  MaxNumChildKernels = CL_WGCONST_MAX_NUM_CHILD_KERNELS,
  EventUpdateAddressHigh = CL_WGCONST_EVENT_UPDATE_ADDR_HI,
  CtrlStreamBaseHigh = CL_WGCONST_CTRL_STREAM_BASE_HI,
  CtrlStreamReadOffsetHigh = CL_WGCONST_CTRL_STREAM_READ_OFFSET_HI,
  CtrlStreamWriteOffsetHigh = CL_WGCONST_CTRL_STREAM_WRITE_OFFSET_HI,
  LMXDataSegmentBaseHigh = CL_WGCONST_LMX_DATA_SEGMENT_BASE_HI,
  LMXDataWriteOffsetHigh = CL_WGCONST_LMX_DATA_WRITE_OFFSET_HI,
  LMXDataOffset = CL_WGCONST_LMX_DATA_OFFSET,
  SharedsBaseHigh = CL_WGCONST_SHAREDS_BASE_HI,
  SharedsWriteOffsetHigh = CL_WGCONST_SHAREDS_WRITE_OFFSET_HI,
};

// The fields of a child's table row; 0 to 2 are 64-bit addresses.
enum ChildField : unsigned {
  PreGeneratedStream = VX_CHILD_PREGENERATED_STREAM,
  OriginalLMXData = VX_CHILD_ORIGINAL_LMX_DATA,
  OriginalShareds = VX_CHILD_ORIGINAL_SHAREDS,
  LMXDataSize = VX_CHILD_LMX_DATA_SIZE,
  ChildSharedSize = VX_CHILD_SHARED_SIZE,
  CtrlStreamSize = VX_CHILD_CTRL_STREAM_SIZE,
  ChildLMXSharedOffset = VX_CHILD_LMX_SHARED_OFFSET,
  NumChildFields = VX_CHILD_FIELD_COUNT
};

// What the compile of one child provides.
struct ChildImage {
  std::vector<uint32_t> CtrlStream; // at least 16 words
  std::vector<uint32_t> LMXData;
  std::vector<uint32_t> Shareds;
  uint32_t LMXSharedOffset = 0; // data word holding the shareds' address
};

// One control-stream entry as the hardware would read it.
struct DecodedEntry {
  uint32_t Coefficients;
  uint64_t LMXDataAddress; // tag bits cleared
  uint32_t Groups[3];
  uint32_t GroupSize[3];
  uint32_t Word14;
};

class DeviceQueue {
public:
  // Buffer sizes in 32-bit words; the data-sequencer word index of the
  // data address in every entry.
  DeviceQueue(uint32_t CtrlWords, uint32_t DataWords, uint32_t SharedWords,
              uint32_t LMXDataWord = 3, uint32_t MaxChildren = 8);

  // The child's index in the per-child table.
  unsigned addChild(const ChildImage &Child);

  // What the parent's launch reads.
  uint32_t workGroupConstant(unsigned Id) const;
  uint64_t childField(unsigned Child, ChildField F) const;

  // Children launched so far (the counter the launch code raises).
  uint32_t launched() const { return Launched; }
  // The write offsets in bytes.
  uint32_t ctrlStreamUsed() const { return CtrlWrite[0]; }
  uint32_t lmxDataUsed() const { return DataWrite[0]; }
  uint32_t sharedsUsed() const { return SharedWrite[0]; }

  // Entry at the word offset into the control stream.
  DecodedEntry decode(uint32_t WordOffset) const;
  const uint32_t *ctrlStream() const { return Ctrl.data(); }
  const uint32_t *lmxData() const { return Data.data(); }
  const uint32_t *shareds() const { return Shared.data(); }

  // Shrinks a buffer as the driver might; sizes in bytes.
  void setCapacities(uint32_t CtrlBytes, uint32_t DataBytes,
                     uint32_t SharedBytes);

private:
  static uint64_t address(const void *P);
  uint64_t pairValue(unsigned HighId) const;

  std::vector<uint32_t> Ctrl, Data, Shared;
  std::vector<ChildImage> Children;
  uint32_t CtrlWrite[2], DataWrite[2], SharedWrite[2];
  uint32_t CtrlRead = 0;
  uint32_t Launched = 0;
  uint32_t DataWord, MaxChildren;
};

} // namespace vxdevqueue

#endif
