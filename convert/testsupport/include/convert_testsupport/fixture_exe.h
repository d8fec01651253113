#pragma once
// Synthetic Mirtavale executables for converter tests: a PE32 image for the
// i386 with sections at chosen addresses, the script state and message
// tables, credits rows, a resource tree with group icons and cursors, and the
// complemented ".mvx" scripts of the installation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert_testsupport/fixture_footprints.h"
#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

inline constexpr std::uint32_t kFixtureImageBase = 0x400000;
// Where the PE header starts (e_lfanew) in every built image.
inline constexpr std::size_t kPeFixtureHeader = 0x80;

struct PeFixtureSection {
  std::string name;                   // at most 8 bytes
  std::uint32_t virtual_address = 0;  // relative to the image base
  std::vector<std::uint8_t> data;     // the raw data stored in the file
  std::uint32_t virtual_size = 0;     // 0: the data's size
};

// MZ stub, PE header at kPeFixtureHeader, a 224-byte optional header, the
// section table, then each section's data at the next 512-byte boundary.
std::vector<std::uint8_t> BuildPeFixture(const std::vector<PeFixtureSection>& sections,
                                         std::uint32_t image_base = kFixtureImageBase);

struct ScriptTableFixture {
  int states = 135;
  int messages = 108;
  int state_id_step = 1;               // state i has the id i * step
  std::vector<int> unnamed_messages{}; // message positions stored without a name
  std::vector<int> unnamed_states{};   // state positions stored without a name
  std::vector<std::pair<int, std::string>> state_names{}; // names in place of FixtureStateName
};

// "State<i>" and "Message<i>".
std::string FixtureStateName(int i);
std::string FixtureMessageName(int i);

// Data for a section region starting at absolute address `va`: the state
// records, then the message records (message i has id i), a record that ends
// the run, then the names.
std::vector<std::uint8_t> ScriptTablesData(std::uint32_t va, const ScriptTableFixture& tables = {});

struct CreditFixtureRow {
  std::uint32_t font = 0;
  std::uint32_t line = 0;
  std::uint32_t colour = 0;
  std::uint32_t long_spacing = 0;
  std::uint32_t kind = 0;
};

// A title row (line 999) and four rows with lines 0 to 3, the last of kind 1.
std::vector<CreditFixtureRow> DefaultCreditRows();
// The rows as the executable stores them: five little-endian 32-bit values each.
std::vector<std::uint8_t> CreditRowsData(const std::vector<CreditFixtureRow>& rows);

struct ResourceFixture {
  std::uint32_t type = 0;
  std::uint32_t id = 0;
  std::vector<std::uint8_t> data;
  std::uint32_t language = 1033;  // resources of one type and id form one language directory
};

// A ".rsrc" section's data for a section at `rva` (relative to the image
// base): root, type, id and language directories, data entries, then data.
std::vector<std::uint8_t> ResourceSectionData(std::uint32_t rva, const std::vector<ResourceFixture>& resources);

struct IconFixtureImage {
  std::uint16_t id = 0;
  std::vector<std::uint8_t> bytes;  // the image (without a cursor's hotspot)
  std::uint16_t width = 32;
  std::uint16_t height = 32;  // a cursor group stores twice this
  std::uint16_t hotspot_x = 0;
  std::uint16_t hotspot_y = 0;
};

// The group resource (type 14 or 12) and its image resources (type 3, or
// type 1 with the hotspot in front).
std::vector<ResourceFixture> IconGroupFixture(std::uint16_t group_id, bool cursor,
                                              const std::vector<IconFixtureImage>& images);

// The installation's executable: ".text", ".data" with the script tables
// (135 states, 108 messages) and the credits rows of DefaultCreditRows,
// ".rsrc" with the group icon 104 (images of 744 and 296 bytes) and the group
// cursors 101, 102, 103, 106, 107, 108 and 111, and the footprints of
// FixtureFootprintEntries (code in ".code", keys in ".rdata", grids in ".fpdata").
std::vector<std::uint8_t> FixtureExecutable();

// Where FixtureExecutable's footprint sections lie (relative to the image base).
inline constexpr std::uint32_t kFixtureFootprintCode = 0x10000;
inline constexpr std::uint32_t kFixtureFootprintKeys = 0x11000;
inline constexpr std::uint32_t kFixtureFootprintGrids = 0x20000;

// An executable of the footprints alone, in the same three sections, followed
// by a ".bss"-like section of `filler` bytes of code-like noise.
std::vector<std::uint8_t> FootprintExecutable(const std::vector<FootprintFixtureEntry>& entries,
                                              std::size_t filler = 0);

// Every byte complemented, as ".mvx" files store text.
std::vector<std::uint8_t> ComplementText(std::string_view text);

// Sets "Mirtavale.exe" to FixtureExecutable() and adds the object scripts
// "Data/Script/Object/GuestLogic.mvx" and "Cleaner.mvx" and the world scripts
// "Data/Scenario/Scenario1/Scenario1.mvx" and
// "Data/Scenario/SandScenario1/SandScenario1.mvx".
void AddExecutableFixtures(FixtureInstall& install);

}  // namespace vux::testsupport
