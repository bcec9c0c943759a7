//===- OpcodeTable.cpp - What the library knows about each Varnex opcode --===//
//
// The one place where opcodes are described: whether a record writes a
// destination, how many sources it reads, whether it may carry a second
// destination or come without its destination, whether its operand entries
// carry data formats, and the name under which it is printed. Every opcode
// that the generator can emit has a row; anything else is unknown.
//
//===----------------------------------------------------------------------===//

#include "platform/zrc/zrc.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint32_t D = 1; // writes a destination
constexpr uint32_t N = 0; // writes none
constexpr uint32_t O = ZRC_DESC_DEST_OPTIONAL;
constexpr uint32_t W = ZRC_DESC_SECOND_DEST;
constexpr uint32_t T = ZRC_DESC_TYPED;

// HasDest, SourceCount, Opcode, Flags, Name; ascending by opcode.
constexpr VarnexInputInstDesc Descriptors[] = {
    {D, 2, 0, T, "add"},
    {D, 3, 1, W | T, "add.addr"},
    {D, 4, 2, W | T, "add64"},
    {D, 2, 3, T, "sub"},
    {D, 2, 4, T, "mul"},
    {D, 3, 5, T, "mad"},
    {D, 4, 6, W | T, "mad.addr"},
    {D, 3, 7, T, "dp2"},
    {D, 2, 8, T, "dp3"},
    {D, 2, 9, T, "dp4"},
    {D, 1, 10, T, "rcp"},
    {D, 1, 11, T, "rsq"},
    {D, 1, 12, T, "exp2"},
    {D, 1, 13, T, "log2"},
    {D, 1, 16, T, "frac"},
    {D, 1, 17, T, "floor"},
    {D, 1, 21, T, "ceil"},
    {D, 2, 24, T, "min"},
    {D, 2, 25, T, "max"},
    {D, 2, 26, 0, "cross"},
    {D, 1, 28, T, "abs"},
    {D, 1, 30, W, "sincos"},
    {D, 1, 31, 0, "sin.gl"},
    {D, 1, 32, 0, "cos.gl"},
    {D, 1, 33, 0, "sin.half"},
    {D, 1, 34, 0, "cos.half"},
    {D, 1, 35, T, "sin"},
    {D, 1, 36, T, "cos"},
    {D, 1, 42, T, "dsx"},
    {D, 1, 43, T, "dsy"},
    {D, 2, 52, T, "eq"},
    {D, 2, 53, T, "ge"},
    {D, 2, 54, T, "lt"},
    {D, 2, 55, T, "ne"},
    {D, 3, 56, T, "select"},
    {D, 2, 58, T, "div"},
    {D, 1, 59, T, "sqrt"},
    {D, 2, 62, 0, "and"},
    {D, 2, 63, 0, "shl"},
    {D, 2, 64, 0, "ashr"},
    {D, 1, 65, 0, "not"},
    {D, 2, 66, 0, "or"},
    {D, 2, 67, 0, "lshr"},
    {D, 2, 68, 0, "xor"},
    {D, 2, 69, T, "rotl"},
    {D, 1, 70, 0, "ftb"},
    {D, 1, 71, 0, "ctz"},
    {D, 1, 73, 0, "clz"},
    {D, 1, 74, 0, "cls"},
    {D, 1, 75, 0, "popcnt"},
    {D, 1, 76, 0, "bitrev"},
    {D, 4, 77, 0, "op77"},
    {D, 4, 78, 0, "op78"},
    {D, 3, 79, 0, "op79"},
    {D, 3, 80, 0, "op80"},
    {D, 3, 81, 0, "op81"},
    {D, 3, 82, 0, "op82"},
    {D, 5, 83, T, "sample"},
    {D, 6, 84, T, "sample.bias"},
    {D, 6, 85, T, "sample.lod"},
    {D, 5, 86, T, "sample.proj"},
    {D, 7, 88, T, "sample.grad"},
    {D, 6, 89, T, "sample.comp"},
    {D, 5, 91, T, "lod"},
    {D, 5, 92, T, "gather"},
    {D, 6, 93, T, "gather.shadow"},
    {D, 5, 94, T, "gather.offset"},
    {D, 6, 95, T, "gather.shadow.offset"},
    {D, 7, 96, T, "fetch.ms"},
    {D, 7, 98, T, "img.atomic.add"},
    {D, 7, 100, T, "img.atomic.xchg"},
    {D, 7, 101, T, "img.atomic.min"},
    {D, 7, 102, T, "img.atomic.max"},
    {D, 7, 103, T, "img.atomic.and"},
    {D, 7, 104, T, "img.atomic.or"},
    {D, 7, 105, T, "img.atomic.xor"},
    {D, 8, 106, T, "img.atomic.cmpxchg"},
    {D, 3, 107, T, "img.size"},
    {N, 0, 108, 0, "fence.image"},
    {D, 2, 109, T, "interp.sample"},
    {D, 1, 110, 0, "interp.centroid"},
    {D, 2, 112, 0, "interp.offset"},
    {N, 5, 113, T, "img.store"},
    {N, 3, 118, 0, "discard"},
    {N, 0, 120, 0, "else"},
    {N, 0, 121, 0, "endif"},
    {N, 1, 122, 0, "call"},
    {N, 0, 124, 0, "ret"},
    {N, 3, 129, T, "if.pred"},
    {N, 0, 130, 0, "break"},
    {N, 1, 133, 0, "func"},
    {N, 1, 142, 0, "br"},
    {N, 1, 143, 0, "label"},
    {N, 1, 148, T, "if"},
    {N, 1, 149, 0, "switch"},
    {N, 1, 150, 0, "case"},
    {N, 0, 151, 0, "default"},
    {N, 0, 152, 0, "endswitch"},
    {N, 1, 153, 0, "retnz"},
    {N, 0, 157, 0, "unsupported"},
    {D, 1, 158, T, "mov"},
    {D, 1, 159, T, "mov.rne"},
    {D, 2, 163, T, "cbuf.index"},
    {D, 4, 166, T, "unpack"},
    {D, 4, 168, O | T, "pack"},
    {D, 4, 173, T, "pack.colour"},
    {D, 2, 176, W | T, "mul.wide"},
    {D, 2, 177, W | T, "divrem"},
    {D, 2, 178, T, "movvi"},
    {N, 0, 179, 0, "emit.vertex"},
    {N, 0, 180, 0, "end.primitive"},
    {D, 5, 186, T, "load"},
    {N, 5, 187, T, "store"},
    {D, 2, 190, W | T, "add.carry"},
    {D, 3, 191, W | T, "mad.wide"},
    {N, 1, 192, 0, "mutex.lock"},
    {N, 1, 193, 0, "mutex.release"},
    {N, 2, 196, 0, "barrier.coeff"},
    {N, 0, 197, 0, "fence.local"},
    {N, 0, 199, 0, "fence.global"},
    {D, 3, 200, T, "atomic.add"},
    {D, 3, 201, T, "atomic.sub"},
    {D, 3, 203, T, "atomic.xchg"},
    {D, 3, 204, T, "atomic.min"},
    {D, 3, 205, T, "atomic.max"},
    {D, 3, 206, 0, "atomic.and"},
    {D, 3, 207, 0, "atomic.or"},
    {D, 3, 208, 0, "atomic.xor"},
    {D, 4, 209, T, "atomic.cmpxchg"},
    {D, 2, 210, O | T, "latomic.add"},
    {D, 2, 211, O | T, "latomic.sub"},
    {D, 2, 212, O | T, "latomic.xchg"},
    {D, 2, 213, O | T, "latomic.min"},
    {D, 2, 214, O | T, "latomic.max"},
    {D, 2, 215, O, "latomic.and"},
    {D, 2, 216, O, "latomic.or"},
    {D, 2, 217, O, "latomic.xor"},
    {N, 2, 218, 0, "latomic.and.noret"},
    {N, 2, 219, 0, "latomic.or.noret"},
    {N, 2, 220, 0, "latomic.xor.noret"},
    {D, 3, 221, T, "latomic.cmpxchg"},
    {D, 1, 222, 0, "latomic.load"},
    {D, 1, 223, 0, "latomic.store"},
    {D, 1, 225, T, "read.special"},
    {D, 1, 230, T, "log2.full"},
    {D, 1, 231, T, "atan"},
    {D, 3, 232, T, "burst.load"},
    {N, 4, 233, T, "burst.store"},
    {N, 2, 234, 0, "fb.accum"},
    {N, 2, 237, 0, "ray.write"},
    {N, 0, 238, 0, "ray.emit"},
    {N, 1, 239, 0, "ray.retire"},
    {N, 1, 241, 0, "ray.recycle"},
    {D, 4, 245, W | T, "mul64"},
    {D, 4, 246, W | T, "sub64"},
    {D, 4, 247, W, "lshr64"},
    {D, 4, 248, W, "shl64"},
    {D, 4, 249, W, "ashr64"},
    {D, 4, 250, W | T, "div64"},
    {D, 4, 251, W | T, "rem64"},
    {D, 2, 252, W | T, "abs64"},
    {D, 2, 253, 0, "ftb64"},
    {D, 4, 254, W, "rotl64"},
    {D, 4, 255, W | T, "mulhi64"},
    {N, 1, 256, 0, "mutex.wait"},
    {N, 1, 257, 0, "mutex.signal"},
    {D, 4, 258, T, "eq64"},
    {D, 4, 259, T, "ne64"},
    {D, 4, 260, T, "lt64"},
    {D, 4, 261, T, "ge64"},
    {D, 4, 262, W | T, "addhi64"},
    {D, 1, 263, 0, "bswap"},
};

constexpr bool isAscending() {
  for (size_t I = 1; I < std::size(Descriptors); ++I)
    if (Descriptors[I - 1].Opcode >= Descriptors[I].Opcode)
      return false;
  return true;
}
static_assert(isAscending(), "descriptors must ascend by opcode");

} // namespace

extern "C" const VarnexInputInstDesc *
DXMVarnexGetInputInstDesc(uint32_t Opcode) {
  const VarnexInputInstDesc *End = std::end(Descriptors);
  const VarnexInputInstDesc *It = std::lower_bound(
      std::begin(Descriptors), End, Opcode,
      [](const VarnexInputInstDesc &D, uint32_t Op) { return D.Opcode < Op; });
  return It != End && It->Opcode == Opcode ? It : nullptr;
}

extern "C" const char *DXMVarnexGetOpcodeName(uint32_t Opcode) {
  const VarnexInputInstDesc *Desc = DXMVarnexGetInputInstDesc(Opcode);
  return Desc ? Desc->Name : nullptr;
}

extern "C" const VarnexInputInstDesc *zrcStandInDescriptors(uint32_t *Count) {
  if (Count)
    *Count = static_cast<uint32_t>(std::size(Descriptors));
  return Descriptors;
}
