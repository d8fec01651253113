/*
 * Builds the fixture installation as a map from relative path to bytes, and can repack it as a CD
 * whose files sit in a cabinet. For a cabinet, the stored bytes go into the volumes first, because
 * the volume headers and the file table need their offsets and sizes. The header is then laid out
 * as descriptor, file table and groups. Damage asked for by a test is applied at the stage where
 * the rest of the cabinet still describes the undamaged data.
 */
#include "convert_testsupport/fixture_install.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "convert_testsupport/fixture_assets.h"
#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_gui_scripts.h"
#include "convert_testsupport/fixture_maps.h"
#include "convert_testsupport/fixture_path_tiles.h"
#include "convert_testsupport/fixture_scenarios.h"
#include "convert_testsupport/fixture_texts.h"
#include "testsupport/temp_dir.h"

namespace vux::testsupport {

namespace fs = std::filesystem;

// The bytes are taken without a terminating NUL, and an earlier entry of the same path is
// replaced.
void FixtureInstall::Set(const std::string& path, std::string_view text) {
  files[path] = std::vector<std::uint8_t>(text.begin(), text.end());
}

void FixtureInstall::Set(const std::string& path, std::vector<std::uint8_t> bytes) { files[path] = std::move(bytes); }

void FixtureInstall::Write(const fs::path& root) const {
  for (const auto& [path, bytes] : files) WriteFile(root / path, bytes);
}

FixtureInstall DefaultFixtureInstall() {
  FixtureInstall install;
  // French: the installation carries the French and Polish text tables.
  install.Set("Mirtavale.ini", "[Language]\r\nLanguage=1\r\n");
  // One entry each for a whole number, a decimal, a boolean and a quoted string, with CRLF line
  // ends.
  install.Set("Data/Script/GameParameters.pis",
              "// Game tuning\r\n"
              "'iDAY_LENGTH_IN_SECONDS' 600\r\n"
              "'fGUEST_WALK_SPEED' 1.25\r\n"
              "'bSHOW_INTRO' TRUE\r\n"
              "'sRESORT_NAME' \"Mirtavale\"\r\n");
  AddTextAndRulesFixtures(install);
  AddGuiScriptFixtures(install);
  AddExecutableFixtures(install);
  AddAssetFixtures(install);
  AddBuildingListFixture(install);
  AddMapFixtures(install);
  AddPathTilesFixture(install);
  AddScenarioFixtures(install);
  return install;
}

// ---------------------------------------------------------------------------
// MD5, written from RFC 1321 with the sine table computed.

std::array<std::uint8_t, 16> FixtureMd5(std::span<const std::uint8_t> bytes) {
  // Entry i is the whole part of |sin(i + 1)| * 2^32, with the angle in radians. For i = 0 that is
  // 0.84147... * 4294967296, which gives 0xd76aa478. The table is built once, on the first call.
  static const std::array<std::uint32_t, 64> k = [] {
    std::array<std::uint32_t, 64> table{};
    for (int i = 0; i < 64; ++i) table[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    return table;
  }();
  // Four rotations per round, repeated four times. Step 17 is in round 1, so it reads r[1 * 4 +
  // 1], which is 9.
  static constexpr int r[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
  std::vector<std::uint8_t> message(bytes.begin(), bytes.end());
  const std::uint64_t bit_length = static_cast<std::uint64_t>(bytes.size()) * 8;
  // The padding leaves exactly 8 bytes of the last block for the bit length, low byte first. An
  // empty input becomes one block of 64 bytes; 56 bytes become 57 with the marker, miss the length
  // field's place, and are padded to 120 and so to two blocks.
  message.push_back(0x80);
  while (message.size() % 64 != 56) message.push_back(0);
  for (int i = 0; i < 8; ++i) message.push_back(static_cast<std::uint8_t>(bit_length >> (8 * i)));
  std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (std::size_t block = 0; block < message.size(); block += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t* p = &message[block + 4 * i];
      // The top byte is cast before the shift, because a byte promoted to int could overflow when
      // shifted by 24.
      w[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int g;
      // Each round has its own mixing function and its own order of reading the 16 words. Step 16,
      // for example, reads word (5 * 16 + 1) % 16 = 1.
      switch (i / 16) {
        case 0: f = d ^ (b & (c ^ d)); g = i; break;
        case 1: f = c ^ (d & (b ^ c)); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
      }
      const int s = r[(i / 16) * 4 + i % 4];
      const std::uint32_t sum = a + f + k[i] + w[g];
      a = d;
      d = c;
      c = b;
      // A left rotation. `s` lies between 4 and 23, so neither shift reaches 32, which would be
      // undefined.
      b = b + ((sum << s) | (sum >> (32 - s)));
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
  std::array<std::uint8_t, 16> digest{};
  // Each state word goes out low byte first, so digest[4] is the low byte of h[1].
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (8 * (i % 4)));
  return digest;
}

// ---------------------------------------------------------------------------
// Cabinets, laid out as the version-6 headers and volumes of real CDs are, so
// that independent readers accept them too.

namespace {

constexpr std::uint32_t kSignature = 0x28635349;
constexpr std::uint32_t kVersion = 0x0100600C;
constexpr std::size_t kDescriptorOffset = 0x200;     // D: where real headers put the cab descriptor
constexpr std::size_t kCabDescriptorBytes = 0x276;   // through 71 file group and 71 component offsets
// 71 four-byte slots from 0x3E end at 0x15A, where the component slots begin; another 71 end at
// 0x276, the size of the descriptor.
constexpr std::size_t kGroupSlotsAt = 0x3E;
constexpr std::size_t kComponentSlotsAt = 0x15A;
constexpr std::size_t kGroupDescriptorBytes = 0x1E;  // name, ..., first and last file index
constexpr std::size_t kFileDescriptorBytes = 87;
constexpr std::size_t kVolumeHeadBytes = 20 + 64;    // common header and the version-6 volume header

// Appends a NUL-terminated string; returns its position.
std::size_t PutString(std::vector<std::uint8_t>& b, std::string_view s) {
  std::size_t at = b.size();
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
  return at;
}

std::vector<std::uint8_t> RawDeflate(std::span<const std::uint8_t> input) {
  z_stream z{};
  // The negative window size asks zlib for a raw stream, with neither the zlib header nor its
  // checksum.
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // deflateBound gives room enough for a single deflate call with Z_FINISH, so no output loop is
  // needed.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Checked only after deflateEnd, so the zlib state is released before the throw.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// The stored form of a compressed file: chunks of a 2-byte length and a raw
// deflate stream each.
std::vector<std::uint8_t> Chunks(const CabinetFixtureFile& file) {
  // With a zero step the loop below would never advance.
  if (file.chunk_input == 0) throw std::invalid_argument("chunk_input must be positive");
  std::vector<std::uint8_t> stored;
  // Each piece is compressed on its own, and the last may be shorter: 10 bytes with a chunk_input
  // of 4 give pieces of 4, 4 and 2. An empty file yields no chunk at all.
  for (std::size_t at = 0; at < file.bytes.size(); at += file.chunk_input) {
    std::size_t length = std::min(file.chunk_input, file.bytes.size() - at);
    std::vector<std::uint8_t> chunk = RawDeflate(std::span<const std::uint8_t>(file.bytes.data() + at, length));
    // The limit applies to the compressed size, which can exceed the input for data that does not
    // compress.
    if (chunk.size() > 0xFFFF) throw std::invalid_argument("chunk_input too large for a 16-bit chunk length");
    stored.push_back(static_cast<std::uint8_t>(chunk.size()));
    stored.push_back(static_cast<std::uint8_t>(chunk.size() >> 8));
    stored.insert(stored.end(), chunk.begin(), chunk.end());
  }
  return stored;
}

std::string VolumeName(std::uint16_t volume) { return "data" + std::to_string(volume) + ".cab"; }

bool IsDamaged(const CabinetFixtureOptions& options, std::size_t i, CabinetDamage damage) {
  return options.damage == damage && options.damaged_file == i;
}

// Where a file's bytes went: the offset in its volume and how many were stored.
struct Stored {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Fills every volume with its files' stored bytes, in list order, behind room
// for the volume's two headers.
std::vector<Stored> StoreFiles(const std::vector<CabinetFixtureFile>& files, const CabinetFixtureOptions& options,
                               CabinetFixture& fixture) {
  std::vector<Stored> stored(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const CabinetFixtureFile& file = files[i];
    // A file beside the cabinet uses no room in a volume; its offset stays 0 and its size is the
    // full size.
    if (file.beside_cabinet) {
      stored[i].size = file.bytes.size();
      continue;
    }
    std::vector<std::uint8_t>& volume = fixture.volumes[VolumeName(file.volume)];
    // The first file of a volume creates it. The reserved 84 bytes make that file's offset 84, and
    // WriteVolumeHeads fills them later.
    if (volume.empty()) volume.resize(kVolumeHeadBytes, 0);
    std::vector<std::uint8_t> bytes = file.compressed ? Chunks(file) : file.bytes;
    // The flip comes after compression, so it hits stored bytes, while the MD5 in the file table
    // is still that of the original content. Of 10 stored bytes, the one at index 5 changes.
    if (IsDamaged(options, i, CabinetDamage::kFlipStoredByte)) {
      if (bytes.empty()) throw std::invalid_argument("cannot flip a byte of an empty file");
      bytes[bytes.size() / 2] ^= 0x5A;
    }
    // The extra byte is added before the size is recorded, so the descriptor's stored size
    // includes it and it is left over behind the last chunk.
    if (IsDamaged(options, i, CabinetDamage::kStrayChunkByte)) bytes.push_back(0);
    // The offset has to be taken before the insert, while the volume's end is still the file's
    // start.
    stored[i] = Stored{volume.size(), bytes.size()};
    volume.insert(volume.end(), bytes.begin(), bytes.end());
  }
  return stored;
}

// The common header and the version-6 volume header: where the data starts and
// the first and last file the volume holds (which files continue from or
// into a neighbouring volume; ours never do).
void WriteVolumeHeads(const std::vector<CabinetFixtureFile>& files, const std::vector<Stored>& stored,
                      CabinetFixture& fixture) {
  for (auto& [name, volume] : fixture.volumes) {
    // A volume exists only because StoreFiles put a file into it, so the loop finds at least one
    // and `first` ends up a valid index.
    std::size_t first = files.size(), last = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i].beside_cabinet || VolumeName(files[i].volume) != name) continue;
      first = std::min(first, i);
      last = i;
    }
    // This is the true size even under kExpandedSizePlusOne, which alters only the file
    // descriptor.
    auto expanded = [&](std::size_t i) -> std::uint64_t { return files[i].bytes.size(); };
    PutLE32(volume, 0, kSignature);
    PutLE32(volume, 4, kVersion);
    PutLE64(volume, 20, kVolumeHeadBytes);
    PutLE32(volume, 28, static_cast<std::uint32_t>(first));
    PutLE32(volume, 32, static_cast<std::uint32_t>(last));
    PutLE64(volume, 36, stored[first].offset);
    PutLE64(volume, 44, expanded(first));
    PutLE64(volume, 52, stored[first].size);
    PutLE64(volume, 60, stored[last].offset);
    PutLE64(volume, 68, expanded(last));
    PutLE64(volume, 76, stored[last].size);
  }
}

// The directory entries, the names and the file descriptors, at the end of
// the header; returns the offset of the first descriptor.
std::size_t WriteFileTable(const std::vector<CabinetFixtureFile>& files, const std::vector<Stored>& stored,
                           const CabinetFixtureOptions& options, std::vector<std::uint8_t>& h, std::size_t table,
                           std::size_t& directory_count) {
  // Directories are numbered in the order they first appear, each once. Files without a directory
  // share an entry with an empty name.
  std::vector<std::string> directories;
  std::vector<std::uint16_t> directory_of(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::size_t k = 0;
    while (k < directories.size() && directories[k] != files[i].directory) ++k;
    if (k == directories.size()) directories.push_back(files[i].directory);
    directory_of[i] = static_cast<std::uint16_t>(k);
  }
  directory_count = directories.size();
  // The offset slots are reserved before any string is appended, so the names land behind them.
  // All the offsets here count from `table`, not from the start of the header.
  h.resize(table + 4 * directories.size(), 0);
  for (std::size_t k = 0; k < directories.size(); ++k) {
    PutLE32(h, table + 4 * k, static_cast<std::uint32_t>(PutString(h, directories[k]) - table));
  }
  std::vector<std::size_t> names(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) names[i] = PutString(h, files[i].name) - table;
  const std::size_t first_descriptor = h.size();
  // The descriptors are contiguous and of one size, so file i is found at first_descriptor + 87 *
  // i; the index in the list is also the index used by groups and volume headers.
  h.resize(first_descriptor + kFileDescriptorBytes * files.size(), 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const CabinetFixtureFile& file = files[i];
    const std::size_t at = first_descriptor + kFileDescriptorBytes * i;
    std::uint16_t flags = 0;
    // Bit 4 marks compressed data and bit 8 an invalid entry. A file beside the cabinet is never
    // marked compressed, since its bytes are not run through Chunks.
    if (file.compressed && !file.beside_cabinet) flags |= 4;
    if (file.invalid) flags |= 8;
    std::uint64_t expanded = file.bytes.size();
    if (IsDamaged(options, i, CabinetDamage::kExpandedSizePlusOne)) ++expanded;
    // The digest covers the expanded bytes, not the stored chunks.
    std::array<std::uint8_t, 16> md5 = FixtureMd5(file.bytes);
    if (IsDamaged(options, i, CabinetDamage::kWrongMd5)) md5[0] ^= 1;
    PutLE16(h, at, flags);
    PutLE64(h, at + 2, expanded);
    PutLE64(h, at + 10, stored[i].size);  // a stored file's expanded size, as real headers keep it
    PutLE64(h, at + 18, stored[i].offset);
    std::memcpy(h.data() + at + 26, md5.data(), 16);
    PutLE32(h, at + 58, static_cast<std::uint32_t>(names[i]));
    PutLE16(h, at + 62, directory_of[i]);
    // The volume number fills bytes 85 and 86, the last two of the 87.
    PutLE16(h, at + 85, file.volume);
  }
  return first_descriptor;
}

// One slot per run of equal group names, each a chain of one node: the
// group's name, its descriptor, no next node.
void WriteGroups(const std::vector<CabinetFixtureFile>& files, std::vector<std::uint8_t>& h, std::size_t d) {
  struct Group {
    std::string name;
    std::size_t first, last;
  };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& name = files[i].group;
    if (name.empty()) continue;
    // A run breaks at another name and also at a file without a group. The names A, A, none, A
    // give two slots, for files 0 to 1 and 3 to 3.
    if (!groups.empty() && groups.back().name == name && groups.back().last + 1 == i) {
      groups.back().last = i;
    } else {
      groups.push_back(Group{name, i, i});
    }
  }
  // A 72nd slot would fall on the first component slot.
  if (groups.size() > 71) throw std::invalid_argument("more than 71 file groups");
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::size_t node = h.size();
    const std::size_t descriptor = node + 12;
    // Node and descriptor are reserved first, so that the name is appended behind them. Offsets
    // written here count from the cab descriptor `d`, unlike the names in the file table.
    h.resize(descriptor + kGroupDescriptorBytes, 0);
    const auto name = static_cast<std::uint32_t>(PutString(h, groups[g].name) - d);
    PutLE32(h, node, name);
    PutLE32(h, node + 4, static_cast<std::uint32_t>(descriptor - d));
    PutLE32(h, node + 8, 0);
    PutLE32(h, descriptor, name);
    PutLE32(h, descriptor + 0x16, static_cast<std::uint32_t>(groups[g].first));
    PutLE32(h, descriptor + 0x1A, static_cast<std::uint32_t>(groups[g].last));
    PutLE32(h, d + kGroupSlotsAt + 4 * g, static_cast<std::uint32_t>(node - d));
  }
}

void Damage(const std::vector<CabinetFixtureFile>& files, const CabinetFixtureOptions& options,
            CabinetFixture& fixture) {
  // Only the two kinds that hurt a whole volume are handled here; the others were applied while
  // storing the files or writing their descriptors.
  if (options.damage != CabinetDamage::kBadVolumeSignature && options.damage != CabinetDamage::kTruncateVolume) return;
  const CabinetFixtureFile& file = files[options.damaged_file];
  // Without this check the lookup below would create an empty volume under that name.
  if (file.beside_cabinet) throw std::invalid_argument("the damaged file has no volume");
  std::vector<std::uint8_t>& volume = fixture.volumes[VolumeName(file.volume)];
  if (options.damage == CabinetDamage::kBadVolumeSignature) volume[0] ^= 0xFF;
  else volume.pop_back();
}

}  // namespace

CabinetFixture BuildCabinetFixture(const std::vector<CabinetFixtureFile>& files, const CabinetFixtureOptions& options) {
  // Checked up front, because Damage indexes the list with damaged_file unchecked. Without damage
  // the index is ignored, so an empty list is accepted.
  if (options.damage != CabinetDamage::kNone && options.damaged_file >= files.size()) {
    throw std::invalid_argument("damaged_file is not in the list");
  }
  CabinetFixture fixture;
  const std::vector<Stored> stored = StoreFiles(files, options, fixture);
  WriteVolumeHeads(files, stored, fixture);
  fixture.stored_offsets.resize(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) fixture.stored_offsets[i] = stored[i].offset;

  // Common header, the cab descriptor with empty component slots, the file
  // table behind it and the file groups last.
  std::vector<std::uint8_t>& h = fixture.header;
  const std::size_t d = kDescriptorOffset;
  PutLE32(h, 0, kSignature);
  PutLE32(h, 4, kVersion);
  PutLE32(h, 12, static_cast<std::uint32_t>(d));
  h.resize(d + kCabDescriptorBytes, 0);
  // The file table starts right behind the descriptor, at 0x200 + 0x276 = 0x476.
  const std::size_t table = h.size();
  std::size_t directory_count = 0;
  const std::size_t first_descriptor = WriteFileTable(files, stored, options, h, table, directory_count);
  // Measured before WriteGroups appends more, so the size covers only directories, names and file
  // descriptors.
  const auto table_size = static_cast<std::uint32_t>(h.size() - table);
  WriteGroups(files, h, d);

  PutLE32(h, d + 0x0C, static_cast<std::uint32_t>(table - d));
  PutLE32(h, d + 0x14, table_size);
  PutLE32(h, d + 0x18, table_size);
  PutLE32(h, d + 0x1C, static_cast<std::uint32_t>(directory_count));
  PutLE32(h, d + 0x28, static_cast<std::uint32_t>(files.size()));
  PutLE32(h, d + 0x2C, static_cast<std::uint32_t>(first_descriptor - table));
  // Has to wait until the groups are in, as they count towards this size.
  PutLE32(h, 16, static_cast<std::uint32_t>(h.size() - d));  // the cab descriptor's size
  static_assert(kComponentSlotsAt + 71 * 4 == kCabDescriptorBytes);

  // Runs last, so the header still describes the volume as it was before the damage.
  Damage(files, options, fixture);
  return fixture;
}

void CabinetFixture::Write(const fs::path& directory) const {
  WriteFile(directory / "data1.hdr", header);
  for (const auto& [name, bytes] : volumes) WriteFile(directory / name, bytes);
}

FixtureInstall FixtureCd(const FixtureInstall& install) {
  FixtureInstall cd;
  std::vector<CabinetFixtureFile> files;
  for (const auto& [path, bytes] : install.files) {
    // The executable stays loose on the CD; everything else goes into the cabinet.
    if (path == "Mirtavale.exe") {
      cd.files[path] = bytes;
      continue;
    }
    CabinetFixtureFile file;
    // "Data/Script/GameParameters.pis" becomes directory "Data\Script" and name
    // "GameParameters.pis". A path without a slash keeps an empty directory.
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      file.directory = path.substr(0, slash);
      for (char& c : file.directory) {
        if (c == '/') c = '\\';
      }
    }
    file.name = slash == std::string::npos ? path : path.substr(slash + 1);
    file.bytes = bytes;
    files.push_back(std::move(file));
  }
  CabinetFixture cabinet = BuildCabinetFixture(files);
  cd.files["data1.hdr"] = cabinet.header;
  for (const auto& [name, bytes] : cabinet.volumes) cd.files[name] = bytes;
  return cd;
}

}  // namespace vux::testsupport
