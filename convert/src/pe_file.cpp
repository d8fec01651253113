/*
 * Parses a 32-bit i386 PE image held in memory and translates between virtual addresses and file
 * offsets. Parse checks the headers and the raw range of each section once and takes ownership of
 * the bytes; the lookups rely on those checks and do no file-size tests of their own. They find a
 * section through SectionAt and then stay within its raw data, since memory beyond that has no
 * bytes in the file. A failed lookup gives null, nullopt or an empty span.
 */
#include "convert/pe_file.h"

#include <algorithm>
#include <cstring>

#include "le_bytes.h"

namespace vux::convert {

namespace {

// The bytes 'P', 'E', 0, 0 read as a little-endian word.
constexpr std::uint32_t kPeSignature = 0x00004550;
constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint64_t kCoffBytes = 24;  // signature and file header
// The part of a PE32 optional header before its data directories; it covers the image base that
// Parse reads.
constexpr std::uint64_t kSmallestOptionalHeader = 96;
constexpr std::uint64_t kSectionHeaderBytes = 40;

PeSection ReadSectionHeader(const std::uint8_t* p) {
  PeSection s;
  // A name that fills all eight bytes has no terminator, so the search stops at p + 8.
  const std::size_t name_length = std::find(p, p + 8, std::uint8_t{0}) - p;
  s.name.assign(reinterpret_cast<const char*>(p), name_length);
  s.virtual_size = detail::LoadLE32(p + 8);
  s.virtual_address = detail::LoadLE32(p + 12);
  s.raw_size = detail::LoadLE32(p + 16);
  s.raw_offset = detail::LoadLE32(p + 20);
  s.characteristics = detail::LoadLE32(p + 36);
  return s;
}

// Whether the relative address lies in the section's span in memory.
bool SpanHolds(const PeSection& s, std::uint32_t rva) {
  // The sum is made in 64 bits so it cannot wrap. The larger size counts: a section at 0x1000 with
  // virtual size 0x200 and raw size 0x400 reaches to 0x1400.
  const std::uint64_t end = std::uint64_t{s.virtual_address} + std::max(s.virtual_size, s.raw_size);
  return rva >= s.virtual_address && rva < end;
}

}  // namespace

std::optional<PeFile> PeFile::Parse(std::vector<std::uint8_t> bytes, std::string& error) {
  error.clear();
  const std::uint64_t size = bytes.size();
  const std::uint8_t* b = bytes.data();
  // 64 bytes are needed for the header offset at 0x3C, which takes up the last four of them.
  if (size < 64 || b[0] != 'M' || b[1] != 'Z') {
    error = "not an MZ executable";
    return std::nullopt;
  }
  const std::uint64_t pe = detail::LoadLE32(b + 0x3C);
  // The first test keeps size - pe from wrapping, and both must pass before the signature is
  // loaded.
  if (pe > size || size - pe < kCoffBytes || detail::LoadLE32(b + pe) != kPeSignature) {
    error = "no PE header";
    return std::nullopt;
  }
  if (detail::LoadLE16(b + pe + 4) != kMachineI386) {
    error = "not an i386 image";
    return std::nullopt;
  }
  const std::uint64_t section_count = detail::LoadLE16(b + pe + 6);
  const std::uint64_t optional_size = detail::LoadLE16(b + pe + 20);
  const std::uint64_t table = pe + kCoffBytes + optional_size;
  // The size test stands before the load of the magic number, because it proves that the optional
  // header lies in the file.
  if (optional_size < kSmallestOptionalHeader || size < table + kSectionHeaderBytes * section_count ||
      detail::LoadLE16(b + pe + 24) != kMagicPe32) {
    error = "not a PE32 optional header or truncated section table";
    return std::nullopt;
  }
  PeFile file;
  // Offset 28 of the optional header, which starts at pe + 24.
  file.image_base_ = detail::LoadLE32(b + pe + 52);
  file.sections_.reserve(section_count);
  for (std::uint64_t i = 0; i < section_count; ++i) {
    PeSection s = ReadSectionHeader(b + table + kSectionHeaderBytes * i);
    // Read and CString index bytes_ by raw offset without another check, so one section outside
    // the file rejects the whole image.
    if (s.raw_offset > size || size - s.raw_offset < s.raw_size) {
      error = "section " + s.name + " lies outside the file";
      return std::nullopt;
    }
    file.sections_.push_back(std::move(s));
  }
  // Moved last, as `b` and `size` describe this vector during the loop.
  file.bytes_ = std::move(bytes);
  return file;
}

const PeSection* PeFile::SectionAt(std::uint32_t va) const {
  if (va < image_base_) return nullptr;
  const std::uint32_t rva = va - image_base_;
  // Where sections overlap, the first in table order wins.
  for (const PeSection& s : sections_) {
    if (SpanHolds(s, rva)) return &s;
  }
  return nullptr;
}

std::optional<std::uint32_t> PeFile::FileOffsetOf(std::uint32_t va) const {
  const PeSection* s = SectionAt(va);
  if (s == nullptr) return std::nullopt;
  // With image base 0x400000 and a section at 0x1000 whose raw data starts at 0x400, the address
  // 0x401010 gives k = 0x10 and the offset 0x410.
  const std::uint32_t k = va - image_base_ - s->virtual_address;
  if (k >= s->raw_size) return std::nullopt;
  return s->raw_offset + k;
}

// The reverse of FileOffsetOf; an offset in the headers or between sections has no address.
std::optional<std::uint32_t> PeFile::VaOfFileOffset(std::uint64_t offset) const {
  for (const PeSection& s : sections_) {
    if (offset >= s.raw_offset && offset - s.raw_offset < s.raw_size) {
      return static_cast<std::uint32_t>(image_base_ + s.virtual_address + (offset - s.raw_offset));
    }
  }
  return std::nullopt;
}

std::span<const std::uint8_t> PeFile::Read(std::uint32_t va, std::uint32_t n) const {
  const PeSection* s = SectionAt(va);
  if (s == nullptr) return {};
  const std::uint32_t k = va - image_base_ - s->virtual_address;
  // All n bytes must be raw data of this one section. Comparing the remainder with n avoids the
  // overflow that k + n could have. The span points into bytes_, so it must not outlive them.
  if (k > s->raw_size || s->raw_size - k < n) return {};
  return std::span<const std::uint8_t>(bytes_.data() + s->raw_offset + k, n);
}

std::optional<std::uint32_t> PeFile::ReadU32(std::uint32_t va) const {
  const std::span<const std::uint8_t> word = Read(va, 4);
  if (word.size() != 4) return std::nullopt;
  return detail::LoadLE32(word.data());
}

std::optional<std::string_view> PeFile::CString(std::uint32_t va, std::uint64_t max) const {
  const PeSection* s = SectionAt(va);
  if (s == nullptr) return std::nullopt;
  const std::uint32_t k = va - image_base_ - s->virtual_address;
  if (k >= s->raw_size) return std::nullopt;
  const std::uint64_t available = s->raw_size - k;
  // Allows `max` characters plus the terminator: with max = 3, "abc" is accepted and "abcd" is
  // not. Comparing first keeps max + 1 from wrapping.
  const std::uint64_t reach = max < available ? max + 1 : available;
  const char* start = reinterpret_cast<const char*>(bytes_.data()) + s->raw_offset + k;
  const void* nul = std::memchr(start, 0, reach);
  if (nul == nullptr) return std::nullopt;
  return std::string_view(start, static_cast<const char*>(nul) - start);
}

}  // namespace vux::convert
