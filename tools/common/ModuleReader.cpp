//===- ModuleReader.cpp - Read a module so that no input ends the process -===//
//
// LLVM 14's bitcode reader calls report_fatal_error on some malformed
// streams ("Invalid abbrev number", "Invalid encoding", a bad data layout)
// and sizes some allocations by a field of the file (an attribute index, a
// type or block count), so a few changed bytes can ask for gigabytes. A
// fatal error cannot return to the reader, and unwinding out of it by a jump
// would leave the half-built module and the context's tables behind, so
// the first read happens in a child process: there a fatal-error handler
// sends the reason back and leaves, a memory limit turns an oversized
// request into a message, an alarm ends a reader that does not finish, and
// a crash is only the child's. The parent then reads the file itself.
//
//===----------------------------------------------------------------------===//

#include "ModuleReader.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/LLVMBitCodes.h"
#include "llvm/Bitstream/BitstreamReader.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace llvm;

namespace {
constexpr uint64_t MaxInputBytes = 256ull << 20;
// What the child's reader may map beyond what the tool held at the fork.
constexpr uint64_t ReaderMemoryBytes = 4ull << 30;
constexpr unsigned ReaderSeconds = 120;
constexpr unsigned MaxBlockDepth = 64;
// Attribute indices: 0 the return value, then the parameters, ~0U the
// function.
constexpr uint64_t MaxAttributeIndex = 1u << 16;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

int MessageFD = -1;

[[noreturn]] void leaveWith(const char *Reason) {
  size_t Length = strlen(Reason);
  while (Length) {
    ssize_t N = write(MessageFD, Reason, Length);
    if (N <= 0 && errno != EINTR)
      break;
    if (N > 0) {
      Reason += N;
      Length -= N;
    }
  }
  _exit(1);
}

void onFatalError(void *, const char *Reason, bool) { leaveWith(Reason); }
void onOutOfMemory() { leaveWith("out of memory"); }

// The counts that size an allocation are checked against what the stream
// could hold: no stream of B bits describes more than B types or blocks.
Error checkRecord(unsigned BlockID, unsigned Code,
                  const SmallVectorImpl<uint64_t> &Record, uint64_t Bits) {
  auto Refuse = [](const char *What) {
    return createStringError(inconvertibleErrorCode(), What);
  };
  if (BlockID == bitc::PARAMATTR_GROUP_BLOCK_ID &&
      Code == bitc::PARAMATTR_GRP_CODE_ENTRY && Record.size() >= 2 &&
      Record[1] != ~0u && Record[1] > MaxAttributeIndex)
    return Refuse("attribute group index out of range");
  if (BlockID == bitc::TYPE_BLOCK_ID_NEW && Code == bitc::TYPE_CODE_NUMENTRY &&
      !Record.empty() && Record[0] > Bits)
    return Refuse("type count larger than the stream");
  if (BlockID == bitc::FUNCTION_BLOCK_ID &&
      Code == bitc::FUNC_CODE_DECLAREBLOCKS && !Record.empty() &&
      Record[0] > Bits)
    return Refuse("basic block count larger than the stream");
  return Error::success();
}

Error walkBlock(BitstreamCursor &Cursor, unsigned BlockID, unsigned Depth,
                BitstreamBlockInfo &Info, uint64_t Bits) {
  if (Depth > MaxBlockDepth)
    return createStringError(inconvertibleErrorCode(),
                             "blocks nested too deeply");
  SmallVector<uint64_t, 64> Record;
  while (true) {
    Expected<BitstreamEntry> Entry = Cursor.advance();
    if (!Entry)
      return Entry.takeError();
    switch (Entry->Kind) {
    case BitstreamEntry::Error:
      return createStringError(inconvertibleErrorCode(), "malformed block");
    case BitstreamEntry::EndBlock:
      return Error::success();
    case BitstreamEntry::SubBlock:
      if (Entry->ID == bitc::BLOCKINFO_BLOCK_ID) {
        Expected<Optional<BitstreamBlockInfo>> New =
            Cursor.ReadBlockInfoBlock();
        if (!New)
          return New.takeError();
        if (!*New)
          return createStringError(inconvertibleErrorCode(),
                                   "malformed block information");
        Info = std::move(**New);
        continue;
      }
      if (Error E = Cursor.EnterSubBlock(Entry->ID))
        return E;
      if (Error E = walkBlock(Cursor, Entry->ID, Depth + 1, Info, Bits))
        return E;
      continue;
    case BitstreamEntry::Record: {
      Record.clear();
      StringRef Blob;
      Expected<unsigned> Code = Cursor.readRecord(Entry->ID, Record, &Blob);
      if (!Code)
        return Code.takeError();
      if (Error E = checkRecord(BlockID, *Code, Record, Bits))
        return E;
      continue;
    }
    }
  }
}

// Walks every block of a bitcode file, reading each record as the reader
// will, before the reader runs.
Error walkBitcode(MemoryBufferRef Buffer) {
  const auto *Start =
      reinterpret_cast<const unsigned char *>(Buffer.getBufferStart());
  const auto *End = Start + Buffer.getBufferSize();
  if (isBitcodeWrapper(Start, End) &&
      SkipBitcodeWrapperHeader(Start, End, /*VerifyBufferSize=*/true))
    return createStringError(inconvertibleErrorCode(),
                             "invalid bitcode wrapper header");
  BitstreamCursor Cursor(ArrayRef<uint8_t>(Start, End));
  for (unsigned I = 0; I < 4; ++I)
    if (Expected<SimpleBitstreamCursor::word_t> Byte = Cursor.Read(8); !Byte)
      return Byte.takeError();
  BitstreamBlockInfo Info;
  Cursor.setBlockInfo(&Info);
  uint64_t Bits = uint64_t(End - Start) * 8;
  // Top level: blocks until the end, or until the padding after the last.
  while (!Cursor.AtEndOfStream()) {
    Expected<unsigned> Code = Cursor.ReadCode();
    if (!Code)
      return Code.takeError();
    if (*Code != bitc::ENTER_SUBBLOCK)
      break;
    Expected<unsigned> ID = Cursor.ReadSubBlockID();
    if (!ID)
      return ID.takeError();
    if (*ID == bitc::BLOCKINFO_BLOCK_ID) {
      Expected<Optional<BitstreamBlockInfo>> New = Cursor.ReadBlockInfoBlock();
      if (!New)
        return New.takeError();
      if (*New)
        Info = std::move(**New);
      continue;
    }
    if (Error E = Cursor.EnterSubBlock(*ID))
      return E;
    if (Error E = walkBlock(Cursor, *ID, 1, Info, Bits))
      return E;
  }
  return Error::success();
}

// Bounds what the child may map, unless the sanitizer's own reservations
// make an address-space limit meaningless.
void limitChild() {
  alarm(ReaderSeconds);
  if (UnderAddressSanitizer)
    return;
  unsigned long long Pages = 0;
  if (FILE *Statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(Statm, "%llu", &Pages) != 1)
      Pages = 0;
    fclose(Statm);
  }
  rlim_t Limit = Pages * sysconf(_SC_PAGESIZE) + ReaderMemoryBytes;
  struct rlimit R = {Limit, Limit};
  setrlimit(RLIMIT_AS, &R);
}

[[noreturn]] void readInChild(MemoryBufferRef Buffer) {
  install_fatal_error_handler(onFatalError, nullptr);
  install_bad_alloc_error_handler(onFatalError, nullptr);
  std::set_new_handler(onOutOfMemory);
  limitChild();
  if (isBitcode(
          reinterpret_cast<const unsigned char *>(Buffer.getBufferStart()),
          reinterpret_cast<const unsigned char *>(Buffer.getBufferEnd())))
    if (Error E = walkBitcode(Buffer))
      leaveWith(toString(std::move(E)).c_str());
  LLVMContext Context;
  SMDiagnostic Diag;
  if (!parseIR(Buffer, Diag, Context)) {
    std::string Text;
    raw_string_ostream OS(Text);
    if (Diag.getLineNo() > 0)
      OS << Diag.getLineNo() << ":" << Diag.getColumnNo() + 1 << ": ";
    OS << Diag.getMessage();
    leaveWith(OS.str().c_str());
  }
  _exit(0);
}

// Reads the buffer in a child; true when it read cleanly, else the reason.
bool readsCleanly(MemoryBufferRef Buffer, std::string &Reason) {
  int Pipe[2];
  if (pipe(Pipe) != 0) {
    Reason = "cannot make a pipe";
    return false;
  }
  fflush(nullptr);
  pid_t Child = fork();
  if (Child < 0) {
    close(Pipe[0]);
    close(Pipe[1]);
    Reason = "cannot start the reader";
    return false;
  }
  if (Child == 0) {
    close(Pipe[0]);
    MessageFD = Pipe[1];
    readInChild(Buffer);
  }
  close(Pipe[1]);
  char Chunk[512];
  for (ssize_t N; (N = read(Pipe[0], Chunk, sizeof(Chunk))) != 0;)
    if (N > 0)
      Reason.append(Chunk, N);
    else if (errno != EINTR)
      break;
  close(Pipe[0]);
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR)
    ;
  if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
    return true;
  if (WIFSIGNALED(Status))
    Reason = WTERMSIG(Status) == SIGALRM
                 ? "the reader took longer than " +
                       std::to_string(ReaderSeconds) + " s"
                 : "the reader stopped on signal " +
                       std::to_string(WTERMSIG(Status));
  else if (Reason.empty())
    Reason = "the reader failed";
  return false;
}
} // namespace

std::unique_ptr<Module>
vxtools::readModule(StringRef Path, LLVMContext &Context, std::string &Error) {
  ErrorOr<std::unique_ptr<MemoryBuffer>> File =
      MemoryBuffer::getFileOrSTDIN(Path, /*IsText=*/false,
                                   /*RequiresNullTerminator=*/true);
  if (!File) {
    Error = "cannot read " + Path.str() + ": " + File.getError().message();
    return nullptr;
  }
  MemoryBufferRef Buffer = (*File)->getMemBufferRef();
  if (Buffer.getBufferSize() > MaxInputBytes) {
    Error = Path.str() + ": larger than " +
            std::to_string(MaxInputBytes >> 20) + " MiB";
    return nullptr;
  }
  std::string Reason;
  if (!readsCleanly(Buffer, Reason)) {
    Error = Path.str() + ": " + Reason;
    return nullptr;
  }
  SMDiagnostic Diag;
  std::unique_ptr<Module> M = parseIR(Buffer, Diag, Context);
  if (!M) {
    Error = Path.str() + ": " + Diag.getMessage().str();
    return nullptr;
  }
  std::string Broken;
  raw_string_ostream OS(Broken);
  if (verifyModule(*M, &OS)) {
    OS.flush();
    StringRef First = StringRef(Broken).trim().split('\n').first;
    Error = Path.str() + ": the module does not verify: " + First.str();
    return nullptr;
  }
  return M;
}
