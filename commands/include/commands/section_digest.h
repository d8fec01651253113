#pragma once
// World sections: the snapshot text split into 18 sections, each with its own
// FNV-1a 32 hash and line count, so that two runs can be told apart by where
// they differ, not only whether.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vux {

enum class WorldSection : std::uint8_t {
  kWorld,
  kEconomy,
  kMap,
  kObjects,
  kScenery,
  kBuildings,
  kGuests,
  kStaff,
  kVehicles,
  kFerry,
  kRepair,
  kFeedback,
  kMessages,
  kCleaning,
  kConstruction,
  kWeather,
  kRng,
  kOther,
};
inline constexpr std::size_t kWorldSectionCount = 18;

struct SectionDigest {
  std::uint32_t hash = 0x811c9dc5u;  // FNV-1a 32 over the section's lines
  std::uint32_t fields = 0;          // number of lines
  bool operator==(const SectionDigest&) const = default;
};

using SectionDigests = std::array<SectionDigest, kWorldSectionCount>;

struct SectionDifference {
  WorldSection section = WorldSection::kWorld;
  SectionDigest expected;
  SectionDigest actual;
  bool operator==(const SectionDifference&) const = default;
};

// "world", "economy", ... ; "?" for a value above 17.
std::string_view SectionName(WorldSection section);
std::optional<WorldSection> SectionByName(std::string_view name);

// Line-to-section state: an object's lines follow its "object.type" line and
// the weather block (written under "ConstructionManager") follows its
// "light_index" line, until the class changes or a "class" line comes.
class SectionClassifier {
 public:
  WorldSection Classify(std::string_view class_name, std::string_view field, std::string_view value);

 private:
  std::string_view current_class_;
  WorldSection object_section_ = WorldSection::kObjects;
  bool weather_ = false;
};

// One pass over a snapshot text; the header line is skipped.
SectionDigests DigestSections(std::string_view text);

// "hhhhhhhh/fields".
std::string FormatSectionDigest(const SectionDigest& digest);
// "name=hhhhhhhh/fields ..." for the sections with lines, in section order.
std::string FormatSectionDigests(const SectionDigests& digests);
// Reads a digest line; sections not named keep the empty digest. On failure
// returns nothing and, when `error` is not null, stores the message there.
std::optional<SectionDigests> ParseSectionDigests(std::string_view text, std::string* error);

// The sections whose digests differ, in section order.
std::vector<SectionDifference> DiffSections(const SectionDigests& expected, const SectionDigests& actual);
// "none", or the sections' names joined by ",".
std::string SectionNames(const std::vector<SectionDifference>& differences);

}  // namespace vux
