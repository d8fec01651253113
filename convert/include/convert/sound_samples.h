#pragma once
// The sound bank: "Data/Sounds/mvsnd.hdr" indexes the RIFF/WAVE samples that
// lie back to back in "Data/Sounds/mvsnd.spf"; each is copied unchanged to
// "sounds/<name>.wav".
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vux::convert {

class ByteSource;
class PackSink;

struct SoundSample {
  std::string name;          // content key: lower case, a trailing ".wav" removed
  std::uint32_t offset = 0;  // in the bank
  std::uint32_t size = 0;    // at least 1
};

// Reads the 40-byte records (offset, size, 32-byte NUL-ended name) in file
// order. `samples` is cleared first; on failure it holds the records before
// the bad one and is not to be used. Errors:
//   "sample index is empty or not whole records"
//   "sample name is not a content key at record <n>" (no NUL, a byte above
//     0x7F, or not [a-z0-9_]+ after lowering and removing ".wav")
//   "sample <name> is empty"
//   "sample <name> runs past the samples file" (offset + size > bank_size)
//   "sample name <name> repeats"
bool ParseSampleIndex(std::span<const std::uint8_t> index, std::uint64_t bank_size,
                      std::vector<SoundSample>& samples, std::string& error);

// At least 12 bytes, "RIFF" at 0, "WAVE" at 8, and the length at 4 plus 8
// equal to the size.
bool IsWaveFile(std::span<const std::uint8_t> bytes);

// Writes every sample of the bank; `count` is set to 0 and counts the samples
// written (they stay in the sink after a failure). Errors:
//   "missing installation Data/Sounds/mvsnd.hdr or mvsnd.spf"
//   the bounded read's message for the index (cap 1 MiB)
//   "cannot read <bank description>" when the bank's size is unknown
//   "mvsnd.hdr: " + an index message above
//   "sample <name> is too large" (above 64 MiB)
//   "cannot read sample <name>"
//   "sample <name> is not a RIFF/WAVE file of its size"
//   the sink's message; the text of a standard exception.
bool ConvertSamples(const ByteSource& source, PackSink& sink, int& count, std::string& error);

// Where the bank lies in an installation.
inline constexpr const char* kSampleIndexPath = "Data/Sounds/mvsnd.hdr";
inline constexpr const char* kSampleBankPath = "Data/Sounds/mvsnd.spf";
inline constexpr std::uint64_t kSampleIndexCap = std::uint64_t{1} << 20;

}  // namespace vux::convert
