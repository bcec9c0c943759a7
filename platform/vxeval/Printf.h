//===- Printf.h - Formats the records a kernel left in its printf buffer --===//
//
// The device only records: each printf call leaves its format's number and
// its arguments in the printf buffer, and the host formats them after the
// run, as a driver does. A record holds the format's string number, then per
// argument: a string's number; a float (or each lane of a float vector) as
// its word; an integer as its element size in bytes followed by one word per
// lane (two, low first, for 8-byte elements); a pointer as 4 or 8 and one or
// two address words, low first.
//
//===----------------------------------------------------------------------===//

#ifndef VX_PLATFORM_VXEVAL_PRINTF_H
#define VX_PLATFORM_VXEVAL_PRINTF_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vxeval {

// Formats the records of Buffer (the printf buffer from its start: the fill
// offset, a second header word, then records up to the smaller of the fill
// offset and the buffer's size). String number k is Strings[k - 1]. Records,
// when given, counts the records read. A record that does not fit is
// dropped without giving its bytes back: once the fill offset passed the
// buffer's end, the records end at the first that starts with a 0 word
// (unwritten; strings count from 1). False with a message for a record
// that names no string or runs past the fill.
bool formatPrintfBuffer(const std::vector<uint8_t> &Buffer,
                        const char *const *Strings, uint32_t StringCount,
                        std::string &Out, std::string &Error,
                        unsigned *Records = nullptr);

// The same for a RenderScript kernel, whose records begin with the work
// item's linear id, which is not printed (a host's printf has none).
bool formatRSPrintfBuffer(const std::vector<uint8_t> &Buffer,
                          const char *const *Strings, uint32_t StringCount,
                          std::string &Out, std::string &Error);

// The rsDebug records of Buffer (its fill offset, the count of dropped
// records, then records up to the smaller of the fill offset and the
// buffer's size), one line each: "rsDebug LINEAR: ID \"TEXT\"" and each
// value word as " 0x%08x". Words gives the value words of a record by its
// id, as the script's calls pass them. A last line "rsDebug dropped N"
// counts the records the device dropped; past a drop the records end as
// above. False with a message for a record of an unknown id or string, or
// one that runs past the fill.
bool formatRSDebugBuffer(const std::vector<uint8_t> &Buffer,
                         const char *const *Strings, uint32_t StringCount,
                         const std::map<uint32_t, uint32_t> &Words,
                         std::string &Out, std::string &Error);

// The printf records of one launch, a parent's or a child's: they lie in
// the buffer from the end of the launch before (or the first record) to
// End, and name the launch's kernel's strings.
struct PrintfLaunch {
  const char *const *Strings;
  uint32_t StringCount;
  uint32_t End;
};

// Formats the records of each launch in turn with its own strings.
bool formatPrintfLaunches(const std::vector<uint8_t> &Buffer,
                          const std::vector<PrintfLaunch> &Launches,
                          std::string &Out, std::string &Error);

} // namespace vxeval

#endif
