#pragma once
// Catalog, guest-set, text-table and GUI-content documents for fixture packs,
// written as the converter writes them. Every generated document is valid and
// refers only to definitions the same fixture writes; a test breaks one thing
// afterwards (FixturePack::EditJson, Write, Remove).
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content_testsupport/fixture_pack.h"

namespace vux::testsupport {

// ---- Catalog ------------------------------------------------------------------

// The kinds in catalog order with their engine capacities.
inline constexpr int kCatalogKinds = 13;
inline constexpr std::array<const char*, kCatalogKinds> kCatalogKindNames = {
    "commodity_families", "commodities", "opening_hours", "desires", "desire_slots", "staff", "events",
    "beers",              "fines",       "vehicles",      "tables",  "scenery",      "buildings"};
inline constexpr std::array<int, kCatalogKinds> kCatalogCapacities = {24, 41, 5, 14, 26, 21, 20, 5, 2, 6, 19, 94, 59};

struct CatalogFixture {
  // Definitions per kind, in catalog order. Every kind needs at least one
  // definition for the others' references, and desire slots exactly 26.
  std::array<int, kCatalogKinds> counts = {2, 3, 1, 2, 26, 2, 2, 2, 1, 1, 1, 2, 2};

  // Every kind at its capacity.
  static CatalogFixture Full();
};

// Key of definition `index` of kind `kind`, e.g. "beer_3".
std::string CatalogKey(int kind, int index);
// Pack path of a definition: "catalog/<kind>/<key>.json".
std::string CatalogPath(int kind, int index);
// "catalog/index.json" of a fixture.
nlohmann::ordered_json CatalogIndexDocument(const CatalogFixture& catalog);
// Definition `index` of `kind`. References go to definitions of the same
// fixture. A building has two commodities, a staff type, a vehicle, an event,
// a table, an animation and a 2 x 1 footprint.
nlohmann::ordered_json CatalogDocument(const CatalogFixture& catalog, int kind, int index);
// The index and every definition document.
void WriteCatalog(const FixturePack& pack, const CatalogFixture& catalog = {});

// ---- Guest sets ---------------------------------------------------------------

struct GuestSetFixture {
  int types = 3;
  int male = 4;
  int female = 4;
  int surnames = 6;
};

// Guest type `index`: key "guest_<index>", every member filled; odd types are female.
nlohmann::ordered_json GuestTypeDocument(int index);
// Names "Male<i>", "Female<i>", "Surname<i>".
nlohmann::ordered_json GuestSetDocument(const GuestSetFixture& set = {});
// "guests/<name>.json".
void WriteGuestSet(const FixturePack& pack, std::string_view name, const GuestSetFixture& set = {});

// ---- Text tables --------------------------------------------------------------

using TextPairs = std::vector<std::pair<std::string, std::string>>;

nlohmann::ordered_json TextDocument(std::string_view language, const TextPairs& entries);
// "text/<language>.json".
void WriteTextTable(const FixturePack& pack, std::string_view language, const TextPairs& entries);
// "en" and "fr" tables of the same keys ("TITLE", "GREETING", "CREDIT_ENTRY_1").
void WriteTextTables(const FixturePack& pack);

// ---- GUI content --------------------------------------------------------------

// Two items per list (one a separator in the guest list), three headings, eight buttons.
nlohmann::ordered_json ObjectBrowserDocument();
// `rows` credit rows, the last of kind 1.
nlohmann::ordered_json CreditsDocument(int rows = 3);
// "gui/object_browser.json" and "gui/credits.json".
void WriteGuiContent(const FixturePack& pack);

}  // namespace vux::testsupport
