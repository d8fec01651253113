// Footprint search over a synthetic executable holding the 48 footprints,
// changed by the input: each 5-byte group patches one byte (a 32-bit offset
// into the file, then the value), so the search meets broken grids, stores,
// calls and pushes. The first input byte alternatively makes the input itself
// the data of a section. Every read must stay inside the file, and a success
// must give 48 footprints of distinct keys.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "convert/footprints.h"
#include "convert/pe_file.h"
#include "convert_testsupport/fixture_footprints.h"

namespace {

using vux::testsupport::PutFixtureLE32;

struct Section {
  const char* name;
  std::uint32_t rva;
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> Image(const std::vector<Section>& sections) {
  std::vector<std::uint8_t> b(0x80 + 24 + 224, 0);
  b[0] = 'M';
  b[1] = 'Z';
  PutFixtureLE32(b, 0x3C, 0x80);
  PutFixtureLE32(b, 0x80, 0x00004550);
  b[0x84] = 0x4C;  // i386
  b[0x85] = 0x01;
  b[0x86] = static_cast<std::uint8_t>(sections.size());
  b[0x94] = 224;  // optional header size
  b[0x98] = 0x0B;  // PE32
  b[0x99] = 0x01;
  PutFixtureLE32(b, 0x80 + 52, 0x400000);
  const std::size_t table = b.size();
  b.resize(table + 40 * sections.size(), 0);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    const std::size_t h = table + 40 * i;
    for (int k = 0; s.name[k] != 0 && k < 8; ++k) b[h + k] = static_cast<std::uint8_t>(s.name[k]);
    b.resize((b.size() + 511) & ~std::size_t{511}, 0);
    PutFixtureLE32(b, h + 8, static_cast<std::uint32_t>(s.data.size()));
    PutFixtureLE32(b, h + 12, s.rva);
    PutFixtureLE32(b, h + 16, static_cast<std::uint32_t>(s.data.size()));
    PutFixtureLE32(b, h + 20, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), s.data.begin(), s.data.end());
  }
  return b;
}

const std::vector<std::uint8_t>& Base() {
  static const std::vector<std::uint8_t> image = [] {
    const auto d = vux::testsupport::FootprintSections(vux::testsupport::FixtureFootprintEntries(), 0x401000,
                                                       0x402000, 0x410000);
    return Image({{".text", 0x1000, d.code}, {".rdata", 0x2000, d.strings}, {".data", 0x10000, d.grids}});
  }();
  return image;
}

std::set<std::string> Keys() {
  std::set<std::string> keys;
  for (const auto& e : vux::testsupport::FixtureFootprintEntries()) keys.insert(e.key);
  keys.insert("Hotel");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  std::vector<std::uint8_t> file;
  if (data[0] % 4 == 0) {
    file = Image({{".text", 0x1000, std::vector<std::uint8_t>(data + 1, data + size)}});
  } else {
    file = Base();
    for (std::size_t i = 1; i + 5 <= size; i += 5) {
      const std::uint32_t at = data[i] | data[i + 1] << 8 | data[i + 2] << 16 | static_cast<std::uint32_t>(data[i + 3]) << 24;
      file[at % file.size()] = data[i + 4];
    }
  }
  std::string error;
  const std::optional<vux::convert::PeFile> pe = vux::convert::PeFile::Parse(std::move(file), error);
  if (!pe) return 0;
  static const std::set<std::string> keys = Keys();
  std::vector<vux::convert::ExeFootprint> out;
  if (vux::convert::FindFootprints(*pe, keys, out, error)) {
    std::set<std::string> seen;
    if (out.size() != 48) __builtin_trap();
    for (const auto& fp : out) {
      if (!seen.insert(fp.key).second || fp.cells.size() != 2500 || fp.width < 1 || fp.width > 23) __builtin_trap();
    }
  } else if (error.empty() || !out.empty()) {
    __builtin_trap();
  }
  return 0;
}
