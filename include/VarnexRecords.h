//===- VarnexRecords.h - Swizzles and write masks of Varnex operands ------===//
//
// A Varnex operand selects its channels with a 16-bit swizzle: four 3-bit
// selectors, result channel x in the low bits, selector 0 reading source
// channel x, 1 y, 2 z, 3 w. Destinations are written through a write mask
// instead, the set of channels the swizzle touches. The debug information of
// a driver needs the same mask for the register locations of variables, so
// the conversion is exported.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_VARNEXRECORDS_H
#define VX_INCLUDE_VARNEXRECORDS_H

#include <cstdint>

// Swizzles the library uses by number.
enum : uint16_t {
  VX_SWIZZLE_XXXX = 0,
  VX_SWIZZLE_YYYY = 585,
  VX_SWIZZLE_ZZZZ = 1170,
  VX_SWIZZLE_WWWW = 1755,
  VX_SWIZZLE_XYXY = 520,
  VX_SWIZZLE_XYZZ = 1160,
  VX_SWIZZLE_XYZW = 1672,
};

// Write mask of a swizzle: bit 0 for channel x, 1 y, 2 z, 3 w, set for every
// channel one of the four selectors reads. Selectors above 3 select nothing.
uint16_t swizzleToMask(uint16_t Swizzle);

#endif
