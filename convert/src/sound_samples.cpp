/*
 * Splits one sample bank into separate .wav files, guided by an index of fixed-size records.
 * ParseSampleIndex checks the whole index against the bank's size before CopySamples reads any
 * sound data; CopySamples then reads, checks and writes one sample at a time through a single
 * buffer. The names it produces are lowered keys, which the sound script conversion also uses to
 * check its references.
 */
#include "convert/sound_samples.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>

#include "base/ascii.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"

namespace vux::convert {
namespace {

// A record is a 4-byte offset, a 4-byte size and a 32-byte name field, which add up to 40.
constexpr std::size_t kRecordBytes = 40;
constexpr std::size_t kNameBytes = 32;
// 64 MiB, checked before the buffer grows, so a size read from the index cannot ask for more.
constexpr std::uint32_t kLargestSample = 64u << 20;

// Each byte is widened before its shift, so the top byte never shifts into an int's sign bit. The
// bytes 00 01 00 00 give 256.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The content key of a record's name field, or false.
bool SampleKey(const std::uint8_t* field, std::string& key) {
  // The name needs a zero byte inside its field, so it has at most 31 characters.
  const std::uint8_t* end = std::find(field, field + kNameBytes, std::uint8_t{0});
  if (end == field + kNameBytes) return false;
  if (std::any_of(field, end, [](std::uint8_t b) { return b >= 0x80; })) return false;
  key = ascii::ToLower(std::string_view(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field)));
  // Lowering comes first because this comparison heeds case: "Boat.WAV" becomes "boat". The length
  // test keeps a bare ".wav" from shrinking to an empty key.
  if (key.size() >= 5 && key.ends_with(".wav")) key.resize(key.size() - 4);
  return ascii::IsKey(key);
}

}  // namespace

// Samples keep the order of the index. On failure `samples` may hold the records accepted so far.
bool ParseSampleIndex(std::span<const std::uint8_t> index, std::uint64_t bank_size,
                      std::vector<SoundSample>& samples, std::string& error) {
  samples.clear();
  if (index.empty() || index.size() % kRecordBytes != 0) {
    error = "sample index is empty or not whole records";
    return false;
  }
  std::set<std::string, std::less<>> seen;
  const std::size_t records = index.size() / kRecordBytes;
  for (std::size_t n = 0; n < records; ++n) {
    const std::uint8_t* record = index.data() + n * kRecordBytes;
    SoundSample sample;
    sample.offset = Le32(record);
    sample.size = Le32(record + 4);
    if (!SampleKey(record + 8, sample.name)) {
      error = "sample name is not a content key at record " + std::to_string(n);
      return false;
    }
    if (sample.size == 0) {
      error = "sample " + sample.name + " is empty";
      return false;
    }
    // The sum is taken in 64 bits; in 32 bits an offset of 0xFFFFFFFF plus a size of 2 would wrap
    // to 1 and pass.
    if (std::uint64_t{sample.offset} + sample.size > bank_size) {
      error = "sample " + sample.name + " runs past the samples file";
      return false;
    }
    // Compares finished keys, so "Boat.wav" and "boat" count as a repeat; both would be written to
    // one path.
    if (!seen.insert(sample.name).second) {
      error = "sample name " + sample.name + " repeats";
      return false;
    }
    samples.push_back(std::move(sample));
  }
  return true;
}

// The RIFF size field leaves out the first 8 bytes, so a 44-byte file must hold 36 there. Extra
// bytes at the end make the file fail.
bool IsWaveFile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12) return false;
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) return false;
  return std::uint64_t{Le32(bytes.data() + 4)} + 8 == bytes.size();
}

namespace {

bool CopySamples(const ByteSource& source, PackSink& sink, int& count, std::string& error) {
  const std::optional<std::string> index_path = FindFile(source, kSampleIndexPath);
  const std::optional<std::string> bank_path = FindFile(source, kSampleBankPath);
  if (!index_path || !bank_path) {
    error = "missing installation Data/Sounds/mvsnd.hdr or mvsnd.spf";
    return false;
  }
  std::vector<std::uint8_t> index;
  if (!ReadBoundedFile(source, *index_path, kSampleIndexCap, index, error)) return false;
  const std::optional<std::uint64_t> bank_size = source.Size(*bank_path);
  if (!bank_size) {
    error = CannotRead(source, *bank_path);
    return false;
  }
  std::vector<SoundSample> samples;
  if (!ParseSampleIndex(index, *bank_size, samples, error)) {
    error = "mvsnd.hdr: " + error;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  for (const SoundSample& sample : samples) {
    if (sample.size > kLargestSample) {
      error = "sample " + sample.name + " is too large";
      return false;
    }
    // The buffer's length is what tells Read how much to fetch, so it must match this sample
    // exactly.
    bytes.resize(sample.size);
    if (!source.Read(*bank_path, sample.offset, bytes)) {
      error = "cannot read sample " + sample.name;
      return false;
    }
    if (!IsWaveFile(bytes)) {
      error = "sample " + sample.name + " is not a RIFF/WAVE file of its size";
      return false;
    }
    if (!sink.Write("sounds/" + sample.name + ".wav", bytes, error)) return false;
    ++count;
  }
  return true;
}

}  // namespace

// After false, `count` holds the number of samples already written.
bool ConvertSamples(const ByteSource& source, PackSink& sink, int& count, std::string& error) {
  count = 0;
  try {
    return CopySamples(source, sink, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
