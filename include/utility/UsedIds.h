//===- UsedIds.h - Work-item queries the driver supplies on demand --------===//
//
// The driver hands a kernel its local ids, sizes and offsets only when it
// asks for them. The marking pass writes one module node per query listing
// the kernels that reach it; the generator turns the nodes into the kernel
// record's flags. Both read this table.
//
//===----------------------------------------------------------------------===//

#ifndef VX_INCLUDE_UTILITY_USEDIDS_H
#define VX_INCLUDE_UTILITY_USEDIDS_H

#include "ComputeProgram.h"

#include <cstdint>

namespace Utility {

struct UsedIdQuery {
  // The built-in's mangled names: the library's own, and clang's where it
  // differs (get_work_dim with the code of an empty parameter list).
  const char *Functions[2];
  const char *Node;
  uint32_t Bit;
};

inline constexpr UsedIdQuery UsedIdQueries[] = {
    {{"_Z12get_local_idj", nullptr}, "uses_local_id", VX_USES_LOCAL_ID},
    {{"_Z13get_global_idj", nullptr}, "uses_global_id", VX_USES_GLOBAL_ID},
    {{"_Z12get_group_idj", nullptr}, "uses_work_id", VX_USES_GROUP_ID},
    {{"_Z14get_local_sizej", nullptr}, "uses_local_size", VX_USES_LOCAL_SIZE},
    {{"_Z15get_global_sizej", nullptr},
     "uses_global_size",
     VX_USES_GLOBAL_SIZE},
    {{"_Z17get_global_offsetj", nullptr},
     "uses_global_offset",
     VX_USES_GLOBAL_OFFSET},
    {{"_Z12get_work_dim", "_Z12get_work_dimv"},
     "uses_work_dim",
     VX_USES_WORK_DIM},
};

} // namespace Utility

#endif
