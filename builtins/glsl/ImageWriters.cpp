//===- ImageWriters.cpp - imageSize, imageLoad, imageStore, atomics -------===//
//
// Thin adapters onto the DSL's image operations. The 2D rows hand the
// built-in's last parameter to the coordinate adjustment; the rows for all
// other images hand it an empty register, which it never reads for them.
//
//===----------------------------------------------------------------------===//

#include "builtins/glsl/GLSLWriters.h"

using namespace LLVMIRWriter;
using namespace vxglsl;

namespace {

// Emits the bodies of the GLSL image built-ins. The exported writers are thin forwards, most of
// them stamped out by a macro, into two shared functions: one for size queries and one that
// switches on the operation. Both check the parameter count and that parameter 0 is an image
// before they read the arguments, and a failed check leaves without a Return.
enum class ImageOp {
  Load,
  Store,
  Add,
  Min,
  Max,
  And,
  Or,
  Xor,
  Exchange,
  CompSwap
};

// The image, the coordinate and the data the operation reads.
unsigned parametersOf(ImageOp Op) {
  switch (Op) {
  // A load has no data operand, while CompSwap reads two, A[2] and A[3]. The default covers Store
  // and the other atomics, which read A[2] alone.
  case ImageOp::Load:
    return 2;
  case ImageOp::CompSwap:
    return 4;
  default:
    return 3;
  }
}

void imageOperation(Args &A, ImageOp Op, bool TwoD) {
  // The 2D form needs one more parameter, so a 2D Load asks for 2 + 1 = 3 and a 2D CompSwap for 4
  // + 1 = 5. This keeps A.back() from being the coordinate or a data operand, and keeps the A[2]
  // and A[3] reads below in range.
  if (!HasParameters(A, parametersOf(Op) + (TwoD ? 1 : 0)) || !FirstIsImage(A))
    return;
  var Image = A[0], Coord = A[1];
  Register Extra = TwoD ? Register(A.back()) : Register();
  Register R;
  switch (Op) {
  case ImageOp::Load:
    R = Inst::Imageload(Image, Coord, Extra);
    break;
  case ImageOp::Store:
    Inst::Imagestore(Image, Coord, A[2], Extra);
    // A store yields no value, so it leaves before the shared Return, where R would still be
    // empty.
    return;
  case ImageOp::Add:
    R = Inst::Imageatomicadd(Image, Coord, A[2], Extra);
    break;
  case ImageOp::Min:
    R = Inst::Imageatomicmin(Image, Coord, A[2], Extra);
    break;
  case ImageOp::Max:
    R = Inst::Imageatomicmax(Image, Coord, A[2], Extra);
    break;
  case ImageOp::And:
    R = Inst::Imageatomicand(Image, Coord, A[2], Extra);
    break;
  case ImageOp::Or:
    R = Inst::Imageatomicor(Image, Coord, A[2], Extra);
    break;
  case ImageOp::Xor:
    R = Inst::Imageatomicxor(Image, Coord, A[2], Extra);
    break;
  case ImageOp::Exchange:
    R = Inst::Imageatomicexchange(Image, Coord, A[2], Extra);
    break;
  case ImageOp::CompSwap:
    R = Inst::Imageatomiccompswap(Image, Coord, A[2], A[3], Extra);
    break;
  }
  Inst::Return(R);
}

void imageSize(Args &A, bool Elements32) {
  if (!HasParameters(A, 1) || !FirstIsImage(A))
    return;
  Inst::Return(Inst::Imagesize(A[0], Elements32));
}

} // namespace

void vxglsl::WriteImageSize(Args &A) { imageSize(A, true); }
void vxglsl::WriteImageSizeShort(Args &A) { imageSize(A, false); }

// Name forms the function names and Op picks the enumerator. One use defines a pair of writers
// that differ only in the TwoD argument.
#define VX_IMAGE_WRITERS(Name, Op)                                             \
  void vxglsl::WriteImage##Name(Args &A) {                                     \
    imageOperation(A, ImageOp::Op, false);                                     \
  }                                                                            \
  void vxglsl::WriteImage##Name##2D(Args & A) {                                \
    imageOperation(A, ImageOp::Op, true);                                      \
  }
VX_IMAGE_WRITERS(Load, Load)
VX_IMAGE_WRITERS(Store, Store)
VX_IMAGE_WRITERS(AtomicAdd, Add)
VX_IMAGE_WRITERS(AtomicMin, Min)
VX_IMAGE_WRITERS(AtomicMax, Max)
VX_IMAGE_WRITERS(AtomicAnd, And)
VX_IMAGE_WRITERS(AtomicOr, Or)
VX_IMAGE_WRITERS(AtomicXor, Xor)
VX_IMAGE_WRITERS(AtomicExchange, Exchange)
VX_IMAGE_WRITERS(AtomicCompSwap, CompSwap)
#undef VX_IMAGE_WRITERS
