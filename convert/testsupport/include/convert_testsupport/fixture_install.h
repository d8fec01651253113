#pragma once
// Fixture installations for converter tests: a miniature Mirtavale
// installation as files, and synthetic InstallShield cabinets ("data1.hdr"
// and its volumes) built from a list of files, with one optional defect.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::testsupport {

// Relative '/'-separated path -> bytes, spelled in the installation's own case.
struct FixtureInstall {
  std::map<std::string, std::vector<std::uint8_t>> files;

  void Set(const std::string& path, std::string_view text);
  void Set(const std::string& path, std::vector<std::uint8_t> bytes);
  // Writes every file below `root`, creating directories.
  void Write(const std::filesystem::path& root) const;
};

// The shape of an installed game: "Mirtavale.exe", "Mirtavale.ini",
// "Data/Script/GameParameters.pis", "Data/Sprites/MVSprite.hdr" and ".dat", "Data/pathtiles.mvx",
// "Data/Sounds/mvsnd.hdr" and ".spf", the map sources of AddMapFixtures, and
// the 24 scenario parameter scripts of "Data/Scenario" with the files they name.
// Files whose format no test needs yet hold placeholder bytes; tests that need
// real content replace them with Set.
FixtureInstall DefaultFixtureInstall();

// One file of a synthetic cabinet.
struct CabinetFixtureFile {
  std::string directory;  // as the header stores it ("Data\\Sprites"), empty for the root
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool compressed = true;
  std::string group = "Program Files";  // files of one group must be adjacent; empty: no group
  std::uint16_t volume = 1;
  bool invalid = false;         // listed with flag bit 3: the reader skips it
  bool beside_cabinet = false;  // not compressed and offset 0: lies next to the cabinet
  std::size_t chunk_input = 32768;  // bytes of input per deflate chunk (each its own raw stream)
};

// The one thing a fixture may get wrong on purpose.
enum class CabinetDamage {
  kNone,
  kFlipStoredByte,       // one byte in the middle of the file's stored bytes changed
  kWrongMd5,             // the listed digest differs from the file's
  kExpandedSizePlusOne,  // the listed size is one byte too large
  kStrayChunkByte,       // one byte after the last chunk, counted in the compressed size
  kBadVolumeSignature,   // the file's volume does not start with "ISc("
  kTruncateVolume,       // the file's volume loses its last byte
};

struct CabinetFixtureOptions {
  CabinetDamage damage = CabinetDamage::kNone;
  std::size_t damaged_file = 0;  // index into the file list
};

struct CabinetFixture {
  std::vector<std::uint8_t> header;                               // "data1.hdr"
  std::map<std::string, std::vector<std::uint8_t>> volumes;        // "data1.cab", ...
  std::vector<std::uint64_t> stored_offsets;                       // per file: where its bytes start

  // Writes "data1.hdr" and the volumes into `directory`.
  void Write(const std::filesystem::path& directory) const;
};

// Lays out a header and volumes of the supported InstallShield version as
// real CDs have them (cab descriptor at 0x200 with its size, empty component
// slots, version-6 volume headers, stored files listing their size as the
// compressed size too): the files in list order, one directory entry per
// distinct directory, one file group per run of equal group names, correct
// sizes and MD5 digests unless damaged. Names are written byte for byte, so
// Windows-1252 names are given as such.
// Throws std::invalid_argument for a list it cannot lay out.
CabinetFixture BuildCabinetFixture(const std::vector<CabinetFixtureFile>& files,
                                   const CabinetFixtureOptions& options = {});

// The installation as it lies on the CD: every file but "Mirtavale.exe" in
// one cabinet group (directories with backslashes, deflated), the executable
// beside "data1.hdr".
FixtureInstall FixtureCd(const FixtureInstall& install);

// MD5 of RFC 1321, kept separate from the converter's own so that fixtures do
// not depend on the code they test.
std::array<std::uint8_t, 16> FixtureMd5(std::span<const std::uint8_t> bytes);

}  // namespace vux::testsupport
