// The field lines of the building list: buildings, vehicles, tables, events,
// beers, fines and scenery.
#include <span>

#include "building_list_parser.h"

namespace vux::convert::building_list_detail {

namespace {

struct Word {
  std::string_view word;
  std::uint32_t value;
};

// Each terrain is one bit, so a building may stand on several. WATER is both water bits, 4 + 8 =
// 12.
constexpr Word kBuildingBuildOn[] = {
    {"LAND", 1}, {"BEACH", 2}, {"SHALLOW_WATER", 4}, {"DEEP_SEA", 8}, {"WATER", 12}};
// Scenery has PATH in place of the combined WATER, which is refused here.
constexpr Word kSceneryBuildOn[] = {
    {"LAND", 1}, {"BEACH", 2}, {"SHALLOW_WATER", 4}, {"DEEP_SEA", 8}, {"PATH", 128}};
// These numbers index kCategories in the building documents, so both must keep the same order.
constexpr Word kBuildingCategories[] = {{"Hotel", 0}, {"Food", 1}, {"Leisure", 2}, {"Other", 3}};
// Matching respects case, and scenery words are in upper case, unlike the building categories
// above.
constexpr Word kSceneryCategories[] = {{"FURNITURE", 0}, {"PATHS", 1},  {"PLANTS", 2},    {"ORNAMENTS", 3},
                                       {"TREES", 4},     {"SHRUBS", 5}, {"BILLBOARD", 6}, {"OTHER", 7}};
constexpr Word kMoveTypes[] = {{"POINTS", 1}, {"BOUNDARY", 2}};
// Clockwise from north in steps of 45 degrees, so SE is 3.
constexpr Word kDirections[] = {{"N", 0}, {"NE", 1}, {"E", 2}, {"SE", 3}, {"S", 4}, {"SW", 5}, {"W", 6}, {"NW", 7}};
constexpr Word kEffects[] = {{"FIGHT", 0}, {"FLIRT", 1}, {"VANDAL", 2}, {"HAPPY", 3}, {"SAD", 4}};

std::uint32_t WordValue(std::span<const Word> words, std::string_view value, const char* message) {
  // The word must match exactly, case included. Fail never returns, so an unknown word can't yield
  // a value.
  for (const Word& w : words) {
    if (w.word == value) return w.value;
  }
  Fail(message, value);
}

std::int32_t EnumValue(std::span<const Word> words, std::string_view value, const char* message) {
  return static_cast<std::int32_t>(WordValue(words, value, message));
}

void CheckCapacity(std::size_t held, std::size_t capacity, std::string_view keyword) {
  // Called before an entry is added: with a capacity of 5, holding 4 passes and holding 5 fails.
  if (held >= capacity) Fail("list past its capacity", keyword);
}

}  // namespace

// ---- Buildings ----------------------------------------------------------------

void Parser::OpenBuilding() {
  // Open throws on a repeated key before the stage is added, so buildings and stages stay equal in
  // number.
  Open(out_.buildings);
  building_stages_.emplace_back();
}

void Parser::BuildingField(std::size_t building) {
  BuildingRecord& b = out_.buildings[building];
  // These two fields take more than one value, so they are picked out before the single value of
  // the others is taken.
  if (rest_ == "COMMODITY") return BuildingCommodity(b);
  if (rest_ == "ANIMSPRITE") return BuildingAnim(b);
  Need(1);
  const std::string_view value = Take();
  BuildingValue(building, rest_, value);
}

void Parser::BuildingCommodity(BuildingRecord& b) {
  Need(7);
  std::string_view v[7];
  // All seven values are taken before anything is checked: the commodity key, two intensities, the
  // intensity factor, the price, its factor and the cost.
  for (std::string_view& value : v) value = Take();
  if (b.commodities.size() >= 5) Fail("too many COMMODITY lines", b.key);
  BuildingCommodityRecord c;
  // The commodity must have been opened earlier in the list. The record is built apart and added
  // last, so a failed lookup leaves no half-filled entry.
  c.commodity = Find(out_.commodities, v[0], "commodity");
  c.intensity[0] = ReadFloat(v[1]);
  c.intensity[1] = ReadFloat(v[2]);
  c.daily_intensity_factor = ReadFloat(v[3]);
  c.price = ReadFloat(v[4]);
  c.daily_price_factor = ReadFloat(v[5]);
  c.cost = ReadFloat(v[6]);
  b.commodities.push_back(c);
}

void Parser::BuildingAnim(BuildingRecord& b) {
  // A sprite name, four x and y pairs and a flag: 1 + 8 + 1 values.
  Need(10);
  std::string_view v[10];
  for (std::string_view& value : v) value = Take();
  if (b.anims.size() >= 8) Fail("too many ANIMSPRITE lines", b.key);
  BuildingAnimRecord a;
  a.sprite = std::string(v[0]);
  // Pair p sits at v[1 + 2p] and v[2 + 2p], so p = 2 reads v[5] and v[6], and the last pair ends
  // at v[8], just before the flag.
  for (int p = 0; p < 4; ++p) a.points[p] = {ReadInt32(v[1 + 2 * p]), ReadInt32(v[2 + 2 * p])};
  a.flag = ReadFlag(v[9]);
  b.anims.push_back(std::move(a));
}

// Lines that fill a building's lists, with their capacity checks first.
bool Parser::BuildingListValue(std::size_t building, std::string_view field, std::string_view value) {
  BuildingRecord& b = out_.buildings[building];
  BuildingStage& stage = building_stages_[building];
  if (field == "STAFF") {
    // The capacity is tested before the lookup, so a full list is reported even when the staff key
    // is unknown too.
    CheckCapacity(b.staff.size(), 10, keyword_);
    b.staff.push_back(Find(out_.staff, value, "staff"));
  } else if (field == "VEHICLE") {
    CheckCapacity(b.vehicles.size(), 5, keyword_);
    b.vehicles.push_back(Find(out_.vehicles, value, "vehicle"));
  } else if (field == "EVENT") {
    const std::int32_t event = Find(out_.events, value, "event");
    // The slots are written only while there is room, but the count goes on, so a sixth line fails
    // in CloseEvents and not here. The lookup above has already rejected unknown events.
    if (stage.event_lines < 5) stage.event_slots[stage.event_lines] = event;
    ++stage.event_lines;
  } else if (field == "NUM_WALKPOINTS") {
    // A new count drops the points read before it, so a second declaration starts the list again.
    // The count is an upper limit; fewer points are accepted.
    b.walk_points.clear();
    stage.declared_walk_points = ReadInt32(value);
  } else if (field == "WALKPOINTX" || field == "WALKPOINTY") {
    // Rejects a missing count, which is 0, and a negative one, which would turn into a huge limit
    // in the cast below.
    if (stage.declared_walk_points < 1) Fail("WALKPOINT without NUM_WALKPOINTS", b.key);
    CheckCapacity(b.walk_points.size(), static_cast<std::size_t>(stage.declared_walk_points), keyword_);
    if (field == "WALKPOINTX") {
      // The X line only stages its half; the Y line completes the point and adds it. X 1.5
      // followed by Y 2 adds (1.5, 2).
      building_walk_point_.x = ReadFloat(value);
    } else {
      building_walk_point_.y = ReadFloat(value);
      b.walk_points.push_back(building_walk_point_);
    }
  } else if (field == "NUM_BASEPLATES") {
    // Works like NUM_WALKPOINTS: the old entries go, and the new count limits how many may follow.
    b.baseplates.clear();
    stage.declared_baseplates = ReadInt32(value);
  } else if (field == "BASEPLATETYPE") {
    if (stage.declared_baseplates < 1) Fail("BASEPLATETYPE without NUM_BASEPLATES", b.key);
    CheckCapacity(b.baseplates.size(), static_cast<std::size_t>(stage.declared_baseplates), keyword_);
    b.baseplates.push_back(ReadInt32(value));
  } else {
    // Fields not handled here go on to the place fields, and a false result travels back to
    // BuildingValue, which fails.
    return BuildingPlaceValue(building, field, value);
  }
  return true;
}

// The staged vehicle and table places.
bool Parser::BuildingPlaceValue(std::size_t building, std::string_view field, std::string_view value) {
  BuildingRecord& b = out_.buildings[building];
  BuildingStage& stage = building_stages_[building];
  if (field == "VEHICLE_DIR" || field == "VEHICLE_GRID_XOFFSET" || field == "VEHICLE_GRID_YOFFSET") {
    // Tested for all three fields, so once five places are held, a direction line alone already
    // fails.
    CheckCapacity(b.vehicle_places.size(), 5, keyword_);
    if (field == "VEHICLE_DIR") {
      stage.vehicle_place.dir = ReadInt32(value);
    } else if (field == "VEHICLE_GRID_XOFFSET") {
      stage.vehicle_place.x = ReadInt32(value);
    } else {
      stage.vehicle_place.y = ReadInt32(value);
      // The Y offset is what adds the place, so it must come last. The direction and X offset stay
      // staged: a second place that gives only a Y offset takes both from the first.
      b.vehicle_places.push_back(stage.vehicle_place);
    }
    return true;
  }
  if (field == "TABLE" || field == "TABLE_POSX" || field == "TABLE_POSY") {
    // As with the vehicle places, the limit of ten applies to each of the three fields.
    CheckCapacity(b.tables.size(), 10, keyword_);
    if (field == "TABLE") {
      stage.table_place.table = Find(out_.tables, value, "table");
    } else if (field == "TABLE_POSX") {
      stage.table_place.x = ReadFloat(value);
    } else {
      stage.table_place.y = ReadFloat(value);
      // TABLE_POSY completes the place. The table stays staged, so several positions can follow
      // one TABLE line.
      b.tables.push_back(stage.table_place);
    }
    return true;
  }
  // Tells the caller that the field is no place field either; nothing has been changed.
  return false;
}

void Parser::BuildingValue(std::size_t building, std::string_view field, std::string_view value) {
  BuildingRecord& b = out_.buildings[building];
  const std::string text(value);
  // A repeated single value replaces the earlier one, but BUILDON adds its bits: LAND and then
  // BEACH gives 1 | 2 = 3. Opening hours and attractor are looked up, so their records must
  // already be open. Whatever no branch knows goes to the list fields, and only if those refuse it
  // too does the line fail.
  if (field == "NAME") b.name = text;
  else if (field == "SPRITE") b.sprite = text;
  else if (field == "ICON") b.icon = ReadInt32(value);
  else if (field == "COST2BUILD") b.cost = ReadInt32(value);
  else if (field == "REFUNDVALUE") b.refund = ReadInt32(value);
  else if (field == "GRIDWIDTH") b.width = ReadInt32(value);
  else if (field == "GRIDHEIGHT") b.height = ReadInt32(value);
  else if (field == "XSERVEOFFSET") b.serve_offset.x = ReadInt16(value);
  else if (field == "YSERVEOFFSET") b.serve_offset.y = ReadInt16(value);
  else if (field == "STAFF_XOFFSET") b.staff_offset.x = ReadInt16(value);
  else if (field == "STAFF_YOFFSET") b.staff_offset.y = ReadInt16(value);
  else if (field == "XENTRANCEOFFSET") b.entrance_offset.x = ReadInt16(value);
  else if (field == "YENTRANCEOFFSET") b.entrance_offset.y = ReadInt16(value);
  else if (field == "GUESTCAPACITY") b.guest_capacity = ReadInt32(value);
  else if (field == "BUILDTIME") b.build_time = ReadInt32(value);
  else if (field == "DEMOLISHTIME") b.demolish_time = ReadInt32(value);
  else if (field == "OPENINGHOURS") b.opening_hours = Find(out_.opening_hours, value, "opening hours");
  else if (field == "MAXINSTANCES") b.max_instances = ReadInt32(value);
  else if (field == "ATTRACTOR") b.attractor = Find(out_.families, value, "commodity family");
  else if (field == "TREE") b.requires_ = text;
  else if (field == "MENU") b.menu = text;
  else if (field == "MAXSTAFF") b.max_staff = ReadInt32(value);
  else if (field == "BUILDON") b.build_on |= WordValue(kBuildingBuildOn, value, "invalid BUILDON type");
  else if (field == "CONSTRUCT") {
    b.construction_anim = text;
    // Set even when the value is empty, so a CONSTRUCT line without a name differs from no line at
    // all.
    b.has_construction = true;
  } else if (field == "POWER") b.power = ReadInt32(value);
  else if (field == "AVFAILTIME") b.failure_average_time = ReadFloat(value);
  else if (field == "FAIL_PERCENT") b.failure_percent = ReadInt32(value);
  else if (field == "FAIL_AGE") b.failure_age = ReadInt32(value);
  else if (field == "MAX_QUEUE") b.max_queue = ReadInt32(value);
  else if (field == "CATEGORY") b.category = EnumValue(kBuildingCategories, value, "unrecognized building category");
  else if (field == "MAXBUILDERS") b.max_builders = ReadInt32(value);
  else if (field == "FEMALEFILENAME") b.female_file = text;
  else if (field == "MALEFILENAME") b.male_file = text;
  else if (!BuildingListValue(building, field, value)) Fail("unrecognized building field", keyword_);
}

// ---- Vehicles -----------------------------------------------------------------

void Parser::VehicleField(VehicleRecord& v, std::string_view field, std::string_view value) {
  const std::string text(value);
  // TERRAIN is accepted and its value dropped; without that branch such a line would fail as an
  // unknown field. A repeated field replaces the earlier value, except STAFF, which adds to a
  // list.
  if (field == "NAME") v.name = text;
  else if (field == "SPRITE") v.sprite = text;
  else if (field == "TERRAIN") {
  } else if (field == "CAPACITY") v.capacity = ReadInt32(value);
  else if (field == "GRIDWIDTH") v.width = ReadInt32(value);
  else if (field == "GRIDHEIGHT") v.height = ReadInt32(value);
  else if (field == "MAX_SPEED") v.max_speed = ReadFloat(value);
  else if (field == "TOWED") v.towed = text;
  else if (field == "FORCE") v.force = ReadFloat(value);
  else if (field == "MASS") v.mass = ReadFloat(value);
  else if (field == "MOVETYPE") v.move_type = EnumValue(kMoveTypes, value, "invalid movement type");
  else if (field == "ANIMSET") v.anim_set = text;
  else if (field == "STAFF") {
    // A vehicle holds at most two staff, and their STAFF lines must come before this one.
    if (v.staff.size() >= 2) Fail("too many staff", v.key);
    v.staff.push_back(Find(out_.staff, value, "staff"));
  } else if (field == "CREATION_PNTX") v.creation_point.x = ReadFloat(value);
  else if (field == "CREATION_PNTY") v.creation_point.y = ReadFloat(value);
  else Fail("unrecognized vehicle field", keyword_);
}

// ---- Tables -------------------------------------------------------------------

void Parser::CountedCheck(std::int32_t declared, std::size_t held) const {
  // A negative count covers the undeclared -1 and has to be tested before the cast, which would
  // make it a huge limit. With 3 declared, holding 0 to 2 entries passes and holding 3 fails.
  if (declared < 0 || held >= static_cast<std::size_t>(declared)) Fail("list past its count", keyword_);
}

// Lines bounded by one of the table's declared counts.
bool Parser::TableCountedValue(std::size_t table, std::string_view field, std::string_view value) {
  TableRecord& t = out_.tables[table];
  TableStage& s = table_stages_[table];
  if (field == "WALK_PNT_X" || field == "WALK_PNT_Y") {
    // The check runs on the X line as well as the Y line, so a surplus point fails at its first
    // half. NUM_WALK_PTS must therefore come before both.
    CountedCheck(s.walk_point_count, t.walk_points.size());
    if (field == "WALK_PNT_X") {
      s.walk_point.x = ReadFloat(value);
    } else {
      s.walk_point.y = ReadFloat(value);
      // The point is added on the Y line with the X staged before it.
      t.walk_points.push_back(s.walk_point);
    }
  } else if (field == "CHAIRPOS_X" || field == "CHAIRPOS_Y") {
    // Limited by NUM_CHAIRPOS_PTS, while CloseChairs compares the result with CAPACITY. A table
    // for four therefore needs a count of at least 4 here and exactly four positions.
    CountedCheck(s.chair_position_count, s.chair_positions.size());
    if (field == "CHAIRPOS_X") {
      s.chair_position.x = ReadFloat(value);
    } else {
      s.chair_position.y = ReadFloat(value);
      s.chair_positions.push_back(s.chair_position);
    }
  } else if (field == "CHAIR_DIRECTION") {
    // Directions, walk lists and serve points are limited by CAPACITY itself, so that line has to
    // come before them.
    CountedCheck(s.capacity, s.chair_directions.size());
    s.chair_directions.push_back(EnumValue(kDirections, value, "invalid direction in table"));
  } else if (field == "CHAIR_NUM_WALKPNT") {
    CountedCheck(s.capacity, s.chair_walk_lists.size());
    // Starts the list of the next chair and records its declared length beside it. A count of 0 is
    // valid and leaves that list empty.
    s.chair_walk_lists.emplace_back();
    s.chair_walk_counts.push_back(ReadInt32(value));
  } else if (field == "CHAIR_WALKPNT") {
    // back() needs at least one list, so a walk point before the first count is refused.
    if (s.chair_walk_lists.empty()) Fail("CHAIR_WALKPNT before CHAIR_NUM_WALKPNT", t.key);
    // Measured against the latest chair's own count: after a count of 2, the third point fails
    // here, while a single point is noticed only in CloseChairs.
    CountedCheck(s.chair_walk_counts.back(), s.chair_walk_lists.back().size());
    s.chair_walk_lists.back().push_back(ReadInt32(value));
  } else if (field == "SAT_DOWN_ANIM") {
    CountedCheck(s.sat_down_count, t.sat_down_anims.size());
    t.sat_down_anims.emplace_back(value);
  } else if (field == "WAITER_SERVE_POINT_X" || field == "WAITER_SERVE_POINT_Y") {
    // Unlike the other chair data, these may stop short of the capacity; CloseChairs hands them
    // out from the first chair on.
    CountedCheck(s.capacity, s.serve_points.size());
    if (field == "WAITER_SERVE_POINT_X") {
      s.serve_point.x = ReadFloat(value);
    } else {
      s.serve_point.y = ReadFloat(value);
      s.serve_points.push_back(s.serve_point);
    }
  } else {
    // Lets TableField report the unknown field, after its own fields and these have both failed to
    // match.
    return false;
  }
  return true;
}

void Parser::TableField(std::size_t table, std::string_view field, std::string_view value) {
  TableRecord& t = out_.tables[table];
  TableStage& s = table_stages_[table];
  // A count can be given only once, since lines may already have been checked against it. Any
  // value other than the initial -1 means that it was set, and `second` is the message for that
  // case.
  const auto declare = [&](std::int32_t& count, const char* second) {
    if (count != -1) Fail(second, t.key);
    count = ReadInt32(value);
  };
  const std::string text(value);
  // The four declared counts go into the stage and not into the record, as only the parser needs
  // them. The fields that are limited by those counts are tried last.
  if (field == "NAME") t.name = text;
  else if (field == "TABLE_SPRITE") t.table_sprite = text;
  else if (field == "CHAIR_SPRITE") t.chair_sprite = text;
  else if (field == "GRIDWIDTH") t.width = ReadInt32(value);
  else if (field == "GRIDHEIGHT") t.height = ReadInt32(value);
  else if (field == "CAPACITY") declare(s.capacity, "second CAPACITY");
  else if (field == "NUM_WALK_PTS") declare(s.walk_point_count, "second NUM_WALK_PTS");
  else if (field == "NUM_CHAIRPOS_PTS") declare(s.chair_position_count, "second NUM_CHAIRPOS_PTS");
  else if (field == "NUM_SAT_DOWN_ANIM") declare(s.sat_down_count, "second NUM_SAT_DOWN_ANIM");
  else if (field == "SIT_DOWN_ANIM") t.sit_down_anim = text;
  else if (field == "GET_UP_ANIM") t.get_up_anim = text;
  else if (field == "SERVE_TABLE") t.serve_table = ReadFlag(value);
  else if (field == "XOFFSET_TABLE") t.table_offset.x = ReadInt32(value);
  else if (field == "YOFFSET_TABLE") t.table_offset.y = ReadInt32(value);
  else if (field == "HAS_WAITER") t.has_waiter = ReadFlag(value);
  else if (field == "WAITER_SPRITE") t.waiter_sprite = text;
  else if (field == "WAITER_WALK_ANIM") t.waiter_walk_anim = text;
  else if (field == "WAITER_SERVE_ANIM") t.waiter_serve_anim = text;
  else if (field == "CALL_WAITER_ANIM") t.call_waiter_anim = text;
  else if (field == "WAIT_WAITER_ANIM") t.wait_waiter_anim = text;
  else if (!TableCountedValue(table, field, value)) Fail("unrecognized table field", keyword_);
}

// ---- Events, beers, fines -----------------------------------------------------

void Parser::EventField(EventRecord& e, std::string_view field, std::string_view value) {
  // Every event field is a float, so text that is no number reads as 0, while an unknown field
  // name fails.
  if (field == "COST") e.cost = ReadFloat(value);
  else if (field == "DEF_PRICE") e.price = ReadFloat(value);
  else if (field == "MALE_INTENSITY") e.male_intensity = ReadFloat(value);
  else if (field == "FEMALE_INTENSITY") e.female_intensity = ReadFloat(value);
  else Fail("unrecognized event field", keyword_);
}

void Parser::BeerField(BeerRecord& b, std::string_view field, std::string_view value) {
  // EFFECT is the one field that must be a known word; the numbers go through ReadFloat, and the
  // two names are copied as they stand.
  if (field == "BRAND") b.brand = std::string(value);
  else if (field == "COCKTAIL") b.cocktail = std::string(value);
  else if (field == "BASECOST") b.base_cost = ReadFloat(value);
  else if (field == "STRCOST") b.strength_cost = ReadFloat(value);
  else if (field == "ALCSTR") b.alcohol_strength = ReadFloat(value);
  else if (field == "PRICE") b.price = ReadFloat(value);
  else if (field == "EFFECT") b.effect = EnumValue(kEffects, value, "invalid beer effect");
  else Fail("unrecognized beer field", keyword_);
}

void Parser::FineField(FineRecord& f, std::string_view field, std::string_view value) {
  if (field == "COST") f.cost = ReadFloat(value);
  else Fail("unrecognized fine field", keyword_);
}

// ---- Scenery ------------------------------------------------------------------

bool Parser::SceneryFlag(SceneryRecord& s, std::string_view field, std::string_view value) {
  // Pairs each field name with a pointer to the member it sets, so a new flag needs only one more
  // row.
  static constexpr struct {
    std::string_view field;
    bool SceneryRecord::*flag;
  } kFlags[] = {{"COLLIDE", &SceneryRecord::collide},   {"CLEAN", &SceneryRecord::clean},
                {"REPAIR", &SceneryRecord::repair},     {"BURN", &SceneryRecord::burn},
                {"USERREMOVE", &SceneryRecord::user_remove}, {"VEGFLAG", &SceneryRecord::vegetation},
                {"WATER", &SceneryRecord::water}};
  for (const auto& f : kFlags) {
    if (f.field == field) {
      // `f.flag` is evaluated first and names the member, then `.*` applies it to this scenery
      // record. Any number other than 0 sets the flag.
      s.*f.flag = ReadFlag(value);
      return true;
    }
  }
  // No flag of that name, so SceneryField reports the line as unknown.
  return false;
}

void Parser::SceneryField(SceneryRecord& s, std::string_view field, std::string_view value) {
  const std::string text(value);
  // BUILDON gathers bits as it does for buildings: LAND and PATH together give 1 | 128 = 129.
  // PATHFLAG keeps its whole number and is therefore handled here and not in SceneryFlag, which is
  // asked last and reduces its values to true or false.
  if (field == "NAME") s.name = text;
  else if (field == "SPRITE") s.sprite = text;
  else if (field == "ANIM") s.anim = text;
  else if (field == "MENU") s.menu = text;
  else if (field == "GRIDWIDTH") s.width = ReadInt32(value);
  else if (field == "GRIDHEIGHT") s.height = ReadInt32(value);
  else if (field == "COST2BUILD") s.cost = ReadInt32(value);
  else if (field == "CAPACITY") s.capacity = ReadInt32(value);
  else if (field == "ICON") s.icon = ReadInt32(value);
  else if (field == "CATEGORY") s.category = EnumValue(kSceneryCategories, value, "unrecognized scenery category");
  else if (field == "PATHFLAG") s.path_flag = ReadInt32(value);
  else if (field == "BUILDON") s.build_on |= WordValue(kSceneryBuildOn, value, "invalid scenery BUILDON");
  else if (field == "RATING") s.rating = ReadFloat(value);
  else if (!SceneryFlag(s, field, value)) Fail("unrecognized scenery field", keyword_);
}

}  // namespace vux::convert::building_list_detail
