/*
 * Checks the reader for InstallShield cabinets, where a header describes the files and numbered
 * volumes hold their bytes. BuildCabinetFixture makes a matching set from a list of files,
 * Cabinet::Open turns the header into a listing, and the entries are then extracted and compared
 * with the originals. Damage is made either by the builder's switches or by patching bytes in
 * place. A broken header has to fail in Open, while damage to stored data shows only when the file
 * concerned is extracted.
 */
#include "convert/cabinet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_install.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;
using testsupport::BuildCabinetFixture;
using testsupport::CabinetDamage;
using testsupport::CabinetFixture;
using testsupport::CabinetFixtureFile;
using testsupport::TempDir;

std::vector<std::uint8_t> Text(std::string_view s) { return {s.begin(), s.end()}; }

// The standard fixes the output of mt19937, so a seed gives the same bytes on each run. Such bytes
// hardly shrink when deflated, which keeps the stored data about as large as the input.
std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// Cycles through the 13 characters of the phrase, the final blank included, so byte 13 is 'b'
// again. The result deflates to very little.
std::vector<std::uint8_t> Repetitive(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>("beach resort "[i % 13]);
  return v;
}

// Little-endian: starts with the highest byte at at + 3 and shifts it up, so the bytes 10 00 00 00
// give 16. The caller must make sure that four bytes exist from at onwards.
std::uint32_t Get32(const std::vector<std::uint8_t>& h, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | h[at + k];
  return v;
}

// D: where the header's cab descriptor lies.
std::size_t DescriptorOffset(const std::vector<std::uint8_t>& header) { return Get32(header, 12); }

// Header and volumes go into the same directory, because the cabinet looks for its volumes beside
// the header.
void AddTo(MemorySource& source, const CabinetFixture& fixture, const std::string& dir = "") {
  const std::string prefix = dir.empty() ? "" : dir + "/";
  source.Add(prefix + "data1.hdr", fixture.header);
  for (const auto& [name, bytes] : fixture.volumes) source.Add(prefix + name, bytes);
}

// A cabinet with what the CDs hold: files in directories, stored and deflated
// (over several chunks), two volumes, two groups, an invalid entry and a
// file that lies beside the cabinet.
std::vector<CabinetFixtureFile> MixedFiles() {
  // The position in this list becomes the index in the header. The listed table and the damage
  // cases refer to files by that number, so inserting an entry in the middle shifts their meaning.
  std::vector<CabinetFixtureFile> files;
  auto add = [&](std::string dir, std::string name, std::vector<std::uint8_t> bytes, bool compressed) {
    CabinetFixtureFile f;
    f.directory = std::move(dir);
    f.name = std::move(name);
    f.bytes = std::move(bytes);
    f.compressed = compressed;
    files.push_back(std::move(f));
  };
  add("Data\\Sprites", "MVSprite.hdr", Repetitive(5000), true);
  add("Data\\Sprites", "MVSprite.dat", Noise(200000, 1), true);  // several chunks of 32768
  add("Data\\Script", "GameParameters.pis", Text("'iDAY_LENGTH_IN_SECONDS' 600\r\n"), false);
  add("", "readme.txt", Text("Mirtavale"), false);
  add("Data\\Sounds", "mvsnd.spf", Repetitive(150000), false);  // more than one 64 KiB piece
  add("Data", "empty.bin", {}, false);
  add("Data", "invalid.bin", Text("never listed"), true);
  // The less common fields are set on the entry that add has just appended, so such a line has to
  // stay directly behind its add.
  files.back().invalid = true;
  add("Data", "second-volume.bin", Repetitive(70000), true);
  files.back().volume = 2;
  files.back().chunk_input = 1000;
  add("Setup", "setup.ini", Text("[Setup]"), false);
  files.back().group = "Setup Files";
  add("", "Mirtavale.exe", Text("MZ"), false);
  files.back().beside_cabinet = true;
  files.back().group = "Setup Files";
  return files;
}

TEST(Md5Test, MatchesTheRfcVectorsInAnyPieces) {
  struct Case {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = Text(c.input);
    EXPECT_EQ(HexOf(Md5Of(bytes)), c.hex) << c.input;
    // MD5 works on blocks of 64 bytes, so steps of 63, 64 and 65 cut just before, on and just
    // after a block's end. The 80-byte vector is long enough to cross one.
    for (std::size_t step : {1u, 7u, 63u, 64u, 65u}) {
      Md5 md5;
      // The empty input skips this loop, so its digest is taken without a single Update.
      for (std::size_t at = 0; at < bytes.size(); at += step) {
        // The last piece may be shorter: 80 bytes in steps of 63 are passed as 63 and 17.
        md5.Update(std::span(bytes).subspan(at, std::min(step, bytes.size() - at)));
      }
      EXPECT_EQ(HexOf(md5.Digest()), c.hex) << c.input << " in pieces of " << step;
    }
  }
  // A byte below 10 hex has to keep its leading zero, or the text would be shorter than 32 digits.
  std::array<std::uint8_t, 16> digest{};
  digest[0] = 0x0A;
  digest[15] = 0xF0;
  EXPECT_EQ(HexOf(digest), "0a0000000000000000000000000000f0");
}

// Each stored file is extracted twice, once through a sink and once into memory, and both results
// have to equal the bytes the fixture was built from.
TEST(CabinetTest, ListsAndExtractsEveryStoredFileExactly) {
  const std::vector<CabinetFixtureFile> files = MixedFiles();
  const CabinetFixture fixture = BuildCabinetFixture(files);
  MemorySource source;
  AddTo(source, fixture, "CD");
  std::string error;
  std::optional<Cabinet> cabinet = Cabinet::Open(source, "CD/data1.hdr", error);
  ASSERT_TRUE(cabinet) << error;
  EXPECT_EQ(cabinet->directory, "CD");

  struct Listed {
    const char* path;
    const char* group;
    // The position in the header's file table, which counts the invalid entry as well. From there
    // on it runs one ahead of the position in cabinet->files: second-volume.bin is files[6] with
    // index 7.
    std::uint32_t index;
  } listed[] = {
      {"Data/Sprites/MVSprite.hdr", "Program Files", 0},
      {"Data/Sprites/MVSprite.dat", "Program Files", 1},
      {"Data/Script/GameParameters.pis", "Program Files", 2},
      {"readme.txt", "Program Files", 3},
      {"Data/Sounds/mvsnd.spf", "Program Files", 4},
      {"Data/empty.bin", "Program Files", 5},
      {"Data/second-volume.bin", "Program Files", 7},  // the invalid entry 6 is skipped
      {"Setup/setup.ini", "Setup Files", 8},
      {"Mirtavale.exe", "Setup Files", 9},
  };
  ASSERT_EQ(cabinet->files.size(), std::size(listed));
  for (std::size_t i = 0; i < std::size(listed); ++i) {
    const CabinetFile& file = cabinet->files[i];
    EXPECT_EQ(file.path, listed[i].path);
    EXPECT_EQ(file.group, listed[i].group);
    EXPECT_EQ(file.index, listed[i].index);
    // Looked up by the header index and not by i, since the two differ after the skipped entry.
    const CabinetFixtureFile& original = files[file.index];
    EXPECT_EQ(file.expanded_size, original.bytes.size());
    EXPECT_EQ(file.md5, testsupport::FixtureMd5(original.bytes));
    EXPECT_EQ(file.volume, original.volume);
    // Such a file is listed with its size and digest, but no volume holds its bytes, so extraction
    // has to say where it lies instead of reporting damage.
    if (original.beside_cabinet) {
      std::vector<std::uint8_t> bytes;
      EXPECT_FALSE(cabinet->ExtractToMemory(file, bytes, error, 1 << 20));
      EXPECT_EQ(error, "Mirtavale.exe: not stored in the cabinet (it lies next to it on the CD)");
      continue;
    }
    // Streamed in pieces of at most 64 KiB, and whole with a cap of exactly its size.
    std::vector<std::uint8_t> streamed;
    std::size_t largest = 0;
    ASSERT_TRUE(cabinet->Extract(
        file,
        [&](std::span<const std::uint8_t> piece) {
          largest = std::max(largest, piece.size());
          streamed.insert(streamed.end(), piece.begin(), piece.end());
          // Returning true asks for the next piece; the last check of this test returns false to
          // stop.
          return true;
        },
        error))
        << error;
    EXPECT_LE(largest, 65536u);
    EXPECT_EQ(streamed, original.bytes) << file.path;
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(cabinet->ExtractToMemory(file, whole, error, file.expanded_size)) << error;
    EXPECT_EQ(whole, original.bytes) << file.path;
  }
  const CabinetFile& sprites = cabinet->files[1];
  std::vector<std::uint8_t> bytes;
  // The cap is inclusive. The whole size passed in the loop above, and one byte less, 199999 for
  // 200000 bytes, is refused.
  EXPECT_FALSE(cabinet->ExtractToMemory(sprites, bytes, error, sprites.expanded_size - 1));
  EXPECT_EQ(error, "Data/Sprites/MVSprite.dat: 200000 bytes is too large to extract into memory");

  // A sink that stops the extraction.
  EXPECT_FALSE(cabinet->Extract(sprites, [](std::span<const std::uint8_t>) { return false; }, error));
  EXPECT_EQ(error, "Data/Sprites/MVSprite.dat: output aborted or larger than listed");
}

// A cabinet opened by path creates its own source and has to keep it alive, because volumes are
// read only at extraction, long after Open has returned.
TEST(CabinetTest, OpensFromAFileSystemPathAndKeepsItsSource) {
  TempDir dir;
  const testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  testsupport::FixtureCd(install).Write(dir / "cd");
  std::string error;
  std::optional<Cabinet> cabinet = Cabinet::Open(dir / "cd" / "data1.hdr", error);
  ASSERT_TRUE(cabinet) << error;
  ASSERT_TRUE(cabinet->owner);
  // The plain pointer that reads go through must lead to the object that owner holds.
  EXPECT_EQ(cabinet->source, cabinet->owner.get());
  const CabinetFile* file = cabinet->Find("data/script/GAMEPARAMETERS.PIS", error);
  ASSERT_NE(file, nullptr) << error;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(cabinet->ExtractToMemory(*file, bytes, error, 1 << 20)) << error;
  EXPECT_EQ(bytes, install.files.at("Data/Script/GameParameters.pis"));

  EXPECT_FALSE(Cabinet::Open(dir / "cd" / "missing.hdr", error));
  EXPECT_EQ(error, "cannot read " + (dir / "cd" / "missing.hdr").string() + " (No such file or directory)");

  // A header named without a directory lies in the current one, and so do its volumes.
  struct RestoreCurrentPath {
    // The current directory belongs to the whole process, so it is put back even when an ASSERT
    // leaves the test early. Being declared after dir, this object is destroyed first, and the
    // process has left the directory by the time dir goes away.
    fs::path old = fs::current_path();
    ~RestoreCurrentPath() { fs::current_path(old); }
  } restore;
  fs::current_path(dir / "cd");
  // Replaces the earlier cabinet, so file must not be used again until the next Find has set it
  // anew.
  cabinet = Cabinet::Open(fs::path("data1.hdr"), error);
  ASSERT_TRUE(cabinet) << error;
  file = cabinet->Find("Data/Script/GameParameters.pis", error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_TRUE(cabinet->ExtractToMemory(*file, bytes, error, 1 << 20)) << error;
  EXPECT_EQ(bytes, install.files.at("Data/Script/GameParameters.pis"));
}

TEST(CabinetTest, DamageIsReportedPerFile) {
  struct Case {
    // The kind of damage decides which check speaks. A flipped byte in an uncompressed file leaves
    // the lengths intact, so just the digest reveals it, while a listed size of 5001 for 5000
    // bytes is caught by the size check.
    CabinetDamage damage;
    // An index into MixedFiles. The two volume cases use 7 because second-volume.bin is the one
    // file in data2.cab, so spoiling that volume affects a single file.
    std::size_t file;
    const char* message;
  } cases[] = {
      {CabinetDamage::kFlipStoredByte, 2, "Data/Script/GameParameters.pis: MD5 mismatch (damaged CD or cabinet)"},
      {CabinetDamage::kFlipStoredByte, 4, "Data/Sounds/mvsnd.spf: MD5 mismatch (damaged CD or cabinet)"},
      {CabinetDamage::kWrongMd5, 1, "Data/Sprites/MVSprite.dat: MD5 mismatch (damaged CD or cabinet)"},
      {CabinetDamage::kExpandedSizePlusOne, 0, "Data/Sprites/MVSprite.hdr: size differs from the listed 5001 bytes"},
      {CabinetDamage::kStrayChunkByte, 0, "Data/Sprites/MVSprite.hdr: truncated chunk header"},
      {CabinetDamage::kBadVolumeSignature, 7, "Data/second-volume.bin: data2.cab is not a matching cabinet volume"},
      {CabinetDamage::kTruncateVolume, 7, "Data/second-volume.bin: stored bytes lie outside data2.cab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const CabinetFixture fixture = BuildCabinetFixture(MixedFiles(), {c.damage, c.file});
    MemorySource source;
    AddTo(source, fixture);
    std::string error;
    std::optional<Cabinet> cabinet = Cabinet::Open(source, "data1.hdr", error);
    ASSERT_TRUE(cabinet) << error;
    std::size_t failures = 0;
    for (const CabinetFile& file : cabinet->files) {
      // Left out because it has no stored bytes and would fail with or without damage, which would
      // spoil the count below.
      if (file.path == "Mirtavale.exe") continue;
      std::vector<std::uint8_t> bytes;
      if (cabinet->ExtractToMemory(file, bytes, error, 1 << 20)) continue;
      ++failures;
      EXPECT_EQ(error, c.message);
    }
    // The count matters as much as the message: the other files have to extract in spite of the
    // damaged one.
    EXPECT_EQ(failures, 1u);
  }
}

// Damage the fixture builder has no switch for: patched into the stored bytes.
TEST(CabinetTest, BadChunksAreReported) {
  std::vector<CabinetFixtureFile> files(1);
  files[0].name = "a.bin";
  files[0].bytes = Repetitive(3000);
  files[0].chunk_input = 1000;
  struct Case {
    const char* name;
    // A chunk starts with a two-byte length, low byte first, and its deflate data begins at at +
    // 2. There 0x07 marks a last block of type 3, which deflate reserves. 0x7F as the high byte of
    // the length claims at least 32512 bytes, far more than is stored for 3000 input bytes.
    void (*patch)(std::vector<std::uint8_t>& volume, std::size_t at);
    const char* message;
  } cases[] = {
      {"reserved block type", [](std::vector<std::uint8_t>& v, std::size_t at) { v[at + 2] = 0x07; },
       "a.bin: corrupt compressed data"},
      {"chunk longer than the rest", [](std::vector<std::uint8_t>& v, std::size_t at) { v[at + 1] = 0x7F; },
       "a.bin: chunk runs past the stored size"},
  };
  for (const Case& c : cases) {
    CabinetFixture fixture = BuildCabinetFixture(files);
    // Changes the volume in place, at the spot where the first file's stored bytes begin; the
    // header stays intact.
    c.patch(fixture.volumes["data1.cab"], fixture.stored_offsets[0]);
    MemorySource source;
    AddTo(source, fixture);
    std::string error;
    std::optional<Cabinet> cabinet = Cabinet::Open(source, "data1.hdr", error);
    // Open has to succeed here, as the damage lies in the volume and the header still matches.
    ASSERT_TRUE(cabinet) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(cabinet->ExtractToMemory(cabinet->files[0], bytes, error, 1 << 20)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
  }
  // A volume that is missing altogether.
  MemorySource source;
  // Only the header is added. Open does not ask for the volumes, so the absent one is reported for
  // the file that needs it.
  source.Add("data1.hdr", BuildCabinetFixture(files).header);
  std::string error;
  std::optional<Cabinet> cabinet = Cabinet::Open(source, "data1.hdr", error);
  ASSERT_TRUE(cabinet) << error;
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(cabinet->ExtractToMemory(cabinet->files[0], bytes, error, 1 << 20));
  EXPECT_EQ(error, "a.bin: data1.cab not found next to the header");
}

// Each case alters a good header of three files and expects Open to refuse it with a message for
// that alteration.
TEST(CabinetTest, BrokenHeadersAreRefused) {
  std::vector<CabinetFixtureFile> files(3);
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].name = "f" + std::to_string(i);
    files[i].bytes = Text("x");
  }
  const std::vector<std::uint8_t> good = BuildCabinetFixture(files).header;
  // Most offsets inside the header count from the descriptor and not from the start of the file,
  // so the patches below write to d plus a field's offset.
  const std::size_t d = DescriptorOffset(good);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> header;
    const char* message;
  };
  std::vector<Case> cases;
  // Patches a copy, so no case inherits the changes of another.
  auto patched = [&](auto patch) {
    std::vector<std::uint8_t> h = good;
    patch(h);
    return h;
  };
  cases.push_back({"signature", patched([](auto& h) { h[0] = 'J'; }), "not an InstallShield cabinet header"});
  cases.push_back({"three bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 3),
                   "not an InstallShield cabinet header"});
  cases.push_back({"version", patched([](auto& h) { h[4] = 0x0D; }),
                   "unsupported InstallShield version (only that of the Mirta Vale CDs is read)"});
  cases.push_back({"descriptor at 16", patched([](auto& h) { testsupport::PutLE32(h, 12, 16); }), "truncated cab descriptor"});
  // So close to the top of 32 bits that adding a length in 32-bit arithmetic would wrap:
  // 0xFFFFFFF0 + 0x20 is 0x10, which would look like a place inside the header.
  cases.push_back({"descriptor outside", patched([](auto& h) { testsupport::PutLE32(h, 12, 0xFFFFFFF0u); }),
                   "truncated cab descriptor"});
  // The field at d + 0x28 claims ten files, but the header ends at 869 bytes. A lambda called on
  // the spot builds it because the vector has to be resized as well as patched.
  cases.push_back({"ten files in 869 bytes", [&] {
                     std::vector<std::uint8_t> h = good;
                     h.resize(869, 0);
                     testsupport::PutLE32(h, d + 0x28, 10);
                     return h;
                   }(),
                   "truncated file table"});
  cases.push_back({"huge directory count", patched([&](auto& h) { testsupport::PutLE32(h, d + 0x1C, 0xFFFFFFFFu); }),
                   nullptr /* "bad directory name <i>" once the entries leave the header */});
  cases.push_back({"group range past the files",
                   patched([&](auto& h) {
                     // Follows the links by hand. The first slot at d + 0x3E holds the offset of a
                     // node, the node holds that of its descriptor at + 4, and the descriptor
                     // keeps the last file index at + 0x1A. Three files have the indices 0 to 2,
                     // so 3 is one too many.
                     std::uint32_t node = 0;
                     for (int k = 0; k < 4; ++k) node |= std::uint32_t{h[d + 0x3E + k]} << (8 * k);
                     std::uint32_t desc = 0;
                     for (int k = 0; k < 4; ++k) desc |= std::uint32_t{h[d + node + 4 + k]} << (8 * k);
                     testsupport::PutLE32(h, d + desc + 0x1A, 3);
                   }),
                   "bad file group descriptor"});
  // On the second round the group claims file 0 again, so the loop shows up as a file in two
  // groups.
  cases.push_back({"group chain loops",
                   patched([&](auto& h) {
                     std::uint32_t node = 0;
                     for (int k = 0; k < 4; ++k) node |= std::uint32_t{h[d + 0x3E + k]} << (8 * k);
                     testsupport::PutLE32(h, d + node + 8, node);  // the node is its own successor
                   }),
                   "file 0 is in two groups"});
  // An unnamed group of files `first` to 2, its node optionally its own successor.
  auto unnamed_group = [&](int slot, std::uint32_t first, bool loops) {
    // The new node, its descriptor and a one-byte empty name are appended, so nothing in the good
    // header moves. Their offsets are stored relative to d, which is why d is subtracted
    // throughout.
    std::vector<std::uint8_t> h = good;
    const std::size_t node = h.size();
    h.resize(node + 12 + 0x1E + 1, 0);  // node, descriptor, empty name
    testsupport::PutLE32(h, node + 4, static_cast<std::uint32_t>(node + 12 - d));
    // A successor of 0 ends the chain.
    testsupport::PutLE32(h, node + 8, loops ? static_cast<std::uint32_t>(node - d) : 0);
    testsupport::PutLE32(h, node + 12, static_cast<std::uint32_t>(node + 12 + 0x1E - d));
    testsupport::PutLE32(h, node + 12 + 0x16, first);
    testsupport::PutLE32(h, node + 12 + 0x1A, 2);
    testsupport::PutLE32(h, d + 0x3E + 4 * slot, static_cast<std::uint32_t>(node - d));
    return h;
  };
  // In slot 0 it replaces the named group; in slot 70 it meets it.
  cases.push_back({"unnamed group chain loops", unnamed_group(0, 0, true), "bad file group list"});
  // The named group already holds files 0 to 2. A range from 1 to 2 therefore meets it at file 1
  // first, which is the number the message gives.
  cases.push_back({"unnamed group over named files", unnamed_group(70, 1, false), "file 1 is in two groups"});
  // Slots 0 and 70 both lead to the same node, so its files are claimed twice without any loop in
  // the chain.
  cases.push_back({"same group in two slots",
                   patched([&](auto& h) {
                     std::uint32_t node = 0;
                     for (int k = 0; k < 4; ++k) node |= std::uint32_t{h[d + 0x3E + k]} << (8 * k);
                     testsupport::PutLE32(h, d + 0x3E + 4 * 70, node);
                   }),
                   "file 0 is in two groups"});
  for (const Case& c : cases) {
    MemorySource source;
    source.Add("data1.hdr", c.header);
    // Filled in beforehand, so a refusal that left the message untouched would be noticed.
    std::string error = "stale";
    EXPECT_FALSE(Cabinet::Open(source, "data1.hdr", error)) << c.name;
    // A null message stands for the case whose text ends in a changing index, so there only the
    // beginning is compared.
    if (c.message != nullptr) {
      EXPECT_EQ(error, std::string("data1.hdr: ") + c.message) << c.name;
    } else {
      EXPECT_TRUE(error.starts_with("data1.hdr: bad directory name ")) << c.name << ": " << error;
    }
  }
}

// Header fields that point many entries at one long name, or send an unnamed
// group round a loop, must not make Open take gigabytes or minutes.
TEST(CabinetTest, OpeningStaysBoundedForHugeHeaders) {
  // No bytes are set, since these cases are decided by the header alone.
  auto many_files = [](std::size_t count, const std::string& group) {
    std::vector<CabinetFixtureFile> files(count);
    for (std::size_t i = 0; i < count; ++i) {
      files[i].directory = "Data";
      files[i].name = "f" + std::to_string(i);
      files[i].compressed = false;
      files[i].group = group;
    }
    return files;
  };
  // Read from a header with one file and then used for all larger ones, so this relies on the
  // descriptor's place not depending on the number of files.
  const std::size_t d = DescriptorOffset(BuildCabinetFixture(many_files(1, "")).header);
  const auto get32 = Get32;
  // 65 files whose directory, or whose group, is renamed to one name of 1 MiB.
  auto long_name = [&](bool group) {
    // 65 names of 1 MiB come to 68157440 bytes, just past the listing limit of 67108864, although
    // the name is stored once and the header itself stays small.
    std::vector<std::uint8_t> h = BuildCabinetFixture(many_files(65, "Program Files")).header;
    const std::size_t name = h.size();
    h.resize(name + (1 << 20), 'n');
    h.push_back(0);
    if (group) {
      // Two steps: the slot leads to the node, and the node's field at + 4 to the descriptor. The
      // descriptor begins with the offset of the group's name, which the next line redirects.
      const std::uint32_t descriptor = get32(h, d + get32(h, d + 0x3E) + 4);
      testsupport::PutLE32(h, d + descriptor, static_cast<std::uint32_t>(name - d));
    } else {
      // Directory names are addressed from the start of the file table, not from the descriptor,
      // so a different base is subtracted here. The table's first entry is the directory that the
      // files share.
      const std::size_t table = d + get32(h, d + 0x0C);
      testsupport::PutLE32(h, table, static_cast<std::uint32_t>(name - table));
    }
    return h;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> header;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"long directory", long_name(false), "listing larger than 67108864 bytes"});
  cases.push_back({"long group name", long_name(true), "listing larger than 67108864 bytes"});
  // An unnamed group of all files that is its own successor: the chain runs
  // until it exceeds the file count, over the whole range each time round.
  {
    // Walking 30000 files on each of some 30000 rounds would take about 900 million steps, which
    // is the work Open has to avoid before it refuses the chain.
    std::vector<std::uint8_t> h = BuildCabinetFixture(many_files(30000, "")).header;
    const std::size_t node = h.size();
    h.resize(node + 12 + 0x1E + 1, 0);
    testsupport::PutLE32(h, node + 4, static_cast<std::uint32_t>(node + 12 - d));
    testsupport::PutLE32(h, node + 8, static_cast<std::uint32_t>(node - d));
    testsupport::PutLE32(h, node + 12, static_cast<std::uint32_t>(node + 12 + 0x1E - d));
    // The last index of the range; the first stays 0 from the resize, so the group spans all the
    // files.
    testsupport::PutLE32(h, node + 12 + 0x1A, 29999);
    testsupport::PutLE32(h, d + 0x3E, static_cast<std::uint32_t>(node - d));
    cases.push_back({"unnamed group loop over 30000 files", std::move(h), "bad file group list"});
  }
  for (const Case& c : cases) {
    MemorySource source;
    source.Add("data1.hdr", c.header);
    std::string error;
    EXPECT_FALSE(Cabinet::Open(source, "data1.hdr", error)) << c.name;
    EXPECT_EQ(error, std::string("data1.hdr: ") + c.message) << c.name;
  }
}

// Two entries whose paths differ only in ASCII case are equal to Find. It does not choose between
// them but returns null and names both groups.
TEST(CabinetTest, FindIgnoresAsciiCaseAndReportsAmbiguity) {
  std::vector<CabinetFixtureFile> files(3);
  files[0].directory = "Data";
  files[0].name = "Intro.MPG";
  files[0].group = "Movies";
  files[1].directory = "DATA";
  files[1].name = "intro.mpg";
  files[1].group = "Movies EN";
  files[2].name = "\xC9t\xE9.txt";  // Windows-1252 in the header, UTF-8 in the listing
  files[2].group = "Text";
  for (auto& f : files) f.bytes = Text("x");
  MemorySource source;
  AddTo(source, BuildCabinetFixture(files));
  std::string error;
  std::optional<Cabinet> cabinet = Cabinet::Open(source, "data1.hdr", error);
  ASSERT_TRUE(cabinet) << error;
  EXPECT_EQ(cabinet->Find("data/intro.mpg", error), nullptr);
  EXPECT_EQ(error, "data/intro.mpg is in more than one file group (Movies, Movies EN)");
  EXPECT_EQ(cabinet->Find("data/outro.mpg", error), nullptr);
  EXPECT_EQ(error, "data/outro.mpg is not in the cabinet");
  // In UTF-8 the header's byte C9 becomes C3 89 and E9 becomes C3 A9. The .TXT still matches
  // because its letters are ASCII.
  const CabinetFile* text = cabinet->Find("\xC3\x89t\xC3\xA9.TXT", error);
  ASSERT_NE(text, nullptr) << error;
  EXPECT_EQ(text->path, "\xC3\x89t\xC3\xA9.txt");
  EXPECT_EQ(cabinet->Find("\xC3\xA9t\xC3\xA9.txt", error), nullptr);  // only A to Z fold
}

TEST(CabinetTest, EmptyStoredFilePassesAgainstTheEmptyDigest) {
  std::vector<CabinetFixtureFile> files(2);
  files[0].name = "first.bin";
  files[0].bytes = Text("abc");
  files[0].compressed = false;
  files[1].name = "empty.bin";
  files[1].compressed = false;
  MemorySource source;
  AddTo(source, BuildCabinetFixture(files));
  std::string error;
  std::optional<Cabinet> cabinet = Cabinet::Open(source, "data1.hdr", error);
  ASSERT_TRUE(cabinet) << error;
  // The premise of this test: the file has no bytes, yet its entry has an offset of its own.
  // Without the file in front of it that might not hold.
  ASSERT_NE(cabinet->files[1].offset, 0u);
  // Starts out filled, so a successful extraction of nothing has to clear it.
  std::vector<std::uint8_t> bytes = Text("stale");
  ASSERT_TRUE(cabinet->ExtractToMemory(cabinet->files[1], bytes, error, 0)) << error;
  EXPECT_TRUE(bytes.empty());
}

// Paths come from the CD. A backslash is a separator and doubled or trailing
// separators are dropped; a path that would leave an output directory is
// refused for that entry alone, so the rest of the CD still lists and
// extracts.
TEST(CabinetTest, RefusesUnsafePathsEntryByEntry) {
  struct Case {
    const char* directory;
    const char* name;
    const char* path;  // as listed
    bool safe;
  } cases[] = {
      {"..", "evil.dll", "../evil.dll", false},
      {"Data\\..\\..", "evil.dll", "Data/../../evil.dll", false},
      {"\\Windows", "evil.dll", "/Windows/evil.dll", false},
      {"", "\\evil.dll", "/evil.dll", false},
      {"", "..", "..", false},
      {"Data\\.", "x.bin", "Data/./x.bin", false},
      {"Data", "a\\..\\..\\x.bin", "Data/a/../../x.bin", false},
      {"Data", "", "Data/", false},
      {"", "", "", false},
      {"Data\\", "x.bin", "Data/x.bin", true},
      {"Data\\\\Maps\\", "b.map", "Data/Maps/b.map", true},
      {"Data", "sub\\file.txt", "Data/sub/file.txt", true},
      {"Data/Maps", "c.map", "Data/Maps/c.map", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir dir;
    // The odd entry stands between two ordinary ones, which shows that listing and extraction
    // carry on behind it.
    std::vector<CabinetFixtureFile> files(3);
    files[0].directory = "Data";
    files[0].name = "good.bin";
    files[0].bytes = Text("good");
    files[1].directory = c.directory;
    files[1].name = c.name;
    files[1].bytes = Text("odd");
    files[2].name = "after.bin";
    files[2].bytes = Text("after");
    files[2].compressed = false;
    BuildCabinetFixture(files).Write(dir / "cd");
    std::string error;
    std::optional<Cabinet> cabinet = Cabinet::Open(dir / "cd/data1.hdr", error);
    ASSERT_TRUE(cabinet) << error;
    ASSERT_EQ(cabinet->files.size(), 3u);
    EXPECT_EQ(cabinet->files[0].path, "Data/good.bin");
    EXPECT_EQ(cabinet->files[1].path, c.path);
    EXPECT_EQ(cabinet->files[2].path, "after.bin");
    // A refused path stays in the listing, so a caller can see and report it. ExtractToMemory,
    // Extract and Find are what turn it down.
    EXPECT_EQ(cabinet->files[1].HasSafePath(), c.safe);

    // The caller's extraction loop: every safe entry lands in the output
    // directory, the unsafe one is refused by name and nothing else appears.
    std::unique_ptr<PackSink> out = OpenDirectorySink(dir / "out/inner");
    for (const CabinetFile& file : cabinet->files) {
      std::vector<std::uint8_t> bytes;
      const bool extracted = cabinet->ExtractToMemory(file, bytes, error, 1 << 20);
      EXPECT_EQ(extracted, file.HasSafePath()) << file.path << ": " << error;
      if (extracted) {
        ASSERT_TRUE(out->Write(file.path, bytes, error)) << error;
        continue;
      }
      EXPECT_EQ(error, std::string("unsafe path in the cabinet: ") + c.path);
      bool sunk = false;
      // The assignment both records that the sink was called and returns true. If sunk stays
      // false, the refusal came before any output.
      EXPECT_FALSE(cabinet->Extract(file, [&](std::span<const std::uint8_t>) { return sunk = true; }, error));
      EXPECT_EQ(error, std::string("unsafe path in the cabinet: ") + c.path);
      EXPECT_FALSE(sunk);
      // Even the exact listed path does not get the entry from Find, so a caller cannot come by it
      // that way.
      EXPECT_EQ(cabinet->Find(file.path, error), nullptr);
      EXPECT_EQ(error, std::string("unsafe path in the cabinet: ") + c.path);
    }
    std::vector<std::string> written;
    // Walks the whole temporary directory and not just the output: ../evil.dll written from
    // out/inner would turn up as out/evil.dll.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), dir.path()).generic_string());
    }
    // The order of a directory walk is unspecified, so both lists are sorted before they are
    // compared.
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected = {"cd/data1.cab", "cd/data1.hdr", "out/inner/Data/good.bin",
                                         "out/inner/after.bin"};
    if (c.safe) expected.push_back("out/inner/" + std::string(c.path));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    if (c.safe) {
      EXPECT_EQ(testsupport::ReadFile(dir / "out/inner" / c.path), "odd");
    }
    // The refusals above must not affect later lookups; the entry behind the odd one is still
    // found, whatever the case of its letters.
    const CabinetFile* after = cabinet->Find("AFTER.BIN", error);
    ASSERT_NE(after, nullptr) << error;
  }
}

}  // namespace
}  // namespace vux::convert
