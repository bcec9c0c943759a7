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
VX_DECLINE(AcoshWriter)
VX_DECLINE(AsinhWriter)
VX_DECLINE(AtanWriter)
VX_DECLINE(AtanhWriter)
VX_DECLINE(CbrtWriter)
VX_DECLINE(CeilWriter)
VX_DECLINE(CopysignWriter)
VX_DECLINE(CoshWriter)
VX_DECLINE(ErfcWriter)
VX_DECLINE(Exp10Writer)
VX_DECLINE(Exp2Writer)
VX_DECLINE(ExpWriter)
VX_DECLINE(Expm1Writer)
VX_DECLINE(FabsWriter)
VX_DECLINE(FdimWriter)
VX_DECLINE(FindLSBWriter)
VX_DECLINE(FindMSBIntWriter)
VX_DECLINE(FindMSBUintWriter)
VX_DECLINE(FloorWriter)
VX_DECLINE(FmaWriter)
VX_DECLINE(FractWriter)
VX_DECLINE(FrexpWriter)
VX_DECLINE(GLSLAcoshWriter)
VX_DECLINE(GLSLAsinhWriter)
VX_DECLINE(GLSLAtanhWriter)
VX_DECLINE(GLSLCosWriter)
VX_DECLINE(GLSLCoshWriter)
VX_DECLINE(GLSLFractWriter)
VX_DECLINE(GLSLMaxWriter)
VX_DECLINE(GLSLMinWriter)
VX_DECLINE(GLSLModWriter)
VX_DECLINE(GLSLNormalizeWriter)
VX_DECLINE(GLSLPowWriter)
VX_DECLINE(GLSLRemWriter)
VX_DECLINE(GLSLSinWriter)
VX_DECLINE(GLSLSinhWriter)
VX_DECLINE(GLSLTanhWriter)
VX_DECLINE(IlogbWriter)
VX_DECLINE(InterpolateKVTWriter)
VX_DECLINE(LdexpWriter)
VX_DECLINE(LgammaWriter)
VX_DECLINE(Log10Writer)
VX_DECLINE(Log1pWriter)
VX_DECLINE(Log2Writer)
VX_DECLINE(LogWriter)
VX_DECLINE(LogbWriter)
VX_DECLINE(MaxmagWriter)
VX_DECLINE(MinmagWriter)
VX_DECLINE(ModfWriter)
VX_DECLINE(NanWriter)
VX_DECLINE(NativeExpWriter)
VX_DECLINE(NativePowrWriter)
VX_DECLINE(NextafterWriter)
VX_DECLINE(PowWriter)
VX_DECLINE(PownWriter)
VX_DECLINE(PowrWriter)
VX_DECLINE(QuantizeToF16Writer)
VX_DECLINE(RemquoWriter)
VX_DECLINE(RootnWriter)
VX_DECLINE(RoundWriter)
VX_DECLINE(RsqrtWriter)
VX_DECLINE(SincosWriter)
VX_DECLINE(SinhWriter)
VX_DECLINE(TanhWriter)
VX_DECLINE(TgammaWriter)
VX_DECLINE(TruncWriter)
// clang-format on
