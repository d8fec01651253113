/*
 * Turns one building's JSON document into a BuildingDef. ReadBuildingDef passes the document and
 * the record through a row of small readers, which fill separate groups of members, and references
 * to other records become ids by way of the LoaderState. Lists bound for fixed slots are measured
 * before the first write, and their used length is stored beside them. A missing required member
 * or a list that is too long ends the read by a throw, so the record is complete only once
 * ReadBuildingDef returns.
 */
#include "building_def.h"

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "content/cell_words.h"

namespace vux::catalog {
namespace {

using nlohmann::json;
using tables::BuildingDef;
using tables::BuildingFootprint;

// A name's position is the number stored in BuildingDef::behavior, so "none" is 0, "bar" 22 and
// "jetty" 30. Inserting or reordering names renumbers the ones behind them.
constexpr const char* kBehaviors[] = {
    "none",          "hotel",          "accom_block",    "beach_hut",      "main_pool",
    "lifeguard_post", "mechanic_home", "builder_home",   "cleaner_home",   "rep_office",
    "security_post", "stage",          "ship_stop",      "bus_stop",       "complaints_hut",
    "ice_stall",     "fast_food",      "water_cleaner",  "toilet",         "jetski_hire",
    "speedboat_hire", "equipment_hire", "bar",           "cocktail_bar",   "dj_club_footprint",
    "dj_club_offset", "first_aid",     "power_generator", "souvenir_shop", "general_store",
    "jetty",
};
// Holds the list to the ids 0 to 30 that BuildingDef documents; it notices an added or dropped
// name, but not two that swapped places.
static_assert(std::size(kBehaviors) == 31);

// Same order as BuildingCategory, so a position here equals the enumerator's value: "leisure" is 2
// in both.
constexpr const char* kCategories[] = {"hotel", "food", "leisure", "other"};

tables::ShortPoint ReadShortPoint(const json& pair) { return {ReadInt16(pair.at(0)), ReadInt16(pair.at(1))}; }

const json& EmptyArray() {
  // Static because callers keep a reference to the result; a local array would be gone by the time
  // they read its size.
  static const json kEmpty = json::array();
  return kEmpty;
}

// An optional list member, or an empty list when it is absent.
const json& OptionalList(const json& d, const char* name) {
  const auto it = d.find(name);
  // The reference points into `d` or at the static empty list, so nothing is copied and `d` must
  // outlive its use. A member written as null also acts as an empty list, since its size is 0.
  return it == d.end() ? EmptyArray() : *it;
}

// A footprint side: 1 to 23 cells. Judged on the number as written, so that
// huge or negative sizes cannot wrap into range.
std::int32_t ReadFootprintSide(const json& value) {
  // Stays 0 for anything that is not a number, which the range test below then refuses.
  double side = 0.0;
  if (value.is_number()) side = value.get<double>();
  // Written as a negated "in range" so that a NaN would fail too. The test comes before the cast:
  // 23.5 is refused, while 4.7 passes and is cut to 4.
  if (!(side >= 1.0 && side <= BuildingFootprint::kMaxSize)) throw ReadError("footprint size");
  return static_cast<std::int32_t>(side);
}

// Builds the four layers from rows that include the one-cell border: a size of 4 x 3 needs 5 rows
// of 6 cells in each layer. With sides of at most 23, the indices stay below kSide (25).
std::shared_ptr<BuildingFootprint> ReadFootprint(const json& footprint) {
  const json& size = footprint.at("size");
  const std::int32_t w = ReadFootprintSide(size.at(0));
  const std::int32_t h = ReadFootprintSide(size.at(1));
  // The cells start at zero, which keeps those outside the bordered area 0 as BuildingFootprint
  // requires; the loops write only inside it.
  auto fp = std::make_shared<BuildingFootprint>();
  fp->width = w;
  fp->height = h;
  static constexpr const char* kLayerNames[BuildingFootprint::kLayers] = {"placement", "work", "depth", "body"};
  const json& layers = footprint.at("layers");
  for (int layer = 0; layer < BuildingFootprint::kLayers; ++layer) {
    const json& rows = layers.at(kLayerNames[layer]);
    // Exact row and column counts are demanded, so a layer drawn without its border is refused
    // instead of being shifted by one cell.
    if (!rows.is_array() || rows.size() != static_cast<std::size_t>(h) + 2) throw ReadError("footprint rows");
    for (std::int32_t r = 0; r < h + 2; ++r) {
      const json& row = rows.at(static_cast<std::size_t>(r));
      if (!row.is_array() || row.size() != static_cast<std::size_t>(w) + 2) throw ReadError("footprint columns");
      for (std::int32_t c = 0; c < w + 2; ++c) {
        const json& cell = row.at(static_cast<std::size_t>(c));
        // Placement and work cells are converted from their record form to a cell word; depth and
        // body cells are plain numbers.
        fp->cells[layer][r][c] = layer <= BuildingFootprint::kWork ? formats::CellWordFromRecord(cell)
                                                                   : ReadUint32(cell);
      }
    }
  }
  return fp;
}

// A list of references of `kind` into `out` from index 0; `overflow` when it
// holds more than `capacity`. Gives the count.
template <class Out>
std::int32_t ReadReferences(const LoaderState& state, Kind kind, const json& list, std::size_t capacity,
                            const char* overflow, Out& out) {
  // Must precede the loop: `out[i]` is unchecked, and `out` has to hold `capacity` elements
  // already. Three references into five slots fill 0 to 2, return 3 and leave the other two as
  // they were.
  if (list.size() > capacity) throw ReadError(overflow);
  for (std::size_t i = 0; i < list.size(); ++i) out[i] = ReadReference(state, kind, list.at(i));
  return static_cast<std::int32_t>(list.size());
}

// An optional list member of at most `capacity` entries (`overflow` beyond);
// its length goes to `count`.
const json& BoundedList(const json& d, const char* name, std::size_t capacity, const char* overflow,
                        std::int32_t& count) {
  const json& list = OptionalList(d, name);
  // Checked here so that callers can index their slot containers up to the list's size without a
  // test of their own.
  if (list.size() > capacity) throw ReadError(overflow);
  count = static_cast<std::int32_t>(list.size());
  return list;
}

// The limits count one more than the longest text, matching the "under 128 bytes" style of bounds
// in BuildingDef; keep the two in step.
void ReadTexts(const json& d, BuildingDef& def) {
  def.name = ReadBoundedText(d, "/name", 128);
  def.sprite = ReadBoundedText(d, "/sprite", 256);
  def.prerequisite = ReadBoundedText(d, "/requires", 64);
  def.menu = ReadBoundedText(d, "/menu", 32);
  def.construction_animation = ReadBoundedText(d, "/construction/anim", 51);
  const json& construction = d.at("construction");
  // Follows the presence of the member, not its text, so the flag is kept apart from an empty
  // construction_animation.
  def.has_construction_animation = construction.is_object() && construction.contains("anim");
  def.male_staff_file = ReadBoundedText(d, "/staff_files/male", 64);
  def.female_staff_file = ReadBoundedText(d, "/staff_files/female", 64);
}

// Finds the name by exact, case-sensitive comparison and returns its index in kBehaviors. An
// unknown name throws rather than falling back to "none".
std::int32_t ReadBehavior(const json& behavior) {
  const std::string name = behavior.get<std::string>();
  for (std::size_t i = 0; i < std::size(kBehaviors); ++i) {
    if (name == kBehaviors[i]) return static_cast<std::int32_t>(i);
  }
  // dump() puts the name in the message with its JSON quotes and escapes.
  throw ReadError("unrecognized behavior " + behavior.dump());
}

void ReadCostsAndSize(const json& d, BuildingDef& def) {
  def.icon = ReadInt32(d.at("icon"));
  const json& cost = d.at("cost");
  def.build_cost = ReadInt32(cost.at("build"));
  def.refund = ReadInt32(cost.at("refund"));
  const json& construction = d.at("construction");
  def.build_time = ReadInt32(construction.at("build_time"));
  def.demolish_time = ReadInt32(construction.at("demolish_time"));
  def.max_builders = ReadFloat(construction.at("max_builders"));
  // Fills both sides first, as the limit below is tested on the stored values: a width of 23
  // passes, 24 throws.
  ReadSize(d, def.width, def.height);
  // The footprint walk covers (size + 2) cells a side of 25 x 25 layers, so a
  // larger building, footprint or not, would be read past its layers.
  if (def.width > BuildingFootprint::kMaxSize || def.height > BuildingFootprint::kMaxSize) {
    throw ReadError("/size: " + std::to_string(def.width) + " x " + std::to_string(def.height) + " over " +
                    std::to_string(BuildingFootprint::kMaxSize));
  }
  def.build_on = ReadTerrainSet(d.at("build_on"));
}

void ReadPoints(const json& d, BuildingDef& def) {
  const json& points = d.at("points");
  def.serve_point = ReadShortPoint(points.at("serve"));
  def.staff_point = ReadShortPoint(points.at("staff"));
  def.entrance_point = ReadShortPoint(points.at("entrance"));
  // The walk points are optional, unlike the three points above. Without them the list and its
  // count keep their values, empty and 0 in a fresh record.
  if (const auto walk = points.find("walk"); walk != points.end()) {
    def.walk_point_count = static_cast<std::int32_t>(walk->size());
    std::vector<tables::FloatPoint> walk_points;
    walk_points.reserve(walk->size());
    for (const json& p : *walk) walk_points.push_back(ReadFloatPoint(p));
    def.walk_points = std::move(walk_points);
  }
}

void ReadBaseplates(const json& d, BuildingDef& def) {
  const json& baseplates = OptionalList(d, "baseplates");
  def.baseplate_count = static_cast<std::int32_t>(baseplates.size());
  // The list grows by push_back, so old entries must go first or a record read twice would hold
  // more baseplates than its count says.
  def.baseplates.clear();
  for (const json& b : baseplates) def.baseplates.push_back(ReadInt32(b));
}

void ReadOperation(const LoaderState& state, const json& d, BuildingDef& def) {
  const json& operation = d.at("operation");
  def.guest_capacity = ReadInt32(operation.at("guest_capacity"));
  def.max_instances = ReadInt32(operation.at("max_instances"));
  def.max_queue = ReadInt32(operation.at("max_queue"));
  def.power = ReadInt32(operation.at("power"));
  def.opening_hours = ReadReference(state, kOpeningHours, operation.at("opening_hours"));
  def.attractor = ReadReference(state, kCommodityFamilies, operation.at("attractor"));
  const json& staff = operation.at("staff");
  def.staff_max = ReadInt32(staff.at("max"));
  // The types go into a fixed array of ten; staff_type_count tells how many of them are in use,
  // and the rest do not count as references to staff id 0.
  def.staff_type_count = ReadReferences(state, kStaff, staff.at("types"), tables::kBuildingStaffTypes,
                                        "staff: engine slot capacity exceeded", def.staff_types);
}

void ReadCommoditySlots(const LoaderState& state, const json& d, BuildingDef& def) {
  const json& commodities = BoundedList(d, "commodities", tables::kBuildingCommoditySlots,
                                       "too many building commodities", def.commodity_slot_count);
  // Index k ties the parallel slot vectors together: commodity, intensity, prices, costs and
  // factors at k describe one slot. They keep their full length, so only commodity_slot_count
  // marks the end.
  for (std::size_t k = 0; k < commodities.size(); ++k) {
    const json& slot = commodities.at(k);
    def.slot_commodities[k] = ReadReference(state, kCommodities, slot.at("commodity"));
    const json& intensity = slot.at("intensity");
    // The pair is not a low and high bound here: the first number is for men, the second for
    // women.
    def.slot_intensities[k].low = ReadFloat(intensity.at(0));
    def.slot_intensities[k].high = ReadFloat(intensity.at(1));
    def.slot_daily_intensity_factors[k] = ReadFloat(slot.at("daily_intensity_factor"));
    def.slot_prices[k] = ReadFloat(slot.at("price"));
    def.slot_daily_price_factors[k] = ReadFloat(slot.at("daily_price_factor"));
    def.slot_costs[k] = ReadFloat(slot.at("cost"));
  }
}

void ReadBreakdowns(const json& d, BuildingDef& def) {
  const json& failure = d.at("failure");
  def.failure_average_time = ReadFloat(failure.at("average_time"));
  def.failure_percent = ReadInt32(failure.at("percent"));
  def.failure_age = ReadInt32(failure.at("age"));
}

void ReadVehiclePlaces(const json& d, BuildingDef& def) {
  const json& places = BoundedList(d, "vehicle_places", tables::kBuildingVehiclePlaces, "too many vehicle places",
                                  def.vehicle_place_count);
  // Direction and offset of a place share the index l, as do table and position in ReadTables.
  for (std::size_t l = 0; l < places.size(); ++l) {
    const json& place = places.at(l);
    def.vehicle_place_directions[l] = ReadInt32(place.at("dir"));
    def.vehicle_place_offsets[l] = ReadIntPoint(place.at("offset"));
  }
}

void ReadTables(const LoaderState& state, const json& d, BuildingDef& def) {
  const json& table_list = BoundedList(d, "tables", tables::kBuildingTableSlots, "too many building tables",
                                      def.table_count);
  for (std::size_t m = 0; m < table_list.size(); ++m) {
    const json& entry = table_list.at(m);
    def.tables[m] = ReadReference(state, kTables, entry.at("table"));
    def.table_positions[m] = ReadFloatPoint(entry.at("pos"));
  }
}

void ReadAnimations(const json& d, BuildingDef& def) {
  const json& anims = BoundedList(d, "anims", tables::kBuildingAnims, "too many building animations",
                                 def.animation_count);
  // Sized to the list exactly, unlike the slot vectors, and reset to defaults, so nothing of an
  // earlier read remains.
  def.animations.assign(anims.size(), tables::BuildingAnim{});
  for (std::size_t i = 0; i < anims.size(); ++i) {
    const json& anim = anims.at(i);
    tables::BuildingAnim& out = def.animations[i];
    // Addressed from the top of the building document, as in "/anims/2/sprite", because the text
    // readers take a path into `d`.
    out.sprite = ReadText(d, "/anims/" + std::to_string(i) + "/sprite");
    const json& corners = anim.at("points");
    // Four [x, y] corners are required; a shorter list makes at() throw, and entries beyond the
    // fourth are ignored.
    for (std::size_t n = 0; n < 4; ++n) {
      out.x[n] = ReadInt32(corners.at(n).at(0));
      out.y[n] = ReadInt32(corners.at(n).at(1));
    }
    out.flag = ReadBool(anim.at("flag"));
  }
}

}  // namespace

// The span views the constant table, so it stays valid for the whole run, and a name's position in
// it is its behavior id.
std::span<const char* const> BuildingBehaviors() { return kBehaviors; }

// Fills `def` in place and leaves its id, key and default_beer alone. No reader uses what another
// one stored, so their order only decides which error is met first. After a throw `def` is partly
// filled and should be dropped.
void ReadBuildingDef(const LoaderState& state, BuildingDef& def, const json& d) {
  ReadTexts(d, def);
  def.category = ReadEnum(d.at("category"), kCategories);
  def.behavior = ReadBehavior(d.at("behavior"));
  ReadCostsAndSize(d, def);
  ReadPoints(d, def);
  ReadBaseplates(d, def);
  ReadOperation(state, d, def);
  ReadCommoditySlots(state, d, def);
  ReadBreakdowns(d, def);
  def.vehicle_count = ReadReferences(state, kVehicles, OptionalList(d, "vehicles"), tables::kBuildingVehicleSlots,
                                     "vehicles: engine slot capacity exceeded", def.vehicles);
  def.event_count = ReadReferences(state, kEvents, OptionalList(d, "events"), tables::kBuildingEventSlots,
                                   "events: engine slot capacity exceeded", def.events);
  ReadVehiclePlaces(d, def);
  ReadTables(state, d, def);
  ReadAnimations(d, def);
  // An absent footprint leaves the pointer as it was, null in a fresh record. A member that is
  // present must be complete, so an explicit null throws.
  if (const auto footprint = d.find("footprint"); footprint != d.end()) def.footprint = ReadFootprint(*footprint);
}

}  // namespace vux::catalog
