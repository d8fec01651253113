/*
 * Turns a parsed BuildingList and the footprints into JSON documents held in memory, one per
 * catalog entry, preceded by an index of all keys. CatalogDocuments runs a Builder, which first
 * lowers and checks every key, then pairs footprints with buildings, then builds the documents
 * kind by kind. Each document begins with Start, which also records the entry's name for error
 * messages, and ends with File, which derives its path and appends it to the output. References
 * between entries are list indices that are resolved through the key table, so that table must be
 * filled first. Errors travel as exceptions and become a false return with a message at the outer
 * function.
 */
#include <cmath>
#include <set>

#include "base/ascii.h"
#include "base/codepage.h"
#include "catalog_builder.h"
#include "convert/float_number.h"

namespace vux::convert {

namespace catalog_detail {

namespace {

struct DesireSlot {
  const char* key;
  const char* script_name;  // empty: world scripts cannot name the slot
};

// The position in this table is the slot's index: MakeKeys and SimpleKinds both walk it, so
// reordering rows reorders the slot keys in the index. A row with an empty script name, such as
// "toilet", gets no script_name member, while "headache" gets "HeadAche".
constexpr DesireSlot kSlotTable[26] = {
    {"accommodation", ""}, {"alcohol", "Alcohol"},       {"amusement", "Amusement"},
    {"first_aid", ""},     {"headache", "HeadAche"},     {"meals", "Meals"},
    {"party_fun", "PartyFun"}, {"shower", ""},           {"snacks", "Snacks"},
    {"soft_drinks", "SoftDrinks"}, {"souvenirs", ""},    {"sports_fun", "SportsFun"},
    {"sunbathe", "Sunbathing"}, {"swim_fun", "SwimmingFun"}, {"toilet", ""},
    {"water_sports_fun", "WaterSportsFun"}, {"stroll", "StrollAround"}, {"leave", ""},
    {"vandalise", "Vandalise"}, {"fight", "Fight"},      {"flirt", "Flirt"},
    {"umbrellas", "Umbrellas"}, {"suntan", "SunTanLotion"}, {"intimacy", "HardSex"},
    {"sleep", ""},         {"scared", ""}};

// In this table and the two below, the position is the record's numeric value, so effect 2 is
// written as "vandalise" and direction 2 as "e".
constexpr const char* kBeerEffects[] = {"fight", "flirt", "vandalise", "happy", "sad"};
constexpr const char* kDirections[] = {"n", "ne", "e", "se", "s", "sw", "w", "nw"};
constexpr const char* kSceneryCategories[] = {"furniture", "paths", "plants", "ornaments",
                                              "trees",     "shrubs", "billboard", "other"};

// Enumerations hold only the listed values after a successful read.
const char* Name(std::span<const char* const> names, std::int32_t value) {
  // A value outside the table, negative or too large, falls back to the first name: direction 8 or
  // -1 gives "n". The cast to size_t is reached only after the sign check.
  return value >= 0 && static_cast<std::size_t>(value) < names.size() ? names[static_cast<std::size_t>(value)]
                                                                      : names[0];
}

// The views point into the records' own key strings, so the records must stay alive and unchanged
// while the result is in use.
template <typename Records>
std::vector<std::string_view> SourceKeys(const Records& records) {
  std::vector<std::string_view> keys;
  for (const auto& r : records) keys.push_back(r.key);
  return keys;
}

}  // namespace

// Lowers first and then checks, so "Beach_Bar2" becomes "beach_bar2", while "Beach Bar" is refused
// for its space and quoted in its original spelling. An empty source passes through the loop
// unchecked, hence the separate test after it.
std::string ContentKey(std::string_view source, const std::string& label) {
  std::string key = ascii::ToLower(source);
  for (const char c : key) {
    if (!(c >= 'a' && c <= 'z') && !ascii::IsDigit(c) && c != '_') {
      throw CatalogError("catalog: " + label + " is not a content key: \"" + std::string(source) + "\"");
    }
  }
  if (key.empty()) throw CatalogError("catalog: " + label + " is empty");
  return key;
}

// JSON strings must be UTF-8, so the bytes are widened to UTF-16 and encoded again; the single
// byte 0xE9 comes out as the two bytes C3 A9.
ordered_json Text(std::string_view text) { return code_page::Utf16ToUtf8(code_page::Widen(text)); }

// Names follow the table's order: mask 5 is 1 + 4 and gives ["land", "shallow_water"]. Bits
// without a row, such as 16, are dropped silently, and mask 0 gives an empty array.
ordered_json TerrainNames(std::uint32_t mask) {
  static constexpr std::pair<std::uint32_t, const char*> kTerrains[] = {
      {1, "land"}, {2, "beach"}, {4, "shallow_water"}, {8, "deep_sea"}, {128, "path"}};
  ordered_json names = ordered_json::array();
  for (const auto& [bit, name] : kTerrains) {
    if ((mask & bit) != 0) names.push_back(name);
  }
  return names;
}

// JSON has no form for NaN or infinity, so such values stop the conversion. The message names
// entry_, so Start must already have run for the entry in hand.
ordered_json Builder::Float(float value) const {
  if (!std::isfinite(value)) throw CatalogError("catalog: " + entry_ + " holds a number that is not finite");
  return FloatNumber(value);
}

// An empty value leaves the member out altogether instead of writing an empty string. Use
// ContentKey directly where the member is required, since it throws on empty input.
void Builder::KeyMember(ordered_json& document, const char* member, const std::string& value) const {
  if (!value.empty()) document[member] = ContentKey(value, entry_ + " " + member);
}

void Builder::OptionalText(ordered_json& document, const char* member, const std::string& value) const {
  if (!value.empty()) document[member] = Text(value);
}

// A negative index turns into a huge size_t, so at() throws for it just as for one past the end,
// and CatalogDocuments reports the failure. The returned reference points into keys_, which no
// longer changes after MakeKeys.
const std::string& Builder::KeyOf(CatalogKind kind, std::int32_t index) const {
  // The reader gives only indices into its lists.
  return keys_[kind].at(static_cast<std::size_t>(index));
}

// Starting from array() makes an empty index list come out as [] and not as null. The order and
// any repeats of the indices are kept.
ordered_json Builder::KeysOf(CatalogKind kind, const std::vector<std::int32_t>& indices) const {
  ordered_json keys = ordered_json::array();
  for (const std::int32_t i : indices) keys.push_back(KeyOf(kind, i));
  return keys;
}

void Builder::MakeKeys() {
  std::vector<std::string_view> slot_keys;
  for (const DesireSlot& slot : kSlotTable) slot_keys.push_back(slot.key);
  // The order here must match the numbering of CatalogKind, because position k is paired with
  // Kinds()[k] and keys_[k] below. A swapped pair would file one kind's keys under another's name.
  const std::array<std::vector<std::string_view>, kKindCount> sources = {
      SourceKeys(list_.families), SourceKeys(list_.commodities), SourceKeys(list_.opening_hours),
      SourceKeys(list_.desires),  slot_keys,                     SourceKeys(list_.staff),
      SourceKeys(list_.events),   SourceKeys(list_.beers),       SourceKeys(list_.fines),
      SourceKeys(list_.vehicles), SourceKeys(list_.tables),      SourceKeys(list_.scenery),
      SourceKeys(list_.buildings)};
  ordered_json index = {{"format", "vux.catalog_index"}, {"version", 2}};
  for (int k = 0; k < kKindCount; ++k) {
    const std::string kind = catalog::Kinds()[static_cast<std::size_t>(k)].name;
    std::set<std::string> seen;
    for (const std::string_view source : sources[k]) {
      std::string key = ContentKey(source, kind + " key");
      // Compares the lowered keys, so "Bar" and "BAR" collide, as do two identical spellings. Both
      // would otherwise produce the same document path within the kind.
      if (!seen.insert(key).second) {
        throw CatalogError("catalog: " + kind + " keys differ only in case: " + std::string(source));
      }
      keys_[k].push_back(std::move(key));
    }
    // Keys are listed in source order, so a key's position in the index equals its record's
    // position in the list.
    index[kind] = keys_[k];
  }
  files_.push_back({"catalog/index.json", "vux.catalog_index", std::move(index)});
}

// Matches by the list's exact spelling, not the lowered key. A building without a footprint keeps
// a null pointer, whereas a footprint with no building, or a second one for the same building, is
// an error. The stored pointers refer to elements of footprints_, so that vector must not change
// during the run.
void Builder::MatchFootprints() {
  footprint_of_.assign(list_.buildings.size(), nullptr);
  for (const ExeFootprint& fp : footprints_) {
    std::size_t b = 0;
    while (b < list_.buildings.size() && list_.buildings[b].key != fp.key) ++b;
    if (b == list_.buildings.size()) throw CatalogError("catalog: footprint of an unrecognized building: " + fp.key);
    if (footprint_of_[b] != nullptr) throw CatalogError("catalog: second footprint of " + fp.key);
    footprint_of_[b] = &fp;
  }
}

// Besides creating the common header, this sets entry_, which Float and KeyMember use in their
// messages, so call it before either. The document carries the lowered key from keys_, while
// entry_ keeps the source spelling.
ordered_json Builder::Start(CatalogKind kind, std::size_t index, std::string_view source_key) {
  entry_ = std::string(source_key);
  return {{"format", catalog::Kinds()[kind].schema_id}, {"version", 2}, {"key", keys_[kind][index]}};
}

// The lowered key doubles as the file name. ContentKey admits only a-z, digits and underscores, so
// a key cannot add a slash or a dot to the path.
void Builder::File(CatalogKind kind, std::size_t index, ordered_json document) {
  const std::string& key = keys_[kind][index];
  files_.push_back({std::string("catalog/") + catalog::Kinds()[kind].name + "/" + key + ".json", catalog::Kinds()[kind].schema_id,
                    std::move(document)});
}

// MakeKeys has to come first, since Start, File and KeyOf all read keys_. After that a kind may
// refer to another whose documents are not yet built, because only the keys are needed. A throw
// partway leaves the documents finished so far in files_.
void Builder::Run() {
  MakeKeys();
  MatchFootprints();
  SimpleKinds();
  Staff();
  for (std::size_t i = 0; i < list_.events.size(); ++i) {
    const EventRecord& e = list_.events[i];
    ordered_json d = Start(kEvents, i, e.key);
    d["cost"] = Float(e.cost);
    d["price"] = Float(e.price);
    d["intensity"] = FloatPair(e.male_intensity, e.female_intensity);
    File(kEvents, i, std::move(d));
  }
  Beers();
  for (std::size_t i = 0; i < list_.fines.size(); ++i) {
    ordered_json d = Start(kFines, i, list_.fines[i].key);
    d["cost"] = Float(list_.fines[i].cost);
    File(kFines, i, std::move(d));
  }
  Vehicles();
  Tables();
  Scenery();
  Buildings();
}

// Families, commodities, opening hours, desires and desire slots.
void Builder::SimpleKinds() {
  for (std::size_t i = 0; i < list_.families.size(); ++i) {
    ordered_json d = Start(kCommodityFamilies, i, list_.families[i].key);
    d["name"] = Text(list_.families[i].name);
    File(kCommodityFamilies, i, std::move(d));
  }
  for (std::size_t i = 0; i < list_.commodities.size(); ++i) {
    const CommodityRecord& c = list_.commodities[i];
    ordered_json d = Start(kCommodities, i, c.key);
    d["name"] = Text(c.name);
    // family is a position in the list's families; the document stores that family's lowered key
    // instead, so readers do not depend on list order.
    d["family"] = KeyOf(kCommodityFamilies, c.family);
    File(kCommodities, i, std::move(d));
  }
  for (std::size_t i = 0; i < list_.opening_hours.size(); ++i) {
    const OpeningHoursRecord& h = list_.opening_hours[i];
    ordered_json d = Start(kOpeningHours, i, h.key);
    d["open"] = Float(h.open);
    d["close"] = Float(h.close);
    File(kOpeningHours, i, std::move(d));
  }
  for (std::size_t i = 0; i < list_.desires.size(); ++i) {
    const DesireRecord& r = list_.desires[i];
    ordered_json d = Start(kDesires, i, r.key);
    d["name"] = Text(r.name);
    d["families"] = KeysOf(kCommodityFamilies, r.families);
    File(kDesires, i, std::move(d));
  }
  // Slots have no records in the list. The loop index still fits keys_[kDesireSlots] because
  // MakeKeys filled it from this same table.
  for (std::size_t i = 0; i < std::size(kSlotTable); ++i) {
    ordered_json d = Start(kDesireSlots, i, kSlotTable[i].key);
    OptionalText(d, "script_name", kSlotTable[i].script_name);
    File(kDesireSlots, i, std::move(d));
  }
}

void Builder::Staff() {
  for (std::size_t i = 0; i < list_.staff.size(); ++i) {
    const StaffRecord& s = list_.staff[i];
    ordered_json d = Start(kStaff, i, s.key);
    d["name"] = Text(s.name);
    d["gender"] = s.female ? "f" : "m";
    // Calls ContentKey directly and not KeyMember, so a staff entry with an empty sprite is
    // refused rather than written without one.
    d["sprite"] = ContentKey(s.sprite, s.key + " sprite");
    d["script"] = Text(s.script);
    d["menu"] = Text(s.menu);
    d["wage"] = s.wage;
    d["recommended_wage"] = s.recommended_wage;
    d["scale"] = Float(s.scale);
    d["expectation_growth"] = Float(s.expectation_growth);
    d["initial_happiness"] = Float(s.initial_happiness);
    d["hours"] = {s.hours[0], s.hours[1]};
    File(kStaff, i, std::move(d));
  }
}

void Builder::Beers() {
  for (std::size_t i = 0; i < list_.beers.size(); ++i) {
    const BeerRecord& b = list_.beers[i];
    ordered_json d = Start(kBeers, i, b.key);
    OptionalText(d, "brand", b.brand);
    OptionalText(d, "cocktail", b.cocktail);
    d["base_cost"] = Float(b.base_cost);
    d["strength_cost"] = Float(b.strength_cost);
    d["alcohol_strength"] = Float(b.alcohol_strength);
    d["price"] = Float(b.price);
    d["effect"] = Name(kBeerEffects, b.effect);
    File(kBeers, i, std::move(d));
  }
}

void Builder::Vehicles() {
  for (std::size_t i = 0; i < list_.vehicles.size(); ++i) {
    const VehicleRecord& v = list_.vehicles[i];
    ordered_json d = Start(kVehicles, i, v.key);
    d["name"] = Text(v.name);
    // The game's vehicle schema requires a sprite, so an empty one is refused here.
    d["sprite"] = ContentKey(v.sprite, v.key + " sprite");
    d["size"] = {v.width, v.height};
    d["capacity"] = v.capacity;
    d["max_speed"] = Float(v.max_speed);
    d["force"] = Float(v.force);
    d["mass"] = Float(v.mass);
    // Any other move type is refused here instead of going through a fallback name as the beer
    // effect does. Once this check has passed, the two-way choice below covers both remaining
    // values.
    if (v.move_type != kMovePoints && v.move_type != kMoveBoundary) {
      throw CatalogError("catalog: vehicle without MOVETYPE: " + v.key);
    }
    d["move_type"] = v.move_type == kMovePoints ? "points" : "boundary";
    OptionalText(d, "towed", v.towed);
    KeyMember(d, "anim_set", v.anim_set);
    // The staff member is left out when there are none, unlike a desire's families, which are
    // written even as an empty array.
    if (!v.staff.empty()) d["staff"] = KeysOf(kStaff, v.staff);
    d["creation_point"] = FloatPair(v.creation_point.x, v.creation_point.y);
    File(kVehicles, i, std::move(d));
  }
}

// serve_point appears only when the record has one; walk_points is written in either case.
ordered_json Builder::Chair(const ChairRecord& chair) const {
  ordered_json c = {{"pos", FloatPair(chair.pos.x, chair.pos.y)}, {"dir", Name(kDirections, chair.dir)}};
  c["walk_points"] = chair.walk_points;
  if (chair.serve_point) c["serve_point"] = FloatPair(chair.serve_point->x, chair.serve_point->y);
  return c;
}

// Collects just the names that are set. With none set the result is an empty object, which Tables
// uses as the sign to leave the waiter member out.
ordered_json Builder::Waiter(const TableRecord& t) const {
  ordered_json waiter = ordered_json::object();
  KeyMember(waiter, "sprite", t.waiter_sprite);
  KeyMember(waiter, "walk_anim", t.waiter_walk_anim);
  KeyMember(waiter, "serve_anim", t.waiter_serve_anim);
  KeyMember(waiter, "call_anim", t.call_waiter_anim);
  KeyMember(waiter, "wait_anim", t.wait_waiter_anim);
  return waiter;
}

void Builder::Tables() {
  for (std::size_t i = 0; i < list_.tables.size(); ++i) {
    const TableRecord& t = list_.tables[i];
    ordered_json d = Start(kTables, i, t.key);
    d["name"] = Text(t.name);
    // Both sprites are required by the game's table schema.
    d["table_sprite"] = ContentKey(t.table_sprite, t.key + " table_sprite");
    d["chair_sprite"] = ContentKey(t.chair_sprite, t.key + " chair_sprite");
    d["size"] = {t.width, t.height};
    d["walk_points"] = ordered_json::array();
    for (const tables::FloatPoint& p : t.walk_points) d["walk_points"].push_back(FloatPair(p.x, p.y));
    d["chairs"] = ordered_json::array();
    for (const ChairRecord& chair : t.chairs) d["chairs"].push_back(Chair(chair));
    KeyMember(d, "sit_down_anim", t.sit_down_anim);
    if (!t.sat_down_anims.empty()) {
      // The reference points into d, and ordered_json keeps its members in a vector, so adding
      // another member to d could invalidate it. Finish with anims before touching d again.
      ordered_json& anims = d["sat_down_anims"] = ordered_json::array();
      for (const std::string& a : t.sat_down_anims) anims.push_back(ContentKey(a, t.key + " sat_down_anims"));
    }
    KeyMember(d, "get_up_anim", t.get_up_anim);
    d["serve_table"] = t.serve_table;
    d["table_offset"] = {t.table_offset.x, t.table_offset.y};
    d["has_waiter"] = t.has_waiter;
    // This depends on the names alone, not on has_waiter, so a table can carry waiter animations
    // with has_waiter false, or the reverse.
    if (ordered_json waiter = Waiter(t); !waiter.empty()) d["waiter"] = std::move(waiter);
    File(kTables, i, std::move(d));
  }
}

void Builder::Scenery() {
  for (std::size_t i = 0; i < list_.scenery.size(); ++i) {
    const SceneryRecord& s = list_.scenery[i];
    ordered_json d = Start(kScenery, i, s.key);
    d["name"] = Text(s.name);
    d["category"] = Name(kSceneryCategories, s.category);
    KeyMember(d, "sprite", s.sprite);
    KeyMember(d, "anim", s.anim);
    d["icon"] = s.icon;
    OptionalText(d, "menu", s.menu);
    d["size"] = {s.width, s.height};
    d["cost"] = s.cost;
    d["build_on"] = TerrainNames(s.build_on);
    d["collide"] = s.collide;
    d["capacity"] = s.capacity;
    d["rating"] = Float(s.rating);
    d["clean"] = s.clean;
    d["repair"] = s.repair;
    d["burn"] = s.burn;
    d["user_remove"] = s.user_remove;
    d["vegetation"] = s.vegetation;
    d["water"] = s.water;
    d["path_flag"] = s.path_flag;
    File(kScenery, i, std::move(d));
  }
}

}  // namespace catalog_detail

// Clears files at the start, so results of an earlier call never mix with the new ones. After a
// false return, files may hold a partial set and should not be used. The Builder keeps only
// references to the arguments and lives just for this call.
bool CatalogDocuments(const BuildingList& list, const std::vector<ExeFootprint>& footprints,
                      std::vector<CatalogFile>& files, std::string& error) {
  files.clear();
  try {
    catalog_detail::Builder(list, footprints, files).Run();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
