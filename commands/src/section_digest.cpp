/*
 * Splits a world snapshot's text into sections and keeps a 32-bit hash and a field count for each,
 * so that two worlds can be compared section by section. DigestSections cuts each line at its
 * tabs, asks SectionClassifier for the section and folds the rest of the line into that section's
 * digest. The classifier remembers state from earlier lines, so lines must reach it in snapshot
 * order. The other functions write digests as text, parse them back and list the sections that
 * differ.
 */
#include "commands/section_digest.h"

#include <cstring>

#include "base/ascii.h"
#include "number_text.h"

namespace vux {
namespace {

// Indexed by the value of WorldSection, so the order must follow the enum. These names are also
// what ParseSectionDigests accepts, so renaming one makes digests already written unreadable.
constexpr std::array<std::string_view, kWorldSectionCount> kSectionNames = {
    "world", "economy",  "map",      "objects",  "scenery",  "buildings",    "guests",  "staff", "vehicles",
    "ferry", "repair",   "feedback", "messages", "cleaning", "construction", "weather", "rng",   "other"};

WorldSection SectionOfObjectType(std::uint32_t type) {
  if (type == 1) return WorldSection::kScenery;
  if (type == 2 || type == 5) return WorldSection::kBuildings;
  if (type == 3) return WorldSection::kGuests;
  if (type == 4) return WorldSection::kVehicles;
  // Type 13 lies in the gap between the two ranges and falls through to kObjects.
  if ((type >= 6 && type <= 12) || (type >= 14 && type <= 20)) return WorldSection::kStaff;
  return WorldSection::kObjects;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

constexpr std::uint32_t kFnvPrime32 = 16777619u;

}  // namespace

std::string_view SectionName(WorldSection section) {
  auto index = static_cast<std::size_t>(section);
  return index < kWorldSectionCount ? kSectionNames[index] : std::string_view("?");
}

std::optional<WorldSection> SectionByName(std::string_view name) {
  for (std::size_t i = 0; i < kWorldSectionCount; ++i) {
    if (kSectionNames[i] == name) return static_cast<WorldSection>(i);
  }
  return std::nullopt;
}

WorldSection SectionClassifier::Classify(std::string_view class_name, std::string_view field,
                                         std::string_view value) {
  // A "class" line resets the state even when the class name stays the same, so a second block of
  // one class does not inherit the object type or weather flag of the first.
  if (field == "class" || class_name != current_class_) {
    current_class_ = class_name;
    object_section_ = WorldSection::kObjects;
    weather_ = false;
  }
  if (class_name == "RNG") return WorldSection::kRng;
  if (class_name == "Path" || class_name == "WorldMap") return WorldSection::kMap;
  if (class_name == "World") {
    // Matched anywhere in the field name, so both "income_today" and "total_income" count as
    // economy.
    if (Contains(field, "income") || Contains(field, "cost") || Contains(field, "profit") || Contains(field, "fine")) {
      return WorldSection::kEconomy;
    }
    return WorldSection::kWorld;
  }
  if (class_name == "Player") return WorldSection::kEconomy;
  if (class_name == "FerryManager") return WorldSection::kFerry;
  if (class_name == "RepairManager") return WorldSection::kRepair;
  if (class_name == "ObjectManager") {
    // The type line sets the section for itself and for the object's following lines. "04" sends
    // them to vehicles and "0a", type 10, to staff; a value that is not exactly two hex digits
    // falls back to kObjects.
    if (field == "object.type") {
      auto type = command::detail::ReadHexExact(value, 2);
      object_section_ = type ? SectionOfObjectType(static_cast<std::uint32_t>(*type)) : WorldSection::kObjects;
    }
    return object_section_;
  }
  if (class_name == "MessageHandler") return WorldSection::kMessages;
  if (class_name == "FeedbackManager") return WorldSection::kFeedback;
  if (class_name == "CleaningManager") return WorldSection::kCleaning;
  if (class_name == "ConstructionManager") {
    // From the first "light_index" on, the rest of the class block counts as weather; the flag
    // drops only at the reset above.
    if (field == "light_index") weather_ = true;
    return weather_ ? WorldSection::kWeather : WorldSection::kConstruction;
  }
  return WorldSection::kOther;
}

SectionDigests DigestSections(std::string_view text) {
  SectionDigests digests{};
  SectionClassifier classifier;
  const char* p = text.data();
  const char* const end = p + text.size();
  // The first line is the snapshot's header and belongs to no section, so it is neither hashed nor
  // counted.
  bool header = true;
  while (p != end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* line_end = nl ? nl : end;
    if (header) {
      header = false;
    } else {
      const std::string_view line(p, static_cast<std::size_t>(line_end - p));
      const std::size_t tab1 = line.find('\t');
      // A missing tab carries npos on to the later positions, so a short line leaves its absent
      // parts empty instead of searching again from the start.
      const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
      const std::size_t tab3 = tab2 == std::string_view::npos ? tab2 : line.find('\t', tab2 + 1);
      const std::string_view class_name = line.substr(0, tab1);
      const std::string_view field =
          tab1 == std::string_view::npos ? std::string_view() : line.substr(tab1 + 1, tab2 - (tab1 + 1));
      const std::string_view value = tab3 == std::string_view::npos ? std::string_view() : line.substr(tab3 + 1);
      SectionDigest& d = digests[static_cast<std::size_t>(classifier.Classify(class_name, field, value))];
      // Class and field names are left out of the hash: it starts at the type code after the
      // second tab. A line with fewer than two tabs is hashed whole.
      const std::string_view hashed = tab2 == std::string_view::npos ? line : line.substr(tab2 + 1);
      std::uint32_t h = d.hash;
      for (char c : hashed) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime32;
      }
      // The newline is folded in by hand, so a last line gives the same digest with or without
      // one, and the values of neighbouring lines cannot run together.
      h ^= 0x0Au;
      h *= kFnvPrime32;
      d.hash = h;
      ++d.fields;
    }
    if (!nl) break;
    p = nl + 1;
  }
  return digests;
}

std::string FormatSectionDigest(const SectionDigest& digest) {
  std::string out(8, '0');
  std::uint32_t h = digest.hash;
  // Filled from the last digit backwards, which keeps leading zeros: hash 0x2A with 3 fields
  // becomes six zeros, the digits of 2A, then "/3".
  for (int i = 7; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = ascii::HexDigit(h);
  out += '/';
  out += std::to_string(digest.fields);
  return out;
}

std::string FormatSectionDigests(const SectionDigests& digests) {
  std::string out;
  for (std::size_t i = 0; i < kWorldSectionCount; ++i) {
    if (digests[i].fields == 0) continue;
    if (!out.empty()) out += ' ';
    out += kSectionNames[i];
    out += '=';
    out += FormatSectionDigest(digests[i]);
  }
  return out;
}

std::optional<SectionDigests> ParseSectionDigests(std::string_view text, std::string* error) {
  SectionDigests digests{};
  std::array<bool, kWorldSectionCount> seen{};
  auto fail = [&](std::string message) -> std::optional<SectionDigests> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    const std::string_view token = text.substr(start, i - start);
    const std::size_t eq = token.find('=');
    const std::size_t slash = token.find('/');
    // The '/' has to follow the '='. In "world=1234abcd/7" they sit at 5 and 14, which leaves 14 -
    // 5 - 1 = 8 characters for the hash.
    if (eq == std::string_view::npos || slash == std::string_view::npos || slash < eq) {
      return fail("expected '<section>=<8 hex digits>/<fields>', got '" + std::string(token) + "'");
    }
    const std::string_view name = token.substr(0, eq);
    const auto section = SectionByName(name);
    if (!section) return fail("unrecognized section '" + std::string(name) + "'");
    const auto index = static_cast<std::size_t>(*section);
    if (seen[index]) return fail("section '" + std::string(name) + "' repeated");
    const auto hash = command::detail::ReadHexExact(token.substr(eq + 1, slash - eq - 1), 8);
    const auto fields = command::detail::ReadUint32(token.substr(slash + 1));
    // A zero count is refused because the writer leaves such sections out altogether.
    if (!hash || !fields || *fields == 0) {
      return fail("expected '<section>=<8 hex digits>/<fields above 0>', got '" + std::string(token) + "'");
    }
    digests[index] = {static_cast<std::uint32_t>(*hash), *fields};
    seen[index] = true;
  }
  // Sections the text does not mention keep their initial digest, so empty text succeeds too.
  return digests;
}

std::vector<SectionDifference> DiffSections(const SectionDigests& expected, const SectionDigests& actual) {
  std::vector<SectionDifference> out;
  for (std::size_t i = 0; i < kWorldSectionCount; ++i) {
    if (expected[i] != actual[i]) out.push_back({static_cast<WorldSection>(i), expected[i], actual[i]});
  }
  return out;
}

std::string SectionNames(const std::vector<SectionDifference>& differences) {
  if (differences.empty()) return "none";
  std::string out;
  for (const auto& d : differences) {
    if (!out.empty()) out += ',';
    out += SectionName(d.section);
  }
  return out;
}

}  // namespace vux
