#pragma once
// Mirtavale's Windows executable: an MZ stub followed by a PE32 image for the
// i386. Parsed only as far as the image base and the section table; data is
// then read by virtual address, the form in which the executable's own tables
// point at it. Nothing is relocated, no import or data directory is looked at.
//
// Every address given to a lookup is absolute (image base included); an
// address below the image base matches nothing. Where sections overlap, the
// first in table order whose span holds the address decides alone, even when
// the address falls into its zero-filled tail. A section's span is
// [virtual_address, virtual_address + max(virtual_size, raw_size)); only its
// first raw_size bytes are backed by the file and can be read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::convert {

// One section header as read.
struct PeSection {
  std::string name;  // the 8-byte field up to its first NUL
  std::uint32_t virtual_address = 0;  // relative to the image base
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_offset = 0;  // file offset of the section's data
  std::uint32_t raw_size = 0;    // bytes of data in the file
  std::uint32_t characteristics = 0;
};

class PeFile {
 public:
  // Takes the file's bytes. Errors, checked in this order:
  //   "not an MZ executable"      fewer than 64 bytes, or no "MZ"
  //   "no PE header"              e_lfanew leaves no room for 24 bytes, or no "PE\0\0"
  //   "not an i386 image"         machine other than 0x14C
  //   "not a PE32 optional header or truncated section table"
  //                               optional header below 96 bytes, section table past
  //                               the end of the file, or magic other than 0x10B
  //   "section <name> lies outside the file"
  //                               a section's raw data does not lie inside the file
  // `error` is cleared first; on failure nothing is returned.
  static std::optional<PeFile> Parse(std::vector<std::uint8_t> bytes, std::string& error);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::uint32_t image_base() const { return image_base_; }
  // In section-table order; every section's raw data lies inside bytes().
  const std::vector<PeSection>& sections() const { return sections_; }

  // The first section whose span holds `va`, or null.
  const PeSection* SectionAt(std::uint32_t va) const;
  // The file offset of `va`; nothing outside every span or in the deciding
  // section's zero-filled tail.
  std::optional<std::uint32_t> FileOffsetOf(std::uint32_t va) const;
  // The address of a file offset: the first section whose raw data holds it.
  std::optional<std::uint32_t> VaOfFileOffset(std::uint64_t offset) const;
  // `n` bytes at `va`, all inside the deciding section's file data (reads
  // never cross into another section); an empty span otherwise.
  std::span<const std::uint8_t> Read(std::uint32_t va, std::uint32_t n) const;
  // A little-endian value by the same rule as Read.
  std::optional<std::uint32_t> ReadU32(std::uint32_t va) const;
  // The NUL-terminated string at `va` of at most `max` characters, inside the
  // deciding section's file data; nothing when no NUL lies within that reach.
  // The view points into bytes().
  std::optional<std::string_view> CString(std::uint32_t va, std::uint64_t max) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t image_base_ = 0;
  std::vector<PeSection> sections_;
};

}  // namespace vux::convert
