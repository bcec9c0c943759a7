//===- GLEntryReader.cpp - A graphics entry record read from its bytes ----===//

#include "GLEntryReader.h"

#include <cstring>

using namespace vxtools;

namespace {
// Byte offsets into the record, then the strides of the two arrays it points to. Changing the
// record's layout means changing these and the literal offsets in readGLEntryRecord.
enum : size_t {
  NameAt = 0,
  CountAt = 8,
  GlobalsAt = 16,
  AS11EndAt = 3632,
  ReturnIndexAt = 3656,
  InstructionsAt = 3728,
  LayoutCountAt = 5300,
  LayoutAt = 5304,
  GlobalEntrySize = 88,
  LayoutEntrySize = 16,
};

// Copying the bytes avoids any demand on alignment or on the type behind P; the value is in host
// byte order.
uint32_t word(const uint8_t *P, size_t At) {
  uint32_t V;
  memcpy(&V, P + At, 4);
  return V;
}

// Reads an address as wide as the host's pointers, so it can be followed only in the process where
// the record was filled.
const uint8_t *pointer(const uint8_t *P, size_t At) {
  const uint8_t *V;
  memcpy(&V, P + At, sizeof(V));
  return V;
}

// The range is half open: From is tested, To is not.
bool zero(const uint8_t *P, size_t From, size_t To) {
  for (size_t K = From; K < To; ++K)
    if (P[K])
      return false;
  return true;
}
} // namespace

// Names and entries are copied into the view, so it stays usable after the record is freed.
GLEntryView vxtools::readGLEntryRecord(const void *Record) {
  const auto *R = static_cast<const uint8_t *>(Record);
  GLEntryView E;
  if (const uint8_t *Name = pointer(R, NameAt))
    E.Name = reinterpret_cast<const char *>(Name);
  E.AddressSpace11End = word(R, AS11EndAt);
  E.EntryReturnIndex = word(R, ReturnIndexAt);
  E.HasInstructions = pointer(R, InstructionsAt) != nullptr;

  const uint8_t *Globals = pointer(R, GlobalsAt);
  // A null array is read as empty, whatever its count says.
  for (uint32_t K = 0, N = word(R, CountAt); Globals && K < N; ++K) {
    // Entries lie 88 bytes apart, so entry 2 starts at byte 176.
    const uint8_t *G = Globals + K * GlobalEntrySize;
    GLGlobalView V;
    if (const uint8_t *Name = pointer(G, 32))
      V.Name = reinterpret_cast<const char *>(Name);
    V.Qualifier = word(G, 40);
    V.RegisterType = word(G, 44);
    V.Register = word(G, 48);
    V.ArraySize = word(G, 52);
    V.Components = word(G, 56);
    V.Components2 = word(G, 60);
    V.StartComponent = word(G, 64);
    V.SamplerFlags = word(G, 76);
    V.Qualifier2 = word(G, 80);
    // These ranges are the gaps between the fields read above: the name fills 32 to 39, words fill
    // 40 to 67 and 76 to 83, and 88 ends the entry.
    V.ReservedZero = zero(G, 0, 32) && zero(G, 68, 76) && zero(G, 84, 88);
    E.Globals.push_back(V);
  }
  const uint8_t *Layout = pointer(R, LayoutAt);
  for (uint32_t K = 0, N = word(R, LayoutCountAt); Layout && K < N; ++K) {
    const uint8_t *L = Layout + K * LayoutEntrySize;
    E.InputLayout.push_back({word(L, 0), word(L, 4), word(L, 8), word(L, 12)});
  }
  return E;
}

void vxtools::printGLEntryRecord(llvm::raw_ostream &OS, const GLEntryView &E) {
  OS << "entry " << E.Name << ": " << E.Globals.size() << " globals, "
     << E.InputLayout.size() << " input layout entries, return index "
     << E.EntryReturnIndex << ", address-space-11 end " << E.AddressSpace11End
     << "\n";
  for (const GLGlobalView &G : E.Globals) {
    OS << "  global " << G.Name << ": register type " << G.RegisterType
       << ", register " << G.Register << ", qualifier " << G.Qualifier
       << ", array " << G.ArraySize << ", components " << G.Components
       << ", start " << G.StartComponent << ", sampler flags "
       << G.SamplerFlags;
    // The component count and the qualifier are each stored twice in an entry. A mismatch, or a
    // nonzero byte in the gaps, marks the line but does not stop the printing.
    if (G.Components2 != G.Components || G.Qualifier2 != G.Qualifier ||
        !G.ReservedZero)
      OS << " (inconsistent)";
    OS << "\n";
  }
  for (const GLInputLayoutView &L : E.InputLayout)
    OS << "  input layout " << L.Index << " " << L.Second << " " << L.Third
       << " " << L.Fourth << "\n";
}
