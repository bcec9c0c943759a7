/*===- HeaderCheck.c - The records headers compile as C -------------------===*
 *
 * The library side of the records is C; compiling them here keeps the
 * headers free of C++ and runs their layout checks under a C compiler too.
 *
 *===----------------------------------------------------------------------===*/

#include "ComputeProgram.h"
#include "platform/zrc/zrc.h"

size_t zrcHeaderCheckKernelRecordSize(void) {
  return sizeof(VarnexKernelRecord);
}
