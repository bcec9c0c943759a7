//===- PlaceholderWriters.cpp - Writers that decline for now --------------===//
//
// One line per writer whose family is not written yet: it declines, and the
// built-in keeps its declaration, as if no row named it. A family that
// defines its writers deletes their lines here.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathWriters.h"

#include "BuiltinsWriterPass.h"

#define VX_DECLINE(W)                                                          \
  void W(vxmath::WriterArgs &) { DeclineBuiltinBody(); }
#define VX_DECLINE_CLASS(E)                                                    \
  void E(BuiltinClassWriterArgs *) { DeclineBuiltinBody(); }

// clang-format off
// clang-format on
