/*===- ChecksumStandIn.c - The driver's checksum library, for tests ------===//
 *
 * The driver's checksum library signs its build; the kernel stream header
 * carries that signature. Built once per variant: ZEVED_SIZE is the size it
 * reports, ZEVED_NO_SIZE leaves the size symbol out.
 *
 *===--------------------------------------------------------------------===*/

#include <stdint.h>

#define ZEVED_EXPORT __attribute__((visibility("default")))

/* 24 bytes, so that a variant may report more than the header's 20. */
ZEVED_EXPORT const uint8_t g_au8DriverSignatureCombined[24] = {
    0x5a, 0x45, 0x56, 0x01, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
    0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f, 0xe1, 0xe2, 0xe3, 0xe4};

#ifndef ZEVED_NO_SIZE
ZEVED_EXPORT const uint32_t g_u32DriverSignatureSize = ZEVED_SIZE;
#endif
