//===- ZrcTestSupport.h - Hand-built streams and a logging context --------===//

#ifndef VX_TEST_UNIT_ZRC_ZRCTESTSUPPORT_H
#define VX_TEST_UNIT_ZRC_ZRCTESTSUPPORT_H

#include "platform/zrc/zrc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zrctest {

// Register types and formats the streams below use.
enum : uint32_t {
  RtTemp = 0,
  RtBank = 3,
  RtSampler = 4,
  RtLabel = 13,
  RtImmediate = 22,
  RtImage = 27,
  RtMemory = 28
};
enum : uint32_t { F32 = 0, S32 = 4, U32 = 5 };
// Three bits select each component, with x's selector lowest: XYZW is 0 + (1 << 3) + (2 << 6) + (3
// << 9) = 1672, and YYYY is 1 + 8 + 64 + 512 = 585.
enum : uint16_t { XXXX = 0, YYYY = 585, ZZZZ = 1170, XYXY = 520, XYZW = 1672 };

struct Operand {
  uint32_t Type = RtTemp;
  uint32_t Register = 0;
  uint32_t Format = 0;
  uint16_t Swizzle = XYZW;
  uint32_t Qualifier = 0;
  bool Indexed = false;
  uint32_t IndexRegister = 0;
  // For temp(0, XXXX) in F32 this 1 is the only nonzero value fill writes, and so all that sets
  // the operand apart from an empty one.
  uint32_t Width = 1;
};

inline Operand temp(uint32_t R, uint16_t Swz = XYZW, uint32_t Fmt = F32) {
  Operand O;
  O.Register = R;
  O.Swizzle = Swz;
  O.Format = Fmt;
  return O;
}
// The value's bits travel in the register field, so a float is passed as its pattern: 0x3E800000
// with F32 is 0.25.
inline Operand imm(uint32_t V, uint32_t Fmt = U32) {
  Operand O;
  O.Type = RtImmediate;
  O.Register = V;
  O.Swizzle = XXXX;
  O.Format = Fmt;
  return O;
}
inline Operand label(uint32_t R) {
  Operand O;
  O.Type = RtLabel;
  O.Register = R;
  O.Swizzle = XXXX;
  O.Format = U32;
  return O;
}
inline Operand bank(uint32_t Bank, uint32_t R, uint16_t Swz,
                    uint32_t Fmt = S32) {
  Operand O;
  O.Type = RtBank;
  O.Register = R;
  O.Swizzle = Swz;
  O.Format = Fmt;
  O.Qualifier = Bank;
  return O;
}

// An untyped operand gets format 0, since the library rejects a data format on an untyped opcode.
// Index fields are written only for indexed operands, so the target should start zeroed.
inline void fill(VarnexInputOperand &E, const Operand &O, bool Typed) {
  E.Register = O.Register;
  E.RegisterType = O.Type;
  E.Format = Typed ? O.Format : 0;
  E.Swizzle = O.Swizzle;
  E.Qualifier = O.Qualifier;
  E.ElementWidth = O.Width;
  if (O.Indexed) {
    E.IndexRegisterType = VX_INPUT_INDEX_REGISTER_TYPE;
    E.IndexRegister = O.IndexRegister;
  }
}

// Records in one calloc'd array, as the generator hands them over; formats
// are written only for the opcodes the descriptor table calls typed.
class Stream {
public:
  // The reference holds only until the next add, which may move the vector's records. Callers must
  // pass no more sources than Src has room for.
  VarnexInputInst &add(uint32_t Opcode, std::initializer_list<Operand> Srcs) {
    Records.emplace_back();
    VarnexInputInst &I = Records.back();
    memset(&I, 0, sizeof(I));
    I.Opcode = Opcode;
    unsigned K = 0;
    for (const Operand &S : Srcs)
      fill(I.Src[K++], S, typed(Opcode));
    return I;
  }
  VarnexInputInst &add(uint32_t Opcode, const Operand &Dest, uint8_t Mask,
                       std::initializer_list<Operand> Srcs) {
    VarnexInputInst &I = add(Opcode, Srcs);
    fill(I.Dest, Dest, typed(Opcode));
    // The mask shares the swizzle's low byte, so it must be set after fill: XYZW, 0x0688, with
    // mask 0xF becomes 0x060F.
    I.Dest.WriteMask = Mask;
    return I;
  }
  // An opcode without a descriptor, such as 999, counts as untyped.
  static bool typed(uint32_t Opcode) {
    const VarnexInputInstDesc *D = DXMVarnexGetInputInstDesc(Opcode);
    return D && (D->Flags & ZRC_DESC_TYPED);
  }

  // Links the records and returns the first; the storage stays owned here.
  VarnexInputInst *link() {
    // Allocates one zeroed record more than needed; it stays unlinked, as a target for broken
    // lists. Each call frees the previous copy, so earlier pointers die and edits made through
    // at() are lost.
    Storage.reset(static_cast<VarnexInputInst *>(
        calloc(Records.size() + 1, sizeof(VarnexInputInst))));
    memcpy(Storage.get(), Records.data(),
           Records.size() * sizeof(VarnexInputInst));
    for (size_t I = 0; I + 1 < Records.size(); ++I) {
      Storage.get()[I].Next = &Storage.get()[I + 1];
      Storage.get()[I + 1].Prev = &Storage.get()[I];
    }
    return Records.empty() ? nullptr : Storage.get();
  }
  // Valid only after link, for indices up to and including size(), which is the spare record.
  VarnexInputInst *at(size_t I) { return &Storage.get()[I]; }
  size_t size() const { return Records.size(); }

private:
  struct Free {
    void operator()(void *P) const { free(P); }
  };
  std::vector<VarnexInputInst> Records;
  std::unique_ptr<VarnexInputInst, Free> Storage;
};

// A kernel function: 133 on the kernel's own operand, a label, the body the
// caller adds, and a return.
inline void openKernel(Stream &S) {
  S.add(133, {label(0xFFFFFFFFu)});
  S.add(143, {label(0)});
}

// The callbacks callers pass to DXMVarnexCreateContext.
struct Log {
  std::vector<std::string> Lines;
  bool contains(const std::string &Text) const {
    for (const std::string &L : Lines)
      if (L.find(Text) != std::string::npos)
        return true;
    return false;
  }
};

inline void *allocZeroed(void *, uint32_t Size) { return calloc(1, Size); }
inline void freeMemory(void *, void *P) { free(P); }
// UserData must point to a Log. Text beyond 1023 characters is cut off.
inline void printToLog(void *UserData, const char *Fmt, ...) {
  char Buffer[1024];
  va_list Args;
  va_start(Args, Fmt);
  vsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
  va_end(Args);
  static_cast<Log *>(UserData)->Lines.push_back(Buffer);
}

// One compile as the hand-off runs it.
struct Compile {
  Log Messages;
  VarnexCompileOptions Options;
  VarnexHwOutput Output;
  uint32_t Result = ~0u;

  // Zeroing lets the destructor clean up even when run was never called or failed before producing
  // code.
  Compile() {
    memset(&Options, 0, sizeof(Options));
    memset(&Output, 0, sizeof(Output));
  }
  ~Compile() { DXMCleanupVarnexHw(nullptr, &Output); }

  uint32_t run(const VarnexInputInst *First,
               const VarnexStaticConstants *Statics = nullptr) {
    VarnexContext *Ctx = DXMVarnexCreateContext(
        nullptr, allocZeroed, freeMemory, &Messages, printToLog, nullptr,
        nullptr, nullptr, nullptr, nullptr);
    if (!Ctx)
      return Result = ~0u;
    Result = DXMVarnexCompileToHw(Ctx, First, Statics, &Options, &Output);
    // The output does not depend on the context and stays readable until it is cleaned up or
    // compiled into again.
    DXMVarnexDestroyContext(Ctx);
    return Result;
  }
};

} // namespace zrctest

#endif
