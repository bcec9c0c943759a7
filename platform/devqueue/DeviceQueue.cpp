//===- DeviceQueue.cpp - The driver's side of device-side enqueue ---------===//

#include "platform/devqueue/DeviceQueue.h"

using namespace vxdevqueue;

// Plays the driver for device-side enqueue by owning the launch buffers and child images and
// handing out their host addresses. A parent's launch code gets those addresses through
// workGroupConstant and childField, then fills the buffers and raises Launched and the write
// offsets in place; decode reads an entry back. The three buffers are never resized, so their
// addresses hold for the object's life, but a copy of the object has addresses of its own.
DeviceQueue::DeviceQueue(uint32_t CtrlWords, uint32_t DataWords,
                         uint32_t SharedWords, uint32_t LMXDataWord,
                         uint32_t MaxChildren)
    : Ctrl(CtrlWords), Data(DataWords),
      Shared(SharedWords), CtrlWrite{0, CtrlWords * 4},
      DataWrite{0, DataWords * 4}, SharedWrite{0, SharedWords * 4},
      DataWord(LMXDataWord), MaxChildren(MaxChildren) {}

// Earlier children keep their stream addresses when Children grows, because moving an image moves
// its vectors without reallocating their words.
unsigned DeviceQueue::addChild(const ChildImage &Child) {
  Children.push_back(Child);
  // A stream of 5 words is padded with zeros to 16, and childField then reports 16 as its size.
  Children.back().CtrlStream.resize(
      Child.CtrlStream.size() < 16 ? 16 : Child.CtrlStream.size());
  return Children.size() - 1;
}

uint64_t DeviceQueue::address(const void *P) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(P));
}

uint64_t DeviceQueue::pairValue(unsigned HighId) const {
  switch (HighId) {
  case EventUpdateAddressHigh:
    return address(&Launched);
  case CtrlStreamBaseHigh:
    return address(Ctrl.data());
  case CtrlStreamReadOffsetHigh:
    return address(&CtrlRead);
  case CtrlStreamWriteOffsetHigh:
    return address(CtrlWrite);
  case LMXDataSegmentBaseHigh:
    return address(Data.data());
  case LMXDataWriteOffsetHigh:
    return address(DataWrite);
  case SharedsBaseHigh:
    return address(Shared.data());
  case SharedsWriteOffsetHigh:
    return address(SharedWrite);
  default:
    return 0;
  }
}

uint32_t DeviceQueue::workGroupConstant(unsigned Id) const {
  if (Id == MaxNumChildKernels)
    return MaxChildren;
  if (Id == LMXDataOffset)
    return DataWord;
  // A pair starts at its high word; the low word follows.
  if (uint64_t V = pairValue(Id))
    return uint32_t(V >> 32);
  // Id is the low word if the constant before it starts a pair: for the address 0x7F1200345678 the
  // high word reads 0x7F12 and the next constant 0x00345678.
  if (uint64_t V = pairValue(Id - 1))
    return uint32_t(V);
  return 0;
}

uint64_t DeviceQueue::childField(unsigned Child, ChildField F) const {
  if (Child >= Children.size())
    return 0;
  const ChildImage &C = Children[Child];
  switch (F) {
  case PreGeneratedStream:
    return address(C.CtrlStream.data());
  case OriginalLMXData:
    return address(C.LMXData.data());
  case OriginalShareds:
    return address(C.Shareds.data());
  case LMXDataSize:
    return C.LMXData.size();
  case ChildSharedSize:
    return C.Shareds.size();
  case CtrlStreamSize:
    return C.CtrlStream.size();
  case ChildLMXSharedOffset:
    return C.LMXSharedOffset;
  default:
    return 0;
  }
}

DecodedEntry DeviceQueue::decode(uint32_t WordOffset) const {
  DecodedEntry E{};
  // An entry spans 16 words: in a buffer of 64, offset 48 is decoded and offset 49 gives an
  // all-zero entry.
  if (WordOffset + 16 > Ctrl.size())
    return E;
  const uint32_t *W = Ctrl.data() + WordOffset;
  E.Coefficients = W[0];
  uint64_t Base = address(Data.data());
  // The entry stores only the low 32 bits, so the high half comes from the base of Data; a word of
  // 0x10000043 loses its tag and contributes 0x10000040.
  E.LMXDataAddress = (Base & ~uint64_t(0xFFFFFFFF)) | (W[DataWord] & ~0xFu);
  for (unsigned D = 0; D != 3; ++D)
    E.Groups[D] = W[11 + D] + 1;
  // The three sizes share one word as 9-bit fields holding size minus one, so a stored 63 means 64
  // and the range is 1 to 512.
  E.GroupSize[0] = ((W[15] >> 18) & 0x1FF) + 1;
  E.GroupSize[1] = ((W[15] >> 9) & 0x1FF) + 1;
  E.GroupSize[2] = (W[15] & 0x1FF) + 1;
  E.Word14 = W[14];
  return E;
}

void DeviceQueue::setCapacities(uint32_t CtrlBytes, uint32_t DataBytes,
                                uint32_t SharedBytes) {
  // Only the limits that the launch code compares against change; the vectors keep their length,
  // so no limit may exceed it.
  CtrlWrite[1] = CtrlBytes;
  DataWrite[1] = DataBytes;
  SharedWrite[1] = SharedBytes;
}
