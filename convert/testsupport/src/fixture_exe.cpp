/*
 * Builds small 32-bit Windows executables in memory, byte by byte, and adds one to a fixture
 * install together with complemented script files. The data builders return the raw bytes of one
 * block, and BuildPeFixture wraps such blocks in headers and lays them out on the file alignment.
 * Blocks that hold pointers must be told where their section will sit: script tables take an
 * address with the image base in it, resources take one relative to the base. The address given to
 * a builder and the one in the section entry therefore have to change together.
 */
#include "convert_testsupport/fixture_exe.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "convert_testsupport/fixture_scenarios.h"
#include "testsupport/temp_dir.h"

namespace vux::testsupport {

namespace {

// The 96 fixed bytes of a PE32 optional header plus 16 data directories of 8 bytes. The
// directories stay zero, so .rsrc is found through the section table only.
constexpr std::size_t kOptionalHeaderBytes = 224;
constexpr std::size_t kFileAlignment = 512;

// Rounds n up to a multiple of a, which must not be zero: 513 with 512 gives 1024, while 512 stays
// 512.
std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

// The two vectors must be different objects, as insert may not read from the vector it grows.
void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::vector<std::uint8_t> BuildPeFixture(const std::vector<PeFixtureSection>& sections, std::uint32_t image_base) {
  std::vector<std::uint8_t> b(kPeFixtureHeader, 0);
  b[0] = 'M';
  b[1] = 'Z';
  PutLE32(b, 0x3C, kPeFixtureHeader);
  const std::size_t pe = kPeFixtureHeader;
  PutLE32(b, pe, 0x00004550);
  PutLE16(b, pe + 4, 0x14C);
  PutLE16(b, pe + 6, static_cast<std::uint32_t>(sections.size()));
  PutLE16(b, pe + 20, kOptionalHeaderBytes);
  PutLE16(b, pe + 22, 0x0102);  // executable, 32-bit
  PutLE16(b, pe + 24, 0x10B);
  PutLE32(b, pe + 52, image_base);
  PutLE32(b, pe + 24 + 32, 0x1000);  // section alignment
  PutLE32(b, pe + 24 + 36, kFileAlignment);
  const std::size_t table = pe + 24 + kOptionalHeaderBytes;
  // Room for the whole table comes before any section data, so the first data offset is known and
  // the entry writes at h stay inside the vector.
  b.resize(table + 40 * sections.size(), 0);
  std::size_t at = AlignUp(b.size(), kFileAlignment);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const PeFixtureSection& s = sections[i];
    // A name of exactly 8 bytes fills the field and has no terminating zero, which the format
    // allows.
    if (s.name.size() > 8) throw std::invalid_argument("section name longer than 8 bytes");
    const std::size_t h = table + 40 * i;
    std::copy(s.name.begin(), s.name.end(), b.begin() + static_cast<std::ptrdiff_t>(h));
    // A virtual_size of zero stands for the data size. A larger one, such as the 0x5000 of .data
    // in FixtureExecutable, declares memory past the stored bytes, which a loader fills with
    // zeros.
    PutLE32(b, h + 8, s.virtual_size != 0 ? s.virtual_size : static_cast<std::uint32_t>(s.data.size()));
    PutLE32(b, h + 12, s.virtual_address);
    PutLE32(b, h + 16, static_cast<std::uint32_t>(s.data.size()));
    PutLE32(b, h + 20, s.data.empty() ? 0 : static_cast<std::uint32_t>(at));
    PutLE32(b, h + 36, 0x40000040);  // initialised data, readable
    // A section without data takes no file space, so the offset stays as it is for the next one.
    if (s.data.empty()) continue;
    // Fills the gap up to the offset already written in the entry. A section of 0x400 bytes at
    // offset 1024 puts the next one at 2048; the end of the last section is not padded.
    b.resize(at, 0);
    Append(b, s.data);
    at = AlignUp(b.size(), kFileAlignment);
  }
  return b;
}

std::string FixtureStateName(int i) { return "State" + std::to_string(i); }
std::string FixtureMessageName(int i) { return "Message" + std::to_string(i); }

// Puts all 8-byte records first and the zero-terminated names behind them. With two named states
// and one named message there are four records, 32 bytes, so State0 is at va + 32, State1 at va +
// 39 and Message0 at va + 46.
std::vector<std::uint8_t> ScriptTablesData(std::uint32_t va, const ScriptTableFixture& tables) {
  const std::size_t records = static_cast<std::size_t>(tables.states + tables.messages) + 1;
  std::vector<std::uint8_t> data(8 * records, 0);
  std::size_t record = 0;
  auto put = [&](std::uint32_t id, const std::string& name, bool named) {
    std::uint32_t name_va = 0;
    if (named) {
      // Taken before the insert, so it is the address of the name's first byte. An unnamed record
      // keeps address 0.
      name_va = va + static_cast<std::uint32_t>(data.size());
      data.insert(data.end(), name.begin(), name.end());
      data.push_back(0);
    }
    PutLE32(data, 8 * record, id);
    PutLE32(data, 8 * record + 4, name_va);
    ++record;
  };
  for (int i = 0; i < tables.states; ++i) {
    std::string name = FixtureStateName(i);
    // If an index is listed twice, the later name wins. An index in unnamed_states gets no name
    // even when it is renamed here.
    for (const auto& [at, renamed] : tables.state_names) {
      if (at == i) name = renamed;
    }
    // Only the id is scaled: with a step of 10, State2 has id 20. Message ids start again at 0 and
    // go up by one.
    put(static_cast<std::uint32_t>(i * tables.state_id_step), name, !Contains(tables.unnamed_states, i));
  }
  for (int i = 0; i < tables.messages; ++i) {
    put(static_cast<std::uint32_t>(i), FixtureMessageName(i), !Contains(tables.unnamed_messages, i));
  }
  put(0xFFFFFFFFu, "", false);  // an id no record may have ends the run
  // Keeps whatever is appended next, such as the credit rows in FixtureExecutable, on a 4-byte
  // offset.
  data.resize(AlignUp(data.size(), 4), 0);
  return data;
}

std::vector<CreditFixtureRow> DefaultCreditRows() {
  return {{0, 999, 0xFFFFFF, 0, 0}, {1, 0, 0xFFCC00, 1, 0}, {2, 1, 0xFFFFFF, 0, 0},
          {2, 2, 0xFFFFFF, 0, 0},   {3, 3, 0x80C0FF, 1, 1}};
}

// A row is five 32-bit words, 20 bytes, with no count before the rows and no end marker after
// them. An empty list gives no bytes.
std::vector<std::uint8_t> CreditRowsData(const std::vector<CreditFixtureRow>& rows) {
  std::vector<std::uint8_t> data;
  for (const CreditFixtureRow& r : rows) {
    const std::size_t at = data.size();
    PutLE32(data, at, r.font);
    PutLE32(data, at + 4, r.line);
    PutLE32(data, at + 8, r.colour);
    PutLE32(data, at + 12, r.long_spacing);
    PutLE32(data, at + 16, r.kind);
  }
  return data;
}

// Works out every offset first, then writes the directories, and appends the resource bytes last.
// For a single resource the root is at 0, its type directory at 24, its id directory at 48, the
// data entry at 72 and the bytes at 88.
std::vector<std::uint8_t> ResourceSectionData(std::uint32_t rva, const std::vector<ResourceFixture>& resources) {
  // type -> id -> resources in the order given (one per language)
  std::map<std::uint32_t, std::map<std::uint32_t, std::vector<const ResourceFixture*>>> tree;
  // The maps put types and ids in ascending order, as the format wants for numeric entries;
  // languages keep the order given. The element addresses are also the keys of entry_at, so equal
  // resources still get an entry each.
  for (const ResourceFixture& r : resources) tree[r.type][r.id].push_back(&r);

  // The high bit marks an offset that leads to another directory; without it the offset leads to a
  // data entry.
  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  auto directory_bytes = [](std::size_t entries) { return 16 + 8 * entries; };
  std::size_t at = directory_bytes(tree.size());
  std::map<std::uint32_t, std::size_t> type_at;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> id_at;
  for (const auto& [type, ids] : tree) {
    type_at[type] = at;
    at += directory_bytes(ids.size());
  }
  for (const auto& [type, ids] : tree) {
    for (const auto& [id, languages] : ids) {
      id_at[{type, id}] = at;
      at += directory_bytes(languages.size());
    }
  }
  std::map<const ResourceFixture*, std::size_t> entry_at;
  for (const ResourceFixture& r : resources) {
    entry_at[&r] = at;
    at += 16;
  }
  std::vector<std::uint8_t> data(at, 0);
  // Offset 14 counts the entries with numeric ids; the count of named entries at offset 12 stays
  // zero.
  auto put_directory = [&](std::size_t where, std::size_t count) { PutLE16(data, where + 14, static_cast<std::uint32_t>(count)); };
  put_directory(0, tree.size());
  std::size_t root_entry = 16;
  for (const auto& [type, ids] : tree) {
    PutLE32(data, root_entry, type);
    PutLE32(data, root_entry + 4, kSubdirectory | static_cast<std::uint32_t>(type_at[type]));
    root_entry += 8;
    put_directory(type_at[type], ids.size());
    std::size_t type_entry = type_at[type] + 16;
    for (const auto& [id, languages] : ids) {
      const std::size_t id_dir = id_at[{type, id}];
      PutLE32(data, type_entry, id);
      PutLE32(data, type_entry + 4, kSubdirectory | static_cast<std::uint32_t>(id_dir));
      type_entry += 8;
      put_directory(id_dir, languages.size());
      for (std::size_t k = 0; k < languages.size(); ++k) {
        PutLE32(data, id_dir + 16 + 8 * k, languages[k]->language);
        PutLE32(data, id_dir + 16 + 8 * k + 4, static_cast<std::uint32_t>(entry_at[languages[k]]));
      }
    }
  }
  for (const ResourceFixture& r : resources) {
    data.resize(AlignUp(data.size(), 4), 0);
    // The directory offsets count from the section start, but a data entry holds an address
    // relative to the image base, hence rva. It must be read after the padding above, or it would
    // point at the pad bytes.
    PutLE32(data, entry_at[&r], rva + static_cast<std::uint32_t>(data.size()));
    PutLE32(data, entry_at[&r] + 4, static_cast<std::uint32_t>(r.data.size()));
    PutLE32(data, entry_at[&r] + 8, 1252);
    Append(data, r.data);
  }
  return data;
}

std::vector<ResourceFixture> IconGroupFixture(std::uint16_t group_id, bool cursor,
                                              const std::vector<IconFixtureImage>& images) {
  std::vector<ResourceFixture> out;
  std::vector<std::uint8_t> group;
  PutLE16(group, 0, 0);
  PutLE16(group, 2, cursor ? 2 : 1);
  PutLE16(group, 4, static_cast<std::uint32_t>(images.size()));
  for (const IconFixtureImage& image : images) {
    const std::size_t at = group.size();
    std::vector<std::uint8_t> resource;
    if (cursor) {
      PutLE16(group, at, image.width);
      // The height covers the colour and the mask rows, so a 32-row cursor is stored as 64.
      PutLE16(group, at + 2, 2u * image.height);
      PutLE16(group, at + 4, 1);   // planes
      PutLE16(group, at + 6, 1);   // bit count
      // The hotspot goes in front of the image bytes and is part of the size stored in the group.
      PutLE16(resource, 0, image.hotspot_x);
      PutLE16(resource, 2, image.hotspot_y);
    } else {
      // The field is one byte wide: 256 becomes 0, which is how the format writes 256.
      group.push_back(static_cast<std::uint8_t>(image.width));
      group.push_back(static_cast<std::uint8_t>(image.height));
      group.push_back(16);  // colours
      group.push_back(0);
      PutLE16(group, at + 4, 1);
      PutLE16(group, at + 6, 4);
    }
    Append(resource, image.bytes);
    // The size is read once the image is appended and before the move below empties the vector.
    PutLE32(group, at + 8, static_cast<std::uint32_t>(resource.size()));
    PutLE16(group, at + 12, image.id);
    out.push_back(ResourceFixture{cursor ? 1u : 3u, image.id, std::move(resource)});
  }
  out.insert(out.begin(), ResourceFixture{cursor ? 12u : 14u, group_id, std::move(group)});
  return out;
}

namespace {

// Seed 0x55 gives 0x55, 0x5C, 0x63 and so on modulo 256, repeating after 256 bytes.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// The BITMAPINFOHEADER of an icon or cursor image: the height counts the
// colour and the mask rows.
std::vector<std::uint8_t> DibHeader(int size, int bits) {
  std::vector<std::uint8_t> dib;
  PutLE32(dib, 0, 40);
  PutLE32(dib, 4, static_cast<std::uint32_t>(size));
  PutLE32(dib, 8, static_cast<std::uint32_t>(2 * size));
  PutLE16(dib, 12, 1);
  PutLE16(dib, 14, static_cast<std::uint32_t>(bits));
  // Writing the last field brings the header to its full 40 bytes, so the palette appended next
  // starts in the right place.
  PutLE32(dib, 36, 0);
  return dib;
}

// A 16-colour icon of size x size (32: 744 bytes, 16: 296): a yellow sun
// over a blue sea on sand, every pixel shown (an empty mask).
std::vector<std::uint8_t> IconImage(int size) {
  std::vector<std::uint8_t> dib = DibHeader(size, 4);
  static constexpr std::uint8_t kColours[16][3] = {{0, 0, 0}, {40, 120, 200}, {250, 210, 40}, {230, 210, 150},
                                                   {120, 180, 230}};
  // Palette entries are stored blue, green, red, zero. The eleven colours not listed are black.
  for (const auto& c : kColours) dib.insert(dib.end(), {c[2], c[1], c[0], 0});
  // Rows bottom first, two pixels a byte.
  for (int row = size - 1; row >= 0; --row) {
    for (int x = 0; x < size; x += 2) {
      auto ink = [&](int px) {
        // At size 32 the sun's centre is (16, 10) and its squared radius limit is 40. Elsewhere
        // rows 0 to 15 are colour 4, rows 16 to 23 colour 1 and the rest colour 3.
        const int dx = px - size / 2, dy = row - size / 3;
        if (dx * dx + dy * dy < size * size / 25) return 2;
        return row < size / 2 ? 4 : row < 3 * size / 4 ? 1 : 3;
      };
      dib.push_back(static_cast<std::uint8_t>(ink(x) << 4 | ink(x + 1)));
    }
  }
  // Mask rows are padded to 4 bytes, so a 16-pixel row takes 4 bytes and not 2.
  const std::size_t mask_row = static_cast<std::size_t>((size / 8 + 3) / 4 * 4);
  dib.insert(dib.end(), mask_row * static_cast<std::size_t>(size), 0);
  return dib;
}

// A monochrome 32 x 32 cursor (304 bytes): an arrow pointing up-left whose
// tip moves by `variant` pixels, transparent around it.
std::vector<std::uint8_t> CursorImage(int variant) {
  std::vector<std::uint8_t> dib = DibHeader(32, 1);
  dib.insert(dib.end(), {0, 0, 0, 0, 255, 255, 255, 0});
  auto inside = [&](int x, int y) { return y >= variant % 4 && y < 20 && x >= 0 && x <= (y - variant % 4) / 2; };
  std::vector<std::uint8_t> colour, mask;
  for (int row = 31; row >= 0; --row) {
    for (int b = 0; b < 4; ++b) {
      std::uint8_t c = 0, m = 0xFF;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = 8 * b + bit;
        if (inside(x, row)) {
          m = static_cast<std::uint8_t>(m & ~(0x80 >> bit));
          // The last pixel of each arrow row stays black as an outline. For variant 1, row 11
          // covers x 0 to 5 with 0 to 4 white, so its first bytes are colour 0xF8 and mask 0x03.
          if (x < (row - variant % 4) / 2) c = static_cast<std::uint8_t>(c | (0x80 >> bit));
        }
      }
      colour.push_back(c);
      mask.push_back(m);
    }
  }
  dib.insert(dib.end(), colour.begin(), colour.end());
  dib.insert(dib.end(), mask.begin(), mask.end());
  return dib;
}

std::vector<ResourceFixture> FixtureResources() {
  std::vector<ResourceFixture> resources =
      IconGroupFixture(104, false, {{1, IconImage(32), 32, 32, 0, 0}, {2, IconImage(16), 16, 16, 0, 0}});
  std::uint16_t image = 10;
  // CursorImage takes the variant modulo 4, so groups 102 and 106 share a picture and differ in
  // ids and hotspot. The image ids run from 10 to 16.
  for (const std::uint16_t group : {101, 102, 103, 106, 107, 108, 111}) {
    for (ResourceFixture& r : IconGroupFixture(group, true, {{image, CursorImage(group - 100), 32, 32,
                                                              static_cast<std::uint16_t>(group - 100), 7}})) {
      resources.push_back(std::move(r));
    }
    ++image;
  }
  return resources;
}

}  // namespace

static std::vector<PeFixtureSection> FootprintFixtureSections(const std::vector<FootprintFixtureEntry>& entries) {
  // Absolute addresses go to the builder, while the section entries below take the same constants
  // without the image base.
  FootprintSectionData d = FootprintSections(entries, kFixtureImageBase + kFixtureFootprintCode,
                                             kFixtureImageBase + kFixtureFootprintKeys,
                                             kFixtureImageBase + kFixtureFootprintGrids);
  return {{".code", kFixtureFootprintCode, std::move(d.code), 0},
          {".rdata", kFixtureFootprintKeys, std::move(d.strings), 0},
          {".fpdata", kFixtureFootprintGrids, std::move(d.grids), 0}};
}

std::vector<std::uint8_t> FixtureExecutable() {
  constexpr std::uint32_t kData = 0x2000;
  constexpr std::uint32_t kResources = 0x8000;
  std::vector<std::uint8_t> data = ScriptTablesData(kFixtureImageBase + kData);
  // The rows go behind the finished tables, so the name addresses inside the tables still hold.
  Append(data, CreditRowsData(DefaultCreditRows()));
  std::vector<PeFixtureSection> sections = {
      {".text", 0x1000, Pattern(0x400, 0x55), 0},
      {".data", kData, std::move(data), 0x5000},
      {".rsrc", kResources, ResourceSectionData(kResources, FixtureResources()), 0}};
  for (PeFixtureSection& s : FootprintFixtureSections(FixtureFootprintEntries())) sections.push_back(std::move(s));
  return BuildPeFixture(sections);
}

std::vector<std::uint8_t> FootprintExecutable(const std::vector<FootprintFixtureEntry>& entries, std::size_t filler) {
  std::vector<PeFixtureSection> sections = FootprintFixtureSections(entries);
  if (filler > 0) {
    std::vector<std::uint8_t> noise(filler);
    // The byte kept is bits 13 to 20 of the product, so the noise is the same in each run and for
    // 32-bit and 64-bit sizes.
    for (std::size_t i = 0; i < filler; ++i) noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    // Rounds the grids' size up to a multiple of 0x10000, so that the filler starts beyond them:
    // 0x12345 bytes of grids put it 0x20000 after their start.
    const std::uint32_t at = kFixtureFootprintGrids + static_cast<std::uint32_t>((entries.size() * kFixtureGridBytes + 0xFFFF) & ~std::size_t{0xFFFF});
    sections.push_back({".text", at, std::move(noise), 0});
  }
  return BuildPeFixture(sections);
}

// Flips every bit, so a second pass restores the text: 'A', 0x41, becomes 0xBE.
std::vector<std::uint8_t> ComplementText(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::uint8_t>(~static_cast<std::uint8_t>(text[i]));
  return bytes;
}

void AddExecutableFixtures(FixtureInstall& install) {
  install.Set("Mirtavale.exe", FixtureExecutable());
  // The scripts refer to states and messages by the names that FixtureStateName and
  // FixtureMessageName form, so a change there has to be made here too.
  install.Set("Data/Script/Object/GuestLogic.mvx",
              ComplementText("// Guest logic\r\nSTATE State0\r\n  ON Message1 GOTO State2\r\nEND\r\n"));
  install.Set("Data/Script/Object/Cleaner.mvx", ComplementText("STATE State0\r\n  ON Message3 GOTO State1\r\nEND\r\n"));
  install.Set("Data/Scenario/Scenario1/Scenario1.mvx", ComplementText("// Scenario 1\r\nSTART\r\nEND\r\n"));
  install.Set("Data/Scenario/SandScenario1/SandScenario1.mvx", ComplementText(DemoWorldScriptText("SandScenario1")));
}

}  // namespace vux::testsupport
