//===- RSFunctionLists.cpp - The runtime functions the GPU compile supports ==//
//
// Both lists are filled by this file's static initialiser, before any pass
// runs, and only read afterwards.
//
//===----------------------------------------------------------------------===//

#include "renderscript/RSFunctionLists.h"

#include "platform/kvt/VxIntrinsics.h"

#include <algorithm>

using namespace llvm;

namespace {
// Decides whether a demangled runtime function name is one the GPU compile accepts. The names
// stand in a sorted constant array and the prefixes in a second, short one; the two getters hand
// out views of these arrays, and the check looks for an exact name first and then tries the
// prefixes in turn. A new name has to go in at its place by byte value, where upper case sorts
// before '_' and '_' before lower case, or the search can miss it and its neighbours.
const StringRef SupportedNames[] = {
    "__rsBurstLoad",
    "__rsDebug",
    "__rsGetCommandCounter",
    "__rsGetGroupId",
    "__rsGetLocalId",
    "__rsPackU",
    "__rsUnpackU",
    "abs",
    "acos",
    "acosh",
    "acospi",
    "asin",
    "asinh",
    "asinpi",
    "async",
    "atan",
    "atan2",
    "atan2pi",
    "atanh",
    "atanpi",
    "cbrt",
    "ceil",
    "clamp",
    "clz",
    "copysign",
    "cos",
    "cosh",
    "cospi",
    "cross",
    "degrees",
    "distance",
    "dot",
    "exp",
    "exp10",
    "exp2",
    "expm1",
    "fabs",
    "fast_distance",
    "fast_length",
    "fast_normalize",
    "fdim",
    "floor",
    "fma",
    "fmax",
    "fmin",
    "fmod",
    "fract",
    "frexp",
    "get_global_id",
    "get_global_size",
    "get_num_groups",
    "half_recip",
    "half_rsqrt",
    "half_sqrt",
    "hypot",
    "ilogb",
    "ldexp",
    "length",
    "log",
    "log10",
    "log1p",
    "log2",
    "logb",
    "mad",
    "max",
    "mem_fence",
    "min",
    "mix",
    "modf",
    "nan",
    "native_acos",
    "native_acosh",
    "native_acospi",
    "native_asin",
    "native_asinh",
    "native_asinpi",
    "native_atan",
    "native_atan2",
    "native_atan2pi",
    "native_atanh",
    "native_atanpi",
    "native_cbrt",
    "native_cos",
    "native_cosh",
    "native_cospi",
    "native_distance",
    "native_divide",
    "native_exp",
    "native_exp10",
    "native_exp2",
    "native_expm1",
    "native_hypot",
    "native_length",
    "native_log",
    "native_log10",
    "native_log1p",
    "native_log2",
    "native_normalize",
    "native_powr",
    "native_recip",
    "native_rootn",
    "native_rsqrt",
    "native_sin",
    "native_sincos",
    "native_sinh",
    "native_sinpi",
    "native_sqrt",
    "native_tan",
    "native_tanh",
    "native_tanpi",
    "nextafter",
    "normalize",
    "pow",
    "pown",
    "powr",
    "printf",
    "radians",
    "remainder",
    "remquo",
    "rint",
    "rootn",
    "round",
    "rsAllocationGetDimX",
    "rsAllocationGetDimY",
    "rsAllocationGetDimZ",
    "rsGetElementAt",
    "rsMatrixMultiply",
    "rsRand",
    "rsSample",
    "rsSetElementAt",
    "rsYuvToRGBA_uchar4",
    "rsqrt",
    "sign",
    "sin",
    "sincos",
    "sinh",
    "sinpi",
    "sqrt",
    "step",
    "tan",
    "tanh",
    "tanpi",
    "trunc",
};

// The target intrinsics' prefix comes from the platform layer.
const StringRef SupportedPrefixes[] = {kvt::getZrcIntrinsicPrefix(),
                                       "__rsGetLocalBuffer", "vload", "vstore"};
} // namespace

// The result is a view of the static array, not a copy, so it stays valid while the program runs
// and the caller owns nothing.
ArrayRef<StringRef> GetRSSupportedFunctionNames() { return SupportedNames; }

ArrayRef<StringRef> GetRSSupportedFunctionPrefixes() {
  return SupportedPrefixes;
}

bool IsRSSupportedFunctionName(StringRef Name) {
  // Needs an exact match and the byte order of the list: "rsqrt" stands after "rsYuvToRGBA_uchar4"
  // because 'Y' is below 'q'.
  if (std::binary_search(std::begin(SupportedNames), std::end(SupportedNames),
                         Name))
    return true;
  // Covers families whose names have a varying tail: "vload4" is not in the list but begins with
  // "vload", so it is accepted. The tail itself is not checked.
  for (StringRef Prefix : SupportedPrefixes)
    if (Name.startswith(Prefix))
      return true;
  return false;
}
