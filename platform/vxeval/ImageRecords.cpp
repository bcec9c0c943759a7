//===- ImageRecords.cpp - The images family -------------------------------===//
//
// Sampling with a sampler (nearest and linear filtering, the addressing
// modes), image sizes, colour packing and texel stores over the images
// bound to the machine's image registers.
//
//===----------------------------------------------------------------------===//

#include "platform/vxeval/MachineState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vxeval;
using namespace vxeval::values;

namespace {
// Whether the sampler's addressing mode is one of the five, with the
// normalised coordinates the two repeating ones need.
bool addressingHasMeaning(uint32_t Bits, std::string &Error) {
  uint32_t Addressing = Bits & 0xE;
  if (Addressing > 8) {
    Error =
        "sampler addressing " + std::to_string(Addressing) + " has no meaning";
    return false;
  }
  if ((Addressing == 6 || Addressing == 8) && !(Bits & 1)) {
    Error = "repeat addressing needs normalised coordinates";
    return false;
  }
  return true;
}

// The texel of an axis of N texels that nearest filtering takes for the
// coordinate S, or -1 for the border colour; Error when the sampler's
// combination has no meaning.
int64_t nearestTexel(float S, uint32_t N, uint32_t Bits, std::string &Error) {
  bool Normalised = Bits & 1;
  uint32_t Addressing = Bits & 0xE;
  auto Floor = [](float U) {
    // Coordinates far outside every image fall on the border all the same.
    if (std::isnan(U))
      return int64_t(0);
    return int64_t(std::max(-1.0e9f, std::min(1.0e9f, std::floor(U))));
  };
  if (!addressingHasMeaning(Bits, Error))
    return -1;
  if (Addressing == 6 || Addressing == 8) {
    if (Addressing == 6) {
      float U = (S - std::floor(S)) * float(N);
      int64_t I = Floor(U);
      return I > int64_t(N) - 1 ? I - N : I;
    }
    float M = std::fabs(S - 2.0f * std::rint(0.5f * S));
    return std::min(Floor(M * float(N)), int64_t(N) - 1);
  }
  int64_t I = Floor(Normalised ? S * float(N) : S);
  if (Addressing == 2)
    return std::max(int64_t(0), std::min(I, int64_t(N) - 1));
  return I < 0 || I >= int64_t(N) ? -1 : I;
}

// The two texels linear filtering blends along an axis of N texels for the
// coordinate S, -1 for the border colour, and the weight of the second.
bool linearTaps(float S, uint32_t N, uint32_t Bits, int64_t &I0, int64_t &I1,
                float &A, std::string &Error) {
  bool Normalised = Bits & 1;
  uint32_t Addressing = Bits & 0xE;
  if (!addressingHasMeaning(Bits, Error))
    return false;
  if (std::isnan(S))
    S = 0;
  float U;
  if (Addressing == 6)
    U = (S - std::floor(S)) * float(N);
  else if (Addressing == 8)
    U = std::fabs(S - 2.0f * std::rint(0.5f * S)) * float(N);
  else
    U = Normalised ? S * float(N) : S;
  // Coordinates far outside every image fall on the border all the same.
  U = std::max(-1.0e9f, std::min(1.0e9f, U - 0.5f));
  float F = std::floor(U);
  A = U - F;
  I0 = int64_t(F);
  I1 = I0 + 1;
  int64_t Last = int64_t(N) - 1;
  switch (Addressing) {
  case 6:
    if (I0 < 0)
      I0 += N;
    if (I1 > Last)
      I1 -= N;
    break;
  case 8:
  case 2:
    I0 = std::max(int64_t(0), std::min(I0, Last));
    I1 = std::max(int64_t(0), std::min(I1, Last));
    break;
  default:
    if (I0 < 0 || I0 > Last)
      I0 = -1;
    if (I1 < 0 || I1 > Last)
      I1 = -1;
  }
  return true;
}

bool integerChannels(Machine::Image::ChannelKind K) {
  return K != Machine::Image::Float && K != Machine::Image::UNorm8 &&
         K != Machine::Image::Half;
}

// A channel's stored bits as the bits a read gives: floats and 32-bit
// integers as they are, 8-bit normalised channels as the byte / 255,
// halves as floats, narrow integers extended by their sign.
uint32_t channelValue(Machine::Image::ChannelKind K, uint32_t Stored) {
  switch (K) {
  case Machine::Image::UNorm8:
    return floatToBits(float(Stored & 0xFF) / 255.0f);
  case Machine::Image::Half:
    return floatToBits(halfToFloat(uint16_t(Stored)));
  case Machine::Image::Int8:
    return uint32_t(int32_t(int8_t(Stored)));
  case Machine::Image::Int16:
    return uint32_t(int32_t(int16_t(Stored)));
  default:
    return Stored;
  }
}
} // namespace

unsigned Machine::Image::channelBytes(ChannelKind K) {
  switch (K) {
  case UNorm8:
  case Int8:
  case UInt8:
    return 1;
  case Half:
  case Int16:
  case UInt16:
    return 2;
  default:
    return 4;
  }
}

// 85 samples with the sampler and image of its second and third sources
// (and so does 88: images have one level, so its gradients pick level 0),
// 107 gives the image's size, 173 hands the colour on unchanged (the store
// converts it to the image's channels) and 113 stores a texel at integer
// coordinates. The coordinates are the image's axes (x, y, z as it has
// them), then the layer of an array.
bool Machine::executeImages(const Program &, Instance &,
                            const VarnexInputInst &I, std::string &Error) {
  switch (I.Opcode) {
  case VXOP_SAMPLE_LOD:
  case VXOP_SAMPLE_GRAD:
  case VXOP_IMG_SIZE:
  case VXOP_IMG_STORE:
    return imageRecord(I, Error);
  case VXOP_PACK_COLOUR:
    return packColourRecord(I);
  default:
    return noSemantics(I.Opcode, Error);
  }
}

const Machine::Image *Machine::recordImage(const VarnexInputInst &I,
                                           std::string &Error) const {
  const VarnexInputOperand &ImageOp = I.Src[I.Opcode == VXOP_IMG_SIZE    ? 0
                                            : I.Opcode == VXOP_IMG_STORE ? 3
                                                                         : 2];
  auto It = Images.find(ImageOp.Register);
  if (ImageOp.RegisterType != VRT_Image || It == Images.end() ||
      (!It->second.Texels && !It->second.TexelCount)) {
    Error = "opcode " + std::to_string(I.Opcode) + " reads image register " +
            std::to_string(ImageOp.Register) + ", which holds no image";
    return nullptr;
  }
  const Image &Img = It->second;
  size_t TexelBytes =
      size_t(Image::channelBytes(Img.Channels)) * Img.ChannelCount;
  if (Img.Texels && Img.Texels->size() < size_t(Img.Width) * Img.Height *
                                             Img.Depth * Img.Layers *
                                             TexelBytes) {
    Error = "image register " + std::to_string(ImageOp.Register) +
            " holds fewer texels than its size";
    return nullptr;
  }
  return &Img;
}

uint32_t Machine::loadImageChannel(const Image &Img, uint64_t T, unsigned C) {
  unsigned ChannelBytes = Image::channelBytes(Img.Channels);
  uint64_t At = (T * Img.ChannelCount + C) * ChannelBytes;
  uint32_t Bits = 0;
  if (Img.Texels) {
    memcpy(&Bits, Img.Texels->data() + At, ChannelBytes);
    return Bits;
  }
  if (!checkAccess(Img.Address + At, ChannelBytes))
    return Bits;
  noteGlobal(Img.Address + At, ChannelBytes, false);
  for (unsigned B = 0; B < ChannelBytes; ++B)
    Bits |= uint32_t(loadByte(Img.Address + At + B)) << (8 * B);
  return Bits;
}

void Machine::storeImageChannel(const Image &Img, uint64_t T, unsigned C,
                                uint32_t Bits) {
  unsigned ChannelBytes = Image::channelBytes(Img.Channels);
  uint64_t At = (T * Img.ChannelCount + C) * ChannelBytes;
  uint8_t Bytes[4];
  memcpy(Bytes, &Bits, 4);
  if (Img.Texels) {
    memcpy(Img.Texels->data() + At, Bytes, ChannelBytes);
    return;
  }
  if (!checkAccess(Img.Address + At, ChannelBytes))
    return;
  noteGlobal(Img.Address + At, ChannelBytes, true, Bytes);
  for (unsigned B = 0; B < ChannelBytes; ++B)
    storeByte(Img.Address + At + B, Bytes[B]);
}

float Machine::floatLane(const VarnexInputOperand &Op, unsigned Lane) const {
  uint32_t B = readSource(Op, Lane);
  return Op.Format == VXFMT_F16 ? halfToFloat(uint16_t(B)) : bitsToFloat(B);
}

void Machine::writeFloatLane(const VarnexInputOperand &Dest, unsigned Lane,
                             uint32_t Bits) {
  writeDest(Dest, Lane,
            Dest.Format == VXFMT_F16 ? floatToHalf(bitsToFloat(Bits)) : Bits);
}

// Float colours change format only: the store converts them.
bool Machine::packColourRecord(const VarnexInputInst &I) {
  const VarnexInputOperand &Colour = I.Src[0];
  bool Float = isFloatFormat(Colour.Format) && isFloatFormat(I.Dest.Format);
  for (unsigned L = 0; L < 4; ++L) {
    if (!(I.Dest.WriteMask & (1u << L)))
      continue;
    if (Float)
      writeFloatLane(I.Dest, L, floatToBits(floatLane(Colour, L)));
    else
      writeDest(I.Dest, L, readSource(Colour, L));
  }
  return true;
}

bool Machine::imageRecord(const VarnexInputInst &I, std::string &Error) {
  const VarnexInputOperand *S = I.Src;
  auto Lanes = [&](auto Fn) {
    for (unsigned L = 0; L < 4; ++L)
      if (I.Dest.WriteMask & (1u << L))
        Fn(L);
  };
  const Image *Found = recordImage(I, Error);
  if (!Found)
    return false;
  const Image &Img = *Found;
  unsigned Axes = Img.Shape == Image::D3                                  ? 3
                  : Img.Shape == Image::D2 || Img.Shape == Image::D2Array ? 2
                                                                          : 1;
  bool Array = Img.Shape == Image::D1Array || Img.Shape == Image::D2Array;
  const uint32_t Extent[3] = {Img.Width, Img.Height, Img.Depth};
  if (I.Opcode == VXOP_IMG_SIZE) {
    // The extents of the axes, then the layer count of an array.
    Lanes([&](unsigned L) {
      writeDest(I.Dest, L,
                L < Axes             ? Extent[L]
                : Array && L == Axes ? Img.Layers
                                     : 0);
    });
    return true;
  }
  auto Coordinate = [&](unsigned L) {
    return isFloatFormat(S[0].Format) ? vxhw::flush(floatLane(S[0], L))
                                      : float(int32_t(readSource(S[0], L)));
  };
  auto IntCoordinate = [&](unsigned L) {
    return isFloatFormat(S[0].Format) ? int64_t(std::floor(floatLane(S[0], L)))
                                      : int64_t(int32_t(readSource(S[0], L)));
  };
  // Integer coordinates inside the image, or -1 on every axis.
  auto IntPosition = [&](int64_t P[4]) {
    bool Inside = true;
    for (unsigned A = 0; A < Axes + Array; ++A) {
      P[A] = IntCoordinate(A);
      Inside &= P[A] >= 0 && P[A] < int64_t(A < Axes ? Extent[A] : Img.Layers);
    }
    if (!Inside)
      std::fill(P, P + Axes + Array, -1);
    return Inside;
  };
  // The number of the texel at P[0..Axes) in layer Layer, each axis 0
  // where the image has none.
  auto TexelAt = [&](const int64_t *P, int64_t Layer) {
    int64_t X = P[0], Y = Axes > 1 ? P[1] : 0, Z = Axes > 2 ? P[2] : 0;
    return uint64_t(((Layer * Img.Depth + Z) * Img.Height + Y) * Img.Width + X);
  };
  // An image in memory may end inside its last row: a texel past its end
  // stops the run.
  const VarnexInputOperand &ImageOp = S[I.Opcode == VXOP_IMG_STORE ? 3 : 2];
  std::string Stray;
  auto Reaches = [&](uint64_t T) {
    if (Img.Texels || T < Img.TexelCount)
      return true;
    if (Stray.empty())
      Stray = "texel " + std::to_string(T) + " of image register " +
              std::to_string(ImageOp.Register) + " lies past its " +
              std::to_string(Img.TexelCount) + " texels";
    return false;
  };
  if (I.Opcode == VXOP_IMG_STORE) {
    int64_t P[4] = {0, 0, 0, 0};
    if (!IntPosition(P)) {
      Error = "image store at (";
      for (unsigned A = 0; A < Axes + Array; ++A)
        Error += (A ? ", " : "") + std::to_string(IntCoordinate(A));
      Error += ") outside an image of " + std::to_string(Img.Width);
      for (unsigned A = 1; A < Axes; ++A)
        Error += "x" + std::to_string(Extent[A]);
      if (Array)
        Error += ", " + std::to_string(Img.Layers) + " layers";
      return false;
    }
    uint64_t T = TexelAt(P, Array ? P[Axes] : 0);
    if (!Reaches(T)) {
      Error = Stray;
      return false;
    }
    for (unsigned C = 0; C < Img.ChannelCount; ++C) {
      uint32_t B = readSource(S[1], C);
      if (Img.Channels == Image::UNorm8) {
        float F = floatLane(S[1], C);
        F = std::isnan(F) ? 0.0f : std::max(0.0f, std::min(1.0f, F));
        B = uint32_t(std::nearbyint(F * 255.0f));
      } else if (Img.Channels == Image::Float) {
        B = floatToBits(floatLane(S[1], C));
      } else if (Img.Channels == Image::Half) {
        B = floatToHalf(floatLane(S[1], C));
      }
      storeImageChannel(Img, T, C, B);
    }
    return true;
  }
  uint32_t SamplerRegister = S[1].Register;
  auto SIt = SamplerBits.find(SamplerRegister);
  if (S[1].RegisterType != VRT_Sampler || SIt == SamplerBits.end()) {
    Error = "opcode 85 reads sampler register " +
            std::to_string(SamplerRegister) + ", which holds no sampler";
    return false;
  }
  uint32_t Bits = SIt->second;
  // The border colour of four-channel images is all zeros; a channel the
  // texel lacks reads 0, alpha 1.
  auto Texel = [&](const int64_t *P, int64_t Layer, unsigned C) -> uint32_t {
    for (unsigned A = 0; A < Axes; ++A)
      if (P[A] < 0)
        return 0;
    if (Layer < 0)
      return 0;
    uint64_t T = TexelAt(P, Layer);
    if (C >= Img.ChannelCount)
      return C < 3 ? 0 : integerChannels(Img.Channels) ? 1 : floatToBits(1.0f);
    if (!Reaches(T))
      return 0;
    return channelValue(Img.Channels, loadImageChannel(Img, T, C));
  };
  auto Finish = [&]() {
    if (Stray.empty())
      return true;
    Error = Stray;
    return false;
  };
  if (Bits == NoSampler) {
    int64_t P[4] = {0, 0, 0, 0};
    IntPosition(P);
    Lanes([&](unsigned L) {
      writeFloatLane(I.Dest, L, Texel(P, Array ? P[Axes] : 0, L));
    });
    return Finish();
  }
  // The layer of a sampled array is its coordinate rounded to the nearest
  // layer and clamped, whatever the sampler's addressing and normalisation.
  int64_t Layer = 0;
  if (Array) {
    float T = Coordinate(Axes);
    Layer = std::isnan(T)
                ? 0
                : int64_t(std::max(
                      0.0f, std::min(float(Img.Layers - 1), std::rint(T))));
  }
  if ((Bits & 0x30) == 0x20) {
    if (integerChannels(Img.Channels)) {
      Error = "linear filtering of an integer image has no meaning";
      return false;
    }
    int64_t Taps[3][2];
    float Weight[3];
    for (unsigned A = 0; A < Axes; ++A)
      if (!linearTaps(Coordinate(A), Extent[A], Bits, Taps[A][0], Taps[A][1],
                      Weight[A], Error))
        return false;
    // The corners around the coordinate, corner K taking the second tap on
    // axis A when bit A of K is set.
    Lanes([&](unsigned L) {
      float R = 0;
      for (unsigned K = 0; K < (1u << Axes); ++K) {
        int64_t P[3];
        float W = 1;
        for (unsigned A = 0; A < Axes; ++A) {
          bool Second = K >> A & 1;
          P[A] = Taps[A][Second];
          W *= Second ? Weight[A] : 1 - Weight[A];
        }
        float F = W * bitsToFloat(Texel(P, Layer, L));
        R = K ? R + F : F;
      }
      writeFloatLane(I.Dest, L, floatToBits(vxhw::flush(R)));
    });
    return Finish();
  }
  int64_t P[3];
  for (unsigned A = 0; A < Axes; ++A) {
    P[A] = nearestTexel(Coordinate(A), Extent[A], Bits, Error);
    if (!Error.empty())
      return false;
  }
  Lanes([&](unsigned L) { writeFloatLane(I.Dest, L, Texel(P, Layer, L)); });
  return Finish();
}
