//===- RSSerialiseKernel.cpp - One compiled kernel in the kernel stream ---===//
//
// Everything the driver needs to launch the kernel without the compiler:
// its arguments and their roles, where the hardware expects its work-item
// inputs, the hardware code, and for every constant register and memory
// slot what to load there.
//
//===----------------------------------------------------------------------===//

#include "handoff/renderscript/RSKernelStream.h"

#include "ComputeProgram.h"
#include "LogMessage.h"
#include "platform/zrc/zrc.h"

#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace llvm;

namespace {

// The buffers whose records fill a table, in the order they are read.
const uint32_t BuilderOrder[] = {VX_CONSTBUFFERID_DYNAMIC_CONSTS_1,
                                 VX_CONSTBUFFERID_DYNAMIC_CONSTS_2,
                                 VX_CONSTBUFFERID_STATIC_CONSTS,
                                 VX_CONSTBUFFERID_IMG_STATE,
                                 VX_CONSTBUFFERID_TEX_STATE,
                                 VX_CONSTBUFFERID_ZRC_CONSTS,
                                 VX_CONSTBUFFERID_COUNT};

// Of the ids in BuilderOrder, the static constants and VX_CONSTBUFFERID_COUNT both reach the
// default case, which passes the id on to the builder. Only the ZRC builder is given the
// descriptors of all the buffers.
bool runBuilder(StreamConstantTable &T, uint32_t Buffer,
                const VarnexConstantRecord *Records, uint32_t Count,
                const VarnexConstantBufferDesc *Layout) {
  switch (Buffer) {
  case VX_CONSTBUFFERID_DYNAMIC_CONSTS_1:
    return DumpWorkGroupConstants(T, Records, Count);
  case VX_CONSTBUFFERID_DYNAMIC_CONSTS_2:
    return DumpDynamicConstants(T, Records, Count);
  case VX_CONSTBUFFERID_IMG_STATE:
    return DumpImageStateConstants(T, Records, Count);
  case VX_CONSTBUFFERID_TEX_STATE:
    return DumpSamplerStateConstants(T, Records, Count);
  case VX_CONSTBUFFERID_ZRC_CONSTS:
    return DumpZRCConstants(T, Records, Count, Layout);
  default:
    return DumpStaticConstants(T, Records, Count, Buffer);
  }
}

// Frees the table's arrays on every way out of writeTable(), early failures included. It holds a
// reference, so it must be declared after the table in order to be destroyed first. Each pointer
// must be null, which free() accepts, or come from malloc().
struct TableStorage {
  StreamConstantTable &T;
  ~TableStorage() {
    free(T.Entries);
    free(T.Values);
  }
};

// Builds one table (Memory: the memory records, else the register ones)
// and writes it; false with the reason logged.
bool writeTable(const ComputeGlobalMap &Globals, const VarnexKernelRecord &K,
                bool Memory, zeved::StreamWriter &W) {
  const char *Failure =
      Memory ? "Failed to process buffer for constant shareds within memory."
             : "Failed to process buffer for constant shareds within "
               "registers.";
  LogMessage(VX_LOG_TRACE,
             "Creating constant table information for function '%s' (%s).",
             K.Name ? K.Name : "", Memory ? "Memory" : "Registers");
  const VarnexConstantBufferLayout *Layout = K.HwOutput.ConstantLayout;
  StreamConstantTable T;
  TableStorage Storage{T};
  T.Kernel = &K;
  T.Globals = &Globals;
  // The sum is kept in 64 bits so that a total above 32 bits reaches the check below instead of
  // wrapping to a small table.
  uint64_t N = 0;
  if (Memory) {
    for (unsigned D = 0; Layout && D < VX_CONSTANT_LAYOUT_BUFFERS; ++D)
      N += Layout->Buffers[D].MemoryCount;
  } else {
    N = K.HwOutput.ConstantRegisterCount;
  }
  // The bound makes both the narrowing to T.N and the byte size of the entries fit in 32 bits. If
  // an entry took 16 bytes, for example, the largest N allowed would be 0x0FFFFFFF.
  if (N > 0xFFFFFFFFu / sizeof(StreamConstantEntry)) {
    LogMessage(VX_LOG_ERROR, "%s", Failure);
    return false;
  }
  T.N = static_cast<uint32_t>(N);
  if (T.N) {
    T.Values = static_cast<uint32_t *>(malloc(T.N * sizeof(uint32_t)));
    if (!T.Values) {
      LogMessage(VX_LOG_TRACE, "Failed to allocate constant table for data.");
      LogMessage(VX_LOG_ERROR, "%s", Failure);
      return false;
    }
    T.Entries = static_cast<StreamConstantEntry *>(
        malloc(T.N * sizeof(StreamConstantEntry)));
    if (!T.Entries) {
      LogMessage(VX_LOG_TRACE,
                 "Failed to allocate constant table for entries.");
      LogMessage(VX_LOG_ERROR, "%s", Failure);
      return false;
    }
    // The fill gives slots that no builder writes a fixed content: WriteConstantTable() writes out
    // every slot, and raw malloc() memory would make the stream differ from run to run. An
    // untouched value reads 0xFCFCFCFC.
    memset(T.Values, 0xFC, T.N * sizeof(uint32_t));
    memset(T.Entries, 0xFB, T.N * sizeof(StreamConstantEntry));
    // This has to follow the fill, which would overwrite it. An entry that no builder claims is
    // told by its first word; its other words keep the 0xFB bytes.
    for (uint32_t I = 0; I < T.N; ++I)
      T.Entries[I].Words[0] = SCK_Unused;
    LogMessage(VX_LOG_TRACE, "Created constant table of %d constants.", T.N);
    // Only the register table can get here without a layout, since its size comes from the
    // hardware output. For the memory table a missing layout leaves N at zero.
    if (!Layout) {
      LogMessage(VX_LOG_ERROR, "%s", Failure);
      return false;
    }
    for (uint32_t Buffer : BuilderOrder) {
      const VarnexConstantBufferDesc &D = Layout->Buffers[Buffer];
      uint32_t Count = Memory ? D.MemoryCount : D.RegisterCount;
      const VarnexConstantRecord *Records =
          Memory ? D.MemoryRecords : D.RegisterRecords;
      // An empty buffer is skipped before its records are looked at, so a null record pointer is
      // an error only when the count is not zero.
      if (!Count)
        continue;
      if (!Records || !runBuilder(T, Buffer, Records, Count, Layout->Buffers)) {
        LogMessage(VX_LOG_ERROR, "%s", Failure);
        return false;
      }
    }
  }
  // Reached only when every builder that ran has succeeded, or when the table is empty.
  T.Processed = true;
  return WriteConstantTable(T, W);
}

} // namespace

bool WriteConstantTable(const StreamConstantTable &T, zeved::StreamWriter &W) {
  W.WriteU32(T.N);
  // An empty table is this single zero word. The two list counts are left out as well, so a reader
  // must not look for them after a zero.
  if (T.N == 0)
    return true;
  for (uint32_t I = 0; I < T.N; ++I)
    for (uint32_t Word : T.Entries[I].Words)
      W.WriteU32(Word);
  for (uint32_t I = 0; I < T.N; ++I)
    W.WriteU32(T.Values[I]);
  W.WriteU32(static_cast<uint32_t>(T.SharedIndices.size()));
  for (uint32_t S : T.SharedIndices)
    W.WriteU32(S);
  W.WriteU32(static_cast<uint32_t>(T.ImplicitSamplers.size()));
  for (uint32_t S : T.ImplicitSamplers)
    W.WriteU32(S);
  return true;
}

bool RSSerialiseKernel(const ComputeGlobalMap &Globals,
                       const VarnexKernelRecord &K, zeved::StreamWriter &W) {
  // The binary and both tables are made before anything is written: a
  // failure then leaves no part of the record in the stream.
  uint32_t Size = DXMVarnexWriteHWBinary(nullptr, &K.HwOutput);
  // malloc(0) may return null, which would be taken for a lack of memory, so at least one byte is
  // asked for.
  unsigned char *Binary = static_cast<unsigned char *>(malloc(Size ? Size : 1));
  if (!Binary) {
    LogMessage(VX_LOG_ERROR,
               "Failed to allocate space for hardware shader (%u bytes)", Size);
    LogMessage(VX_LOG_ERROR, "Out of memory");
    return false;
  }
  // The first call, given no buffer, supplied the size; this one fills the buffer. K.HwOutput must
  // not change between the two.
  DXMVarnexWriteHWBinary(Binary, &K.HwOutput);

  std::string Tables;
  raw_string_ostream TablesOS(Tables);
  zeved::StreamWriter TableWriter(&TablesOS);
  // The register table comes first in the stream, then the memory table. If the first fails, the
  // second is not built.
  bool Ok = writeTable(Globals, K, /*Memory=*/false, TableWriter) &&
            writeTable(Globals, K, /*Memory=*/true, TableWriter);
  if (!Ok) {
    free(Binary);
    return false;
  }
  // Moves whatever the string stream still buffers into Tables, whose bytes are read directly
  // further down.
  TablesOS.flush();

  W.WriteString(K.Name);
  W.WriteU32(K.ArgumentCount);
  for (uint32_t I = 0; I < K.ArgumentCount && K.Arguments; ++I) {
    const VarnexKernelArgument &A = K.Arguments[I];
    W.WriteU8(A.IsPointer ? 1 : 0);
    W.WriteU8(A.IsByVal ? 1 : 0);
    W.WriteString(A.RSName);
    W.WriteU32(A.RSKind);
    W.WriteU32(A.RSRole);
  }
  // The registers are written as 16-bit fields with no count in front, so a change to
  // VX_SPECIAL_REGISTER_COUNT shifts every field after them.
  for (unsigned I = 0; I < VX_SPECIAL_REGISTER_COUNT; ++I)
    W.WriteU16(K.SpecialRegisters[I]);
  W.WriteU32(K.DispatchMode);
  // WriteBytes() adds no length, so unlike the strings around it the binary goes out without a
  // size field.
  W.WriteBytes(Binary, Size);
  free(Binary);
  W.WriteString(K.RSCompileLog);
  W.WriteU32(K.RSForEachSignature);
  W.WriteU32(K.RSForEachIndex);
  W.WriteU8(K.RSUsesPrintf ? 1 : 0);
  W.WriteU8(K.RSUsesRsDebug ? 1 : 0);
  W.WriteU32(K.RSDebugWord);
  // The tables are already encoded, so their bytes are copied as they are. No total length is
  // needed in front, because each table starts with its own slot count.
  W.WriteBytes(reinterpret_cast<const unsigned char *>(Tables.data()),
               Tables.size());
  return true;
}

bool RSSerialiseKernelToStream(const ComputeGlobalMap &Globals,
                               const VarnexKernelRecord &K,
                               llvm::raw_ostream *OS) {
  zeved::StreamWriter W(OS);
  return RSSerialiseKernel(Globals, K, W);
}
