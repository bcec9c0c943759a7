//===- RSModuleRecords.cpp - The module-wide records of the kernel stream -===//
//
// What the driver needs of the script before any kernel: the allocations it
// knows of, the launch shapes it may choose, the exports it binds and which
// globals each export uses; the globals follow the kernels.
//
//===----------------------------------------------------------------------===//

#include "handoff/renderscript/RSKernelStream.h"

#include "LogMessage.h"
#include "utility/TypeLayout.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// A list the module lacks counts as zero rows, the same as a list that is there but empty.
unsigned rowCount(const Module &M, StringRef List) {
  const NamedMDNode *N = M.getNamedMetadata(List);
  return N ? N->getNumOperands() : 0;
}

// Null stands for a null row, an index past the row's end and an operand that is not a constant,
// so callers test one pointer instead of three conditions.
const Constant *rowOperand(const MDNode *Row, unsigned I) {
  if (!Row || I >= Row->getNumOperands())
    return nullptr;
  return mdconst::dyn_extract_or_null<Constant>(Row->getOperand(I));
}

// The low 32 bits of an integer operand; false for any other operand.
bool rowWord(const MDNode *Row, unsigned I, uint32_t &Word) {
  const auto *C = dyn_cast_or_null<ConstantInt>(rowOperand(Row, I));
  // The width test comes first because getZExtValue() can only return values that fit in 64 bits.
  // An i64 of 0x100000002 passes and is cut to 2; an i8 of -1 is zero-extended to 255.
  if (!C || C->getBitWidth() > 64)
    return false;
  Word = static_cast<uint32_t>(C->getZExtValue());
  return true;
}

// One export's usages: (global index, flags) pairs.
struct UsageEntry {
  std::vector<std::pair<uint32_t, uint32_t>> Pairs;
};

struct GlobalUsageInfo {
  std::vector<UsageEntry> Functions;
  std::vector<UsageEntry> Foreach;
  std::vector<uint8_t> Relaxed;
};

bool readUsageRow(const MDNode *Row, UsageEntry &E) {
  // The division rounds down, so a row of five operands gives two pairs and the fifth is not read.
  // A null row gives no pairs and still succeeds.
  unsigned N = Row ? Row->getNumOperands() / 2 : 0;
  for (unsigned I = 0; I < N; ++I) {
    uint32_t Index, Flags;
    if (!rowWord(Row, 2 * I, Index) || !rowWord(Row, 2 * I + 1, Flags))
      return false;
    E.Pairs.emplace_back(Index, Flags);
  }
  return true;
}

// Collects the usages without writing anything. A missing list leaves its vector empty, which is
// later written as a count of zero; an unreadable pair returns false with Info partly filled, so
// the caller must then drop Info.
bool buildGlobalUsageInfo(const Module &M, GlobalUsageInfo &Info) {
  if (const NamedMDNode *L =
          M.getNamedMetadata("#rs_export_func_global_usages"))
    for (const MDNode *Row : L->operands()) {
      Info.Functions.emplace_back();
      if (!readUsageRow(Row, Info.Functions.back()))
        return false;
    }
  const NamedMDNode *Relax =
      M.getNamedMetadata("#rs_export_foreach_func_relax_status");
  if (const NamedMDNode *L =
          M.getNamedMetadata("#rs_export_foreach_func_global_usages"))
    for (unsigned R = 0; R < L->getNumOperands(); ++R) {
      Info.Foreach.emplace_back();
      if (!readUsageRow(L->getOperand(R), Info.Foreach.back()))
        return false;
      uint32_t Flag = 0;
      // Row R of the relax list belongs to row R of the usages list by position alone. A missing
      // list, one that is too short or an operand that is not an integer means "not relaxed" and
      // does not fail the build.
      bool Relaxed = Relax && R < Relax->getNumOperands() &&
                     rowWord(Relax->getOperand(R), 0, Flag) && Flag != 0;
      Info.Relaxed.push_back(Relaxed ? 1 : 0);
    }
  return true;
}

void writeUsageEntry(zeved::StreamWriter &W, const UsageEntry &E) {
  W.WriteU32(static_cast<uint32_t>(E.Pairs.size()));
  for (const auto &P : E.Pairs) {
    W.WriteU32(P.first);
    W.WriteU32(P.second);
  }
}

// Writes the function count and its entries, then the foreach count and its entries, where each
// foreach entry has its relaxed byte in front. With nothing collected this comes to two zero
// words.
bool SerialiseGlobalUsageInfo(const GlobalUsageInfo &Info,
                              llvm::raw_ostream *OS) {
  zeved::StreamWriter W(OS);
  W.WriteU32(static_cast<uint32_t>(Info.Functions.size()));
  for (const UsageEntry &E : Info.Functions)
    writeUsageEntry(W, E);
  W.WriteU32(static_cast<uint32_t>(Info.Foreach.size()));
  for (size_t I = 0; I < Info.Foreach.size(); ++I) {
    W.WriteU8(Info.Relaxed[I]);
    writeUsageEntry(W, Info.Foreach[I]);
  }
  return true;
}

} // namespace

bool WriteGlobalRuntimeInfo(const Module &M, llvm::raw_ostream *OS) {
  zeved::StreamWriter W(OS);
  const NamedMDNode *L = M.getNamedMetadata("#rs_global_runtime_info");
  if (!L) {
    // The section is never left out: without the metadata its row count is still written, as zero.
    W.WriteU32(0);
    return true;
  }
  // Every row is read before anything is written, so that a broken row
  // leaves no half-written section behind it.
  struct Row {
    uint32_t Words[9]; // index, dimensions, strides, flags
    uint32_t ElementSize;
  };
  std::vector<Row> Rows;
  for (const MDNode *N : L->operands()) {
    Row R;
    // Only the type of operand 1 is used, for the element size below. It must still be a constant,
    // or the row is rejected.
    const Constant *Element = rowOperand(N, 1);
    bool Good = Element && rowWord(N, 0, R.Words[0]);
    // Operand 1 has no place in Words, so later operands move down by one: operand 2 lands in
    // Words[1] and operand 9 in Words[8]. A row with fewer than ten operands fails here or on the
    // line above, as rowWord() refuses an index past the end.
    for (unsigned I = 2; Good && I < 10; ++I)
      Good = rowWord(N, I, R.Words[I - 1]);
    if (!Good) {
      LogMessage(VX_LOG_ERROR, "Malformed \"#rs_global_runtime_info\" row.");
      return false;
    }
    R.ElementSize = Utility::GetByteSizeOfType(Element->getType());
    Rows.push_back(R);
  }
  W.WriteU32(static_cast<uint32_t>(Rows.size()));
  for (const Row &R : Rows) {
    // The stream's order differs from the metadata's, as the element size follows the index
    // directly. A row takes 31 bytes: two words, five more words, then three flags cut to one byte
    // of 0 or 1.
    W.WriteU32(R.Words[0]);
    W.WriteU32(R.ElementSize);
    for (unsigned I = 1; I < 6; ++I)
      W.WriteU32(R.Words[I]);
    for (unsigned I = 6; I < 9; ++I)
      W.WriteU8(R.Words[I] != 0);
  }
  return true;
}

bool WriteWorkGroupShapeTable(llvm::raw_ostream *OS) {
  zeved::StreamWriter W(OS);
  // Three zero words come before the shapes, and no count of the shapes is written.
  for (unsigned I = 0; I < 3; ++I)
    W.WriteU32(0);
  for (uint32_t Y = 1; Y <= 512; Y *= 2)
    for (uint32_t X = 1; X <= 512; X *= 2) {
      // Of the power-of-two pairs only those with a product of at most 128 are kept: 128 by 1
      // stays, 128 by 2 goes. That leaves 8 + 7 + ... + 1 = 36 shapes of 20 bytes, X changing
      // fastest. Changing a limit changes the section's length with nothing in the stream to show
      // it.
      if (X * Y > 128)
        continue;
      W.WriteU32(X);
      W.WriteU32(Y);
      W.WriteU32(1);
      W.WriteU32(0);
      W.WriteF32(0.0f);
    }
  return true;
}

bool WriteExportCounts(const Module &M, llvm::raw_ostream *OS,
                       bool RuntimeInfo) {
  zeved::StreamWriter W(OS);
  W.WriteU32(rowCount(M, "#rs_export_foreach_name"));
  // The foreach count above is written in both modes. Here the two zeros take the place of the
  // variable count and the extra-variable count, so the fields keep their positions.
  if (RuntimeInfo) {
    W.WriteU32(0);
    W.WriteU32(0);
    return true;
  }
  W.WriteU32(rowCount(M, "#rs_export_var"));
  const NamedMDNode *Extra = M.getNamedMetadata("#rs_extra_export_var");
  W.WriteU32(Extra ? Extra->getNumOperands() : 0);
  for (unsigned I = 0; Extra && I < Extra->getNumOperands(); ++I) {
    const MDNode *Row = Extra->getOperand(I);
    // A row without a string in its first operand is still written, as an empty name, so that the
    // number of names matches the count already in the stream.
    const auto *S = Row && Row->getNumOperands()
                        ? dyn_cast_or_null<MDString>(Row->getOperand(0))
                        : nullptr;
    std::string Name = S ? S->getString().str() : std::string();
    W.WriteString(Name.c_str());
  }
  return true;
}

bool WriteGlobalUsages(const Module &M, llvm::raw_ostream *OS,
                       bool RuntimeInfo) {
  if (RuntimeInfo) {
    zeved::StreamWriter W(OS);
    // These are the function and foreach counts that SerialiseGlobalUsageInfo() would write for
    // empty usages, so both modes share one layout.
    W.WriteU32(0);
    W.WriteU32(0);
    return true;
  }
  GlobalUsageInfo Info;
  // Reading ends before writing starts, so an unreadable row leaves nothing of this section in the
  // stream.
  if (!buildGlobalUsageInfo(M, Info) || !SerialiseGlobalUsageInfo(Info, OS)) {
    LogMessage(VX_LOG_ERROR, "Unable to serialise globals info.");
    return false;
  }
  return true;
}

bool WriteComputeGlobals(const ComputeGlobalMap &Globals, llvm::raw_ostream *OS,
                         bool RuntimeInfo) {
  zeved::StreamWriter W(OS);
  if (RuntimeInfo) {
    W.WriteU32(0);
    return true;
  }
  W.WriteU32(static_cast<uint32_t>(Globals.size()));
  // Records go out in the map's iteration order, and each entry must hold a non-null record.
  for (const auto &Entry : Globals) {
    const ComputeGlobal &G = *Entry.second;
    W.WriteString(G.Name);
    W.WriteU32(G.Kind);
    W.WriteU32(G.Index);
    W.WriteU32(G.ElementSize);
    W.WriteU32(G.ByteSize);
    W.WriteU8(G.NeedsSpilling ? 1 : 0);
    W.WriteU32(G.StringNumber);
    // ByteSize is written a second time here as the length of the data that follows; a zero length
    // means there is no initial data. InitialData must therefore hold at least ByteSize bytes.
    if (G.InitialData) {
      W.WriteU32(G.ByteSize);
      W.WriteBytes(G.InitialData, G.ByteSize);
    } else {
      W.WriteU32(0);
    }
  }
  return true;
}
