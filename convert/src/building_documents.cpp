// The building documents: appearance, construction, services, the behaviour
// the engine attaches to the building, and its footprint.
#include <cstdint>
#include <utility>

#include "catalog_builder.h"
#include "content/cell_words.h"

namespace vux::convert::catalog_detail {

namespace {

// Each number is an index into kBehaviorKeys below, so the two tables must change together.
// Several keys may share a number: BEACHBAR, POOLBAR, BAR1 and BAR2 are 22 and come out as "bar".
// The numbers 0 and 30 don't appear here, because BehaviorKey chooses them itself.
constexpr std::pair<const char*, int> kBehaviorOfKey[] = {
    {"HOTEL", 1},         {"ACCOMBLK", 2},      {"BEACHHUT", 3},     {"MAINPOOL", 4},
    {"BAYWATCH", 5},      {"HANDYMAN", 6},      {"BUILDERYARD", 7},  {"CLEANERSHACK", 8},
    {"REP", 9},           {"SECURITY_POST", 10}, {"STAGE", 11},      {"WHARF", 12},
    {"BUSSTOP", 13},      {"COMPLAINTHUT", 14}, {"ICESTALL", 15},    {"FASTFOOD", 16},
    {"WATERCLN", 17},     {"LOO", 18},          {"NJJETSKIHIRE", 19}, {"NJSPDBOATHIRE", 20},
    {"EQPTHIRE", 21},     {"BEACHBAR", 22},     {"POOLBAR", 22},     {"BAR1", 22},
    {"BAR2", 22},         {"COCKTAIL", 23},     {"CLUB1", 24},       {"CLUB2", 25},
    {"FIRSTAID", 26},     {"POWERGEN", 27},     {"SOUVSHOP", 28},    {"GENSTORE", 29}};
// The count includes the three extra keys that share number 22: 29 distinct numbers plus 3 gives
// 32.
static_assert(std::size(kBehaviorOfKey) == 32);

// The position of a string is its behaviour number, counted from 0, so a string inserted in the
// middle would shift the meaning of the ones after it. With the size fixed at 31, a removed string
// would still compile and leave a null pointer at the end.
constexpr const char* kBehaviorKeys[31] = {
    "none",           "hotel",           "accom_block",    "beach_hut",      "main_pool",      "lifeguard_post",
    "mechanic_home",  "builder_home",    "cleaner_home",   "rep_office",     "security_post",  "stage",
    "ship_stop",      "bus_stop",        "complaints_hut", "ice_stall",      "fast_food",      "water_cleaner",
    "toilet",         "jetski_hire",     "speedboat_hire", "equipment_hire", "bar",            "cocktail_bar",
    "dj_club_footprint", "dj_club_offset", "first_aid",    "power_generator", "souvenir_shop", "general_store",
    "jetty"};

// In the order of the numbers that the list parser gives the words Hotel, Food, Leisure and Other.
constexpr const char* kCategories[] = {"hotel", "food", "leisure", "other"};
// In the order the layers lie in ExeFootprint::cells, as Footprint uses the layer number for both.
constexpr const char* kLayerNames[] = {"placement", "work", "depth", "body"};
// Cells per row and rows per layer in the stored grid, whatever the building's size; 25 * 25 is
// the 625 in Footprint.
constexpr int kSide = 25;

// Keys in the table must match exactly, while "JETTY" may stand anywhere in the key. An exact
// match replaces the jetty number, and a key with neither keeps 0 and gives "none".
const char* BehaviorKey(std::string_view building_key) {
  int id = building_key.find("JETTY") != std::string_view::npos ? 30 : 0;
  for (const auto& [key, behavior] : kBehaviorOfKey) {
    if (building_key == key) {
      id = behavior;
      break;
    }
  }
  return kBehaviorKeys[id];
}

ordered_json IntPairOf(std::int32_t x, std::int32_t y) { return ordered_json::array({x, y}); }

}  // namespace

void Builder::Buildings() {
  // The index goes along with the document because Building uses it for both the record and its
  // entry in footprint_of_.
  for (std::size_t i = 0; i < list_.buildings.size(); ++i) File(kBuildings, i, Building(i));
}

ordered_json Builder::Building(std::size_t i) {
  const BuildingRecord& b = list_.buildings[i];
  // Operation turns the opening hours and attractor indexes into keys, so both lists need an entry
  // before any building can be written.
  if (list_.opening_hours.empty() || list_.families.empty()) {
    throw CatalogError("catalog: no opening hours or commodity family for " + b.key);
  }
  ordered_json d = Start(kBuildings, i, b.key);
  d["name"] = Text(b.name);
  // A category outside 0 to 3 is written as index 0, "hotel", which also keeps the lookup within
  // the array.
  d["category"] = kCategories[b.category >= 0 && b.category < 4 ? b.category : 0];
  d["behavior"] = BehaviorKey(b.key);
  KeyMember(d, "sprite", b.sprite);
  d["icon"] = b.icon;
  OptionalText(d, "menu", b.menu);
  KeyMember(d, "requires", b.requires_);
  d["cost"] = {{"build", b.cost}, {"refund", b.refund}};
  ordered_json construction = {
      {"build_time", b.build_time}, {"demolish_time", b.demolish_time}, {"max_builders", b.max_builders}};
  // The parser sets has_construction for any CONSTRUCT line, even one with an empty value, so the
  // name is tested too before it is turned into a key.
  if (b.has_construction && !b.construction_anim.empty()) {
    construction["anim"] = ContentKey(b.construction_anim, b.key + " anim");
  }
  d["construction"] = std::move(construction);
  d["size"] = IntPairOf(b.width, b.height);
  d["build_on"] = TerrainNames(b.build_on);
  // An empty list leaves its member out instead of writing an empty array; the walk points and the
  // lists in AddBuildingLists do the same.
  if (!b.baseplates.empty()) d["baseplates"] = b.baseplates;
  ordered_json points = {{"serve", IntPairOf(b.serve_offset.x, b.serve_offset.y)},
                         {"staff", IntPairOf(b.staff_offset.x, b.staff_offset.y)},
                         {"entrance", IntPairOf(b.entrance_offset.x, b.entrance_offset.y)}};
  if (!b.walk_points.empty()) {
    // `walk` refers into `points`, so `points` is moved into the document only once the loop is
    // done.
    ordered_json& walk = points["walk"] = ordered_json::array();
    for (const tables::FloatPoint& p : b.walk_points) walk.push_back(FloatPair(p.x, p.y));
  }
  d["points"] = std::move(points);
  d["operation"] = Operation(b);
  AddBuildingLists(d, b);
  // With neither file named there is no "staff_files" member at all, not an empty object.
  if (!b.female_file.empty() || !b.male_file.empty()) {
    ordered_json files = ordered_json::object();
    OptionalText(files, "female", b.female_file);
    OptionalText(files, "male", b.male_file);
    d["staff_files"] = std::move(files);
  }
  // A null entry means that the building has no footprint, and the member is left out.
  if (const ExeFootprint* fp = footprint_of_[i]) d["footprint"] = Footprint(b, *fp);
  return d;
}

ordered_json Builder::Operation(const BuildingRecord& b) const {
  // Opening hours, attractor and staff are stored as list positions and written as keys, so the
  // document doesn't depend on the order of the list.
  return {{"guest_capacity", b.guest_capacity},
          {"opening_hours", KeyOf(kOpeningHours, b.opening_hours)},
          {"max_instances", b.max_instances},
          {"max_queue", b.max_queue},
          {"attractor", KeyOf(kCommodityFamilies, b.attractor)},
          {"power", b.power},
          {"staff", {{"types", KeysOf(kStaff, b.staff)}, {"max", b.max_staff}}}};
}

// Commodities, failure, vehicles, vehicle places, tables, events and anims.
void Builder::AddBuildingLists(ordered_json& d, const BuildingRecord& b) const {
  if (!b.commodities.empty()) {
    ordered_json& slots = d["commodities"] = ordered_json::array();
    for (const BuildingCommodityRecord& c : b.commodities) {
      slots.push_back({{"commodity", KeyOf(kCommodities, c.commodity)},
                       {"intensity", FloatPair(c.intensity[0], c.intensity[1])},
                       {"daily_intensity_factor", Float(c.daily_intensity_factor)},
                       {"price", Float(c.price)},
                       {"daily_price_factor", Float(c.daily_price_factor)},
                       {"cost", Float(c.cost)}});
    }
  }
  // Written for every building, unlike the lists around it, which appear only when they hold
  // something.
  d["failure"] = {{"average_time", Float(b.failure_average_time)},
                  {"percent", b.failure_percent},
                  {"age", b.failure_age}};
  if (!b.vehicles.empty()) d["vehicles"] = KeysOf(kVehicles, b.vehicles);
  if (!b.vehicle_places.empty()) {
    ordered_json& places = d["vehicle_places"] = ordered_json::array();
    for (const VehiclePlaceRecord& p : b.vehicle_places) {
      places.push_back({{"dir", p.dir}, {"offset", IntPairOf(p.x, p.y)}});
    }
  }
  if (!b.tables.empty()) {
    ordered_json& tables = d["tables"] = ordered_json::array();
    for (const TablePlaceRecord& t : b.tables) {
      tables.push_back({{"table", KeyOf(kTables, t.table)}, {"pos", FloatPair(t.x, t.y)}});
    }
  }
  if (!b.events.empty()) d["events"] = KeysOf(kEvents, b.events);
  if (!b.anims.empty()) d["anims"] = Anims(b);
}

ordered_json Builder::Anims(const BuildingRecord& b) const {
  ordered_json anims = ordered_json::array();
  for (const BuildingAnimRecord& a : b.anims) {
    // The parser reads four x and y pairs for each animation, and they keep that order here.
    ordered_json corners = ordered_json::array();
    for (const tables::IntPoint& p : a.points) corners.push_back(IntPairOf(p.x, p.y));
    anims.push_back({{"sprite", ContentKey(a.sprite, b.key + " anims sprite")},
                     {"points", std::move(corners)},
                     {"flag", a.flag}});
  }
  return anims;
}

ordered_json Builder::Footprint(const BuildingRecord& b, const ExeFootprint& fp) const {
  // The sizes are compared before any cell is read: the loops index `cells` without further checks
  // and take their limits from fp, while the rest of the document uses b.
  if (fp.width != b.width || fp.height != b.height || fp.cells.size() != kFootprintCells) {
    throw CatalogError("catalog: footprint size differs from the building: " + b.key);
  }
  ordered_json layers = ordered_json::object();
  for (int layer = 0; layer < 4; ++layer) {
    ordered_json rows = ordered_json::array();
    for (int r = 0; r < kSide; ++r) {
      ordered_json row = ordered_json::array();
      for (int c = 0; c < kSide; ++c) {
        // Layers follow one another, each stored row by row. Layer 2, row 3, column 4 is cell 2 *
        // 625 + 3 * 25 + 4 = 1329.
        const auto word = static_cast<std::uint32_t>(fp.cells[static_cast<std::size_t>(layer * 625 + r * kSide + c)]);
        // The area kept is two rows and two columns larger than the building. For a width of 4 and
        // a height of 3 that is columns 0 to 5 and rows 0 to 4. A cell beyond it may be dropped
        // only if it is zero, so no data is lost unnoticed.
        if (r > fp.height + 1 || c > fp.width + 1) {
          if (word != 0) throw CatalogError("catalog: footprint cell outside the area the engine reads: " + b.key);
          continue;
        }
        // Placement and work cells are spelled out as records; depth and body cells stay plain
        // numbers.
        if (layer <= 1) {
          row.push_back(formats::CellWordToRecord(word));
        } else {
          row.push_back(word);
        }
      }
      // Rows past the area are still scanned for words that aren't zero, but their empty arrays
      // are not added.
      if (r <= fp.height + 1) rows.push_back(std::move(row));
    }
    layers[kLayerNames[layer]] = std::move(rows);
  }
  return {{"size", IntPairOf(fp.width, fp.height)}, {"layers", std::move(layers)}};
}

}  // namespace vux::convert::catalog_detail
