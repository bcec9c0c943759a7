//===- Utility.h - The helpers every part of the library calls ------------===//

#ifndef VX_INCLUDE_UTILITY_H
#define VX_INCLUDE_UTILITY_H

#include "utility/AddressSpaceReplace.h"
#include "utility/Calls.h"
#include "utility/KernelList.h"
#include "utility/Lists.h"
#include "utility/Names.h"
#include "utility/TypeLayout.h"
#include "utility/UsedIds.h"

#endif
