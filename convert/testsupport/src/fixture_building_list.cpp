/*
 * Builds the text of a small building list, one record per line of quoted tokens, and puts the
 * complemented text into a FixtureInstall. BuildingListFixtureText starts one string and passes it
 * by reference through the section writers, which only append to it. Their order puts commodities,
 * hours, staff, events, vehicles and tables ahead of the buildings that name them. Field and Line
 * both end in AddBuildingListLine, which alone decides how a record is quoted and ended, while
 * comment lines are appended to the string directly.
 */
#include "convert_testsupport/fixture_building_list.h"

#include <initializer_list>
#include <string_view>

#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_footprints.h"

namespace vux::testsupport {

namespace {

void Line(std::string& text, std::initializer_list<std::string_view> tokens) { AddBuildingListLine(text, tokens); }

// Joins key and field with an underscore, so HUNGER, COMFAM and FOOD give the record
// "HUNGER_COMFAM" "FOOD". It takes one value; records with more go through Line.
void Field(std::string& text, std::string_view key, std::string_view field, std::string_view value) {
  // The joined string is a temporary that lives until this statement ends, so its view must be
  // used within the call and not stored in a list beforehand.
  Line(text, {std::string(key) + "_" + std::string(field), value});
}

void SmallSections(std::string& t) {
  t += "// Commodities\r\n";
  Line(t, {"COMFAM_FOOD", "Food"});
  Line(t, {"COMFAM_DRINK", "Drinks"});
  Line(t, {"COMFAM_FUN", "Fun"});
  Line(t, {"COM_CHIPS", "Chips", "FOOD"});
  Line(t, {"COM_COLA", "Cola", "DRINK"});
  // The escapes are single Latin-1 bytes, so the text is not valid UTF-8 and must be handled as
  // bytes. A hex escape swallows any hex digits that follow it; here a space and an m end the two
  // escapes.
  Line(t, {"COM_COFFEE", "Caf\xE9 cr\xE8me", "DRINK"});
  Line(t, {"HOURS_DAY", "8", "20.5"});
  // The second number is below the first, unlike in the DAY record, so the list holds both orders.
  Line(t, {"HOURS_NIGHT", "18", "4"});
  Line(t, {"DESIRE_HUNGER", "Hunger"});
  Field(t, "HUNGER", "COMFAM", "FOOD");
  Line(t, {"DESIRE_THIRST", "Thirst"});
  Field(t, "THIRST", "COMFAM", "DRINK");
  // Repeats the record above exactly, so one field occurs twice with the same value.
  Field(t, "THIRST", "COMFAM", "DRINK");
  t += "// Staff: name, sex, wage, sprite, script, menu, recommended wage, scale, growth, happiness, hours\r\n";
  // Staff values are told apart by position alone: both rows have 13 tokens, and dropping one
  // would shift all those after it. The rows differ in how they write the sex, M here and Female
  // in the next.
  Line(t, {"STAFF_COOK", "Cook", "M", "120", "Cook_Sprite", "cook.obs", "Staff", "130", "1.0", "0.1", "0.5", "8",
           "18"});
  Line(t, {"STAFF_WAITRESS", "Waitress", "Female", "110", "WAITRESS", "waitress.obs", "Staff", "115", "0.9", "0.2",
           "0.6", "10", "22"});
  Line(t, {"EVENT_SHOW"});
  Field(t, "SHOW", "COST", "250");
  Field(t, "SHOW", "DEF_PRICE", "12.5");
  Field(t, "SHOW", "MALE_INTENSITY", "0.1");
  Field(t, "SHOW", "FEMALE_INTENSITY", "0.7");
  // A record with no fields after it, in contrast to SHOW.
  Line(t, {"EVENT_DISCO"});
  Line(t, {"BEER_LAGER"});
  Field(t, "LAGER", "BRAND", "Sunny Lager");
  Field(t, "LAGER", "BASECOST", "1.5");
  Field(t, "LAGER", "STRCOST", "0.25");
  Field(t, "LAGER", "ALCSTR", "4.5");
  Field(t, "LAGER", "PRICE", "3");
  Field(t, "LAGER", "EFFECT", "VANDAL");
  Line(t, {"BEER_MOJITO"});
  Field(t, "MOJITO", "COCKTAIL", "Mojito");
  Field(t, "MOJITO", "EFFECT", "FLIRT");
  Line(t, {"FINE_LITTER"});
  Field(t, "LITTER", "COST", "50");
}

void Vehicles(std::string& t) {
  Line(t, {"VEHICLE_BOAT"});
  // A list of pairs keeps the written order and allows a field twice, as STAFF is here; a map
  // would lose both.
  for (const auto& [field, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"NAME", "Speed boat"}, {"SPRITE", "SpeedBoat"}, {"TERRAIN", "WATER"}, {"CAPACITY", "4"},
           {"GRIDWIDTH", "2"}, {"GRIDHEIGHT", "1"}, {"MAX_SPEED", "3.5"}, {"TOWED", "None"},
           {"FORCE", "2"}, {"MASS", "100"}, {"MOVETYPE", "POINTS"}, {"ANIMSET", "boat_anims"},
           {"STAFF", "COOK"}, {"STAFF", "WAITRESS"}, {"CREATION_PNTX", "10"}, {"CREATION_PNTY", "-2.25"}}) {
    Field(t, "BOAT", field, value);
  }
  // Gives only some of the fields BOAT has, and another MOVETYPE.
  Line(t, {"VEHICLE_BUS"});
  Field(t, "BUS", "NAME", "Bus");
  Field(t, "BUS", "SPRITE", "bus");
  Field(t, "BUS", "GRIDWIDTH", "3");
  Field(t, "BUS", "GRIDHEIGHT", "1");
  Field(t, "BUS", "MOVETYPE", "BOUNDARY");
}

void Tables(std::string& t) {
  Line(t, {"TABLE_PICNIC"});
  // Order carries meaning here, since repeated fields form groups. The walk points read as (0.5,
  // 1) and (1.5, 1), matching NUM_WALK_PTS of 2. Each CHAIR_NUM_WALKPNT is followed by that many
  // CHAIR_WALKPNT values: 1 then 0, and 2 then 0 and 1. Change a count together with its entries.
  for (const auto& [field, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"NAME", "Picnic table"}, {"TABLE_SPRITE", "picnic"}, {"CHAIR_SPRITE", "bench"},
           {"GRIDWIDTH", "2"}, {"GRIDHEIGHT", "2"}, {"CAPACITY", "2"},
           {"NUM_WALK_PTS", "2"}, {"WALK_PNT_X", "0.5"}, {"WALK_PNT_Y", "1"}, {"WALK_PNT_X", "1.5"},
           {"WALK_PNT_Y", "1"}, {"NUM_CHAIRPOS_PTS", "2"}, {"CHAIRPOS_X", "0"}, {"CHAIRPOS_Y", "0.5"},
           {"CHAIRPOS_X", "2"}, {"CHAIRPOS_Y", "0.5"}, {"CHAIR_DIRECTION", "E"}, {"CHAIR_DIRECTION", "NW"},
           {"CHAIR_NUM_WALKPNT", "1"}, {"CHAIR_WALKPNT", "0"}, {"CHAIR_NUM_WALKPNT", "2"},
           {"CHAIR_WALKPNT", "0"}, {"CHAIR_WALKPNT", "1"}, {"SIT_DOWN_ANIM", "SitDown"},
           {"NUM_SAT_DOWN_ANIM", "2"}, {"SAT_DOWN_ANIM", "sat_a"}, {"SAT_DOWN_ANIM", "sat_b"},
           {"GET_UP_ANIM", "get_up"}, {"SERVE_TABLE", "1"}, {"XOFFSET_TABLE", "3"}, {"YOFFSET_TABLE", "-1"},
           {"HAS_WAITER", "1"}, {"WAITER_SPRITE", "waiter"}, {"WAITER_WALK_ANIM", "walk"},
           {"WAITER_SERVE_ANIM", "serve"}, {"CALL_WAITER_ANIM", "call"}, {"WAIT_WAITER_ANIM", "wait"},
           {"WAITER_SERVE_POINT_X", "1"}, {"WAITER_SERVE_POINT_Y", "2"}}) {
    Field(t, "PICNIC", field, value);
  }
  // Has no counts or point lists at all.
  Line(t, {"TABLE_STOOL"});
  Field(t, "STOOL", "NAME", "Stool");
  Field(t, "STOOL", "TABLE_SPRITE", "stool");
  Field(t, "STOOL", "CHAIR_SPRITE", "stool");
}

void Scenery(std::string& t) {
  Line(t, {"SCENERY_PALM"});
  // BUILDON appears twice with different values, so both must stay as separate records.
  for (const auto& [field, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"NAME", "Palm"}, {"SPRITE", "palm"}, {"ANIM", "sway"}, {"MENU", "Plants"}, {"GRIDWIDTH", "1"},
           {"GRIDHEIGHT", "1"}, {"COST2BUILD", "75"}, {"CAPACITY", "0"}, {"ICON", "4"}, {"CATEGORY", "TREES"},
           {"PATHFLAG", "0"}, {"BUILDON", "LAND"}, {"BUILDON", "BEACH"}, {"RATING", "0.1"}, {"COLLIDE", "1"},
           {"CLEAN", "0"}, {"REPAIR", "0"}, {"BURN", "1"}, {"USERREMOVE", "1"}, {"VEGFLAG", "1"}, {"WATER", "0"}}) {
    Field(t, "PALM", field, value);
  }
  Line(t, {"SCENERY_PATH"});
  Field(t, "PATH", "NAME", "Path");
  Field(t, "PATH", "SPRITE", "path");
  Field(t, "PATH", "CATEGORY", "PATHS");
  Field(t, "PATH", "BUILDON", "PATH");
  Field(t, "PATH", "WATER", "1");
}

// The first building uses every building keyword.
void FullBuilding(std::string& t, const std::string& k) {
  // These records follow the ones Buildings has already written for the same key, so BUILDON ends
  // up with LAND and then BEACH. Some values are chosen at the edges of number parsing: 70000 does
  // not fit in 16 bits, 1e3 is 1000 in exponent form, and POWER is negative. The vehicle offsets
  // pair up in order as (1, 3) and (2, 3).
  for (const auto& [field, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"ICON", "3"}, {"COST2BUILD", "5000"}, {"REFUNDVALUE", "2500"}, {"XSERVEOFFSET", "1"},
           {"YSERVEOFFSET", "-1"}, {"STAFF_XOFFSET", "2"}, {"STAFF_YOFFSET", "0"}, {"XENTRANCEOFFSET", "0"},
           {"YENTRANCEOFFSET", "70000"}, {"GUESTCAPACITY", "40"}, {"BUILDTIME", "120"}, {"DEMOLISHTIME", "30"},
           {"MAXINSTANCES", "2"}, {"TREE", "BAR1"}, {"MENU", "Hotels"}, {"MAXSTAFF", "4"}, {"STAFF", "COOK"},
           {"STAFF", "WAITRESS"}, {"VEHICLE", "BOAT"}, {"VEHICLE_DIR", "2"}, {"VEHICLE_GRID_XOFFSET", "1"},
           {"VEHICLE_GRID_YOFFSET", "3"}, {"VEHICLE_GRID_XOFFSET", "2"}, {"VEHICLE_GRID_YOFFSET", "3"},
           {"BUILDON", "BEACH"}, {"TABLE", "PICNIC"}, {"TABLE_POSX", "1.5"}, {"TABLE_POSY", "2.5"},
           {"EVENT", "SHOW"}, {"EVENT", "SHOW"}, {"EVENT", "DISCO"}, {"CONSTRUCT", "HotelBuild"},
           {"POWER", "-5"}, {"NUM_WALKPOINTS", "2"}, {"WALKPOINTX", "0.5"}, {"WALKPOINTY", "0.25"},
           {"AVFAILTIME", "1e3"}, {"FAIL_PERCENT", "10"}, {"FAIL_AGE", "300"}, {"MAX_QUEUE", "8"},
           {"NUM_BASEPLATES", "2"}, {"BASEPLATETYPE", "1"}, {"BASEPLATETYPE", "2"}, {"MAXBUILDERS", "3"},
           {"FEMALEFILENAME", "hotel_f.txt"}, {"MALEFILENAME", "hotel_m.txt"}}) {
    Field(t, k, field, value);
  }
  // Several values follow one key, which Field cannot write.
  Line(t, {k + "_COMMODITY", "CHIPS", "0.5", "1", "0.25", "3.5", "1.1", "0.8"});
  Line(t, {k + "_COMMODITY", "COLA", "1", "2", "0", "2", "1", "0.5"});
  Line(t, {k + "_ANIMSPRITE", "Flag", "1", "2", "3", "4", "5", "6", "7", "8", "1"});
}

void Buildings(std::string& t) {
  t += "// Buildings\r\n";
  // The local copy keeps the reference k valid throughout the loop. Keys and grid sizes come from
  // these entries, so the list agrees with the footprint fixture without repeating its numbers.
  const std::vector<FootprintFixtureEntry> entries = FixtureFootprintEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& k = entries[i].key;
    Line(t, {"BUILD_" + k});
    Field(t, k, "NAME", "Building " + std::to_string(i));
    Field(t, k, "SPRITE", k);
    Field(t, k, "GRIDWIDTH", std::to_string(entries[i].width));
    Field(t, k, "GRIDHEIGHT", std::to_string(entries[i].height));
    // The index picks the values, so the result depends on entry order. Entry 0 gets LAND and
    // Food, 1 WATER and Leisure, 2 LAND and Leisure, 3 WATER and Food: the first four cover every
    // pairing of these two fields.
    Field(t, k, "BUILDON", i % 2 == 0 ? "LAND" : "WATER");
    Field(t, k, "CATEGORY", i % 3 == 0 ? "Food" : "Leisure");
    Field(t, k, "OPENINGHOURS", i % 2 == 0 ? "DAY" : "NIGHT");
    Field(t, k, "ATTRACTOR", i % 2 == 0 ? "FOOD" : "FUN");
    // With no entries the loop writes nothing, and the full set of keywords is then absent too.
    if (i == 0) FullBuilding(t, k);
  }
  // Written outside the loop, so it does not depend on the footprint entries; it carries no
  // opening hours or attractor.
  Line(t, {"BUILD_SHOWER"});
  Field(t, "SHOWER", "NAME", "Shower");
  Field(t, "SHOWER", "SPRITE", "shower");
  Field(t, "SHOWER", "GRIDWIDTH", "1");
  Field(t, "SHOWER", "GRIDHEIGHT", "1");
  Field(t, "SHOWER", "BUILDON", "SHALLOW_WATER");
  Field(t, "SHOWER", "CATEGORY", "Other");
}

}  // namespace

std::string BuildingListFixtureText() {
  std::string text = "// Mirtavale building list (fixture)\r\n";
  SmallSections(text);
  Vehicles(text);
  Tables(text);
  Scenery(text);
  Buildings(text);
  return text;
}

void AddBuildingListFixture(FixtureInstall& install) {
  // Complementing comes last, over the finished text; callers wanting readable text use
  // BuildingListFixtureText.
  install.Set("Data/Script/BuildingList.mvx", ComplementText(BuildingListFixtureText()));
}

void AddBuildingListLine(std::string& text, std::initializer_list<std::string_view> tokens) {
  for (const std::string_view t : tokens) {
    text += '"';
    text += t;
    text += "\" ";
  }
  text += "\r\n";
}

}  // namespace vux::testsupport
