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
VX_DECLINE(AcosWriter)
VX_DECLINE(AcoshWriter)
VX_DECLINE(AcospiWriter)
VX_DECLINE(AsinWriter)
VX_DECLINE(AsinhWriter)
VX_DECLINE(AsinpiWriter)
VX_DECLINE(Atan2Writer)
VX_DECLINE(Atan2piWriter)
VX_DECLINE(AtanhWriter)
VX_DECLINE(AtanpiWriter)
VX_DECLINE(CbrtWriter)
VX_DECLINE(CoshWriter)
VX_DECLINE(CospiWriter)
VX_DECLINE(ErfWriter)
VX_DECLINE(ErfcWriter)
VX_DECLINE(Exp10Writer)
VX_DECLINE(ExpWriter)
VX_DECLINE(Expm1Writer)
VX_DECLINE(GLSLAcoshWriter)
VX_DECLINE(GLSLAsinhWriter)
VX_DECLINE(GLSLAtanhWriter)
VX_DECLINE(GLSLCoshWriter)
VX_DECLINE(GLSLPowWriter)
VX_DECLINE(GLSLSinhWriter)
VX_DECLINE(GLSLTanWriter)
VX_DECLINE(GLSLTanhWriter)
VX_DECLINE(IlogbWriter)
VX_DECLINE(LgammaRWriter)
VX_DECLINE(Log10Writer)
VX_DECLINE(Log1pWriter)
VX_DECLINE(LogWriter)
VX_DECLINE(LogbWriter)
VX_DECLINE(NativeExpWriter)
VX_DECLINE(NativePowrWriter)
VX_DECLINE(PowWriter)
VX_DECLINE(PownWriter)
VX_DECLINE(PowrWriter)
VX_DECLINE(RootnWriter)
VX_DECLINE(SinhWriter)
VX_DECLINE(SinpiWriter)
VX_DECLINE(TanhWriter)
VX_DECLINE(TanpiWriter)
VX_DECLINE_CLASS(HypotWriterEntry)
VX_DECLINE_CLASS(CosWriterEntry)
VX_DECLINE_CLASS(FminWriterEntry)
VX_DECLINE_CLASS(FmaxWriterEntry)
VX_DECLINE_CLASS(RemainderWriterEntry)
VX_DECLINE_CLASS(SinWriterEntry)
VX_DECLINE_CLASS(TanWriterEntry)
VX_DECLINE_CLASS(RangeReductionWriterEntry)
// clang-format on
