#pragma once
// Interface content that is data rather than layout: the object browser's
// lists, headings and button labels ("gui/object_browser.json") and the rows
// of the credits screen ("gui/credits.json").
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::gui_content {

// The object-browser and credits schema texts, as embedded.
extern const std::string_view kBrowserSchema;
extern const std::string_view kCreditsSchema;

inline constexpr int kFilterKinds = 28;       // 1 to 16 guests, 17 to 28 buildings
inline constexpr int kLastGuestFilter = 16;
inline constexpr std::size_t kButtonCount = 8;

enum List : int { kGuest = 0, kBuilding, kCell, kStaff, kHire, kEvent, kListCount };

struct Entry {
  std::string key;         // text-table key; empty for a separator
  std::int32_t value = 0;  // filter kind, item value, or -1 for a separator
};

struct Credit {
  std::int32_t font = 0;  // 0 to 3
  std::int32_t line = 0;  // the row shows "CREDIT_ENTRY_%d" of this number
  std::int32_t color = 0;  // 0xRRGGBB
  bool long_spacing = false;
  std::int32_t kind = 0;  // 1 marks the final row
};

struct Content {
  std::array<std::vector<Entry>, kListCount> lists;  // guest, building, cell, staff, hire, event
  std::vector<Entry> headings;                       // value: the filter kind
  std::array<std::string, kButtonCount> buttons;
  std::vector<Credit> rows;
};

// Name of filter kind 1 to 28; empty for any other number.
std::string_view FilterName(int kind);
// Kind whose name equals `name` exactly; -1 otherwise.
int FilterId(std::string_view name);

// Reads "gui/object_browser.json" then "gui/credits.json" of the pack (mod
// layer first) and parses them. False with `message` on failure.
bool LoadPack(const std::filesystem::path& pack_directory, Content& content, std::string& message);
// Validates both documents and checks what the schemas cannot; `content` is
// replaced only when everything passed.
bool Parse(const nlohmann::json& object_browser, const nlohmann::json& credits, Content& content,
           std::string& message);

}  // namespace vux::gui_content
