//===- ForEachComponent.h - Scalar writers applied lane by lane -*- C++ -*-===//
//
// Many writers are written for one lane: they return from inside an If or
// store through a pointer to one element. ForEachComponent<W> serves every
// lane count with such a writer: each lane calls the generated helper that
// W writes for the lane types (one per writer, function type and precision
// in a compile), and the results are gathered lane by lane. A scalar
// argument reaches every lane unchanged; the first argument alone decides
// the lane count.
//
//===----------------------------------------------------------------------===//

#ifndef VX_BUILTINS_MATH_FOREACHCOMPONENT_H
#define VX_BUILTINS_MATH_FOREACHCOMPONENT_H

#include "LLVMIRWriter.h"

namespace vxmath {

using WriterArgs = llvm::SmallVector<LLVMIRWriter::var, 16>;

// GLSL rows leave their arguments signed; a GLSL name whose parameter codes
// begin with "u" ("clamp_uv3:m") is of unsigned lanes, and its arguments
// are marked so. Other names are left alone.
void AdoptGLSLSignedness(WriterArgs &Args);

// V as a constant of Like's floating-point element type (float for an
// integer Like), in Like's shape: a float literal meeting half is rounded
// to half.
LLVMIRWriter::Internal::Register
Literal(const LLVMIRWriter::Internal::Register &Like, double V);
// The float with these bits, as a double.
double FloatOfBits(uint32_t Bits);

bool IsHalf(const LLVMIRWriter::var &V);
// Whether the lanes of a half form run W's float body, widened and narrowed
// back: half operands, none of them a pointer.
bool HalfLanesViaFloat(const WriterArgs &Args);

// The lanes' results of W, DT the type a lane returns (NoType: the first
// lane argument's type). OwnHalf: W takes half lanes as halves.
template <LLVMIRWriter::DataType DT>
void ApplyPerComponent(BuiltinWriterFn W, WriterArgs &Args,
                       bool OwnHalf = false) {
  using namespace LLVMIRWriter;
  AdoptGLSLSignedness(Args);
  unsigned Lanes = Args.empty() ? 1 : Args[0].GetVectorSize();
  bool ViaFloat = !OwnHalf && HalfLanesViaFloat(Args);
  vector Result(static_cast<unsigned char>(Lanes));
  for (unsigned I = 0; I < Lanes; ++I) {
    WriterArgs Lane;
    for (var &A : Args)
      Lane.emplace_back(ViaFloat && IsHalf(A) ? var(To<Float>(A[I])) : A[I]);
    Internal::Register R = Inst::Call<0, DT>(W, Lane);
    Result[I] = ViaFloat && DT == NoType ? To<Half>(R) : R;
  }
  Inst::Return(Result);
}

} // namespace vxmath

// A table writer serving every lane count with the scalar writer W.
template <BuiltinWriterFn W> void ForEachComponent(vxmath::WriterArgs &Args) {
  vxmath::ApplyPerComponent<LLVMIRWriter::NoType>(W, Args);
}

// The same for a scalar writer with a half body of its own, one that a
// float body rounded to half would not give (nextafter steps a half).
template <BuiltinWriterFn W>
void ForEachComponentOwnHalf(vxmath::WriterArgs &Args) {
  vxmath::ApplyPerComponent<LLVMIRWriter::NoType>(W, Args, /*OwnHalf=*/true);
}

// The same with int lanes, whatever the arguments' element type.
template <BuiltinWriterFn W>
void ForEachComponentInt(vxmath::WriterArgs &Args) {
  vxmath::ApplyPerComponent<LLVMIRWriter::Int>(W, Args);
}

#endif
