/*
 * Reads the object browser's lists, headings and button texts and the credits rows from two JSON
 * documents into one Content. LoadPack fetches both files and hands them to Parse, which validates
 * each against its embedded schema and then applies rules of its own, partly through ReadItem.
 * Filters are written as names in the documents and stored as numbers, with FilterId and
 * FilterName converting between them. The caller's Content is replaced only once both documents
 * have passed.
 */
#include "content/gui_content.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "base/pack_path.h"
#include "content/embedded_schemas.h"
#include "pack_file.h"
#include "schemas/embedded.h"

namespace vux::gui_content {
namespace {

using nlohmann::json;

// An unknown id gives an empty view. Otherwise the view points into the embedded table and owns
// nothing.
std::string_view EmbeddedText(std::string_view id) {
  for (const formats::SchemaText& schema : formats::kEmbeddedSchemas) {
    if (schema.id == id) return schema.text;
  }
  return {};
}

// A filter's id is its position plus one: guest_happiness is 1, guest_variety 16, building_all 17
// and building_faults 28. Guest filters must stay ahead of building filters, because ReadItem
// tells them apart by range.
constexpr std::string_view kFilterNames[kFilterKinds] = {
    "guest_happiness",    "guest_cash",        "guest_male",          "guest_female",
    "guest_sunburn",      "guest_headache",    "guest_drunk",         "guest_bladder",
    "guest_illness",      "guest_price",       "guest_safety",        "guest_crowding",
    "guest_beauty",       "guest_cleanliness", "guest_attractiveness", "guest_variety",
    "building_all",       "building_repair",   "building_income",     "building_cost",
    "building_profit",    "building_average_profit", "building_power", "building_open",
    "building_closed",    "building_age",      "building_visits",     "building_faults",
};

// Indexed by list number, so the order must agree with constants such as kGuest and kStaff.
constexpr const char* kListNames[kListCount] = {"guest", "building", "cell", "staff", "hire", "event"};

bool Validate(const json_schema::Registry& registry, const char* id, const json& document, std::string& message) {
  // Only the first schema error is passed on, and the message is left alone on success.
  const std::vector<std::string> errors = registry.Validate(id, document);
  if (errors.empty()) return true;
  message = std::string(id) + errors.front();
  return false;
}

// One list item; false with `message` when the item breaks its list's rules.
bool ReadItem(int list, const json& item, Entry& entry, std::string& message) {
  const std::string name = kListNames[list];
  // The mere presence of the member makes a separator, whatever its value. It is stored with an
  // empty key and the value -1.
  if (item.contains("separator")) {
    entry = Entry{"", -1};
    return true;
  }
  if (list == kGuest || list == kBuilding) {
    const auto filter = item.find("filter");
    if (filter == item.end()) {
      message = name + ": expected filter kind";
      return false;
    }
    // An unknown name gives -1, which falls in neither range below and is refused along with
    // filters of the wrong kind.
    const int kind = FilterId(filter->get<std::string>());
    const bool guest_kind = kind >= 1 && kind <= kLastGuestFilter;
    const bool building_kind = kind > kLastGuestFilter && kind <= kFilterKinds;
    if (list == kGuest ? !guest_kind : !building_kind) {
      message = name + ": unrecognized or inappropriate filter kind";
      return false;
    }
    entry.value = kind;
  } else {
    const auto value = item.find("value");
    if (value == item.end()) {
      message = name + ": expected value";
      return false;
    }
    const std::int64_t v = value->get<std::int64_t>();
    // Staff values run from 0 to 6, hire and event values from 0 to 5. Cell values get no range
    // check here.
    const std::int64_t limit = list == kStaff ? 6 : 5;
    if (list != kCell && (v < 0 || v > limit)) {
      message = name + ": unsupported value";
      return false;
    }
    entry.value = static_cast<std::int32_t>(v);
  }
  // A missing key throws, which Parse catches and reports.
  entry.key = item.at("key").get<std::string>();
  return true;
}

}  // namespace

// Set during static initialisation, so static initialisers in other source files cannot count on
// these two views being filled.
const std::string_view kBrowserSchema = EmbeddedText("vux.object_browser");
const std::string_view kCreditsSchema = EmbeddedText("vux.credits");

std::string_view FilterName(int kind) {
  // Ids start at 1, so both 0 and the -1 of a failed FilterId give an empty name.
  if (kind < 1 || kind > kFilterKinds) return {};
  return kFilterNames[kind - 1];
}

int FilterId(std::string_view name) {
  for (int i = 0; i < kFilterKinds; ++i) {
    if (kFilterNames[i] == name) return i + 1;
  }
  return -1;
}

bool Parse(const json& object_browser, const json& credits, Content& content, std::string& message) {
  message.clear();
  try {
    const json_schema::Registry* registry = formats::EmbeddedRegistry(message);
    if (registry == nullptr) return false;
    // Validation comes first because the code below reads members with at and get, which throw on
    // a missing member or a wrong type. The catch block reports what still slips through.
    if (!Validate(*registry, "vux.object_browser", object_browser, message)) return false;
    if (!Validate(*registry, "vux.credits", credits, message)) return false;

    Content fresh;
    const json& lists = object_browser.at("lists");
    for (int list = 0; list < kListCount; ++list) {
      for (const json& item : lists.at(kListNames[list])) {
        Entry entry;
        if (!ReadItem(list, item, entry, message)) return false;
        fresh.lists[list].push_back(std::move(entry));
      }
    }
    for (const json& heading : object_browser.at("headings")) {
      // Headings take guest and building filters alike, so only an unknown name is refused.
      const int kind = FilterId(heading.at("filter").get<std::string>());
      if (kind < 0) {
        message = "headings: unrecognized filter kind";
        return false;
      }
      fresh.headings.push_back(Entry{heading.at("key").get<std::string>(), kind});
    }
    const json& buttons = object_browser.at("buttons");
    // Too few buttons throw here; entries beyond kButtonCount are ignored.
    for (std::size_t i = 0; i < kButtonCount; ++i) fresh.buttons[i] = buttons.at(i).get<std::string>();

    const json& rows = credits.at("rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const json& row = rows.at(i);
      Credit credit;
      credit.font = row.at("font").get<std::int32_t>();
      credit.line = row.at("line").get<std::int32_t>();
      credit.color = row.at("color").get<std::int32_t>();
      credit.long_spacing = row.at("long_spacing").get<bool>();
      credit.kind = row.at("kind").get<std::int32_t>();
      const bool last = i + 1 == rows.size();
      // Kind 1 marks the end of the credits: three rows must have the kinds 0, 0 and 1. With no
      // rows the loop does not run and nothing is refused here.
      if (credit.kind != (last ? 1 : 0)) {
        message = "credits: only the final row must have kind 1";
        return false;
      }
      fresh.rows.push_back(credit);
    }
    content = std::move(fresh);
    return true;
  } catch (const std::exception& e) {
    message = e.what();
    return false;
  }
}

bool LoadPack(const std::filesystem::path& pack_directory, Content& content, std::string& message) {
  message.clear();
  json browser;
  json credits;
  // The browser file is read first, so when both files are bad its error is the one reported.
  if (!pack_file::ReadJson(pack_path::Resolve(pack_directory, "gui/object_browser.json"), browser, message)) return false;
  if (!pack_file::ReadJson(pack_path::Resolve(pack_directory, "gui/credits.json"), credits, message)) return false;
  return Parse(browser, credits, content, message);
}

}  // namespace vux::gui_content
