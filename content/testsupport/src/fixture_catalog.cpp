/*
 * Builds the documents of a synthetic game catalog, and with them guest sets, text tables, the
 * object browser and the credits, as ordered JSON with values computed from an index. The document
 * functions only return a value; the Write functions beside them pick the path and hand the value
 * to FixturePack. CatalogKey is the one source of names, so the index, the file names, the "key"
 * members and the references between definitions agree. Nothing here refreshes "pack.json", so a
 * caller who needs a matching manifest calls WriteManifest after the last write.
 */
#include "content_testsupport/fixture_catalog.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace vux::testsupport {

using nlohmann::ordered_json;

namespace {

// Indexed by kind, like kFormats and the enum below, so the three must keep the same order. An
// entry left out here would become a null pointer at the end of the array and shift the names
// after the gap.
constexpr std::array<const char*, kCatalogKinds> kKeyPrefixes = {
    "family", "commodity", "hours", "desire", "slot", "staff", "event",
    "beer",   "fine",      "vehicle", "table", "scenery", "building"};

constexpr std::array<const char*, kCatalogKinds> kFormats = {
    "vux.commodity_family", "vux.commodity", "vux.opening_hours", "vux.desire", "vux.desire_slot",
    "vux.staff",            "vux.event",     "vux.beer",          "vux.fine",   "vux.vehicle",
    "vux.table",            "vux.scenery",   "vux.building"};

// The values serve as indexes into the tables above and into CatalogFixture::counts. A kind added
// in the middle renumbers those after it, so the tables have to gain their entry at the same
// place.
enum : int {
  kFamilies = 0, kCommodities, kHours, kDesires, kSlots, kStaff, kEvents,
  kBeers, kFines, kVehicles, kTables, kScenery, kBuildings
};

// Key of a definition that exists in the fixture: `index` wrapped into the count.
std::string Ref(const CatalogFixture& catalog, int kind, int index) {
  // The count is checked first because index % 0 is undefined. With three families, index 3 wraps
  // to "family_0", so a definition may ask for neighbours such as i + 1 without running past the
  // catalog.
  const int count = catalog.counts[static_cast<std::size_t>(kind)];
  if (count <= 0) throw std::invalid_argument(std::string("fixture catalog has no ") + kCatalogKindNames[kind]);
  return CatalogKey(kind, index % count);
}

// Takes doubles, so whole numbers are written with a decimal point (1.0), while IntPair keeps them
// as JSON integers. Pick the one whose number type the member should have.
ordered_json Pair(double a, double b) { return ordered_json::array({a, b}); }
ordered_json IntPair(int a, int b) { return ordered_json::array({a, b}); }

// ordered_json keeps members in insertion order, so these three stand first in each definition
// file. All thirteen kinds share version 2.
ordered_json Head(int kind, int index) {
  ordered_json d;
  d["format"] = kFormats[static_cast<std::size_t>(kind)];
  d["version"] = 2;
  d["key"] = CatalogKey(kind, index);
  return d;
}

// Builds four layers of the same shape: the w x h body plus a border one cell wide. For w = 2 and
// h = 1 that is 3 rows of 4 cells, and only row 1, columns 1 and 2, lie inside.
ordered_json FootprintDocument(int w, int h) {
  ordered_json placement = ordered_json::array(), work = ordered_json::array(), depth = ordered_json::array(),
               body = ordered_json::array();
  for (int r = 0; r < h + 2; ++r) {
    ordered_json prow = ordered_json::array(), wrow = ordered_json::array(), drow = ordered_json::array(),
                 brow = ordered_json::array();
    for (int c = 0; c < w + 2; ++c) {
      const bool inside = r > 0 && r <= h && c > 0 && c <= w;
      prow.push_back(inside ? ordered_json{{"building", 1}, {"blocked", 1}} : ordered_json{{"margin", 1}});
      // Border cells are empty objects rather than null, so each cell of this layer is an object.
      wrow.push_back(inside ? ordered_json{{"built", 1}, {"free_land", 1}} : ordered_json::object());
      // Tells the cells apart by position: row 1, column 2 gives 12. The numbers stay unique as
      // long as a row has at most ten cells, that is w <= 8.
      drow.push_back(r * 10 + c);
      brow.push_back(inside ? 1 : 0);
    }
    placement.push_back(std::move(prow));
    work.push_back(std::move(wrow));
    depth.push_back(std::move(drow));
    body.push_back(std::move(brow));
  }
  ordered_json fp;
  fp["size"] = IntPair(w, h);
  fp["layers"] = {{"placement", placement}, {"work", work}, {"depth", depth}, {"body", body}};
  return fp;
}

}  // namespace

// Only the counts change; the other members keep their defaults.
CatalogFixture CatalogFixture::Full() {
  CatalogFixture f;
  f.counts = kCatalogCapacities;
  return f;
}

// For example kind 1 with index 4 gives "commodity_4". at() throws std::out_of_range for a kind
// outside the table, a negative one included, since the cast turns it into a huge number. The
// index is not checked against any count.
std::string CatalogKey(int kind, int index) {
  return std::string(kKeyPrefixes.at(static_cast<std::size_t>(kind))) + "_" + std::to_string(index);
}

// The file stem equals the definition's "key", because both come from CatalogKey.
std::string CatalogPath(int kind, int index) {
  return std::string("catalog/") + kCatalogKindNames.at(static_cast<std::size_t>(kind)) + "/" + CatalogKey(kind, index) +
         ".json";
}

// Lists the keys in index order under one member per kind. A kind with count 0 still gets its
// member, as an empty array.
ordered_json CatalogIndexDocument(const CatalogFixture& catalog) {
  ordered_json d;
  d["format"] = "vux.catalog_index";
  d["version"] = 2;
  for (int k = 0; k < kCatalogKinds; ++k) {
    ordered_json keys = ordered_json::array();
    for (int i = 0; i < catalog.counts[static_cast<std::size_t>(k)]; ++i) keys.push_back(CatalogKey(k, i));
    d[kCatalogKindNames[static_cast<std::size_t>(k)]] = std::move(keys);
  }
  return d;
}

// Takes the whole catalog because references wrap into the counts of other kinds. A kind that is
// referred to must therefore have at least one definition, or Ref throws: a building, for
// instance, needs opening hours, families, staff, commodities, vehicles, events and tables.
ordered_json CatalogDocument(const CatalogFixture& c, int kind, int i) {
  ordered_json d = Head(kind, i);
  const std::string n = std::to_string(i);
  switch (kind) {
    case kFamilies:
      d["name"] = "Family " + n;
      break;
    case kCommodities:
      d["name"] = "Commodity " + n;
      d["family"] = Ref(c, kFamilies, i);
      break;
    case kHours:
      d["open"] = 8 + i;
      d["close"] = 20.5;
      break;
    case kDesires:
      d["name"] = "Desire " + n;
      // The second family wraps: with three families, desire 2 lists "family_2" and "family_0".
      // With a single family both entries are the same key.
      d["families"] = {Ref(c, kFamilies, i), Ref(c, kFamilies, i + 1)};
      break;
    case kSlots:
      // Odd slots have no "script_name" at all, so a catalog with two or more slots covers both
      // forms.
      if (i % 2 == 0) d["script_name"] = "SLOT" + n;
      break;
    case kStaff:
      d["name"] = "Staff " + n;
      d["sprite"] = "staff_sprite_" + n;
      d["script"] = "StaffScript" + n;
      d["menu"] = "StaffMenu";
      d["gender"] = i % 2 ? "f" : "m";
      d["wage"] = 100 + i;
      d["recommended_wage"] = 120 + i;
      d["scale"] = 1.25;
      d["expectation_growth"] = 0.5;
      d["initial_happiness"] = 0.75;
      d["hours"] = IntPair(8, 18);
      break;
    case kEvents:
      d["cost"] = 50.5;
      d["price"] = 10 + i;
      d["intensity"] = Pair(0.25, 0.75);
      break;
    case kBeers:
      d["brand"] = "Brand " + n;
      d["cocktail"] = "Cocktail " + n;
      d["base_cost"] = 1.5;
      d["strength_cost"] = 0.5;
      d["alcohol_strength"] = 0.25;
      d["price"] = 3 + i;
      d["effect"] = "happy";
      break;
    case kFines:
      d["cost"] = 200 + i;
      break;
    case kVehicles:
      d["name"] = "Vehicle " + n;
      d["sprite"] = "vehicle_sprite_" + n;
      d["towed"] = "Ski";
      d["anim_set"] = "boat";
      d["size"] = IntPair(3, 2);
      d["capacity"] = 4;
      d["max_speed"] = 12.5;
      d["force"] = 3.0;
      d["mass"] = 100.0;
      d["move_type"] = i % 2 ? "boundary" : "points";
      d["staff"] = {Ref(c, kStaff, i)};
      d["creation_point"] = Pair(10.5, 20.5);
      break;
    case kTables:
      d["name"] = "Table " + n;
      d["table_sprite"] = "table_sprite";
      d["chair_sprite"] = "chair_sprite";
      d["sit_down_anim"] = "sit";
      d["get_up_anim"] = "stand";
      d["sat_down_anims"] = {"sat_a", "sat_b"};
      d["size"] = IntPair(2, 2);
      d["walk_points"] = {Pair(0, 0), Pair(1, 0), Pair(1, 1)};
      // The first chair has a "serve_point" and the second does not, so both forms occur. Their
      // walk point numbers 0, 1 and 2 stay below the count of the three points listed above; keep
      // that in step when shortening the list.
      d["chairs"] = {
          {{"pos", Pair(0.5, 0.5)}, {"dir", "n"}, {"walk_points", {0, 1}}, {"serve_point", Pair(0.25, 0.25)}},
          {{"pos", Pair(1.5, 0.5)}, {"dir", "se"}, {"walk_points", {2}}},
      };
      d["serve_table"] = true;
      d["has_waiter"] = true;
      d["table_offset"] = IntPair(1, -1);
      d["waiter"] = {{"sprite", "waiter"}, {"walk_anim", "walk"}, {"serve_anim", "serve"},
                     {"call_anim", "call"}, {"wait_anim", "wait"}};
      break;
    case kScenery:
      d["name"] = "Scenery " + n;
      d["sprite"] = "scenery_sprite_" + n;
      d["anim"] = "sway";
      d["menu"] = "SceneryMenu";
      d["category"] = "plants";
      d["size"] = IntPair(1, 1);
      d["cost"] = 25 + i;
      d["icon"] = i;
      d["capacity"] = 0;
      d["rating"] = 0.5;
      d["path_flag"] = 0;
      d["build_on"] = {"land", "beach"};
      // Sets all seven flags first, so none is missing, and the next line then turns one on.
      // Assigning again changes the value but keeps the member's place in the file.
      for (const char* flag : {"collide", "clean", "repair", "burn", "user_remove", "vegetation", "water"}) d[flag] = false;
      d["vegetation"] = true;
      break;
    case kBuildings:
      d["name"] = "Building " + n;
      d["sprite"] = "building_sprite_" + n;
      d["requires"] = "root";
      d["menu"] = "BuildMenu";
      d["category"] = "food";
      d["behavior"] = "bar";
      d["icon"] = i;
      d["cost"] = {{"build", 1000 + i}, {"refund", 500}};
      d["construction"] = {{"anim", "crane"}, {"build_time", 30}, {"demolish_time", 10}, {"max_builders", 3}};
      d["staff_files"] = {{"male", "staff_m"}, {"female", "staff_f"}};
      d["size"] = IntPair(2, 1);
      d["build_on"] = {"land", "beach"};
      d["points"] = {{"serve", IntPair(1, 2)}, {"staff", IntPair(3, 4)}, {"entrance", IntPair(5, 6)},
                     {"walk", {Pair(0.5, 1.5), Pair(2.5, 3.5)}}};
      d["baseplates"] = {1, 2};
      d["operation"] = {{"guest_capacity", 10}, {"max_instances", 3}, {"max_queue", 5}, {"power", 2},
                        {"opening_hours", Ref(c, kHours, i)}, {"attractor", Ref(c, kFamilies, i)},
                        {"staff", {{"max", 2}, {"types", {Ref(c, kStaff, i)}}}}};
      d["commodities"] = ordered_json::array();
      // Two offers with neighbouring commodities, priced 2.5 and 3.5. With four commodities,
      // building 3 refers to "commodity_3" and "commodity_0"; with just one, both rows name it.
      for (int k = 0; k < 2; ++k) {
        d["commodities"].push_back({{"commodity", Ref(c, kCommodities, i + k)}, {"intensity", Pair(0.5, 0.25)},
                                    {"daily_intensity_factor", 1.0}, {"price", 2.5 + k}, {"daily_price_factor", 0.5},
                                    {"cost", 1.25}});
      }
      d["failure"] = {{"average_time", 100.5}, {"percent", 10}, {"age", 5}};
      d["vehicles"] = {Ref(c, kVehicles, i)};
      d["events"] = {Ref(c, kEvents, i)};
      // The outer braces make an array and the next ones an object, so this is a list of one
      // place. Dropping a pair would turn the member into a plain object.
      d["vehicle_places"] = {{{"dir", 2}, {"offset", IntPair(1, -1)}}};
      d["tables"] = {{{"table", Ref(c, kTables, i)}, {"pos", Pair(1.0, 2.0)}}};
      d["anims"] = {{{"sprite", "flag"}, {"points", {IntPair(1, 2), IntPair(3, 4), IntPair(5, 6), IntPair(7, 8)}},
                     {"flag", true}}};
      // The same 2 x 1 as "size" above; change both together so that the layers keep describing
      // this building.
      d["footprint"] = FootprintDocument(2, 1);
      break;
    default:
      throw std::invalid_argument("CatalogDocument: unknown kind");
  }
  return d;
}

// The index and the loops below use the same counts, so each listed key gets its file. Files left
// by an earlier, larger catalog in the same pack are not removed. If a needed kind is empty, the
// exception comes after the index and some files are already written.
void WriteCatalog(const FixturePack& pack, const CatalogFixture& catalog) {
  pack.WriteJson("catalog/index.json", CatalogIndexDocument(catalog));
  for (int k = 0; k < kCatalogKinds; ++k) {
    for (int i = 0; i < catalog.counts[static_cast<std::size_t>(k)]; ++i) {
      pack.WriteJson(CatalogPath(k, i), CatalogDocument(catalog, k, i));
    }
  }
}

ordered_json GuestTypeDocument(int index) {
  const std::string n = std::to_string(index);
  ordered_json t;
  t["key"] = "guest_" + n;
  // Type 0 has an empty name and the others a text key, so a set with two or more types covers
  // both.
  t["name"] = index == 0 ? "" : "GUEST_NAME_" + n;
  t["sprite"] = "guest_sprite_" + n;
  t["gender"] = index % 2 ? "f" : "m";
  t["default_sprite"] = index;
  t["colour"] = 200;
  t["drunk_type"] = "flirt";
  t["money"] = 150.5;
  t["litter"] = 0.25;
  t["attractive"] = 0.5;
  t["attractive_pref"] = 0.75;
  t["swim_energy"] = 1.5;
  t["swim_dist"] = 20.0;
  t["sunburn_time"] = 3.5;
  t["nights"] = IntPair(2, 7);
  t["sleep_time"] = Pair(22.0, 23.5);
  t["wake_time"] = Pair(7.0, 9.0);
  t["preferences"] = {{"alcohol", Pair(0.1, 0.2)}, {"sleep", Pair(0.8, 0.9)}};
  // The second number of a pair can be the smaller one, as in "safety", so these pairs cannot be
  // taken for sorted ranges.
  t["tolerances"] = {{"beauty", Pair(0.0, 1.0)}, {"safety", Pair(0.5, 0.25)}};
  t["opinion_effects"] = {{"price", Pair(0.3, 0.4)}};
  t["opinion_start"] = {{"crowding", Pair(0.6, 0.7)}};
  t["start"] = {{"bladder", 0.5}, {"vandalise", 0.125}};
  t["decay"] = {{"drunk", 0.25}, {"ill", 0.75}};
  t["max"] = {{"accommodation", 1}, {"scared", 26}};
  return t;
}

// The arrays are created before the loops because a value that never receives a push_back would be
// written as null; this way a count of 0 gives an empty list.
ordered_json GuestSetDocument(const GuestSetFixture& set) {
  ordered_json d;
  d["format"] = "vux.guest_set";
  d["version"] = 2;
  d["types"] = ordered_json::array();
  for (int i = 0; i < set.types; ++i) d["types"].push_back(GuestTypeDocument(i));
  ordered_json names;
  names["surnames"] = ordered_json::array();
  names["male"] = ordered_json::array();
  names["female"] = ordered_json::array();
  for (int i = 0; i < set.surnames; ++i) names["surnames"].push_back("Surname" + std::to_string(i));
  for (int i = 0; i < set.male; ++i) names["male"].push_back("Male" + std::to_string(i));
  for (int i = 0; i < set.female; ++i) names["female"].push_back("Female" + std::to_string(i));
  d["names"] = std::move(names);
  return d;
}

void WriteGuestSet(const FixturePack& pack, std::string_view name, const GuestSetFixture& set) {
  pack.WriteJson("guests/" + std::string(name) + ".json", GuestSetDocument(set));
}

ordered_json TextDocument(std::string_view language, const TextPairs& entries) {
  ordered_json d;
  d["format"] = "vux.text";
  d["version"] = 1;
  d["language"] = std::string(language);
  d["entries"] = ordered_json::array();
  // As "entries" is already an array, the two strings are appended as one [key, value] pair. On an
  // object the same call would add a member instead. Order and duplicate keys survive.
  for (const auto& [key, value] : entries) d["entries"].push_back({key, value});
  return d;
}

void WriteTextTable(const FixturePack& pack, std::string_view language, const TextPairs& entries) {
  pack.WriteJson("text/" + std::string(language) + ".json", TextDocument(language, entries));
}

void WriteTextTables(const FixturePack& pack) {
  WriteTextTable(pack, "en", {{"TITLE", "Mirtavale"}, {"GREETING", "Hello"}, {"CREDIT_ENTRY_1", "Design %d"}});
  // The same three keys as the English table. The escapes are the UTF-8 bytes of an accented e;
  // each ends where the next character is no hex digit, so a letter from a to f placed right after
  // one would be swallowed by it.
  WriteTextTable(pack, "fr",
                 {{"TITLE", "Mirtavale"}, {"GREETING", "Bonjour \xC3\xA9t\xC3\xA9"}, {"CREDIT_ENTRY_1", "Conception %d"}});
}

ordered_json ObjectBrowserDocument() {
  ordered_json d;
  d["format"] = "vux.object_browser";
  d["version"] = 2;
  d["provenance"] = "converted";
  // Rows come in three forms: a separator, a key with a filter name, and a key with a number,
  // which may be zero or negative. The doubled braces make each row an object; with single ones it
  // would become a two-element array.
  d["lists"] = {
      {"guest", {{{"separator", true}}, {{"key", "OB_CASH"}, {"filter", "guest_cash"}}}},
      {"building", {{{"key", "OB_ALL"}, {"filter", "building_all"}}, {{"key", "OB_FAULTS"}, {"filter", "building_faults"}}}},
      {"cell", {{{"key", "OB_CELL"}, {"value", 1000}}, {{"key", "OB_CELL2"}, {"value", -3}}}},
      {"staff", {{{"key", "OB_STAFF"}, {"value", 6}}, {{"key", "OB_STAFF0"}, {"value", 0}}}},
      {"hire", {{{"key", "OB_HIRE"}, {"value", 5}}, {{"separator", true}}}},
      {"event", {{{"key", "OB_EVENT"}, {"value", 0}}, {{"key", "OB_EVENT2"}, {"value", 3}}}},
  };
  d["headings"] = {{{"key", "H_HAPPY"}, {"filter", "guest_happiness"}},
                   {{"key", "H_PROFIT"}, {"filter", "building_profit"}},
                   {{"key", "H_VARIETY"}, {"filter", "guest_variety"}}};
  d["buttons"] = ordered_json::array();
  for (int i = 0; i < 8; ++i) d["buttons"].push_back("OB_BUTTON_" + std::to_string(i));
  return d;
}

ordered_json CreditsDocument(int rows) {
  ordered_json d;
  d["format"] = "vux.credits";
  d["version"] = 2;
  d["provenance"] = "converted";
  d["rows"] = ordered_json::array();
  for (int i = 0; i < rows; ++i) {
    // Only the last row has kind 1: three rows give 0, 0, 1. Fonts cycle through 0 to 3, long
    // spacing falls on every second row starting with the second, and "line" counts from 1. With
    // no rows the list stays empty.
    d["rows"].push_back({{"font", i % 4},
                         {"line", i + 1},
                         {"color", 0x123456 + i},
                         {"long_spacing", i % 2 == 1},
                         {"kind", i + 1 == rows ? 1 : 0}});
  }
  return d;
}

void WriteGuiContent(const FixturePack& pack) {
  pack.WriteJson("gui/object_browser.json", ObjectBrowserDocument());
  pack.WriteJson("gui/credits.json", CreditsDocument());
}

}  // namespace vux::testsupport
