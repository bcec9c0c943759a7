//===- RSStreamHeader.cpp - The header that binds a stream to its driver --===//
//
// The driver refuses a stream whose signature is not its own build's, so
// the signature comes from the checksum library that ships with the driver.
// A library that cannot be used leaves zeros, and the compile goes on.
//
//===----------------------------------------------------------------------===//

#include "handoff/renderscript/RSKernelStream.h"

#include "LogMessage.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

const char *const RSStreamBuildIdentification = "vxwriter RenderScript 1";

namespace {
constexpr uint32_t SignatureSize = 20;
const char *const DefaultChecksumLibrary = "libZEVED.sha1.so";

std::mutex &settingMutex() {
  static std::mutex M;
  return M;
}
std::string &checksumLibrary() {
  static std::string Path = DefaultChecksumLibrary;
  return Path;
}
} // namespace

void zeved::SetChecksumLibrary(const char *Path) {
  std::lock_guard<std::mutex> Lock(settingMutex());
  checksumLibrary() = Path ? Path : DefaultChecksumLibrary;
}

const char *zeved::GetChecksumLibrary() {
  std::lock_guard<std::mutex> Lock(settingMutex());
  return checksumLibrary().c_str();
}

void zeved::ReadDriverSignature(uint8_t Signature[20]) {
  memset(Signature, 0, SignatureSize);
  std::string Path;
  {
    std::lock_guard<std::mutex> Lock(settingMutex());
    Path = checksumLibrary();
  }
  void *Library = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Library) {
    LogMessage(VX_LOG_ERROR, "Checksum library load failed.");
    return;
  }
  const auto *Size =
      static_cast<const uint32_t *>(dlsym(Library, "g_u32DriverSignatureSize"));
  const auto *Bytes = static_cast<const uint8_t *>(
      dlsym(Library, "g_au8DriverSignatureCombined"));
  // A size above the header's field would overrun it: such a library is
  // as unusable as one without the symbols.
  if (!Size || !Bytes || *Size > SignatureSize)
    LogMessage(VX_LOG_ERROR, "Incompatible checksum library.");
  else
    memcpy(Signature, Bytes, *Size);
  dlclose(Library);

  char Hex[2 * SignatureSize + 1];
  for (uint32_t I = 0; I < SignatureSize; ++I)
    snprintf(Hex + 2 * I, 3, "%02x", Signature[I]);
  LogMessage(VX_LOG_TRACE, "Inserting header signature: %s", Hex);
}

bool WriteRSStreamHeader(uint32_t KernelCount, uint32_t Mode,
                         llvm::raw_ostream *OS) {
  if (Mode != 1)
    return true;
  zeved::StreamWriter W(OS);
  static const unsigned char Magic[4] = {'R', 'S', 'C', ' '};
  W.WriteBytes(Magic, 4);
  W.WriteU32(SignatureSize);
  uint8_t Signature[SignatureSize];
  zeved::ReadDriverSignature(Signature);
  W.WriteBytes(Signature, SignatureSize);
  W.WriteString(RSStreamBuildIdentification);
  W.WriteU32(KernelCount);
  return true;
}
