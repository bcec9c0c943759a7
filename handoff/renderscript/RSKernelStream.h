//===- RSKernelStream.h - The kernel stream a RenderScript compile writes -===//
//
// A RenderScript compile hands its driver one stream: a header that binds
// it to the driver build, the module records the driver binds allocations
// and schedules launches with, one record per compiled kernel and the
// script's globals last. Integers are u32 little-endian, strings a u32 byte
// count and the bytes, with no padding anywhere.
//
// Every writer answers false, with its message logged, for an input it
// cannot take; the compile then fails and its caller discards the stream,
// which is written front to back and never patched.
//
//===----------------------------------------------------------------------===//

#ifndef VX_HANDOFF_RENDERSCRIPT_RSKERNELSTREAM_H
#define VX_HANDOFF_RENDERSCRIPT_RSKERNELSTREAM_H

#include "generator/ComputeGlobal.h"

#include <cstdint>
#include <set>
#include <vector>

struct VarnexKernelRecord;
struct VarnexConstantRecord;
struct VarnexConstantBufferDesc;

namespace llvm {
class Module;
class raw_ostream;
} // namespace llvm

namespace zeved {

class StreamWriter {
public:
  explicit StreamWriter(llvm::raw_ostream *OS) : OS(OS) {}
  void WriteBytes(const unsigned char *Data, unsigned long N);
  void WriteString(const char *Text);
  void WriteU8(uint8_t V) { WriteBytes(&V, 1); }
  void WriteU16(uint16_t V);
  void WriteU32(uint32_t V);
  void WriteF32(float V);

private:
  llvm::raw_ostream *OS;
};

// The checksum library that signs the header; null restores the default,
// "libZEVED.sha1.so".
void SetChecksumLibrary(const char *Path);
const char *GetChecksumLibrary();
// The 20 signature bytes the header carries: the library's, or zeros with
// the reason logged when it cannot be used.
void ReadDriverSignature(uint8_t Signature[20]);

} // namespace zeved

// The build identification the header carries.
extern const char *const RSStreamBuildIdentification;

// Module records, in the order the generator writes them.
bool WriteRSStreamHeader(uint32_t KernelCount, uint32_t Mode,
                         llvm::raw_ostream *OS);
bool WriteGlobalRuntimeInfo(const llvm::Module &M, llvm::raw_ostream *OS);
bool WriteWorkGroupShapeTable(llvm::raw_ostream *OS);
bool WriteExportCounts(const llvm::Module &M, llvm::raw_ostream *OS,
                       bool RuntimeInfo);
bool WriteGlobalUsages(const llvm::Module &M, llvm::raw_ostream *OS,
                       bool RuntimeInfo);
bool WriteComputeGlobals(const llvm::ComputeGlobalMap &Globals,
                         llvm::raw_ostream *OS, bool RuntimeInfo);

// One entry of a kernel's constant table in the stream.
struct StreamConstantEntry {
  uint32_t Words[5];
};

enum StreamConstantKind : uint32_t {
  SCK_Static = 0,
  SCK_RuntimeConstant = 1,
  SCK_ProgramOffset = 2,
  SCK_WorkGroupConstant = 3,
  SCK_SamplerState = 5,
  SCK_ImageState = 6,
  SCK_ConstantBufferBase = 7,
  SCK_TemporaryBufferBase = 8,
  SCK_AllocationField = 9,
  SCK_PointerGlobal = 11,
  SCK_Unused = 12,
};

constexpr uint32_t StreamWordFiller = 0xFBFBFBFBu;
constexpr uint32_t StreamValueFiller = 0xFCFCFCFCu;
constexpr uint32_t StreamRuntimeValue = 0xFAFAFAFAu;

// One of the kernel's two tables while it is built.
struct StreamConstantTable {
  StreamConstantEntry *Entries = nullptr; // N, malloc'd
  uint32_t *Values = nullptr;             // N, malloc'd
  uint32_t N = 0;
  std::vector<uint32_t> SharedIndices;
  std::set<uint32_t> ImplicitSamplers;
  bool Processed = false;
  const VarnexKernelRecord *Kernel = nullptr;
  const llvm::ComputeGlobalMap *Globals = nullptr;
};

// The builders: each fills the entries its records name, false with its
// message logged for a record it cannot take.
bool DumpWorkGroupConstants(StreamConstantTable &T,
                            const VarnexConstantRecord *Records,
                            uint32_t Count);
bool DumpDynamicConstants(StreamConstantTable &T,
                          const VarnexConstantRecord *Records, uint32_t Count);
bool DumpStaticConstants(StreamConstantTable &T,
                         const VarnexConstantRecord *Records, uint32_t Count,
                         uint32_t Buffer);
bool DumpImageStateConstants(StreamConstantTable &T,
                             const VarnexConstantRecord *Records,
                             uint32_t Count);
bool DumpSamplerStateConstants(StreamConstantTable &T,
                               const VarnexConstantRecord *Records,
                               uint32_t Count);
bool DumpZRCConstants(StreamConstantTable &T,
                      const VarnexConstantRecord *Records, uint32_t Count,
                      const VarnexConstantBufferDesc *Layout);
// "RSA_Pointer" to "RSA_Stride" for fields 0 to 5, null for any other.
const char *RSAFieldName(uint32_t Field);

bool WriteConstantTable(const StreamConstantTable &T, zeved::StreamWriter &W);
bool RSSerialiseKernel(const llvm::ComputeGlobalMap &Globals,
                       const VarnexKernelRecord &K, zeved::StreamWriter &W);
bool RSSerialiseKernelToStream(const llvm::ComputeGlobalMap &Globals,
                               const VarnexKernelRecord &K,
                               llvm::raw_ostream *OS);

#endif
