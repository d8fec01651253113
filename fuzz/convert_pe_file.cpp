// Executable reader, resource tree and credits search. The first byte picks
// how the rest is used: as a whole file, or as the data of sections behind a
// valid header (so the section lookups, the resource walk and the credits
// scan see arbitrary bytes). Every read must stay inside the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/exe_resources.h"
#include "convert/gui_tables.h"
#include "convert/pe_file.h"

namespace {

// Stores the low n bytes of v little-endian, so Put(b, 0x84, 0x14C, 2) writes 4C 01. A buffer that
// is too short first grows with zeros, which lets Image write header fields past its initial 0x80
// bytes.
void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int n) {
  if (b.size() < at + n) b.resize(at + n, 0);
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Section {
  const char* name;
  std::uint32_t rva;
  std::uint32_t virtual_size;
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> Image(const std::vector<Section>& sections) {
  std::vector<std::uint8_t> b(0x80, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put(b, 0x3C, 0x80, 4);
  Put(b, 0x80, 0x00004550, 4);
  Put(b, 0x84, 0x14C, 2);
  Put(b, 0x86, static_cast<std::uint32_t>(sections.size()), 2);
  Put(b, 0x94, 224, 2);
  Put(b, 0x98, 0x10B, 2);
  Put(b, 0x80 + 52, 0x400000, 4);
  const std::size_t table = 0x80 + 24 + 224;
  // The whole section table is reserved before the loop appends data; otherwise a later header
  // would overwrite an earlier section's bytes. With one section the table starts at 376 and the
  // data at 416.
  b.resize(table + 40 * sections.size(), 0);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    const std::size_t h = table + 40 * i;
    for (int k = 0; s.name[k] != 0 && k < 8; ++k) b[h + k] = static_cast<std::uint8_t>(s.name[k]);
    // The declared size is separate from the data length, so a section can claim fewer or more
    // bytes than the file holds for it.
    Put(b, h + 8, s.virtual_size, 4);
    Put(b, h + 12, s.rva, 4);
    Put(b, h + 16, static_cast<std::uint32_t>(s.data.size()), 4);
    // Taken before the insert, the current end of the buffer is where this section's data will
    // start.
    Put(b, h + 20, static_cast<std::uint32_t>(b.size()), 4);
    b.insert(b.end(), s.data.begin(), s.data.end());
  }
  return b;
}

// Needs at least one byte, since data[0] is the selector; the payload after it may be empty.
std::vector<std::uint8_t> FileFor(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> payload(data + 1, data + size);
  const std::size_t half = payload.size() / 2;
  switch (data[0] % 4) {
    case 0:
      return payload;
    case 1:
      return Image({{".rsrc", 0x1000, 0, payload}});
    case 2:
      return Image({{".text", 0x1000, 0x10, {}}, {".data", 0x2000, 0x100000, payload}});
    default:
      // The second section starts at 0x1020, inside the first one's declared 0x1000 to 0x1040, so
      // an address can fall in both. An odd payload gives its extra byte to the second half.
      return Image({{".rsrc", 0x1000, 0x40,
                     std::vector<std::uint8_t>(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(half))},
                    {".rsrc", 0x1020, 0, std::vector<std::uint8_t>(payload.begin() + static_cast<std::ptrdiff_t>(half),
                                                                   payload.end())}});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux::convert;
  if (size < 1 || size > (1 << 16)) return 0;
  std::string error;
  const std::optional<PeFile> pe = PeFile::Parse(FileFor(data, size), error);
  if (!pe) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const PeSection& s : pe->sections()) {
    // Added in 64 bits, as a 32-bit sum could wrap and pass the check.
    if (std::uint64_t{s.raw_offset} + s.raw_size > pe->bytes().size()) __builtin_trap();
  }
  // Lookups at addresses around each section and some taken from the data.
  std::vector<std::uint32_t> addresses;
  for (const PeSection& s : pe->sections()) {
    const std::uint32_t va = pe->image_base() + s.virtual_address;
    // For a section without raw bytes, raw_size - 1 wraps to 0xFFFFFFFF and the sum becomes va -
    // 1, just before the section.
    for (std::uint32_t d : {0u, 1u, 3u, s.raw_size - 1, s.raw_size, s.virtual_size, s.raw_size + 1}) {
      addresses.push_back(va + d);
    }
  }
  for (std::size_t i = 1; i + 4 <= size && addresses.size() < 64; i += 37) {
    addresses.push_back(data[i] | data[i + 1] << 8 | data[i + 2] << 16 | static_cast<std::uint32_t>(data[i + 3]) << 24);
  }
  for (const std::uint32_t va : addresses) {
    const PeSection* s = pe->SectionAt(va);
    const std::optional<std::uint32_t> offset = pe->FileOffsetOf(va);
    if (offset && (s == nullptr || *offset >= pe->bytes().size())) __builtin_trap();
    // Only some address is demanded, not va itself: sections that share raw bytes give one offset
    // several addresses.
    if (offset && pe->VaOfFileOffset(*offset) == std::nullopt) __builtin_trap();
    // Read must be all or nothing, a span of exactly n bytes or an empty one; 0xFFFFFFFF tries a
    // length that can overflow a 32-bit end address.
    for (std::uint32_t n : {0u, 1u, 4u, 16u, 0xFFFFFFFFu}) {
      const std::span<const std::uint8_t> read = pe->Read(va, n);
      if (!read.empty() && (read.size() != n || read.data() < pe->bytes().data() ||
                            read.data() + read.size() > pe->bytes().data() + pe->bytes().size())) {
        __builtin_trap();
      }
    }
    pe->ReadU32(va);
    const std::optional<std::string_view> text = pe->CString(va, 96);
    if (text && text->size() > 96) __builtin_trap();
  }
  std::vector<std::uint8_t> file;
  for (const std::uint16_t id : {101, 104, 106}) {
    for (const bool cursor : {false, true}) {
      if (BuildIconFile(*pe, id, cursor, file, error) && file.size() < 6) __builtin_trap();
    }
  }
  ExeGuiTables tables;
  if (FindGuiTables(*pe, tables, error) && tables.credits.size() < 2) __builtin_trap();
  return 0;
}
